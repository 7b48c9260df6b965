// 3D-texture materials: frames of an image strip become the slices of a 3D
// texture in reading order, sampled at several depths; loads that cannot
// give whole frames fail.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/material/texture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// The pixel of frame k at (x, y) within the frame (top row y = 0).
struct Px {
  unsigned char r, g, b, a;
};
Px FramePixel(int k, int x, int y) {
  return {static_cast<unsigned char>(k * 30 + 10), static_cast<unsigned char>(y * 4),
          static_cast<unsigned char>(x * 4), 255};
}

// An uncompressed 32-bit TGA, stored top row first: a grid of columns x
// rows frames of fw x fh pixels, frame k at column k mod columns, row k div
// columns, written as leaf in dir.
std::string WriteStrip(const std::filesystem::path& dir, const std::string& leaf, int columns,
                       int rows, int fw, int fh) {
  const int w = columns * fw, h = rows * fh;
  std::vector<unsigned char> bytes(18, 0);
  bytes[2] = 2;  // true colour
  bytes[12] = w & 0xFF;
  bytes[13] = w >> 8;
  bytes[14] = h & 0xFF;
  bytes[15] = h >> 8;
  bytes[16] = 32;
  bytes[17] = 0x28;  // top-left origin, 8 alpha bits
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = (y / fh) * columns + x / fw;
      const Px p = FramePixel(k, x % fw, y % fh);
      bytes.insert(bytes.end(), {p.b, p.g, p.r, p.a});
    }
  const std::string path = (dir / leaf).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

class Material3DTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    dir_ = testfs::FreshScratchDir("lb_material_3d_", false);
  }
  void TearDown() override {
    for (Texture* t : materials_) t->FreeTexture();
    materials_.clear();
    rendertest::RenderTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  Texture* Load(const std::string& file, int flags, int fw, int fh, int first, int count) {
    Texture* t = Texture::LoadMaterial(file, flags, fw, fh, first, count);
    if (t != nullptr) materials_.push_back(t);
    return t;
  }
  std::vector<Texture*> materials_;
  std::filesystem::path dir_;
};

// 128 x 64 with 32 x 32 frames and count 8: a 32 x 32 x 8 texture whose
// slices 0-3 are the top row of frames and 4-7 the second, each frame's top
// row first. Two loads give two textures, in neither list.
TEST_F(Material3DTest, FramesBecomeSlicesInReadingOrder) {
  const std::string file = WriteStrip(dir_, "grid.tga", 4, 2, 32, 32);
  Texture* t = Load(file, 0, 32, 32, 0, 8);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 32);
  EXPECT_EQ(t->height, 32);
  EXPECT_EQ(t->no_frames, 8);
  EXPECT_EQ(t->file, file);
  EXPECT_EQ(t->flags, 9);  // the default filter's flags
  EXPECT_EQ(std::count(Texture::tex_list.begin(), Texture::tex_list.end(), t), 0);
  EXPECT_EQ(std::count(Texture::tex_list_loaded.begin(), Texture::tex_list_loaded.end(), t), 0);

  glBindTexture(GL_TEXTURE_3D, t->texture);
  GLint w = 0, h = 0, d = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(d, 8);
  std::vector<unsigned char> vol(32 * 32 * 8 * 4);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, vol.data());
  GLint mip_w = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 1, GL_TEXTURE_WIDTH, &mip_w);
  EXPECT_EQ(mip_w, 16);  // mip levels were made
  glBindTexture(GL_TEXTURE_3D, 0);
  int wrong = 0;
  for (int k = 0; k < 8; ++k)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const unsigned char* p = &vol[((static_cast<size_t>(k) * 32 + y) * 32 + x) * 4];
        const Px want = FramePixel(k, x, y);
        if (p[0] != want.r || p[1] != want.g || p[2] != want.b || p[3] != want.a) ++wrong;
      }
  EXPECT_EQ(wrong, 0);

  Texture* again = Load(file, 0, 32, 32, 0, 8);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, t);
  EXPECT_NE(again->texture, t->texture);
}

// Drawn with 3D texturing: a quad sampled at the depth of slice k shows
// frame k. A count below the frames there takes the first ones; the first
// argument changes nothing.
TEST_F(Material3DTest, SampledAtSeveralDepths) {
  const std::string file = WriteStrip(dir_, "depths.tga", 4, 2, 8, 8);
  Texture* t = Load(file, 0, 8, 8, 5, 6);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->no_frames, 6);

  glUseProgram(0);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisableClientState(GL_COLOR_ARRAY);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  glScissor(0, 0, gltest::kWidth, gltest::kHeight);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_3D);
  glBindTexture(GL_TEXTURE_3D, t->texture);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  for (int k : {0, 2, 5}) {
    SCOPED_TRACE(k);
    const float r = (k + 0.5f) / 6.0f;
    glBegin(GL_QUADS);
    glTexCoord3f(0.0f, 0.0f, r);
    glVertex2f(-1, -1);
    glTexCoord3f(1.0f, 0.0f, r);
    glVertex2f(1, -1);
    glTexCoord3f(1.0f, 1.0f, r);
    glVertex2f(1, 1);
    glTexCoord3f(0.0f, 1.0f, r);
    glVertex2f(-1, 1);
    glEnd();
    glFinish();
    // Texel (x, y) of the slice covers window column x * 40 and, from the
    // bottom, row y * 30 (t = 0 is the slice's first row).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{7, 7}}) {
      const Px want = FramePixel(k, x, y);
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(x * 40 + 20, y * 30 + 15), want.r, want.g, want.b, 1);
    }
  }
  glDisable(GL_TEXTURE_3D);
  glBindTexture(GL_TEXTURE_3D, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

// Loads that cannot give whole frames from a decoded image fail.
TEST_F(Material3DTest, LoadsWithoutWholeFramesFail) {
  const std::string file = WriteStrip(dir_, "small.tga", 4, 2, 8, 8);  // 32 x 16, 8 frames
  const std::string junk = (dir_ / "junk.png").string();
  if (FILE* f = std::fopen(junk.c_str(), "wb")) {
    std::fputs("this is not an image at all", f);
    std::fclose(f);
  }
  struct Case {
    const char* name;
    std::string file;
    int fw, fh, count;
  };
  const Case cases[] = {
      {"zero frame width", file, 0, 8, 4},
      {"zero frame height", file, 8, 0, 4},
      {"negative frame width", file, -8, 8, 4},
      {"no frames", file, 8, 8, 0},
      {"frame wider than the image", file, 40, 8, 1},
      {"frame taller than the image", file, 8, 20, 1},
      {"more frames than the image holds", file, 8, 8, 9},
      {"huge frames", file, 0x40000000, 0x40000000, 0x7FFFFFFF},
      {"not an image", junk, 8, 8, 1},
      {"missing file", (dir_ / "missing.tga").string(), 8, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.file, 0, c.fw, c.fh, 0, c.count), nullptr);
  }
  EXPECT_NE(Load(file, 0, 8, 8, 0, 8), nullptr);  // the same image, whole frames
}

}  // namespace
