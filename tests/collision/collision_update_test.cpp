// The world collision update: records and final positions of sliding and
// stopped spheres, the three destination methods, pairs that do nothing,
// moving destinations (also pushing balls against walls, in a room drawn
// and not drawn), the helper pivots, freeing what records name, the broad
// phase against testing every destination, and spheres that move into each
// other in one update (two, and a crowd through a crowd, drawn and not).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/vec3.h"
#include "tests/collision/world_fixtures.h"
#include "tests/render/render_fixture.h"

using worldcol::Ball;
using worldcol::CollisionWorldTest;
using worldcol::Position;

namespace {

constexpr float kTol = 1e-5f;

void ExpectNear(const Vector& got, const Vector& want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

}  // namespace

TEST_F(CollisionWorldTest, ASphereSlidesAlongAWallAndRecordsTheContact) {
  Mesh* wall = worldcol::Wall();
  wall->EntityType(2);
  Pivot* ball = Ball(1, 0, 0, -3);
  Global::Collisions(1, 2, 2, 2);
  ball->PositionEntity(4, 0, 1);
  Global::UpdateWorld(1.0f);

  ExpectNear(Position(ball), {4, 0, -1.001f}, kTol, "slid along the wall");
  EXPECT_FLOAT_EQ(ball->final_x, ball->EntityX(1));
  EXPECT_FLOAT_EQ(ball->final_z, ball->EntityZ(1));
  ASSERT_EQ(ball->CountCollisions(), 1);
  EXPECT_EQ(ball->CollisionEntity(1), wall);
  EXPECT_EQ(ball->CollisionSurface(1), wall->GetSurface(1));
  EXPECT_NEAR(ball->CollisionX(1), 2.0f, kTol);
  EXPECT_NEAR(ball->CollisionZ(1), 0.0f, kTol);
  EXPECT_NEAR(ball->CollisionNZ(1), -1.0f, kTol);
  EXPECT_NEAR(ball->CollisionTime(1), 0.5f, kTol);
  // The contact (2, 0, 0) lies on the first triangle of the quad.
  EXPECT_EQ(ball->CollisionTriangle(1), 0);
  EXPECT_EQ(wall->CountCollisions(), 0) << "destinations get no records";

  // The next update sweeps from where this one left the ball: it has not
  // moved since, so the records are cleared, not added to.
  Global::UpdateWorld(1.0f);
  EXPECT_EQ(ball->CountCollisions(), 0);
  ExpectNear(Position(ball), {4, 0, -1.001f}, kTol, "stays");
}

// A ball resting on a floor of one pair is driven into a wall of another
// pair that leans over it, so that sliding along the wall alone would take it
// down through the floor. Swept against both pairs at once, it slides along
// the crease and stays on the floor, touching both.
TEST_F(CollisionWorldTest, ASlideAlongOnePairsWallDoesNotPushThroughAnotherPairsFloor) {
  Mesh* floor = worldcol::Floor();
  floor->EntityType(2);
  Mesh* wall = worldcol::Wall();
  wall->RotateEntity(20, 0, 0);  // its face turns down towards the ball
  wall->EntityType(3);
  Pivot* ball = Ball(1, 0, 1.001f, -4);
  Global::Collisions(1, 2, 2, 2);
  Global::Collisions(1, 3, 2, 2);
  ball->PositionEntity(0.5f, 1.001f, 4);
  Global::UpdateWorld(1.0f);
  EXPECT_GE(ball->EntityY(1), 1.0f);
  EXPECT_NEAR(ball->EntityX(1), 0.5f, 1e-3f);
  ASSERT_GE(ball->CountCollisions(), 2);
  EXPECT_EQ(ball->CollisionEntity(1), wall);
  EXPECT_EQ(ball->CollisionEntity(2), floor);
}

TEST_F(CollisionWorldTest, StopAndTheThreeMethods) {
  struct Case {
    const char* what;
    int method, response;
    float want_z;  // where a ball moving along +z from z = -10 to 0 ends
  };
  // The destination: a pivot at the origin, radius 2, box from (-1,-1,-1)
  // size (4, 2, 2), turned -90 degrees about y and scaled by 5 (the box
  // ignores the scale; local x runs along world -z after the turn, so the
  // box's far end x = 3 faces the ball).
  const Case cases[] = {
      {"sphere, stop", 1, 1, -3.001f},
      {"box, stop", 3, 1, -4.001f},
      {"polygons of a pivot: none", 2, 1, 0.0f},
      {"unknown method", 7, 1, 0.0f},
  };
  for (const Case& c : cases) {
    worldcol::EmptyWorld();
    Pivot* dest = Pivot::CreatePivot();
    dest->EntityRadius(2);
    dest->EntityBox(-1, -1, -1, 4, 2, 2);
    dest->RotateEntity(0, -90, 0);
    dest->ScaleEntity(5, 5, 5);
    Entity::TFormVector(1, 0, 0, dest, nullptr);
    ASSERT_NEAR(Entity::TFormedZ(), -5.0f, 1e-4f) << "local x along world -z";
    dest->EntityType(2);
    Pivot* ball = Ball(1, 0, 0, -10);
    Global::Collisions(1, 2, c.method, c.response);
    ball->PositionEntity(0, 0, 0);
    UpdateCollisions();
    EXPECT_NEAR(ball->EntityZ(1), c.want_z, kTol) << c.what;
    EXPECT_EQ(ball->CountCollisions(), c.want_z == 0.0f ? 0 : 1) << c.what;
    if (ball->CountCollisions() == 1) {
      EXPECT_EQ(ball->CollisionEntity(1), dest) << c.what;
      EXPECT_NEAR(ball->CollisionNZ(1), -1.0f, 1e-4f) << c.what;
      EXPECT_EQ(ball->CollisionSurface(1), nullptr) << c.what;
    }
  }
}

TEST_F(CollisionWorldTest, AnEllipsoidRestsItsYRadiusAboveAFloor) {
  Mesh* floor = worldcol::Floor();
  floor->EntityType(2);
  Pivot* ball = Ball(1, 0, 5, 0, 1, 2);
  Global::Collisions(1, 2, 2, 2);
  ball->PositionEntity(0, -5, 0);
  UpdateCollisions();
  ExpectNear(Position(ball), {0, 2.002f, 0}, kTol, "resting");
  ASSERT_EQ(ball->CountCollisions(), 1);
  EXPECT_NEAR(ball->CollisionY(1), 0.0f, kTol);
}

TEST_F(CollisionWorldTest, ABuiltCubeIsMetOnItsOutsideFromEverySide) {
  Mesh* cube = Mesh::CreateCube();
  cube->EntityType(2);
  Global::Collisions(1, 2, 2, 1);
  const float dirs[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& d : dirs) {
    Pivot* ball = Ball(1, 5 * d[0], 5 * d[1], 5 * d[2], 0.5f);
    ball->PositionEntity(0, 0, 0);
    UpdateCollisions();
    ExpectNear(Position(ball), {1.501f * d[0], 1.501f * d[1], 1.501f * d[2]}, kTol, "stopped outside");
    ASSERT_EQ(ball->CountCollisions(), 1);
    ExpectNear({ball->CollisionNX(1), ball->CollisionNY(1), ball->CollisionNZ(1)}, {d[0], d[1], d[2]}, kTol,
               "outward normal");
    ball->FreeEntity();
  }
}

TEST_F(CollisionWorldTest, PairsThatMoveNothing) {
  Mesh* wall = worldcol::Wall();
  wall->EntityType(2);
  Pivot* ball = Ball(1, 0, 0, -3);
  Global::Collisions(1, 2, 2, 2);
  ball->PositionEntity(4, 0, 1);
  UpdateCollisions();
  ASSERT_EQ(ball->CountCollisions(), 1);
  const float final_x = ball->final_x;

  {
    // No motion since the sweep start was marked: no records, no repositioning.
    worldcol::SweepAllFromHere();
    const Vector before = Position(ball);
    UpdateCollisions();
    EXPECT_EQ(ball->CountCollisions(), 0);
    ExpectNear(Position(ball), before, 0.0f, "still");
    EXPECT_EQ(ball->final_x, final_x) << "kept from the last contact";
  }
  {
    // A pair whose destination list is empty is not active: the sources
    // keep their records.
    ball->PositionEntity(4, 0, 5);
    UpdateCollisions();
    ASSERT_EQ(ball->CountCollisions(), 1);
    wall->EntityType(0);
    ball->PositionEntity(0, 0, 5);
    UpdateCollisions();
    EXPECT_EQ(ball->CountCollisions(), 1);
    EXPECT_NEAR(ball->EntityZ(1), 5.0f, kTol) << "nothing stops it either";
  }
  {
    // A pair naming a type outside 0..99 is not active.
    Global::ClearCollisions();
    Global::Collisions(1, 150, 2, 2);
    Global::Collisions(-4, 1, 2, 2);
    UpdateCollisions();
    EXPECT_EQ(ball->CountCollisions(), 1);
  }
}

TEST_F(CollisionWorldTest, ASourceInItsOwnDestinationListHitsOthersNotItself) {
  Pivot* a = Ball(1, 0, 0, -10);
  Pivot* b = Ball(1, 0, 0, 0);
  Global::Collisions(1, 1, 1, 1);
  a->PositionEntity(0, 0, 5);
  UpdateCollisions();
  EXPECT_NEAR(a->EntityZ(1), -2.001f, kTol);
  ASSERT_EQ(a->CountCollisions(), 1);
  EXPECT_EQ(a->CollisionEntity(1), b);
  EXPECT_EQ(b->CountCollisions(), 0) << "b did not move";
  EXPECT_EQ(b->EntityCollided(1), a);

  // Alone in both lists: no hit at all.
  b->FreeEntity();
  a->PositionEntity(0, 0, 20);
  UpdateCollisions();
  EXPECT_EQ(a->CountCollisions(), 0);
  EXPECT_NEAR(a->EntityZ(1), 20.0f, kTol);
}

TEST_F(CollisionWorldTest, HiddenEntitiesNeitherMoveThroughCollisionsNorBlock) {
  Mesh* wall = worldcol::Wall();
  wall->EntityType(2);
  Pivot* ball = Ball(1, 0, 0, -3);
  Global::Collisions(1, 2, 2, 1);
  ball->PositionEntity(0, 0, 3);
  wall->HideEntity();
  UpdateCollisions();
  EXPECT_NEAR(ball->EntityZ(1), 3.0f, kTol) << "a hidden wall does not block";
  wall->ShowEntity();
  ball->HideEntity();
  worldcol::SweepFromHere(ball);
  ball->PositionEntity(0, 0, 10);
  ball->old_z = -3;
  UpdateCollisions();
  EXPECT_NEAR(ball->EntityZ(1), 10.0f, kTol) << "a hidden source is not swept";
  EXPECT_EQ(ball->CountCollisions(), 0) << "but its records are cleared";
}

TEST_F(CollisionWorldTest, AMovingDestinationIsMetWhereItWasAtTheLastUpdate) {
  Mesh* wall = worldcol::Wall();
  wall->EntityType(-2);
  Pivot* ball = Ball(1, 0, 0, -3);
  worldcol::SweepAllFromHere();
  Global::Collisions(1, 2, 2, 1);
  wall->PositionEntity(0, 0, 100);  // moved away since the last update
  ball->PositionEntity(0, 0, 3);
  UpdateCollisions();
  // Pass 1 stops the ball at the wall's old place; pass 2 then sweeps the
  // ball's motion relative to the wall's motion, which takes it away from
  // the wall: nothing more happens.
  EXPECT_NEAR(ball->EntityZ(1), -1.001f, kTol);
  ASSERT_EQ(ball->CountCollisions(), 1);
}

TEST_F(CollisionWorldTest, ARisingPlatformLiftsWhatStandsOnIt) {
  Mesh* platform = worldcol::Floor(5);
  platform->EntityType(-3);
  Pivot* ball = Ball(1, 0, 1.001f, 0);
  Global::Collisions(1, 3, 2, 2);
  worldcol::SweepAllFromHere();
  platform->PositionEntity(0, 0.5f, 0);
  Global::UpdateWorld(1.0f);
  ExpectNear(Position(ball), {0, 1.501f, 0}, kTol, "lifted with the platform");
  ASSERT_EQ(ball->CountCollisions(), 1);
  EXPECT_EQ(ball->CollisionEntity(1), platform);
  EXPECT_EQ(ball->CollisionSurface(1), platform->GetSurface(1));
  EXPECT_NEAR(ball->CollisionY(1), 0.5f, kTol) << "contact on the moved platform";
  EXPECT_NEAR(ball->CollisionNY(1), 1.0f, kTol);

  // A scaled platform: the contact and the final place follow the scale.
  worldcol::SweepAllFromHere();
  platform->ScaleEntity(2, 2, 2);
  ball->PositionEntity(3, 1.501f, 0);
  worldcol::SweepFromHere(ball);
  platform->PositionEntity(0, 1.0f, 0);
  UpdateCollisions();
  EXPECT_NEAR(ball->EntityY(1), 2.002f, 1e-4f) << "1.001 local units of a platform scaled by 2";
  EXPECT_NEAR(ball->EntityX(1), 3.0f, 1e-4f);
}

// A cube moving towards a wall (a pair of its own) pushes a ball that is
// swept towards the wall too. The push may take the ball up to the wall, not
// into or past it: the ball stops at the wall and records the cube, then the
// wall it was pushed against.
TEST_F(CollisionWorldTest, AMovingDestinationCannotPushASourceThroughAnotherPairsWall) {
  Mesh* wall = worldcol::Wall();
  wall->PositionEntity(0, 0, 2);
  wall->EntityType(2);
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(0, 0, -0.11f);  // its front face 0.01 behind the ball
  cube->EntityType(-3);
  Pivot* ball = Ball(1, 0, 0, 1.4f, 0.5f);
  Global::Collisions(1, 2, 2, 2);
  Global::Collisions(1, 3, 2, 2);
  worldcol::SweepAllFromHere();
  cube->PositionEntity(0, 0, 0.19f);  // moved 0.3 towards the wall
  ball->PositionEntity(0, 0, 3);      // and the ball to beyond the wall
  Global::UpdateWorld(1.0f);

  ExpectNear(Position(ball), {0, 0, 1.499f}, 1e-4f, "stopped at the wall");
  EXPECT_NEAR(ball->final_z, 1.499f, 1e-4f);
  ASSERT_GE(ball->CountCollisions(), 3);
  // The ball's own move meets the wall; the cube's move then pushes it back
  // against the wall.
  EXPECT_EQ(ball->CollisionEntity(1), wall);
  EXPECT_EQ(ball->CollisionEntity(2), cube);
  EXPECT_EQ(ball->CollisionSurface(2), cube->GetSurface(1));
  EXPECT_NEAR(ball->CollisionZ(2), 1.19f, 1e-4f) << "contact on the moved cube's face";
  EXPECT_NEAR(ball->CollisionNZ(2), 1.0f, 1e-4f);
  for (int i = 3; i <= ball->CountCollisions(); ++i) {
    EXPECT_EQ(ball->CollisionEntity(i), wall) << i;
    EXPECT_NEAR(ball->CollisionNZ(i), -1.0f, 1e-4f) << i;
  }
}

TEST_F(CollisionWorldTest, AMovingDestinationScaledToNothingIsSkipped) {
  Mesh* platform = worldcol::Floor(5);
  platform->EntityType(-3);
  Pivot* ball = Ball(1, 0, 1.001f, 0);
  Global::Collisions(1, 3, 2, 2);
  worldcol::SweepAllFromHere();
  platform->ScaleEntity(0, 0, 0);
  platform->PositionEntity(0, 0.5f, 0);
  UpdateCollisions();
  EXPECT_EQ(ball->CountCollisions(), 0);
  ExpectNear(Position(ball), {0, 1.001f, 0}, 0.0f, "not moved");
}

TEST_F(CollisionWorldTest, TheSecondPassMakesThePivotsAgainAfterTheyAreFreed) {
  const std::size_t before = Entity::entity_list.size();
  UpdateCollisions();
  ASSERT_EQ(CollisionPivots::exist, 1);
  EXPECT_EQ(Entity::entity_list.size(), before + 6);
  Entity** p = CollisionPivots::pivot;
  EXPECT_EQ(p[0]->GetParent(), Global::root_ent);
  EXPECT_EQ(p[1]->GetParent(), p[0]);
  EXPECT_EQ(p[2]->GetParent(), p[0]);
  EXPECT_EQ(p[3]->GetParent(), p[0]);
  EXPECT_EQ(p[4]->GetParent(), Global::root_ent);
  EXPECT_EQ(p[5]->GetParent(), p[4]);

  Entity* first = p[0];
  UpdateCollisions();
  EXPECT_EQ(p[0], first) << "kept while they exist";

  Global::FreeCollisionPivots();
  EXPECT_EQ(CollisionPivots::exist, 0);
  EXPECT_EQ(Entity::entity_list.size(), before);
  UpdateCollisions();
  EXPECT_EQ(CollisionPivots::exist, 1);
  EXPECT_EQ(Entity::entity_list.size(), before + 6);

  Global::ClearWorld(1, 0, 0);
  EXPECT_EQ(CollisionPivots::exist, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
  UpdateCollisions();
  EXPECT_EQ(CollisionPivots::exist, 1);
  EXPECT_EQ(Entity::entity_list.size(), 6u);

  // An application frees one (and so its children): all six are made again.
  p[0]->FreeEntity();
  EXPECT_EQ(p[1], nullptr);
  UpdateCollisions();
  for (int i = 0; i < 6; ++i) EXPECT_NE(p[i], nullptr) << i;
  EXPECT_EQ(Entity::entity_list.size(), 6u);
  EXPECT_EQ(p[1]->GetParent(), p[0]);
}

TEST_F(CollisionWorldTest, PivotsAreLeftResetAfterTheSecondPass) {
  Mesh* platform = worldcol::Floor(5);
  platform->EntityType(-3);
  Ball(1, 0, 1.001f, 0);
  Global::Collisions(1, 3, 2, 2);
  UpdateCollisions();
  Entity** p = CollisionPivots::pivot;
  p[0]->PositionEntity(3, 4, 5);
  p[0]->TurnEntity(10, 20, 30);
  p[4]->ScaleEntity(2, 2, 2);
  UpdateCollisions();
  for (int i = 0; i < 6; ++i) {
    ExpectNear(Position(p[i]), {0, 0, 0}, kTol, "pivot " + std::to_string(i));
    EXPECT_NEAR(p[i]->EntityPitch(1), 0.0f, 1e-3f) << i;
    EXPECT_NEAR(p[i]->EntityYaw(1), 0.0f, 1e-3f) << i;
  }
  EXPECT_NEAR(p[4]->EntityScaleX(), 1.0f, kTol);
}

TEST_F(CollisionWorldTest, FreeingWhatARecordNamesLeavesNothingDangling) {
  Mesh* wall = worldcol::Wall();
  wall->EntityType(2);
  Pivot* ball = Ball(1, 0, 0, -3);
  Global::Collisions(1, 2, 2, 2);
  ball->PositionEntity(4, 0, 1);
  UpdateCollisions();
  ASSERT_EQ(ball->CountCollisions(), 1);
  ASSERT_NE(ball->CollisionSurface(1), nullptr);

  // A copy shares the surface: freeing the wall leaves the surface alive
  // with the copy, but the record names neither the freed wall nor its surface.
  Mesh* copy = static_cast<Mesh*>(wall->CopyEntity(nullptr));
  wall->FreeEntity();
  EXPECT_EQ(ball->CollisionEntity(1), nullptr);
  EXPECT_EQ(ball->CollisionSurface(1), nullptr);

  // Hit the copy, then free the surface alone (the mesh's list lets go of it).
  copy->EntityType(2);
  worldcol::SweepFromHere(ball);
  ball->PositionEntity(0, 0, -3);
  worldcol::SweepFromHere(ball);
  ball->PositionEntity(4, 0, 1);
  UpdateCollisions();
  ASSERT_EQ(ball->CollisionEntity(1), copy);
  Surface* s = ball->CollisionSurface(1);
  ASSERT_NE(s, nullptr);
  Pick::picked_surface = s;
  copy->FreeEntity();  // the last holder: the surface is destroyed
  EXPECT_EQ(ball->CollisionSurface(1), nullptr);
  EXPECT_EQ(Pick::picked_surface, nullptr);
}

namespace {

// One entity's outcome of an update, compared bit for bit.
struct Outcome {
  float mat[16];
  float final_pos[3];
  std::vector<std::array<float, 7>> records;
  std::vector<int> hit_index;  // the entity hit, by its number in the scene
  std::vector<int> surface_index;
  std::vector<int> tri;
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A random scene: balls and ellipsoids of type 1 moving among themselves and
// into walls and a floor (type 2), boxes (type 3), spheres (type 4), a moving
// platform (type 5), some children and some hidden entities. Built the same
// for the same seed.
std::vector<Entity*> RandomScene(unsigned seed, int balls, float spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-spread, spread), step(-3, 3), rad(0.3f, 1.2f), unit(0, 1);
  std::vector<Entity*> all;
  Mesh* floor = worldcol::Floor(20);
  floor->PositionEntity(0, -6, 0);
  floor->EntityType(2);
  all.push_back(floor);
  for (int w = 0; w < 3; ++w) {
    Mesh* wall = worldcol::Wall(8);
    wall->PositionEntity(pos(rng), 0, pos(rng));
    wall->RotateEntity(0, unit(rng) * 360, 0);
    if (w == 2) wall->ScaleEntity(1.5f, 1, 1);
    wall->EntityType(2);
    all.push_back(wall);
  }
  for (int b = 0; b < 6; ++b) {
    Pivot* box = Pivot::CreatePivot();
    box->PositionEntity(pos(rng), pos(rng) * 0.4f, pos(rng));
    box->RotateEntity(0, unit(rng) * 360, 0);
    box->EntityBox(-1, -1, -1, 2 + unit(rng) * 2, 2, 2);
    box->EntityType(3);
    all.push_back(box);
  }
  for (int s = 0; s < 6; ++s) {
    Pivot* sphere = Pivot::CreatePivot();
    sphere->PositionEntity(pos(rng), pos(rng) * 0.4f, pos(rng));
    sphere->EntityRadius(0.5f + unit(rng) * 2);
    sphere->EntityType(4);
    if (s == 5) sphere->HideEntity();
    all.push_back(sphere);
  }
  Mesh* platform = worldcol::Floor(4);
  platform->PositionEntity(0, -4, 0);
  platform->EntityType(-5);
  all.push_back(platform);
  for (int b = 0; b < balls; ++b) {
    Pivot* ball = Pivot::CreatePivot(b % 9 == 4 ? all.back() : nullptr);
    ball->PositionEntity(pos(rng), pos(rng) * 0.4f, pos(rng), 1);
    ball->EntityRadius(rad(rng), b % 5 == 0 ? rad(rng) * 2 : 0.0f);
    ball->EntityType(1);
    if (b % 17 == 3) ball->HideEntity();
    all.push_back(ball);
  }
  for (Entity* e : all) worldcol::SweepFromHere(e);
  // Motion since the sweep start was marked.
  for (Entity* e : all) {
    if (e->collision_type == 1) e->TranslateEntity(step(rng), step(rng), step(rng), 1);
  }
  platform->TranslateEntity(0, 0.6f, 0.2f);
  Global::Collisions(1, 1, 1, 2);
  Global::Collisions(1, 2, 2, 2);
  Global::Collisions(1, 3, 3, 3);
  Global::Collisions(1, 4, 1, 1);
  Global::Collisions(1, 5, 2, 2);
  return all;
}

std::vector<Outcome> Outcomes(const std::vector<Entity*>& all) {
  std::vector<Outcome> out;
  for (Entity* e : all) {
    Outcome o;
    std::memcpy(o.mat, &e->mat.grid[0][0], sizeof o.mat);
    o.final_pos[0] = e->final_x;
    o.final_pos[1] = e->final_y;
    o.final_pos[2] = e->final_z;
    for (int i = 1; i <= e->CountCollisions(); ++i) {
      o.records.push_back({e->CollisionX(i), e->CollisionY(i), e->CollisionZ(i), e->CollisionNX(i),
                           e->CollisionNY(i), e->CollisionNZ(i), e->CollisionTime(i)});
      const Entity* hit = e->CollisionEntity(i);
      o.hit_index.push_back(static_cast<int>(std::find(all.begin(), all.end(), hit) - all.begin()));
      Mesh* mesh = dynamic_cast<Mesh*>(e->CollisionEntity(i));
      o.surface_index.push_back(mesh != nullptr && e->CollisionSurface(i) == mesh->GetSurface(1) ? 1 : 0);
      o.tri.push_back(e->CollisionTriangle(i));
    }
    out.push_back(o);
  }
  return out;
}

// Three updates of a random scene, the balls moved again between them.
std::vector<std::vector<Outcome>> RunScene(unsigned seed, int balls, float spread,
                                           CollisionCandidates mode) {
  worldcol::EmptyWorld();
  SetCollisionCandidates(mode);
  std::vector<Entity*> all = RandomScene(seed, balls, spread);
  std::vector<std::vector<Outcome>> runs;
  std::mt19937 rng(seed + 1);
  std::uniform_real_distribution<float> step(-2, 2);
  for (int update = 0; update < 3; ++update) {
    UpdateCollisions();
    runs.push_back(Outcomes(all));
    for (Entity* e : all) worldcol::SweepFromHere(e);
    for (Entity* e : all)
      if (e->collision_type == 1) e->TranslateEntity(step(rng), step(rng) - 0.5f, step(rng), 1);
  }
  worldcol::EmptyWorld();
  return runs;
}

}  // namespace

TEST_F(CollisionWorldTest, TheBroadPhaseGivesTheRecordsAndPlacesOfTestingEveryDestination) {
  int records = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    // Loose scenes, and crowds where balls meet balls that moved before them.
    const int balls = seed % 2 == 0 ? 60 : 150;
    const float spread = seed % 2 == 0 ? 12.0f : 5.0f;
    const auto every = RunScene(seed, balls, spread, CollisionCandidates::kEvery);
    const auto nearby = RunScene(seed, balls, spread, CollisionCandidates::kNearby);
    ASSERT_EQ(every.size(), nearby.size());
    for (size_t u = 0; u < every.size(); ++u) {
      for (size_t i = 0; i < every[u].size(); ++i) {
        const Outcome& a = every[u][i];
        const Outcome& b = nearby[u][i];
        const std::string where = "seed " + std::to_string(seed) + " update " + std::to_string(u) +
                                  " entity " + std::to_string(i);
        for (int k = 0; k < 16; ++k) ASSERT_TRUE(SameBits(a.mat[k], b.mat[k])) << where;
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(SameBits(a.final_pos[k], b.final_pos[k])) << where;
        ASSERT_EQ(a.records.size(), b.records.size()) << where;
        for (size_t r = 0; r < a.records.size(); ++r) {
          for (int k = 0; k < 7; ++k) ASSERT_TRUE(SameBits(a.records[r][k], b.records[r][k])) << where;
          ASSERT_EQ(a.hit_index[r], b.hit_index[r]) << where;
          ASSERT_EQ(a.surface_index[r], b.surface_index[r]) << where;
          ASSERT_EQ(a.tri[r], b.tri[r]) << where;
        }
        records += static_cast<int>(a.records.size());
      }
    }
  }
  EXPECT_GT(records, 300) << "the scenes should collide often enough to mean something";
}

// Boxes and steps that reach far beyond the grid: a destination box many
// times the grid's whole extent, one whose bounds run to the end of the
// float range, and a step of astronomical length. Each scene must finish,
// and its records and places must match testing every destination.
TEST_F(CollisionWorldTest, HugeBoxesAndStepsMatchTestingEveryDestination) {
  struct Case {
    const char* what;
    float box[6];        // the odd box: x, y, z, width, height, depth
    float ball_to[3];    // where the ball (from 0, 0, -10) is moved
    bool stops_ahead;    // stopped by the small box ahead
  };
  const Case cases[] = {
      {"a box of +-1e30", {-1e30f, -1e30f, -1e30f, 2e30f, 2e30f, 2e30f}, {0, 0, 0}, true},
      {"a box to the end of the float range",
       {-3.4e38f, -3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f}, {0, 0, 0}, false},
      // The step runs along (1, 1, 1) through the odd box at (20, 20, 10).
      {"a step of 1e30 along every axis", {19, 19, 9, 2, 2, 2}, {1e30f, 1e30f, 1e30f}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Outcome>> runs;
    for (CollisionCandidates mode : {CollisionCandidates::kEvery, CollisionCandidates::kNearby}) {
      worldcol::EmptyWorld();
      SetCollisionCandidates(mode);
      std::vector<Entity*> all;
      // Four small boxes; the ball runs into the one straight ahead.
      const float at[4][3] = {{0, 0, 2}, {6, 0, 0}, {-6, 0, 0}, {0, 6, 0}};
      for (const auto& p : at) {
        Pivot* box = Pivot::CreatePivot();
        box->PositionEntity(p[0], p[1], p[2]);
        box->EntityBox(-1, -1, -1, 2, 2, 2);
        box->EntityType(3);
        all.push_back(box);
      }
      Pivot* odd = Pivot::CreatePivot();
      odd->EntityBox(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
      odd->EntityType(3);
      all.push_back(odd);
      Pivot* ball = Ball(1, 0, 0, -10);
      all.push_back(ball);
      Global::Collisions(1, 3, 3, 1);
      ball->PositionEntity(c.ball_to[0], c.ball_to[1], c.ball_to[2]);
      UpdateCollisions();
      runs.push_back(Outcomes(all));
      if (mode == CollisionCandidates::kNearby && c.stops_ahead) {
        // Stopped short of the small box ahead (its face at z = 1).
        EXPECT_NEAR(ball->EntityZ(1), -0.001f, 1e-4f) << c.what;
        EXPECT_GE(ball->CountCollisions(), 1) << c.what;
      }
    }
    worldcol::EmptyWorld();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
      const Outcome& a = runs[0][i];
      const Outcome& b = runs[1][i];
      const std::string where = std::string(c.what) + ", entity " + std::to_string(i);
      for (int k = 0; k < 16; ++k) ASSERT_TRUE(SameBits(a.mat[k], b.mat[k])) << where;
      ASSERT_EQ(a.records.size(), b.records.size()) << where;
      for (size_t r = 0; r < a.records.size(); ++r) {
        for (int k = 0; k < 7; ++k) ASSERT_TRUE(SameBits(a.records[r][k], b.records[r][k])) << where;
        ASSERT_EQ(a.hit_index[r], b.hit_index[r]) << where;
      }
    }
  }
}

namespace {

// A closed room (floor, ceiling and four walls facing in, type 2) holding
// fixed cubes (type 3), cubes that move and turn by themselves (type -4)
// and balls (type 1) kicked about at random and drawn to the floor, which
// the moving cubes push into walls, floor and fixed cubes. After every
// update each ball must be inside the room and outside every fixed cube.
struct RoomRun {
  int escapes = 0;          // ball-updates that ended outside the room or inside a fixed cube
  std::string first;        // the first of them
  int moving_contacts = 0;  // records naming a moving cube, over all updates
  std::vector<Vector> end;  // where the balls end
};

RoomRun RunRoom(unsigned seed, bool draw, CollisionCandidates mode = CollisionCandidates::kNearby) {
  constexpr float kHalf = 6.0f, kTol = 2e-3f;
  constexpr int kUpdates = 300;
  worldcol::EmptyWorld();
  SetCollisionCandidates(mode);
  std::mt19937 rng(seed);
  const auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

  Mesh* room = Mesh::CreateMesh();
  {
    Surface* s = room->CreateSurface();
    const float h = kHalf;
    worldcol::AddQuad(s, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h});  // floor
    worldcol::AddQuad(s, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h});      // ceiling
    worldcol::AddQuad(s, {-h, h, h}, {h, h, h}, {h, -h, h}, {-h, -h, h});      // z = h
    worldcol::AddQuad(s, {h, h, -h}, {-h, h, -h}, {-h, -h, -h}, {h, -h, -h});  // z = -h
    worldcol::AddQuad(s, {h, h, h}, {h, h, -h}, {h, -h, -h}, {h, -h, h});      // x = h
    worldcol::AddQuad(s, {-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-h, -h, -h});  // x = -h
  }
  room->EntityType(2);

  struct Fixed {
    Vector at, half;
  };
  std::vector<Fixed> fixed;
  for (int i = 0; i < 5; ++i) {
    Fixed f{{uniform(-kHalf + 2, kHalf - 2), uniform(-kHalf + 1, 0), uniform(-kHalf + 2, kHalf - 2)},
            {uniform(0.5f, 1.2f), uniform(0.5f, 1.2f), uniform(0.5f, 1.2f)}};
    Mesh* cube = Mesh::CreateCube();
    cube->ScaleEntity(f.half.x, f.half.y, f.half.z);
    cube->PositionEntity(f.at.x, f.at.y, f.at.z);
    cube->EntityType(3);
    fixed.push_back(f);
  }

  // Moving cubes: each swings about a centre along a direction, some along
  // the floor, some up and down, turning as they go.
  struct Mover {
    Mesh* cube;
    Vector centre, dir;
    float rate, phase, turn;
  };
  std::vector<Mover> movers;
  for (int i = 0; i < 4; ++i) {
    const float half = uniform(0.6f, 1.0f);
    Mover m{Mesh::CreateCube(),
            {uniform(-kHalf + 3, kHalf - 3), -kHalf + half + (i % 2 == 0 ? 0.0f : 2.0f),
             uniform(-kHalf + 3, kHalf - 3)},
            {},
            uniform(0.08f, 0.15f),
            uniform(0, 6.28f),
            uniform(-3, 3)};
    if (i % 2 == 0) {
      const float a = uniform(0, 6.28f);
      m.dir = {2.0f * std::cos(a), 0, 2.0f * std::sin(a)};
    } else {
      m.dir = {0, 1.8f, 0};
    }
    m.cube->ScaleEntity(half, half, half);
    m.cube->PositionEntity(m.centre.x + m.dir.x * std::sin(m.phase), m.centre.y + m.dir.y * std::sin(m.phase),
                           m.centre.z + m.dir.z * std::sin(m.phase));
    m.cube->EntityType(-4);
    movers.push_back(m);
  }

  std::vector<Pivot*> balls;
  while (balls.size() < 40) {
    const float r = uniform(0.3f, 0.5f);
    const Vector at{uniform(-kHalf + 1, kHalf - 1), uniform(-kHalf + 1, kHalf - 1), uniform(-kHalf + 1, kHalf - 1)};
    bool clear = true;
    for (const Fixed& f : fixed)
      if (std::fabs(at.x - f.at.x) < f.half.x + r + 0.1f && std::fabs(at.y - f.at.y) < f.half.y + r + 0.1f &&
          std::fabs(at.z - f.at.z) < f.half.z + r + 0.1f)
        clear = false;
    for (const Mover& m : movers)
      if (v3::Length(v3::Sub(at, Position(m.cube))) < 1.8f * m.cube->EntityScaleX() + r + 0.1f) clear = false;
    if (clear) balls.push_back(Ball(1, at.x, at.y, at.z, r));
  }
  Global::Collisions(1, 1, 1, 2);
  Global::Collisions(1, 2, 2, 2);
  Global::Collisions(1, 3, 2, 2);
  Global::Collisions(1, 4, 2, 2);

  Camera* camera = nullptr;
  if (draw) {
    camera = Camera::CreateCamera();
    camera->PositionEntity(0, 0, -kHalf + 0.5f);
  }

  RoomRun run;
  for (int update = 1; update <= kUpdates; ++update) {
    for (Pivot* b : balls) b->TranslateEntity(uniform(-0.25f, 0.25f), uniform(-0.3f, 0.15f), uniform(-0.25f, 0.25f), 1);
    for (Mover& m : movers) {
      const float s = std::sin(m.phase + m.rate * static_cast<float>(update));
      m.cube->PositionEntity(m.centre.x + m.dir.x * s, m.centre.y + m.dir.y * s, m.centre.z + m.dir.z * s);
      m.cube->TurnEntity(0, m.turn, 0);
    }
    Global::UpdateWorld(1.0f);
    if (draw) Global::RenderWorld();
    for (Pivot* b : balls) {
      const Vector p = Position(b);
      const float r = b->radius_x;
      bool escaped = std::fabs(p.x) > kHalf - r + kTol || std::fabs(p.y) > kHalf - r + kTol ||
                     std::fabs(p.z) > kHalf - r + kTol;
      for (const Fixed& f : fixed) {
        const float dx = std::fmax(std::fabs(p.x - f.at.x) - f.half.x, 0.0f);
        const float dy = std::fmax(std::fabs(p.y - f.at.y) - f.half.y, 0.0f);
        const float dz = std::fmax(std::fabs(p.z - f.at.z) - f.half.z, 0.0f);
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < r - kTol) escaped = true;
      }
      if (escaped && run.escapes++ == 0)
        run.first = "update " + std::to_string(update) + " at (" + std::to_string(p.x) + ", " +
                    std::to_string(p.y) + ", " + std::to_string(p.z) + ") radius " + std::to_string(r);
      for (int i = 1; i <= b->CountCollisions(); ++i)
        if (b->CollisionEntity(i) != nullptr && b->CollisionEntity(i)->coll_moving == 1) ++run.moving_contacts;
    }
  }
  for (Pivot* b : balls) run.end.push_back(Position(b));
  worldcol::EmptyWorld();
  return run;
}

}  // namespace

TEST_F(CollisionWorldTest, MovingCubesPushBallsNeitherOutOfARoomNorIntoFixedCubesDrawnOrNot) {
  ASSERT_TRUE(gltest::EnsureContext());
  rendertest::StartEngineGraphics();
  for (unsigned seed : {5u, 6u}) {
    const RoomRun undrawn = RunRoom(seed, false);
    const RoomRun drawn = RunRoom(seed, true);
    for (const RoomRun* run : {&undrawn, &drawn}) {
      const char* what = run == &drawn ? "drawn" : "not drawn";
      EXPECT_EQ(run->escapes, 0) << "seed " << seed << ", " << what << ", first at " << run->first;
      EXPECT_GT(run->moving_contacts, 100) << "seed " << seed << ", " << what
                                           << ": the moving cubes should push balls often";
    }
    // The same places drawn or not, and with the pushes tested against
    // every destination rather than those the broad phase offers.
    const RoomRun every = RunRoom(seed, false, CollisionCandidates::kEvery);
    for (const RoomRun* run : {&drawn, &every}) {
      ASSERT_EQ(run->end.size(), undrawn.end.size());
      for (std::size_t i = 0; i < run->end.size(); ++i) {
        const std::string what = std::string(run == &drawn ? "drawn" : "every destination") + ", seed " +
                                 std::to_string(seed) + ", ball " + std::to_string(i);
        EXPECT_EQ(run->end[i].x, undrawn.end[i].x) << what;
        EXPECT_EQ(run->end[i].y, undrawn.end[i].y) << what;
        EXPECT_EQ(run->end[i].z, undrawn.end[i].z) << what;
      }
    }
  }
}

namespace {

// Two balls of radius 1 under Collisions(1, 1, 1, 2), a along +z from
// (0, 0, -5) at speed_a a step and b along -z from (offset, 0, 5) at speed_b,
// for as many steps as would take them well past each other. With
// `two_types` b is of type 2 and the pairs are (1, 2) and (2, 1): the balls
// are then swept by type, all of type 1 first.
struct Meeting {
  float closest = 1e30f;  // the least distance of the centres after any update
  bool a_hit_b = false;   // a record naming the other, on some update
  bool b_hit_a = false;
  Vector a_end, b_end;
};

Meeting Meet(float offset, float speed_a, float speed_b, bool b_first, bool two_types = false) {
  worldcol::EmptyWorld();
  const int b_type = two_types ? 2 : 1;
  Pivot* b = b_first ? Ball(b_type, offset, 0, 5) : nullptr;
  Pivot* a = Ball(1, 0, 0, -5);
  if (b == nullptr) b = Ball(b_type, offset, 0, 5);
  if (two_types) {
    Global::Collisions(1, 2, 1, 2);
    Global::Collisions(2, 1, 1, 2);
  } else {
    Global::Collisions(1, 1, 1, 2);
  }
  Meeting m;
  const int steps = static_cast<int>(std::ceil(16.0f / (speed_a + speed_b))) + 3;
  for (int i = 0; i < steps; ++i) {
    a->TranslateEntity(0, 0, speed_a, 1);
    b->TranslateEntity(0, 0, -speed_b, 1);
    Global::UpdateWorld(1.0f);
    m.closest = std::fmin(m.closest, v3::Length(v3::Sub(Position(a), Position(b))));
    for (int r = 1; r <= a->CountCollisions(); ++r) m.a_hit_b |= a->CollisionEntity(r) == b;
    for (int r = 1; r <= b->CountCollisions(); ++r) m.b_hit_a |= b->CollisionEntity(r) == a;
  }
  m.a_end = Position(a);
  m.b_end = Position(b);
  worldcol::EmptyWorld();
  return m;
}

}  // namespace

// Two balls that both move towards each other in the same update meet, each
// recording the other, and never end closer than their radii: head on and
// glancing, slowly, at almost a diameter a step, and at more than a diameter
// a step, whichever of them is swept first, of one type or of two.
TEST_F(CollisionWorldTest, TwoSpheresMovingIntoEachOtherMeetAndNeverOverlap) {
  constexpr float kOverlapTol = 1e-3f;
  for (float offset : {0.0f, 0.5f, 1.5f}) {
    for (float speed : {0.15f, 0.9f, 3.0f}) {
      for (bool b_first : {false, true}) {
        for (bool two_types : {false, true}) {
          const Meeting m = Meet(offset, speed, speed, b_first, two_types);
          const std::string what = "offset " + std::to_string(offset) + ", speed " + std::to_string(speed) +
                                   (b_first ? ", b made first" : ", a made first") +
                                   (two_types ? ", two types" : ", one type");
          EXPECT_GE(m.closest, 2.0f - kOverlapTol) << what;
          EXPECT_TRUE(m.a_hit_b) << what;
          EXPECT_TRUE(m.b_hit_a) << what;
        }
      }
    }
  }
  // One mover: the other stops it 0.001 short of touching, as it always did,
  // whether the still one is swept before or after it.
  for (bool b_first : {false, true}) {
    const Meeting m = Meet(0, 0.15f, 0, b_first);
    ExpectNear(m.a_end, {0, 0, 2.999f}, kTol, b_first ? "b made first" : "a made first");
    ExpectNear(m.b_end, {0, 0, 5}, 0.0f, "the still one");
    EXPECT_FALSE(m.b_hit_a);
  }
}

// Balls that already overlap (placed so) are held where they are when they
// move further into each other, and move freely out or along.
TEST_F(CollisionWorldTest, SpheresThatAlreadyOverlapMoveNoDeeper) {
  struct Case {
    const char* what;
    int response;
    Vector move_a, move_b;
    Vector want_a;  // where a (from the origin) ends
    int records_a;
  };
  // b stands 1.2 from a along +z: they overlap by 0.8.
  const Case cases[] = {
      {"a straight in, stop", 1, {0, 0, 0.5f}, {}, {0, 0, 0}, 1},
      {"a straight in, slide", 2, {0, 0, 0.5f}, {}, {0, 0, 0}, 1},
      {"a in and across, slide", 2, {1, 0, 0.5f}, {}, {1, 0, -0.001f}, 1},
      {"both in", 2, {0, 0, 0.3f}, {0, 0, -0.3f}, {0, 0, 0}, 1},
      {"a out", 2, {0, 0, -0.5f}, {}, {0, 0, -0.5f}, 0},
  };
  for (const Case& c : cases) {
    worldcol::EmptyWorld();
    Pivot* a = Ball(1, 0, 0, 0);
    Pivot* b = Ball(1, 0, 0, 1.2f);
    Global::Collisions(1, 1, 1, c.response);
    a->TranslateEntity(c.move_a.x, c.move_a.y, c.move_a.z, 1);
    b->TranslateEntity(c.move_b.x, c.move_b.y, c.move_b.z, 1);
    Global::UpdateWorld(1.0f);
    ExpectNear(Position(a), c.want_a, 1e-4f, c.what);
    EXPECT_GE(v3::Length(v3::Sub(Position(a), Position(b))), 1.2f - 1e-4f) << c.what;
    EXPECT_EQ(a->CountCollisions(), c.records_a) << c.what;
    if (c.records_a > 0 && a->CountCollisions() > 0) {
      EXPECT_EQ(a->CollisionEntity(1), b) << c.what;
      EXPECT_NEAR(a->CollisionNZ(1), -1.0f, 1e-4f) << c.what;
    }
  }
}

namespace {

// Two crowds of 20 balls of radius 0.5 (four columns of five, 1.5 apart)
// walking through each other along x, the second shifted 0.6 along z so
// that they meet both head on and glancing. Each ball is a pivot or a
// visible sphere mesh; with a camera the world is drawn after every update.
struct CrowdRun {
  float closest = 1e30f;   // the least distance of two balls after any update
  int crossing_contacts = 0;  // records naming a ball of the other crowd
  std::vector<Vector> end;
};

CrowdRun RunCrowds(bool meshes, bool draw) {
  constexpr int kUpdates = 90;
  worldcol::EmptyWorld();
  std::vector<Entity*> balls;
  for (int crowd = 0; crowd < 2; ++crowd)
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 5; ++row) {
        const float x = (crowd == 0 ? -1.0f : 1.0f) * (8.0f + 1.5f * static_cast<float>(col));
        const float z = 1.5f * static_cast<float>(row) - 3.0f + (crowd == 0 ? 0.0f : 0.6f);
        Entity* e = nullptr;
        if (meshes) {
          Mesh* m = Mesh::CreateSphere(8);
          m->ScaleEntity(0.5f, 0.5f, 0.5f);
          m->PositionEntity(x, 0, z);
          e = m;
        } else {
          Pivot* p = Pivot::CreatePivot();
          p->PositionEntity(x, 0, z);
          e = p;
        }
        e->EntityRadius(0.5f);
        e->EntityType(1);
        balls.push_back(e);
      }
  Global::Collisions(1, 1, 1, 2);
  if (draw) {
    Camera* camera = Camera::CreateCamera();
    camera->PositionEntity(0, 25, 0);
    camera->RotateEntity(90, 0, 0);
  }
  CrowdRun run;
  for (int update = 0; update < kUpdates; ++update) {
    for (std::size_t i = 0; i < balls.size(); ++i) {
      // Each ball walks at its own pace, so that the crowds break up.
      const float pace = 0.2f + 0.01f * static_cast<float>(i % 7);
      balls[i]->TranslateEntity(i < 20 ? pace : -pace, 0, 0, 1);
    }
    Global::UpdateWorld(1.0f);
    if (draw) Global::RenderWorld();
    for (std::size_t i = 0; i < balls.size(); ++i) {
      for (std::size_t j = i + 1; j < balls.size(); ++j)
        run.closest = std::fmin(run.closest, v3::Length(v3::Sub(Position(balls[i]), Position(balls[j]))));
      for (int r = 1; r <= balls[i]->CountCollisions(); ++r) {
        const auto hit = std::find(balls.begin(), balls.end(), balls[i]->CollisionEntity(r));
        if (hit != balls.end() && (hit - balls.begin() < 20) != (i < 20)) ++run.crossing_contacts;
      }
    }
  }
  for (Entity* e : balls) run.end.push_back(Position(e));
  worldcol::EmptyWorld();
  return run;
}

}  // namespace

TEST_F(CollisionWorldTest, ACrowdWalkingThroughACrowdNeverOverlapsDrawnOrNot) {
  ASSERT_TRUE(gltest::EnsureContext());
  rendertest::StartEngineGraphics();
  const CrowdRun pivots = RunCrowds(false, false);
  const CrowdRun meshes = RunCrowds(true, false);
  const CrowdRun drawn = RunCrowds(true, true);
  for (const CrowdRun* run : {&pivots, &meshes, &drawn}) {
    const char* what = run == &pivots ? "pivots" : run == &meshes ? "meshes" : "meshes drawn";
    EXPECT_GE(run->closest, 1.0f - 1e-3f) << what;
    EXPECT_GT(run->crossing_contacts, 20) << what << ": the crowds should meet";
    ASSERT_EQ(run->end.size(), pivots.end.size());
    for (std::size_t i = 0; i < run->end.size(); ++i) {
      EXPECT_EQ(run->end[i].x, pivots.end[i].x) << what << ", ball " << i;
      EXPECT_EQ(run->end[i].z, pivots.end[i].z) << what << ", ball " << i;
    }
  }
}
