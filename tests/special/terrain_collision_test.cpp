// Collision builds of the terrain family: the tree each kind makes around a
// tested motion, its vertices and triangle records, what the swept-sphere
// tests then find in it, and the memo of the last build.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/geometry/mesh.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"
#include "tests/special/terrain_fixtures.h"

namespace {

using terraintest::TerrainTest;

// A sweep whose current step runs from `from` by `by` (sweep space = world).
CollisionSweep Sweep(Vector from, Vector by) {
  CollisionSweep s;
  s.Init(Vector(from.x + by.x, from.y + by.y, from.z + by.z), from, Vector(1.0f, 1.0f, 1.0f));
  s.line.o = from;
  s.line.d = by;
  return s;
}

// The tree's answer for a sphere step in the terrain's own frame (the
// terrains below stand at the origin unrotated and unscaled).
bool Hits(const ColTree* tree, Vector from, Vector by, float radius, float* time) {
  Collision col;
  const Line line{from, by};
  const int hit = tree->Collide(line, radius, Transform(), col);
  *time = col.time;
  return hit != 0;
}

// Rolling heights and their normals.
Terrain* Rolling(int size) {
  Terrain* t = Terrain::CreateTerrain(size);
  for (int x = 0; x <= size; ++x)
    for (int z = 0; z < size; ++z)
      t->ModifyTerrain(x, z, 0.3f + 0.2f * std::sin(x * 0.4f) * std::cos(z * 0.3f));
  t->UpdateNormals();
  return t;
}

TEST_F(TerrainTest, NoMotionOrAMissedLineGivesAnEmptyTree) {
  Terrain* t = Rolling(32);
  CollisionSweep still = Sweep(Vector(10, 50, -10), Vector(0, 0, 0));
  t->TreeCheck(&still);
  ASSERT_NE(t->col_tree, nullptr);
  EXPECT_EQ(t->col_tree->CountTriangles(), 0);
  EXPECT_EQ(Terrain::triangleindex, 0);
  // A line far above the grid, parallel to it, misses every bounding sphere.
  CollisionSweep high = Sweep(Vector(-500, 5000, 100), Vector(1, 0, 0));
  t->TreeCheck(&high);
  EXPECT_EQ(t->col_tree->CountTriangles(), 0);
  // Outside a build the recursion adds nothing anywhere.
  const float a[3] = {0, 0, 32}, b[3] = {32, 0, 32}, c[3] = {32, 0, 0};
  t->col_tree_sub(0, a, b, c);
  EXPECT_EQ(t->col_tree->CountTriangles(), 0);
}

TEST_F(TerrainTest, TreeVerticesCarryTheNegatedGridZAndRecordsListCornersReversed) {
  Terrain* t = Rolling(32);
  CollisionSweep down = Sweep(Vector(12.3f, 40.0f, -17.6f), Vector(0.0f, -60.0f, 0.0f));
  t->TreeCheck(&down);
  const ColTree* tree = t->col_tree;
  ASSERT_GT(tree->CountTriangles(), 0);
  EXPECT_EQ(tree->CountTriangles(), Terrain::triangleindex);
  EXPECT_EQ(tree->CountVertices(), 3 * Terrain::triangleindex);
  for (int i = 0; i < tree->CountTriangles(); ++i) {
    const ColTriangle& tri = tree->triangles[i];
    EXPECT_EQ(tri.surface, 0);
    EXPECT_EQ(tri.index, i);
    EXPECT_EQ(tri.v[0], 3 * i + 2);
    EXPECT_EQ(tri.v[1], 3 * i + 1);
    EXPECT_EQ(tri.v[2], 3 * i);
  }
  for (int v = 0; v < tree->CountVertices(); ++v) {
    const float x = tree->vertices[v * 3], y = tree->vertices[v * 3 + 1];
    const float z = tree->vertices[v * 3 + 2];
    EXPECT_LE(z, 0.0f);
    EXPECT_GE(z, -32.0f);
    // On the grid: the stored height, in the public convention.
    if (x == std::floor(x) && z == std::floor(z)) {
      EXPECT_FLOAT_EQ(y, t->TerrainHeight(static_cast<int>(x), static_cast<int>(-z)) * 30.0f);
    }
  }
  float time = 0.0f;
  EXPECT_TRUE(Hits(tree, Vector(12.3f, 40.0f, -17.6f), Vector(0.0f, -60.0f, 0.0f), 0.0f, &time));
}

TEST_F(TerrainTest, RayFromAboveHitsAtTheSurfaceAndFromBelowNever) {
  // A planar ramp: every triangulation of it is the plane TerrainY follows.
  Terrain* ramp = Terrain::CreateTerrain(32);
  for (int x = 0; x <= 32; ++x)
    for (int z = 0; z < 32; ++z) ramp->ModifyTerrain(x, z, (x + 0.5f * z) / 64.0f);
  // A rolling terrain, tested at its grid vertices from nearby, where the
  // tree reaches the grid's own resolution.
  Terrain* rolling = Rolling(32);
  struct Case {
    Terrain* t;
    float gx, gz, start;
  };
  const Case cases[] = {{ramp, 3.5f, 4.25f, 50.0f},   {ramp, 12.1f, 20.7f, 50.0f},
                        {ramp, 25.5f, 1.5f, 50.0f},   {rolling, 7.0f, 9.0f, 3.0f},
                        {rolling, 20.0f, 13.0f, 3.0f}, {rolling, 29.0f, 2.0f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gx << "," << c.gz);
    const float x = c.gx, z = -c.gz;
    const float surface = c.t->TerrainY(x, 0.0f, z);
    const float top = surface + c.start;
    const Vector from(x, top, z), by(0.0f, -2.0f * c.start, 0.0f);
    CollisionSweep s = Sweep(from, by);
    c.t->TreeCheck(&s);
    float time = 1.0f;
    ASSERT_TRUE(Hits(c.t->col_tree, from, by, 0.0f, &time));
    EXPECT_NEAR(top - 2.0f * c.start * time, surface, 1e-3f);
    // Upwards through the same column: back faces never collide.
    const Vector below(x, surface - c.start, z), up(0.0f, 2.0f * c.start, 0.0f);
    CollisionSweep s2 = Sweep(below, up);
    c.t->TreeCheck(&s2);
    EXPECT_FALSE(Hits(c.t->col_tree, below, up, 0.0f, &time));
  }
}

TEST_F(TerrainTest, FallingSphereMeetsAFlatTerrainOneRadiusAbove) {
  Terrain* t = Terrain::CreateTerrain(16);
  for (long long k = 0; k < t->GridEntries(); ++k) t->height[k] = 0.1f;  // y = 3
  const Vector from(7.2f, 20.0f, -9.9f), by(0.0f, -20.0f, 0.0f);
  CollisionSweep s = Sweep(from, by);
  t->TreeCheck(&s);
  float time = 1.0f;
  ASSERT_TRUE(Hits(t->col_tree, from, by, 1.0f, &time));
  EXPECT_NEAR(20.0f - 20.0f * time, 3.0f + 1.0f, 1e-3f);
}

TEST_F(TerrainTest, CollisionBuildKeepsEveryTrianglePastSixteenBitVertexNumbers) {
  // Both roots split 13 times everywhere: 16,384 triangles with 49,152
  // vertices, more than 16-bit vertex numbers address. A sphere of radius
  // 200 over the middle reaches every one of them.
  Terrain* t = Rolling(64);
  for (int d = 0; d < 21; ++d) t->level2dzsize[d] = d < 13 ? 1e30f : 0.0f;
  CollisionSweep s;
  s.Init(Vector(32, -10, -32), Vector(32, 50, -32), Vector(200, 200, 200));
  t->TreeCheck(&s);
  const ColTree* tree = t->col_tree;
  ASSERT_EQ(Terrain::triangleindex, 16384);
  ASSERT_EQ(tree->CountTriangles(), 16384);
  ASSERT_EQ(tree->CountVertices(), 3 * 16384);
  // Late triangles keep their own corners, and a ray meets them where they lie.
  for (int i : {10922, 10923, 16383}) {
    SCOPED_TRACE(i);
    const ColTriangle* tri = nullptr;
    for (const ColTriangle& c : tree->triangles)
      if (c.index == i) tri = &c;
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->v[0], 3 * i + 2);
    EXPECT_EQ(tri->v[2], 3 * i);
    float centre[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) centre[k] += tree->vertices[tri->v[c] * 3 + k] / 3.0f;
    const Vector from(centre[0], centre[1] + 10.0f, centre[2]), by(0.0f, -20.0f, 0.0f);
    float time = 1.0f;
    ASSERT_TRUE(Hits(tree, from, by, 0.0f, &time));
    EXPECT_NEAR(from.y + by.y * time, centre[1], 1e-3f);
  }
}

TEST_F(TerrainTest, CollisionMemoGivesTheTreeAFreshBuildMakes) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Terrain* t = Rolling(64);
  Geosphere* g = Geosphere::CreateGeosphere(64);
  auto tree_of = [](const ColTree* tree) {
    std::vector<float> out(tree->vertices);
    for (const ColTriangle& tri : tree->triangles)
      out.insert(out.end(), {static_cast<float>(tri.v[0]), static_cast<float>(tri.v[1]),
                             static_cast<float>(tri.v[2]), static_cast<float>(tri.index)});
    return out;
  };
  Vector from(20, 30, -20), by(1, -40, 2);
  for (int step = 0; step < 80; ++step) {
    SCOPED_TRACE(step);
    switch (rng() % 5) {
      case 0:  // the same motion again
        break;
      case 1:
        from = Vector(u(rng) * 64, u(rng) * 30, -u(rng) * 64);
        by = Vector(u(rng) - 0.5f, -u(rng) * 40, u(rng) - 0.5f);
        break;
      case 2:
        t->height[rng() % t->GridEntries()] = u(rng);
        g->height[rng() % g->GridEntries()] = u(rng);
        break;
      case 3:
        t->TurnEntity(0, 3, 0);
        g->MoveEntity(0.5f, 0, 0);
        break;
      default:
        t->vsize = 20.0f + u(rng) * 20.0f;
        g->vsize = u(rng) * 0.2f;
        break;
    }
    for (Terrain* k : {static_cast<Terrain*>(t), static_cast<Terrain*>(g)}) {
      CollisionSweep s = Sweep(from, by);
      Terrain::memo_enabled = true;
      k->TreeCheck(&s);
      k->TreeCheck(&s);  // the second from the memo
      const int tris_on = Terrain::triangleindex;
      const std::vector<float> on = tree_of(k->col_tree);
      Terrain::memo_enabled = false;
      k->TreeCheck(&s);
      EXPECT_EQ(Terrain::triangleindex, tris_on);
      EXPECT_EQ(tree_of(k->col_tree), on);
    }
  }
}

TEST_F(TerrainTest, GeosphereTreeFollowsTheLineAndItsSurface) {
  Geosphere* g = Geosphere::CreateGeosphere(256);  // S 128
  for (long long k = 0; k < g->GridEntries(); ++k) g->height[k] = 1.0f;
  const float radius = 128.0f * 1.05f;
  CollisionSweep still = Sweep(Vector(0, 300, 0), Vector(0, 0, 0));
  g->TreeCheck(&still);
  EXPECT_EQ(g->col_tree->CountTriangles(), 0);
  // Straight down onto the north pole: the pole is a vertex of the surface.
  const Vector from(0, 300, 0), by(0, -300, 0);
  CollisionSweep s = Sweep(from, by);
  g->TreeCheck(&s);
  ASSERT_GT(g->col_tree->CountTriangles(), 0);
  for (const ColTriangle& tri : g->col_tree->triangles) {
    EXPECT_EQ(tri.v[0], 3 * tri.index + 2);
    EXPECT_EQ(tri.v[2], 3 * tri.index);
  }
  float time = 1.0f;
  ASSERT_TRUE(Hits(g->col_tree, from, by, 0.0f, &time));
  EXPECT_NEAR(300.0f - 300.0f * time, radius, 0.01f);
}

TEST_F(TerrainTest, OctreeGathersBlocksOfNearZeroAlongTheLine) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* cube = Mesh::CreateCube();
  Mesh* far_cube = Mesh::CreateCube();
  o->OctreeBlock(cube, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);        // collides
  o->OctreeBlock(far_cube, 1, -5.0f, 5.0f, 5.0f, 10.0f, 100.0f);  // near 10: never
  // Falling onto the top of the collidable block (y = 10).
  const Vector from(5.0f, 30.0f, 5.0f), by(0.0f, -30.0f, 0.0f);
  CollisionSweep s = Sweep(from, by);
  o->TreeCheck(&s);
  ASSERT_EQ(o->col_tree->CountTriangles(), 12);
  for (int v = 0; v < o->col_tree->CountVertices(); ++v) {
    EXPECT_GE(o->col_tree->vertices[v * 3], 0.0f - 1e-5f);
    EXPECT_LE(o->col_tree->vertices[v * 3], 10.0f + 1e-5f);
    EXPECT_GE(o->col_tree->vertices[v * 3 + 2], 0.0f - 1e-5f);
  }
  float time = 1.0f;
  ASSERT_TRUE(Hits(o->col_tree, from, by, 1.0f, &time));
  EXPECT_NEAR(30.0f - 30.0f * time, 11.0f, 1e-3f);
  // Over the near-10 block: nothing to hit.
  const Vector from2(-5.0f, 30.0f, 5.0f);
  CollisionSweep s2 = Sweep(from2, by);
  o->TreeCheck(&s2);
  EXPECT_EQ(o->col_tree->CountTriangles(), 0);
  // No motion: nothing gathered.
  CollisionSweep still = Sweep(from, Vector(0, 0, 0));
  o->TreeCheck(&still);
  EXPECT_EQ(o->col_tree->CountTriangles(), 0);
}

TEST_F(TerrainTest, OctreeShowsNearMeshesForOneTestAndHidesThemAtTheNext) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* m = Mesh::CreateCube();
  m->PositionEntity(5, 5, 5);
  o->OctreeMesh(m, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);
  ASSERT_EQ(m->hide, 1);
  CollisionSweep through = Sweep(Vector(5, 30, 5), Vector(0, -30, 0));
  o->TreeCheck(&through);
  EXPECT_EQ(m->hide, 0);
  ASSERT_EQ(o->shown_meshes.size(), 1u);
  CollisionSweep beside = Sweep(Vector(-5, 30, -5), Vector(0, -30, 0));
  o->TreeCheck(&beside);
  EXPECT_EQ(m->hide, 1);
  EXPECT_TRUE(o->shown_meshes.empty());
  // A shown mesh that is freed leaves the list.
  o->TreeCheck(&through);
  m->FreeEntity();
  EXPECT_TRUE(o->shown_meshes.empty());
  o->TreeCheck(&beside);
}

}  // namespace
