// Fixture shared by the tests of the wrapper's model readers: each test
// starts with the wrapper module, a fresh wrapper world, an empty scratch
// directory for written models and the working directory noted (a load
// leaves it as it found it); after each, the loader list's trace and debug
// flags are set back, the world cleared and the directory removed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/scratch_dir.h"
#include "tests/wrapper/mesh_world.h"
#include "toolkit/paths.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/brush.h"
#include "wrapper/startup.h"

namespace meshes {

class ReaderTest : public ::testing::Test {
 protected:
  // prefix names the scratch directory.
  explicit ReaderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    InitWrapperModule();
    ResetWorld();
    dir_ = testfs::FreshScratchDir(prefix_, false);
    start_dir_ = toolkit::CurrentDir();
  }
  void TearDown() override {
    MeshLoader("trw", 0);
    MeshLoader("nodebug", 0);
    ResetWorld();
    std::filesystem::remove_all(dir_);
  }

  static std::int32_t Entities() { return qvGlobalListSize(12, 1); }
  static std::size_t Brushes() { return TBrush::brush_list().Snapshot().size(); }

  std::filesystem::path dir_;
  std::string start_dir_;

 private:
  std::string prefix_;
};

}  // namespace meshes
