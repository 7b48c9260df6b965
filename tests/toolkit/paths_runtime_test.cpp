// Path helpers and the runtime: splitting paths, the working directory,
// numbers as text, degree maths, lower case, the debug log and start-up.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>

#include "tests/toolkit/temp_dir.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"

namespace {

using namespace toolkit;

TEST(PathsTest, SplitsOnBothSeparators) {
  struct Case {
    const char* path;
    const char* ext;
    const char* dir;
    const char* bare;
  };
  const Case cases[] = {
      {"models/car.b3d", "b3d", "models", "car.b3d"},
      {"models\\car.b3d", "b3d", "models", "car.b3d"},
      {"a/b\\c.tar.gz", "gz", "a/b", "c.tar.gz"},
      {"car.b3d", "b3d", "", "car.b3d"},
      {"dir.d/noext", "", "dir.d", "noext"},
      {"dir/", "", "dir", ""},
      {"/abs/file.TGA", "TGA", "/abs", "file.TGA"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ExtractDir(c.path), c.dir) << c.path;
    EXPECT_EQ(StripDir(c.path), c.bare) << c.path;
  }
}

class DirTest : public tktest::TempDirTest {};

// The fixture runs in a temporary folder, so changing directory here does not affect other tests.
TEST_F(DirTest, ChangeDirAndRealPath) {
  const std::string base = CurrentDir();
  EXPECT_EQ(base, std::filesystem::current_path().string());
  std::filesystem::create_directories("sub/deeper");
  ASSERT_TRUE(ChangeDir("sub"));
  EXPECT_EQ(CurrentDir(), base + "/sub");
  EXPECT_FALSE(ChangeDir("no_such_folder"));
  // A failed ChangeDir leaves the working directory where it was.
  EXPECT_EQ(CurrentDir(), base + "/sub");

  // RealPath works on text alone, relative to the working directory, so the files need not exist.
  // It collapses "." and "..", doubled separators and backslashes, stops ".." at the root, and
  // drops a trailing slash.
  EXPECT_EQ(RealPath("deeper/../x.png"), base + "/sub/x.png");
  EXPECT_EQ(RealPath("./deeper//y"), base + "/sub/deeper/y");
  EXPECT_EQ(RealPath("deeper\\z.png"), base + "/sub/deeper/z.png");
  EXPECT_EQ(RealPath("/a/b/../../.."), "/");
  EXPECT_EQ(RealPath("/a/./b/"), "/a/b");
}

TEST(RuntimeTest, NumbersAsText) {
  EXPECT_EQ(IntToString(-42), "-42");
  // FloatToString keeps nine significant digits: 115.000000, 90.0000000 and 0.250000000 each have
  // nine.
  EXPECT_EQ(FloatToString(115.0), "115.000000");
  EXPECT_EQ(FloatToString(90.0), "90.0000000");
  EXPECT_EQ(FloatToString(0.25), "0.250000000");
  // A comma-decimal process locale does not change the text.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_EQ(FloatToString(1.5), "1.50000000");
    std::setlocale(LC_NUMERIC, "C");
  }
}

TEST(RuntimeTest, DegreeMaths) {
  // Angles go in and come out in degrees. 1 / Tan(57.5) is about 0.6371.
  EXPECT_NEAR(Sin(30), 0.5, 1e-12);
  EXPECT_NEAR(Cos(60), 0.5, 1e-12);
  EXPECT_NEAR(Tan(45), 1.0, 1e-12);
  EXPECT_NEAR(1.0 / Tan(115.0 / 2), 0.6371, 1e-4);
  EXPECT_NEAR(ATan2(1, -1), 135.0, 1e-12);
  EXPECT_NEAR(ACos(-1), 180.0, 1e-12);
}

TEST(RuntimeTest, LowerTouchesOnlyAsciiLetters) {
  EXPECT_EQ(Lower("Data/TEXTURES/Test_Normal.TGA"), "data/textures/test_normal.tga");
  // The UTF-8 bytes of the letter and the degree sign are above 0x7F and must pass through
  // unchanged.
  EXPECT_EQ(Lower("\xC3\x84-\xC2\xB0"), "\xC3\x84-\xC2\xB0");
}

TEST(RuntimeTest, DebugLogGoesToTheInstalledSinkOnly) {
  DebugLog(" nobody listens");  // no sink: nothing happens
  std::vector<std::string> lines;
  SetDebugLogSink([&](const std::string& s) { lines.push_back(s); });
  DebugLog(" one");
  DebugLog(" two");
  // A null sink removes the installed one, so " three" is dropped.
  SetDebugLogSink(nullptr);
  DebugLog(" three");
  EXPECT_EQ(lines, (std::vector<std::string>{" one", " two"}));
}

TEST(RuntimeTest, MemoryInUseFollowsAllocations) {
  const long long before = MemoryInUse();
  // An 8 MiB block filled with ones; the heap usage reported while it lives must have grown by at
  // least that much.
  auto* block = new std::vector<char>(8 << 20, 1);
  const long long during = MemoryInUse();
  delete block;
  EXPECT_GE(during - before, 8 << 20);
}

// AppDir is the folder holding this test binary. The fixture starts elsewhere, and StartRuntime
// has to move the working directory there.
TEST_F(DirTest, StartRuntimeEntersTheProgramFolder) {
  const std::string app = AppDir();
  ASSERT_FALSE(app.empty());
  EXPECT_TRUE(std::filesystem::exists(app + "/paths_runtime_test"));
  ASSERT_NE(CurrentDir(), app);
  EXPECT_TRUE(StartRuntime());
  EXPECT_EQ(CurrentDir(), app);
}

}  // namespace
