// Terrain level of detail: the per-camera mesh build, its stream, the split
// and visibility rules, midpoints between grid vertices, and the memo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/camera.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"
#include "tests/special/terrain_fixtures.h"

namespace {

using terraintest::Stream;
using terraintest::TerrainTest;
using terraintest::ViewCamera;

// The split rule written out plainly, for a flat terrain of height 0 with a
// camera that sees all of it: a triangle splits while the depth's threshold
// exceeds 3e-9 times the squared distance from its hypotenuse midpoint to the
// eye, down to depth 20.
int ReferenceTree(const Terrain* t, float ex, float ey, float ez, int depth, const float* p1,
                  const float* p2, const float* p3) {
  if (depth > 19) return 1;
  const float m[3] = {(p1[0] + p3[0]) * 0.5f, 0.0f, (p1[2] + p3[2]) * 0.5f};
  const float d2 = (m[0] - ex) * (m[0] - ex) + ey * ey + (m[2] - ez) * (m[2] - ez);
  if (!(t->level2dzsize[depth] > 3e-9f * d2)) return 1;
  return ReferenceTree(t, ex, ey, ez, depth + 1, p2, m, p1) +
         ReferenceTree(t, ex, ey, ez, depth + 1, p3, m, p2);
}

int ReferenceTotal(const Terrain* t, float ex, float ey, float ez) {
  const float s = t->size;
  const float a[3] = {0, 0, s}, b[3] = {s, 0, s}, c[3] = {s, 0, 0}, d[3] = {0, 0, 0};
  return ReferenceTree(t, ex, ey, ez, 0, a, b, c) + ReferenceTree(t, ex, ey, ez, 0, c, d, a);
}

// Smallest triangle area (in x, z) of the last build.
float SmallestArea() {
  float best = std::numeric_limits<float>::max();
  const std::vector<float> s = Stream();
  for (std::size_t t = 0; t + 24 <= s.size(); t += 24) {
    const float ax = s[t + 8] - s[t], az = s[t + 10] - s[t + 2];
    const float bx = s[t + 16] - s[t], bz = s[t + 18] - s[t + 2];
    best = std::min(best, std::fabs(ax * bz - az * bx) * 0.5f);
  }
  return best;
}

TEST_F(TerrainTest, RootsSplitOnlyWhenTheEyeIsNearEnough) {
  Terrain* t = Terrain::CreateTerrain(256);
  // Straight above the grid's centre (grid (128, 128) is public (128, -128)).
  struct Case {
    float height;
    int want;  // -1: more than 2
  };
  const Case cases[] = {{3000.0f, 2}, {2000.0f, 4}, {1000.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Camera* cam = ViewCamera(128.0f, c.height, -128.0f, -90.0f, 0.0f);
    t->eyepoint = cam;
    t->RecreateROAM();
    if (c.want > 0) {
      EXPECT_EQ(Terrain::triangleindex, c.want);
    } else {
      EXPECT_GT(Terrain::triangleindex, 4);
    }
    EXPECT_EQ(Terrain::vertices.size(), static_cast<std::size_t>(Terrain::triangleindex) * 24);
    cam->FreeEntity();
  }
}

TEST_F(TerrainTest, TriangleCountsFollowTheSplitRuleWhenAllIsInView) {
  // A camera far above, looking down with a narrow field: the whole grid in
  // view, the eye's distance to each midpoint what the rule sees.
  for (int size : {16, 64, 256}) {
    Terrain* t = Terrain::CreateTerrain(size);
    for (float h : {4.0f, 30.0f, 200.0f, 900.0f}) {
      SCOPED_TRACE(testing::Message() << size << " " << h);
      const float half = static_cast<float>(size) / 2.0f;
      Camera* cam = ViewCamera(half * 0.7f, h, -half * 1.1f, -90.0f, 0.0f);
      cam->CameraZoom(h / (4.0f * static_cast<float>(size)) + 0.01f);
      terraintest::ComputeFrustum(cam);
      t->eyepoint = cam;
      t->RecreateROAM();
      EXPECT_EQ(Terrain::triangleindex, ReferenceTotal(t, half * 0.7f, h, half * 1.1f));
      cam->FreeEntity();
    }
  }
}

TEST_F(TerrainTest, DepthTwentyIsReachedOnlyVeryNearTheEye) {
  // Size 1024 has thresholds down to depth 20 (size 256 only to 12); depth
  // 19 splits while the midpoint is within sqrt(2^-21 / 3e-9) = 12.6 units.
  // Depth 20 triangles have area 1024^2 / 2^21 = 1/2, depth 19 twice that.
  Terrain* t = Terrain::CreateTerrain(1024);
  EXPECT_EQ(t->level2dzsize[12] > 0.0f, true);
  Terrain* small = Terrain::CreateTerrain(256);
  EXPECT_EQ(small->level2dzsize[13], 0.0f);
  for (float h : {12.0f, 13.0f}) {
    Camera* cam = ViewCamera(400.3f, h, -400.3f, -90.0f, 0.0f);
    t->eyepoint = cam;
    t->RecreateROAM();
    EXPECT_FLOAT_EQ(SmallestArea(), h < 12.5f ? 0.5f : 1.0f) << h;
    cam->FreeEntity();
  }
}

TEST_F(TerrainTest, CameraFacingAwaySeesNothing) {
  Terrain* t = Terrain::CreateTerrain(64);
  Camera* cam = ViewCamera(32.0f, 10.0f, 50.0f, 0.0f, 0.0f);  // looking along +z, away
  t->eyepoint = cam;
  t->RecreateROAM();
  EXPECT_EQ(Terrain::triangleindex, 0);
  EXPECT_TRUE(Terrain::vertices.empty());
  cam->TurnEntity(0.0f, 180.0f, 0.0f);
  terraintest::ComputeFrustum(cam);
  t->RecreateROAM();
  EXPECT_GT(Terrain::triangleindex, 0);
}

TEST_F(TerrainTest, StreamHoldsPositionsNormalsAndGridXZAsTextureCoordinates) {
  Terrain* t = Terrain::CreateTerrain(16);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> h(0.0f, 1.0f);
  for (int x = 0; x <= 16; ++x)
    for (int z = 0; z < 16; ++z) t->ModifyTerrain(x, z, h(rng));
  t->UpdateNormals();
  Camera* cam = ViewCamera(8.0f, 40.0f, -8.0f, -90.0f, 0.0f);
  t->eyepoint = cam;
  t->RecreateROAM();
  ASSERT_GT(Terrain::triangleindex, 2);
  const std::vector<float> s = Stream();
  for (std::size_t v = 0; v < s.size(); v += 8) {
    const float x = s[v], y = s[v + 1], z = s[v + 2];
    EXPECT_EQ(s[v + 6], x);
    EXPECT_EQ(s[v + 7], z);
    if (x == std::floor(x) && z == std::floor(z)) {
      const long long k = static_cast<long long>(x) * 16 + static_cast<long long>(z);
      EXPECT_FLOAT_EQ(y, t->height[k] * 30.0f);
      EXPECT_EQ(s[v + 3], t->normals[k * 3]);
      EXPECT_EQ(s[v + 4], t->normals[k * 3 + 1]);
      EXPECT_EQ(s[v + 5], t->normals[k * 3 + 2]);
    }
  }
}

TEST_F(TerrainTest, MidpointsBetweenGridVerticesTakeTheMeanOfTheirEnds) {
  Terrain* t = Terrain::CreateTerrain(8);
  // The literal index of midpoint (2.5, 3.5) would be 2.5 * 8 + 3.5 = 23,
  // the vertex (2, 7). Raise that vertex and look closely at (2.5, 3.5).
  t->ModifyTerrain(2, 7, 0.1f);
  t->UpdateNormals();
  Camera* cam = ViewCamera(2.5f, 1.0f, -3.5f, -90.0f, 0.0f);
  cam->CameraZoom(0.05f);
  terraintest::ComputeFrustum(cam);
  t->eyepoint = cam;
  t->RecreateROAM();
  ASSERT_GT(Terrain::triangleindex, 100);
  const std::vector<float> s = Stream();
  int checked = 0;
  for (std::size_t v = 0; v < s.size(); v += 8) {
    const float dx = s[v] - 2.0f, dz = s[v + 2] - 7.0f;
    if (dx * dx + dz * dz > 2.0f * 2.0f) {
      EXPECT_EQ(s[v + 1], 0.0f) << "at " << s[v] << ", " << s[v + 2];
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
  // A midpoint next to the raised vertex sits halfway up.
  bool halfway = false;
  for (std::size_t v = 0; v < s.size(); v += 8)
    if (s[v] == 2.0f && s[v + 2] == 6.5f) halfway = halfway || s[v + 1] == 0.1f * 30.0f * 0.5f;
  EXPECT_TRUE(halfway);
}

TEST_F(TerrainTest, BuildsWithoutACameraOrOnOtherKindsMakeNoTriangles) {
  Terrain* t = Terrain::CreateTerrain(16);
  Camera* cam = ViewCamera(8.0f, 40.0f, -8.0f, -90.0f, 0.0f);
  t->eyepoint = cam;
  t->RecreateROAM();
  ASSERT_GT(Terrain::triangleindex, 0);
  t->eyepoint = nullptr;
  t->RecreateROAM();
  EXPECT_EQ(Terrain::triangleindex, 0);
  EXPECT_TRUE(Terrain::vertices.empty());
  const float a[3] = {0, 0, 16}, b[3] = {16, 0, 16}, c[3] = {16, 0, 0};
  t->drawsub(0, a, b, c);
  EXPECT_EQ(Terrain::triangleindex, 0);

  Geosphere* g = Geosphere::CreateGeosphere(64);
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  for (Terrain* other : {static_cast<Terrain*>(g), static_cast<Terrain*>(o)}) {
    other->eyepoint = cam;
    other->RecreateROAM();
    EXPECT_EQ(Terrain::triangleindex, 0);
    other->drawsub(0, a, b, c);
    EXPECT_EQ(Terrain::triangleindex, 0);
  }
}

TEST_F(TerrainTest, FreedCameraIsNoTerrainsEyepoint) {
  Terrain* t = Terrain::CreateTerrain(16);
  Geosphere* g = Geosphere::CreateGeosphere(64);
  Camera* cam = ViewCamera(8.0f, 40.0f, -8.0f, -90.0f, 0.0f);
  t->eyepoint = cam;
  g->eyepoint = cam;
  t->RecreateROAM();
  g->BuildLOD();
  cam->FreeEntity();
  EXPECT_EQ(t->eyepoint, nullptr);
  EXPECT_EQ(g->eyepoint, nullptr);
  t->RecreateROAM();
  EXPECT_EQ(Terrain::triangleindex, 0);
}

TEST_F(TerrainTest, WildCornersReadZeroAndStayInBounds) {
  Terrain* t = Terrain::CreateTerrain(8);
  for (long long k = 0; k < t->GridEntries(); ++k) t->height[k] = 1.0f;
  t->UpdateNormals();
  Camera* cam = ViewCamera(4.0f, 20.0f, -4.0f, -90.0f, 0.0f);
  t->eyepoint = cam;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float corners[][3][3] = {
      {{-100, 0, 50}, {1e30f, 0, -1e30f}, {300, 0, 300}},
      {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}},
      {{inf, 0, -inf}, {0, 0, 0}, {8, 0, 8}},
      {{16, 0, 16}, {9, 0, 0}, {4, 0, 4}},
  };
  for (const auto& c : corners) {
    // At depth 20 the triangle is emitted as given, with the normals its
    // corners read: zero off the grid.
    Terrain::vertices.clear();
    Terrain::triangleindex = 0;
    t->drawsub(20, c[0], c[1], c[2]);
    ASSERT_EQ(Terrain::triangleindex, 1);
    for (int i = 0; i < 3; ++i) {
      const float x = c[i][0], z = c[i][2];
      const bool on_grid = x >= 0 && x <= 8 && z >= 0 && z <= 8;
      const float want = on_grid ? t->normals[(static_cast<int>(x) * 8 + static_cast<int>(z)) * 3 + 1] : 0.0f;
      EXPECT_EQ(Terrain::vertices[i * 8 + 4], want) << i;
    }
    // From depth 0 the recursion runs on them without reading outside.
    Terrain::vertices.clear();
    Terrain::triangleindex = 0;
    t->drawsub(0, c[0], c[1], c[2]);
    EXPECT_EQ(Terrain::vertices.size(), static_cast<std::size_t>(Terrain::triangleindex) * 24);
  }
}

// ---- Memo -------------------------------------------------------------------------------

// Builds with the memo on and again with it off; the streams must agree.
void ExpectMemoAgrees(Terrain* t, bool geosphere) {
  auto build = [t, geosphere]() {
    if (geosphere) {
      static_cast<Geosphere*>(t)->BuildLOD();
    } else {
      t->RecreateROAM();
    }
    return std::make_pair(Terrain::triangleindex, Stream());
  };
  Terrain::memo_enabled = true;
  const auto on = build();
  Terrain::memo_enabled = false;
  const auto off = build();
  Terrain::memo_enabled = true;
  ASSERT_EQ(on.first, off.first);
  ASSERT_EQ(on.second, off.second);
}

TEST_F(TerrainTest, MemoHandsOutExactlyWhatAFreshBuildMakes) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Terrain* t = Terrain::CreateTerrain(64);
  for (long long k = 0; k < t->GridEntries(); ++k) t->height[k] = u(rng);
  t->UpdateNormals();
  Geosphere* g = Geosphere::CreateGeosphere(128);
  Camera* cams[2] = {ViewCamera(10.0f, 30.0f, -10.0f, -40.0f, 200.0f),
                     ViewCamera(60.0f, 5.0f, -60.0f, -10.0f, 45.0f)};
  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE(step);
    Camera* cam = cams[step % 2];
    switch (rng() % 8) {
      case 0:  // stand still
        break;
      case 1:
        cam->MoveEntity(u(rng) * 4.0f - 2.0f, u(rng) - 0.5f, u(rng) * 4.0f - 2.0f);
        break;
      case 2:
        cam->TurnEntity(u(rng) * 20.0f - 10.0f, u(rng) * 40.0f - 20.0f, 0.0f);
        break;
      case 3:  // a height written through the handed-out array
        t->height[rng() % t->GridEntries()] = u(rng);
        g->height[rng() % g->GridEntries()] = u(rng);
        break;
      case 4:
        t->UpdateNormals();
        g->vertex_info[(rng() % g->InfoEntries()) * 5 + 1] = u(rng);
        break;
      case 5:
        t->ScaleEntity(1.0f + u(rng), 1.0f, 1.0f);
        g->TurnEntity(0.0f, 5.0f, 0.0f);
        break;
      case 6:
        t->vsize = 10.0f + u(rng) * 40.0f;
        g->vsize = u(rng) * 0.1f;
        break;
      default:
        t->level2dzsize[rng() % 12] *= 1.5f;
        break;
    }
    terraintest::ComputeFrustum(cam);
    t->eyepoint = cam;
    g->eyepoint = cam;
    // Twice each: the second build of the same inputs comes from the memo.
    ExpectMemoAgrees(t, false);
    ExpectMemoAgrees(t, false);
    ExpectMemoAgrees(g, true);
    ExpectMemoAgrees(g, true);
  }
}

}  // namespace
