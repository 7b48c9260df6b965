// PNG and JPEG loaders and PNG saving: formats delivered, pixel values,
// truncated and damaged files, sizes a file cannot hold, the chain order of
// the two loaders, and saved files read back.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/toolkit/image_fixtures.h"
#include "tests/toolkit/temp_dir.h"
#include "toolkit/image_io.h"

namespace {

using namespace toolkit;
using tktest::Bytes;
using tktest::MakeJpeg;
using tktest::MakePng;
using tktest::PngSpec;

// Hands the bytes to a fresh PNG loader directly rather than through the loader chain, so a
// StreamError from the loader reaches the caller instead of being turned into null.
PixmapPtr DecodePng(const Bytes& bytes) {
  StreamPtr s = CreateRamStream(bytes);
  return PngPixmapLoader().LoadPixmap(*s);
}

// Same as DecodePng but for the JPEG loader; the truncation test relies on its StreamError
// reaching the caller.
PixmapPtr DecodeJpeg(const Bytes& bytes) {
  StreamPtr s = CreateRamStream(bytes);
  return JpegPixmapLoader().LoadPixmap(*s);
}

// Each case is a 2x1 image, so pixel (1, 0) is the second sample of the only row; ReadPixel packs
// alpha, red, green and blue from the top byte down.
TEST(PngLoaderTest, DeliversGreyRgbOrRgbaByWhatTheFileHolds) {
  struct Case {
    const char* name;
    PngSpec spec;
    int format;
    uint32_t pixel10;  // the pixel at (1, 0)
  };
  // Sets the fields every case shares; palette, tRNS and key fields are added afterwards only on
  // the cases that need them.
  auto spec = [](int w, int h, int type, int depth, Bytes rows) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.color_type = type;
    s.bit_depth = depth;
    s.rows = std::move(rows);
    return s;
  };
  // Worked values: grey 200 (0xC8) reads as opaque 0xFFC8C8C8; the 16-bit sample 0xABCD keeps its
  // high byte; 1-bit 0x40 sets the second pixel's bit, giving white; grey + alpha (50, 60) gives
  // alpha 0x3C over grey 0x32; RGB (10, 20, 30) gives 0x0A141E.
  std::vector<Case> cases = {
      {"grey", spec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 200}), PF_I8, 0xFFC8C8C8u},
      {"grey 16-bit", spec(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0, 0, 0xAB, 0xCD}), PF_I8, 0xFFABABABu},
      {"grey 1-bit", spec(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}), PF_I8, 0xFFFFFFFFu},
      {"grey + alpha", spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 50, 60}), PF_RGBA8888,
       0x3C323232u},
      {"rgb", spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 10, 20, 30}), PF_RGB888, 0xFF0A141Eu},
      {"rgba", spec(2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 10, 20, 30, 40}), PF_RGBA8888,
       0x280A141Eu},
  };
  // Indices {0, 1} point the second pixel at palette entry 1, (0x40, 0x50, 0x60), which has no
  // alpha and reads as opaque.
  Case palette{"palette", spec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}), PF_RGB888, 0xFF405060u};
  palette.spec.palette = {{1, 2, 3}, {0x40, 0x50, 0x60}};
  cases.push_back(palette);
  // A copy of the palette case with alpha 7 on entry 1: alpha now has to be kept, so the expected
  // format becomes RGBA with top byte 0x07.
  Case keyed = palette;
  keyed.name = "palette + tRNS";
  keyed.spec.palette_alpha = {255, 7};
  keyed.format = PF_RGBA8888;
  keyed.pixel10 = 0x07405060u;
  cases.push_back(keyed);
  // The second sample equals the key value 200, so it reads with alpha 0; the key alone makes the
  // result RGBA.
  Case grey_key{"grey + key", spec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 200}), PF_RGBA8888,
                0x00C8C8C8u};
  grey_key.spec.grey_key = true;
  grey_key.spec.grey_key_value = 200;
  cases.push_back(grey_key);

  for (const Case& c : cases) {
    PixmapPtr p = DecodePng(MakePng(c.spec));
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->Format(), c.format) << c.name;
    EXPECT_EQ(p->Width(), 2) << c.name;
    EXPECT_EQ(p->Height(), 1) << c.name;
    EXPECT_EQ(p->ReadPixel(1, 0), c.pixel10) << c.name << std::hex << " got " << p->ReadPixel(1, 0);
  }
}

// A 9x7 image leaves the Adam7 interlace passes with partly filled 8x8 blocks. Each pixel stores
// its own coordinates (red x*20, green y*30, blue 77; at most 160 and 180, so both fit a byte), so
// a pixel written to the wrong place shows the wrong values.
TEST(PngLoaderTest, InterlacedRowsLandInPlace) {
  PngSpec s;
  s.width = 9;
  s.height = 7;
  s.color_type = PNG_COLOR_TYPE_RGB;
  s.interlaced = true;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      s.rows.insert(s.rows.end(), {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 77});
  PixmapPtr p = DecodePng(MakePng(s));
  ASSERT_NE(p, nullptr);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(p->ReadPixel(x, y), 0xFF000000u | (x * 20u) << 16 | (y * 30u) << 8 | 77u);
}

TEST(JpegLoaderTest, DeliversGreyOrRgb) {
  // Flat 8x8 blocks survive compression within a few levels.
  Bytes grey(16 * 8), rgb(16 * 8 * 3);
  // Columns 0 to 7 hold one value and 8 to 15 another, so every 8x8 block is one flat colour.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      grey[y * 16 + x] = x < 8 ? 40 : 210;
      uint8_t* p = &rgb[(y * 16 + x) * 3];
      p[0] = x < 8 ? 200 : 20;
      p[1] = 60;
      p[2] = x < 8 ? 30 : 180;
    }
  PixmapPtr g = DecodeJpeg(MakeJpeg(16, 8, 1, grey));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Format(), PF_I8);
  // An I8 pixmap reads back with the grey level in each colour byte, so the low byte is enough to
  // check.
  EXPECT_NEAR(static_cast<int>(g->ReadPixel(2, 2) & 255), 40, 3);
  EXPECT_NEAR(static_cast<int>(g->ReadPixel(13, 5) & 255), 210, 3);

  PixmapPtr c = DecodeJpeg(MakeJpeg(16, 8, 3, rgb));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Format(), PF_RGB888);
  EXPECT_EQ(c->Width(), 16);
  EXPECT_EQ(c->Height(), 8);
  // Columns 2 and 13 sit well inside the left and right halves. Colour is given a wider tolerance
  // (8) than grey (3).
  const uint32_t left = c->ReadPixel(2, 3), right = c->ReadPixel(13, 3);
  EXPECT_NEAR(static_cast<int>(left >> 16 & 255), 200, 8);
  EXPECT_NEAR(static_cast<int>(left >> 8 & 255), 60, 8);
  EXPECT_NEAR(static_cast<int>(left & 255), 30, 8);
  EXPECT_NEAR(static_cast<int>(right >> 16 & 255), 20, 8);
  EXPECT_NEAR(static_cast<int>(right & 255), 180, 8);
}

// A 12x10 RGBA image whose bytes run i*37 truncated to a byte, so the pixel data is varied; it is
// the base for the truncation, damage and chain tests.
Bytes SamplePng() {
  PngSpec s;
  s.width = 12;
  s.height = 10;
  s.color_type = PNG_COLOR_TYPE_RGBA;
  for (int i = 0; i < 12 * 10 * 4; ++i) s.rows.push_back(static_cast<uint8_t>(i * 37));
  return MakePng(s);
}

// A 24x16 RGB JPEG filled with i*13 truncated to a byte, used as the JPEG counterpart of
// SamplePng.
Bytes SampleJpeg() {
  Bytes rgb(24 * 16 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
  return MakeJpeg(24, 16, 3, rgb);
}

// Cut at every length: the loader raises StreamError every time, and the
// chain turns that into null.
TEST(ImageLoaderTest, EveryTruncationRaisesStreamError) {
  // The decode pointer lets one loop cover both formats.
  struct Case {
    const char* name;
    Bytes full;
    PixmapPtr (*decode)(const Bytes&);
  };
  const Case cases[] = {{"png", SamplePng(), DecodePng}, {"jpeg", SampleJpeg(), DecodeJpeg}};
  for (const Case& c : cases) {
    // The whole file has to decode first; otherwise a throw on every cut would prove nothing.
    ASSERT_NE(c.decode(c.full), nullptr) << c.name;
    // Every proper prefix, from the empty one up to one byte short, is expected to throw
    // StreamError and never to return null.
    for (size_t len = 0; len < c.full.size(); ++len) {
      const Bytes cut(c.full.begin(), c.full.begin() + static_cast<long>(len));
      EXPECT_THROW(c.decode(cut), StreamError) << c.name << " cut to " << len;
    }
  }
}

TEST(ImageLoaderTest, DamagedFilesNeverCrash) {
  // The fixed seed makes the damaged files the same on every run.
  std::mt19937 rng(1234);
  int decoded = 0, refused = 0;
  for (const Bytes& base : {SamplePng(), SampleJpeg()}) {
    for (int round = 0; round < 600; ++round) {
      Bytes bytes = base;
      const int flips = 1 + static_cast<int>(rng() % 4);
      // XOR with a value from 1 to 255 always changes the byte it hits.
      for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      StreamPtr s = CreateRamStream(bytes);
      try {
        // A PNG begins with 0x89, so byte 0 picks the loader. If a flip changes that byte, the
        // file goes to the other loader, which has to refuse it.
        PixmapPtr p = bytes[0] == 0x89 ? PngPixmapLoader().LoadPixmap(*s)
                                       : JpegPixmapLoader().LoadPixmap(*s);
        if (p) {
          ++decoded;
          // Any pixmap that does come out must have a positive width and stay within
          // kMaxPixmapBytes.
          EXPECT_GT(p->Width(), 0);
          EXPECT_LE(p->ByteSize(), kMaxPixmapBytes);
        } else {
          ++refused;
        }
      } catch (const StreamError&) {
        ++refused;
      }
    }
  }
  // Both outcomes have to occur across the 1200 damaged files, or the test did not exercise
  // anything.
  EXPECT_GT(refused, 0);
  EXPECT_GT(decoded, 0) << "some flips only touch pixel data";
}

// The largest single allocation while a decode runs, seen through the
// sanitizer allocator's hooks (absent in plain builds).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*)(const volatile void*, size_t), void (*)(const volatile void*)) __attribute__((weak));
// Only allocations made while LargestAllocation runs its body are recorded, so allocations by the
// test framework between runs are not counted.
bool g_tracking = false;
size_t g_largest = 0;
// Keeps the largest size requested while tracking is on; the pointer is not needed.
void OnMalloc(const volatile void*, size_t size) {
  if (g_tracking && size > g_largest) g_largest = size;
}
// Freeing changes nothing, but the install call takes both hooks.
void OnFree(const volatile void*) {}

// The hooks are installed once, through the static initialiser, and only when the weak symbol is
// present and the install call returns nonzero. Without them the function returns 0, so callers'
// upper-bound checks pass without measuring anything.
size_t LargestAllocation(const std::function<void()>& run) {
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks &&
                             __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  g_largest = 0;
  g_tracking = hooked;
  run();
  g_tracking = false;
  return hooked ? g_largest : 0;
}

// Rewrites the frame header of a JPEG to claim another size.
void ClaimJpegSize(Bytes& jpeg, uint8_t sof, int width, int height) {
  // Looks for the first 0xFF followed by the frame marker. In a frame header the marker is
  // followed by a 2-byte length, 1 byte of precision, then height and width big-endian, so they
  // occupy offsets 5 to 8. The bound i + 8 < size keeps all four writes inside the buffer.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == sof) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return;
    }
  }
  // ADD_FAILURE marks the test failed but lets it continue.
  ADD_FAILURE() << "no frame header";
}

// Headers that claim far more pixels than the bytes after them can hold are
// refused before the pixels are allocated (8000 x 8000 RGBA would be 256 MB).
TEST(ImageLoaderTest, SizesTheBytesCannotHoldAreRefusedBeforeAllocating) {
  // A PNG built by hand: the signature, an IHDR claiming 0x1F40 = 8000 by 8000 at 8-bit RGBA, an
  // IDAT of only four bytes, and IEND.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Bytes ihdr = {0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 8, 6, 0, 0, 0};
  for (const Bytes& chunk : {tktest::PngChunk("IHDR", ihdr),
                             tktest::PngChunk("IDAT", {0x78, 0x9C, 3, 0}),
                             tktest::PngChunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());

  Bytes baseline = SampleJpeg();
  // 0xC0 is the baseline frame marker; the header now claims 16000 x 16000 over data for 24 x 16.
  ClaimJpegSize(baseline, 0xC0, 16000, 16000);
  Bytes rgb(24 * 16 * 3, 99);
  // The last argument asks for a progressive file, whose frame header uses marker 0xC2.
  Bytes progressive = tktest::MakeJpeg(24, 16, 3, rgb, true);
  ClaimJpegSize(progressive, 0xC2, 16000, 16000);

  const std::pair<const char*, std::function<PixmapPtr()>> cases[] = {
      {"png", [&] { return DecodePng(png); }},
      {"baseline jpeg", [&] { return DecodeJpeg(baseline); }},
      {"progressive jpeg", [&] { return DecodeJpeg(progressive); }},
  };
  // Passing needs three things: null, no StreamError (the header size alone must cause the
  // refusal, before any pixel data runs out), and no single allocation reaching 64 MiB, i.e. 64 <<
  // 20.
  for (const auto& [name, decode] : cases) {
    PixmapPtr result;
    bool threw = false;
    const size_t largest = LargestAllocation([&] {
      try {
        result = decode();
      } catch (const StreamError&) {
        threw = true;
      }
    });
    EXPECT_EQ(result, nullptr) << name;
    EXPECT_FALSE(threw) << name << ": refused by its size, before any pixel data is read";
    EXPECT_LT(largest, size_t{64} << 20) << name;
  }
}

// Bytes that match neither format's start give null, not StreamError, and so does each format
// handed to the other format's loader.
TEST(ImageLoaderTest, OtherDataIsRefusedWithoutReadingIt) {
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  EXPECT_EQ(DecodePng(text), nullptr);
  EXPECT_EQ(DecodeJpeg(text), nullptr);
  EXPECT_EQ(DecodePng(SampleJpeg()), nullptr);
  EXPECT_EQ(DecodeJpeg(SamplePng()), nullptr);
}

class ImageFileTest : public tktest::TempDirTest {};

TEST_F(ImageFileTest, ChainHoldsPngAheadOfJpegAndDecodesBoth) {
  // JPEG is started before PNG, yet PNG has to come first: in the chain the loader added last is
  // asked first. The repeated InitPngLoader has to leave exactly two entries.
  InitJpegLoader();
  InitPngLoader();
  InitPngLoader();  // a second start-up adds nothing
  const auto chain = PixmapLoaders();
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_NE(dynamic_cast<PngPixmapLoader*>(chain[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<JpegPixmapLoader*>(chain[1].get()), nullptr);

  const Bytes png = SamplePng();
  WriteBytes("a.png", png);
  WriteBytes("b.jpg", SampleJpeg());
  // The first 40 bytes of a valid PNG: the PNG loader throws on these, and the chain has to report
  // that as null.
  WriteBytes("c.png", Bytes(png.begin(), png.begin() + 40));
  // The explicit std::string selects the path overload of LoadPixmap rather than the stream one.
  PixmapPtr a = LoadPixmap(std::string("a.png"));
  PixmapPtr b = LoadPixmap(std::string("b.jpg"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Format(), PF_RGBA8888);
  EXPECT_EQ(b->Format(), PF_RGB888);
  EXPECT_EQ(LoadPixmap(std::string("c.png")), nullptr) << "a cut file gives null through the chain";
}

// Format pairs: I8 stays grey, A8 comes back as RGBA with black colour, and the BGR orders come
// back as RGB orders. With width 5 and alignment 4, rows have padding (15 bytes of RGB become a
// pitch of 16), which saving has to skip.
TEST_F(ImageFileTest, SavedPngReadsBackInEveryFormat) {
  struct Case {
    int format;
    int read_format;
    uint32_t in, out;
  };
  const Case cases[] = {
      {PF_I8, PF_I8, 0xFF404040u, 0xFF404040u},
      {PF_A8, PF_RGBA8888, 0x7F000000u, 0x7F000000u},
      {PF_BGR888, PF_RGB888, 0xFF102030u, 0xFF102030u},
      {PF_RGB888, PF_RGB888, 0xFF102030u, 0xFF102030u},
      {PF_BGRA8888, PF_RGBA8888, 0x80102030u, 0x80102030u},
      {PF_RGBA8888, PF_RGBA8888, 0x80102030u, 0x80102030u},
  };
  for (const Case& c : cases) {
    PixmapPtr p = CreatePixmap(5, 3, c.format, 4);
    // Opaque black everywhere, then one value at (4, 2), the last pixel of the last row, where a
    // pitch mistake would show.
    p->Clear(0xFF000000u);
    p->WritePixel(4, 2, c.in);
    ASSERT_TRUE(SavePixmapPNG(*p, "out.png", 6)) << c.format;
    PixmapPtr back = LoadPixmap(std::string("out.png"));
    ASSERT_NE(back, nullptr) << c.format;
    EXPECT_EQ(back->Format(), c.read_format) << c.format;
    EXPECT_EQ(back->Width(), 5);
    EXPECT_EQ(back->Height(), 3);
    EXPECT_EQ(back->ReadPixel(4, 2), c.out) << c.format << std::hex << " got " << back->ReadPixel(4, 2);
    // Only the colour bytes of (0, 0) are compared, because its alpha differs between the source
    // formats.
    EXPECT_EQ(back->ReadPixel(0, 0) & 0xFFFFFFu, 0u);
  }
}

TEST_F(ImageFileTest, SaveUsesTheLevelReplacesTheFileAndReportsFailure) {
  PixmapPtr p = CreatePixmap(64, 64, PF_RGB888);
  p->Clear(0xFF336699u);
  // A 100000-byte file already sits at the target, so saving must replace it whole rather than
  // write over its start.
  WriteBytes("shot.png", Bytes(100000, 'x'));
  ASSERT_TRUE(SavePixmapPNG(*p, "shot.png", 0));
  const Bytes stored = ReadBytes("shot.png");
  ASSERT_TRUE(SavePixmapPNG(*p, "packed.png", 9));
  const Bytes packed = ReadBytes("packed.png");
  // At level 0 the file has to be larger than the 12288 raw pixel bytes (64*64*3), while at level
  // 9 the flat colour has to shrink below 1000 bytes.
  EXPECT_GT(stored.size(), 64u * 64 * 3) << "level 0 stores the pixels uncompressed";
  EXPECT_LT(packed.size(), 1000u);
  EXPECT_LT(stored.size(), 100000u) << "the old longer file is replaced whole";
  PixmapPtr back = LoadPixmap(std::string("shot.png"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ReadPixel(63, 63), 0xFF336699u);

  // Each failure is reported as false: a folder that does not exist, a 0x0 pixmap, and a 64-byte
  // write-only RAM stream that cannot hold the file.
  EXPECT_FALSE(SavePixmapPNG(*p, "no_such_folder/x.png", 0));
  EXPECT_FALSE(SavePixmapPNG(*CreatePixmap(0, 0, PF_RGB888), "empty.png", 0));
  Bytes small(64);
  StreamPtr full = CreateRamStream(small.data(), small.size(), false, true);
  EXPECT_FALSE(SavePixmapPNG(*p, *full, 0)) << "a stream too small for the file";
}

}  // namespace
