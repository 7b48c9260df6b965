// Scenes for the world collision and picking tests: entities built through
// the engine's creators, meshes made of quads, and a fixture that starts and
// ends every test with an empty world (no entities, pairs or pivots).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/collision/collision_data.h"
#include "engine/collision/collision_update.h"
#include "engine/collision/pick.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/core/vector.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace worldcol {

// Ends the world: every entity freed, no pairs, no pivots, empty lists.
inline void EmptyWorld() {
  Global::FreeCollisionPivots();
  while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
  Global::ClearCollisions();
  CollisionTypes::ClearAll();
  Pick::pick_list.clear();
  SetCollisionCandidates(CollisionCandidates::kNearby);
}

class CollisionWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { EmptyWorld(); }
  void TearDown() override {
    EmptyWorld();
    EXPECT_EQ(CollisionRecord::live, 0);
  }
};

// What a collision update leaves of an entity: where it stands now is where
// its next sweep starts, and its pose now is where it is met as a moving
// destination.
inline void SweepFromHere(Entity* e) { MarkSweepStart(e); }
inline void SweepAllFromHere() {
  for (Entity* e : Entity::entity_list) SweepFromHere(e);
}

// Adds a quad with corners a, b, c, d (clockwise seen from the side it
// faces) to a surface.
inline void AddQuad(Surface* s, std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c,
                    std::array<float, 3> d) {
  const int v0 = s->AddVertex(a[0], a[1], a[2]);
  const int v1 = s->AddVertex(b[0], b[1], b[2]);
  const int v2 = s->AddVertex(c[0], c[1], c[2]);
  const int v3 = s->AddVertex(d[0], d[1], d[2]);
  s->AddTriangle(v0, v1, v2);
  s->AddTriangle(v0, v2, v3);
}

// A mesh of one surface holding a wall in the plane z = 0 that faces -z.
inline Mesh* Wall(float half = 50) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  AddQuad(s, {-half, half, 0}, {half, half, 0}, {half, -half, 0}, {-half, -half, 0});
  return m;
}

// A mesh of one surface holding a floor at y = 0 facing up.
inline Mesh* Floor(float half = 50) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  AddQuad(s, {-half, 0, half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half});
  return m;
}

// A pivot of a collision type and radius at a place, its sweep starting there.
inline Pivot* Ball(int type, float x, float y, float z, float radius = 1.0f, float radius_y = 0.0f) {
  Pivot* p = Pivot::CreatePivot();
  p->PositionEntity(x, y, z);
  p->EntityRadius(radius, radius_y);
  p->EntityType(type);
  return p;
}

inline Vector Position(Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }

}  // namespace worldcol
