// Text drawn on a context the toolkit did not open: the engine tests' own
// window, in a program where the toolkit never started the window system.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "tests/support/gl_harness.h"
#include "toolkit/draw2d.h"

namespace {

using gltest::kHeight;
using gltest::kWidth;

class ForeignContextTest : public gltest::GLTest {};

TEST_F(ForeignContextTest, DrawTextUsesWhateverContextIsCurrent) {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(0, 255, 0);
  toolkit::DrawText("########", 40, 50);
  int lit = 0;
  for (int y = 48; y < 66; ++y)
    for (int x = 38; x < 110; ++x)
      if (gltest::ReadPixelTop(x, y).g > 100) ++lit;
  EXPECT_GT(lit, 50);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(20, 55), 0, 0, 0, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
