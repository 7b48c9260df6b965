// Filling textures from the frame: a camera rendered into a texture that is
// then drawn on a quad, into one cube face, into depth and back again; the
// back buffer copied; RGBA buffers uploaded and read back; rectangle copies.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tests/render/render_fixture.h"
#include "tests/support/odd_images.h"

namespace {

class RenderToTextureTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    if (HasFatalFailure()) return;
    // A scene off to the side for the texture camera: a red quad on blue.
    FlatQuad(100, 0, 5, 255, 0, 0, 1.0f);
    tex_cam = Camera::CreateCamera();
    tex_cam->PositionEntity(100, 0, 0);
    tex_cam->CameraViewport(0, Global::height - 64, 64, 64);  // (0, 0) from the bottom
    tex_cam->CameraClsColor(0, 0, 255);
    tex_cam->HideEntity();  // only rendered into textures
  }

  Texture* Target(int w, int h, int flags) {
    Texture* t = Texture::CreateTexture(w, h, flags, 1);
    textures.push_back(t);
    return t;
  }

  // Level-0 RGBA bytes of a 2D texture or of one cube face.
  std::vector<unsigned char> Level(GLenum bind, GLenum image, GLuint name, int level = 0) {
    glBindTexture(bind, name);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    if (!px.empty()) glGetTexImage(image, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(bind, 0);
    return px;
  }
  static gltest::Rgba At(const std::vector<unsigned char>& px, int w, int x, int y) {
    const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  Camera* tex_cam = nullptr;
};

// The texture camera's picture lands in the texture and shows on a quad
// that the main camera draws; a second render reuses the render targets.
TEST_F(RenderToTextureTest, CameraImageDrawnOnAQuad) {
  Texture* t = Target(64, 64, 1);
  t->CameraToTex(tex_cam);
  ASSERT_EQ(t->framebuffer.size(), 2u);
  const std::vector<unsigned int> names = t->framebuffer;
  EXPECT_EQ(Global::camera_in_use, tex_cam);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  const auto px = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, t->texture);
  ASSERT_EQ(px.size(), 64u * 64u * 4u);
  EXPECT_PIXEL_NEAR(At(px, 64, 32, 32), 255, 0, 0, 1);
  EXPECT_PIXEL_NEAR(At(px, 64, 2, 2), 0, 0, 255, 1);

  t->CameraToTex(tex_cam);
  EXPECT_EQ(t->framebuffer, names);

  // Drawn on a quad filling the middle of the main view.
  Mesh* screen = FlatQuad(0, 0, 2, 255, 255, 255, 1.0f);
  screen->EntityTexture(t, 0, 0, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 0, 0, 8);
  const auto corner = ProjectLocal(screen, -0.9f, 0.9f, 0.0f);
  EXPECT_PIXEL_NEAR(PixelAt(corner), 0, 0, 255, 8);
}

// Into a cube map: cube_face 4 is the negative-y face; other faces keep
// their empty storage.
TEST_F(RenderToTextureTest, CubeFaceFourIsNegativeY) {
  Texture* t = Target(64, 64, 128);
  t->cube_face = 4;
  t->CameraToTex(tex_cam);
  const auto neg_y = Level(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, t->texture);
  ASSERT_EQ(neg_y.size(), 64u * 64u * 4u);
  EXPECT_PIXEL_NEAR(At(neg_y, 64, 32, 32), 255, 0, 0, 1);
  const auto pos_y = Level(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, t->texture);
  ASSERT_EQ(pos_y.size(), 64u * 64u * 4u);
  EXPECT_NE(At(pos_y, 64, 32, 32).r, 255);

  // Reading back and uploading go to the selected face too.
  std::vector<unsigned char> buf(64 * 64 * 4, 0);
  t->TexToBuffer(buf.data());
  EXPECT_EQ(buf, neg_y);
  std::fill(buf.begin(), buf.end(), 77);
  t->cube_face = 5;
  t->BufferToTex(buf.data());
  EXPECT_EQ(Level(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, t->texture), buf);
  EXPECT_EQ(Level(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, t->texture), neg_y);
}

// Without a camera the current depth buffer is copied: the main camera's
// quad is nearer than the cleared far plane.
TEST_F(RenderToTextureTest, DepthBufferCopy) {
  FlatQuad(0, 0, 5, 255, 255, 255, 1.0f);
  RenderFrame();
  Texture* t = Target(gltest::kWidth, gltest::kHeight, 1);
  t->DepthBufferToTex(nullptr);
  EXPECT_TRUE(t->framebuffer.empty());
  glBindTexture(GL_TEXTURE_2D, t->texture);
  std::vector<float> depth(gltest::kWidth * gltest::kHeight);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_LT(depth[(gltest::kHeight / 2) * gltest::kWidth + gltest::kWidth / 2], 0.99f);
  EXPECT_FLOAT_EQ(depth[5 * gltest::kWidth + 5], 1.0f);
}

// One texture used as a colour target, then a depth target, then a colour
// target again: each switch starts over with objects of its own kind.
TEST_F(RenderToTextureTest, SwitchingBetweenColourAndDepthTargets) {
  Texture* t = Target(64, 64, 1);
  t->CameraToTex(tex_cam);
  ASSERT_EQ(t->framebuffer.size(), 2u);

  t->DepthBufferToTex(tex_cam);
  ASSERT_EQ(t->framebuffer.size(), 1u);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  std::vector<float> depth(64 * 64);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_LT(depth[32 * 64 + 32], 0.99f);  // the quad
  EXPECT_FLOAT_EQ(depth[2 * 64 + 2], 1.0f);  // cleared background

  t->CameraToTex(tex_cam);
  ASSERT_EQ(t->framebuffer.size(), 2u);
  const auto px = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, t->texture);
  ASSERT_EQ(px.size(), 64u * 64u * 4u);
  EXPECT_PIXEL_NEAR(At(px, 64, 32, 32), 255, 0, 0, 1);
}

// The back buffer's top-left width x height pixels: for 128 x 64 on a
// 240-pixel-high window the rectangle starts at row 176 from the bottom.
// The first copy is complete at every mip level.
TEST_F(RenderToTextureTest, BackBufferCopyIsTheTopLeftRectangle) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, Global::height - 64, 128, 64);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, Global::width, Global::height);

  Texture* t = Target(128, 64, 9);
  t->BackBufferToTex();
  const auto level0 = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, t->texture);
  ASSERT_EQ(level0.size(), 128u * 64u * 4u);
  for (auto [x, y] : std::array<std::pair<int, int>, 3>{{{0, 0}, {127, 63}, {64, 32}}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_PIXEL_NEAR(At(level0, 128, x, y), 0, 255, 0, 0);
  }
  const auto level2 = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, t->texture, 2);
  ASSERT_EQ(level2.size(), 32u * 16u * 4u);
  EXPECT_PIXEL_NEAR(At(level2, 32, 16, 8), 0, 255, 0, 0);
}

// BufferToTex then TexToBuffer gives the bytes back; a texture whose
// recorded size is smaller than its GL image reads only what the caller's
// buffer holds (the sanitizer sees any write past it).
TEST_F(RenderToTextureTest, BufferRoundTripAndReadBackBounds) {
  Texture* t = Target(4, 4, 1);
  std::vector<unsigned char> in(4 * 4 * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7 + 3);
  t->BufferToTex(in.data());
  std::vector<unsigned char> out(in.size(), 0);
  t->TexToBuffer(out.data());
  EXPECT_EQ(out, in);

  t->width = 2;
  t->height = 2;
  std::vector<unsigned char> small(2 * 2 * 4, 0);
  t->TexToBuffer(small.data());
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(0, std::memcmp(&small[y * 2 * 4], &in[y * 4 * 4], 2 * 4)) << "row " << y;
}

// Sides that are not powers of two, with one, two and three rows: the
// buffer comes back byte for byte, it is the texture's level 0 with every
// level below it, and a mip-mapped texture of one colour shows that colour
// on a quad.
TEST_F(RenderToTextureTest, BuffersOfAnySizeRoundTripAndDrawWhole) {
  Mesh* screen = FlatQuad(0, 0, 2, 255, 255, 255, 1.0f);
  for (auto [w, h] : oddimages::Sizes()) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Texture* t = Target(w, h, 9);
    const std::vector<unsigned char> in = oddimages::Picture(w, h);
    t->BufferToTex(in.data());
    std::vector<unsigned char> out(in.size(), 0);
    t->TexToBuffer(out.data());
    EXPECT_EQ(out, in);
    oddimages::ExpectWholeWithEveryLevel(t->texture, w, h, in);

    std::vector<unsigned char> orange(in.size());
    for (size_t i = 0; i < orange.size(); i += 4) std::memcpy(&orange[i], "\xff\x80\x00\xff", 4);
    t->BufferToTex(orange.data());
    screen->EntityTexture(t, 0, 0, 0);
    RenderFrame();
    EXPECT_PIXEL_NEAR(Centre(), 255, 128, 0, 8);
  }
}

// Rectangles cut from a 4 x 3 one-byte-per-pixel image, with and without
// flipping.
TEST(CopyPixelsTest, CopiesRowsOfTheRectangle) {
  const unsigned char src[12] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
  struct Case {
    int x, y, w, h, flip;
    std::vector<unsigned char> want;
  };
  const Case cases[] = {
      {1, 0, 2, 2, 0, {1, 2, 11, 12}},
      {1, 1, 3, 2, 0, {11, 12, 13, 21, 22, 23}},
      {1, 1, 3, 2, 1, {21, 22, 23, 11, 12, 13}},
      {0, 0, 4, 3, 1, {20, 21, 22, 23, 10, 11, 12, 13, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> dst(c.want.size(), 99);
    Texture::CopyPixels(src, 4, 3, c.x, c.y, dst.data(), c.w, c.h, 1, c.flip);
    EXPECT_EQ(dst, c.want) << c.x << "," << c.y << " flip " << c.flip;
  }
  // Two bytes per pixel: the stride is the source width times two.
  const unsigned char src2[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 2
  unsigned char dst2[2] = {};
  Texture::CopyPixels(src2, 2, 2, 1, 1, dst2, 1, 1, 2, 0);
  EXPECT_EQ(dst2[0], 7);
  EXPECT_EQ(dst2[1], 8);
}

}  // namespace
