// The texture pipeline's pure parts: finding files, the image helpers, the
// stb_image loader and the DDS loader in the pixmap-loader chain, and bad
// input through the chain. No GL.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/material/dds_writer.h"
#include "tests/toolkit/temp_dir.h"
#include "tests/wrapper/texture_files.h"
#include "toolkit/image_io.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "toolkit/stream.h"
#include "wrapper/material/dds_module.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"

namespace {

using namespace quarvel;
using ddswriter::Bytes;

using texfiles::MakeTga;
using texfiles::ReadAll;

// Fixture files are read from the directory the build passes in LB_TEST_DATA_DIR, joined with a
// forward slash.
std::string DataPath(const std::string& name) { return std::string(LB_TEST_DATA_DIR) + "/" + name; }

// Records what reaches it and decodes nothing.
class SpyLoader : public toolkit::PixmapLoader {
 public:
  // Stores the stream's position before reading and the one byte it reads, then refuses, so the
  // chain test can tell where the loaders before it left the stream.
  toolkit::PixmapPtr LoadPixmap(toolkit::Stream& stream) override {
    ++calls;
    position = stream.Pos();
    first_byte = stream.ReadByte();
    return nullptr;
  }
  // Minus one in position and first_byte means the spy was never reached.
  int calls = 0;
  long long position = -1;
  int first_byte = -1;
};

// The holder is made on the heap and never destroyed, so the environment and every test share one
// spy for the whole run.
std::shared_ptr<SpyLoader>& Spy() {
  static auto* spy = new std::shared_ptr<SpyLoader>();
  return *spy;
}

// The chain as the program builds it, with a spy between the wrapper's
// loaders and the toolkit's: stb_image, DDS, spy, PNG, JPEG.
class ChainEnvironment : public ::testing::Environment {
 public:
  // Each init puts its loader ahead of those already in the chain: JPEG gives [JPEG], PNG gives
  // [PNG, JPEG], the spy gives [spy, PNG, JPEG], DDS goes before the spy and stb_image ends up
  // first, the order the chain test expects.
  void SetUp() override {
    toolkit::InitJpegLoader();
    toolkit::InitPngLoader();
    Spy() = std::make_shared<SpyLoader>();
    toolkit::AddPixmapLoader(Spy());
    InitDDSModule();
    InitPixmapLoaderModule();
    InitDDSModule();  // once-guarded: no second loader
    InitPixmapLoaderModule();
  }
};
// gtest owns the registered environment and runs its SetUp once before any test, so every test
// here sees the finished chain.
const auto* const kChain = ::testing::AddGlobalTestEnvironment(new ChainEnvironment);

// Runs the bytes through the whole chain from position 0 of a RAM stream.
toolkit::PixmapPtr Decode(const std::vector<std::uint8_t>& bytes) {
  toolkit::StreamPtr s = toolkit::CreateRamStream(bytes);
  return toolkit::LoadPixmap(*s);
}

// A size of five also shows that the second round of module inits added no loader.
TEST(PixmapChain, WrapperLoadersStandBeforeTheToolkitsOnes) {
  const std::vector<toolkit::PixmapLoaderPtr> chain = toolkit::PixmapLoaders();
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_NE(dynamic_cast<TPixmapLoaderQuarvel*>(chain[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TPixmapLoaderDDS*>(chain[1].get()), nullptr);
  EXPECT_EQ(chain[2].get(), Spy().get());
  EXPECT_NE(dynamic_cast<toolkit::PngPixmapLoader*>(chain[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<toolkit::JpegPixmapLoader*>(chain[4].get()), nullptr);

  // Images the wrapper's loaders decode never reach the spy.
  Spy()->calls = 0;
  // The PNG is taken by the stb_image loader at the front and the DXT1 file by the DDS loader,
  // both ahead of the spy.
  EXPECT_NE(Decode(ReadAll(DataPath("images/ramp16.png"))), nullptr);
  EXPECT_NE(Decode(ReadAll(DataPath("dds/ramp16_dxt1.dds"))), nullptr);
  EXPECT_EQ(Spy()->calls, 0);
  // What both refuse does, from where the stream stood.
  std::vector<std::uint8_t> junk = {9, 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  toolkit::StreamPtr s = toolkit::CreateRamStream(junk);
  s->Seek(1);
  EXPECT_EQ(toolkit::LoadPixmap(*s), nullptr);
  EXPECT_EQ(Spy()->calls, 1);
  // Position 1 and the byte 'n' show that the stb_image and DDS loaders put the stream back where
  // it stood after refusing the junk.
  EXPECT_EQ(Spy()->position, 1);
  EXPECT_EQ(Spy()->first_byte, 'n');
}

TEST(StbLoader, DecodesToFourBytesPerPixel) {
  TPixmapLoaderQuarvel loader;
  // 24-bit: alpha 255 everywhere.
  {
    // MakeTga takes the image type first: type 2, 2 x 1 pixels, 24 bits.
    toolkit::StreamPtr s = toolkit::CreateRamStream(
        MakeTga(2, 2, 1, 24, {10, 20, 30, 40, 50, 60}));  // B, G, R per pixel
    toolkit::PixmapPtr p = loader.LoadPixmap(*s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Format(), toolkit::PF_RGBA8888);
    // A pitch of 8 is 2 pixels of 4 bytes each, with no row padding.
    EXPECT_EQ(p->Pitch(), 8);
    // Pixel 0 is stored B 10, G 20, R 30 and comes out R, G, B, A as 30, 20, 10, 255.
    const std::uint8_t expected[8] = {30, 20, 10, 255, 60, 50, 40, 255};
    EXPECT_EQ(std::memcmp(p->Pixels(), expected, 8), 0);
  }
  // 8-bit grey: R = G = B = grey, alpha 255.
  {
    // Type 3 is a grey image: 3 x 1 pixels of 8 bits.
    toolkit::StreamPtr s = toolkit::CreateRamStream(MakeTga(3, 3, 1, 8, {0, 77, 255}));
    toolkit::PixmapPtr p = loader.LoadPixmap(*s);
    ASSERT_NE(p, nullptr);
    // ReadPixel answers alpha in the top byte: grey 77 (0x4D) reads as 0xFF4D4D4D.
    EXPECT_EQ(p->ReadPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(p->ReadPixel(1, 0), 0xFF4D4D4Du);
    EXPECT_EQ(p->ReadPixel(2, 0), 0xFFFFFFFFu);
  }
}

class StbFiles : public tktest::TempDirTest {};

TEST_F(StbFiles, GreyAndAlphaPngKeepsItsAlphaAndStreamsStartWhereTheyStand) {
  const std::uint8_t grey_alpha[4] = {200, 10, 40, 250};
  // Two components per pixel, grey then alpha, in a 2 x 1 PNG with a row stride of 4 bytes.
  ASSERT_NE(stbi_write_png("ga.png", 2, 1, 2, grey_alpha, 4), 0);
  TPixmapLoaderQuarvel loader;
  std::vector<std::uint8_t> png = ReadBytes("ga.png");
  toolkit::StreamPtr s = toolkit::CreateRamStream(png);
  toolkit::PixmapPtr p = loader.LoadPixmap(*s);
  ASSERT_NE(p, nullptr);
  // Grey 200 (0xC8) with alpha 10 (0x0A) reads as 0x0AC8C8C8; grey 40 with alpha 250 gives
  // 0xFA282828.
  EXPECT_EQ(p->ReadPixel(0, 0), 0x0AC8C8C8u);
  EXPECT_EQ(p->ReadPixel(1, 0), 0xFA282828u);

  // The same image behind 5 leading bytes, read from position 5: only the
  // bytes from there on are copied.
  std::vector<std::uint8_t> padded = {1, 2, 3, 4, 5};
  padded.insert(padded.end(), png.begin(), png.end());
  toolkit::StreamPtr t = toolkit::CreateRamStream(padded);
  t->Seek(5);
  toolkit::PixmapPtr q = loader.LoadPixmap(*t);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->ReadPixel(1, 0), 0xFA282828u);
}

TEST(StbLoader, RefusesEmptyStreamsAndDdsBytes) {
  TPixmapLoaderQuarvel loader;
  toolkit::StreamPtr empty = toolkit::CreateRamStream(std::vector<std::uint8_t>{});
  EXPECT_EQ(loader.LoadPixmap(*empty), nullptr);
  // The stb_image loader refuses DDS bytes, which leaves them for the DDS loader behind it.
  toolkit::StreamPtr dds = toolkit::CreateRamStream(ReadAll(DataPath("dds/ramp16_bgr.dds")));
  EXPECT_EQ(loader.LoadPixmap(*dds), nullptr);
  // A stream read to its end has nothing left to decode.
  toolkit::StreamPtr png = toolkit::CreateRamStream(ReadAll(DataPath("images/ramp16.png")));
  // Seeking to Size() leaves no bytes, so the loader gets an empty rest of the stream.
  png->Seek(png->Size());
  EXPECT_EQ(loader.LoadPixmap(*png), nullptr);
}

// ---- The DDS loader -------------------------------------------------------------------------

TEST(DdsLoader, MakesARecordAndLevelZeroAsStored) {
  // The load counter is read first so the check below holds however many records earlier tests
  // made.
  const std::uint64_t before = TDDS::loads();
  TPixmapLoaderDDS loader;
  toolkit::StreamPtr s = toolkit::CreateRamStream(ReadAll(DataPath("dds/odd6x5_bgr.dds")));
  toolkit::PixmapPtr p = loader.LoadPixmap(*s);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(TDDS::loads(), before + 1);
  // The newest record is at the back of the list.
  Ref<TDDS> dds = TDDS::dds_list().back();
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(dds->pixmap, p);
  EXPECT_EQ(dds->exists, 1);
  EXPECT_EQ(p->Format(), toolkit::PF_RGB888);
  EXPECT_EQ(p->Width(), 6);
  EXPECT_EQ(p->Height(), 5);
  // Pitch 18 is 6 pixels of 3 bytes: the rows are not padded to a multiple of 4.
  EXPECT_EQ(p->Pitch(), 18);
  // Bytes as the file holds them: B first.
  EXPECT_EQ(std::memcmp(p->Pixels(), dds->dxt, 90), 0);
  EXPECT_EQ(*dds->components, 3);
  EXPECT_EQ(TDDS::GetObject(dds->record()), dds);

  // The record pointer is kept before the free so the map can be checked for it afterwards.
  DDS* record = dds->record();
  dds->FreeDDS();
  EXPECT_EQ(dds->exists, 0);
  EXPECT_EQ(dds->trw_buffer, nullptr);
  EXPECT_EQ(TDDS::GetObject(record), nullptr);
  EXPECT_FALSE(TDDS::dds_list().Contains(dds.get()));
  dds->FreeDDS();  // nothing the second time
  EXPECT_EQ(dds->exists, 0);
}

TEST(DdsLoader, LevelsAndCubeFacesAreWrappedAndFreedTogether) {
  TPixmapLoaderDDS loader;
  toolkit::StreamPtr s = toolkit::CreateRamStream(ReadAll(DataPath("dds/ramp16a_dxt5_mips.dds")));
  ASSERT_NE(loader.LoadPixmap(*s), nullptr);
  Ref<TDDS> dds = TDDS::dds_list().back();
  EXPECT_EQ(dds->IsCompressed(), 1);
  EXPECT_EQ(dds->pixmap->Format(), toolkit::PF_RGBA8888);
  // The mipmaps list holds the levels after level 0, one per counted level, so entry 0 is the 8 x
  // 8 level of the 16 x 16 image.
  ASSERT_EQ(static_cast<int>(dds->mipmaps.size()), *dds->mipmapcount);
  ASSERT_GE(dds->mipmaps.size(), 2u);
  Ref<TDDS> level1 = dds->mipmaps[0];
  ASSERT_NE(level1, nullptr);
  EXPECT_EQ(*level1->width, 8);
  level1->FreeDDS();  // a level is not a file's record: nothing
  EXPECT_EQ(level1->exists, 1);

  toolkit::StreamPtr c = toolkit::CreateRamStream(ddswriter::MakeCubeBgra());
  ASSERT_NE(loader.LoadPixmap(*c), nullptr);
  Ref<TDDS> cube = TDDS::dds_list().back();
  EXPECT_EQ(*cube->target, DDS::kTargetCube);
  // A cube's six entries are its faces, and each face's own mipmaps list holds that face's smaller
  // levels.
  ASSERT_EQ(cube->mipmaps.size(), 6u);
  Ref<TDDS> face5_level1 = cube->mipmaps[5]->mipmaps[0];
  ASSERT_NE(face5_level1, nullptr);
  cube->FreeDDS();
  // Freeing the cube reaches the nested face levels too: they drop to exists 0 and lose their
  // field pointers.
  EXPECT_EQ(face5_level1->exists, 0);
  EXPECT_EQ(face5_level1->width, nullptr);
  // Level 1 of the first file goes only when the record that owns it is freed.
  dds->FreeDDS();
  EXPECT_EQ(level1->exists, 0);
}

TEST(DdsLoader, DumpWritesTheRecordsFields) {
  TPixmapLoaderDDS loader;
  toolkit::StreamPtr s = toolkit::CreateRamStream(ReadAll(DataPath("dds/ramp16a_dxt3.dds")));
  ASSERT_NE(loader.LoadPixmap(*s), nullptr);
  Ref<TDDS> dds = TDDS::dds_list().back();
  std::vector<std::string> log;
  toolkit::SetDebugLogSink([&log](const std::string& line) { log.push_back(line); });
  // The first dump takes 13 lines ending in a blank one, and the dump after the free takes the
  // other 13.
  dds->DebugFields(0, 0);
  dds->FreeDDS();
  dds->DebugFields(0, 0);
  toolkit::SetDebugLogSink(nullptr);
  ASSERT_EQ(log.size(), 26u);
  EXPECT_EQ(log[0], " DDS instance: " + TDDS::StringPtr(dds->instance));
  EXPECT_EQ(log[3], " width: 16");
  EXPECT_EQ(log[6], " mipmapcount: 0");
  // DXT3 packs 4 x 4 pixel blocks of 16 bytes: 16 pixels across is 4 blocks, so the pitch is 64,
  // and the size is 4 block rows of 64, which is 256.
  EXPECT_EQ(log[7], " pitch: 64");
  EXPECT_EQ(log[8], " size: 256");
  EXPECT_EQ(log[9], " format: " + std::to_string(DDS::kFormatDXT3));
  EXPECT_EQ(log[10], " components: 4");
  EXPECT_EQ(log[12], "");
  // Freed: the record's members are gone.
  EXPECT_EQ(log[14], " buffer: 0");
  EXPECT_EQ(log[16], " width: Null");
}

TEST(DdsLoader, GetPitchCountsBlocksOrPixels) {
  const struct {
    int width, format, components, pitch;
  } cases[] = {
      {5, DDS::kFormatDXT1, 0, 16}, {5, DDS::kFormatRGBA, 4, 20}, {4, DDS::kFormatDXT1, 0, 8},
      {1, DDS::kFormatDXT3, 0, 16}, {9, DDS::kFormatDXT5, 0, 48}, {5, DDS::kFormatBGR, 3, 15},
  };
  // Block formats count (width + 3) / 4 blocks of 8 bytes for DXT1 and 16 for DXT3 and DXT5, so
  // width 9 in DXT5 gives 3 x 16 = 48. The other formats count width x components with no padding,
  // so 5 x 3 gives 15.
  for (const auto& c : cases)
    EXPECT_EQ(TDDS::GetPitch(c.width, c.format, c.components), c.pitch) << c.width << " " << c.format;
}

// Every fixture cut short at many lengths and with single bytes changed
// decodes to a pixmap or to nothing, and never reads outside its bytes.
TEST(PixmapChain, DamagedFixturesGiveNothingOrAPixmap) {
  const char* files[] = {"dds/ramp16_dxt1_mips.dds", "dds/ramp16a_bgra_mips.dds",
                         "dds/grid48x32_bgr.dds",    "dds/ramp16a_dxt3.dds",
                         "images/ramp16.tga",        "images/ramp16a.png",
                         "images/ramp16.jpg"};
  for (const char* f : files) {
    const std::vector<std::uint8_t> whole = ReadAll(DataPath(f));
    ASSERT_FALSE(whole.empty()) << f;
    // Steps of 1 + cut / 8 try every length up to 8, then lengths about an eighth apart: 8, 10,
    // 12, 14, 16, 19 and so on.
    for (std::size_t cut = 0; cut < whole.size(); cut += 1 + cut / 8) {
      std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
      toolkit::PixmapPtr p = Decode(part);
      if (p != nullptr) {
        // A pixmap made from a cut-short file must still have a positive width.
        EXPECT_GT(p->Width(), 0) << f << " cut at " << cut;
      }
    }
    // One byte in three of the first 160 is flipped, which covers the headers. The result is not
    // checked: decoding only has to return.
    for (std::size_t at = 0; at < whole.size() && at < 160; at += 3) {
      std::vector<std::uint8_t> flipped = whole;
      flipped[at] ^= 0xA5;
      Decode(flipped);
    }
  }
  // Header sizes far larger than the bytes there are.
  ddswriter::Header h = ddswriter::Bgra32(60000, 60000);
  EXPECT_EQ(Decode(ddswriter::MakeDDS(h, Bytes(64, 1))), nullptr);
  // Leave no records of the damaged files behind.
  for (const Ref<TDDS>& d : TDDS::dds_list().Snapshot()) d->FreeDDS();
}

// ---- Files and image helpers ------------------------------------------------------------------

class TextureFiles : public tktest::TempDirTest {};

TEST_F(TextureFiles, FileFindTriesTheBareNameAndFileAbsPrefixesRelativeNames) {
  WriteBytes("here.tga", {1, 2, 3});
  // A bare name that exists is found and left as it is.
  std::string name = "here.tga";
  EXPECT_EQ(TTexture::FileFind(name), 1);
  EXPECT_EQ(name, "here.tga");
  std::vector<std::string> log;
  toolkit::SetDebugLogSink([&log](const std::string& line) { log.push_back(line); });
  const struct {
    const char* given;
    int found;
    const char* after;
  } cases[] = {
      {"no/such/dir/here.tga", 1, "here.tga"},
      {"C:\\textures\\here.tga", 1, "here.tga"},
      {"a\\b/c\\d/here.tga", 1, "here.tga"},
      {"missing/gone.tga", 0, "gone.tga"},
      {"", 0, ""},
  };
  // Directories are split off at either kind of slash, so the name is cut to its last part whether
  // or not the file is found.
  for (const auto& c : cases) {
    std::string n = c.given;
    EXPECT_EQ(TTexture::FileFind(n), c.found) << c.given;
    EXPECT_EQ(n, c.after) << c.given;
  }
  toolkit::SetDebugLogSink(nullptr);
  // Only the failed lookups log a line, and the empty name logs the message with nothing after it.
  EXPECT_EQ(log, (std::vector<std::string>{" Invalid texture stream: gone.tga",
                                           " Invalid texture stream: "}));
  // A folder is no file.
  std::filesystem::create_directories("sub.tga");
  std::string folder = "sub.tga";
  EXPECT_EQ(TTexture::FileFind(folder), 0);

  // FileAbs turns backslashes into forward slashes and puts the working directory before a
  // relative path. Paths starting with a slash or a drive are kept as given.
  const std::string cwd = toolkit::CurrentDir();
  EXPECT_EQ(TTexture::FileAbs("a\\b.tga"), cwd + "/a/b.tga");
  EXPECT_EQ(TTexture::FileAbs("/abs/x.tga"), "/abs/x.tga");
  EXPECT_EQ(TTexture::FileAbs("C:\\x\\y.tga"), "C:/x/y.tga");
}

// Values of 1 or less give 1, and anything above 1 << 30 stays at 1 << 30 instead of going on to
// the next power.
TEST(TextureImageHelpers, Pow2SizeIsTheNextPowerOfTwo) {
  const int cases[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256},
                          {257, 512}, {(1 << 30) + 1, 1 << 30}};
  for (const auto& c : cases) EXPECT_EQ(TTexture::Pow2Size(c[0]), c[1]) << c[0];
}

// Both formats must give the same results, because ReadPixel answers 0xAARRGGBB whatever the byte
// order.
TEST(TextureImageHelpers, AlphaFromBrightnessAndMaskOnEveryFormat) {
  for (int format : {toolkit::PF_RGBA8888, toolkit::PF_BGRA8888}) {
    toolkit::PixmapPtr p = toolkit::CreatePixmap(3, 2, format, 4);
    p->WritePixel(0, 0, 0x11FFFFFFu);
    p->WritePixel(1, 0, 0x22010203u);  // sum 6 -> 2
    p->WritePixel(2, 0, 0x33000000u);  // black
    p->WritePixel(0, 1, 0x440A0000u);  // red 10 -> 3
    p->WritePixel(1, 1, 0x55000001u);  // blue 1, not black
    p->WritePixel(2, 1, 0x66000100u);
    // ApplyAlpha works in place and hands back a reference to the caller's own pointer.
    toolkit::PixmapPtr& same = TTexture::ApplyAlpha(p, 0.25f);
    EXPECT_EQ(&same, &p);
    // Alpha becomes (R + G + B) / 3, cut down to a whole number, and the colour bytes stay: white
    // gives 255 and black gives 0.
    EXPECT_EQ(p->ReadPixel(0, 0), 0xFFFFFFFFu) << format;
    EXPECT_EQ(p->ReadPixel(1, 0), 0x02010203u) << format;
    EXPECT_EQ(p->ReadPixel(2, 0), 0x00000000u) << format;
    EXPECT_EQ(p->ReadPixel(0, 1), 0x030A0000u) << format;

    toolkit::PixmapPtr m = toolkit::CreatePixmap(3, 1, format, 4);
    m->WritePixel(0, 0, 0xFF000000u);
    m->WritePixel(1, 0, 0xFF000001u);
    m->WritePixel(2, 0, 0x80030201u);  // B 1, G 2, R 3
    // Pixels that match the mask colour exactly lose their alpha and keep their colour bytes. Blue
    // 1 is not black, so it keeps alpha 255.
    TTexture::ApplyMask(m, 0, 0, 0);
    EXPECT_EQ(m->ReadPixel(0, 0), 0x00000000u) << format;
    EXPECT_EQ(m->ReadPixel(1, 0), 0xFF000001u) << format;
    TTexture::ApplyMask(m, 1, 2, 3);  // B, G, R order
    EXPECT_EQ(m->ReadPixel(2, 0), 0x00030201u) << format;
  }
  // Both helpers answer null for a null pixmap.
  toolkit::PixmapPtr none;
  EXPECT_EQ(TTexture::ApplyAlpha(none, 1.0f), nullptr);
  EXPECT_EQ(TTexture::ApplyMask(none, 0, 0, 0), nullptr);
}

TEST(TextureImageHelpers, CheckAlphaAndAdjustPixmap) {
  toolkit::PixmapPtr p = toolkit::CreatePixmap(16, 16, toolkit::PF_RGBA8888, 4);
  // A pixmap that is all alpha 0 and one that is all alpha 255 both give 4. A sampled pixel with
  // alpha 127 in between gives 2.
  EXPECT_EQ(TTexture::CheckAlpha(p), 4);  // all 0
  p->Clear(0xFF102030u);
  EXPECT_EQ(TTexture::CheckAlpha(p), 4);  // all 255
  p->WritePixel(4, 8, 0x7F000000u);       // one of the pixels CheckAlpha samples
  EXPECT_EQ(TTexture::CheckAlpha(p), 2);
  toolkit::PixmapPtr odd = toolkit::CreatePixmap(5, 3, toolkit::PF_RGBA8888, 4);
  // Each side goes up to the next power of two: 5 x 3 becomes 8 x 4.
  TTexture::AdjustPixmap(odd);
  EXPECT_EQ(odd->Width(), 8);
  EXPECT_EQ(odd->Height(), 4);
  toolkit::PixmapPtr square = p;
  // A 16 x 16 pixmap is already a power of two on both sides and comes back as the same pointer.
  EXPECT_EQ(TTexture::AdjustPixmap(square), p);
}

}  // namespace
