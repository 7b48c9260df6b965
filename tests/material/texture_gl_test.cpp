// Texture GL names with a context current: made on first use, handed to
// brush layers, and deleted with the texture (frames and render targets too).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/brush.h"
#include "engine/core/gl_seam.h"
#include "engine/material/texture.h"
#include "tests/support/gl_harness.h"

namespace {

class TextureGLTest : public gltest::GLTest {
 protected:
  void TearDown() override {
    Texture::ClearTextures();
    while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
    gltest::GLTest::TearDown();
  }
};

// A fresh texture object name, bound once so that GL counts it as a texture.
GLuint MadeTextureName() {
  GLuint n = 0;
  glGenTextures(1, &n);
  glBindTexture(GL_TEXTURE_2D, n);
  glBindTexture(GL_TEXTURE_2D, 0);
  return n;
}

TEST_F(TextureGLTest, CreatedTextureGetsItsNameAtCreation) {
  ASSERT_TRUE(ContextCurrent());
  const GLuint bound = MadeTextureName();
  glBindTexture(GL_TEXTURE_2D, bound);
  Texture* t = Texture::CreateTexture(32, 32, 9, 1);
  const GLuint name = t->texture;
  ASSERT_NE(name, 0u);  // made at once
  EXPECT_TRUE(glIsTexture(name));
  GLint now_bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &now_bound);
  EXPECT_EQ(static_cast<GLuint>(now_bound), bound);  // the caller binds it itself
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &bound);

  Brush* b = Brush::CreateBrush(255, 255, 255);
  b->BrushTexture(t, 0, 0);
  EXPECT_EQ(b->cache_frame[0], static_cast<int>(name));
  EXPECT_EQ(t->EnsureGLName(), name);  // made once

  // A cube map's name is a cube-map texture object.
  Texture* cube = Texture::CreateTexture(16, 16, 1 + 128, 1);
  ASSERT_NE(cube->texture, 0u);
  EXPECT_TRUE(glIsTexture(cube->texture));
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube->texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  cube->FreeTexture();

  t->FreeTexture();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(b->tex[0], nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGLTest, FreeingDeletesFramesAndRenderTargets) {
  // A loaded strip of three frames with a render target, as the loaders and
  // render to texture leave one.
  Texture* t = Texture::NewTexture();
  t->file = "strip.png";
  t->flags = 9;
  t->no_frames = 3;
  for (int i = 0; i < 3; ++i) t->frames.push_back(MadeTextureName());
  t->texture = t->frames[0];
  GLuint fbo = 0, rbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGenRenderbuffers(1, &rbo);
  glBindRenderbuffer(GL_RENDERBUFFER, rbo);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  t->framebuffer = {fbo, rbo};
  Texture::tex_list_loaded.push_back(t);
  Texture::tex_list.push_back(t);
  const std::vector<unsigned int> frames = t->frames;

  // A texture kept for another handle keeps its names.
  Texture* keeper = Texture::NewTexture();
  GLuint keeper_name = MadeTextureName();
  keeper->texture = keeper_name;
  keeper->file = "other.png";
  Texture::tex_list_loaded.push_back(keeper);
  Texture::tex_list.push_back(keeper);

  t->FreeTexture();
  for (unsigned int f : frames) EXPECT_FALSE(glIsTexture(f)) << f;
  EXPECT_FALSE(glIsFramebuffer(fbo));
  EXPECT_FALSE(glIsRenderbuffer(rbo));
  EXPECT_TRUE(glIsTexture(keeper_name));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  Texture::ClearTextures();
  EXPECT_FALSE(glIsTexture(keeper_name));
}

TEST_F(TextureGLTest, LoadBrushTakesTheLoadedTextureAndItsScale) {
  Texture::TextureFilter("", 9);
  const size_t listed = Brush::brush_list.size();
  Brush* b = Brush::LoadBrush(LB_TEST_DATA_DIR "/images/ramp16.png", 0, 2.0f, 0.5f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Brush::brush_list.size(), listed + 1);
  Texture* t = b->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->texture, 0u);
  EXPECT_EQ(b->no_texs, 1);
  EXPECT_EQ(b->cache_frame[0], static_cast<int>(t->texture));
  EXPECT_EQ(t->flags, 9);
  // Stored as given, not as reciprocals.
  EXPECT_EQ(t->u_scale, 2.0f);
  EXPECT_EQ(t->v_scale, 0.5f);

  // A second brush of the same file shares the cached texture, and its scale
  // reaches the first brush's texture too.
  Brush* again = Brush::LoadBrush(LB_TEST_DATA_DIR "/images/ramp16.png", 0, 4.0f, 4.0f);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->tex[0], t);
  EXPECT_EQ(t->u_scale, 4.0f);

  // Freeing the brushes leaves the texture; one free of the texture, handed
  // out twice, destroys it with its GL name.
  b->FreeBrush();
  again->FreeBrush();
  const GLuint name = t->texture;
  EXPECT_TRUE(glIsTexture(name));
  t->FreeTexture();
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_FALSE(glIsTexture(name));
  Texture::ClearTextureFilters();
}

}  // namespace
