// Pixmaps: byte layouts of the six formats, pitch, conversion, copying,
// resizing, refused sizes, and the order of the loader chain.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/pixmap.h"

namespace {

using namespace toolkit;
using Bytes = std::vector<uint8_t>;

// One pixel A=0x80 R=0x10 G=0x20 B=0x30 written into each format: the bytes it
// leaves and the value it reads back as.
TEST(PixmapTest, PixelValuesAcrossFormats) {
  struct Case {
    int format;
    Bytes bytes;
    uint32_t read_back;
  };
  const uint32_t value = 0x80102030u;
  // Each case gives the bytes the value leaves in that format and what it reads back as; formats
  // without alpha read back as opaque.
  const Case cases[] = {
      {PF_I8, {0x20}, 0xFF202020u},  // (0x10 + 0x20 + 0x30) / 3
      {PF_A8, {0x80}, 0x80000000u},
      {PF_BGR888, {0x30, 0x20, 0x10}, 0xFF102030u},
      {PF_RGB888, {0x10, 0x20, 0x30}, 0xFF102030u},
      {PF_BGRA8888, {0x30, 0x20, 0x10, 0x80}, 0x80102030u},
      {PF_RGBA8888, {0x10, 0x20, 0x30, 0x80}, 0x80102030u},
  };
  for (const Case& c : cases) {
    PixmapPtr p = CreatePixmap(3, 2, c.format);
    ASSERT_NE(p, nullptr) << c.format;
    p->WritePixel(1, 1, value);
    // Pixel (1, 1) starts one pitch into the buffer plus one pixel's bytes.
    const uint8_t* at = p->Pixels() + p->Pitch() + BytesPerPixel(c.format);
    EXPECT_EQ(Bytes(at, at + c.bytes.size()), c.bytes) << "format " << c.format;
    EXPECT_EQ(p->ReadPixel(1, 1), c.read_back) << "format " << c.format;
    // Alpha is masked out, because formats without alpha read back 0xFF there even for zero bytes.
    EXPECT_EQ(p->ReadPixel(0, 0) & 0x00FFFFFFu, 0u) << "neighbours untouched";
    // Reading from bytes put there directly.
    PixmapPtr q = CreatePixmap(1, 1, c.format);
    std::memcpy(q->Pixels(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(q->ReadPixel(0, 0), c.read_back) << "format " << c.format;
  }
}

// Pitch is width times bytes per pixel, rounded up to the alignment: 5*3 = 15 becomes 16 at 4,
// stays 15 at 3, 3 grey bytes become 4, 2*4 = 8 becomes 16 at 16, and width 0 gives 0. ByteSize is
// pitch times the 3 rows.
TEST(PixmapTest, PitchFollowsTheRowAlignment) {
  struct Case {
    int width, format, align, pitch;
  };
  const Case cases[] = {{5, PF_RGB888, 4, 16}, {5, PF_RGB888, 1, 15}, {5, PF_RGB888, 3, 15},
                        {3, PF_I8, 4, 4},      {3, PF_I8, 1, 3},      {2, PF_RGBA8888, 16, 16},
                        {0, PF_RGBA8888, 4, 0}};
  for (const Case& c : cases) {
    PixmapPtr p = CreatePixmap(c.width, 3, c.format, c.align);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Pitch(), c.pitch) << c.width << " " << c.format << " " << c.align;
    EXPECT_EQ(p->ByteSize(), static_cast<size_t>(c.pitch) * 3);
  }
}

// Format codes 0 and 7 fall outside the six formats. 65536 squared times 4 bytes is 16 GiB, and
// 0x7fffffff times 4 overflows an int; both must be refused rather than allocated.
TEST(PixmapTest, RefusesImpossibleSizes) {
  EXPECT_EQ(CreatePixmap(4, 4, 0), nullptr);
  EXPECT_EQ(CreatePixmap(4, 4, 7), nullptr);
  EXPECT_EQ(CreatePixmap(-1, 4, PF_I8), nullptr);
  EXPECT_EQ(CreatePixmap(4, 4, PF_I8, 0), nullptr);
  EXPECT_EQ(CreatePixmap(65536, 65536, PF_RGBA8888), nullptr) << "16 GiB must be refused";
  EXPECT_EQ(CreatePixmap(0x7fffffff, 1, PF_RGBA8888), nullptr);
}

// Writes outside the 2x2 area change nothing, and reads outside it give 0 rather than the edge
// pixel.
TEST(PixmapTest, OutsideReadsZeroAndWritesNothing) {
  PixmapPtr p = CreatePixmap(2, 2, PF_RGBA8888);
  p->Clear(0xFFFFFFFFu);
  p->WritePixel(-1, 0, 0);
  p->WritePixel(2, 0, 0);
  p->WritePixel(0, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(p->ReadPixel(x, y), 0xFFFFFFFFu);
  EXPECT_EQ(p->ReadPixel(2, 0), 0u);
  EXPECT_EQ(p->ReadPixel(0, -1), 0u);
}

TEST(PixmapTest, ConvertAndCopyKeepThePixels) {
  // Alignment 1 means no padding. Worked value: at (2, 1) alpha is 0x40*3 = 0xC0 and colour is
  // 0x010203*34 = 0x224466, giving 0xC0224466.
  PixmapPtr src = CreatePixmap(3, 2, PF_BGRA8888, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src->WritePixel(x, y, 0x40000000u * (x + 1) + 0x010203u * (y + 1) * 17);
  for (int format : {PF_RGBA8888, PF_BGRA8888}) {
    PixmapPtr c = ConvertPixmap(*src, format);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Format(), format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(c->ReadPixel(x, y), src->ReadPixel(x, y));
  }
  PixmapPtr rgb = ConvertPixmap(*src, PF_RGB888);
  // RGB has no alpha, so the pixel reads back with the same colour and an opaque top byte:
  // 0xFF224466.
  EXPECT_EQ(rgb->ReadPixel(2, 1), 0xFF000000u | (src->ReadPixel(2, 1) & 0xFFFFFFu));
  PixmapPtr copy = CopyPixmap(*src);
  // A copy keeps the pitch, and every byte of the buffer matches.
  EXPECT_EQ(copy->Pitch(), src->Pitch());
  EXPECT_EQ(Bytes(copy->Pixels(), copy->Pixels() + copy->ByteSize()),
            Bytes(src->Pixels(), src->Pixels() + src->ByteSize()));
  copy->WritePixel(0, 0, 0);
  EXPECT_NE(src->ReadPixel(0, 0), 0u) << "a copy owns its pixels";
}

// Column x of the wider image samples source position x/2 - 0.25, clamped to the edges: column 1
// gives 0.25 and column 2 gives 0.75 of the way to red (about 64 and 191), while columns 0 and 3
// get the edge colours.
TEST(PixmapTest, ResizeSamplesBilinearly) {
  PixmapPtr src = CreatePixmap(2, 1, PF_RGBA8888);
  src->WritePixel(0, 0, 0xFF000000u);
  src->WritePixel(1, 0, 0xFFFF0000u);
  PixmapPtr big = ResizePixmap(*src, 4, 2);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Width(), 4);
  EXPECT_EQ(big->Height(), 2);
  EXPECT_EQ(big->Format(), PF_RGBA8888);
  const int reds[4] = {0, 64, 191, 255};  // source centres at 0.5 and 2.5 of 4
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(static_cast<int>((big->ReadPixel(x, 1) >> 16) & 255), reds[x], 1) << x;
    EXPECT_EQ(big->ReadPixel(x, 0), big->ReadPixel(x, 1));
  }
  // Resizing to the same size returns the pixels exactly.
  PixmapPtr same = ResizePixmap(*src, 2, 1);
  EXPECT_EQ(same->ReadPixel(1, 0), 0xFFFF0000u);
}

// A loader that records that it was asked and where the stream stood.
class SpyLoader : public PixmapLoader {
 public:
  // kThrow stands for a loader that ran out of bytes; kThrowOther is any other failure.
  enum Answer { kNull, kThrow, kPixmap, kThrowOther };
  SpyLoader(std::vector<std::string>* log, std::string name, Answer answer)
      : log_(log), name_(std::move(name)), answer_(answer) {}
  // Logs its name with the stream position before it reads, so the chain tests can see which
  // loaders were asked, in what order and from where.
  PixmapPtr LoadPixmap(Stream& stream) override {
    log_->push_back(name_ + "@" + std::to_string(stream.Pos()));
    stream.ReadByte();  // moves the stream on, as a real decoder would
    switch (answer_) {
      case kNull: return nullptr;
      case kThrow: throw StreamError("spy ran out of bytes");
      case kThrowOther: throw std::logic_error("not a stream error");
      case kPixmap: break;
    }
    return CreatePixmap(1, 1, PF_I8);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  Answer answer_;
};

// The loader chain is global, so TearDown removes every spy added here, keeping them out of other
// tests.
class LoaderChainTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& l : added_) RemovePixmapLoader(l.get());
  }
  void Add(std::string name, SpyLoader::Answer answer) {
    added_.push_back(std::make_shared<SpyLoader>(&log_, std::move(name), answer));
    AddPixmapLoader(added_.back());
  }
  std::vector<std::string> log_;
  std::vector<PixmapLoaderPtr> added_;
};

// Three spies are added, the last one to refuse. Each loader logs "@2", so the chain puts the
// stream back at its position on entry (2, not 0) before asking the next loader; a null result and
// a StreamError both pass on to the next loader.
TEST_F(LoaderChainTest, NewestFirstEachFromTheStartAndFallsThrough) {
  const size_t before = PixmapLoaders().size();
  Add("decodes", SpyLoader::kPixmap);
  Add("runs_out", SpyLoader::kThrow);
  Add("refuses", SpyLoader::kNull);
  const auto chain = PixmapLoaders();
  ASSERT_EQ(chain.size(), before + 3);
  EXPECT_EQ(chain[0], added_[2]);
  EXPECT_EQ(chain[2], added_[0]);

  StreamPtr s = CreateRamStream(Bytes{9, 9, 9, 9, 9, 9});
  s->Seek(2);
  PixmapPtr p = LoadPixmap(*s);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"refuses@2", "runs_out@2", "decodes@2"}));
}

// With both spies failing, null can only come back if the loaders outside this test also refuse
// these three bytes. Newest first means runs_out is asked before refuses.
TEST_F(LoaderChainTest, NoLoaderDecodesGivesNullAndOtherErrorsPassUp) {
  Add("refuses", SpyLoader::kNull);
  Add("runs_out", SpyLoader::kThrow);
  StreamPtr s = CreateRamStream(Bytes{1, 2, 3});
  // Whatever loaders the program holds besides the spies refuse these bytes.
  EXPECT_EQ(LoadPixmap(*s), nullptr);
  EXPECT_EQ(log_[0], "runs_out@0");
  EXPECT_EQ(log_[1], "refuses@0");

  Add("other", SpyLoader::kThrowOther);
  s->Seek(0);
  // An exception other than StreamError leaves LoadPixmap instead of moving on to the next loader.
  EXPECT_THROW(LoadPixmap(*s), std::logic_error) << "only StreamError is a refusal";

  // A path that cannot be opened gives null, not an exception.
  EXPECT_EQ(LoadPixmap(std::string("no/such/file.png")), nullptr);
}

}  // namespace
