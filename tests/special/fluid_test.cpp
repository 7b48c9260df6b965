// Metaball fluids: the marching-cubes tables, the face-centre values that
// avoid cracks, the three kinds of field, the adaptive polygoniser, blobs and
// field arrays in every free order, and a fluid on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/special/blob.h"
#include "engine/special/field_array.h"
#include "engine/special/fluid.h"
#include "engine/special/marching_cubes.h"
#include "tests/render/render_fixture.h"

namespace {

using marching_cubes::kEdgeCorners;
using marching_cubes::kEdgeTable;
using marching_cubes::kTriTable;

// Every cube index: the mask holds exactly the edges whose corners lie on
// different sides, and the triangles use exactly those edges.
TEST(MarchingCubesTables, EveryCaseCrossesExactlyItsSignChangeEdges) {
  for (int index = 0; index < 256; ++index) {
    int mask = 0;
    for (int e = 0; e < 12; ++e) {
      const bool a = (index >> kEdgeCorners[e][0]) & 1, b = (index >> kEdgeCorners[e][1]) & 1;
      if (a != b) mask |= 1 << e;
    }
    EXPECT_EQ(kEdgeTable[index], mask) << index;
    std::set<int> used;
    int n = 0;
    while (n < 16 && kTriTable[index][n] >= 0) used.insert(kTriTable[index][n++]);
    EXPECT_EQ(n % 3, 0) << index;
    EXPECT_LE(n, 15) << index;
    EXPECT_EQ(kTriTable[index][n < 16 ? n : 15], -1) << index;
    int used_mask = 0;
    for (int e : used) used_mask |= 1 << e;
    EXPECT_EQ(used_mask, mask) << index;
  }
}

// ---- Fluids without a display ---------------------------------------------------------

class FluidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Global::ClearWorld(1, 0, 0);
    cam = Camera::CreateCamera();
    // Planes that keep every cell: the polygoniser runs without GL.
    for (auto& plane : cam->frustum) {
      plane[0] = plane[1] = plane[2] = 0.0f;
      plane[3] = 1e9f;
    }
    Log().clear();
  }
  void TearDown() override { Global::ClearWorld(1, 0, 0); }

  static std::vector<std::array<float, 3>>& Log() {
    static std::vector<std::array<float, 3>> log;
    return log;
  }
  // A field: a sphere of radius 2 at the origin (value 1 at the centre,
  // falling off linearly), with every call logged.
  static float LoggedSphere(float x, float y, float z) {
    Log().push_back({x, y, z});
    return 1.0f - std::sqrt(x * x + y * y + z * z) / 4.0f;
  }

  static float Dist(const Surface* s, int v, float cx, float cy, float cz) {
    const float x = s->vert_coords[v * 3] - cx, y = s->vert_coords[v * 3 + 1] - cy,
                z = -s->vert_coords[v * 3 + 2] - cz;
    return std::sqrt(x * x + y * y + z * z);
  }

  Camera* cam = nullptr;
};

TEST_F(FluidTest, NewFluidHasZeroedCachesAndTheBlobField) {
  Fluid* f = Fluid::CreateFluid();
  EXPECT_EQ(f->class_name, "Fluid");
  EXPECT_EQ(f->parent, nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.Contains(f));
  EXPECT_EQ(f->CountSurfaces(), 1);
  EXPECT_EQ(f->field_function, &Fluid::BlobField);
  EXPECT_EQ(f->field_mode, 0);
  EXPECT_EQ(f->threshold, 0.5f);
  EXPECT_EQ(f->min_x, -1e9f);
  EXPECT_EQ(f->max_z, 1e9f);
  for (int l = 0; l < Fluid::kLevels; ++l) {
    EXPECT_EQ(f->cache_offset[l], 31);
    for (int r = 0; r < Fluid::kCacheSize; ++r)
      for (int c = 0; c < Fluid::kCacheSize; ++c) {
        ASSERT_EQ(f->cache_x[l][r][c], 0.0f);
        ASSERT_EQ(f->cache_y[l][r][c], 0.0f);
        ASSERT_EQ(f->cache_z[l][r][c], 0.0f);
      }
  }
}

TEST_F(FluidTest, BlobsJoinTheirFluidAndSumChargeOverSquaredDistance) {
  Fluid* f = Fluid::CreateFluid();
  Blob* a = Blob::CreateBlob(f, 2.0f);
  Blob* b = Blob::CreateBlob(f, 1.0f);
  b->PositionEntity(0, 0, 4);
  EXPECT_EQ(a->class_name, "Blob");
  EXPECT_NEAR(a->cull_radius, std::sqrt(12.0f), 1e-6f);
  EXPECT_EQ(f->blob_list.items(), (std::list<Blob*>{a, b}));
  auto* c = dynamic_cast<Blob*>(b->CopyEntity(nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->fluid, f);
  EXPECT_EQ(c->charge, 1.0f);
  EXPECT_EQ(f->blob_list.back(), c);
  c->FreeEntity();
  EXPECT_EQ(f->blob_list.items(), (std::list<Blob*>{a, b}));
  f->BuildSurface(cam);  // takes the blobs of this render
  EXPECT_EQ(std::vector<Blob*>(Fluid::render_blobs.begin(), Fluid::render_blobs.end()), (std::vector<Blob*>{a, b}));
  EXPECT_FLOAT_EQ(Fluid::BlobField(0, 0, 2), 2.0f / 4.0f + 1.0f / 4.0f);
  EXPECT_FLOAT_EQ(Fluid::BlobField(0, 2, 0), 2.0f / 4.0f + 1.0f / 20.0f);
}

TEST_F(FluidTest, OneBlobGivesASphereOfRadiusRootTwoQ) {
  Fluid* f = Fluid::CreateFluid();
  Blob* b = Blob::CreateBlob(f, 2.0f);
  b->PositionEntity(0, 0, 10);
  f->BuildSurface(cam);
  Surface* s = f->GetSurface(1);
  ASSERT_GT(s->no_verts, 100);
  EXPECT_EQ(s->no_verts % 3, 0);
  EXPECT_EQ(s->no_tris, 0);
  EXPECT_EQ(s->vert_norm.size(), s->vert_coords.size());
  float lo = 1e9f, hi = 0.0f;
  for (int v = 0; v < s->no_verts; ++v) {
    const float d = Dist(s, v, 0, 0, 10);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    // Normals point away from the blob (the field falls outward).
    const float nx = s->vert_norm[v * 3], ny = s->vert_norm[v * 3 + 1], nz = -s->vert_norm[v * 3 + 2];
    const float px = s->vert_coords[v * 3], py = s->vert_coords[v * 3 + 1],
                pz = -s->vert_coords[v * 3 + 2] - 10.0f;
    ASSERT_GT(nx * px + ny * py + nz * pz, 0.0f) << v;
  }
  EXPECT_GT(lo, 1.85f);
  EXPECT_LT(hi, 2.1f);
  // The same scene again (caches now warm) gives a surface of the same kind.
  f->BuildSurface(cam);
  EXPECT_GT(s->no_verts, 100);
}

TEST_F(FluidTest, NoBlobsDrawNothingAndThresholdChangesTakeEffect) {
  Fluid* f = Fluid::CreateFluid();
  f->BuildSurface(cam);
  EXPECT_EQ(f->GetSurface(1)->no_verts, 0);
  Blob* b = Blob::CreateBlob(f, 2.0f);
  b->PositionEntity(0, 0, 10);
  f->threshold = 2.0f;  // radius 1
  f->BuildSurface(cam);
  Surface* s = f->GetSurface(1);
  ASSERT_GT(s->no_verts, 0);
  for (int v = 0; v < s->no_verts; ++v) ASSERT_NEAR(Dist(s, v, 0, 0, 10), 1.0f, 0.12f) << v;
}

TEST_F(FluidTest, FlatShadingGivesEachTriangleOneNormal) {
  Fluid* f = Fluid::CreateFluid();
  Blob::CreateBlob(f, 2.0f)->PositionEntity(0, 0, 10);
  f->EntityFX(4);
  f->BuildSurface(cam);
  Surface* s = f->GetSurface(1);
  ASSERT_GT(s->no_verts, 0);
  for (int t = 0; t < s->no_verts / 3; ++t) {
    const float* p = &s->vert_coords[t * 9];
    const float* n = &s->vert_norm[t * 9];
    // (P2 - P1) x (P1 - P0) from the public points, stored with z negated.
    const float P[3][3] = {{p[0], p[1], -p[2]}, {p[3], p[4], -p[5]}, {p[6], p[7], -p[8]}};
    const float e1[3] = {P[2][0] - P[1][0], P[2][1] - P[1][1], P[2][2] - P[1][2]};
    const float e0[3] = {P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2]};
    const float want[3] = {e1[1] * e0[2] - e1[2] * e0[1], e1[2] * e0[0] - e1[0] * e0[2],
                           e1[0] * e0[1] - e1[1] * e0[0]};
    for (int v = 0; v < 3; ++v) {
      ASSERT_FLOAT_EQ(n[v * 3 + 0], want[0]) << t;
      ASSERT_FLOAT_EQ(n[v * 3 + 1], want[1]) << t;
      ASSERT_FLOAT_EQ(n[v * 3 + 2], -want[2]) << t;
    }
  }
}

// One cell by hand: every crossing lies on the sphere's edge points, and an
// application field is asked six times per vertex, in the documented order.
TEST_F(FluidTest, CellPolygonisationAndGradientCalls) {
  Fluid* f = Fluid::CreateFluid();
  f->FluidFunction(&FluidTest::LoggedSphere);
  f->BuildSurface(cam);  // sets the render's field
  Log().clear();
  Surface* s = f->GetSurface(1);
  s->vert_coords.clear();
  s->vert_norm.clear();
  // Corner 0 (the low corner) inside, the rest outside: one triangle.
  float val[8];
  for (int c = 0; c < 8; ++c) val[c] = 0.0f;
  val[0] = 1.0f;
  f->PolygoniseCell(0, 0, 0, 2, 2, 2, val);
  ASSERT_EQ(s->vert_coords.size(), 9u);
  for (int v = 0; v < 3; ++v) {
    // Each crossing is halfway along an edge from the low corner.
    const float x = s->vert_coords[v * 3], y = s->vert_coords[v * 3 + 1], z = -s->vert_coords[v * 3 + 2];
    EXPECT_FLOAT_EQ(x + y + z, 1.0f) << v;
  }
  ASSERT_EQ(Log().size(), 18u);
  const float d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int v = 0; v < 3; ++v) {
    const float px = s->vert_coords[v * 3], py = s->vert_coords[v * 3 + 1], pz = -s->vert_coords[v * 3 + 2];
    for (int k = 0; k < 6; ++k) {
      const auto& c = Log()[v * 6 + k];
      EXPECT_FLOAT_EQ(c[0], px + d[k][0]) << v << "/" << k;
      EXPECT_FLOAT_EQ(c[1], py + d[k][1]) << v << "/" << k;
      EXPECT_FLOAT_EQ(c[2], pz + d[k][2]) << v << "/" << k;
    }
  }
  // Every other cube index: the triangles of its table row, none for 0 and 255.
  for (int index = 0; index < 256; ++index) {
    s->vert_coords.clear();
    s->vert_norm.clear();
    // Table corner n sits at cell value index kValueOf[n].
    const int kValueOf[8] = {6, 7, 3, 2, 4, 5, 1, 0};
    for (int n = 0; n < 8; ++n) val[kValueOf[n]] = ((index >> n) & 1) != 0 ? 0.0f : 1.0f;
    f->PolygoniseCell(0, 0, 0, 2, 2, 2, val);
    int n = 0;
    while (n < 16 && kTriTable[index][n] >= 0) ++n;
    ASSERT_EQ(s->vert_coords.size(), static_cast<size_t>(n) * 3) << index;
  }
}

TEST_F(FluidTest, FaceCentreValueAgreesWithTheCrossings) {
  Fluid* f = Fluid::CreateFluid();
  f->threshold = 0.5f;
  struct Case {
    float a, b, c, d, want;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1.0f},              // case 0: the average
      {0, 0.2f, 0.1f, 0.3f, 0.15f},    // case 15
      {0, 1, 1, 1, 1.0f},              // around a: crossings at 0.5 and 0.5
      {1, 0, 1, 1, 1.0f},              // around b
      {1, 1, 0, 1, 1.0f},              // around c
      {1, 1, 1, 0, 1.0f},              // around d
      {1, 0, 0, 0, 0.0f},              // case 14, around a
      {0, 0, 1, 1, 0.5f},              // case 3: the iso-line through the middle
      {0, 1, 0, 1, 0.5f},              // case 5
      {0, 1, 1, 0, 1.0f},              // case 9: treated around a
  };
  for (const Case& c : cases)
    EXPECT_NEAR(f->FaceCentreValue(c.a, c.b, c.c, c.d), c.want, 1e-6f)
        << c.a << " " << c.b << " " << c.c << " " << c.d;
  // Case 3 with the crossings nearer the low edge: s = 0.25 + 0.25.
  EXPECT_NEAR(f->FaceCentreValue(0, 0, 2, 2), 0.0f + 0.5f / 0.5f, 1e-6f);
  // A corner exactly at the threshold gives a number, not NaN.
  EXPECT_FALSE(std::isnan(f->FaceCentreValue(0.5f, 0, 0, 0)));
}

TEST_F(FluidTest, FieldArrayInterpolatesAndCountsPointsOffTheGridAsZero) {
  Fluid* f = Fluid::CreateFluid();
  // 3 x 2 x 2 grid: value = i + 10 j + 100 k.
  std::vector<float> grid(12);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) grid[i + 3 * (j + 2 * k)] = i + 10.0f * j + 100.0f * k;
  f->FluidArray(grid.data(), 3, 2, 2);
  EXPECT_EQ(f->field_mode, 2);
  EXPECT_EQ(f->field_function, &Fluid::ArrayField);
  ASSERT_NE(f->field_array, nullptr);
  EXPECT_FALSE(Entity::entity_list.Contains(f->field_array));
  EXPECT_EQ(f->field_array->CopyEntity(nullptr), nullptr);
  f->PositionEntity(10, 0, 0);
  f->BuildSurface(cam);  // the grid follows the fluid's matrix
  struct Case {
    float x, y, z, want;
  };
  const Case cases[] = {
      {10.5f, 0.5f, 0.5f, 0.5f + 5.0f + 50.0f},
      {11.25f, 0.0f, 0.0f, 1.25f},
      {10.0f, 0.0f, 0.75f, 75.0f},
      {9.5f, 0.0f, 0.0f, -0.5f},                // -0.5 truncates to 0: extrapolated from 0 and 1
      {8.9f, 0.0f, 0.0f, 0.0f},                 // -1.1: off the grid
      {13.0f, 0.0f, 0.0f, 0.0f},                // at the size: off
      {12.5f, 0.0f, 0.0f, 2.0f * 0.5f},         // last index: its +1 neighbour counts 0
      {10.0f, 1.5f, 0.0f, 5.0f},                // the same along y
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Fluid::ArrayField(c.x, c.y, c.z), c.want, 1e-4f) << c.x << " " << c.y << " " << c.z;
  // The field mode stays 2 after a function is set.
  f->FluidFunction(&FluidTest::LoggedSphere);
  EXPECT_EQ(f->field_mode, 2);
  f->FluidFunction(nullptr);
  EXPECT_EQ(f->field_function, &Fluid::BlobField);
  // A new array replaces (and frees) the old one.
  f->FluidArray(grid.data(), 3, 2, 2);
  f->FluidArray(grid.data(), 3, 2, 1);
  EXPECT_EQ(f->field_array->depth, 1);
}

TEST_F(FluidTest, FreedFluidLeavesItsBlobsWithoutAFluid) {
  Fluid* f = Fluid::CreateFluid();
  Blob* a = Blob::CreateBlob(f, 1.0f);
  Blob* b = Blob::CreateBlob(f, 1.0f);
  std::vector<float> grid(8, 1.0f);
  f->FluidArray(grid.data(), 2, 2, 2);
  f->FreeEntity();
  EXPECT_EQ(a->fluid, nullptr);
  EXPECT_EQ(b->fluid, nullptr);
  auto* c = dynamic_cast<Blob*>(a->CopyEntity(nullptr));
  EXPECT_EQ(c->fluid, nullptr);
  a->FreeEntity();
  // Freeing the blobs first, then the fluid, and clearing the world.
  Fluid* g = Fluid::CreateFluid();
  Blob* d = Blob::CreateBlob(g, 1.0f);
  d->FreeEntity();
  EXPECT_TRUE(g->blob_list.empty());
  Blob::CreateBlob(g, 1.0f, Blob::CreateBlob(g, 2.0f));
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
}

// A far distance much larger than the near one would split cells next to the
// camera beyond the cached levels: the deepest level is a leaf.
TEST_F(FluidTest, DeepSubdivisionStopsAtTheLastCachedLevel) {
  Fluid* f = Fluid::CreateFluid();
  Blob::CreateBlob(f, 2.0f)->PositionEntity(0, 0, 0.001f);
  cam->CameraRange(0.0001f, 1e6f);
  f->BuildSurface(cam);
  EXPECT_GT(f->GetSurface(1)->no_verts, 0);
}

// The field function may free the fluid being rendered: the render ends and
// then lets it go.
Fluid* g_fluid = nullptr;
float FreeingField(float x, float y, float z) {
  if (g_fluid != nullptr) {
    Fluid* f = g_fluid;
    g_fluid = nullptr;
    f->FreeEntity();
  }
  return 1.0f - std::sqrt(x * x + y * y + z * z);
}

}  // namespace

// ---- On the screen ---------------------------------------------------------------------

namespace {

class FluidRenderTest : public rendertest::RenderTest {};

TEST_F(FluidRenderTest, ChargeTwoBlobIsADiskWithoutCracks) {
  Fluid* f = Fluid::CreateFluid();
  Blob::CreateBlob(f, 2.0f)->PositionEntity(0, 0, 10);
  f->EntityFX(1);  // full-bright white
  cam->CameraRange(1, 100);
  RenderFrame();
  const int cx = gltest::kWidth / 2, cy = gltest::kHeight / 2;
  const ScreenPoint rim = Project(2, 0, 10);
  const float r = static_cast<float>(rim.x - cx);
  ASSERT_GT(r, 20.0f);
  int inside_bad = 0, outside_bad = 0;
  for (int y = 0; y < gltest::kHeight; ++y) {
    for (int x = 0; x < gltest::kWidth; ++x) {
      const float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
      const gltest::Rgba p = gltest::ReadPixelTop(x, y);
      if (d < r * 0.95f && p.r < 200) ++inside_bad;
      if (d > r * 1.1f && p.r > 50) ++outside_bad;
    }
  }
  EXPECT_EQ(inside_bad, 0);
  EXPECT_EQ(outside_bad, 0);
}

// The surface is made for each pass: a blob that moves into view shows,
// whatever the surface of an earlier pass covered.
TEST_F(FluidRenderTest, BlobMovingIntoViewIsDrawn) {
  Fluid* f = Fluid::CreateFluid();
  Blob* b = Blob::CreateBlob(f, 2.0f);
  f->EntityFX(1);
  cam->CameraRange(1, 100);
  b->PositionEntity(0, 0, -10);  // behind the camera
  RenderFrame();
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 4);
  b->PositionEntity(0, 0, 10);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 4);
}

TEST_F(FluidRenderTest, FluidFreedByItsFieldDuringTheRenderIsNotDrawn) {
  Fluid* f = Fluid::CreateFluid();
  f->FluidFunction(&FreeingField);
  g_fluid = f;
  RenderFrame();
  EXPECT_EQ(g_fluid, nullptr);
  EXPECT_EQ(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), f),
            Entity::entity_list.end());
}

// A sphere of radius 2 around (0, 0, 10) whose field frees, the first time
// it is sampled, the camera named here or the whole world.
Camera* g_camera_victim = nullptr;
bool g_clear_world = false;
float CameraFreeingField(float x, float y, float z) {
  if (g_clear_world) {
    g_clear_world = false;
    Global::ClearWorld(1, 0, 0);
  }
  if (g_camera_victim != nullptr) {
    Camera* c = g_camera_victim;
    g_camera_victim = nullptr;
    c->FreeEntity();
  }
  const float dz = z - 10.0f;
  return 2.0f / (x * x + y * y + dz * dz);
}

// A field function frees the camera whose pass builds the surface, or clears
// the world. The build goes on for the pass it began in, the other camera's
// pass draws the fluid, the freed camera draws nothing more, and the world
// works afterwards.
TEST_F(FluidRenderTest, FieldThatFreesTheCameraBeingRenderedLeavesTheRestDrawn) {
  struct Case {
    const char* what;
    bool clear_world;  // else the camera only
  };
  const Case cases[] = {{"the field frees the camera", false}, {"the field clears the world", true}};
  const int half = gltest::kWidth / 2;
  const int left_x = gltest::kWidth / 4, right_x = gltest::kWidth * 3 / 4, mid_y = gltest::kHeight / 2;
  // Paints the whole window: what no pass draws over keeps this colour.
  auto mark_window = [] {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
  };
  const int kMark[3] = {0, 0, 128}, kWhite[3] = {255, 255, 255}, kBlack[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Global::ClearWorld(1, 0, 0);
    cam = nullptr;
    // Passes in the order made: the left camera's first.
    Camera* left = Camera::CreateCamera();
    left->CameraViewport(0, 0, half, gltest::kHeight);
    Camera* right = Camera::CreateCamera();
    right->CameraViewport(half, 0, half, gltest::kHeight);
    for (Camera* e : {left, right}) {
      e->CameraClsColor(0, 0, 0);
      e->CameraRange(1, 100);
    }
    Fluid* f = Fluid::CreateFluid();
    f->FluidFunction(&CameraFreeingField);
    f->EntityFX(1);
    g_camera_victim = c.clear_world ? nullptr : left;
    g_clear_world = c.clear_world;

    mark_window();
    RenderFrame();
    EXPECT_EQ(g_camera_victim, nullptr) << "the field ran";
    EXPECT_FALSE(g_clear_world) << "the field ran";
    EXPECT_EQ(Camera::cam_list.count(left), 0u);
    EXPECT_EQ(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), left),
              Entity::entity_list.end());
    // This frame: the left pass was cleared before the free; the fluid is
    // drawn where it still exists.
    const int* left_now = c.clear_world ? kBlack : kWhite;
    const int* right_now = c.clear_world ? kMark : kWhite;
    EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(left_x, mid_y), left_now[0], left_now[1], left_now[2], 4);
    EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(right_x, mid_y), right_now[0], right_now[1], right_now[2], 4);

    // The next frame: the freed camera draws nothing.
    mark_window();
    RenderFrame();
    const int* right_next = c.clear_world ? kMark : kWhite;
    EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(left_x, mid_y), kMark[0], kMark[1], kMark[2], 4);
    EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(right_x, mid_y), right_next[0], right_next[1], right_next[2], 4);
    g_camera_victim = nullptr;
    g_clear_world = false;
  }
  // A new camera and fluid in what is left draw as ever.
  Global::ClearWorld(1, 0, 0);
  cam = Camera::CreateCamera();
  cam->CameraRange(1, 100);
  Fluid* f = Fluid::CreateFluid();
  f->FluidFunction(&CameraFreeingField);
  f->EntityFX(1);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 4);
}

}  // namespace
