// Distance constraints and rigid bodies: the relaxation step, the frame a
// body takes from its points, their place in the world update, and what
// freeing their entities or freeing them twice does.
#include <cmath>

#include "engine/collision/action.h"
#include "engine/collision/constraint.h"
#include "engine/collision/rigid_body.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "tests/collision/physics_fixture.h"

namespace {

using physicstest::ClearPhysics;
using physicstest::PhysicsTest;

class ConstraintTest : public PhysicsTest {};

float WorldDistance(Entity* a, Entity* b) {
  const float dx = a->EntityX(1) - b->EntityX(1);
  const float dy = a->EntityY(1) - b->EntityY(1);
  const float dz = a->EntityZ(1) - b->EntityZ(1);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(ConstraintTest, RelaxationMovesBothEndsTowardTheRestLength) {
  struct Case {
    const char* name;
    float start, rest;
    float after_one, after_two;
  };
  const Case cases[] = {
      {"too far apart: pulled together", 2.0f, 1.0f, 1.25f, 1.025f},
      {"too close: pushed apart", 0.5f, 1.0f, 1.25f, 1.025f},
      {"at rest: left alone", 1.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Along z, where the stored form negates the coordinate.
    Pivot* a = PivotAt(1, 1, 0);
    Pivot* b = PivotAt(1, 1, c.start);
    Constraint::CreateConstraint(a, b, c.rest);
    Constraint::UpdateConstraints();
    EXPECT_NEAR(WorldDistance(a, b), c.after_one, 1e-5f);
    // Symmetric: the middle stays.
    EXPECT_NEAR((a->EntityZ(1) + b->EntityZ(1)) * 0.5f, c.start * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(a->EntityX(1), 1.0f);
    Constraint::UpdateConstraints();
    EXPECT_NEAR(WorldDistance(a, b), c.after_two, 1e-5f);
    ClearPhysics();
  }
}

TEST_F(ConstraintTest, TheCorrectionMovesTheEntitiesForReal) {
  Pivot* a = PivotAt(0, 0, 0);
  Pivot* b = PivotAt(2, 0, 0);
  Pivot* child = PivotAt(0, 1, 0, a);
  Constraint::CreateConstraint(a, b, 1.0f);
  Constraint::UpdateConstraints();
  EXPECT_NEAR(a->EntityX(1), 0.375f, 1e-6f);
  EXPECT_NEAR(b->EntityX(1), 1.625f, 1e-6f);
  EXPECT_NEAR(a->EntityX(), 0.375f, 1e-6f);  // its own position moved
  EXPECT_NEAR(child->EntityX(1), 0.375f, 1e-6f);  // its children with it
  // The next move starts from the corrected place: the correction stays.
  a->TranslateEntity(0, 0, 0, 1);
  b->MoveEntity(0, 0, 0);
  EXPECT_NEAR(a->EntityX(1), 0.375f, 1e-6f);
  EXPECT_NEAR(b->EntityX(1), 1.625f, 1e-6f);
}

TEST_F(ConstraintTest, CoincidentEndsAreLeftWhereTheyAre) {
  Pivot* a = PivotAt(1, 2, 3);
  Pivot* b = PivotAt(1, 2, 3);
  Constraint::CreateConstraint(a, b, 1.0f);
  Constraint::UpdateConstraints();
  EXPECT_FLOAT_EQ(a->EntityX(1), 1.0f);
  EXPECT_FLOAT_EQ(b->EntityZ(1), 3.0f);
}

TEST_F(ConstraintTest, ConstraintsSharingAnEntityActInListOrder) {
  Pivot* a = PivotAt(0, 0, 0);
  Pivot* b = PivotAt(2, 0, 0);
  Pivot* c = PivotAt(4, 0, 0);
  Constraint::CreateConstraint(a, b, 1.0f);
  Constraint::CreateConstraint(b, c, 1.0f);
  Constraint::UpdateConstraints();
  // b: 2 - 0.375 by the first, then from 1.625 toward c (2.375 apart).
  const float d = 4.0f - 1.625f;
  const float k = (d * d - 1.0f) / (d * d) * 0.25f;
  EXPECT_NEAR(b->EntityX(1), 1.625f + d * k, 1e-5f);
  EXPECT_NEAR(c->EntityX(1), 4.0f - d * k, 1e-5f);
}

TEST_F(ConstraintTest, ABodyTakesItsFrameFromItsFourPoints) {
  Pivot* body = PivotAt(5, 5, 5);
  body->ScaleEntity(3, 3, 3);
  Pivot* x_child = PivotAt(1, 0, 0, body);
  Pivot* z_child = PivotAt(0, 0, 1, body);
  Pivot* p1 = PivotAt(0, 0, 0);
  Pivot* p2 = PivotAt(2, 0, 0);
  Pivot* p3 = PivotAt(0, 1, 0);
  Pivot* p4 = PivotAt(0, 0, 2);
  RigidBody::CreateRigidBody(body, p1, p2, p3, p4);
  RigidBody::UpdateRigidBodies();
  EXPECT_FLOAT_EQ(body->EntityX(1), 0.0f);
  EXPECT_FLOAT_EQ(body->EntityZ(1), 0.0f);
  EXPECT_FLOAT_EQ(x_child->EntityX(1), 2.0f);
  EXPECT_FLOAT_EQ(x_child->EntityY(1), 0.0f);
  EXPECT_FLOAT_EQ(z_child->EntityZ(1), 2.0f);
  EXPECT_FLOAT_EQ(z_child->EntityX(1), 0.0f);
  const auto& m = body->mat.grid;
  EXPECT_FLOAT_EQ(m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(m[2][2], 2.0f);
  EXPECT_FLOAT_EQ(m[0][3] + m[1][3] + m[2][3], 0.0f);
  EXPECT_FLOAT_EQ(m[3][3], 1.0f);
  // The local values stay as they were.
  EXPECT_FLOAT_EQ(body->EntityX(), 5.0f);
  EXPECT_FLOAT_EQ(body->sx, 3.0f);
}

TEST_F(ConstraintTest, TheWorldUpdateRunsActionsThenConstraintsThenBodies) {
  Pivot* a = PivotAt(0, 0, 0);
  Pivot* b = PivotAt(2, 0, 0);
  Pivot* body = Pivot::CreatePivot();
  Pivot* up = PivotAt(0, 1, 0);
  Pivot* ahead = PivotAt(0, 0, 1);
  Constraint::CreateConstraint(a, b, 2.0f);
  RigidBody::CreateRigidBody(body, a, b, up, ahead);
  Action::AddAction(b, 3, nullptr, 2, 0, 0, 0);  // b to x = 4 before the constraint
  Global::UpdateWorld(1.0f);
  // 4 apart at rest 2: k = 0.1875, each end moves 0.75.
  EXPECT_NEAR(a->EntityX(1), 0.75f, 1e-6f);
  EXPECT_NEAR(b->EntityX(1), 3.25f, 1e-6f);
  // The body saw the constrained points.
  EXPECT_NEAR(body->EntityX(1), 0.75f, 1e-6f);
  EXPECT_NEAR(body->mat.grid[0][0], 2.5f, 1e-6f);
}

TEST_F(ConstraintTest, RecordsNamingAFreedEntityDoNothingFromThenOn) {
  Pivot* a = PivotAt(0, 0, 0);
  Pivot* b = PivotAt(2, 0, 0);
  Pivot* keep = PivotAt(9, 0, 0);
  Pivot* body = PivotAt(7, 0, 0);
  Constraint::CreateConstraint(a, keep, 1.0f);
  RigidBody::CreateRigidBody(body, keep, b, keep, keep);
  b->FreeEntity();
  a->FreeEntity();
  Global::UpdateWorld(1.0f);
  EXPECT_FLOAT_EQ(keep->EntityX(1), 9.0f);
  EXPECT_FLOAT_EQ(body->EntityX(1), 7.0f);
  EXPECT_EQ(EntityHold::count, 0u);
  // ClearWorld then updates: nothing reads the freed entities.
  Pivot* c = PivotAt(0, 0, 0);
  Pivot* d = PivotAt(3, 0, 0);
  Constraint::CreateConstraint(c, d, 1.0f);
  RigidBody::CreateRigidBody(c, d, c, d, c);
  Global::ClearWorld(1, 0, 0);
  Global::UpdateWorld(1.0f);
  Global::UpdateWorld(1.0f);
  // Every record named an entity that is gone: the clear freed them all.
  EXPECT_EQ(Constraint::constraint_list.size(), 0u);
  EXPECT_EQ(RigidBody::rigid_body_list.size(), 0u);
}

TEST_F(ConstraintTest, ASecondFreeDoesNothing) {
  Pivot* a = Pivot::CreatePivot();
  Pivot* b = Pivot::CreatePivot();
  Constraint* kept = Constraint::CreateConstraint(a, b, 1.0f);
  Constraint* constraint = Constraint::CreateConstraint(a, b, 1.0f);
  RigidBody* body = RigidBody::CreateRigidBody(a, b, b, b, b);
  Constraint::FreeConstraint(constraint);
  Constraint::FreeConstraint(constraint);
  RigidBody::FreeRigidBody(body);
  RigidBody::FreeRigidBody(body);
  Constraint::FreeConstraint(nullptr);
  RigidBody::FreeRigidBody(nullptr);
  ASSERT_EQ(Constraint::constraint_list.size(), 1u);
  EXPECT_EQ(Constraint::constraint_list.front(), kept);
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
  EXPECT_EQ(EntityHold::count, 2u);
}

}  // namespace
