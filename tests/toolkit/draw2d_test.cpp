// The 2D module on the hidden toolkit canvas: the state SetGraphics sets,
// text place, colour and clipping, the degree sign, what DrawText leaves
// alone, the missing-font path, and screen grabs.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/gl_harness.h"
#include "tests/support/toolkit_canvas.h"
#include "toolkit/draw2d.h"
#include "toolkit/runtime.h"
#include "toolkit/testing.h"

namespace {

using namespace toolkit;
namespace hooks = toolkit::testhooks;
using gltest::kHeight;
using gltest::kWidth;

// Where the frame holds any light: the box around every pixel whose red,
// green or blue exceeds the threshold (y from the top), and how many there are.
struct Lit {
  // The box starts inverted, with x0 and y0 at the canvas size and x1 and y1 at -1, so the first
  // lit pixel sets all four; a dark frame leaves count 0 and x1 below x0.
  int count = 0;
  int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
  int max_r = 0, max_g = 0, max_b = 0;
};

// Reads the whole frame as RGBA bytes, which GL returns bottom row first, and flips each row index
// into a y measured from the top. For example, the row gy 0 becomes y kHeight - 1. Alpha is read
// but never tested.
Lit FindLit(int threshold = 40) {
  std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  Lit lit;
  for (int gy = 0; gy < kHeight; ++gy)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(gy) * kWidth + x) * 4];
      // A pixel counts only when its brightest colour channel is strictly above the threshold, so
      // FindLit(0) counts any pixel that is not pure black.
      if (std::max({p[0], p[1], p[2]}) <= threshold) continue;
      const int y = kHeight - 1 - gy;
      ++lit.count;
      lit.x0 = std::min(lit.x0, x);
      lit.x1 = std::max(lit.x1, x);
      lit.y0 = std::min(lit.y0, y);
      lit.y1 = std::max(lit.y1, y);
      lit.max_r = std::max<int>(lit.max_r, p[0]);
      lit.max_g = std::max<int>(lit.max_g, p[1]);
      lit.max_b = std::max<int>(lit.max_b, p[2]);
    }
  return lit;
}

class Draw2DTest : public gltest::ToolkitCanvasTest {
 protected:
  // The canvas is shared by every test in the program, so each test starts from an opaque black
  // frame and FindLit sees only what that test draws.
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

TEST_F(Draw2DTest, SetGraphicsSetsThe2DState) {
  // Spoil everything the 2D state covers, then make the canvas current again.
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glViewport(5, 5, 10, 10);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(3, 4, 5);
  glMatrixMode(GL_TEXTURE);
  glScalef(2, 2, 2);
  glColor3f(1, 0, 0);
  // SetGraphics is called on the context that is already current; the checks below show that it
  // still resets all of the state spoiled above.
  SetGraphics(graphics_);

  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0, vp[4], sc[4];
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_SCISSOR_BOX, sc);
  EXPECT_EQ(std::vector<int>(vp, vp + 4), (std::vector<int>{0, 0, kWidth, kHeight}));
  EXPECT_EQ(std::vector<int>(sc, sc + 4), (std::vector<int>{0, 0, kWidth, kHeight}));
  GLfloat proj[16], mv[16], tex[16], color[4];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_TEXTURE_MATRIX, tex);
  glGetFloatv(GL_CURRENT_COLOR, color);
  // This is the column-major matrix of glOrtho(0, kWidth, kHeight, 0, -1, 1): it scales x by
  // 2/kWidth and y by -2/kHeight, then moves by (-1, 1). Pixel (0, 0) therefore lands on clip (-1,
  // 1), the top left corner.
  const float ortho[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0,
                           0, 0, -1, 0, -1, 1, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(proj[i], ortho[i], 1e-6) << i;
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so the modelview and texture
    // matrices must both be identity.
    EXPECT_EQ(mv[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(tex[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
  EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{1, 1, 1, 1}));
  int x, y, w, h;
  GetViewport(x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), (std::vector<int>{0, 0, kWidth, kHeight}));

  // Pixel coordinates from the top left: a quad over x 10..30, y 20..40.
  glColor3ub(0, 200, 0);
  // Under this projection the quad fills columns 10..29 and rows 20..39. The probes check both
  // inner corners, then column 30 and row 19 just outside.
  glRecti(10, 20, 30, 40);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(10, 20), 0, 200, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(29, 39), 0, 200, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(30, 20), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(10, 19), 0, 0, 0, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Draw2DTest, TextSitsBelowAndRightOfItsCornerInTheCurrentColour) {
  glColor3ub(255, 0, 0);
  DrawText("Hello", 20, 30);
  const Lit lit = FindLit();
  ASSERT_GT(lit.count, 40);
  EXPECT_GE(lit.x0, 20);
  EXPECT_LE(lit.x0, 22);
  EXPECT_GE(lit.y0, 30) << "the top of the tallest letter is at or just below y";
  EXPECT_LE(lit.y0, 33);
  EXPECT_LE(lit.y1, 30 + 13);
  // Five characters at about 7.8 pixels each end near x 59; the tolerance of 8 allows for the last
  // glyph's own width.
  EXPECT_NEAR(lit.x1 - 20, 5 * 7.8, 8) << "five cells of a 13-pixel monospaced font";
  EXPECT_GT(lit.max_r, 200);
  // Green and blue stay at exactly zero, so the glyphs take the current colour with no other tint.
  EXPECT_EQ(lit.max_g, 0);
  EXPECT_EQ(lit.max_b, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Draw2DTest, TextBlendsWithTheCurrentAlpha) {
  glColor4f(1, 1, 1, 0.5f);
  DrawText("MMMM", 0, 0);
  const Lit lit = FindLit();
  ASSERT_GT(lit.count, 0);
  // With blending of SRC_ALPHA and ONE_MINUS_SRC_ALPHA over black, white at alpha 0.5 gives 255 ×
  // 0.5, or about 128.
  EXPECT_NEAR(lit.max_r, 128, 6) << "half-transparent white over black";
}

TEST_F(Draw2DTest, DegreeSignDrawsHighInItsCell) {
  DrawText("\xC2\xB0", 100, 100);  // "°" in UTF-8
  const Lit degree = FindLit();
  ASSERT_GT(degree.count, 4) << "the degree sign has a glyph";
  // The glyph's lowest lit row must lie within 7 pixels of the line's top, well above where
  // ordinary letters end.
  EXPECT_LE(degree.y1, 100 + 7) << "it sits in the upper half of the line";

  glClear(GL_COLOR_BUFFER_BIT);
  DrawText("\xE2\x82\xAC", 100, 100);  // a character outside the font's set
  const Lit unknown = FindLit();
  glClear(GL_COLOR_BUFFER_BIT);
  DrawText("?", 100, 100);
  const Lit question = FindLit();
  // The same lit count and the same bottom row as '?' show that the same glyph was drawn in the
  // same place.
  EXPECT_EQ(unknown.count, question.count) << "unknown characters show as '?'";
  EXPECT_EQ(unknown.y1, question.y1);
}

TEST_F(Draw2DTest, ViewportClipsDrawing) {
  SetViewport(0, 0, 40, 20);
  int x, y, w, h;
  GetViewport(x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), (std::vector<int>{0, 0, 40, 20}));
  DrawText("WWWWWWWWWWWW", 10, 10);
  // A threshold of 0 counts even faint edge pixels, so nothing at all may leak past column 39 or
  // row 19.
  const Lit lit = FindLit(0);
  ASSERT_GT(lit.count, 0);
  EXPECT_LE(lit.x1, 39);
  EXPECT_LE(lit.y1, 19);

  SetViewport(100, 100, 20, 20);
  // This first clear only blackens the new 20x20 box. The blue clear that follows must then fill
  // exactly columns and rows 100..119, which the probes at 120 and 99 confirm from outside.
  glClear(GL_COLOR_BUFFER_BIT);  // the clear is clipped too
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(100, 100), 0, 0, 255, 0);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(119, 119), 0, 0, 255, 0);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(120, 110), 0, 0, 0, 0);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(110, 99), 0, 0, 0, 0);
}

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// A viewport anywhere in the int range clips drawing to the part of it on
// the canvas (or to nothing), keeps the values it was given, and raises no
// GL error; the sanitizers see no overflow on the way.
TEST_F(Draw2DTest, ViewportAtTheIntLimitsClipsToItsPartOnTheCanvas) {
  // Cases without a lit flag keep the default box of zeros. For {-5, -7, 15, 17} the viewport ends
  // at x 10 and y 10, so the lit box is 0..9 on both axes. For {kMax - 5, kMax - 5, 10, 10} x + w
  // would go past INT_MAX, so nothing may be drawn and nothing may overflow.
  const struct {
    int x, y, w, h;
    bool lit;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the lit box (inclusive), when lit
  } cases[] = {
      {0, kMin, 10, 10, false},
      {kMin, 0, 10, 10, false},
      {0, kMax, 10, 10, false},
      {kMax, 0, 10, 10, false},
      {kMax - 5, kMax - 5, 10, 10, false},
      {0, 0, kMin, 10, false},
      {0, 0, 10, kMin, false},
      {kMin, kMin, kMax, kMax, false},  // ends two pixels before the canvas
      {kMax, kMax, kMax, kMax, false},
      {0, 0, kMax, kMax, true, 0, 0, kWidth - 1, kHeight - 1},
      {10, 20, kMax, kMax, true, 10, 20, kWidth - 1, kHeight - 1},
      {-5, -7, 15, 17, true, 0, 0, 9, 9},
      {kWidth - 4, kHeight - 3, kMax, kMax, true, kWidth - 4, kHeight - 3, kWidth - 1,
       kHeight - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.w << ", " << c.h);
    // Each case starts from the full viewport so the black clear covers the whole canvas;
    // otherwise white left by the previous case would remain outside the new box.
    SetViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SetViewport(c.x, c.y, c.w, c.h);
    int x, y, w, h;
    GetViewport(x, y, w, h);
    // GetViewport must give back the values exactly as passed, not clamped to the canvas.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), (std::vector<int>{c.x, c.y, c.w, c.h}));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // clipped like any drawing
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Lit lit = FindLit();
    if (!c.lit) {
      EXPECT_EQ(lit.count, 0);
      continue;
    }
    EXPECT_EQ(std::vector<int>({lit.x0, lit.y0, lit.x1, lit.y1}),
              (std::vector<int>{c.x0, c.y0, c.x1, c.y1}));
    // A lit count equal to the box's area shows that the lit region is a solid rectangle. For {-5,
    // -7, 15, 17} that is 10 × 10 = 100.
    EXPECT_EQ(lit.count, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
  }
  // This leaves the shared context with the full viewport and a black clear colour.
  SetViewport(0, 0, kWidth, kHeight);
  glClearColor(0, 0, 0, 1);
}

// A grab anywhere in the int range: the pixels on the canvas as they are,
// the rest black; null for an empty or too large rectangle.
TEST_F(Draw2DTest, GrabAtTheIntLimitsReadsItsPartOnTheCanvas) {
  // The canvas is made all blue, so in every grab blue marks canvas pixels and black marks
  // anything beyond the canvas.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 1);
  const struct {
    int x, y, w, h;
    bool made;
    // The bounds are in pixmap coordinates. For {-2, -3, 4, 5} the canvas starts at pixmap column
    // 2 and row 3, giving [2, 4) x [3, 5). For {kWidth - 2, kHeight - 1, 4, 3} only columns 0..1
    // of row 0 fall on the canvas. Where all four are zero, the whole pixmap is black.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // read from the canvas: pixmap [x0, x1) x [y0, y1)
  } cases[] = {
      {0, kMin, 1, 1, true, 0, 0, 0, 0},
      {kMin, 0, 1, 1, true, 0, 0, 0, 0},
      {0, kMax, 1, 1, true, 0, 0, 0, 0},
      {kMax, 0, 1, 1, true, 0, 0, 0, 0},
      {kMax - 1, kMax - 1, 3, 3, true, 0, 0, 0, 0},
      {kMin, kMin, 3, 3, true, 0, 0, 0, 0},
      {-2, -3, 4, 5, true, 2, 3, 4, 5},
      {kWidth - 2, kHeight - 1, 4, 3, true, 0, 0, 2, 1},
      {0, 0, kMin, 1, false},
      {0, 0, 1, kMin, false},
      {0, 0, kMax, 1, false},
      {0, 0, 1, kMax, false},
      {kMin, kMin, kMax, kMax, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.w << ", " << c.h);
    PixmapPtr grab = GrabPixmap(c.x, c.y, c.w, c.h);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (!c.made) {
      EXPECT_EQ(grab, nullptr);
      continue;
    }
    ASSERT_NE(grab, nullptr);
    ASSERT_EQ(grab->Width(), c.w);
    ASSERT_EQ(grab->Height(), c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool on_canvas = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        // ReadPixel packs pixels as 0xAARRGGBB, as the red band read as 0xFFFF0000 in
        // GrabGivesTopRowFirstOpaqueRgb shows, so 0xFF0000FF is opaque blue.
        EXPECT_EQ(grab->ReadPixel(x, y), on_canvas ? 0xFF0000FFu : 0xFF000000u) << x << ", " << y;
      }
  }
}

// Unit 1 is left active and the matrix mode is left at projection. Unit 0 holds a known texture
// with GL_TEXTURE_2D disabled and GL_REPLACE set, so DrawText must restore every one of these.
TEST_F(Draw2DTest, TextLeavesMatrixModeUnitAndTexturesAsTheyWere) {
  GLuint mine = 0;
  glGenTextures(1, &mine);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, mine);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, mine);
  glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glActiveTexture(GL_TEXTURE1);
  glMatrixMode(GL_PROJECTION);

  DrawText("state", 5, 5);
  EXPECT_GT(FindLit().count, 0) << "drawn although unit 1 is active";
  GLint mode = 0, unit = 0, bound = 0, env = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(mode, GL_PROJECTION);
  EXPECT_EQ(unit, GL_TEXTURE1);
  // The binding and texture-environment queries read the active unit, so unit 0 has to be selected
  // before reading them.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(bound, static_cast<GLint>(mine));
  EXPECT_EQ(env, GL_REPLACE);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // Puts back the usual matrix mode and frees the texture, because the context outlives this test.
  glMatrixMode(GL_MODELVIEW);
  glDeleteTextures(1, &mine);
}

TEST_F(Draw2DTest, MissingFontLogsOnceAndDrawsNothing) {
  std::vector<std::string> lines;
  // The log sink and the font path are global to the toolkit, so both are reset before any check
  // runs; that way a failure here cannot affect later tests.
  SetDebugLogSink([&](const std::string& s) { lines.push_back(s); });
  hooks::SetFontPath("/no/such/font.ttf");
  DrawText("abc", 10, 10);
  DrawText("def", 10, 30);
  SetDebugLogSink(nullptr);
  hooks::SetFontPath("");
  // Two draws with the missing font give exactly one log line, so the failure is reported once and
  // not on every call.
  EXPECT_EQ(lines, (std::vector<std::string>{" Font not loaded: /no/such/font.ttf"}));
  // A threshold of 0 makes sure not even a faint pixel was drawn.
  EXPECT_EQ(FindLit(0).count, 0);
  DrawText("abc", 10, 10);
  EXPECT_GT(FindLit().count, 0) << "the default font loads again";
}

TEST_F(Draw2DTest, RecorderKeepsEveryCall) {
  // The recorder is global, so it is cleared on both sides. Only the calls between
  // RecordText(true) and RecordText(false) are kept, the empty string included.
  hooks::ClearRecordedText();
  hooks::RecordText(true);
  DrawText("F1 Simple Depth Map......: on", 0, 0);
  DrawText("", 3, 4);
  hooks::RecordText(false);
  DrawText("not kept", 0, 0);
  const auto& rec = hooks::RecordedText();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].text, "F1 Simple Depth Map......: on");
  EXPECT_EQ(rec[1].x, 3);
  EXPECT_EQ(rec[1].y, 4);
  hooks::ClearRecordedText();
}

TEST_F(Draw2DTest, GrabGivesTopRowFirstOpaqueRgb) {
  glColor3ub(255, 0, 0);
  glRecti(0, 0, kWidth, 10);  // top band red
  glColor3ub(0, 0, 255);
  glRecti(0, kHeight - 10, kWidth, kHeight);  // bottom band blue
  glColor3ub(0, 255, 0);
  // The green patch covers columns 50..52 and rows 20..21. In the 4x3 grab below, pixel (3, 0) is
  // column 53 and pixel (0, 2) is row 22, and both are black.
  glRecti(50, 20, 53, 22);  // a small green patch
  PixmapPtr all = GrabPixmap(0, 0, kWidth, kHeight);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Format(), PF_RGB888);
  EXPECT_EQ(all->ReadPixel(5, 5), 0xFFFF0000u);
  EXPECT_EQ(all->ReadPixel(5, kHeight - 5), 0xFF0000FFu);
  EXPECT_EQ(all->ReadPixel(160, 120), 0xFF000000u);

  PixmapPtr part = GrabPixmap(50, 20, 4, 3);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->ReadPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(part->ReadPixel(2, 1), 0xFF00FF00u);
  EXPECT_EQ(part->ReadPixel(3, 0), 0xFF000000u);
  EXPECT_EQ(part->ReadPixel(0, 2), 0xFF000000u);
  // A grab with zero width gives null.
  EXPECT_EQ(GrabPixmap(0, 0, 0, 5), nullptr);
}

// The engine tests' window and the toolkit canvas in one program: each keeps
// its own pixels, and each fixture makes its own context current.
TEST_F(Draw2DTest, EngineWindowAndToolkitCanvasKeepTheirOwnPixels) {
  // EnsureContext makes the harness window's context current. Its scissor test is turned off so
  // the red clear covers that whole window.
  ASSERT_TRUE(gltest::EnsureContext());
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SetGraphics(graphics_);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(5, 5), 0, 255, 0, 0);
  ASSERT_TRUE(gltest::EnsureContext());
  // The harness window still reads red after the canvas was cleared green, so the two contexts
  // draw into separate framebuffers.
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(5, 5), 255, 0, 0, 0);
  SetGraphics(graphics_);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(5, 5), 0, 255, 0, 0);
  // Leaves the canvas context's clear colour black again.
  glClearColor(0, 0, 0, 1);
}

}  // namespace
