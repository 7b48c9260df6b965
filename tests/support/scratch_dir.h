// A fresh scratch directory for the files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testfs {

// An empty directory under the system's temporary directory named after
// prefix and the process, and with per_test after the running test as
// well; whatever stood there before is removed.
inline std::filesystem::path FreshScratchDir(const std::string& prefix, bool per_test) {
  std::string name = prefix + std::to_string(::getpid());
  if (per_test) name += std::string("_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace testfs
