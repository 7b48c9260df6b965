// Texture, brush, stencil, shadow and post-processing commands of the flat
// layer: the state each reaches, the inline bodies (environment table,
// flags, cube settings, GL colours and blend factors, stencil off), texts in
// and out, and the pixel copies.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/core/brush.h"
#include "engine/render/post_fx.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/material/texture.h"
#include "tests/api/flat_fixture.h"
#include "tests/support/gl_harness.h"

namespace {

// LB_TEST_DATA_DIR is set by the build; the images used below are read from its images folder.
const std::string kImages = std::string(LB_TEST_DATA_DIR) + "/images/";

class FlatTexture : public flattest::StartedEngineTest {
 protected:
  void TearDown() override {
    // The base teardown runs first; the filters and the textures this test made are removed after
    // it.
    flattest::StartedEngineTest::TearDown();
    qvClearTextureFilters();
    for (Texture* t : made) qvFreeTexture(t);
  }
  // Records a texture so TearDown frees it, and passes the same pointer back for inline use.
  Texture* Made(Texture* t) {
    made.push_back(t);
    return t;
  }
  std::vector<Texture*> made;
};

TEST_F(FlatTexture, EnvironmentTable) {
  Texture* t = Made(qvCreateTexture(4, 4, 1, 1));
  // Both calls get a null texture and must return without touching anything.
  qvTextureGLTexEnvi(nullptr, GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);  // nothing happens
  qvTextureGLTexEnvf(nullptr, GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);

  // Thirteen entries are offered, but the table holds twelve: the thirteenth is dropped, and the
  // blend mode becomes 9.
  for (int i = 0; i < 13; ++i) qvTextureGLTexEnvi(t, GL_TEXTURE_ENV, 1000 + i, i);
  EXPECT_EQ(t->tex_env_count, 12);
  EXPECT_EQ(t->blend, 9);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(t->tex_env_target[i], GL_TEXTURE_ENV) << i;
    EXPECT_EQ(t->tex_env_pname[i], 1000 + i) << i;
    EXPECT_EQ(t->tex_env_int[i], i) << i;
  }

  // A target or parameter name of 0 empties the table; the mode stays custom.
  for (const int target : {0, GL_TEXTURE_ENV}) {
    // Each round first adds one entry, so there is something for the clearing call to empty.
    qvTextureGLTexEnvi(t, GL_TEXTURE_ENV, 5, 5);
    // With target 0 the parameter name is 5; with GL_TEXTURE_ENV the parameter name is 0. Either
    // zero clears the table.
    qvTextureGLTexEnvi(t, target, target == 0 ? 5 : 0, 0);
    EXPECT_EQ(t->tex_env_count, 0) << target;
    EXPECT_EQ(t->blend, 9) << target;
  }

  qvTextureBlend(t, 2);
  // A float entry fills the float slot, leaves the int slot 0, also copies the value to
  // multitex_factor and puts the blend back to 9.
  qvTextureGLTexEnvf(t, GL_TEXTURE_ENV, GL_RGB_SCALE, 0.25f);
  EXPECT_EQ(t->tex_env_count, 1);
  EXPECT_EQ(t->tex_env_float[0], 0.25f);
  EXPECT_EQ(t->tex_env_int[0], 0);
  EXPECT_EQ(t->multitex_factor, 0.25f);
  EXPECT_EQ(t->blend, 9);
}

TEST_F(FlatTexture, SettingsFlagsAndMipmapCounts) {
  Texture* t = Made(qvCreateTexture(256, 512, 1, 1));
  EXPECT_EQ(qvTextureWidth(t), 256);
  EXPECT_EQ(qvTextureHeight(t), 512);
  qvTextureBlend(t, 3);
  qvTextureCoords(t, 1);
  qvScaleTexture(t, 2, 4);
  qvPositionTexture(t, 0.5f, 0.25f);
  qvRotateTexture(t, 45);
  qvTextureMultitex(t, 0.75f);
  qvTextureAnIsotropic(t, 8);
  qvSetCubeFace(t, 3);
  qvSetCubeMode(t, 2);
  EXPECT_EQ(t->blend, 3);
  EXPECT_EQ(t->coords, 1);
  // Scales are stored as reciprocals: 2 gives 0.5, 4 gives 0.25.
  EXPECT_EQ(t->u_scale, 0.5f);
  EXPECT_EQ(t->v_scale, 0.25f);
  // Positions are stored negated.
  EXPECT_EQ(t->u_pos, -0.5f);
  EXPECT_EQ(t->v_pos, -0.25f);
  EXPECT_EQ(t->angle, 45.0f);
  EXPECT_EQ(t->multitex_factor, 0.75f);
  EXPECT_EQ(t->aniso_level, 8.0f);
  EXPECT_EQ(t->cube_face, 3);
  EXPECT_EQ(t->cube_mode, 2);

  // Flags are stored and nothing else changes.
  const unsigned int name = t->EnsureGLName();
  qvTextureFlags(t, 4 | 16);
  // Int member 5 is the flags word.
  EXPECT_EQ(*qvTextureIntPtr(t, 5), 4 | 16);
  EXPECT_EQ(t->texture, name);
  EXPECT_EQ(t->blend, 3);
  EXPECT_EQ(t->width, 256);

  EXPECT_EQ(qvCountMipmaps(nullptr), 0);
  // 256 x 512 counts by the larger side: 512 is 2^9, giving 9 + 1 = 10 levels; likewise 3 x 5
  // gives 2 + 1 = 3.
  EXPECT_EQ(qvCountMipmaps(t), 10);
  const struct {
    int w, h, levels;
  } sizes[] = {{64, 16, 7}, {1, 1, 1}, {16, 64, 7}, {3, 5, 3}};
  for (const auto& s : sizes) {
    t->width = s.w;
    t->height = s.h;
    EXPECT_EQ(qvCountMipmaps(t), s.levels) << s.w << "x" << s.h;
  }
}

TEST_F(FlatTexture, LoadingTextsInAndOut) {
  // The file name is the caller's text, copied for the call.
  char file[512];
  // The path is built in a local buffer that the test overwrites after the load.
  std::snprintf(file, sizeof file, "%sramp16.png", kImages.c_str());
  // Textures whose file name contains "ramp16" get flag 4 added when loaded.
  qvTextureFilter("ramp16", 4);
  Texture* t = qvLoadTexture(file, 1, nullptr);
  // Clearing the caller's buffer right after the call shows that the texture kept its own copy of
  // the name.
  file[0] = '\0';
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qvTextureWidth(t), 16);
  EXPECT_NE(t->flags & 4, 0);  // the file-name filter added the mask flag
  const char* name = qvTextureName(t);
  EXPECT_EQ(name, t->file.c_str());  // the texture's own characters
  EXPECT_NE(std::strstr(name, "ramp16.png"), nullptr);

  qvClearTextureFilters();
  EXPECT_TRUE(Texture::tex_filter_list.empty());
  // A file that cannot be read answers null.
  EXPECT_EQ(qvLoadTexture("no/such/image.png", 1, nullptr), nullptr);

  // 16 x 16 frames cut from a 48 x 32 image give 3 columns x 2 rows = 6 frames, all of them asked
  // for.
  Texture* strip = qvLoadAnimTexture((kImages + "grid48x32.png").c_str(), 1, 16, 16, 0, 6,
                                     nullptr);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->no_frames, 6);
  EXPECT_EQ(strip->frames.size(), 6u);

  Texture* material = qvLoadMaterial((kImages + "grid48x32.png").c_str(), 1, 16, 16, 0, 6);
  ASSERT_NE(material, nullptr);
  GLint bound = 0;
  // Binding the name as GL_TEXTURE_3D and reading the binding back shows that the material is a 3D
  // texture.
  glBindTexture(GL_TEXTURE_3D, material->texture);
  glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
  EXPECT_EQ(static_cast<unsigned int>(bound), material->texture);
  glBindTexture(GL_TEXTURE_3D, 0);
  EXPECT_EQ(qvLoadMaterial("no/such/material.png", 1, 16, 16, 0, 6), nullptr);
  Made(material);
}

TEST_F(FlatTexture, PixelCopies) {
  Texture* t = Made(qvCreateTexture(2, 2, 1, 1));
  // Four RGBA pixels of a 2 x 2 texture, 16 bytes in all.
  const unsigned char in[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 99, 199, 255};
  unsigned char out[16] = {};
  // The command takes a non-const pointer, hence the cast; the bytes are only read.
  qvBufferToTex(t, const_cast<unsigned char*>(in), 0);
  qvTexToBuffer(t, out, 0);
  EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);

  // The camera's clear colour rendered into the texture.
  Camera* cam = qvCreateCamera(nullptr);
  // The camera clears to green, and that green is what lands in the first texel.
  qvCameraClsColor(cam, 0, 255, 0);
  qvCameraToTex(t, cam, 0);
  qvTexToBuffer(t, out, 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);

  // The back buffer's lower-left corner copied in.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  qvBackBufferToTex(t, 0);
  qvTexToBuffer(t, out, 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 255);
}

TEST_F(FlatTexture, Brushes) {
  Brush* b = qvCreateBrush(255, 0, 0);
  ASSERT_NE(b, nullptr);
  // A new brush is added to brush_list.
  EXPECT_NE(std::find(Brush::brush_list.begin(), Brush::brush_list.end(), b),
            Brush::brush_list.end());
  qvBrushColor(b, 128, 128, 128);
  // Colour commands take 0 to 255 and store a fraction of 255.
  EXPECT_NEAR(b->red, 128.0f / 255.0f, 1e-6);
  // The GL colour command stores its 0 to 1 values as given, alpha included.
  qvBrushGLColor(b, 0.5f, 0.5f, 0.5f, 1);
  EXPECT_EQ(b->red, 0.5f);
  EXPECT_EQ(b->green, 0.5f);
  EXPECT_EQ(b->blue, 0.5f);
  EXPECT_EQ(b->alpha, 1.0f);
  qvBrushAlpha(b, 0.25f);
  qvBrushShininess(b, 0.5f);
  qvBrushBlend(b, 3);
  qvBrushFX(b, 32);
  EXPECT_EQ(b->alpha, 0.25f);
  EXPECT_EQ(b->shine, 0.5f);
  EXPECT_EQ(b->blend, 3);
  EXPECT_EQ(b->fx, 32);

  Texture* t = Made(qvCreateTexture(2, 2, 1, 1));
  qvBrushTexture(b, t, 0, 3);
  // The texture was put at index 3, so index 0 stays empty.
  EXPECT_EQ(qvGetBrushTexture(b, 3), t);
  EXPECT_EQ(qvGetBrushTexture(b, 0), nullptr);

  qvBrushGLBlendFunc(b, GL_ONE, GL_ONE_MINUS_SRC_COLOR);
  EXPECT_EQ(b->glblend_src, GL_ONE);
  EXPECT_EQ(b->glblend_dst, GL_ONE_MINUS_SRC_COLOR);
  // Setting GL blend factors also switches the brush's blend mode to 6.
  EXPECT_EQ(b->blend, 6);

  Brush* loaded = qvLoadBrush((kImages + "ramp16.png").c_str(), 1, 2, 3);
  ASSERT_NE(loaded, nullptr);
  // A loaded brush holds its image at texture index 0.
  ASSERT_NE(qvGetBrushTexture(loaded, 0), nullptr);
  EXPECT_EQ(qvTextureWidth(qvGetBrushTexture(loaded, 0)), 16);

  qvFreeBrush(b);
  // Freeing the brush takes it off brush_list.
  EXPECT_EQ(std::find(Brush::brush_list.begin(), Brush::brush_list.end(), b),
            Brush::brush_list.end());
}

TEST_F(FlatTexture, StencilMasks) {
  qvFreeStencil(nullptr);  // nothing happens
  // Stencil testing is switched on by hand, so turning it off can be seen.
  glEnable(GL_STENCIL_TEST);
  // Using a null stencil turns GL_STENCIL_TEST off.
  qvUseStencil(nullptr);
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

  Stencil* st = qvCreateStencil();
  ASSERT_NE(st, nullptr);
  Mesh* mask = qvCreateCube(nullptr);
  qvStencilMesh(st, mask, -1);
  qvStencilMode(st, 2, 3);
  qvStencilClsColor(st, 255, 0, 51);
  qvStencilClsMode(st, 0, 1);
  qvStencilAlpha(st, 0.5f);
  ASSERT_EQ(st->meshes.size(), 1u);
  EXPECT_EQ(st->meshes.front(), mask);
  EXPECT_EQ(st->modes.front(), -1);
  EXPECT_EQ(st->ref, 2);
  EXPECT_EQ(st->compare, 3);
  // Clear colours are stored as fractions of 255: 255 gives 1, 51 gives 0.2.
  EXPECT_NEAR(st->cls_r, 1.0f, 1e-6);
  EXPECT_NEAR(st->cls_b, 0.2f, 1e-6);
  EXPECT_EQ(st->cls_color, 0);
  EXPECT_EQ(st->cls_zbuffer, 1);
  EXPECT_EQ(st->alpha, 0.5f);

  qvUseStencil(st);
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
  qvUseStencil(nullptr);
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
  qvFreeStencil(st);
  EXPECT_STREQ(qvEntityClass(mask), "Mesh");  // the mesh stays
  // The colour and depth masks are set back to all-on for the next test.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
}

TEST_F(FlatTexture, Shadows) {
  Mesh* caster = qvCreateCube(nullptr);
  // Flags read the low byte: 257 gives 1 and a static shadow, 256 gives 0 and a moving one.
  ShadowObject* kept = qvCreateShadow(caster, 257);
  ShadowObject* moving = qvCreateShadow(caster, 256);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(kept->Parent, caster);
  EXPECT_EQ(kept->Static, 1);
  EXPECT_EQ(moving->Static, 0);

  // VCreated is set by hand so the reset can be seen to clear it.
  kept->VCreated = 1;
  qvResetShadow(kept);
  EXPECT_EQ(kept->VCreated, 0);

  qvFreeShadow(moving);
  qvFreeShadow(kept);
  // With both shadows freed the list is empty, so no other shadow existed.
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
}

// Counts the calls to the pass function, which is reset just before rendering.
int g_pass_calls = 0;
void CountPass() { ++g_pass_calls; }

TEST_F(FlatTexture, PostProcessingChains) {
  Camera* cam = qvCreateCamera(nullptr);
  PostFX* fx = qvCreatePostFX(cam, 2);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->no_passes, 2);
  EXPECT_EQ(fx->camera, cam);

  qvAddRenderTarget(fx, 0, 1, 256, 8, 0.5f);  // depth flag low byte 0
  EXPECT_EQ(fx->passes[0].no_tex, 1);
  EXPECT_EQ(fx->passes[0].tex.size(), 1u);
  // A size factor of 0.5 gives half the harness width.
  EXPECT_EQ(fx->passes[0].width, gltest::kWidth / 2);
  qvAddRenderTarget(fx, 1, 2, 257, 8, 1.0f);  // with a depth texture
  // Two colour targets plus the depth texture asked for by low byte 1 of 257 make three textures.
  EXPECT_EQ(fx->passes[1].tex.size(), 3u);

  Shader* shader = qvCreateShader("pass", "void main() { gl_Position = ftransform(); }",
                                  "uniform int mode;\n"
                                  "void main() { gl_FragColor = vec4(float(mode)); }");
  qvPostFXShader(fx, 1, shader);
  EXPECT_EQ(fx->passes[1].shader, shader);
  qvPostFXShaderPass(fx, 1, "mode", 3);
  // The shader declares the uniform, so a location is found and the value 3 is stored with it.
  EXPECT_GE(fx->passes[1].uniform_loc, 0);
  EXPECT_EQ(fx->passes[1].uniform_value, 3);

  qvPostFXBuffer(fx, 1, 0, 1, 2);
  ASSERT_EQ(fx->passes[1].sources.size(), 1u);
  // The source pair holds the last argument, 2, and pass 0's first texture.
  EXPECT_EQ(fx->passes[1].sources[0].first, 2);
  EXPECT_EQ(fx->passes[1].sources[0].second, fx->passes[0].tex[0]);
  Texture* t = Made(qvCreateTexture(2, 2, 1, 1));
  qvPostFXTexture(fx, 1, t, 3, 0);
  ASSERT_EQ(fx->passes[1].sources.size(), 2u);
  // A texture source holds the texture's GL name.
  EXPECT_EQ(fx->passes[1].sources[1].second, t->texture);

  qvPostFXFunction(fx, 1, CountPass);
  g_pass_calls = 0;
  qvRenderWorld();
  // One render calls the pass function once.
  EXPECT_EQ(g_pass_calls, 1);

  // The chain is freed before the shader its pass uses.
  fx->FreePostFX();
  qvFreeShader(shader);
}

}  // namespace
