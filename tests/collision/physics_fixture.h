// Shared set-up of the action, constraint and rigid-body tests: a fixture
// that clears the world and takes every action, constraint and rigid body
// out of the engine after each test, checking that nothing still names an
// entity.
#pragma once

#include <gtest/gtest.h>

#include "engine/collision/action.h"
#include "engine/collision/constraint.h"
#include "engine/collision/entity_hold.h"
#include "engine/collision/rigid_body.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"

namespace physicstest {

// Frees every entity, then every action that runs or has finished (freeing
// the entities made them all finish), every constraint and every rigid body.
inline void ClearPhysics() {
  Global::ClearWorld(1, 0, 0);
  for (int i = 0; i < 8 && !Action::action_list.empty(); ++i) Action::UpdateActions();
  while (!Action::finished_list.empty()) Action::FreeAction(Action::finished_list.front());
  while (!Constraint::constraint_list.empty())
    Constraint::FreeConstraint(Constraint::constraint_list.front());
  while (!RigidBody::rigid_body_list.empty())
    RigidBody::FreeRigidBody(RigidBody::rigid_body_list.front());
}

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearPhysics(); }
  void TearDown() override {
    ClearPhysics();
    EXPECT_TRUE(Action::action_list.empty());
    EXPECT_EQ(EntityHold::count, 0u);
  }

  static Pivot* PivotAt(float x, float y, float z, Entity* parent = nullptr) {
    Pivot* p = Pivot::CreatePivot(parent);
    p->PositionEntity(x, y, z);
    return p;
  }

  static bool Running(const Action* a) { return Contains(Action::action_list, a); }
  static bool Finished(const Action* a) { return Contains(Action::finished_list, a); }

 private:
  static bool Contains(const TrackedList<Action*>& list, const Action* a) {
    for (const Action* x : list)
      if (x == a) return true;
    return false;
  }
};

}  // namespace physicstest
