// The terrain family in the world collision update: spheres and ellipsoids
// dropped onto terrains, geospheres and octree blocks come to rest on them.
#include <gtest/gtest.h>

#include "engine/collision/pick.h"
#include "engine/core/global.h"
#include "engine/core/vector.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"
#include "tests/collision/world_fixtures.h"

namespace {

using worldcol::Ball;
using worldcol::SweepFromHere;

class TerrainWorldTest : public worldcol::CollisionWorldTest {
 protected:
  void TearDown() override {
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    worldcol::CollisionWorldTest::TearDown();
  }

  // Moves the ball down by `step` and runs the world update, `count` times.
  static void Drop(Entity* ball, int count, float step = 1.0f) {
    for (int i = 0; i < count; ++i) {
      SweepFromHere(ball);
      ball->TranslateEntity(0.0f, -step, 0.0f);
      Global::UpdateWorld(1.0f);
    }
  }
};

TEST_F(TerrainWorldTest, DroppedSpheresAndEllipsoidsRestOnTheSurface) {
  struct Case {
    float radius, radius_y;
    float px, py, pz, scale;  // the terrain's place and horizontal scale
  };
  const Case cases[] = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                        {0.5f, 0.0f, -20.0f, 3.0f, 10.0f, 2.0f},
                        {1.0f, 2.5f, 0.0f, 0.0f, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.radius_y << " " << c.scale);
    Terrain* t = Terrain::CreateTerrain(32);
    for (long long k = 0; k < t->GridEntries(); ++k) t->height[k] = 0.2f;  // y = 6
    t->PositionEntity(c.px, c.py, c.pz);
    t->ScaleEntity(c.scale, 1.0f, c.scale);
    t->EntityType(2);
    Global::Collisions(1, 2, 2, 1);
    const float x = c.px + 12.3f * c.scale, z = c.pz - 17.8f * c.scale;
    Pivot* ball = Ball(1, x, 30.0f, z, c.radius, c.radius_y);
    Drop(ball, 40);
    const float reach = c.radius_y > 0.0f ? c.radius_y : c.radius;
    EXPECT_NEAR(ball->EntityY(1), c.py + t->TerrainY(x, 0.0f, z) + reach, 0.01f);
    EXPECT_GT(ball->CountCollisions(), 0);
    EXPECT_EQ(ball->CollisionEntity(1), t);
    EXPECT_EQ(ball->CollisionSurface(1), nullptr);
    EXPECT_NEAR(ball->CollisionNY(1), 1.0f, 1e-3f);
    worldcol::EmptyWorld();
    t->FreeEntity();
  }
}

TEST_F(TerrainWorldTest, BallsRollingOverAFineTerrainStayOnIt) {
  // Size 1024 splits down to triangles of area 1/2 near the motion's start,
  // whose bounding spheres are smaller than the ball: the tree must still
  // hold every triangle the ball can touch, not only those the line through
  // its centre meets. A flat ellipsoid's sweep runs in a space whose y is
  // four times the world's: its tree is built around the line in the world.
  struct Case {
    float rx, ry;
  };
  const Case cases[] = {{3.0f, 0.0f}, {2.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry);
    Terrain* t = Terrain::CreateTerrain(1024);
    for (long long k = 0; k < t->GridEntries(); ++k) t->height[k] = 0.2f;  // y = 6
    t->EntityType(2);
    Global::Collisions(1, 2, 2, 2);
    const float rest = 6.0f + (c.ry > 0.0f ? c.ry : c.rx);
    Pivot* ball = Ball(1, 100.0f, rest, -100.0f, c.rx, c.ry);
    for (int i = 0; i < 120; ++i) {
      SweepFromHere(ball);
      ball->TranslateEntity(0.3f, -0.1f, 0.05f);
      Global::UpdateWorld(1.0f);
    }
    EXPECT_NEAR(ball->EntityY(1), rest, 0.01f);
    EXPECT_GT(ball->EntityX(1), 130.0f);
    worldcol::EmptyWorld();
    t->FreeEntity();
  }
}

TEST_F(TerrainWorldTest, SphereRestsOnAGeosphereAtItsDisplacedRadius) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  for (long long k = 0; k < g->GridEntries(); ++k) g->height[k] = 1.0f;
  g->EntityType(2);
  Global::Collisions(1, 2, 2, 1);
  Pivot* ball = Ball(1, 0.0f, 160.0f, 0.0f, 2.0f);
  Drop(ball, 40);
  EXPECT_NEAR(ball->EntityY(1), 128.0f * 1.05f + 2.0f, 0.01f);
}

TEST_F(TerrainWorldTest, OctreeBlocksCollideOnlyWithANearDistanceOfZero) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  o->EntityType(2);
  Mesh* cube = Mesh::CreateCube();
  Mesh* ghost = Mesh::CreateCube();
  o->OctreeBlock(cube, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);
  o->OctreeBlock(ghost, 1, -5.0f, 5.0f, 5.0f, 10.0f, 100.0f);
  Global::Collisions(1, 2, 2, 1);
  Pivot* on_block = Ball(1, 5.0f, 25.0f, 5.0f);
  Pivot* through = Ball(1, -5.0f, 25.0f, 5.0f);
  for (int i = 0; i < 30; ++i) {
    for (Pivot* b : {on_block, through}) {
      SweepFromHere(b);
      b->TranslateEntity(0.0f, -1.0f, 0.0f);
    }
    Global::UpdateWorld(1.0f);
  }
  EXPECT_NEAR(on_block->EntityY(1), 11.0f, 0.01f);
  EXPECT_NEAR(through->EntityY(1), -5.0f, 1e-4f);
  EXPECT_EQ(through->CountCollisions(), 0);
  // Moving the octree moves what collides.
  o->PositionEntity(0.0f, -5.0f, 0.0f);
  on_block->PositionEntity(5.0f, 25.0f, 5.0f);
  Drop(on_block, 30);
  EXPECT_NEAR(on_block->EntityY(1), 6.0f, 0.01f);
}

// ---- Picking ------------------------------------------------------------------------------

TEST_F(TerrainWorldTest, PickStraightDownHitsTheSurfaceAtTerrainY) {
  // A planar ramp, moved and scaled: every triangulation of it is the plane.
  Terrain* t = Terrain::CreateTerrain(64);
  for (int x = 0; x <= 64; ++x)
    for (int z = 0; z < 64; ++z) t->ModifyTerrain(x, z, (x + 0.5f * z) / 128.0f);
  t->PositionEntity(-30.0f, 2.0f, 20.0f);
  t->ScaleEntity(1.5f, 1.0f, 1.5f);
  t->EntityPickMode(2);
  const float points[][2] = {{-20.0f, 10.0f}, {0.3f, -7.7f}, {40.0f, -60.0f}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    const float surface = 2.0f + t->TerrainY(p[0], 0.0f, p[1]);
    ASSERT_EQ(Pick::LinePick(p[0], 100.0f, p[1], 0.0f, -200.0f, 0.0f, 0.0f), t);
    EXPECT_NEAR(Pick::PickedY(), surface, 1e-3f);
    EXPECT_NEAR(Pick::PickedX(), p[0], 1e-3f);
    EXPECT_NEAR(Pick::PickedZ(), p[1], 1e-3f);
    EXPECT_GT(Pick::PickedNY(), 0.9f);
    EXPECT_EQ(Pick::PickedSurface(), nullptr);
    // Upwards from below: no hit.
    EXPECT_EQ(Pick::LinePick(p[0], -100.0f, p[1], 0.0f, 200.0f, 0.0f, 0.0f), nullptr);
  }
  // Beside the grid: nothing.
  EXPECT_EQ(Pick::LinePick(-40.0f, 100.0f, 0.0f, 0.0f, -200.0f, 0.0f, 0.0f), nullptr);
}

TEST_F(TerrainWorldTest, PicksReachGeospheresAndOctreeBlocks) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  for (long long k = 0; k < g->GridEntries(); ++k) g->height[k] = 1.0f;
  g->EntityPickMode(2);
  ASSERT_EQ(Pick::LinePick(0.0f, 300.0f, 0.0f, 0.0f, -300.0f, 0.0f, 0.0f), g);
  EXPECT_NEAR(Pick::PickedY(), 128.0f * 1.05f, 0.01f);
  g->EntityPickMode(0);

  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  o->PositionEntity(500.0f, 0.0f, 0.0f);
  Mesh* cube = Mesh::CreateCube();
  o->OctreeBlock(cube, 1, -5.0f, -5.0f, -5.0f, 0.0f, 100.0f);
  o->EntityPickMode(2);
  ASSERT_EQ(Pick::LinePick(495.0f, 50.0f, -5.0f, 0.0f, -100.0f, 0.0f, 0.0f), o);
  EXPECT_NEAR(Pick::PickedY(), 0.0f, 1e-3f);
  EXPECT_EQ(Pick::LinePick(505.0f, 50.0f, 5.0f, 0.0f, -100.0f, 0.0f, 0.0f), nullptr);
}

}  // namespace
