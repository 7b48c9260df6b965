// Windows, canvases and graphics contexts: buffer flags, the hidden-window
// option, Graphics opening its own window, flipping, and desktop metrics.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <limits>

#include "tests/support/gl_harness.h"
#include "tests/support/toolkit_canvas.h"
#include "toolkit/draw2d.h"
#include "toolkit/graphics.h"
#include "toolkit/input.h"
#include "toolkit/testing.h"

namespace {

using namespace toolkit;

// Bit counts of the current context's buffers. accum holds only the red channel of the
// accumulation buffer.
struct Buffers {
  int alpha, depth, stencil, accum;
  bool doubled;
};

Buffers CurrentBuffers() {
  Buffers b{};
  GLboolean doubled = GL_FALSE;
  glGetIntegerv(GL_ALPHA_BITS, &b.alpha);
  glGetIntegerv(GL_DEPTH_BITS, &b.depth);
  glGetIntegerv(GL_STENCIL_BITS, &b.stencil);
  glGetIntegerv(GL_ACCUM_RED_BITS, &b.accum);
  glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
  b.doubled = doubled == GL_TRUE;
  return b;
}

// Hidden windows keep the tests from showing anything. TearDown drops the current context and
// restores the hidden-window option and the driver flags, because all three are process-wide and
// would otherwise carry over into later tests.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHiddenWindows(true); }
  void TearDown() override {
    SetGraphics(nullptr);
    SetHiddenWindows(false);
    SetGraphicsDriverGL(GRAPHICS_DEFAULT_FLAGS);
  }
};

TEST_F(GraphicsTest, DefaultFlagsGiveEveryBuffer) {
  EXPECT_EQ(DefaultGraphicsFlags(), 62);
  // Graphics opens its own window, and the next checks show it has become the current context.
  GraphicsPtr g = Graphics(64, 48);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(CurrentGraphics(), g) << "Graphics makes its context current";
  EXPECT_EQ(g->Flags(), 62);
  EXPECT_EQ(g->Width(), 64);
  EXPECT_EQ(GraphicsHeight(), 48);
  const Buffers b = CurrentBuffers();
  EXPECT_GE(b.alpha, 8);
  EXPECT_GE(b.depth, 24);
  EXPECT_GE(b.stencil, 8);
  EXPECT_GE(b.accum, 16);
  EXPECT_TRUE(b.doubled);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  // A viewport as wide as the graphics shows that the 2D state was applied to the new context.
  EXPECT_EQ(vp[2], 64) << "the 2D state is set for it";
}

TEST_F(GraphicsTest, FlagsChooseTheBuffers) {
  // Only the back and depth buffers are asked for here, so no accumulation buffer may appear.
  GraphicsPtr g = Graphics(32, 32, 0, 60, GRAPHICS_BACKBUFFER | GRAPHICS_DEPTHBUFFER);
  ASSERT_NE(g, nullptr);
  const Buffers b = CurrentBuffers();
  EXPECT_GE(b.depth, 24);
  EXPECT_EQ(b.accum, 0) << "no accumulation buffer unless asked";
  EXPECT_TRUE(b.doubled);

  // The driver flags apply to windows created after this call, and a canvas on such a window
  // reports them as its own flags.
  SetGraphicsDriverGL(30);  // windows opened from now on: no accumulation buffer
  WindowPtr w = CreateWindow("no accum", 0, 0, 32, 32, WINDOW_TITLEBAR);
  ASSERT_NE(w, nullptr);
  CanvasPtr c = CreateCanvas(w, 0, 0, 32, 32, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Graphics()->Flags(), 30);
  SetGraphics(c->Graphics());
  const Buffers nb = CurrentBuffers();
  EXPECT_EQ(nb.accum, 0);
  EXPECT_GE(nb.stencil, 8);
}

TEST_F(GraphicsTest, HiddenOptionAndStyleKeepWindowsHidden) {
  WindowPtr hidden = CreateWindow("hidden", 10, 10, 40, 30, WINDOW_TITLEBAR);
  ASSERT_NE(hidden, nullptr);
  // Activate does not show a window while the hidden-window option is on.
  hidden->Activate();
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->Title(), "hidden");
  EXPECT_EQ(hidden->ClientWidth(), 40);
  EXPECT_EQ(hidden->ClientHeight(), 30);

  SetHiddenWindows(false);
  // The WINDOW_HIDDEN style keeps a window hidden even when the option is off; only a window with
  // neither the option nor the style is visible.
  WindowPtr styled = CreateWindow("styled", 10, 10, 40, 30, WINDOW_TITLEBAR | WINDOW_HIDDEN);
  ASSERT_NE(styled, nullptr);
  EXPECT_FALSE(styled->Visible());

  WindowPtr shown = CreateWindow("shown", 10, 10, 40, 30, WINDOW_TITLEBAR);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->Visible());
  CanvasPtr canvas = CreateCanvas(shown, 0, 0, 40, 30, 0);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->ParentWindow(), shown);
  EXPECT_EQ(canvas->Width(), 40);
  EXPECT_EQ(canvas->Height(), 30);

  // A null parent window or a zero width is refused with null.
  EXPECT_EQ(CreateCanvas(nullptr, 0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(CreateWindow("empty", 0, 0, 0, 10, WINDOW_TITLEBAR), nullptr);
}

TEST_F(GraphicsTest, GraphicsOfNoSizeIsRefusedEvenAtTheIntLimit) {
  constexpr int kMin = std::numeric_limits<int>::min();
  const struct {
    int width, height;
  } cases[] = {{kMin, 10}, {10, kMin}, {kMin, kMin}, {0, 10}, {10, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(Graphics(c.width, c.height), nullptr);
    // A refused Graphics must not leave any context current.
    EXPECT_EQ(CurrentGraphics(), nullptr);
  }
}

TEST_F(GraphicsTest, FlipSwapsWithOrWithoutSyncAndNeedsACurrentContext) {
  GraphicsPtr g = Graphics(32, 32);
  ASSERT_NE(g, nullptr);
  glClear(GL_COLOR_BUFFER_BIT);
  // Flip is called with sync 0 and 1 in mixed order, and none of these calls may raise a GL error.
  Flip(0);
  Flip(1);
  Flip(1);
  Flip(0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  SetGraphics(nullptr);
  // With no context current, Flip does nothing, and GraphicsWidth reports 0.
  Flip(1);  // nothing current: nothing happens
  EXPECT_EQ(CurrentGraphics(), nullptr);
  EXPECT_EQ(GraphicsWidth(), 0);
}

TEST_F(GraphicsTest, DesktopMetrics) {
  ASSERT_GT(DesktopWidth(), 0);
  ASSERT_GT(DesktopHeight(), 0);
  EXPECT_GE(DesktopDepth(), 15);
  EXPECT_GT(DesktopHertz(), 0);
  int x, y, w, h;
  DesktopWorkArea(x, y, w, h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // The work area must lie inside the desktop; the comparison assumes x and y are not negative.
  EXPECT_LE(x + w, DesktopWidth());
  EXPECT_LE(y + h, DesktopHeight());
}

// MoveMouse places the pointer on the current canvas and the position reads back.
TEST_F(GraphicsTest, MoveMouseOnTheCurrentCanvas) {
  // Input state is reset before and after the test so pointer state does not pass between tests.
  // The window is shown for this test.
  testhooks::ResetInput();
  EnablePolledInput();
  SetHiddenWindows(false);
  GraphicsPtr g = Graphics(200, 100);
  ASSERT_NE(g, nullptr);
  MoveMouse(60, 40);
  EXPECT_EQ(MouseX(), 60);
  EXPECT_EQ(MouseY(), 40);
  testhooks::ResetInput();
}

}  // namespace
