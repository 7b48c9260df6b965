// The GL side of the camera and light wrappers, on the toolkit's hidden
// canvas: saving and restoring the GL light parameters, and the fog a
// camera sets.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/toolkit_canvas.h"
#include "tests/wrapper/scene_world.h"

namespace {

using namespace quarvel;

class LightFogGLTest : public gltest::ToolkitCanvasTest {
 protected:
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    scene::ResetWorld();
    // Positions and directions are kept in eye space: identity here.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
  }
  void TearDown() override {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_FOG);
    if (TGlobal::fog_enabled != nullptr) *TGlobal::fog_enabled = 0;
    scene::ResetWorld();
    gltest::ToolkitCanvasTest::TearDown();
  }

  // A distinct value for every parameter, light and value slot.
  static std::array<float, 4> Values(int light, int k, float base) {
    std::array<float, 4> v{};
    for (int j = 0; j < 4; ++j) v[j] = base + 0.125f * static_cast<float>(light) + 0.01f * k + 0.001f * j;
    // The cut-off must be 0-90 or 180, the exponent 0-128: keep them legal.
    if (TLight::kLightSaveParams[k] == GL_SPOT_CUTOFF) v[0] = 20.0f + light + base;
    if (TLight::kLightSaveParams[k] == GL_SPOT_EXPONENT) v[0] = 2.0f + light + base;
    return v;
  }
  static void SetAll(int light, float base) {
    for (int k = 0; k < TLight::kLightSaveArrays; ++k)
      glLightfv(GL_LIGHT0 + light, TLight::kLightSaveParams[k], Values(light, k, base).data());
  }
  static void ExpectAll(int light, float base) {
    for (int k = 0; k < TLight::kLightSaveArrays; ++k) {
      std::array<float, 4> got{};
      glGetLightfv(GL_LIGHT0 + light, TLight::kLightSaveParams[k], got.data());
      const std::array<float, 4> want = Values(light, k, base);
      for (int j = 0; j < TLight::kLightSaveCounts[k]; ++j)
        EXPECT_NEAR(got[j], want[j], 1e-5f) << "light " << light << " parameter " << k << "[" << j << "]";
    }
  }
};

TEST_F(LightFogGLTest, LightParametersOfTheLightsInUseAreSavedAndRestored) {
  ASSERT_NE(TLight::CreateLight(2, nullptr), nullptr);
  ASSERT_NE(TLight::CreateLight(3, nullptr), nullptr);
  ASSERT_EQ(*TLight::no_lights, 2);
  for (int light = 0; light < 3; ++light) SetAll(light, 0.25f);
  TLight::GetLightValues();
  EXPECT_FLOAT_EQ(TLight::light_save[1][1][0], Values(1, 1, 0.25f)[0]);  // diffuse of light 1
  EXPECT_FLOAT_EQ(TLight::light_save[4][0][2], Values(0, 4, 0.25f)[2]);  // spot direction z

  // A frame changes the parameters; restoring brings back the saved ones
  // for the lights in use, and leaves the third GL light alone.
  for (int light = 0; light < 3; ++light) SetAll(light, 0.5f);
  TLight::SetLightValues();
  ExpectAll(0, 0.25f);
  ExpectAll(1, 0.25f);
  ExpectAll(2, 0.5f);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightFogGLTest, WithNoLightsNothingIsReadOrWritten) {
  ASSERT_EQ(*TLight::no_lights, 0);
  TLight::light_save[2][0][0] = -7.0f;
  SetAll(0, 0.25f);
  TLight::GetLightValues();
  EXPECT_EQ(TLight::light_save[2][0][0], -7.0f);
  SetAll(0, 0.5f);
  TLight::SetLightValues();
  ExpectAll(0, 0.5f);
}

TEST_F(LightFogGLTest, FogFollowsTheWorldSwitchAndTheCamera) {
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  ASSERT_NE(TGlobal::fog_enabled, nullptr);
  cam->CameraFogMode(1);
  cam->CameraFogRange(10.0f, 50.0f);
  cam->CameraFogColor(255.0f, 127.5f, 0.0f);

  // World fog off: GL fog goes off whatever the camera's fog mode.
  *TGlobal::fog_enabled = 0;
  glEnable(GL_FOG);
  cam->UpdateFog();
  EXPECT_FALSE(glIsEnabled(GL_FOG));

  // On: linear fog from the camera's range and colour, alpha 1.
  *TGlobal::fog_enabled = 1;
  cam->CameraFogMode(0);  // not consulted
  cam->UpdateFog();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_LINEAR);
  GLfloat start = 0.0f, end = 0.0f, colour[4] = {};
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_COLOR, colour);
  EXPECT_FLOAT_EQ(start, 10.0f);
  EXPECT_FLOAT_EQ(end, 50.0f);
  EXPECT_NEAR(colour[0], 1.0f, 1e-6f);
  EXPECT_NEAR(colour[1], 0.5f, 1e-6f);
  EXPECT_NEAR(colour[2], 0.0f, 1e-6f);
  EXPECT_NEAR(colour[3], 1.0f, 1e-6f);

  // A freed camera sets nothing.
  cam->FreeEntity();
  glFogf(GL_FOG_START, 3.0f);
  glDisable(GL_FOG);
  cam->UpdateFog();
  glGetFloatv(GL_FOG_START, &start);
  EXPECT_FLOAT_EQ(start, 3.0f);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_EQ(TGlobal::camera_in_use(), nullptr);
}

}  // namespace
