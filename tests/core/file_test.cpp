// File handle: typed round trips, text lines, positions, reads past the end
// and the error lines of the openers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Each test runs in a fresh directory of its own, so relative names work.
class FileTest : public ::testing::Test {
 protected:
  // Builds a folder name from the process id and the test's name, so two runs of this binary and
  // two tests never share files. It removes any leftover copy first, then makes the folder the
  // working directory. File::resource_dir is static state on File, so it is cleared here;
  // otherwise a folder remembered in one test would carry into the next.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("lb_file_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    File::resource_dir.clear();
  }
  // Steps back into the saved directory before deleting the test folder, so the process is never
  // left inside a removed directory.
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    File::resource_dir.clear();
  }

  // Writes in binary mode so that no newline translation changes the bytes under test. Parent
  // folders are created for names such as "textures/wall.png". The ofstream is a temporary, so it
  // is flushed and closed when the statement ends, before any File opener reads the file.
  static void Put(const std::string& name, const Bytes& bytes) {
    const fs::path p(name);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The bytes are copied from the std::string, so embedded zero bytes survive as long as the
  // string was built with an explicit length.
  static void Put(const std::string& name, const std::string& text) {
    Put(name, Bytes(text.begin(), text.end()));
  }
  // Reads the whole file raw through istreambuf_iterator. A missing file yields an empty vector.
  static Bytes Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path old_cwd_, dir_;
};

}  // namespace

// Checks the exact bytes on disk and then reads them back in the same order. The table shows
// little-endian order: -1234 is 0xFB2E as a 16-bit value and is stored as 0x2E, 0xFB. WriteLong
// writes eight bytes.
TEST_F(FileTest, TypedValuesRoundTripLittleEndian) {
  File* w = File::WriteFile("values.bin");
  ASSERT_NE(w, nullptr);
  w->WriteByte(-5);
  w->WriteShort(-1234);
  w->WriteInt(-123456789);
  w->WriteFloat(3.5f);
  w->WriteLong(77);
  w->WriteString(std::string("hi\0there", 8));  // stops at the zero
  w->WriteLine(std::string("a\0b", 3));         // every character, then CR LF
  w->CloseFile();

  const Bytes want = {0xFB,                          // byte -5
                      0x2E, 0xFB,                    // short -1234
                      0xEB, 0x32, 0xA4, 0xF8,        // int -123456789
                      0x00, 0x00, 0x60, 0x40,        // float 3.5
                      77, 0, 0, 0, 0, 0, 0, 0,       // long 77
                      'h', 'i',                      // string
                      'a', 0, 'b', '\r', '\n'};      // line
  EXPECT_EQ(Get("values.bin"), want);

  File* r = File::ReadFile("values.bin");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReadByte(), -5);
  EXPECT_EQ(r->ReadShort(), -1234);
  EXPECT_EQ(r->ReadInt(), -123456789);
  EXPECT_EQ(r->ReadFloat(), 3.5f);
  EXPECT_EQ(r->ReadLong(), 77);
  // WriteString wrote no length prefix here, only "hi", so ReadString cannot be used to read it
  // back. The two bytes are taken raw with Read(buffer, item size 1, 2 items), which returns the
  // number of whole items read.
  char hi[2];
  EXPECT_EQ(r->Read(hi, 1, 2), 2);
  EXPECT_EQ(std::string(hi, 2), "hi");
  EXPECT_EQ(r->ReadLine(), "ab");  // the zero byte is dropped
  // The CR LF consumed the last bytes, so Eof is already non-zero without a further failed read.
  EXPECT_NE(r->Eof(), 0);
  r->CloseFile();
}

// The value comes from the first four bytes only (1), and the 0xFF bytes are skipped over, not
// combined into the result. The position still advances by eight.
TEST_F(FileTest, ReadLongUsesTheFirstFourBytes) {
  Put("long.bin", Bytes{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  File* f = File::ReadFile("long.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ReadLong(), 1);
  EXPECT_EQ(f->FilePos(), 8);
  f->CloseFile();
}

// Each case holds fewer bytes than its type needs. The partial read must give 0, not a value built
// from the bytes that were present, and Eof must be set.
TEST_F(FileTest, NumbersPastTheEndReadAsZero) {
  struct Case {
    const char* what;
    Bytes bytes;
    // A plain function pointer is enough, because the captureless lambdas below convert to it. The
    // float case is scaled by 1000 before the int cast, so a small non-zero result would not
    // truncate to 0 and pass.
    int (*read)(File*);
  };
  const Case cases[] = {
      {"byte of nothing", {}, [](File* f) { return static_cast<int>(f->ReadByte()); }},
      {"short of one byte", {0x7F}, [](File* f) { return static_cast<int>(f->ReadShort()); }},
      {"int of three bytes", {1, 2, 3}, [](File* f) { return f->ReadInt(); }},
      {"float of two bytes", {0x00, 0x40}, [](File* f) { return static_cast<int>(f->ReadFloat() * 1000); }},
      {"long of five bytes", {9, 0, 0, 0, 0}, [](File* f) { return f->ReadLong(); }},
  };
  for (const Case& c : cases) {
    // All cases reuse one name, and Put truncates the file each time.
    Put("short.bin", c.bytes);
    File* f = File::ReadFile("short.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c.read(f), 0) << c.what;
    EXPECT_NE(f->Eof(), 0) << c.what;
    f->CloseFile();
  }
}

// The length is a four-byte little-endian prefix. The cases show that a line feed ends the string
// early and stays in the result, leaving the rest unread ("a\n" with length 5, next byte 'b'). A
// zero byte ends the text, but the full length is still consumed: length 3 over 'a', 0, 'b' gives
// "a", and the next byte is 'y'. A negative length reads no data bytes.
TEST_F(FileTest, ReadStringTakesALengthAndStopsAtLineEndsAndZeros) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string want;
    int next;  // the byte read after the string, -1 for none (0 from ReadByte)
  };
  const Case cases[] = {
      {"exact length", {4, 0, 0, 0, 'a', 'b', 'c', 'd', 'x'}, "abcd", 'x'},
      {"stops after a line feed", {5, 0, 0, 0, 'a', '\n', 'b', 'c', 'd'}, "a\n", 'b'},
      {"ends at a zero byte", {3, 0, 0, 0, 'a', 0, 'b', 'y'}, "a", 'y'},
      {"zero length", {0, 0, 0, 0, 'z'}, "", 'z'},
      {"length past the end reads to the end", {100, 0, 0, 0, 'a', 'b'}, "ab", -1},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'q'}, "q", -1},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, "", 'a'},
      {"truncated length", {2, 0}, "", -1},
      {"nothing at all", {}, "", -1},
  };
  for (const Case& c : cases) {
    Put("str.bin", c.bytes);
    File* f = File::ReadFile("str.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ReadString(), c.want) << c.what;
    // A negative next means the string should have run to the end. ReadByte would also return 0
    // there, so Eof is checked instead.
    if (c.next < 0) {
      EXPECT_NE(f->Eof(), 0) << c.what;
    } else {
      EXPECT_EQ(f->ReadByte(), c.next) << c.what;
    }
    f->CloseFile();
  }
}

// Lines are collected by reading until Eof. The cases show that LF, CR LF and LF CR each end one
// line. A CR before CR LF yields an extra empty line ("a\r\r\nb" gives "a", "", "b"). A final CR
// adds no empty line, and zero bytes vanish from the text.
TEST_F(FileTest, ReadLineSplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd", {"ab", "cd"}},
      {"two LFs end one line", "a\n\nb", {"a", "b"}},
      {"LF CR", "a\n\rb\n", {"a", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"zero byte dropped", std::string("x\0y\nz", 5), {"xy", "z"}},
      {"empty first line", "\r\nq", {"", "q"}},
      {"final CR", "last\r", {"last"}},
  };
  for (const Case& c : cases) {
    Put("lines.txt", c.bytes);
    File* f = File::ReadFile("lines.txt");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    while (!f->Eof()) got.push_back(f->ReadLine());
    EXPECT_EQ(got, c.lines) << c.what;
    // Once the end is reached, ReadLine returns an empty string rather than failing.
    EXPECT_EQ(f->ReadLine(), "") << c.what;  // nothing left
    f->CloseFile();
  }
}

// FileSize, FilePos and Eof are queries: asking them between reads must leave the position where
// SeekFile put it.
TEST_F(FileTest, PositionSizeAndEofDoNotMoveTheFile) {
  Put("pos.bin", Bytes{10, 20, 30, 40, 50});
  File* f = File::ReadFile("pos.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FileSize(), 5);
  EXPECT_EQ(f->FilePos(), 0);
  EXPECT_EQ(f->SeekFile(3), 0);
  EXPECT_EQ(f->FilePos(), 3);
  EXPECT_EQ(f->Eof(), 0);
  EXPECT_EQ(f->FilePos(), 3);
  EXPECT_EQ(f->FileSize(), 5);
  EXPECT_EQ(f->FilePos(), 3);
  EXPECT_EQ(f->ReadByte(), 40);
  EXPECT_EQ(f->Eof(), 0);
  EXPECT_EQ(f->ReadByte(), 50);
  // Eof turns non-zero as soon as the position reaches the size, with no further read attempted.
  EXPECT_NE(f->Eof(), 0);  // right after the last byte
  EXPECT_EQ(f->FilePos(), 5);
  // Seeking back after the end was hit reads again.
  EXPECT_EQ(f->SeekFile(1), 0);
  EXPECT_EQ(f->ReadByte(), 20);

  // Read answers whole items only.
  EXPECT_EQ(f->SeekFile(0), 0);
  unsigned char buf[12] = {};
  // Six 2-byte items need 12 bytes, but only 5 exist. Two whole items (4 bytes) fit, so Read
  // returns 2, and buf[3] holds the fourth byte, 40.
  EXPECT_EQ(f->Read(buf, 2, 6), 2);
  EXPECT_EQ(buf[3], 40);
  // An item size of 0 reads no items.
  EXPECT_EQ(f->Read(buf, 0, 4), 0);
  f->CloseFile();
}

// A size an int cannot hold is not cut to its low bytes (the files are
// sparse: they take no disk space).
TEST_F(FileTest, SizeAnIntCannotHoldIsUnknown) {
  // resize_file extends the three-byte file to each size. 2147483647 is the largest int and comes
  // back unchanged. 2^31 gives -1. 2^32 + 3 also gives -1, although its low 32 bits would read as
  // 3, the file's original size.
  Put("big.bin", Bytes{1, 2, 3});
  struct Case {
    std::uintmax_t size;
    int want;
  };
  const Case cases[] = {{2147483647u, 2147483647},
                        {2147483648u, -1},
                        {(std::uintmax_t{1} << 32) + 3, -1}};
  for (const Case& c : cases) {
    fs::resize_file("big.bin", c.size);
    File* f = File::ReadFile("big.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileSize(), c.want) << c.size;
    EXPECT_EQ(f->FilePos(), 0);
    f->CloseFile();
  }
}

// A name that exists as given is returned with slashes normalised. Otherwise only the part after
// the last slash is tried, inside resource_dir, or bare when no folder is remembered. A miss
// prints the tried path and returns "". The steps share resource_dir, so their order matters: step
// three remembers "models", and the later steps rely on it.
TEST_F(FileTest, ResourcePathsFallBackToTheRememberedFolder) {
  Put("textures/wall.png", "png");
  Put("models/level.b3d", "b3d");
  Put("models/wall.png", "png");
  Put("models/stone.png", "png");
  fs::create_directories("models/sub");

  struct Step {
    const char* what;
    std::string open_model;  // opened with ReadResourceFile first, when not empty
    std::string name;
    std::string want;
    std::string output;
  };
  const Step steps[] = {
      {"backslashes become slashes", "", "textures\\wall.png", "textures/wall.png", ""},
      {"missing with no folder: the bare name is tried", "", "art/stone.png", "",
       "Error: Can't Find Resource File Path 'stone.png'\n"},
      {"found in the model's folder", "models/level.b3d", "C:/art/wall.png", "models/wall.png", ""},
      {"a name without a slash keeps the folder", "level.b3d", "C:\\art\\stone.png", "models/stone.png", ""},
      {"missing in the model's folder", "", "C:/art/brick.png", "", "Error: Can't Find Resource File Path 'models/brick.png'\n"},
      {"a folder is not a file", "", "x/sub", "", "Error: Can't Find Resource File Path 'models/sub'\n"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (!s.open_model.empty()) {
      // "level.b3d" does not exist at the top: opening fails but the folder stays.
      ::testing::internal::CaptureStdout();
      // The opener's own messages are captured and discarded, since this test checks only the
      // output of ResourceFilePath.
      File* f = File::ReadResourceFile(s.open_model);
      ::testing::internal::GetCapturedStdout();
      // The open can fail (the "level.b3d" step does), so the result is checked for null before it
      // is closed.
      if (f != nullptr) f->CloseFile();
      EXPECT_EQ(File::resource_dir, "models");
    }
    ::testing::internal::CaptureStdout();
    const std::string got = File::ResourceFilePath(s.name);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), s.output);
    EXPECT_EQ(got, s.want);
  }
}

// ReadResourceFile and WriteFile print one error line per failure, while ReadFile fails silently.
// An empty resource name prints two lines: one for the missing name and one for the failed open.
TEST_F(FileTest, OpenersReportFailuresOnTheirOwnLines) {
  Put("data/model.x", "xof ");
  struct Case {
    const char* what;
    std::function<File*()> open;
    bool opens;
    std::string output;
  };
  const Case cases[] = {
      {"resource file", [] { return File::ReadResourceFile("data\\model.x"); }, true, ""},
      {"missing resource file", [] { return File::ReadResourceFile("data/none.x"); }, false,
       "Error: Can't Find Resource File: data/none.x\n"},
      {"empty resource name", [] { return File::ReadResourceFile(""); }, false,
       "Error: No Filename: \nError: Can't Find Resource File: \n"},
      {"missing plain file is silent", [] { return File::ReadFile("none.bin"); }, false, ""},
      {"a folder does not open", [] { return File::ReadFile("data"); }, false, ""},
      {"unwritable file", [] { return File::WriteFile("nodir/out.bin"); }, false,
       "Error: Can't Write File 'nodir/out.bin'\n"},
      {"writable file", [] { return File::WriteFile("out.bin"); }, true, ""},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    File* f = c.open();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.what;
    EXPECT_EQ(f != nullptr, c.opens) << c.what;
    if (f != nullptr) f->CloseFile();
  }
  // Both "data\\model.x" and "data/none.x" leave "data" as the remembered folder. The empty name
  // that follows does not clear it.
  EXPECT_EQ(File::resource_dir, "data");  // from the last name with a slash
  // WriteFile creates the file on open, even though nothing is written to it.
  EXPECT_TRUE(fs::exists("out.bin"));
}
