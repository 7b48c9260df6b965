// Cameras: creation and copies, the settings, the projection matrix, the
// frustum planes and the sphere test, projecting and unprojecting points, and
// the GL state that a camera pass leaves (matrices, viewport, clearing, fog).
#include "engine/core/camera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/core/world_fixtures.h"
#include "tests/support/gl_harness.h"

namespace {

using worldtest::ExpectMatrixNear;
using worldtest::GetMatrix;
using worldtest::WorldGLTest;
using worldtest::WorldTest;

// glFrustum(-r, r, -t, t, n, f) and glOrtho(...) with r = n / zoom and
// t = n / (zoom * aspect), written out element by element.
std::vector<float> ExpectedProjection(int mode, float zoom, float aspect, float n, float f) {
  std::vector<float> m(16, 0.0f);
  if (mode == 1) {
    m[0] = zoom;
    m[5] = zoom * aspect;
    m[10] = -(f + n) / (f - n);
    m[11] = -1.0f;
    m[14] = -2.0f * f * n / (f - n);
  } else {
    m[0] = zoom / n;
    m[5] = zoom * aspect / n;
    m[10] = -2.0f / (f - n);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0f;
  }
  return m;
}

std::vector<float> ProjOf(const Camera* cam) {
  return std::vector<float>(cam->proj_mat, cam->proj_mat + 16);
}

// ---- Creation, settings, copies --------------------------------------------------

TEST_F(WorldTest, NewCameraHasTheDefaults) {
  Camera* cam = Camera::CreateCamera();
  EXPECT_EQ(cam->class_name, "Camera");
  EXPECT_EQ(cam->parent, nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.Contains(cam));
  ASSERT_EQ(Camera::cam_list.size(), 1u);
  EXPECT_EQ(Camera::cam_list.front(), cam);
  EXPECT_EQ(cam->vx, 0);
  EXPECT_EQ(cam->vy, 0);
  EXPECT_EQ(cam->vwidth, Global::width);
  EXPECT_EQ(cam->vheight, Global::height);
  EXPECT_EQ(cam->cls_r + cam->cls_g + cam->cls_b, 0.0f);
  EXPECT_EQ(cam->cls_color, 1);
  EXPECT_EQ(cam->cls_zbuffer, 1);
  EXPECT_EQ(cam->range_near, 1.0f);
  EXPECT_EQ(cam->range_far, 1000.0f);
  EXPECT_EQ(cam->zoom, 1.0f);
  EXPECT_EQ(cam->proj_mode, 1);
  EXPECT_EQ(cam->fog_mode, 0);
  EXPECT_FLOAT_EQ(cam->proj_mat[0], 1.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[5], 640.0f / 480.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[11], -1.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[15], 0.0f);
  // Before any pass: the last viewport is the camera's own rectangle and
  // the view matrix is the identity.
  EXPECT_EQ(cam->Viewport[0], 0);
  EXPECT_EQ(cam->Viewport[1], 0);
  EXPECT_EQ(cam->Viewport[2], Global::width);
  EXPECT_EQ(cam->Viewport[3], Global::height);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cam->mod_mat[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST_F(WorldTest, ViewportYCountsFromTheWindowTop) {
  struct Case {
    int x, y, w, h;
    int want_vy;
  };
  // Window 640 x 480.
  const Case cases[] = {
      {0, 0, 320, 240, 240},   // top-left quarter
      {0, 240, 320, 240, 0},   // bottom-left quarter
      {10, 20, 100, 50, 410},
      {0, 0, 640, 480, 0},
  };
  Camera* cam = Camera::CreateCamera();
  for (const Case& c : cases) {
    cam->CameraViewport(c.x, c.y, c.w, c.h);
    EXPECT_EQ(cam->vx, c.x);
    EXPECT_EQ(cam->vy, c.want_vy);
    EXPECT_EQ(cam->vwidth, c.w);
    EXPECT_EQ(cam->vheight, c.h);
    ExpectMatrixNear(ProjOf(cam),
                     ExpectedProjection(1, 1.0f, float(c.w) / float(c.h), 1.0f, 1000.0f), 1e-5f);
  }
}

TEST_F(WorldTest, ProjectionFollowsModeZoomRangeAndViewport) {
  struct Case {
    int mode;
    float zoom;
    int w, h;
    float n, f;
  };
  const Case cases[] = {
      {1, 1.0f, 640, 480, 1.0f, 1000.0f}, {1, 2.0f, 640, 480, 1.0f, 1000.0f},
      {1, 0.5f, 100, 200, 0.5f, 50.0f},   {2, 1.0f, 640, 480, 1.0f, 1000.0f},
      {2, 2.0f, 320, 240, 2.0f, 100.0f},  {2, 0.25f, 100, 200, 0.1f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " zoom " + std::to_string(c.zoom));
    Camera* cam = Camera::CreateCamera();
    cam->CameraProjMode(c.mode);
    cam->CameraViewport(0, 0, c.w, c.h);
    cam->CameraZoom(c.zoom);
    cam->CameraRange(c.n, c.f);
    ExpectMatrixNear(ProjOf(cam),
                     ExpectedProjection(c.mode, c.zoom, float(c.w) / float(c.h), c.n, c.f), 1e-5f);
    cam->FreeEntity();
  }
}

TEST_F(WorldTest, ProjModeTakesEffectAtTheNextRecompute) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraZoom(2.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[0], 2.0f);
  cam->CameraProjMode(2);
  EXPECT_FLOAT_EQ(cam->proj_mat[11], -1.0f);  // still perspective
  cam->CameraRange(1.0f, 1000.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[15], 1.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[10], -2.0f / 999.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[11], 0.0f);
  // Any other mode leaves the matrix as it was.
  const std::vector<float> before = ProjOf(cam);
  cam->CameraProjMode(0);
  cam->CameraZoom(5.0f);
  EXPECT_EQ(ProjOf(cam), before);
}

TEST_F(WorldTest, ColourAndFogSettersScaleAndStore) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraClsColor(255, 0, 51);
  EXPECT_FLOAT_EQ(cam->cls_r, 1.0f);
  EXPECT_FLOAT_EQ(cam->cls_g, 0.0f);
  EXPECT_FLOAT_EQ(cam->cls_b, 0.2f);
  cam->CameraClsMode(0, 7);
  EXPECT_EQ(cam->cls_color, 0);
  EXPECT_EQ(cam->cls_zbuffer, 1);
  cam->CameraFogMode(2);
  cam->CameraFogColor(0, 255, 102);
  cam->CameraFogRange(5.0f, 50.0f);
  EXPECT_EQ(cam->fog_mode, 2);
  EXPECT_FLOAT_EQ(cam->fog_g, 1.0f);
  EXPECT_FLOAT_EQ(cam->fog_b, 0.4f);
  EXPECT_EQ(cam->fog_range_near, 5.0f);
  EXPECT_EQ(cam->fog_range_far, 50.0f);
  EXPECT_EQ(cam->CameraProjMatrixPtr(), cam->proj_mat);
}

TEST_F(WorldTest, CopyTakesTheSettingsButNotThePassState) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0);
  Camera* src = Camera::CreateCamera();
  Pivot::CreatePivot(src)->name = "child";
  src->PositionEntity(1, 2, 3);
  src->name = "eye";
  src->order = 4;
  src->CameraViewport(10, 20, 100, 50);
  src->CameraClsColor(255, 0, 0);
  src->CameraClsMode(0, 1);
  src->CameraRange(2, 200);
  src->CameraZoom(3);
  src->CameraFogMode(1);
  src->CameraFogColor(0, 0, 255);
  src->CameraFogRange(3, 30);
  src->project_enabled = 1;
  src->Viewport[2] = 999;
  src->mod_mat[12] = 42.0f;
  src->HideEntity();

  Camera* copy = static_cast<Camera*>(src->CopyEntity(parent));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Camera::cam_list.back(), copy);
  EXPECT_EQ(copy->parent, parent);
  EXPECT_EQ(copy->name, "eye");
  EXPECT_EQ(copy->class_name, "Camera");
  EXPECT_EQ(copy->order, 4);
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->px, 1.0f);
  EXPECT_FLOAT_EQ(copy->EntityX(1), 11.0f);
  ASSERT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->name, "child");
  EXPECT_EQ(copy->vx, 10);
  EXPECT_EQ(copy->vy, src->vy);
  EXPECT_EQ(copy->vwidth, 100);
  EXPECT_EQ(copy->vheight, 50);
  EXPECT_EQ(copy->cls_r, 1.0f);
  EXPECT_EQ(copy->cls_color, 0);
  EXPECT_EQ(copy->range_near, 2.0f);
  EXPECT_EQ(copy->zoom, 3.0f);
  EXPECT_EQ(copy->fog_mode, 1);
  EXPECT_EQ(copy->fog_b, 1.0f);
  EXPECT_EQ(copy->fog_range_far, 30.0f);
  EXPECT_EQ(ProjOf(copy), ProjOf(src));
  EXPECT_EQ(copy->project_enabled, 0);
  EXPECT_EQ(copy->Viewport[2], 100);
  EXPECT_EQ(copy->mod_mat[12], 0.0f);
}

TEST_F(WorldTest, FreeingACameraTakesItOutOfTheCameraList) {
  Camera* a = Camera::CreateCamera();
  Camera* b = Camera::CreateCamera();
  Camera* c = Camera::CreateCamera(b);
  b->FreeEntity();  // takes its child c with it
  ASSERT_EQ(Camera::cam_list.size(), 1u);
  EXPECT_EQ(Camera::cam_list.front(), a);
  (void)c;
}

// ---- Frustum and the sphere test -------------------------------------------------

TEST_F(WorldTest, FrustumPlanesOfAnUnmovedCamera) {
  Camera* cam = Camera::CreateCamera();  // 640 x 480, zoom 1, range 1 to 1000
  cam->ExtractFrustum();
  const float h = 1.0f / std::sqrt(2.0f);
  const float want[6][4] = {
      {-h, 0, -h, 0},        // right: x <= -z_stored
      {h, 0, -h, 0},         // left
      {0, 0.8f, -0.6f, 0},   // bottom (vertical slope 3/4 at aspect 4:3)
      {0, -0.8f, -0.6f, 0},  // top
      {0, 0, 1, 1000},       // far
      {0, 0, -1, -1},        // near
  };
  for (int p = 0; p < 6; ++p)
    for (int k = 0; k < 4; ++k) {
      // The far plane's distance comes out of a difference of nearly equal
      // numbers: single precision keeps it to about 1 part in 10^4.
      const float tol = (p == 4 && k == 3) ? 0.2f : 2e-3f;
      EXPECT_NEAR(cam->frustum[p][k], want[p][k], tol) << "plane " << p << " element " << k;
    }
}

TEST_F(WorldTest, ASphereTouchingAPlaneFromOutsideIsOutside) {
  Camera* cam = Camera::CreateCamera();
  // Planes set by hand: five far away, and x >= 0.
  for (auto& plane : cam->frustum) {
    plane[0] = plane[1] = plane[2] = 0.0f;
    plane[3] = 100.0f;
  }
  cam->frustum[0][0] = 1.0f;
  cam->frustum[0][3] = 0.0f;
  struct Case {
    float x, radius;
    bool inside;
  };
  const Case cases[] = {{-1, 1, false}, {-0.75f, 1, true}, {0, 0, false}, {0.25f, 0, true},
                        {-2, 2, false}, {-2, -2, false},   {-1.5f, -2, true}};
  for (const Case& c : cases) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(c.x, 0, 0);
    p->cull_radius = c.radius;
    EXPECT_EQ(cam->EntityInFrustum(p) != 0.0f, c.inside) << "x " << c.x << " radius " << c.radius;
    p->FreeEntity();
  }
}

TEST_F(WorldTest, SphereTestAgainstTheFrustum) {
  struct Case {
    float x, y, z, radius;
    float want;  // 0: outside; else near-plane distance plus radius
  };
  const Case cases[] = {
      {0, 0, 10, 1, 10.0f},     // 9 from the near plane plus the radius
      {0, 0, 0.5f, 1, 0.5f},    // reaches 0.5 beyond the near plane
      {0, 0, 0, 1, 0.0f},       // touching the near plane from outside
      {0, 0, 1, 0, 0.0f},       // a point on the near plane is outside
      {0, 0, 1.5f, 0, 0.5f},    // a point just inside
      {0, 0, 10, -2, 11.0f},    // a negative radius counts as its size
      {0, 0, -10, 1, 0.0f},     // behind the camera
      {0, 0, 1000.5f, 1, 1000.5f},
      {0, 0, 1002, 1, 0.0f},    // beyond the far plane
      {20, 0, 10, 1, 0.0f},     // far off to the right
      {-9.5f, 0, 10, 1, 10.0f},  // partly inside on the left
  };
  Camera* cam = Camera::CreateCamera();
  cam->ExtractFrustum();
  for (const Case& c : cases) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(c.x, c.y, c.z);
    p->cull_radius = c.radius;
    EXPECT_NEAR(cam->EntityInFrustum(p), c.want, 1e-3f)
        << "at (" << c.x << ", " << c.y << ", " << c.z << ") radius " << c.radius;
    EXPECT_EQ(cam->EntityInView(p), cam->EntityInFrustum(p));
    p->FreeEntity();
  }
}

// A mesh whose single surface spans the box (x0..x1, y0..y1, z0..z1) in
// its own space.
Mesh* BoxMesh(float x0, float x1, float y0, float y1, float z0, float z1) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  s->AddVertex(x0, y0, z0);
  s->AddVertex(x1, y1, z1);
  s->AddVertex(x0, y1, z1);
  s->AddTriangle(0, 1, 2);
  return m;
}

TEST_F(WorldTest, MeshIsTestedAtTheMiddleOfItsBounds) {
  Camera* cam = Camera::CreateCamera();
  cam->ExtractFrustum();
  // Bounds 4..6, -1..1, 9..11: middle (5, 0, 10), radius sqrt(3).
  Mesh* m = BoxMesh(4, 6, -1, 1, 9, 11);
  EXPECT_NEAR(cam->EntityInView(m), 9.0f + std::sqrt(3.0f), 1e-3f);
  // Moved and scaled: the middle goes to world space and the radius grows.
  m->PositionEntity(1, 0, 0);
  m->ScaleEntity(2, 2, 2);
  EXPECT_NEAR(cam->EntityInView(m), 19.0f + 2.0f * std::sqrt(3.0f), 1e-3f);
}

TEST_F(WorldTest, MirroredMeshIsCulledWithItsLargestScale) {
  Camera* cam = Camera::CreateCamera();
  cam->ExtractFrustum();
  // Centred on its origin with a fixed radius of 1; it stands 2.5 behind
  // the near plane, so only a radius of 3 reaches through.
  struct Case {
    float sx, sy, sz;
    bool inside;
  };
  const Case cases[] = {
      {3, 1, 1, true}, {-3, 1, 1, true}, {1, -3, 1, true}, {-3, -3, -3, true},
      {1, 1, 1, false}, {-1, 1, 1, false}, {-2, 1, 1, false},
  };
  for (const Case& c : cases) {
    Mesh* m = BoxMesh(-1, 1, -1, 1, -1, 1);
    m->cull_radius = -1.0f;  // fixed by the application
    m->GetBounds();
    m->PositionEntity(0, 0, -1.5f);
    m->ScaleEntity(c.sx, c.sy, c.sz);
    const float got = cam->EntityInFrustum(m);
    if (c.inside) {
      EXPECT_NEAR(got, 0.5f, 1e-4f) << c.sx << " " << c.sy << " " << c.sz;
    } else {
      EXPECT_EQ(got, 0.0f) << c.sx << " " << c.sy << " " << c.sz;
    }
    m->FreeEntity();
  }
}

TEST_F(WorldTest, CountsCoverSurfacesWithVerticesAndTriangles) {
  Mesh* m = Mesh::CreateMesh();
  Surface* full = m->CreateSurface();
  for (int i = 0; i < 4; ++i) full->AddVertex(float(i), 0, 0);
  full->AddTriangle(0, 1, 2);
  full->AddTriangle(0, 2, 3);
  m->CreateSurface();  // empty
  Surface* no_tris = m->CreateSurface();
  for (int i = 0; i < 3; ++i) no_tris->AddVertex(float(i), 1, 0);

  Camera::render_list.clear();
  Camera::render_list.push_back(m);
  EXPECT_EQ(Camera::CountRenderedTriangles(), 2);
  EXPECT_EQ(Camera::CountRenderedVertices(), 4);
  EXPECT_EQ(Camera::CountRenderedSurfaces(), 1);
  // Each entry counts.
  Camera::render_list.push_back(m);
  EXPECT_EQ(Camera::CountRenderedTriangles(), 4);
  EXPECT_EQ(Camera::CountRenderedSurfaces(), 2);

  // A freed mesh leaves the render list.
  m->FreeEntity();
  EXPECT_TRUE(Camera::render_list.empty());
  EXPECT_EQ(Camera::CountRenderedTriangles(), 0);
}

// ---- Projecting points ------------------------------------------------------------

TEST_F(WorldTest, ProjectGivesPixelsFromTheViewportTopLeft) {
  struct Case {
    float x, y, z;
    float px, py, pz;
  };
  const float a = 640.0f / 480.0f;
  const Case cases[] = {
      {0, 0, 10, 320, 240, -1},           // straight ahead: the middle
      {10, 0, 10, 640, 240, -1},          // right edge (zoom 1: 90 degrees across)
      {-5, 0, 5, 0, 240, -1},             // left edge
      {0, 10 / a, 10, 320, 0, -1},        // top edge
      {0, 0, 1, 320, 240, 0},             // on the near plane: depth 0
      {0, 0, 1000, 320, 240, 1},          // on the far plane: depth 1
  };
  Camera* cam = Camera::CreateCamera();
  for (const Case& c : cases) {
    cam->CameraProject(c.x, c.y, c.z);
    EXPECT_NEAR(Camera::ProjectedX(), c.px, 1e-3f);
    EXPECT_NEAR(Camera::ProjectedY(), c.py, 1e-3f);
    if (c.pz >= 0) {
      EXPECT_NEAR(Camera::ProjectedZ(), c.pz, 1e-4f);
    }
  }
  EXPECT_EQ(cam->project_enabled, 1);

  // A point in the camera's own plane has clip w 0: the results are the
  // viewport corner terms alone.
  cam->CameraViewport(10, 20, 100, 50);
  cam->CameraProject(3, 4, 0);
  EXPECT_EQ(Camera::ProjectedX(), -10.0f);
  EXPECT_EQ(Camera::ProjectedY(), float(cam->vy + cam->vheight));
  EXPECT_EQ(Camera::ProjectedZ(), 0.0f);
}

TEST(ProjectPointTest, UnProjectReturnsTheStartingPoint) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A turned and moved view (yaw 30 about y, then translated).
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  const float view[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 1.5f, -2.0f, -7.0f, 1};
  const float persp[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.002002f, -1, 0, 0, -2.002002f, 0};
  const float ortho[16] = {0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.02f, 0, 0, 0, -1.0f, 1};
  const int viewports[2][4] = {{0, 0, 640, 480}, {10, 20, 100, 50}};
  const float points[4][3] = {{0, 0, -10}, {1, 2, -5}, {-3, 0.5f, -20}, {2, -1, -3}};
  struct Pair {
    const float* mv;
    const float* proj;
  };
  const Pair pairs[] = {{identity, persp}, {view, persp}, {identity, ortho}, {view, ortho}};
  for (const Pair& pr : pairs)
    for (const auto& vp : viewports)
      for (const auto& p : points) {
        float wx = 0, wy = 0, wz = 0;
        ASSERT_EQ(ProjectPoint(p[0], p[1], p[2], pr.mv, pr.proj, vp, &wx, &wy, &wz), 1);
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(UnProjectPoint(wx, wy, wz, pr.mv, pr.proj, vp, &x, &y, &z), 1);
        EXPECT_NEAR(x, p[0], 2e-3f);
        EXPECT_NEAR(y, p[1], 2e-3f);
        EXPECT_NEAR(z, p[2], 2e-3f);
      }
}

TEST(ProjectPointTest, DegenerateMatricesReportFailureAndLeaveTheOutputs) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float zero[16] = {};
  // Rank 3: the last row of the projection repeats the first.
  const float singular[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  const int vp[4] = {0, 0, 100, 100};
  float x = 7, y = 8, z = 9;
  EXPECT_EQ(UnProjectPoint(50, 50, 0.5f, identity, zero, vp, &x, &y, &z), 0);
  EXPECT_EQ(UnProjectPoint(50, 50, 0.5f, zero, identity, vp, &x, &y, &z), 0);
  EXPECT_EQ(UnProjectPoint(50, 50, 0.5f, identity, singular, vp, &x, &y, &z), 0);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 8.0f);
  EXPECT_EQ(z, 9.0f);
  // Clip w 0: a point in the eye plane of a perspective projection.
  const float persp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
  EXPECT_EQ(ProjectPoint(1, 1, 0, identity, persp, vp, &x, &y, &z), 0);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 8.0f);
  EXPECT_EQ(z, 9.0f);
}

// ---- The camera pass's GL state -------------------------------------------------

TEST_F(WorldGLTest, PassLoadsProjectionViewportAndScissor) {
  struct Case {
    int mode;
    float zoom;
    int x, y, w, h;  // y from the window top
  };
  const Case cases[] = {
      {1, 1.0f, 0, 0, 320, 240},   {1, 2.0f, 10, 20, 100, 50}, {1, 0.5f, 160, 0, 160, 240},
      {2, 1.0f, 0, 0, 320, 240},   {2, 2.0f, 10, 20, 100, 50}, {2, 0.5f, 160, 0, 160, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " zoom " + std::to_string(c.zoom) +
                 " viewport " + std::to_string(c.w) + "x" + std::to_string(c.h));
    Camera* cam = Camera::CreateCamera();
    cam->CameraProjMode(c.mode);
    cam->CameraZoom(c.zoom);
    cam->CameraViewport(c.x, c.y, c.w, c.h);
    cam->Update();
    ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX),
                     ExpectedProjection(c.mode, c.zoom, float(c.w) / float(c.h), 1.0f, 1000.0f),
                     1e-4f);
    ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX), ProjOf(cam), 1e-5f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const int want_vp[4] = {c.x, gltest::kHeight - c.h - c.y, c.w, c.h};
    GLint vp[4] = {}, sc[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_SCISSOR_BOX, sc);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(vp[i], want_vp[i]);
      EXPECT_EQ(sc[i], want_vp[i]);
      EXPECT_EQ(cam->Viewport[i], want_vp[i]);
    }
    cam->FreeEntity();
  }
}

TEST_F(WorldGLTest, PerspectiveFromAFieldOfViewWithAnEyeShift) {
  Camera* cam = Camera::CreateCamera();
  // 90 degrees vertically, aspect 2, near 1: top 1, right 2. An eye shift
  // of 0.5 with focus 2 moves the window by 0.25 and the eye by 0.5.
  cam->accPerspective(3.14159265f / 2.0f, 2.0f, 1.0f, 100.0f, 0.0f, 0.0f, 0.5f, 0.0f, 2.0f);
  std::vector<float> want(16, 0.0f);
  want[0] = 2.0f / 4.0f;                   // 2n / (r - l)
  want[5] = 1.0f;                          // 2n / (t - b)
  want[8] = (1.75f - 2.25f) / 4.0f;        // (r + l) / (r - l) with l = -2.25, r = 1.75
  want[10] = -101.0f / 99.0f;
  want[11] = -1.0f;
  want[14] = -200.0f / 99.0f;
  ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX), want, 1e-5f);
  ExpectMatrixNear(GetMatrix(GL_MODELVIEW_MATRIX),
                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1}, 1e-6f);
}

TEST_F(WorldGLTest, NoProjectionModeLeavesTheIdentity) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraProjMode(0);
  cam->Update();
  ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX),
                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f);
}

// Eye coordinates of a public-space point under the GL model-view matrix.
void EyeOf(const std::vector<float>& mv, float x, float y, float z, float out[3]) {
  const float p[4] = {x, y, -z, 1.0f};
  for (int r = 0; r < 3; ++r) {
    out[r] = 0;
    for (int k = 0; k < 4; ++k) out[r] += mv[k * 4 + r] * p[k];
  }
}

TEST_F(WorldGLTest, PassLoadsTheInverseOfTheCameraMatrix) {
  // Moved only: the translation is negated (z in the stored form).
  Camera* cam = Camera::CreateCamera();
  cam->PositionEntity(1, 2, 3);
  cam->Update();
  const std::vector<float> moved = GetMatrix(GL_MODELVIEW_MATRIX);
  ExpectMatrixNear(moved, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, 3, 1}, 1e-6f);
  ExpectMatrixNear(moved, std::vector<float>(cam->mod_mat, cam->mod_mat + 16), 0.0f);

  // Turned 90 degrees (facing -x) and moved to (5, 0, 0): points ahead,
  // to the right and above land on the eye axes.
  cam->RotateEntity(0, 90, 0);
  cam->PositionEntity(5, 0, 0);
  cam->Update();
  const std::vector<float> mv = GetMatrix(GL_MODELVIEW_MATRIX);
  struct Case {
    float x, y, z;
    float eye[3];
  };
  const Case cases[] = {
      {2, 0, 0, {0, 0, -3}},  // 3 ahead
      {5, 0, 2, {2, 0, 0}},   // 2 to the right
      {5, 4, 0, {0, 4, 0}},   // 4 above
      {5, 0, 0, {0, 0, 0}},   // the eye itself
  };
  for (const Case& c : cases) {
    float e[3];
    EyeOf(mv, c.x, c.y, c.z, e);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.eye[i], 1e-5f) << "axis " << i;
  }
  ExpectMatrixNear(mv, std::vector<float>(cam->mod_mat, cam->mod_mat + 16), 0.0f);
}

TEST_F(WorldGLTest, JitterShiftsTheLoadedProjectionButNotTheKeptOne) {
  for (int mode : {1, 2}) {
    Camera* cam = Camera::CreateCamera();
    cam->CameraProjMode(mode);
    cam->CameraViewport(0, 0, 320, 240);
    cam->Update();  // reads the viewport back for the jittered pass
    Global::AntiAlias(4);
    Global::aa_pass = 2;  // offsets (0.875, 0.25)
    cam->Update();
    const std::vector<float> m = GetMatrix(GL_PROJECTION_MATRIX);
    // Both projections shift the image right and up by that many pixels:
    // 2 * offset / size in normalised device units.
    const float sx = 2.0f * 0.875f / 320.0f, sy = 2.0f * 0.25f / 240.0f;
    if (mode == 1) {
      EXPECT_NEAR(m[8], -sx, 1e-6f);
      EXPECT_NEAR(m[9], -sy, 1e-6f);
    } else {
      EXPECT_NEAR(m[12], sx, 1e-6f);
      EXPECT_NEAR(m[13], sy, 1e-6f);
    }
    EXPECT_NEAR(m[0], cam->proj_mat[0], 1e-6f);
    EXPECT_NEAR(m[5], cam->proj_mat[5], 1e-6f);
    EXPECT_EQ(cam->proj_mat[8], 0.0f);
    EXPECT_EQ(cam->proj_mat[12], 0.0f);
    Global::AntiAlias(0);
    Global::aa_pass = 0;
    cam->FreeEntity();
  }
}

TEST_F(WorldGLTest, ClearModesClearOnlyWhatTheyName) {
  struct Case {
    int color, zbuffer;
  };
  const Case cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  glEnable(GL_SCISSOR_TEST);
  for (const Case& c : cases) {
    SCOPED_TRACE("colour " + std::to_string(c.color) + " depth " + std::to_string(c.zbuffer));
    // Whole window green with depth 0.25 first.
    glScissor(0, 0, gltest::kWidth, gltest::kHeight);
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    glClearColor(0, 1, 0, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);

    Camera* cam = Camera::CreateCamera();
    cam->CameraViewport(0, 0, 160, 120);  // the top-left quarter
    cam->CameraClsColor(255, 0, 0);
    cam->CameraClsMode(c.color, c.zbuffer);
    cam->Update();

    const int in_x = 80, in_y = gltest::kHeight - 60;  // inside, from the bottom
    if (c.color) {
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(in_x, in_y), 255, 0, 0, 1);
    } else {
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(in_x, in_y), 0, 255, 0, 1);
    }
    EXPECT_PIXEL_NEAR(gltest::ReadPixel(240, 60), 0, 255, 0, 1);  // outside: untouched
    float depth = 0;
    glReadPixels(in_x, in_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, c.zbuffer ? 1.0f : 0.25f, 1e-3f);
    cam->FreeEntity();
  }
}

TEST_F(WorldGLTest, FogIsLinearForEveryPositiveMode) {
  for (int mode : {1, 2, 7}) {
    SCOPED_TRACE(mode);
    Camera* cam = Camera::CreateCamera();
    cam->CameraFogMode(mode);
    cam->CameraFogColor(255, 51, 0);
    cam->CameraFogRange(10, 90);
    Global::fog_enabled = 0;
    cam->Update();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(Global::fog_enabled, 1);
    GLint fog_mode = 0;
    glGetIntegerv(GL_FOG_MODE, &fog_mode);
    EXPECT_EQ(fog_mode, GL_LINEAR);
    GLfloat start = 0, end = 0, color[4] = {};
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(start, 10.0f);
    EXPECT_FLOAT_EQ(end, 90.0f);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.2f);
    EXPECT_FLOAT_EQ(color[2], 0.0f);
    cam->FreeEntity();
  }
  for (int mode : {0, -1}) {
    Camera* cam = Camera::CreateCamera();
    cam->CameraFogMode(mode);
    glEnable(GL_FOG);
    Global::fog_enabled = 1;
    cam->Update();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(Global::fog_enabled, 0);
    cam->FreeEntity();
  }
}

TEST_F(WorldGLTest, FrustumAndProjectionFollowTheLastPass) {
  Camera* cam = Camera::CreateCamera();
  cam->RotateEntity(0, 90, 0);  // facing -x
  cam->Update();
  struct Case {
    float x, y, z, radius, want;
  };
  const Case cases[] = {
      {-10, 0, 0, 1, 10},  // straight ahead
      {10, 0, 0, 1, 0},    // behind
      {0, 0, 10, 1, 0},    // off to the right, beyond the 45-degree edge
      {-10, 0, 5, 1, 10},  // ahead, inside the right half
  };
  for (const Case& c : cases) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(c.x, c.y, c.z);
    p->cull_radius = c.radius;
    EXPECT_NEAR(cam->EntityInFrustum(p), c.want, 1e-3f)
        << "at (" << c.x << ", " << c.y << ", " << c.z << ")";
    p->FreeEntity();
  }

  // Viewport in the bottom-right quarter: a point ahead projects to the
  // middle of it, a point 45 degrees to the right to its right edge.
  cam->CameraViewport(160, 120, 160, 120);
  cam->Update();
  cam->CameraProject(-10, 0, 0);
  EXPECT_NEAR(Camera::ProjectedX(), 80.0f, 1e-3f);
  EXPECT_NEAR(Camera::ProjectedY(), 60.0f, 1e-3f);
  cam->CameraProject(-10, 0, 10);
  EXPECT_NEAR(Camera::ProjectedX(), 160.0f, 1e-3f);
  EXPECT_NEAR(Camera::ProjectedY(), 60.0f, 1e-3f);
}

}  // namespace
