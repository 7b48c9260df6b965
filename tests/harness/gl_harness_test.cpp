// The test harness itself: the hidden window has the buffers the engine needs,
// and read-back sees what was drawn.
#include "tests/support/gl_harness.h"

namespace {

class HarnessTest : public gltest::GLTest {};

TEST_F(HarnessTest, ContextHasDepthStencilAndAccumulationBuffers) {
  GLint depth = 0, stencil = 0, accum = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_ACCUM_RED_BITS, &accum);
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  EXPECT_GE(accum, 16);
  // The engine needs a compatibility context of at least 2.0 with framebuffer objects.
  EXPECT_TRUE(GLEW_VERSION_2_0);
  EXPECT_TRUE(GLEW_ARB_framebuffer_object || GLEW_EXT_framebuffer_object);
}

TEST_F(HarnessTest, ReadBackSeesClearAndScissoredQuad) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(10, 20, 30, 40);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  EXPECT_PIXEL_NEAR(gltest::ReadPixel(10, 20), 255, 0, 0, 1);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(39, 59), 255, 0, 0, 1);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(40, 60), 0, 0, 255, 1);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(9, 20), 0, 0, 255, 1);
  // Counting rows from the top puts the same pixel kHeight - 1 - y down.
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(10, gltest::kHeight - 1 - 20), 255, 0, 0, 1);
  EXPECT_FALSE(gltest::PixelNear(gltest::ReadPixel(9, 20), 255, 0, 0, 1));
}

}  // namespace
