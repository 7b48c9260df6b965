// The leak check at exit still works in a program with a GL context under
// the suite's sanitizer settings (tests/support/lsan.supp and the run-time
// defaults the libraries compile in): a GL program that leaks nothing ends
// cleanly, and one block the program loses is reported, with the program's
// own frame, as the only leak, while what the GL driver and the X libraries
// keep stays hidden by their suppressions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exit_code = -1;
  std::string output;  // standard output and error together
};

ProgramRun RunPlantedLeakProgram(const std::string& argument, const fs::path& dir) {
  const fs::path out = dir / (argument.empty() ? "plain.txt" : argument + ".txt");
  const std::string command = std::string("'") + LB_PLANTED_LEAK_PROGRAM + "' " + argument +
                              " >'" + out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  ProgramRun run;
  if (status != -1 && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::ifstream in(out);
  run.output.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class LeakCheckTest : public ::testing::Test {
 protected:
  // The settings every test runs with, read from where the build wrote them,
  // so the test means the same when run outside ctest.
  static void SetUpTestSuite() {
    std::ifstream in(LB_SANITIZER_ENV_FILE);
    for (std::string line; std::getline(in, line);) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }
  }
  void SetUp() override { dir_ = testfs::FreshScratchDir("lb_leak_check_", true); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(LeakCheckTest, OnlyTheProgramsOwnLeakIsReported) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "built without the sanitizers (LB_SANITIZE=OFF): no leak check";
#endif
  struct Case {
    const char* argument;
    bool leaks;
  } const cases[] = {{"", false}, {"leak", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("argument '") + c.argument + "'");
    const ProgramRun run = RunPlantedLeakProgram(c.argument, dir_);
    ASSERT_TRUE(Has(run.output, "drawn\n")) << run.output;
    EXPECT_FALSE(Has(run.output, "LeakSanitizer has encountered a fatal error")) << run.output;
    EXPECT_FALSE(Has(run.output, "Tracer caught signal")) << run.output;
    if (!c.leaks) {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_FALSE(Has(run.output, "detected memory leaks")) << run.output;
      continue;
    }
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "ERROR: LeakSanitizer: detected memory leaks")) << run.output;
    EXPECT_TRUE(Has(run.output, "Direct leak of 4242 byte(s) in 1 object(s)")) << run.output;
    // Allocated from our own code: the report names the function and its file.
    EXPECT_TRUE(Has(run.output, "PlantLeak")) << run.output;
    EXPECT_TRUE(Has(run.output, "planted_leak_program.cpp:")) << run.output;
    // Nothing else: the driver's and the X libraries' blocks stay suppressed.
    EXPECT_TRUE(Has(run.output, "SUMMARY: AddressSanitizer: 4242 byte(s) leaked in 1 allocation(s)."))
        << run.output;
  }
}

}  // namespace
