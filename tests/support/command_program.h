// Fixture for short programs on the command set alone, on the toolkit's
// hidden canvas: each test starts the engine module, Start starts the
// engine's graphics through the command, and the teardown takes the saved
// 2D state off the GL stacks (so the next start finds them empty), clears
// the world and drops any GL error left behind.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/gl_harness.h"
#include "tests/support/toolkit_canvas.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

namespace gltest {

class CommandProgramTest : public ToolkitCanvasTest {
 protected:
  void SetUp() override {
    ToolkitCanvasTest::SetUp();
    quarvel::InitEngineModule();
  }
  void TearDown() override {
    if (started_) quarvel::gl_seam::PopStateStacks();
    quarvel::ClearWorld(1, 1, 1);
    glGetError();
    ToolkitCanvasTest::TearDown();
  }
  void Start() {
    ASSERT_EQ(quarvel::StartEngineGraphics(kWidth, kHeight, 0, 2, 60, -1, 1), 0);
    started_ = true;
  }
  bool started_ = false;

  // The colour drawn at a world point in the camera's last render (its
  // viewport filling the window).
  static Rgba At(const quarvel::Ref<quarvel::TCamera>& camera, float x, float y, float z) {
    quarvel::CameraProject(camera, x, y, z);
    return ReadPixelTop(static_cast<int>(std::lround(quarvel::ProjectedX())),
                        static_cast<int>(std::lround(quarvel::ProjectedY())));
  }
};

}  // namespace gltest
