// Streams: how files open, little-endian values, StreamError at every
// truncation, RAM streams, copying and file types.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "tests/toolkit/temp_dir.h"
#include "toolkit/stream.h"

namespace {

using namespace toolkit;
using Bytes = std::vector<uint8_t>;

class StreamTest : public tktest::TempDirTest {};

TEST_F(StreamTest, OpenersCreateTruncateOrLeaveFilesAsTheySay) {
  // Neither opener creates a file that is missing.
  EXPECT_EQ(ReadFile("missing.bin"), nullptr);
  EXPECT_EQ(OpenFile("missing.bin"), nullptr);
  EXPECT_FALSE(std::filesystem::exists("missing.bin")) << "read-write open must not create";

  WriteBytes("data.bin", {1, 2, 3, 4, 5});
  {
    StreamPtr rw = OpenFile("data.bin");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->Size(), 5) << "read-write open must not truncate";
    EXPECT_EQ(rw->ReadByte(), 1);
    rw->WriteByte(9);  // overwrites the second byte in place
    EXPECT_EQ(rw->ReadByte(), 3) << "a read after a write continues after it";
    // Seek(5) is the end of the file, so the write appends: the short goes out little-endian as 7,
    // 8 and the size becomes 7.
    rw->Seek(5);
    rw->WriteShort(0x0807);
    EXPECT_EQ(rw->Size(), 7);
  }
  // The stream was destroyed at the end of the block above, so its writes are in the file by now.
  EXPECT_EQ(ReadBytes("data.bin"), (Bytes{1, 9, 3, 4, 5, 7, 8}));

  {
    StreamPtr w = WriteFile("data.bin");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size(), 0) << "write open truncates";
    uint8_t b;
    // Reading a write-only stream returns 0 bytes without throwing; WriteByte on a read-only
    // stream, by contrast, throws.
    EXPECT_EQ(w->Read(&b, 1), 0u) << "a write-only stream reads nothing";
    w->WriteString("ab");
  }
  EXPECT_EQ(ReadBytes("data.bin"), (Bytes{'a', 'b'}));

  StreamPtr r = ReadFile("data.bin");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Write("x", 1), 0u) << "a read-only stream writes nothing";
  EXPECT_THROW(r->WriteByte(1), StreamError);

  std::filesystem::create_directory("folder");
  // A folder opens neither for reading nor for read-write.
  EXPECT_EQ(ReadFile("folder"), nullptr);
  EXPECT_EQ(OpenFile("folder"), nullptr);
}

TEST_F(StreamTest, ValuesAreLittleEndianBothWays) {
  {
    StreamPtr w = WriteFile("v.bin");
    ASSERT_NE(w, nullptr);
    w->WriteByte(0xAB);
    w->WriteShort(0xBEEF);
    w->WriteInt(-2);
    w->WriteLong(0x0102030405060708LL);
    w->WriteFloat(1.5f);
    w->WriteLine("hi");
  }
  const Bytes bytes = ReadBytes("v.bin");
  // Little-endian layout: 0xBEEF becomes EF BE, -2 becomes FE FF FF FF, the float 1.5 (0x3FC00000)
  // becomes 00 00 C0 3F, and WriteLine ends the line with \r\n.
  const Bytes expected = {0xAB, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1,
                          0x00, 0x00, 0xC0, 0x3F, 'h', 'i', '\r', '\n'};
  EXPECT_EQ(bytes, expected);

  StreamPtr r = ReadFile("v.bin");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReadByte(), 0xAB);
  EXPECT_EQ(r->ReadShort(), 0xBEEF);
  EXPECT_EQ(r->ReadInt(), -2);
  EXPECT_EQ(r->ReadLong(), 0x0102030405060708LL);
  EXPECT_EQ(r->ReadFloat(), 1.5f);
  // ReadString takes exactly the count asked for, line end included, which leaves the stream at
  // its end.
  EXPECT_EQ(r->ReadString(4), std::string("hi\r\n"));
  EXPECT_TRUE(r->Eof());
}

// Every read of the reader, tried at every length the data could be cut to:
// a read that is short of bytes throws, one that fits does not.
TEST_F(StreamTest, EveryTruncationThrowsStreamError) {
  // size is how many bytes the read consumes; it fits only in data at least that long.
  struct Reader {
    const char* name;
    size_t size;
    std::function<void(Stream&)> read;
  };
  const std::vector<Reader> readers = {
      {"byte", 1, [](Stream& s) { s.ReadByte(); }},
      {"short", 2, [](Stream& s) { s.ReadShort(); }},
      {"int", 4, [](Stream& s) { s.ReadInt(); }},
      {"long", 8, [](Stream& s) { s.ReadLong(); }},
      {"float", 4, [](Stream& s) { s.ReadFloat(); }},
      {"text", 5, [](Stream& s) { s.ReadString(5); }},
  };
  const Bytes full = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const auto& reader : readers) {
    // Lengths go from 0 up to the full 9 bytes, and each is tried once as a file and once as a RAM
    // stream.
    for (size_t len = 0; len <= full.size(); ++len) {
      for (int kind = 0; kind < 2; ++kind) {  // a file and a RAM stream
        Bytes data(full.begin(), full.begin() + static_cast<long>(len));
        StreamPtr s;
        if (kind == 0) {
          WriteBytes("cut.bin", data);
          s = ReadFile("cut.bin");
        } else {
          s = CreateRamStream(data);
        }
        ASSERT_NE(s, nullptr);
        const bool fits = reader.size <= len;
        if (fits) {
          EXPECT_NO_THROW(reader.read(*s)) << reader.name << " len " << len;
          // A successful read leaves the position exactly past the bytes it used.
          EXPECT_EQ(s->Pos(), static_cast<long long>(reader.size));
        } else {
          EXPECT_THROW(reader.read(*s), StreamError) << reader.name << " len " << len;
        }
      }
    }
  }
}

TEST_F(StreamTest, HugeTextLengthThrowsWithoutAllocating) {
  StreamPtr s = CreateRamStream(Bytes{1, 2, 3});
  // A length near half the size_t range has to throw before any buffer is made, leaving the
  // position at 0.
  EXPECT_THROW(s->ReadString(std::numeric_limits<size_t>::max() / 2), StreamError);
  EXPECT_EQ(s->Pos(), 0);
}

TEST_F(StreamTest, SeekClampsAndLargeReadsCrossTheBuffer) {
  Bytes big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
  WriteBytes("big.bin", big);
  StreamPtr s = ReadFile("big.bin");
  ASSERT_NE(s, nullptr);
  // Seek clamps to the range 0 to size and returns the position it reached.
  EXPECT_EQ(s->Seek(-5), 0);
  EXPECT_EQ(s->Seek(200000), 100000);
  EXPECT_TRUE(s->Eof());
  // Small reads, then a large one that spans the internal buffer, then small again.
  s->Seek(10);
  Bytes got(3);
  s->ReadBytes(got.data(), 3);
  Bytes large(50000);
  s->ReadBytes(large.data(), large.size());
  EXPECT_TRUE(std::equal(large.begin(), large.end(), big.begin() + 13));
  EXPECT_EQ(s->ReadByte(), big[50013]);
  s->Seek(99999);
  EXPECT_EQ(s->ReadByte(), big[99999]);
  // Position 100000 is the end, so one more byte throws.
  EXPECT_THROW(s->ReadByte(), StreamError);
  s->Close();
  // After Close, Read returns 0.
  EXPECT_EQ(s->Read(got.data(), 1), 0u);
}

TEST_F(StreamTest, RamStreamStaysInsideItsMemory) {
  uint8_t mem[6] = {0, 0, 0, 0, 0xEE, 0xEE};
  // The stream covers only the first 4 of the 6 bytes; the two 0xEE bytes show whether anything is
  // written past it.
  StreamPtr s = CreateRamStream(mem, 4, true, true);
  s->WriteShort(0x0201);
  EXPECT_EQ(s->Write("abcd", 4), 2u) << "writes stop at the end; the stream does not grow";
  EXPECT_EQ(s->Size(), 4);
  EXPECT_EQ(mem[4], 0xEE);
  s->Seek(0);
  // Bytes 01 02 'a' 'b' read little-endian give 0x62610201, since 'a' is 0x61 and 'b' is 0x62.
  EXPECT_EQ(s->ReadInt(), 0x62610201);
  EXPECT_THROW(s->ReadByte(), StreamError);

  // The third argument allows reading and the fourth writing.
  StreamPtr ro = CreateRamStream(mem, 4, true, false);
  EXPECT_EQ(ro->Write("z", 1), 0u);
  StreamPtr wo = CreateRamStream(mem, 4, false, true);
  EXPECT_THROW(wo->ReadByte(), StreamError);
}

// A stream that records the sizes asked of it.
class SpyStream final : public Stream {
 public:
  // Reads come from a RAM stream of the given size filled with 7s, and each size asked of Read is
  // recorded in asked.
  explicit SpyStream(size_t size) : inner_(CreateRamStream(Bytes(size, 7))) {}
  long long Pos() const override { return inner_->Pos(); }
  long long Size() const override { return inner_->Size(); }
  long long Seek(long long pos) override { return inner_->Seek(pos); }
  size_t Read(void* b, size_t n) override {
    asked.push_back(n);
    return inner_->Read(b, n);
  }
  // Writes are refused, so a SpyStream serves only as a source.
  size_t Write(const void*, size_t) override { return 0; }
  void Close() override {}
  std::vector<size_t> asked;

 private:
  StreamPtr inner_;
};

TEST_F(StreamTest, CopyStreamMovesEverythingIn4KiBSteps) {
  SpyStream from(10000);
  from.Seek(100);
  Bytes out(20000, 0);
  StreamPtr to = CreateRamStream(out.data(), out.size(), false, true);
  // Copying from position 100 of 10000 moves 9900 bytes and returns that count.
  EXPECT_EQ(CopyStream(from, *to), 9900);
  EXPECT_EQ(to->Pos(), 9900);
  // The byte after the copied range stays 0, so nothing was written past it.
  EXPECT_EQ(out[9899], 7);
  EXPECT_EQ(out[9900], 0);
  // Every request is a full 4096 bytes, including the last one, which gets fewer back.
  for (size_t n : from.asked) EXPECT_EQ(n, 4096u);

  // The target filling up is an error, not a silent short copy.
  SpyStream again(10000);
  Bytes small(100);
  StreamPtr tiny = CreateRamStream(small.data(), small.size(), false, true);
  // 10000 bytes do not fit the 100-byte target, so CopyStream throws.
  EXPECT_THROW(CopyStream(again, *tiny), StreamError);

  SpyStream src(50);
  StreamPtr sink = CreateRamStream(out.data(), out.size(), false, true);
  // CopyBytes moves exactly the count given; once the 50-byte source is used up, asking for one
  // more byte throws.
  EXPECT_NO_THROW(CopyBytes(src, *sink, 50));
  EXPECT_THROW(CopyBytes(src, *sink, 1), StreamError);
}

TEST_F(StreamTest, FileTypeTellsNothingFileAndFolder) {
  WriteBytes("f.txt", {1});
  std::filesystem::create_directory("d");
  EXPECT_EQ(FileType("f.txt"), FILETYPE_FILE);
  EXPECT_EQ(FileType("d"), FILETYPE_DIR);
  EXPECT_EQ(FileType("nothing"), FILETYPE_NONE);
  // An empty path reads as nothing, the same as a missing file.
  EXPECT_EQ(FileType(""), FILETYPE_NONE);
}

}  // namespace
