// Fixture for short programs on the command set alone, on the toolkit's
// hidden canvas: each test starts the engine module, Start starts the
// engine's graphics through the command, and the teardown takes the saved
// 2D state off the GL stacks (so the next start finds them empty), clears
// the world and drops any GL error left behind.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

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
};

}  // namespace gltest
