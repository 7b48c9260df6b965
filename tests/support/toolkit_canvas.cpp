/*
 * Opens the toolkit window and canvas that every ToolkitCanvasTest in a program shares, and makes
 * the canvas's graphics context current before each test. ToolkitCanvas builds them on its first
 * call and caches the result, a failure included; SetUp then checks that the canvas exists at the
 * harness size.
 */
#include "tests/support/toolkit_canvas.h"

#include "toolkit/draw2d.h"

namespace gltest {

toolkit::CanvasPtr ToolkitCanvas() {
  // Kept until the process ends, like the engine tests' window.
  static auto* canvas = new toolkit::CanvasPtr();
  static bool tried = false;
  // Because tried is remembered, a failed first attempt is not retried: later tests get null at
  // once and do not open another window.
  if (*canvas || tried) return *canvas;
  tried = true;
  const int old_flags = toolkit::DefaultGraphicsFlags();
  toolkit::SetGraphicsDriverGL(toolkit::GRAPHICS_DEFAULT_FLAGS);
  toolkit::WindowPtr window = toolkit::CreateWindow(
      "lumenbench toolkit tests", 0, 0, kWidth, kHeight,
      toolkit::WINDOW_TITLEBAR | toolkit::WINDOW_HIDDEN);
  toolkit::SetGraphicsDriverGL(old_flags);
  if (window) *canvas = toolkit::CreateCanvas(window, 0, 0, kWidth, kHeight, 0);
  return *canvas;
}

void ToolkitCanvasTest::SetUp() {
  toolkit::CanvasPtr canvas = ToolkitCanvas();
  ASSERT_TRUE(canvas) << "no toolkit canvas could be made";
  graphics_ = canvas->Graphics();
  toolkit::SetGraphics(graphics_);
  ASSERT_EQ(canvas->Width(), kWidth);
  ASSERT_EQ(canvas->Height(), kHeight);
}

void ToolkitCanvasTest::TearDown() { SaveFrameIfFailed(); }

}  // namespace gltest
