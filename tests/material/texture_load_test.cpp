// Texture loading: the cache and its key, the load-time alpha and mask
// flags, mip-maps, DDS files through the loader, animation strips, cube maps
// cut from a grid of faces, copies, and the failure results.
//
// Pictures: tests/data/images (PNG, TGA, JPEG); DDS files: tests/data/dds
// (see tests/data/images/make_fixtures.sh). grid48x32 holds 3 x 2 frames of
// 16 x 16; frame n is colour n, full in its top half and half as bright in
// its bottom half.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/material/dds.h"
#include "engine/material/texture.h"
#include "tests/support/gl_harness.h"
#include "tests/support/odd_images.h"
#include "tests/support/scratch_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string Image(const std::string& name) { return std::string(LB_TEST_DATA_DIR) + "/images/" + name; }
std::string Dds(const std::string& name) { return std::string(LB_TEST_DATA_DIR) + "/dds/" + name; }

Bytes ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

const unsigned char kGrid[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

int Count(const std::list<Texture*>& list, const Texture* t) {
  return int(std::count(list.begin(), list.end(), t));
}

// The brightness rule the loader must follow, written out from its figures.
int ExpectedAlpha(int r, int g, int b) {
  const int s = r + g + b;
  return s == 0 ? 0 : (s % 3 == 0 ? s / 3 - 1 : s / 3);
}

class TextureLoad : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    dir_ = testfs::FreshScratchDir("lb_texture_load_", false);
    if (IsSkipped()) return;
    Texture::ClearTextures();
    Texture::ClearTextureFilters();
    Texture::TextureFilter("", 9);  // what the engine's start-up installs
    Global::CubeMapLayout("faces", 0, 1, 2, 3, 4, 5);
    Global::CubeMapLayout("frames", 0, 1, 2, 3, 4, 5);
    Global::CubeMapLayout("flipcubemap", 0, 0, 0, 0, 0, 0);
  }
  void TearDown() override {
    Texture::ClearTextures();
    Texture::ClearTextureFilters();
    Global::CubeMapLayout("flipcubemap", 0, 0, 0, 0, 0, 0);
    gltest::GLTest::TearDown();
    std::filesystem::remove_all(dir_);
  }

  // Writes a file in this process's own folder; answers its path.
  std::string WriteTemp(const std::string& name, const Bytes& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  std::filesystem::path dir_;

  static Texture* Load(const std::string& path, int flags, Texture* supplied = nullptr) {
    std::string name = path;
    return Texture::LoadTexture(name, flags, supplied);
  }
  static Texture* LoadAnim(const std::string& path, int flags, int fw, int fh, int first, int count) {
    std::string name = path;
    return Texture::LoadAnimTexture(name, flags, fw, fh, first, count, nullptr);
  }

  // Level `level` of a GL texture as RGBA rows, top row first.
  static Bytes Read(GLenum bind_target, GLuint name, GLenum image_target, int level, int* w = nullptr,
                    int* h = nullptr) {
    glBindTexture(bind_target, name);
    GLint tw = 0, th = 0;
    glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_HEIGHT, &th);
    Bytes out(size_t(tw) * size_t(th) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!out.empty()) glGetTexImage(image_target, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    if (w) *w = tw;
    if (h) *h = th;
    return out;
  }
  static Bytes Read2D(GLuint name, int level = 0, int* w = nullptr, int* h = nullptr) {
    return Read(GL_TEXTURE_2D, name, GL_TEXTURE_2D, level, w, h);
  }

  static void ExpectRgb(const unsigned char* p, const unsigned char* want, int divisor, int tol,
                        const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], want[c] / divisor, tol) << what << " channel " << c;
  }
};

// ---- the cache ----

TEST_F(TextureLoad, SameKeyIsLoadedOnce) {
  Texture* a = Load(Image("ramp16.png"), 9);
  ASSERT_NE(a, nullptr);
  Texture* b = Load(Image("ramp16.png"), 9);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count(Texture::tex_list, a), 2);
  EXPECT_EQ(Count(Texture::tex_list_loaded, a), 1);
  EXPECT_NE(a->texture, 0u);
  EXPECT_EQ(a->width, 16);
  EXPECT_EQ(a->file, Image("ramp16.png"));

  // Flags and combine mode are part of the key; with the default filter
  // flags 1 and 2 become 9 and 11.
  Texture* f1 = Load(Image("ramp16.png"), 1);
  Texture* f2 = Load(Image("ramp16.png"), 2);
  EXPECT_EQ(f1, a);
  ASSERT_NE(f2, nullptr);
  EXPECT_NE(f2, a);
  EXPECT_EQ(f2->flags, 11);
  EXPECT_NE(f2->texture, a->texture);
  Texture* add = Texture::NewTexture();
  add->blend = 3;
  Texture* f3 = Load(Image("ramp16.png"), 9, add);
  EXPECT_EQ(f3, add);
  EXPECT_EQ(Texture::tex_list_loaded.size(), 3u);
  EXPECT_EQ(Texture::tex_list.size(), 5u);

  // One FreeTexture removes every handle of a key and destroys it; the other
  // keys keep their GL textures.
  const GLuint other = f2->texture;
  a->FreeTexture();
  EXPECT_EQ(Texture::tex_list_loaded.size(), 2u);
  EXPECT_TRUE(glIsTexture(other));
}

TEST_F(TextureLoad, CacheHitLeavesTheCallersRecordAlone) {
  Texture* cached = Load(Image("ramp16.png"), 9);
  ASSERT_NE(cached, nullptr);
  Texture* mine = Texture::NewTexture();
  mine->file = "mine";
  mine->flags = 64;
  Texture* got = Load(Image("ramp16.png"), 9, mine);
  EXPECT_EQ(got, cached);
  // Still a live object, as it was (the sanitizer would see a freed one).
  EXPECT_EQ(mine->file, "mine");
  EXPECT_EQ(mine->flags, 64);
  EXPECT_EQ(Count(Texture::tex_list, mine), 0);
  delete mine;
}

// A loaded texture given another file is loaded into: an image into it, a
// strip into it, then a file that fails, which leaves it as it was.
TEST_F(TextureLoad, ALoadedTextureGivenAnotherFileTakesItsPicture) {
  Texture* t = Load(Image("grid48x32.png"), 9);
  ASSERT_NE(t, nullptr);
  Texture* got = Load(Image("ramp16.png"), 9, t);
  EXPECT_EQ(got, t);
  EXPECT_EQ(t->file, Image("ramp16.png"));
  EXPECT_EQ(t->width, 16);
  int n = 0, pw = 0, ph = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> ramp(
      stbi_load(Image("ramp16.png").c_str(), &pw, &ph, &n, 4), stbi_image_free);
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(Read2D(t->texture), Bytes(ramp.get(), ramp.get() + 16 * 16 * 4));

  std::string grid = Image("grid48x32.png");
  EXPECT_EQ(Texture::LoadAnimTexture(grid, 9, 16, 16, 2, 3, t), t);
  EXPECT_EQ(t->file, grid);
  ASSERT_EQ(t->no_frames, 3);
  ASSERT_EQ(t->frames.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectRgb(Read2D(t->frames[i]).data(), kGrid[2 + i], 1, 0, "frame");

  // Cached once, under its last key; handed out by each load.
  EXPECT_EQ(Count(Texture::tex_list_loaded, t), 1);
  EXPECT_EQ(Count(Texture::tex_list, t), 3);
  EXPECT_NE(Load(Image("ramp16.png"), 9), t);

  testing::internal::CaptureStdout();
  EXPECT_EQ(Load(WriteTemp("broken.png", Bytes(20, 1)), 9, t), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(t->file, grid);
  EXPECT_EQ(t->no_frames, 3);
  ExpectRgb(Read2D(t->frames[0]).data(), kGrid[2], 1, 0, "frame after the failed load");
}

// ---- failures ----

TEST_F(TextureLoad, FailedLoadsPrintTheLineAndCacheNothing) {
  const std::string not_png = WriteTemp("not_an_image.png", Bytes(100, 'x'));
  Bytes dds = ReadAll(Dds("ramp16_dxt1.dds"));
  ASSERT_GT(dds.size(), 128u);
  dds.pop_back();
  const std::string short_dds = WriteTemp("short.dds", dds);
  const std::string odd_case = WriteTemp("ramp16.Dds", ReadAll(Dds("ramp16_dxt1.dds")));
  for (const std::string& path : {not_png, short_dds, odd_case}) {
    SCOPED_TRACE(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
      testing::internal::CaptureStdout();
      Texture* t = Load(path, 9);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Load File '" + path + "'\n");
      EXPECT_EQ(t, nullptr);
      EXPECT_TRUE(Texture::tex_list.empty());
      EXPECT_TRUE(Texture::tex_list_loaded.empty());
    }
  }
  // The same name loads once the file is good.
  const std::string later = WriteTemp("later.png", Bytes(10, 0));
  EXPECT_EQ(Load(later, 9), nullptr);
  WriteTemp("later.png", ReadAll(Image("ramp16.png")));
  EXPECT_NE(Load(later, 9), nullptr);
}

TEST_F(TextureLoad, MissingFile) {
  const std::string missing = Image("no_such_picture.png");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load(missing, 9), nullptr);
  // The name does not resolve: the resolver's line, and no second one.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: Can't Find Resource File Path 'no_such_picture.png'\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadAnim(missing, 9, 16, 16, 0, 2), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error: Can't Load File '" + missing + "'\n"), std::string::npos) << out;
  EXPECT_TRUE(Texture::tex_list_loaded.empty());
  EXPECT_TRUE(Texture::tex_list.empty());
}

TEST_F(TextureLoad, FailedLoadLeavesTheCallersRecordAsItWas) {
  Texture* mine = Texture::NewTexture();
  mine->file = "before";
  mine->flags = 4;
  testing::internal::CaptureStdout();
  std::string name = WriteTemp("broken.png", Bytes(20, 1));
  EXPECT_EQ(Texture::LoadTexture(name, 9, mine), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(mine->file, "before");
  EXPECT_EQ(mine->flags, 4);
  EXPECT_EQ(mine->texture, 0u);
  delete mine;
}

// ---- flags on the pixels ----

TEST_F(TextureLoad, AlphaAndMaskFlagsOnPngAndTga) {
  // alpha_cases: (0,0,0) (1,1,1) (2,2,2) (3,3,3) white (10,20,30) (0,0,1) (128,64,32)
  const struct {
    int flags;
    int alpha[8];
  } cases[] = {
      {0, {255, 255, 255, 255, 255, 255, 255, 255}},
      {2, {0, 0, 1, 2, 254, 19, 0, 74}},
      {4, {0, 255, 255, 255, 255, 255, 255, 255}},
      {6, {0, 0, 1, 2, 254, 19, 0, 74}},
  };
  for (const char* file : {"alpha_cases.png", "alpha_cases.tga"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + " flags " + std::to_string(c.flags));
      Texture* t = Load(Image(file), c.flags);
      ASSERT_NE(t, nullptr);
      int w = 0;
      const Bytes px = Read2D(t->texture, 0, &w);
      ASSERT_EQ(w, 8);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(px[size_t(i) * 4 + 3], c.alpha[i]) << "pixel " << i;
      EXPECT_EQ(px[5 * 4 + 2], 30);  // colour untouched
    }
  }
}

TEST_F(TextureLoad, AlphaFlagOnJpegFollowsTheDecodedColours) {
  for (int flags : {2, 4, 6}) {
    SCOPED_TRACE(flags);
    Texture* t = Load(Image("ramp16.jpg"), flags);
    ASSERT_NE(t, nullptr);
    int w = 0, h = 0;
    const Bytes px = Read2D(t->texture, 0, &w, &h);
    ASSERT_EQ(w * h, 256);
    int transparent = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      int a = (flags & 2) ? ExpectedAlpha(px[i], px[i + 1], px[i + 2]) : 255;
      if ((flags & 4) && px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0) a = 0;
      transparent += a == 0;
      ASSERT_EQ(px[i + 3], a) << "pixel " << i / 4;
    }
    EXPECT_GT(transparent, 0);  // the black rows
  }
}

// Image files are mip-mapped whatever the flags; level 0 is the picture.
TEST_F(TextureLoad, ImageFilesCarryMipLevels) {
  Texture::ClearTextureFilters();
  for (const char* file : {"ramp16.png", "ramp16.tga", "ramp16.jpg"}) {
    int n = 0, pw = 0, ph = 0;
    unsigned char* want = stbi_load(Image(file).c_str(), &pw, &ph, &n, 4);
    ASSERT_NE(want, nullptr);
    for (int flags : {0, 8}) {
      SCOPED_TRACE(std::string(file) + " flags " + std::to_string(flags));
      Texture* t = Load(Image(file), flags);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->flags, flags);
      int w = 0;
      const Bytes l0 = Read2D(t->texture, 0, &w);
      ASSERT_EQ(w, pw);
      EXPECT_EQ(0, std::memcmp(l0.data(), want, l0.size()));
      for (int level = 1; level <= 4; ++level) {
        Read2D(t->texture, level, &w);
        EXPECT_EQ(w, 16 >> level) << "level " << level;
      }
    }
    stbi_image_free(want);
  }
}

// Sides that are not powers of two load at their own size, with every level.
TEST_F(TextureLoad, ImagesOfAnySizeLoadAtTheirOwnSizeWithEveryLevel) {
  for (auto [w, h] : oddimages::Sizes()) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const Bytes picture = oddimages::Picture(w, h);
    const std::string name = "odd" + std::to_string(w) + "x" + std::to_string(h) + ".tga";
    Texture* t = Load(WriteTemp(name, oddimages::TgaFile(w, h, picture)), 9);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, w);
    EXPECT_EQ(t->height, h);
    oddimages::ExpectWholeWithEveryLevel(t->texture, w, h, picture);
  }
}

// An image wider than GL takes is halved until it fits rather than left
// without a picture: its first level that fits is level 0.
TEST_F(TextureLoad, ImageWiderThanGLTakesIsHalvedUntilItFits) {
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  ASSERT_GT(max_side, 0);
  const int w = max_side * 2 + 1, h = 2;
  const Bytes picture = oddimages::Picture(w, h);
  Texture* t = Load(WriteTemp("wide.tga", oddimages::TgaFile(w, h, picture)), 9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, w);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  GLint lw = 0, lh = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &lw);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &lh);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(lw, max_side);
  EXPECT_EQ(lh, 1);
  oddimages::ExpectWholeWithEveryLevel(t->texture, max_side, 1, Read2D(t->texture));
}

// ---- DDS files through the loader ----

TEST_F(TextureLoad, DdsFilesKeepTheirFormat) {
  const struct {
    const char* file;
    int format;
    int stored_levels;
  } cases[] = {{"ramp16_dxt1.dds", DDS::kFormatDXT1, 1},
               {"ramp16_dxt1_mips.dds", DDS::kFormatDXT1, 5},
               {"ramp16a_bgra.dds", DDS::kFormatBGRA, 1}};
  const unsigned char kRow1Grey[3] = {85, 85, 85};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Texture* t = Load(Dds(c.file), 9);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, c.format);
    EXPECT_EQ(t->width, 16);
    EXPECT_EQ(t->height, 16);
    int w = 0;
    const Bytes px = Read2D(t->texture, 0, &w);
    ASSERT_EQ(w, 16);
    ExpectRgb(&px[16 * 4], kRow1Grey, 1, 8, "row 1");
    // With the mip flag the texture samples through a full chain or a
    // chain cut where the stored levels end.
    GLint max_level = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
    Read2D(t->texture, 4, &w);
    EXPECT_TRUE(w == 1 || max_level < 4) << "level 4 width " << w << ", max level " << max_level;
  }
}

TEST_F(TextureLoad, AlphaFlagOnUncompressedDds) {
  Texture* t = Load(Dds("ramp16a_bgra.dds"), 2);
  ASSERT_NE(t, nullptr);
  const Bytes px = Read2D(t->texture);
  ASSERT_EQ(px.size(), 16u * 16 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    ASSERT_EQ(px[i + 3], ExpectedAlpha(px[i], px[i + 1], px[i + 2])) << "pixel " << i / 4;
  }
}

// ---- animation strips ----

TEST_F(TextureLoad, StripFramesAreCutLeftToRightTopToBottom) {
  for (const char* path : {"images/grid48x32.png", "dds/grid48x32_dxt1.dds", "dds/grid48x32_bgr.dds"}) {
    SCOPED_TRACE(path);
    Texture* t = LoadAnim(std::string(LB_TEST_DATA_DIR) + "/" + path, 9, 16, 16, 1, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->no_frames, 4);
    ASSERT_EQ(t->frames.size(), 4u);
    EXPECT_EQ(t->texture, t->frames[0]);
    EXPECT_EQ(t->width, 16);
    EXPECT_EQ(t->height, 16);
    for (int i = 0; i < 4; ++i) {
      int w = 0;
      const Bytes px = Read2D(t->frames[size_t(i)], 0, &w);
      ASSERT_EQ(w, 16);
      const std::string what = "frame " + std::to_string(i);
      ExpectRgb(&px[(0 * 16 + 5) * 4], kGrid[1 + i], 1, 8, what + " top");
      ExpectRgb(&px[(15 * 16 + 5) * 4], kGrid[1 + i], 2, 8, what + " bottom");
    }
  }
}

TEST_F(TextureLoad, OneFrameIsTheWholeImage) {
  Texture* t = LoadAnim(Image("grid48x32.png"), 9, 16, 16, 2, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->no_frames, 1);
  EXPECT_TRUE(t->frames.empty());
  EXPECT_EQ(t->width, 48);
  EXPECT_EQ(t->height, 32);
}

TEST_F(TextureLoad, StripsOutsideTheImageAreRefused) {
  const struct {
    int fw, fh, first, count;
  } cases[] = {{0, 16, 0, 2},   {16, 0, 0, 2},  {64, 16, 0, 2},  {16, 64, 0, 2}, {-16, 16, 0, 2},
               {16, 16, 4, 3},  {16, 16, 0, 7}, {16, 16, -1, 2}, {20, 20, 1, 2}};
  for (const char* path : {"images/grid48x32.png", "dds/grid48x32_dxt1.dds"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(path) + " " + std::to_string(c.fw) + "x" + std::to_string(c.fh) +
                   " first " + std::to_string(c.first) + " count " + std::to_string(c.count));
      const std::string full = std::string(LB_TEST_DATA_DIR) + "/" + path;
      testing::internal::CaptureStdout();
      EXPECT_EQ(LoadAnim(full, 9, c.fw, c.fh, c.first, c.count), nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Load File '" + full + "'\n");
      EXPECT_TRUE(Texture::tex_list_loaded.empty());
    }
  }
  // The last frames that fit are taken.
  EXPECT_NE(LoadAnim(Image("grid48x32.png"), 9, 16, 16, 3, 3), nullptr);
}

// ---- cube maps ----

// Face i takes frame i of the grid and goes to -X, +Z, +X, -Z, +Y, -Y;
// flipped faces go up bottom row first.
TEST_F(TextureLoad, CubeFacesFollowTheLayoutTables) {
  const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  for (const char* path : {"images/grid48x32.png", "dds/grid48x32_dxt1.dds", "dds/grid48x32_bgr.dds"}) {
    for (int flip = 0; flip < 2; ++flip) {
      SCOPED_TRACE(std::string(path) + (flip ? " flipped" : ""));
      Texture::ClearTextures();
      Global::CubeMapLayout(flip ? "flipcubemap" : "noflipcubemap", 0, 0, 0, 0, 0, 0);
      std::string name = std::string(LB_TEST_DATA_DIR) + "/" + path;
      Texture* t = Texture::LoadAnimTexture(name, 128, 16, 16, 0, 0, nullptr);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->flags & 128, 128);
      EXPECT_EQ(t->width, 48);
      EXPECT_EQ(t->height, 32);
      EXPECT_EQ(t->frames.size(), 6u);
      for (int i = 0; i < 6; ++i) {
        int w = 0;
        const Bytes px = Read(GL_TEXTURE_CUBE_MAP, t->texture, targets[i], 0, &w);
        ASSERT_EQ(w, 16);
        const std::string what = "face " + std::to_string(i);
        ExpectRgb(&px[5 * 4], kGrid[i], flip ? 2 : 1, 8, what + " first row");
        ExpectRgb(&px[(15 * 16 + 5) * 4], kGrid[i], flip ? 1 : 2, 8, what + " last row");
      }
    }
  }

  // Another frame order: face i takes frame 5 - i.
  Texture::ClearTextures();
  Global::CubeMapLayout("frames", 5, 4, 3, 2, 1, 0);
  std::string name = Image("grid48x32.png");
  Texture* t = Texture::LoadCubeMapTexture(name, 0, 16, 16, 0, 0, nullptr);
  ASSERT_NE(t, nullptr);
  const Bytes px = Read(GL_TEXTURE_CUBE_MAP, t->texture, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0);
  ASSERT_FALSE(px.empty());
  ExpectRgb(&px[5 * 4], kGrid[5], 2, 8, "face 0 first row");
  Global::CubeMapLayout("frames", 0, 1, 2, 3, 4, 5);

  // Face sizes of 0 or larger than the image are refused.
  Texture::ClearTextures();
  for (int fw : {0, 64}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Texture::LoadCubeMapTexture(name, 0, fw, 16, 0, 0, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Load File '" + name + "'\n");
  }
}

// A DDS cube map loaded without the cube flag becomes a cube map by itself.
TEST_F(TextureLoad, DdsCubeMapFileBecomesACubeMap) {
  // Six 4x4 BGRA faces in the file order +X, -X, +Y, -Y, +Z, -Z.
  Bytes file(128, 0);
  auto put = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[off + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  std::memcpy(file.data(), "DDS ", 4);
  put(4, 124), put(12, 4), put(16, 4), put(28, 1), put(76, 32), put(80, 0x41), put(88, 32);
  put(92, 0xff0000), put(96, 0xff00), put(100, 0xff), put(104, 0xff000000u), put(112, 0xFE00);
  for (int f = 0; f < 6; ++f) {
    for (int p = 0; p < 16; ++p) {
      file.insert(file.end(), {kGrid[f][2], kGrid[f][1], kGrid[f][0], 255});
    }
  }
  const std::string path = WriteTemp("cube.dds", file);
  Texture* t = Load(path, 9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, 9 | 128);
  EXPECT_EQ(t->format, DDS::kFormatBGRA);
  for (int f = 0; f < 6; ++f) {
    const Bytes px = Read(GL_TEXTURE_CUBE_MAP, t->texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f), 0);
    ASSERT_EQ(px.size(), 64u) << f;
    ExpectRgb(px.data(), kGrid[f], 1, 0, "face " + std::to_string(f));
  }
}

// ---- copies ----

TEST_F(TextureLoad, CopyReloadsPastTheCache) {
  Texture* src = Load(Image("ramp16.png"), 9);
  ASSERT_NE(src, nullptr);
  src->TextureBlend(3);
  src->ScaleTexture(2, 4);
  src->file_abs = "/abs/ramp16.png";
  Texture* copy = src->Copy(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, src);
  EXPECT_EQ(copy->flags, 9);
  EXPECT_EQ(copy->blend, 3);
  EXPECT_FLOAT_EQ(copy->v_scale, 0.25f);
  EXPECT_EQ(copy->file_abs, "/abs/ramp16.png");
  EXPECT_NE(copy->texture, 0u);
  EXPECT_NE(copy->texture, src->texture);
  EXPECT_EQ(Count(Texture::tex_list_loaded, copy), 1);

  // A non-zero argument becomes the flags of both.
  Texture* masked = src->Copy(4);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(src->flags, 4);
  EXPECT_EQ(masked->flags, 4 | 9);

  // A strip is copied frame by frame.
  Texture* strip = LoadAnim(Image("grid48x32.png"), 9, 16, 16, 0, 3);
  ASSERT_NE(strip, nullptr);
  Texture* strip_copy = strip->Copy(0);
  ASSERT_NE(strip_copy, nullptr);
  EXPECT_EQ(strip_copy->no_frames, 3);
  EXPECT_EQ(strip_copy->width, 16);
  const Bytes px = Read2D(strip_copy->frames[2]);
  ASSERT_FALSE(px.empty());
  ExpectRgb(&px[0], kGrid[2], 1, 0, "frame 2");
}

}  // namespace
