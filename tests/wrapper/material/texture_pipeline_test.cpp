// The texture pipeline with GL: loads read back with glGetTexImage, the
// reuse cache and its strip exception, flags 2 and 4, strips, DDS levels,
// faces and rectangles, Copy, the list mirrors and freeing, the engine
// loader mode, render to texture below GL 2.1, and the DDS image functions.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/material/dds_writer.h"
#include "tests/support/gl_harness.h"
#include "tests/support/odd_images.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wrapper_gl.h"
#include "tests/wrapper/texture_files.h"
#include "toolkit/image_io.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "wrapper/gl/hardware_info.h"
#include "wrapper/material/dds_module.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/texture_slots.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;
using ddswriter::Bytes;
using texfiles::MakeTga;
using texfiles::WriteAll;

using Pixels = std::vector<std::uint8_t>;

// Level `level` of a bound texture image, as `format` bytes, rows packed.
Pixels Level(GLenum bind, GLenum image, GLuint name, int level = 0, GLenum format = GL_RGBA,
             int bytes_per_pixel = 4) {
  glBindTexture(bind, name);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &h);
  Pixels px(static_cast<std::size_t>(w) * h * bytes_per_pixel);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!px.empty()) glGetTexImage(image, level, format, GL_UNSIGNED_BYTE, px.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(bind, 0);
  return px;
}

Pixels Rgba(std::initializer_list<std::uint32_t> colours) {
  Pixels out;
  for (std::uint32_t c : colours)
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(c >> shift));
  return out;
}

// A true-colour TGA from RGBA colours (0xRRGGBBAA), 32 bits, rows top first.
std::vector<std::uint8_t> Tga32(int w, int h, const std::vector<std::uint32_t>& rgba) {
  std::vector<std::uint8_t> px;
  for (std::uint32_t c : rgba) {
    px.push_back(static_cast<std::uint8_t>(c >> 8));
    px.push_back(static_cast<std::uint8_t>(c >> 16));
    px.push_back(static_cast<std::uint8_t>(c >> 24));
    px.push_back(static_cast<std::uint8_t>(c));
  }
  std::vector<std::uint8_t> b = MakeTga(2, w, h, 32, px);
  b[17] = 0x28;  // top-left origin, 8 alpha bits
  return b;
}

// Hands out a format-3 (B, G, R) pixmap for files that start with "FAKE":
// an image that arrives without alpha.
class FakeBgrLoader : public toolkit::PixmapLoader {
 public:
  toolkit::PixmapPtr LoadPixmap(toolkit::Stream& stream) override {
    char magic[4] = {};
    if (stream.Read(magic, 4) != 4 || std::memcmp(magic, "FAKE", 4) != 0) return nullptr;
    toolkit::PixmapPtr p = toolkit::CreatePixmap(4, 1, toolkit::PF_BGR888, 4);
    p->WritePixel(0, 0, 0xFF1E0A14u);  // R 30, G 10, B 20 -> alpha 20
    p->WritePixel(1, 0, 0xFFFFFFFFu);
    p->WritePixel(2, 0, 0xFF000000u);
    p->WritePixel(3, 0, 0xFF030303u);  // alpha 3
    return p;
  }
};

class TextureGLTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    if (gltest::StartEngineGraphicsOnce()) {
      TGlobal::InitGlobals();
      TTexture::InitGlobals();
      toolkit::InitJpegLoader();
      toolkit::InitPngLoader();
      InitDDSModule();
      InitPixmapLoaderModule();
    }
    qvClearTextureFilters();
    texture_loader_mode = 1;
    gl_version = 0.0f;
    cube_flip = 1;
    const int faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
    for (int i = 0; i < 6; ++i) {
      cube_frames[i] = i;
      cube_faces[i] = faces[i];
    }
    old_cwd_ = std::filesystem::current_path();
    dir_ = testfs::FreshScratchDir("lb_texture_", true);
    std::filesystem::current_path(dir_);
    toolkit::SetDebugLogSink([this](const std::string& line) { log_.push_back(line); });
  }

  void TearDown() override {
    toolkit::SetDebugLogSink(nullptr);
    // The wrapper's own clearing of textures: every cached texture freed,
    // then both mirrors emptied.
    for (const Ref<TTexture>& t : TTexture::tex_list_loaded().Snapshot()) t->FreeTexture();
    for (const Ref<TTexture>& t : TTexture::tex_list().Snapshot()) t->FreeTexture();
    for (MirrorOf<TTexture>* m : {&TTexture::tex_list_loaded(), &TTexture::tex_list()}) {
      m->Clear();
      m->cursor = 0;
    }
    for (const Ref<TTexture>& t : extra_) t->FreeTexture();
    extra_.clear();
    qvClearWorld(1, 1, 1);
    TextureFamily().Clear();
    for (const Ref<TDDS>& d : TDDS::dds_list().Snapshot()) d->FreeDDS();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
    gltest::GLTest::TearDown();
  }

  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }

  std::vector<std::string> log_;
  std::vector<Ref<TTexture>> extra_;  // textures in no list, freed at the end
  std::filesystem::path old_cwd_, dir_;
};

// ---- Loading and the cache ------------------------------------------------------------------

TEST_F(TextureGLTest, OneFileLoadedTwiceIsHandedOutTwiceAndCachedOnce) {
  WriteAll("pic.tga", MakeTga(2, 2, 1, 24, {10, 20, 30, 40, 50, 60}));
  Ref<TTexture> a = TTexture::LoadTexture("missing/dir/pic.tga", 2, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->TextureName(), "pic.tga");
  EXPECT_EQ(a->GetString(a->file_abs), toolkit::CurrentDir() + "/pic.tga");
  EXPECT_EQ(*a->width, 2);
  EXPECT_EQ(a->no_mipmaps[0], 2);
  EXPECT_EQ(a->gltex, a->texture);
  // Flag 2 leaves an stb-decoded image its own alpha (255: the file has none).
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *a->texture),
            Rgba({0x1E140AFFu, 0x3C3228FFu}));

  Ref<TTexture> b = TTexture::LoadTexture("pic.tga", 2, nullptr);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(Logged(" Texture already exists: pic.tga"));
  EXPECT_EQ(TTexture::tex_list().Snapshot(), (std::vector<Ref<TTexture>>{a, a}));
  EXPECT_EQ(TTexture::tex_list_loaded().Snapshot(), (std::vector<Ref<TTexture>>{a}));
  EXPECT_EQ(qvGlobalListSize(52, 20), 2);
  EXPECT_EQ(qvGlobalListSize(52, 2), 1);
  EXPECT_EQ(TTexture::tex_list().cursor, 2);
  EXPECT_EQ(TTexture::tex_list_loaded().cursor, 1);

  // Other flags make another texture; a caller's texture keeps its wrapper.
  Ref<TTexture> c = TTexture::LoadTexture("pic.tga", 4, nullptr);
  EXPECT_NE(c, a);
  EXPECT_EQ(TTexture::tex_list_loaded().size(), 2u);

  Texture* engine = a->engine();
  a->FreeTexture();
  EXPECT_EQ(a->exists, 0);
  EXPECT_EQ(TTexture::GetObject(engine), nullptr);
  EXPECT_EQ(TTexture::tex_list().Snapshot(), (std::vector<Ref<TTexture>>{c}));
  EXPECT_EQ(TTexture::tex_list().cursor, 1);
  EXPECT_EQ(TTexture::tex_list_loaded().cursor, 1);
  a->FreeTexture();  // nothing the second time
  EXPECT_EQ(TTexture::tex_list_loaded().cursor, 1);
}

TEST_F(TextureGLTest, MissingFilesAndUndecodableOnes) {
  EXPECT_EQ(TTexture::LoadTexture("nowhere/none.png", 0, nullptr), nullptr);
  EXPECT_TRUE(Logged(" Invalid texture stream: none.png"));
  EXPECT_EQ(TTexture::LoadAnimTextureStream(toolkit::StreamPtr(), 0, 0, 0, 0, 1, nullptr), nullptr);
  EXPECT_TRUE(Logged(" Invalid texture stream: "));
  EXPECT_EQ(qvGlobalListSize(52, 20), 0);

  WriteAll("junk.png", {1, 2, 3, 4, 5});
  Ref<TTexture> t = TTexture::LoadTexture("junk.png", 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Logged(" No pixmap texture loaded: junk.png"));
  EXPECT_EQ(*t->texture, 0u);
  EXPECT_EQ(t->pixmap, nullptr);
  EXPECT_TRUE(TTexture::tex_list_loaded().Contains(t.get()));
}

TEST_F(TextureGLTest, MaskAndAlphaFromBrightnessForImagesWithoutAlpha) {
  WriteAll("mask.tga", MakeTga(2, 4, 1, 24, {0, 0, 0, 1, 0, 0, 255, 255, 255, 0, 0, 9}));
  Ref<TTexture> m = TTexture::LoadTexture("mask.tga", 4, nullptr);
  ASSERT_NE(m, nullptr);
  // Only pure black becomes transparent.
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *m->texture),
            Rgba({0x00000000u, 0x000001FFu, 0xFFFFFFFFu, 0x090000FFu}));

  auto fake = std::make_shared<FakeBgrLoader>();
  toolkit::AddPixmapLoader(fake);
  WriteAll("grey.fake", {'F', 'A', 'K', 'E'});
  Ref<TTexture> g = TTexture::LoadTexture("grey.fake", 2, nullptr);
  toolkit::RemovePixmapLoader(fake.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *g->texture),
            Rgba({0x1E0A1414u, 0xFFFFFFFFu, 0x00000000u, 0x03030303u}));
  EXPECT_EQ(g->pixmap->Format(), toolkit::PF_RGBA8888);
}

TEST_F(TextureGLTest, CallersTextureIsLoadedIntoAndKeptOnACacheHit) {
  WriteAll("pic.tga", MakeTga(2, 1, 1, 24, {1, 2, 3}));
  Ref<TTexture> mine = TTexture::NewTexture();
  Ref<TTexture> got = TTexture::LoadTexture("pic.tga", 0, mine);
  EXPECT_EQ(got, mine);
  EXPECT_EQ(*mine->width, 1);
  // The same file into another texture of the caller's: the cache answers,
  // the caller's engine texture stays (its wrapper leaves the map).
  Ref<TTexture> other = TTexture::NewTexture();
  Texture* other_engine = other->engine();
  EXPECT_EQ(TTexture::LoadTexture("pic.tga", 0, other), mine);
  EXPECT_EQ(other->exists, 0);
  EXPECT_EQ(TTexture::GetObject(other_engine), nullptr);
  EXPECT_EQ(qvTextureWidth(other_engine), 0);  // still there, never loaded
  qvDestroyTexture(other_engine, 0);
  // Loading a texture's own file into it hands it out once more.
  EXPECT_EQ(TTexture::LoadTexture("pic.tga", 0, mine), mine);
  EXPECT_EQ(qvGlobalListSize(52, 2), 1);
}

TEST_F(TextureGLTest, ImagesOfAnySizeLoadAtTheirOwnSizeWithEveryLevel) {
  for (auto [w, h] : oddimages::Sizes()) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const Pixels picture = oddimages::Picture(w, h);
    const std::string name = "odd" + std::to_string(w) + "x" + std::to_string(h) + ".tga";
    WriteAll(name, oddimages::TgaFile(w, h, picture));
    Ref<TTexture> t = TTexture::LoadTexture(name, 8, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TextureWidth(), w);
    EXPECT_EQ(t->TextureHeight(), h);
    oddimages::ExpectWholeWithEveryLevel(*t->texture, w, h, picture);
  }
}

// ---- Strips --------------------------------------------------------------------------------

// A 4 x 2 strip of four 1 x 2 cells... as 2 x 2 cells: columns 0-1 and rows
// 0-1 of 2 x 1 pixels each, one colour per cell.
constexpr std::uint32_t kCell[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu};
std::vector<std::uint8_t> StripFile() {
  return Tga32(4, 2, {kCell[0], kCell[0], kCell[1], kCell[1], kCell[2], kCell[2], kCell[3], kCell[3]});
}

TEST_F(TextureGLTest, StripCellsFirstPastTheEndAndTheStripException) {
  WriteAll("strip.tga", StripFile());
  Ref<TTexture> s = TTexture::LoadAnimTexture("strip.tga", 0, 2, 1, 1, 3, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->frames, nullptr);
  EXPECT_EQ(s->gltex, s->frames);
  EXPECT_EQ(*s->no_frames, 3);
  EXPECT_EQ(*s->width, 2);
  EXPECT_EQ(*s->height, 1);
  EXPECT_EQ(*s->texture, s->frames[0]);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, s->frames[i]), Rgba({kCell[i + 1], kCell[i + 1]}))
        << "frame " << i;
  // Mip levels down to 1 x 1 come with every frame.
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, s->frames[0], 1).size(), 4u);

  // A first cell past the end starts at the last cell.
  Ref<TTexture> last = TTexture::LoadAnimTexture("strip.tga", 8, 2, 1, 40, 1, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *last->texture), Rgba({kCell[3], kCell[3]}));
  // One cell of a strip loaded with the same flags loads anew.
  Ref<TTexture> again = TTexture::LoadAnimTexture("strip.tga", 8, 2, 1, 0, 1, nullptr);
  EXPECT_NE(again, last);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *again->texture), Rgba({kCell[0], kCell[0]}));
  // The whole strip with the same flags is a plain cache hit.
  EXPECT_EQ(TTexture::LoadAnimTexture("strip.tga", 8, 2, 1, 0, 2, nullptr), last);

  // Two textures share a key: freeing one frees it alone, and both lists
  // and their mirrors lose exactly it.
  const std::int32_t cached = qvGlobalListSize(52, 2);
  Texture* again_engine = again->engine();
  again->FreeTexture();
  EXPECT_EQ(again->exists, 0);
  EXPECT_EQ(TTexture::GetObject(again_engine), nullptr);
  EXPECT_EQ(qvGlobalListSize(52, 2), cached - 1);
  EXPECT_FALSE(TTexture::tex_list_loaded().Contains(again.get()));
  EXPECT_FALSE(TTexture::tex_list().Contains(again.get()));
  EXPECT_EQ(TTexture::tex_list_loaded().cursor, qvGlobalListSize(52, 2));
  EXPECT_EQ(TTexture::tex_list().cursor, qvGlobalListSize(52, 20));
  EXPECT_EQ(last->exists, 1);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *last->texture), Rgba({kCell[3], kCell[3]}));
}

// A loaded texture given another file is loaded into: it takes the new
// picture, size, frames and name, and the cache holds it under the new key
// only. A strip into a strip, an image into it, then (by the engine's
// loader) a strip into the image.
TEST_F(TextureGLTest, ALoadedTextureGivenAnotherFileTakesItsPicture) {
  WriteAll("strip.tga", StripFile());
  // The cells of strip.tga backwards, as a 2 x 4 column of 2 x 1 cells.
  WriteAll("column.tga", Tga32(2, 4, {kCell[3], kCell[3], kCell[2], kCell[2], kCell[1], kCell[1],
                                      kCell[0], kCell[0]}));
  WriteAll("one.tga", Tga32(3, 1, {kCell[1], kCell[2], kCell[3]}));

  Ref<TTexture> s = TTexture::LoadAnimTexture("strip.tga", 0, 2, 1, 0, 4, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TTexture::LoadAnimTexture("column.tga", 0, 2, 1, 1, 3, s), s);
  EXPECT_EQ(s->TextureName(), "column.tga");
  EXPECT_EQ(*s->no_frames, 3);
  ASSERT_NE(s->frames, nullptr);
  EXPECT_EQ(s->gltex, s->frames);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, s->frames[i]), Rgba({kCell[2 - i], kCell[2 - i]}))
        << "frame " << i;

  EXPECT_EQ(TTexture::LoadTexture("one.tga", 8, s), s);
  EXPECT_EQ(s->TextureName(), "one.tga");
  EXPECT_EQ(*s->flags, 8);
  EXPECT_EQ(*s->width, 3);
  EXPECT_EQ(*s->height, 1);
  EXPECT_EQ(*s->no_frames, 1);
  EXPECT_EQ(s->frames, nullptr);
  EXPECT_EQ(s->gltex, s->texture);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *s->texture), Rgba({kCell[1], kCell[2], kCell[3]}));

  // Cached once, under its last key; handed out by each of the three loads.
  EXPECT_EQ(TTexture::tex_list_loaded().Snapshot(), (std::vector<Ref<TTexture>>{s}));
  EXPECT_EQ(TTexture::tex_list().Snapshot(), (std::vector<Ref<TTexture>>{s, s, s}));
  EXPECT_EQ(TTexture::LoadTexture("one.tga", 8, nullptr), s);
  Ref<TTexture> again = TTexture::LoadAnimTexture("strip.tga", 0, 2, 1, 0, 4, nullptr);
  EXPECT_NE(again, s);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, again->frames[3]), Rgba({kCell[3], kCell[3]}));

  // The engine's loader loads into it too, and the wrapper finds its frames.
  texture_loader_mode = 2;
  EXPECT_EQ(TTexture::LoadAnimTexture("strip.tga", 0, 2, 1, 1, 3, s), s);
  EXPECT_EQ(*s->no_frames, 3);
  ASSERT_NE(s->frames, nullptr);
  EXPECT_EQ(s->gltex, s->frames);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, s->frames[i]), Rgba({kCell[i + 1], kCell[i + 1]}))
        << "frame " << i;
}

TEST_F(TextureGLTest, StripsTheImageCannotHoldAreRefusedBeforeAnyGLName) {
  WriteAll("strip.tga", StripFile());
  const struct {
    int fw, fh, first, count;
  } cases[] = {
      {2, 1, 1, 4},    // 3 cells wanted from cell 1 of 4... and one more
      {0, 1, 0, 2},    // no frame width
      {5, 1, 0, 1},    // frames wider than the image
      {2, 1, 0, 0},    // no frames
      {2, 1, -1, 1},   // a cell before the first
      {-2, -1, 0, 2},  // negative sizes
  };
  int flags = 0;
  for (const auto& c : cases) {
    log_.clear();
    Ref<TTexture> t = TTexture::LoadAnimTexture("strip.tga", flags++, c.fw, c.fh, c.first, c.count, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Logged(" Invalid texture frames: strip.tga")) << c.fw << " " << c.first;
    EXPECT_EQ(*t->texture, 0u);
    EXPECT_EQ(t->frames, nullptr);
    EXPECT_EQ(t->pixmap, nullptr);
  }
}

TEST_F(TextureGLTest, CopyOfAStripCutsFromTheFirstCellAndCopy8RewritesTheSource) {
  WriteAll("strip.tga", StripFile());
  Ref<TTexture> s = TTexture::LoadAnimTexture("strip.tga", 0, 2, 1, 2, 2, nullptr);
  ASSERT_NE(s, nullptr);
  s->TextureBlend(3);
  s->TextureCoords(1);
  s->ScaleTexture(2.0f, 4.0f);
  s->PositionTexture(0.5f, 0.25f);
  s->RotateTexture(30.0f);
  Ref<TTexture> c = s->Copy(0);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, s);
  EXPECT_EQ(*c->no_frames, 2);
  EXPECT_EQ(*c->width, 2);
  EXPECT_EQ(*c->height, 1);
  EXPECT_EQ(*c->blend, 3);
  EXPECT_EQ(*c->coords, 1);
  EXPECT_EQ(*c->u_scale, 0.5f);
  EXPECT_EQ(*c->v_pos, -0.25f);
  EXPECT_EQ(*c->angle, 30.0f);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, c->frames[0]), Rgba({kCell[0], kCell[0]}));
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, c->frames[1]), Rgba({kCell[1], kCell[1]}));
  EXPECT_EQ(TTexture::tex_reload_bypass, 0);

  Ref<TTexture> d = s->Copy(8);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(*s->flags, 8);
  EXPECT_EQ(*d->flags, 8);
  EXPECT_NE(d, s);
}

// ---- DDS ----------------------------------------------------------------------------------

// A DXT1 image whose every block is one colour: level k is solid colour k.
Bytes Dxt1Levels(int size, int levels, const std::vector<std::uint16_t>& colours565) {
  ddswriter::Header h;
  h.width = h.height = static_cast<std::uint32_t>(size);
  h.mips = static_cast<std::uint32_t>(levels);
  Bytes data;
  int s = size;
  for (int k = 0; k < levels; ++k, s = std::max(1, s / 2)) {
    const int blocks = ((s + 3) / 4) * ((s + 3) / 4);
    for (int b = 0; b < blocks; ++b) {
      const std::uint16_t c = colours565[static_cast<std::size_t>(k)];
      const std::uint8_t block[8] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                     static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                     0, 0, 0, 0};
      data.insert(data.end(), block, block + 8);
    }
  }
  return ddswriter::MakeDDS(h, data);
}

TEST_F(TextureGLTest, CompressedDdsUploadsItsOwnLevelsWhateverFlags2And4Say) {
  // Nine levels, from red (0xF800) down through other pure 5-6-5 colours.
  const std::vector<std::uint16_t> colours = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F,
                                              0x07FF, 0xFFFF, 0x0000, 0xF800};
  WriteAll("nine.dds", Dxt1Levels(256, 9, colours));
  Ref<TTexture> mip = TTexture::LoadTexture("nine.dds", 8 | 2 | 4, nullptr);
  ASSERT_NE(mip, nullptr);
  EXPECT_EQ(*mip->format, DDS::kFormatDXT1);
  EXPECT_EQ(mip->no_mipmaps[0], 9);
  for (int k = 0; k < 9; ++k) {
    const Pixels px = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *mip->texture, k);
    const int side = 256 >> k;
    ASSERT_EQ(px.size(), static_cast<std::size_t>(side) * side * 4) << "level " << k;
    const std::uint8_t r = (colours[k] & 0xF800) ? 255 : 0, g = (colours[k] & 0x07E0) ? 255 : 0,
                       b = (colours[k] & 0x001F) ? 255 : 0;
    // Black is transparent only under flag 4 on uncompressed images: never here.
    EXPECT_EQ(px[0], r) << k;
    EXPECT_EQ(px[1], g) << k;
    EXPECT_EQ(px[2], b) << k;
    EXPECT_EQ(px[3], 255) << k;
  }
  Ref<TTexture> flat = TTexture::LoadTexture("nine.dds", 0, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *flat->texture, 0).size(), 256u * 256u * 4u);
  EXPECT_TRUE(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *flat->texture, 1).empty());
  // The records went with the loads.
  EXPECT_TRUE(TDDS::dds_list().empty());
}

TEST_F(TextureGLTest, BgrDdsOfWidthFiveIsUploadedByteExact) {
  ddswriter::Header h;
  h.width = 5;
  h.height = 3;
  h.pf_flags = 0x40;
  h.fourcc = nullptr;
  h.bits = 24;
  h.rmask = 0xff0000;
  h.gmask = 0xff00;
  h.bmask = 0xff;
  Bytes data;
  for (int i = 0; i < 45; ++i) data.push_back(static_cast<std::uint8_t>(i * 5 + 1));
  WriteAll("five.dds", ddswriter::MakeDDS(h, data));
  Ref<TTexture> t = TTexture::LoadTexture("five.dds", 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t->format, DDS::kFormatBGR);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *t->texture, 0, GL_BGR, 3), Pixels(data.begin(), data.end()));
}

TEST_F(TextureGLTest, DdsCubeMapFacesGoToPlusXThroughMinusZ) {
  WriteAll("cube.dds", ddswriter::MakeCubeBgra());
  for (int flags : {0, 128}) {
    Ref<TTexture> t = TTexture::LoadTexture("cube.dds", flags, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(*t->flags & 128, 128);
    EXPECT_EQ(*t->width, 4);
    GLint bound = 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, *t->texture);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), *t->texture);
    for (int f = 0; f < 6; ++f) {
      const Pixels px = Level(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, *t->texture);
      ASSERT_EQ(px.size(), 64u) << f;
      EXPECT_EQ(px[0], ddswriter::kFaceBgr[f][2]) << "face " << f;
      EXPECT_EQ(px[1], ddswriter::kFaceBgr[f][1]) << "face " << f;
      EXPECT_EQ(px[2], ddswriter::kFaceBgr[f][0]) << "face " << f;
    }
  }
}

// A 3 x 2 grid of 2 x 2 cells: cell n has top row (n, 10, 0) and bottom row (n, 20, 0).
Bytes GridBgra() {
  ddswriter::Header h = ddswriter::Bgra32(6, 4);
  Bytes data;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const int n = (y / 2) * 3 + x / 2;
      data.push_back(0);                                       // B
      data.push_back(static_cast<std::uint8_t>(y % 2 == 0 ? 10 : 20));  // G
      data.push_back(static_cast<std::uint8_t>(100 + n));      // R
      data.push_back(255);
    }
  return ddswriter::MakeDDS(h, data);
}

TEST_F(TextureGLTest, CubeGridsAreCutByTheLayoutAndFlipped) {
  const Bytes grid = GridBgra();
  WriteAll("grid.dds", grid);
  // The same grid as a TGA (pixels from the DDS body, B, G, R, A).
  WriteAll("grid.tga", [&] {
    std::vector<std::uint8_t> b = MakeTga(2, 6, 4, 32, Pixels(grid.begin() + 128, grid.end()));
    b[17] = 0x28;
    return b;
  }());
  cube_frames[0] = 5;  // face slot 0 (-X) takes the sixth cell
  cube_frames[5] = 0;
  for (const char* file : {"grid.dds", "grid.tga"}) {
    for (int flip : {1, 0}) {
      cube_flip = flip;
      Ref<TTexture> t = TTexture::LoadAnimTexture(file, 128 | flip, 2, 2, 0, 6, nullptr);
      ASSERT_NE(t, nullptr) << file;
      EXPECT_EQ(*t->width, 2);
      EXPECT_EQ(*t->no_frames, 1);
      for (int slot = 0; slot < 6; ++slot) {
        const Pixels px = Level(GL_TEXTURE_CUBE_MAP, static_cast<GLenum>(cube_faces[slot]), *t->texture);
        ASSERT_EQ(px.size(), 16u) << file << " slot " << slot;
        EXPECT_EQ(px[0], 100 + cube_frames[slot]) << file << " slot " << slot;
        EXPECT_EQ(px[1], flip ? 20 : 10) << file << " slot " << slot;  // first row
        EXPECT_EQ(px[9], flip ? 10 : 20) << file << " slot " << slot;  // second row
      }
    }
  }
  // A cell off the grid, a face size of 0 and a layout without targets are refused.
  cube_frames[3] = 6;
  log_.clear();
  Ref<TTexture> off = TTexture::LoadAnimTexture("grid.tga", 128 | 4, 2, 2, 0, 6, nullptr);
  EXPECT_TRUE(Logged(" Invalid texture frames: grid.tga"));
  EXPECT_EQ(*off->texture, 0u);
  cube_frames[3] = 3;
  log_.clear();
  Ref<TTexture> flat = TTexture::LoadTexture("grid.tga", 128 | 8, nullptr);
  EXPECT_TRUE(Logged(" Invalid texture frames: grid.tga"));
  EXPECT_EQ(*flat->texture, 0u);
}

TEST_F(TextureGLTest, ADdsFileAnotherLoaderDecodedIsAPlainImage) {
  WriteAll("fake.dds", MakeTga(2, 1, 1, 24, {0, 0, 200}));
  Ref<TTexture> t = TTexture::LoadTexture("fake.dds", 4, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t->format, 0);
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *t->texture), Rgba({0xC80000FFu}));
  // An earlier DDS record left on the list is not taken for it.
  toolkit::LoadPixmap(std::string(LB_TEST_DATA_DIR) + "/dds/ramp16_bgr.dds");
  ASSERT_EQ(TDDS::dds_list().size(), 1u);
  Ref<TTexture> u = TTexture::LoadTexture("fake.dds", 0, nullptr);
  EXPECT_EQ(*u->width, 1);
  EXPECT_EQ(TDDS::dds_list().size(), 1u);
  EXPECT_EQ(LoadImageDDS("fake.dds", 0, 0, 0, 0), nullptr);
  EXPECT_TRUE(Logged(" No pixmap image loaded: fake.dds"));
}

TEST_F(TextureGLTest, DamagedDdsFilesGiveNoTextureImage) {
  const Bytes whole = Dxt1Levels(16, 5, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000});
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    WriteAll("cut.dds", Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    Ref<TTexture> t = TTexture::LoadTexture("cut.dds", static_cast<int>(cut % 200) | 8, nullptr);
    ASSERT_NE(t, nullptr) << cut;
    EXPECT_EQ(*t->texture, 0u) << cut;
  }
  const Bytes cube = ddswriter::MakeCubeBgra();
  WriteAll("cube.dds", Bytes(cube.begin(), cube.end() - 3));
  Ref<TTexture> c = TTexture::LoadTexture("cube.dds", 128, nullptr);
  EXPECT_EQ(*c->texture, 0u);
}

// ---- Lists, brushes, materials, the engine loader ------------------------------------------

TEST_F(TextureGLTest, ListsBrushSlotsMaterialsAndTheEngineLoader) {
  WriteAll("pic.tga", MakeTga(2, 1, 1, 24, {1, 2, 3}));
  Ref<TTexture> t = TTexture::LoadTexture("pic.tga", 0, nullptr);
  // A second wrapper listed once more and removed: the cursor follows the
  // engine list, not the wrapper's presence.
  t->TextureListAdd(TTexture::tex_list());
  EXPECT_EQ(TTexture::tex_list().cursor, 2);
  t->TextureListRemove(TTexture::tex_list());
  EXPECT_EQ(TTexture::tex_list().size(), 0u);
  EXPECT_EQ(TTexture::tex_list().cursor, 0);
  t->TextureListRemove(TTexture::tex_list());  // absent: nothing moves
  EXPECT_EQ(TTexture::tex_list().cursor, 0);
  ListOf<TTexture> other;
  t->TextureListAdd(other);
  EXPECT_TRUE(other.empty());
  t->TextureListAdd(TTexture::tex_list());

  Ref<TBrush> brush = TBrush::CreateBrush(255, 255, 255);
  brush->BrushTexture(t, 0, 3);
  EXPECT_EQ(TTexture::GetBrushTexture(brush, 3), t);
  EXPECT_EQ(TTexture::GetBrushTexture(brush, 8), nullptr);
  EXPECT_EQ(TTexture::GetBrushTexture(brush, -1), nullptr);
  // An engine texture without a wrapper is wrapped when a slot binds it.
  Texture* bare = qvCreateTexture(4, 4, 0, 1);
  qvBrushTexture(brush->brush(), bare, 0, 1);
  brush->InitFields();
  EXPECT_NE(std::dynamic_pointer_cast<TTexture>(brush->tex[1]), nullptr);
  brush->FreeBrushTextures();
  EXPECT_EQ(t->exists, 0);
  EXPECT_EQ(brush->tex[3], nullptr);

  Ref<TMaterial> m = TMaterial::LoadMaterial("nothing.png", 0, 1, 1, 0, 1);
  EXPECT_EQ(m, nullptr);
  Ref<TMaterial> made = TMaterial::CreateObject(qvNewTexture());
  EXPECT_EQ(made->exists, 0);
  EXPECT_EQ(made->flags, nullptr);
  EXPECT_EQ(TTexture::GetObject(made->engine()), made);
  made->FreeTexture();  // exists 0: nothing
  EXPECT_EQ(TTexture::GetObject(made->engine()), made);
  qvDestroyTexture(made->engine(), 0);
  MarkFreed(made->instance);

  texture_loader_mode = 2;
  Ref<TTexture> e = TTexture::LoadTexture("pic.tga", 0, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->exists, 1);
  EXPECT_EQ(*e->width, 1);
  EXPECT_EQ(TTexture::LoadTexture("nowhere.tga", 0, nullptr), nullptr);
  Ref<TTexture> ec = e->Copy(0);
  ASSERT_NE(ec, nullptr);
  EXPECT_NE(ec, e);
  extra_.push_back(ec);
}

TEST_F(TextureGLTest, FiltersAddFlagsByFileName) {
  WriteAll("glow_pic.tga", MakeTga(2, 1, 1, 24, {1, 2, 3}));
  TTexture::TextureFilter("glow", 16 | 32);
  TTexture::TextureFilter("none", 64);
  Ref<TTexture> t = TTexture::LoadTexture("glow_pic.tga", 2, nullptr);
  EXPECT_EQ(*t->flags, 2 | 16 | 32);
  // The cache key is the filtered flags: the same load finds it again.
  EXPECT_EQ(TTexture::LoadTexture("glow_pic.tga", 2, nullptr), t);
  TTexture::ClearTextureFilters();
  Ref<TTexture> u = TTexture::LoadTexture("glow_pic.tga", 2, nullptr);
  EXPECT_NE(u, t);
  EXPECT_EQ(*u->flags, 2);
  EXPECT_TRUE(TTextureFilter::filter_list().empty());
}

TEST_F(TextureGLTest, DumpShowsFramesAndFile) {
  WriteAll("strip.tga", StripFile());
  Ref<TTexture> s = TTexture::LoadAnimTexture("strip.tga", 0, 2, 1, 0, 2, nullptr);
  log_.clear();
  s->DebugFields(0, 0);
  ASSERT_GT(log_.size(), 10u);
  EXPECT_EQ(log_[0].rfind(" Texture instance: ", 0), 0u);
  EXPECT_EQ(log_[1], " flags: 0");
  EXPECT_TRUE(Logged(" no_frames: 2"));
  EXPECT_TRUE(Logged(" frames[1] = " + std::to_string(s->frames[1])));
  EXPECT_TRUE(Logged(" file: strip.tga"));
  EXPECT_EQ(log_.back(), "");
}

// ---- Render to texture below GL 2.1 -----------------------------------------------------------

TEST_F(TextureGLTest, CameraToTextureThroughExtFramebuffersOverTwoFrames) {
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  ASSERT_NE(cam, nullptr);
  qvCameraViewport(cam->camera(), 0, gltest::kHeight - 32, 32, 32);  // y from the top
  Ref<TTexture> t = TTexture::CreateTexture(32, 32, 1, 1);
  extra_.push_back(t);
  cam->CameraClsColor(255, 0, 0);
  t->CameraToTex(cam, 0);  // gl_version 0: the EXT path
  ASSERT_NE(t->framebuffer, nullptr);
  const std::uint32_t fbo = t->framebuffer[0], depth = t->framebuffer[1];
  EXPECT_NE(fbo, 0u);
  EXPECT_NE(depth, 0u);
  EXPECT_EQ(TGlobal::camera_in_use(), cam);
  Pixels px = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *t->texture);
  ASSERT_EQ(px.size(), 32u * 32u * 4u);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  EXPECT_EQ(bound, 0);

  cam->CameraClsColor(0, 255, 0);
  t->CameraToTex(cam, 0);
  EXPECT_EQ(t->framebuffer[0], fbo);
  EXPECT_EQ(t->framebuffer[1], depth);
  px = Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *t->texture);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  // Mip levels were made from the picture.
  EXPECT_EQ(Level(GL_TEXTURE_2D, GL_TEXTURE_2D, *t->texture, 5).size(), 4u);

  // Depth of the camera's picture into a second texture.
  Ref<TTexture> d = TTexture::CreateTexture(32, 32, 1, 1);
  extra_.push_back(d);
  d->DepthBufferToTex(cam);
  ASSERT_NE(d->framebuffer, nullptr);
  EXPECT_NE(d->framebuffer[0], 0u);

  t->FreeTexture();
  extra_.clear();
  d->FreeTexture();
  EXPECT_EQ(glIsFramebufferEXT(fbo), GL_FALSE);
  EXPECT_EQ(glIsRenderbufferEXT(depth), GL_FALSE);
  cam->FreeEntity();
}

// ---- Images of the 2D module ------------------------------------------------------------------

TEST_F(TextureGLTest, DdsImagesAreReadBackDecompressed) {
  const std::string data = std::string(LB_TEST_DATA_DIR);
  toolkit::ImagePtr img = LoadImageDDS(data + "/dds/ramp16_dxt1.dds", 2, 1, 2, 3);
  ASSERT_NE(img, nullptr);
  EXPECT_TRUE(Logged(" 2D not compressed textures version"));
  ASSERT_EQ(img->frames.size(), 1u);
  toolkit::PixmapPtr p = img->frames[0];
  EXPECT_EQ(p->Format(), toolkit::PF_RGB888);
  // Decompressed by GL, the picture the file was made from (DXT1 keeps
  // every block of it within the 5-6-5 steps).
  toolkit::PixmapPtr source = toolkit::LoadPixmap(data + "/images/ramp16.png");
  ASSERT_NE(source, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t want = source->ReadPixel(x, y);
      const std::uint8_t* got = p->PixelPtr(x, y);
      EXPECT_NEAR(got[0], (want >> 16) & 255, 8) << x << "," << y;
      EXPECT_NEAR(got[1], (want >> 8) & 255, 8) << x << "," << y;
      EXPECT_NEAR(got[2], want & 255, 8) << x << "," << y;
    }
  EXPECT_EQ(img->mask_g, 2);
  EXPECT_TRUE(TDDS::dds_list().empty());

  toolkit::ImagePtr cells = LoadAnimImageDDS(data + "/dds/grid48x32_bgr.dds", 16, 16, 1, 5, 0, 0, 0, 0);
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->frames.size(), 5u);
  toolkit::PixmapPtr grid = toolkit::LoadPixmap(data + "/images/grid48x32.png");
  ASSERT_NE(grid, nullptr);
  for (int n = 1; n <= 5; ++n) {
    const toolkit::PixmapPtr& c = cells->frames[static_cast<std::size_t>(n - 1)];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Width(), 16);
    // Bytes as read back in the file's order, B first.
    for (int y : {0, 15})
      for (int x : {0, 15}) {
        const std::uint32_t want = grid->ReadPixel((n % 3) * 16 + x, (n / 3) * 16 + y);
        EXPECT_EQ(c->PixelPtr(x, y)[0], want & 255) << n;
        EXPECT_EQ(c->PixelPtr(x, y)[2], (want >> 16) & 255) << n;
      }
  }
  EXPECT_EQ(LoadAnimImageDDS(data + "/dds/grid48x32_bgr.dds", 16, 16, 1, 6, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(TDDS::dds_list().size(), 1u);  // too few cells: the record is kept
  EXPECT_EQ(LoadAnimImageDDS(data + "/dds/grid48x32_bgr.dds", 0, 16, 0, 1, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(LoadImageDDS("no_such.dds", 0, 0, 0, 0), nullptr);
}

}  // namespace
