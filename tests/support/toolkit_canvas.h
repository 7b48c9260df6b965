// Fixture for tests that draw through the toolkit: one hidden toolkit window
// per test program (320 x 240, buffer flags 62) with a canvas filling it.
// Each test starts with its graphics context made current by SetGraphics, so
// the toolkit's 2D state is set; the pixel helpers of gl_harness.h read it.
//
// A program may also use the engine's GLTest window: each fixture makes its
// own context current in SetUp, so tests of both kinds can share a program.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/gl_harness.h"
#include "toolkit/graphics.h"

namespace gltest {

// Opens the hidden window and canvas on first use (null when that fails).
toolkit::CanvasPtr ToolkitCanvas();

class ToolkitCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  toolkit::GraphicsPtr graphics_;
};

}  // namespace gltest
