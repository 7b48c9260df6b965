// Shared set-up for the flat-layer tests that draw or touch GL state: the
// test window's context with the engine started on it through the flat
// layer, and the world cleared (entities, brushes, textures) after each test.
#pragma once

#include <gtest/gtest.h>

#include "engine/api/quarvel.h"
#include "tests/support/gl_harness.h"

namespace flattest {

class StartedEngineTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 0, 0);
  }
  void TearDown() override {
    gltest::GLTest::TearDown();
    qvClearWorld(1, 1, 1);
  }
};

}  // namespace flattest
