// Shared pieces of the world, camera and light tests: a camera kind that
// records its passes and can draw a test picture, GL matrix read-back, and a
// fixture that frees whatever a test made.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "tests/support/gl_harness.h"

namespace worldtest {

// A camera made the way Camera::CreateCamera makes one, whose pass is
// recorded and, when `draw` is set, runs the camera's GL set-up and then
// draws the test picture in place of a scene.
class RecordingCamera : public Camera {
 public:
  static RecordingCamera* Create(Entity* parent = nullptr) {
    RecordingCamera* cam = new RecordingCamera();
    cam->class_name = "Camera";
    cam->EnterScene(parent);
    cam_list.push_back(cam);
    cam->UpdateProjMatrix();
    return cam;
  }

  static std::vector<Camera*>& Passes() {
    static std::vector<Camera*> passes;
    return passes;
  }

  void Render() override {
    Passes().push_back(this);
    if (draw) {
      Update();
      draw();
    }
  }

  std::function<void()> draw;

 protected:
  RecordingCamera() = default;
};

// Frees every entity the test made and puts the world statics it touches
// back to their start values.
inline void ResetWorld() {
  while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
  Global::aa_enabled = 0;
  Global::aa_pass = 0;
  Global::camera_in_use = nullptr;
  Light::light_no = 0;
  RecordingCamera::Passes().clear();
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorld(); }
  void TearDown() override {
    ResetWorld();
    EXPECT_TRUE(Camera::cam_list.empty());
    EXPECT_TRUE(Light::light_list.empty());
    EXPECT_EQ(Light::no_lights, 0);
  }
};

// GL tests: a context, and the graphics size set to the test window's.
class WorldGLTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    ResetWorld();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
  }
  void TearDown() override {
    ResetWorld();
    Global::width = saved_width_;
    Global::height = saved_height_;
    gltest::GLTest::TearDown();
  }

 private:
  int saved_width_ = 0, saved_height_ = 0;
};

inline std::vector<float> GetMatrix(GLenum which) {
  std::vector<float> m(16);
  glGetFloatv(which, m.data());
  return m;
}

inline void ExpectMatrixNear(const std::vector<float>& got, const std::vector<float>& want,
                             float tol) {
  ASSERT_EQ(got.size(), 16u);
  ASSERT_EQ(want.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

}  // namespace worldtest
