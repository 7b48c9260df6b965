// Programs built with LB_SANITIZE=ON start with the sanitizer run-time
// defaults that the libraries compile in (cmake/sanitizer_defaults.cpp),
// whatever kind of program they are: asked through the run time's own flag
// listing (help=1 prints every flag with the value in force), a test program
// and an example program both run without the __tls_get_addr interceptor
// under the suite's settings, and ASAN_OPTIONS still overrides the default.
// (tests/package/consume.cmake asks the same of the programs built on the
// installed package and on its pkg-config file.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class SanitizerDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testfs::FreshScratchDir("lb_sanitizer_defaults_", true); }
  void TearDown() override { fs::remove_all(dir_); }

  // What the program prints when run with ASAN_OPTIONS as the suite sets it
  // plus options.
  std::string Run(const std::string& program_and_arguments, const std::string& options) const {
    const char* suite = std::getenv("ASAN_OPTIONS");
    const fs::path out = dir_ / "out.txt";
    const std::string command = "ASAN_OPTIONS='" + std::string(suite != nullptr ? suite : "") + ":" +
                                options + "' " + program_and_arguments + " >'" + out.string() +
                                "' 2>&1";
    std::system(command.c_str());
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(SanitizerDefaultsTest, ProgramsStartWithoutTheTlsInterceptorUnlessTheEnvironmentSaysSo) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "built without the sanitizers (LB_SANITIZE=OFF)";
#endif
  const std::string self = "'" + fs::read_symlink("/proc/self/exe").string() + "' --gtest_list_tests";
  const std::string example = "'" + std::string(LB_EXAMPLES_DIR) + "/cube_example' '" +
                              (dir_ / "cube.png").string() + "' 1";
  struct Case {
    const char* what;
    std::string program;
    const char* options;
    const char* value;
  } const cases[] = {
      {"a test program", self, "help=1", "false"},
      {"an example program", example, "help=1", "false"},
      {"the environment overriding", self, "help=1:intercept_tls_get_addr=1", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = Run(c.program, c.options);
    EXPECT_NE(output.find(std::string("Intercept __tls_get_addr. (Current Value: ") + c.value + ")"),
              std::string::npos)
        << output.substr(0, 2000);
  }
}

}  // namespace
