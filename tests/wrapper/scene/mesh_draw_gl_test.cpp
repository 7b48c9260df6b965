// Meshes drawn after their surfaces were freed through the wrapper (before
// the frame, or by a shader function while the surface draws), or after the
// mesh that lent its surfaces to a repeat was freed: the picture shows what
// is left, and nothing reads freed memory.
#include <gtest/gtest.h>

#include "tests/support/gl_harness.h"
#include "tests/wrapper/mesh_world.h"
#include "wrapper/material/shader.h"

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

// The surface an application's shader function frees through the wrapper.
Ref<TSurface> g_surface_victim;
void FreeSurfaceVictim() {
  if (g_surface_victim == nullptr) return;
  const Ref<TSurface> s = std::move(g_surface_victim);
  g_surface_victim.reset();
  s->FreeSurface();
}

// A shader function frees a surface while its mesh draws: the surface it
// draws (the first or the last of the mesh, in the enable or the disable
// function) or one the mesh draws later. The surface leaves the mesh at
// once and is drawn no further; the mesh's other surface and the other
// meshes are drawn in that frame and the next.
TEST_F(MeshDrawGLTest, ShaderFunctionsThatFreeASurfaceOfTheMeshDrawnLeaveTheRestDrawn) {
  const char* vs = "void main() { gl_Position = ftransform(); }";
  const Ref<TShader> green =
      TShader::CreateShader("green", vs, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }");
  ASSERT_NE(green, nullptr);
  enum Surf { kLeft, kRight };
  struct Case {
    const char* what;
    Surf shaded;     // the surface drawn with the freeing shader (the other is green)
    Surf freed;      // the surface its function frees
    bool in_enable;  // else in the disable function
  };
  // The left surface is the mesh's first, drawn first.
  const Case cases[] = {
      {"enable frees the first surface as it draws", kLeft, kLeft, true},
      {"disable frees the first surface as it draws", kLeft, kLeft, false},
      {"enable frees the last surface as it draws", kRight, kRight, true},
      {"disable frees the last surface as it draws", kRight, kRight, false},
      {"enable frees a surface drawn later", kLeft, kRight, true},
  };
  auto ControlPixel = [this] {
    camera_->CameraProject(0.0f, 2.5f, 8.0f);
    return gltest::ReadPixelTop(static_cast<int>(TCamera::ProjectedX()),
                                static_cast<int>(TCamera::ProjectedY()));
  };
  constexpr int kRed[3] = {255, 0, 0}, kGreen[3] = {0, 255, 0}, kSky[3] = {0, 0, 64};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ref<TShader> freeing =
        TShader::CreateShader("freeing", vs, "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }");
    ASSERT_NE(freeing, nullptr);
    if (c.in_enable) freeing->ShaderFunction(FreeSurfaceVictim, nullptr);
    else freeing->ShaderFunction(nullptr, FreeSurfaceVictim);

    // Opaque meshes are drawn newest first: the control cube after the mesh.
    const Ref<TMesh> control = Cube(0.0f, 0, 0, 255);
    control->PositionEntity(0.0f, 2.5f, 8.0f);
    const Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
    mesh->PositionEntity(0.0f, 0.0f, 8.0f);
    mesh->EntityFX(16);  // both faces
    Ref<TSurface> surfaces[2];
    for (int side = 0; side < 2; ++side) {
      const float x0 = side == kLeft ? -3.5f : 1.5f, x1 = x0 + 2.0f;
      surfaces[side] = meshes::SurfaceWith(mesh, {x0, -1, 0, x1, -1, 0, x1, 1, 0, x0, 1, 0});
      surfaces[side]->AddTriangle(0, 1, 2);
      surfaces[side]->AddTriangle(0, 2, 3);
      (side == c.shaded ? freeing : green)->ShadeSurface(surfaces[side]);
    }
    g_surface_victim = surfaces[c.freed];
    qvRenderWorld();
    glFinish();
    EXPECT_EQ(g_surface_victim, nullptr) << "the function ran";
    EXPECT_EQ(surfaces[c.freed]->exists, 0);
    EXPECT_EQ(mesh->CountSurfaces(), 1);
    // This frame: the freed surface as far as it was drawn, the rest whole.
    const bool drawn_before_the_free = !c.in_enable && c.freed == c.shaded;
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(side == kLeft ? "left" : "right");
      const int* want = side != c.freed        ? (side == c.shaded ? kRed : kGreen)
                        : drawn_before_the_free ? kRed
                                                : kSky;
      EXPECT_PIXEL_NEAR(PixelAt(side == kLeft ? -2.5f : 2.5f), want[0], want[1], want[2], 2);
    }
    EXPECT_PIXEL_NEAR(ControlPixel(), 0, 0, 255, 2);
    // The next frame: without the freed surface.
    qvRenderWorld();
    glFinish();
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(side == kLeft ? "left, next frame" : "right, next frame");
      const int* want = side == c.freed ? kSky : side == c.shaded ? kRed : kGreen;
      EXPECT_PIXEL_NEAR(PixelAt(side == kLeft ? -2.5f : 2.5f), want[0], want[1], want[2], 2);
    }
    EXPECT_PIXEL_NEAR(ControlPixel(), 0, 0, 255, 2);
    g_surface_victim.reset();
    mesh->FreeEntity();
    control->FreeEntity();
    freeing->FreeShader();
  }
  green->FreeShader();
}

}  // namespace
