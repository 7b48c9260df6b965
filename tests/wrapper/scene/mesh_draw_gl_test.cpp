// Meshes drawn after their surfaces were freed through the wrapper, or after
// the mesh that lent its surfaces to a repeat was freed: the picture shows
// what is left, and nothing reads freed memory.
#include <gtest/gtest.h>

#include "tests/support/gl_harness.h"
#include "tests/wrapper/mesh_world.h"

namespace {

using namespace quarvel;

class MeshDrawGLTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    static bool started = false;
    if (!started) {
      qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 32, 0, 60);
      started = true;
    }
    meshes::ResetWorld();
    camera_ = TCamera::CreateCamera(nullptr);
    camera_->CameraClsColor(0, 0, 64);
    camera_->CameraRange(0.5f, 100.0f);
  }
  void TearDown() override {
    gltest::GLTest::TearDown();
    camera_.reset();
    meshes::ResetWorld();
  }

  // A full-bright cube of one colour at (x, 0, 8), its surface mirrored.
  static Ref<TMesh> Cube(float x, float red, float green, float blue) {
    Ref<TMesh> cube = TMesh::CreateCube(nullptr);
    cube->PositionEntity(x, 0.0f, 8.0f);
    cube->EntityColor(red, green, blue);
    cube->EntityFX(1);
    cube->CopyList(cube->surf_list);
    return cube;
  }

  gltest::Rgba PixelAt(float x) {
    camera_->CameraProject(x, 0.0f, 8.0f);
    return gltest::ReadPixelTop(static_cast<int>(TCamera::ProjectedX()),
                                static_cast<int>(TCamera::ProjectedY()));
  }

  Ref<TCamera> camera_;
};

TEST_F(MeshDrawGLTest, AMeshWhoseSurfaceWasFreedDrawsWithoutItAndFreesCleanly) {
  Ref<TMesh> cube = Cube(-2.5f, 255, 0, 0);
  Ref<TMesh> control = Cube(2.5f, 0, 255, 0);
  ASSERT_EQ(cube->surf_list.size(), 1u);
  qvRenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(-2.5f), 255, 0, 0, 2);

  cube->surf_list.front()->FreeSurface();
  EXPECT_EQ(cube->CountSurfaces(), 0);
  qvRenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(-2.5f), 0, 0, 64, 2);
  EXPECT_PIXEL_NEAR(PixelAt(2.5f), 0, 255, 0, 2);

  cube->FreeEntity();
  qvRenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(2.5f), 0, 255, 0, 2);
}

TEST_F(MeshDrawGLTest, ARepeatStillDrawsTheSurfacesOfAFreedLender) {
  Ref<TMesh> lender = Cube(-2.5f, 255, 0, 0);
  const Ref<TSurface> shared = lender->surf_list.front();
  Ref<TMesh> repeat = lender->RepeatMesh(nullptr);
  ASSERT_NE(repeat, nullptr);
  repeat->PositionEntity(2.5f, 0.0f, 8.0f);
  qvRenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(-2.5f), 255, 0, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(2.5f), 255, 0, 0, 2);

  lender->FreeEntity();
  EXPECT_EQ(shared->exists, 1);
  qvRenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(-2.5f), 0, 0, 64, 2);
  EXPECT_PIXEL_NEAR(PixelAt(2.5f), 255, 0, 0, 2);
  EXPECT_EQ(shared->CountTriangles(), 12);
}

}  // namespace
