// Fixture shared by the GL tests of the wrapper's model readers that load
// textures: graphics and the wrapper's texture modules started once, a fresh
// wrapper world, the wrapper's own texture loading, and an empty scratch
// directory with a "models" folder made the working directory for the test
// (the previous one restored after).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wrapper_gl.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/texture_files.h"
#include "wrapper/material/texture_loading.h"

namespace meshes {

class ReaderTextureGLTest : public gltest::GLTest {
 protected:
  // prefix names the scratch directory.
  explicit ReaderTextureGLTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    gltest::StartWrapperTextures();
    ResetWorld();
    texture_loader_mode = 1;
    old_cwd_ = std::filesystem::current_path();
    dir_ = testfs::FreshScratchDir(prefix_, false);
    std::filesystem::create_directories(dir_ / "models");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
    ResetWorld();
    gltest::GLTest::TearDown();
  }

  // A 2 x 2 TGA without alpha, every channel 200.
  static void Tga(const std::filesystem::path& path) {
    texfiles::WriteAll(path.string(), texfiles::MakeTga(2, 2, 2, 24, std::vector<std::uint8_t>(12, 200)));
  }

  std::filesystem::path old_cwd_, dir_;

 private:
  std::string prefix_;
};

}  // namespace meshes
