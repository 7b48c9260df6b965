// The DDS reader: header parsing, records per level and face, bad input,
// flipping, rectangle copies, record copies, the flat entry points, and the
// GL uploads checked by reading the textures back.
//
// The DDS files under tests/data/dds were written by ImageMagick from the
// pictures under tests/data/images (tests/data/images/make_fixtures.sh).
// That writer makes neither cube maps nor some of the odd headers checked
// here, so those files are put together below from the header layout.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/material/dds.h"
#include "tests/material/dds_writer.h"
#include "tests/support/gl_harness.h"

namespace {

using namespace ddswriter;

std::string DdsPath(const std::string& name) { return std::string(LB_TEST_DATA_DIR) + "/dds/" + name; }
std::string ImagePath(const std::string& name) {
  return std::string(LB_TEST_DATA_DIR) + "/images/" + name;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A decoded source picture, RGBA, top row first.
struct Picture {
  int w = 0, h = 0;
  Bytes px;
  const unsigned char* at(int x, int y) const { return &px[size_t(y * w + x) * 4]; }
};

Picture LoadPicture(const std::string& name) {
  Picture p;
  int n = 0;
  unsigned char* d = stbi_load(ImagePath(name).c_str(), &p.w, &p.h, &n, 4);
  if (d) {
    p.px.assign(d, d + size_t(p.w) * p.h * 4);
    stbi_image_free(d);
  }
  return p;
}

// A record read from memory that the test keeps; freed without the buffer.
struct MemRecord {
  Bytes bytes;
  DDS* dds = nullptr;
  explicit MemRecord(Bytes b, int flip = 0) : bytes(std::move(b)) {
    dds = DDS::LoadDDS("", flip, bytes.data(), int(bytes.size()));
  }
  ~MemRecord() {
    if (dds) dds->FreeDDS(0);
  }
};


TEST(DDSMipmapCount, CountsLevelsOfTheLargerSide) {
  const struct {
    int w, h, expected;
  } cases[] = {{256, 64, 9}, {1, 1, 1}, {300, 5, 9}, {16, 16, 5}, {1, 1024, 11}};
  for (const auto& c : cases) {
    EXPECT_EQ(DDS::MipmapCount(c.w, c.h), c.expected) << c.w << "x" << c.h;
    EXPECT_EQ(qvDDSMipmapCount(c.w, c.h), c.expected);
  }
}

// Level 0 of every file the third-party writer made.
TEST(DDSLoad, ReadsHeaderOfEachForm) {
  const struct {
    const char* file;
    int width, height, format, components, mipmapcount, pitch, size;
  } cases[] = {
      {"ramp16_dxt1.dds", 16, 16, DDS::kFormatDXT1, 3, 0, 32, 128},
      {"ramp16a_dxt3.dds", 16, 16, DDS::kFormatDXT3, 4, 0, 64, 256},
      {"ramp16a_dxt5.dds", 16, 16, DDS::kFormatDXT5, 4, 0, 64, 256},
      {"ramp16_bgr.dds", 16, 16, DDS::kFormatBGR, 3, 0, 48, 768},
      {"ramp16a_bgra.dds", 16, 16, DDS::kFormatBGRA, 4, 0, 64, 1024},
      {"odd6x5_bgr.dds", 6, 5, DDS::kFormatBGR, 3, 0, 18, 90},
      {"ramp16_dxt1_mips.dds", 16, 16, DDS::kFormatDXT1, 3, 4, 32, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DDS* d = DDS::LoadDDS(DdsPath(c.file), 0, nullptr, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width, c.width);
    EXPECT_EQ(d->height, c.height);
    EXPECT_EQ(d->depth, 1);
    EXPECT_EQ(d->format, c.format);
    EXPECT_EQ(d->components, c.components);
    EXPECT_EQ(d->mipmapcount, c.mipmapcount);
    EXPECT_EQ(int(d->mipmaps.size()), c.mipmapcount);
    EXPECT_EQ(d->pitch, c.pitch);
    EXPECT_EQ(d->size, c.size);
    EXPECT_EQ(d->target, DDS::kTarget2D);
    EXPECT_EQ(d->dxt, d->buffer + 128);
    EXPECT_EQ(d->IsCompressed(), c.format == DDS::kFormatDXT1 || c.format == DDS::kFormatDXT3 ||
                                     c.format == DDS::kFormatDXT5);
    d->FreeDDS(1);
  }
}

TEST(DDSLoad, LevelRecordsFollowInFileOrder) {
  DDS* d = DDS::LoadDDS(DdsPath("ramp16a_bgra_mips.dds"), 0, nullptr, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->mipmaps.size(), 4u);
  unsigned char* expect = d->dxt + d->size;
  int w = 16;
  for (const DDS& l : d->mipmaps) {
    w /= 2;
    EXPECT_EQ(l.width, w);
    EXPECT_EQ(l.height, w);
    EXPECT_EQ(l.pitch, w * 4);
    EXPECT_EQ(l.size, w * w * 4);
    EXPECT_EQ(l.dxt, expect);
    EXPECT_EQ(l.mipmapcount, 0);
    EXPECT_EQ(l.buffer, nullptr);
    expect += l.size;
  }
  EXPECT_EQ(expect, d->buffer + ReadAll(DdsPath("ramp16a_bgra_mips.dds")).size());
  d->FreeDDS(1);
}

TEST(DDSLoad, FullChainOf256Dxt1) {
  Header h;
  h.width = h.height = 256;
  h.mips = 9;
  size_t total = 0;
  for (int s = 256; s >= 1; s /= 2) total += size_t(std::max(1, s / 4)) * size_t(std::max(1, s / 4)) * 8;
  MemRecord r(MakeDDS(h, Bytes(total, 0)));
  ASSERT_NE(r.dds, nullptr);
  EXPECT_EQ(r.dds->pitch, 512);
  EXPECT_EQ(r.dds->size, 32768);
  ASSERT_EQ(r.dds->mipmaps.size(), 8u);
  EXPECT_EQ(r.dds->mipmaps[0].width, 128);
  EXPECT_EQ(r.dds->mipmaps[6].width, 2);
  EXPECT_EQ(r.dds->mipmaps[6].size, 8);
  EXPECT_EQ(r.dds->mipmaps[7].width, 1);
  EXPECT_EQ(r.dds->mipmaps[7].size, 8);

  // A count of 0 or 1 means level 0 alone.
  for (uint32_t mips : {0u, 1u}) {
    h.mips = mips;
    MemRecord one(MakeDDS(h, Bytes(32768, 0)));
    ASSERT_NE(one.dds, nullptr);
    EXPECT_EQ(one.dds->mipmapcount, 0);
    EXPECT_TRUE(one.dds->mipmaps.empty());
  }
}

TEST(DDSLoad, PixelFormatsByFlagsBitsAndMasks) {
  auto rgb = [](uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    Header h;
    h.pf_flags = flags;
    h.fourcc = nullptr;
    h.bits = bits;
    h.rmask = r;
    h.gmask = g;
    h.bmask = b;
    h.amask = a;
    return h;
  };
  const struct {
    const char* what;
    Header h;
    int format;  // 0 with components -1: refused
    int components;
  } cases[] = {
      {"32-bit masks without alpha", rgb(0x40, 32, 0xff0000, 0xff00, 0xff, 0), DDS::kFormatRGBA, 4},
      {"32-bit BGRA masks", rgb(0x41, 32, 0xff0000, 0xff00, 0xff, 0xff000000u), DDS::kFormatBGRA, 4},
      {"32-bit, alpha-pixels flag only", rgb(0x1, 32, 0xff, 0xff00, 0xff0000, 0xff000000u),
       DDS::kFormatRGBA, 4},
      {"24-bit BGR masks", rgb(0x40, 24, 0xff0000, 0xff00, 0xff, 0), DDS::kFormatBGR, 3},
      {"24-bit other masks", rgb(0x40, 24, 0xff, 0xff00, 0xff0000, 0), DDS::kFormatRGB, 3},
      {"16-bit", rgb(0x40, 16, 0xf800, 0x7e0, 0x1f, 0), 0, -1},
      {"24-bit, alpha-pixels flag only", rgb(0x1, 24, 0xff0000, 0xff00, 0xff, 0), 0, -1},
      {"no usable flag", rgb(0x0, 32, 0xff0000, 0xff00, 0xff, 0), 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemRecord r(MakeDDS(c.h, Bytes(4 * 4 * 4, 0x7f)));
    if (c.components < 0) {
      EXPECT_EQ(r.dds, nullptr);
      continue;
    }
    ASSERT_NE(r.dds, nullptr);
    EXPECT_EQ(r.dds->format, c.format);
    EXPECT_EQ(r.dds->components, c.components);
  }

  // Any other FourCC is taken with format 0 and nothing to upload.
  Header odd;
  odd.fourcc = "ATI2";
  MemRecord r(MakeDDS(odd, Bytes()));
  ASSERT_NE(r.dds, nullptr);
  EXPECT_EQ(r.dds->format, 0);
  EXPECT_EQ(r.dds->components, 0);
  EXPECT_FALSE(r.dds->IsCompressed());
}

TEST(DDSLoad, MagicIgnoresCaseOnly) {
  Header h;
  const struct {
    const char* magic;
    bool ok;
  } cases[] = {{"DDS ", true}, {"dds ", true}, {"DdS ", true}, {"DDS\0", false}, {"DDX ", false},
               {"DDS_", false}};
  for (const auto& c : cases) {
    h.magic = c.magic;
    MemRecord r(MakeDDS(h, Bytes(8, 0)));
    EXPECT_EQ(r.dds != nullptr, c.ok) << c.magic;
  }
}

TEST(DDSLoad, MissingFileIsRefusedSilently) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(DDS::LoadDDS(DdsPath("no_such_file.dds"), 0, nullptr, 0), nullptr);
  EXPECT_EQ(qvLoadDDS("", 0, nullptr, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Every shorter copy of a good file is refused, as are headers whose numbers
// do not fit the bytes there; nothing is read or flipped out of bounds.
TEST(DDSLoad, TruncatedAndHostileFilesAreRefused) {
  std::vector<Bytes> goods;
  for (const char* f : {"ramp16_dxt1_mips.dds", "ramp16a_dxt5_mips.dds", "ramp16a_bgra_mips.dds",
                        "odd6x5_bgr.dds"}) {
    goods.push_back(ReadAll(DdsPath(f)));
  }
  goods.push_back(MakeCubeBgra());
  for (const Bytes& good : goods) {
    ASSERT_GT(good.size(), 128u);
    for (int flip = 0; flip < 2; ++flip) {
      MemRecord whole(good, flip);
      EXPECT_NE(whole.dds, nullptr);
      for (size_t n = 0; n < good.size(); ++n) {
        // A buffer of exactly n bytes, so the sanitizer sees any read past it.
        Bytes cut(good.begin(), good.begin() + long(n));
        cut.shrink_to_fit();
        DDS* d = DDS::LoadDDS("", flip, cut.empty() ? nullptr : cut.data(), int(n));
        EXPECT_EQ(d, nullptr) << "accepted " << n << " of " << good.size() << " bytes";
        if (d) d->FreeDDS(0);
      }
    }
  }

  const Bytes base = ReadAll(DdsPath("ramp16_dxt1_mips.dds"));
  const struct {
    const char* what;
    size_t offset;
    uint32_t value;
  } corruptions[] = {
      {"width 0", 16, 0},
      {"height 0", 12, 0},
      {"huge width", 16, 0x7fffffff},
      {"width with the top bit set", 16, 0x80000010u},
      {"width of twice the data", 16, 32},
      {"mip count beyond the chain", 28, 6},
      {"huge mip count", 28, 0xffffffffu},
      {"huge depth", 24, 0x40000000},
      {"depth 2 without the bytes", 24, 2},
      {"volume", 112, 0x200000},
      {"cube map without the faces", 112, 0x200},
  };
  for (const auto& c : corruptions) {
    Bytes bad = base;
    Put32(bad, c.offset, c.value);
    MemRecord r(bad, 1);
    EXPECT_EQ(r.dds, nullptr) << c.what;
  }
  // A negative size with memory is refused too.
  Bytes copy = base;
  EXPECT_EQ(DDS::LoadDDS("", 0, copy.data(), -1), nullptr);
}

TEST(DDSLoad, CubeMapTopRecordCarriesFacesAndFirstImage) {
  MemRecord r(MakeCubeBgra());
  ASSERT_NE(r.dds, nullptr);
  const DDS& top = *r.dds;
  EXPECT_EQ(top.target, DDS::kTargetCube);
  EXPECT_EQ(top.format, DDS::kFormatBGRA);
  EXPECT_EQ(top.components, 4);
  EXPECT_EQ(top.width, 4);
  EXPECT_EQ(top.height, 4);
  ASSERT_EQ(top.mipmaps.size(), 6u);
  EXPECT_EQ(top.mipmapcount, 6);
  // The top record's own image is face 0's level 0.
  EXPECT_EQ(top.dxt, top.mipmaps[0].dxt);
  EXPECT_EQ(top.size, top.mipmaps[0].size);
  EXPECT_EQ(top.pitch, top.mipmaps[0].pitch);
  for (int f = 0; f < 6; ++f) {
    const DDS& face = top.mipmaps[size_t(f)];
    SCOPED_TRACE(f);
    EXPECT_EQ(face.target, DDS::kTargetCube);
    EXPECT_EQ(face.width, 4);
    EXPECT_EQ(face.size, 64);
    EXPECT_EQ(face.mipmapcount, 1);
    ASSERT_EQ(face.mipmaps.size(), 1u);
    EXPECT_EQ(face.mipmaps[0].width, 2);
    EXPECT_EQ(face.dxt[0], kFaceBgr[f][0]);
    EXPECT_EQ(face.dxt[2], kFaceBgr[f][2]);
    EXPECT_EQ(face.mipmaps[0].dxt[1], kFaceBgr[f][1] >> 1);
  }

  // Flipped, +Y and -Y change places.
  MemRecord flipped(MakeCubeBgra(), 1);
  ASSERT_NE(flipped.dds, nullptr);
  const int order[6] = {0, 1, 3, 2, 4, 5};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(flipped.dds->mipmaps[size_t(f)].dxt[0], kFaceBgr[order[f]][0]);
}

TEST(DDSFlip, BlocksReverseTheirRows) {
  // DXT1: colour endpoints, then four index rows in bytes 4-7.
  unsigned char d1[8] = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
  DDS::FlipBlocksDXT1(d1, 1);
  const unsigned char e1[8] = {1, 2, 3, 4, 0x40, 0x30, 0x20, 0x10};
  EXPECT_EQ(0, std::memcmp(d1, e1, 8));

  // DXT3: four 16-bit alpha rows, colour endpoints, four index rows.
  unsigned char d3[16] = {0xa0, 0xa1, 0xb0, 0xb1, 0xc0, 0xc1, 0xd0, 0xd1, 9, 9, 9, 9, 1, 2, 3, 4};
  DDS::FlipBlocksDXT3(d3, 1);
  const unsigned char e3[16] = {0xd0, 0xd1, 0xc0, 0xc1, 0xb0, 0xb1, 0xa0, 0xa1, 9, 9, 9, 9, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(d3, e3, 16));

  // DXT5: two alpha endpoints, then four rows of 12 bits (row 0 lowest).
  const uint64_t rows[4] = {0x123, 0x456, 0x789, 0xabc};
  uint64_t packed = rows[0] | rows[1] << 12 | rows[2] << 24 | rows[3] << 36;
  unsigned char d5[16] = {7, 8};
  for (int i = 0; i < 6; ++i) d5[2 + i] = static_cast<unsigned char>(packed >> (8 * i));
  d5[12] = 1, d5[13] = 2, d5[14] = 3, d5[15] = 4;
  DDS::FlipBlocksDXT5(d5, 1);
  uint64_t got = 0;
  for (int i = 0; i < 6; ++i) got |= uint64_t(d5[2 + i]) << (8 * i);
  EXPECT_EQ(got, rows[3] | rows[2] << 12 | rows[1] << 24 | rows[0] << 36);
  EXPECT_EQ(d5[0], 7);
  EXPECT_EQ(d5[1], 8);
  EXPECT_EQ(d5[12], 4);
  EXPECT_EQ(d5[15], 1);
}

TEST(DDSFlip, OneBlockDxt1ImageReversesIndexRows) {
  Header h;  // 4x4 DXT1
  MemRecord plain(MakeDDS(h, {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40}));
  MemRecord flipped(MakeDDS(h, {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40}), 1);
  ASSERT_NE(plain.dds, nullptr);
  ASSERT_NE(flipped.dds, nullptr);
  EXPECT_EQ(plain.dds->dxt[4], 0x10);
  EXPECT_EQ(flipped.dds->dxt[4], 0x40);
  EXPECT_EQ(flipped.dds->dxt[7], 0x10);
}

// Loaded with flip, row y of every level holds what row height-1-y held.
TEST(DDSFlip, LoadWithFlipTurnsEveryLevelUpsideDown) {
  for (const char* file : {"ramp16a_bgra_mips.dds", "odd6x5_bgr.dds"}) {
    SCOPED_TRACE(file);
    const Bytes bytes = ReadAll(DdsPath(file));
    MemRecord plain(bytes);
    MemRecord flipped(bytes, 1);
    ASSERT_NE(plain.dds, nullptr);
    ASSERT_NE(flipped.dds, nullptr);
    std::vector<std::pair<const DDS*, const DDS*>> levels = {{plain.dds, flipped.dds}};
    for (size_t i = 0; i < plain.dds->mipmaps.size(); ++i) {
      levels.push_back({&plain.dds->mipmaps[i], &flipped.dds->mipmaps[i]});
    }
    for (const auto& [p, f] : levels) {
      for (int y = 0; y < p->height; ++y) {
        EXPECT_EQ(0, std::memcmp(p->dxt + size_t(y) * p->pitch,
                                 f->dxt + size_t(p->height - 1 - y) * p->pitch, size_t(p->pitch)))
            << "level " << p->width << "x" << p->height << " row " << y;
      }
    }
  }
}

TEST(DDSCopyRect, CopiesRowsOfTheRectangle) {
  unsigned char src[4 * 4 * 4];
  for (int i = 0; i < 64; ++i) src[i] = static_cast<unsigned char>(i);
  unsigned char dst[16] = {};
  ASSERT_TRUE(DDS::CopyRect(src, 4, 4, 1, 1, dst, 2, 2, 4, 0, DDS::kFormatRGBA));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dst[i], 20 + i);
    EXPECT_EQ(dst[8 + i], 36 + i);
  }
  qvDDSCopyRect(src, 4, 4, 1, 1, dst, 2, 2, 4, 1, DDS::kFormatRGBA);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dst[i], 36 + i);
    EXPECT_EQ(dst[8 + i], 20 + i);
  }

  // Rectangles reaching outside the source copy nothing.
  unsigned char untouched[64];
  std::memset(untouched, 0xee, sizeof untouched);
  const int outside[][4] = {{3, 0, 2, 1}, {0, 3, 1, 2}, {-1, 0, 1, 1}, {0, 0, 5, 1}, {0, 0, 0, 1}};
  for (const auto& o : outside) {
    EXPECT_FALSE(DDS::CopyRect(src, 4, 4, o[0], o[1], untouched, o[2], o[3], 4, 0, DDS::kFormatRGBA));
  }
  for (unsigned char c : untouched) ASSERT_EQ(c, 0xee);
}

TEST(DDSCopyRect, CopiesWholeBlocksOfCompressedImages) {
  // 8x8 DXT1: four blocks, block i filled with i.
  unsigned char src[32];
  for (int b = 0; b < 4; ++b) std::memset(src + b * 8, b, 8);
  src[3 * 8 + 4] = 0x11;  // index row 0 of block 3
  unsigned char dst[16] = {};
  ASSERT_TRUE(DDS::CopyRect(src, 8, 8, 4, 4, dst, 4, 4, 0, 0, DDS::kFormatDXT1));
  EXPECT_EQ(dst[0], 3);
  EXPECT_EQ(dst[4], 0x11);
  // Column 0 of both block rows, flipped: block row 1 first, rows inside reversed.
  ASSERT_TRUE(DDS::CopyRect(src, 8, 8, 0, 0, dst, 4, 8, 0, 1, DDS::kFormatDXT1));
  EXPECT_EQ(dst[0], 2);
  EXPECT_EQ(dst[8], 0);
  // A block column past the source is refused.
  EXPECT_FALSE(DDS::CopyRect(src, 8, 8, 8, 0, dst, 4, 4, 0, 0, DDS::kFormatDXT1));
}

// Sizes near the int limit neither wrap round nor copy out of bounds: a
// rectangle that cannot lie inside the source copies nothing.
TEST(DDSCopyRect, HugeSizesCopyNothing) {
  unsigned char src[32] = {};
  unsigned char dst[32];
  std::memset(dst, 0xAB, sizeof dst);
  struct Case {
    int src_w, src_h, x, y, w, h, bpp, format;
  };
  const Case cases[] = {
      {8, 8, 0, 0, 2147483647, 4, 0, DDS::kFormatDXT1},
      {8, 8, 0, 0, 4, 2147483647, 0, DDS::kFormatDXT1},
      {8, 8, 0, 0, 2147483645, 2147483645, 0, DDS::kFormatDXT5},
      {8, 8, 2147483644, 0, 4, 4, 0, DDS::kFormatDXT1},
      {4, 2, 0, 0, 2147483647, 1, 4, 0},
      {4, 2, 2147483647, 0, 1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DDS::CopyRect(src, c.src_w, c.src_h, c.x, c.y, dst, c.w, c.h, c.bpp, 0, c.format))
        << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
  for (unsigned char b : dst) ASSERT_EQ(b, 0xAB);
}

// A file of 4 GiB and more is refused, not read as its low bytes (the file is
// sparse: it takes no disk space).
TEST(DDSLoad, FileAnIntCannotMeasureIsRefused) {
  std::ifstream in(DdsPath("ramp16_bgr.dds"), std::ios::binary);
  const Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(good.empty());
  const std::string big = testing::TempDir() + "huge_" + std::to_string(::getpid()) + ".dds";
  {
    std::ofstream out(big, std::ios::binary);
    out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  }
  DDS* small = DDS::LoadDDS(big, 0, nullptr, 0);
  ASSERT_NE(small, nullptr);  // the same bytes load while the file is small
  small->FreeDDS(1);
  ASSERT_EQ(::truncate(big.c_str(), (off_t{1} << 32) + static_cast<off_t>(good.size())), 0);
  EXPECT_EQ(DDS::LoadDDS(big, 0, nullptr, 0), nullptr);
  std::remove(big.c_str());
}

// Copies share the file memory; freeing any of them with the buffer flag
// never frees it twice, and never while another record still points into it.
TEST(DDSRecord, CopiesNeverFreeTheBufferTwice) {
  DDS* a = DDS::LoadDDS(DdsPath("ramp16a_bgra_mips.dds"), 0, nullptr, 0);
  ASSERT_NE(a, nullptr);
  DDS* b = new DDS(*a);
  DDS level = a->mipmaps[1];
  EXPECT_EQ(b->buffer, a->buffer);
  ASSERT_EQ(b->mipmaps.size(), a->mipmaps.size());
  EXPECT_NE(&b->mipmaps[0], &a->mipmaps[0]);
  EXPECT_EQ(b->mipmaps[0].dxt, a->mipmaps[0].dxt);
  const Bytes top_bytes(a->dxt, a->dxt + a->size);
  const Bytes level_bytes(level.dxt, level.dxt + level.size);
  a->FreeDDS(1);
  // Still readable (the sanitizer would report a read of freed memory).
  EXPECT_EQ(0, std::memcmp(b->dxt, top_bytes.data(), top_bytes.size()));
  EXPECT_EQ(0, std::memcmp(level.dxt, level_bytes.data(), level_bytes.size()));
  b->FreeDDS(1);
  EXPECT_EQ(0, std::memcmp(level.dxt, level_bytes.data(), level_bytes.size()));
}

TEST(DDSRecord, CallerMemoryStaysTheCallers) {
  Bytes bytes = ReadAll(DdsPath("ramp16_dxt1.dds"));
  DDS* d = qvLoadDDS("ignored.dds", 7, bytes.data(), int(bytes.size()));  // any nonzero flip is on
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->buffer, bytes.data());
  EXPECT_EQ(d->dxt, bytes.data() + 128);
  // Flipped in place: the first block row now holds what the last one held.
  const Bytes original = ReadAll(DdsPath("ramp16_dxt1.dds"));
  EXPECT_EQ(bytes[128], original[128 + 3 * 32]);
  qvFreeDDS(d, 0);
  EXPECT_EQ(bytes.size(), original.size());  // the vector still owns its memory
}

TEST(DDSFlat, AccessorsHandOutMembersByTag) {
  DDS* d = qvLoadDDS(DdsPath("ramp16_dxt1_mips.dds").c_str(), 0, nullptr, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qvDDSPointer(d, 1), d->buffer);
  EXPECT_EQ(qvDDSPointer(d, 9), d->dxt);
  int* const ints[] = {&d->width, &d->height, &d->depth, &d->mipmapcount, &d->pitch, &d->size};
  for (int tag = 3; tag <= 8; ++tag) EXPECT_EQ(qvDDSInt(d, tag), ints[tag - 3]) << tag;
  EXPECT_EQ(qvDDSFormatInt(d, 10), &d->format);
  EXPECT_EQ(qvDDSFormatInt(d, 11), &d->components);
  EXPECT_EQ(qvDDSFormatInt(d, 12), &d->target);
  for (int tag : {0, 1, 2, 9, 10, 13}) EXPECT_EQ(qvDDSInt(d, tag), nullptr) << tag;
  for (int tag : {0, 3, 9, 13}) EXPECT_EQ(qvDDSFormatInt(d, tag), nullptr) << tag;
  for (int tag : {0, 2, 3, 8, 10}) EXPECT_EQ(qvDDSPointer(d, tag), nullptr) << tag;
  EXPECT_EQ(qvDDSMipmap(d, 2, 0), &d->mipmaps[0]);
  EXPECT_EQ(qvDDSMipmap(d, 2, 3), &d->mipmaps[3]);
  EXPECT_EQ(qvDDSMipmap(d, 2, 4), nullptr);
  EXPECT_EQ(qvDDSMipmap(d, 2, -1), nullptr);
  EXPECT_EQ(qvDDSMipmap(d, 3, 0), nullptr);
  EXPECT_EQ(*qvDDSInt(qvDDSMipmap(d, 2, 3), 3), 1);
  qvFreeDDS(d, 1);
}

// ---- GL uploads, read back ----

class DDSUpload : public gltest::GLTest {
 protected:
  GLuint tex_ = 0;
  void TearDown() override {
    if (tex_) glDeleteTextures(1, &tex_);
    gltest::GLTest::TearDown();
  }
  void Bind(GLenum target) {
    glGenTextures(1, &tex_);
    glBindTexture(target, tex_);
  }
  static Bytes ReadRGBA(GLenum target, int level, int w, int h) {
    Bytes out(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }
  static int LevelWidth(GLenum target, int level) {
    GLint w = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
    return w;
  }
};

// Level 0 of each form, decoded by GL, against the source picture.
TEST_F(DDSUpload, EachFormMatchesItsSourcePicture) {
  const struct {
    const char* dds;
    const char* picture;
    int tol_rgb;
    int tol_alpha;  // -1: alpha must be opaque
  } cases[] = {
      {"ramp16_dxt1.dds", "ramp16.png", 8, -1},   {"ramp16a_dxt3.dds", "ramp16a.png", 8, 1},
      {"ramp16a_dxt5.dds", "ramp16a.png", 8, 20}, {"ramp16_bgr.dds", "ramp16.png", 0, -1},
      {"ramp16a_bgra.dds", "ramp16a.png", 0, 0},  {"odd6x5_bgr.dds", "odd6x5.png", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dds);
    const Picture pic = LoadPicture(c.picture);
    ASSERT_GT(pic.w, 0);
    DDS* d = DDS::LoadDDS(DdsPath(c.dds), 0, nullptr, 0);
    ASSERT_NE(d, nullptr);
    Bind(GL_TEXTURE_2D);
    d->UploadTexture2D(0);
    d->FreeDDS(1);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ASSERT_EQ(LevelWidth(GL_TEXTURE_2D, 0), pic.w);
    const Bytes got = ReadRGBA(GL_TEXTURE_2D, 0, pic.w, pic.h);
    int bad = 0;
    for (int y = 0; y < pic.h; ++y) {
      for (int x = 0; x < pic.w; ++x) {
        const unsigned char* e = pic.at(x, y);
        const unsigned char* g = &got[size_t(y * pic.w + x) * 4];
        bool ok = true;
        for (int ch = 0; ch < 3; ++ch) ok = ok && std::abs(int(g[ch]) - int(e[ch])) <= c.tol_rgb;
        ok = ok && (c.tol_alpha < 0 ? g[3] == 255 : std::abs(int(g[3]) - int(e[3])) <= c.tol_alpha);
        if (!ok && bad++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << " got " << int(g[0]) << " " << int(g[1]) << " "
                        << int(g[2]) << " " << int(g[3]) << " want " << int(e[0]) << " " << int(e[1])
                        << " " << int(e[2]) << " " << int(e[3]);
        }
      }
    }
    EXPECT_EQ(bad, 0);
    glDeleteTextures(1, &tex_);
    tex_ = 0;
  }
  // The upload leaves the unpack state at GL's defaults.
  GLint align = 0, row = -1;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row);
  EXPECT_EQ(align, 4);
  EXPECT_EQ(row, 0);
}

// With the mip flag every stored level lands as that GL level, byte for byte;
// without it level 0 alone.
TEST_F(DDSUpload, StoredLevelsUploadOnlyWithTheMipFlag) {
  for (const char* file : {"ramp16_dxt1_mips.dds", "ramp16a_dxt5_mips.dds", "ramp16a_bgra_mips.dds"}) {
    SCOPED_TRACE(file);
    DDS* d = DDS::LoadDDS(DdsPath(file), 0, nullptr, 0);
    ASSERT_NE(d, nullptr);
    Bind(GL_TEXTURE_2D);
    d->UploadTexture2D(0);
    EXPECT_EQ(LevelWidth(GL_TEXTURE_2D, 0), 16);
    EXPECT_EQ(LevelWidth(GL_TEXTURE_2D, 1), 0);
    glDeleteTextures(1, &tex_);

    Bind(GL_TEXTURE_2D);
    d->UploadTexture2D(1);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int level = 0; level <= 4; ++level) {
      const DDS& rec = level == 0 ? *d : d->mipmaps[size_t(level - 1)];
      EXPECT_EQ(LevelWidth(GL_TEXTURE_2D, level), 16 >> level);
      Bytes got(size_t(rec.size), 0);
      if (d->IsCompressed()) {
        GLint stored = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &stored);
        ASSERT_EQ(stored, rec.size);
        glGetCompressedTexImage(GL_TEXTURE_2D, level, got.data());
      } else {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, got.data());
      }
      EXPECT_EQ(0, std::memcmp(got.data(), rec.dxt, got.size())) << "level " << level;
    }
    glDeleteTextures(1, &tex_);
    tex_ = 0;
    d->FreeDDS(1);
  }
}

// A file without stored levels, uploaded with the mip flag and sampled
// through a mip-mapped minifying filter, still shows its texels.
TEST_F(DDSUpload, MipFlagWithoutStoredLevelsStillSamples) {
  for (const char* file : {"ramp16_bgr.dds", "ramp16_dxt1.dds", "odd6x5_bgr.dds"}) {
    SCOPED_TRACE(file);
    DDS* d = DDS::LoadDDS(DdsPath(file), 0, nullptr, 0);
    ASSERT_NE(d, nullptr);
    Bind(GL_TEXTURE_2D);
    DDS::TextureParameters(8);
    d->UploadTexture2D(1);
    d->FreeDDS(1);

    // An 8x8 quad (minified) drawn with the texture replacing the colour; an
    // incomplete texture would leave the magenta vertex colour.
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, gltest::kWidth, 0, gltest::kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor3f(1, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f(1, 0), glVertex2f(8, 0);
    glTexCoord2f(1, 1), glVertex2f(8, 8);
    glTexCoord2f(0, 1), glVertex2f(0, 8);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1, 1, 1);
    const gltest::Rgba p = gltest::ReadPixel(4, 4);
    EXPECT_FALSE(gltest::PixelNear(p, 255, 0, 255, 10)) << gltest::ToString(p);
    EXPECT_GT(p.r + p.g + p.b, 30) << gltest::ToString(p);
    glDeleteTextures(1, &tex_);
    tex_ = 0;
  }
}

// A rectangle cut from level 0 (and its levels), optionally flipped.
TEST_F(DDSUpload, SubImageCutsTheFrame) {
  const Picture grid = LoadPicture("grid48x32.png");
  ASSERT_EQ(grid.w, 48);
  for (const char* file : {"grid48x32_dxt1.dds", "grid48x32_bgr.dds"}) {
    for (int flip = 0; flip < 2; ++flip) {
      SCOPED_TRACE(std::string(file) + (flip ? " flipped" : ""));
      DDS* d = DDS::LoadDDS(DdsPath(file), 0, nullptr, 0);
      ASSERT_NE(d, nullptr);
      Bytes scratch(16 * 16 * 4);
      Bind(GL_TEXTURE_2D);
      d->UploadTextureSubImage2D(32, 16, 16, 16, scratch.data(), 0, GL_TEXTURE_2D, flip);
      ASSERT_EQ(LevelWidth(GL_TEXTURE_2D, 0), 16);
      const Bytes got = ReadRGBA(GL_TEXTURE_2D, 0, 16, 16);
      for (int y : {0, 7, 8, 15}) {
        const int sy = flip ? 15 - y : y;
        const unsigned char* e = grid.at(32 + 3, 16 + sy);
        const unsigned char* g = &got[size_t(y * 16 + 3) * 4];
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(g[ch], e[ch], 8) << "row " << y << " ch " << ch;
      }
      // A rectangle past the image uploads nothing.
      glDeleteTextures(1, &tex_);
      Bind(GL_TEXTURE_2D);
      d->UploadTextureSubImage2D(40, 16, 16, 16, scratch.data(), 0, GL_TEXTURE_2D, flip);
      EXPECT_EQ(LevelWidth(GL_TEXTURE_2D, 0), 0);
      glDeleteTextures(1, &tex_);
      tex_ = 0;
      d->FreeDDS(1);
    }
  }
}

TEST_F(DDSUpload, SubImageCarriesTheMatchingLevels) {
  DDS* d = DDS::LoadDDS(DdsPath("ramp16a_bgra_mips.dds"), 0, nullptr, 0);
  ASSERT_NE(d, nullptr);
  Bytes scratch(8 * 8 * 4);
  Bind(GL_TEXTURE_2D);
  d->UploadTextureSubImage2D(8, 8, 8, 8, scratch.data(), 1, GL_TEXTURE_2D, 0);
  // Levels 1..3 of an 8x8 cut are the quarter of the stored levels 1..3.
  for (int level = 1; level <= 3; ++level) {
    const int w = 8 >> level;
    ASSERT_EQ(LevelWidth(GL_TEXTURE_2D, level), w);
    const DDS& rec = d->mipmaps[size_t(level - 1)];
    Bytes got(size_t(w) * w * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, got.data());
    for (int y = 0; y < w; ++y) {
      EXPECT_EQ(0, std::memcmp(&got[size_t(y * w) * 4], rec.dxt + size_t(w + y) * rec.pitch + size_t(w) * 4,
                               size_t(w) * 4))
          << "level " << level << " row " << y;
    }
  }
  d->FreeDDS(1);
}

TEST_F(DDSUpload, CubeFacesGoToTheirTargetsInFileOrder) {
  MemRecord r(MakeCubeBgra());
  ASSERT_NE(r.dds, nullptr);
  Bind(GL_TEXTURE_CUBE_MAP);
  r.dds->UploadTextureCubeMap();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f);
    const Bytes l0 = ReadRGBA(target, 0, 4, 4);
    EXPECT_EQ(l0[0], kFaceBgr[f][2]);  // red
    EXPECT_EQ(l0[1], kFaceBgr[f][1]);
    EXPECT_EQ(l0[2], kFaceBgr[f][0]);
    const Bytes l1 = ReadRGBA(target, 1, 2, 2);
    EXPECT_EQ(l1[0], kFaceBgr[f][2] >> 1);
    EXPECT_EQ(l1[2], kFaceBgr[f][0] >> 1);
  }
}

// A cube map's top record, uploaded as a 2D image, gives face 0.
TEST_F(DDSUpload, CubeTopAs2DImageIsFaceZero) {
  MemRecord r(MakeCubeBgra());
  ASSERT_NE(r.dds, nullptr);
  Bind(GL_TEXTURE_2D);
  r.dds->UploadTexture2D(1);
  EXPECT_EQ(LevelWidth(GL_TEXTURE_2D, 1), 2);
  EXPECT_EQ(LevelWidth(GL_TEXTURE_2D, 2), 0);
  const Bytes l0 = ReadRGBA(GL_TEXTURE_2D, 0, 4, 4);
  EXPECT_EQ(l0[0], kFaceBgr[0][2]);
  EXPECT_EQ(l0[2], kFaceBgr[0][0]);
}

}  // namespace
