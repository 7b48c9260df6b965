// The 2D overlay on the toolkit's hidden canvas: frames of 3D rendering with
// debug text drawn between Begin2D and End2D leave every GL stack as deep
// as before and the 3D state as it was; the text lands where 2D drawing
// puts it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_program.h"
#include "tests/support/gl_harness.h"
#include "toolkit/draw2d.h"
#include "wrapper/commands.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/startup.h"
#include "wrapper/world/overlay.h"

namespace {

using namespace quarvel;

GLint Get(GLenum name) {
  GLint v = -1;
  glGetIntegerv(name, &v);
  return v;
}

// The depth of every GL stack the overlay pushes or pops, each texture
// unit's texture stack included.
std::vector<GLint> StackDepths() {
  std::vector<GLint> d = {Get(GL_ATTRIB_STACK_DEPTH), Get(GL_CLIENT_ATTRIB_STACK_DEPTH),
                          Get(GL_MODELVIEW_STACK_DEPTH), Get(GL_PROJECTION_STACK_DEPTH)};
  if (gl_seam::HasColorMatrix()) d.push_back(Get(GL_COLOR_MATRIX_STACK_DEPTH));
  const GLint active = Get(GL_ACTIVE_TEXTURE);
  for (GLint unit = 0; unit < Get(GL_MAX_TEXTURE_UNITS); ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    d.push_back(Get(GL_TEXTURE_STACK_DEPTH));
  }
  glActiveTexture(static_cast<GLenum>(active));
  return d;
}

std::vector<float> Projection() {
  std::vector<float> m(16);
  glGetFloatv(GL_PROJECTION_MATRIX, m.data());
  return m;
}

// Every eighth pixel of the frame, as read back.
std::vector<gltest::Rgba> Picture() {
  std::vector<gltest::Rgba> p;
  for (int y = 4; y < gltest::kHeight; y += 8)
    for (int x = 4; x < gltest::kWidth; x += 8) p.push_back(gltest::ReadPixel(x, y));
  return p;
}

// The GL state debug text touches: lighting, blending and its function,
// 2D texturing on unit 0, the active and client-active units, the colour.
std::vector<float> TextState() {
  std::vector<float> state;
  for (GLenum cap : {GL_LIGHTING, GL_BLEND}) state.push_back(glIsEnabled(cap));
  for (GLenum name : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                      GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE})
    state.push_back(static_cast<float>(Get(name)));
  const GLint active = Get(GL_ACTIVE_TEXTURE);
  glActiveTexture(GL_TEXTURE0);
  state.push_back(glIsEnabled(GL_TEXTURE_2D));
  glActiveTexture(static_cast<GLenum>(active));
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  state.insert(state.end(), colour, colour + 4);
  return state;
}

// How many pixels of the box (x0, y0)-(x1, y1), y from the top, are lit.
int LitIn(int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const gltest::Rgba p = gltest::ReadPixelTop(x, y);
      if (p.r + p.g + p.b > 120) ++lit;
    }
  return lit;
}

class OverlayTest : public gltest::CommandProgramTest {
 protected:
  void SetUp() override {
    gltest::CommandProgramTest::SetUp();
    ASSERT_EQ(Get(GL_ATTRIB_STACK_DEPTH), 0);
  }
};

TEST_F(OverlayTest, FramesOfSceneAndTextLeaveTheStacksAndThe3DStateAsTheyWere) {
  Start();
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 96);
  CameraFogMode(camera, 1);
  CameraFogRange(camera, 1, 200);
  CreateLight(1);
  Ref<TMesh> cube = CreateCube();
  PositionEntity(cube, 0, 0, 5);
  EntityColor(cube, 255, 0, 0);
  DebugTextColor(0, 255, 0);

  std::vector<GLint> first_depths;
  std::vector<gltest::Rgba> first_picture;
  for (int frame = 1; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    TLight::GetLightValues();
    RenderWorld();
    const std::vector<gltest::Rgba> picture = Picture();
    Begin2D(1);
    const std::vector<float> ortho = Projection();
    DebugText(0, 0, "WWWWWWWW");
    // Green text in the top-left corner, nothing green below it.
    int text_pixels = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x)
        if (gltest::PixelNear(gltest::ReadPixelTop(x, y), 0, 255, 0, 40)) ++text_pixels;
    EXPECT_GT(text_pixels, 20);
    EXPECT_FALSE(gltest::PixelNear(gltest::ReadPixelTop(40, 100), 0, 255, 0, 60));
    End2D(1);
    TLight::SetLightValues();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // During 2D: y-down orthographic projection over the engine's size.
    EXPECT_NEAR(ortho[0], 2.0f / gltest::kWidth, 1e-6f);
    EXPECT_NEAR(ortho[5], -2.0f / gltest::kHeight, 1e-6f);
    EXPECT_NEAR(ortho[12], -1.0f, 1e-6f);
    EXPECT_NEAR(ortho[13], 1.0f, 1e-6f);
    // After it: the 3D states are on again and the renderer's caches unknown.
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE})
      EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    EXPECT_EQ(*TGlobal::alpha_enable, -1);
    EXPECT_EQ(*TGlobal::blend_mode, -1);

    if (frame == 1) {
      first_depths = StackDepths();
      first_picture = picture;
      // The cube is in the middle of the picture, the clear colour around it.
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2), 255, 0, 0,
                        120);
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(2, 2), 0, 0, 96, 8);
    } else {
      EXPECT_EQ(StackDepths(), first_depths);
    }
    if (frame == 5) {
      ASSERT_EQ(picture.size(), first_picture.size());
      int differing = 0;
      for (std::size_t i = 0; i < picture.size(); ++i) {
        const gltest::Rgba& a = picture[i];
        if (!gltest::PixelNear(a, first_picture[i].r, first_picture[i].g, first_picture[i].b, 2))
          ++differing;
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

TEST_F(OverlayTest, ModeZeroRestoresThe2DStateWithoutTheOrthographicSetUp) {
  // The toolkit's 2D state saved at the start has a projection of its own.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 100, 50, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  Start();
  const std::vector<GLint> depths = StackDepths();
  Begin2D(0);
  EXPECT_NEAR(Projection()[0], 2.0f / 100, 1e-6f);
  EXPECT_NEAR(Projection()[5], -2.0f / 50, 1e-6f);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  End2D(0);
  EXPECT_EQ(StackDepths(), depths);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

  // Mode 1 sets its projection from the engine's size, not the toolkit's.
  SetGlobalSize(160, 120);
  Begin2D(1);
  EXPECT_NEAR(Projection()[0], 2.0f / 160, 1e-6f);
  EXPECT_NEAR(Projection()[5], -2.0f / 120, 1e-6f);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 160);
  EXPECT_EQ(viewport[3], 120);
  End2D(1);
  EXPECT_EQ(StackDepths(), depths);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OverlayTest, OtherModesChangeNothing) {
  Start();
  const std::vector<GLint> depths = StackDepths();
  const std::vector<float> projection = Projection();
  Begin2D(2);
  End2D(2);
  Begin2D(-1);
  EXPECT_EQ(StackDepths(), depths);
  EXPECT_EQ(Projection(), projection);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OverlayTest, EndingWithTheCameraInUseFreedLeavesItsFogAlone) {
  Start();
  Ref<TCamera> camera = CreateCamera();
  CameraFogMode(camera, 1);
  FreeEntity(camera);
  Begin2D(1);
  End2D(1);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Debug text inside a 2D block leaves the 2D drawing state as it found it:
// a quad drawn after it keeps its colour, and the toolkit's text after it
// still blends its glyphs instead of filling their cells.
TEST_F(OverlayTest, DrawingAfterDebugTextInA2DBlockLooksAsWithoutIt) {
  Start();
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 0);
  CreateLight(1);
  DebugTextColor(0, 255, 0);
  RenderWorld();
  Begin2D(1);
  glColor3ub(255, 255, 255);
  toolkit::DrawText("Hello", 10, 150);  // the yardstick: no debug text before it
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  const std::vector<float> before = TextState();
  DebugText(10, 10, "Debug text");
  EXPECT_EQ(TextState(), before);
  glColor3ub(255, 255, 0);
  glRecti(100, 100, 140, 140);
  glColor3ub(255, 255, 255);
  toolkit::DrawText("Hello", 10, 200);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(120, 120), 255, 255, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(101, 139), 255, 255, 0, 2);
  const int yardstick = LitIn(0, 145, 80, 170);
  EXPECT_GT(yardstick, 40);
  EXPECT_EQ(LitIn(0, 195, 80, 220), yardstick) << "the same glyphs, not solid cells";
  EXPECT_GT(LitIn(0, 5, 120, 30), 40) << "the debug text itself";
  if (HasFailure()) gltest::SaveFramebufferPNG("overlay_after_debug_text.png");
  End2D(1);
  DebugTextColor(255, 255, 255);
}

// Debug text outside a 2D block leaves the 3D state as it found it too, so
// the renderer's state caches still hold: the next frame of a translucent
// cube blends it as the frame before did. The cube casts a shadow, whose
// pass ends the frame blending (its screen quad), as the caches record.
TEST_F(OverlayTest, DebugTextOutsideA2DBlockLeavesTheNextFrameAsItWas) {
  Start();
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 255);
  CreateLight(1);
  Ref<TMesh> cube = CreateCube();
  PositionEntity(cube, 0, 0, 5);
  EntityColor(cube, 255, 0, 0);
  EntityFX(cube, 1);  // full-bright: the colour as given
  EntityAlpha(cube, 0.5f);
  CreateShadow(cube);
  RenderWorld();
  const gltest::Rgba first = gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2);
  EXPECT_PIXEL_NEAR(first, 128, 0, 128, 8);  // half red over blue

  const std::vector<float> before = TextState();
  DebugText(0, 0, "3D");
  EXPECT_EQ(TextState(), before);
  RenderWorld();
  const gltest::Rgba second = gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2);
  EXPECT_PIXEL_NEAR(second, first.r, first.g, first.b, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DebugTextColorTest, KeepsTheLowByteOfEachValue) {
  const struct {
    int r, g, b;
    std::uint8_t want[3];
  } cases[] = {{300, 0, 0, {44, 0, 0}}, {-1, 256, 511, {255, 0, 255}}, {12, 34, 56, {12, 34, 56}}};
  for (const auto& c : cases) {
    EXPECT_EQ(DebugTextColor(c.r, c.g, c.b), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(debug_text_color[i], c.want[i]) << c.r;
  }
  DebugTextColor(255, 255, 255);
}

TEST(UpdateValueTest, MovesTheCurrentValueByTheRateTowardsTheTarget) {
  const struct {
    float current, target, rate, want;
  } cases[] = {{0, 10, 0.5f, 5}, {10, 0, 0.25f, 7.5f}, {3, 3, 0.9f, 3}, {-4, 4, 1, 4}, {2, 6, 0, 2}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(TUtility::UpdateValue(c.current, c.target, c.rate), c.want);
}

}  // namespace
