// Flat commands of actions, constraints and rigid bodies, the action member
// accessors and the action list (1, 1).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/api/quarvel.h"
#include "tests/collision/physics_fixture.h"

namespace {

using physicstest::PhysicsTest;

// Fixture with no members of its own; each test runs on the world that PhysicsTest provides.
class FlatActionTest : public PhysicsTest {};

// Expected or read values of one action: act is member 2, target member 4, a/b/c members 6 to 8,
// rate member 5.
struct Fields {
  int act;
  Entity* target;
  float a, b, c, rate;
};

// Dereferences the int and float pointers at once, so it relies on members 2 and 5 to 8 giving
// non-null pointers for every action kind made below.
Fields Read(Action* action) {
  return {*qvActionIntPtr(action, 2), qvActionEntityObj(action, 4), *qvActionFloatPtr(action, 6),
          *qvActionFloatPtr(action, 7), *qvActionFloatPtr(action, 8), *qvActionFloatPtr(action, 5)};
}

TEST_F(FlatActionTest, CreatorsFillKindTargetParametersAndRate) {
  Pivot* parent = qvCreatePivot(nullptr);
  qvPositionEntity(parent, 1, 0, 0, 0);
  Pivot* e = qvCreatePivot(parent);
  qvPositionEntity(e, 0, 2, 3, 0);  // world (1, 2, 3)
  Pivot* t = qvCreatePivot(nullptr);
  // Pairs a creator with the fields it must leave; SCOPED_TRACE uses the act number to mark which
  // case failed.
  struct Case {
    std::function<Action*()> make;
    Fields want;
  };
  // Acts run 1 to 11 in table order; two-parameter kinds zero the unused floats, e.g. FadeTo keeps
  // 0.5 in a and puts 0 in b and c.
  const std::vector<Case> cases = {
      {[&] { return qvActionMoveBy(e, 1, 2, 3, 4); }, {1, nullptr, 1, 2, 3, 4}},
      {[&] { return qvActionTurnBy(e, 5, 6, 7, 8); }, {2, nullptr, 5, 6, 7, 8}},
      {[&] { return qvActionVector(e, 1, 2, 3); }, {3, nullptr, 1, 2, 3, 0}},
      {[&] { return qvActionMoveTo(e, 4, 5, 6, 0.5f); }, {4, nullptr, 4, 5, 6, 0.5f}},
      {[&] { return qvActionTurnTo(e, 10, 20, 30, 2); }, {5, nullptr, 10, 20, 30, 2}},
      {[&] { return qvActionScaleTo(e, 2, 3, 4, 0.1f); }, {6, nullptr, 2, 3, 4, 0.1f}},
      {[&] { return qvActionFadeTo(e, 0.5f, 0.1f); }, {7, nullptr, 0.5f, 0, 0, 0.1f}},
      {[&] { return qvActionTintTo(e, 255, 128, 0, 3); }, {8, nullptr, 255, 128, 0, 3}},
      {[&] { return qvActionTrackByPoint(e, t, 1, 2, 3, 0.25f); }, {9, t, 1, 2, 3, 0.25f}},
      {[&] { return qvActionTrackByDistance(e, t, 5, 0.5f); }, {10, t, 5, 0, 0, 0.5f}},
      // From the world matrix, not the local position.
      {[&] { return qvActionNewtonian(e, 0.9f); }, {11, nullptr, 1, 2, 3, 0.9f}},
  };
  for (const Case& c : cases) {
    Action* action = c.make();
    SCOPED_TRACE(c.want.act);
    const Fields got = Read(action);
    EXPECT_EQ(got.act, c.want.act);
    // Member 3 is the entity acted on, for every kind, while member 4 holds only the tracked
    // entity t.
    EXPECT_EQ(qvActionEntityObj(action, 3), e);
    EXPECT_EQ(got.target, c.want.target);
    EXPECT_FLOAT_EQ(got.a, c.want.a);
    EXPECT_FLOAT_EQ(got.b, c.want.b);
    EXPECT_FLOAT_EQ(got.c, c.want.c);
    EXPECT_FLOAT_EQ(got.rate, c.want.rate);
    // Both int members 11 and 12 start at 0 on a fresh action.
    EXPECT_EQ(*qvActionIntPtr(action, 11), 0);
    EXPECT_EQ(*qvActionIntPtr(action, 12), 0);
  }
}

TEST_F(FlatActionTest, AccessorsServeTheirNumbersOnlyAndWriteThrough) {
  Pivot* e = qvCreatePivot(nullptr);
  Action* action = qvActionMoveBy(e, 10, 0, 0, 1);
  // Each number in these sets gives null from its accessor, so a slot answers only through its own
  // type.
  for (int n : {0, 1, 3, 5, 9, 10, 13}) EXPECT_EQ(qvActionIntPtr(action, n), nullptr) << n;
  for (int n : {0, 1, 2, 4, 9, 12}) EXPECT_EQ(qvActionFloatPtr(action, n), nullptr) << n;
  for (int n : {0, 1, 2, 5}) EXPECT_EQ(qvActionEntityObj(action, n), nullptr) << n;

  *qvActionFloatPtr(action, 5) = 2.0f;  // rate
  // With the rate raised to 2, one update of 1.0 moves the pivot 2 of its 10 units and sets member
  // 12 to 1.
  qvUpdateWorld(1.0f);
  EXPECT_FLOAT_EQ(qvEntityX(e, 0), 2.0f);
  EXPECT_EQ(*qvActionIntPtr(action, 12), 1);
  *qvActionIntPtr(action, 2) = 0;  // finish now
  // With act 0 the next update takes the action off list (1, 1) and sets member 11 to 1; the
  // action is freed only after that.
  qvUpdateWorld(1.0f);
  EXPECT_EQ(qvGlobalListSize(1, 1), 0);
  EXPECT_EQ(*qvActionIntPtr(action, 11), 1);
  qvFreeAction(action);
}

TEST_F(FlatActionTest, TheActionListIsWalkedWithACursor) {
  Pivot* e = qvCreatePivot(nullptr);
  std::int32_t cursor = 0;
  EXPECT_EQ(qvGlobalListSize(1, 1), 0);
  // On an empty list the walk returns null yet still advances the cursor from 0 to 1.
  EXPECT_EQ(qvGlobalActionListItem(1, 1, &cursor), nullptr);
  EXPECT_EQ(cursor, 1);
  std::vector<Action*> made;
  for (int i = 0; i < 5; ++i) made.push_back(qvActionVector(e, 0, 0, 0));
  ASSERT_EQ(qvGlobalListSize(1, 1), 5);
  cursor = 0;
  // A cursor of n returns item n counting from 0, then adds one.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qvGlobalActionListItem(1, 1, &cursor), made[i]);
  // Past the end the last item comes back again while the cursor keeps counting.
  EXPECT_EQ(qvGlobalActionListItem(1, 1, &cursor), made[4]);  // past the end: the last
  EXPECT_EQ(cursor, 6);
  cursor = 0;
  // Any other list pair returns null and leaves the cursor unchanged.
  EXPECT_EQ(qvGlobalActionListItem(1, 2, &cursor), nullptr);
  EXPECT_EQ(qvGlobalActionListItem(2, 1, &cursor), nullptr);
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(qvGlobalListSize(1, 2), 0);

  // An appended action leaves the list until its predecessor finishes.
  qvAppendAction(made[0], made[2]);
  ASSERT_EQ(qvGlobalListSize(1, 1), 4);
  // The list is now made[0], made[1], made[3], made[4], so cursor 2 gives made[3].
  cursor = 2;
  EXPECT_EQ(qvGlobalActionListItem(1, 1, &cursor), made[3]);
  qvEndAction(made[0]);
  qvUpdateWorld(1.0f);
  qvUpdateWorld(1.0f);
  // Once made[0] has ended and been updated away, made[2] rejoins at the end: made[1], made[3],
  // made[4], made[2], so cursor 3 gives made[2].
  ASSERT_EQ(qvGlobalListSize(1, 1), 4);
  cursor = 3;
  EXPECT_EQ(qvGlobalActionListItem(1, 1, &cursor), made[2]);
}

TEST_F(FlatActionTest, ConstraintAndBodyEntriesForwardAndFreeOnce) {
  Pivot* a = qvCreatePivot(nullptr);
  Pivot* b = qvCreatePivot(nullptr);
  qvPositionEntity(b, 2, 0, 0, 0);
  Constraint* constraint = qvCreateConstraint(a, b, 1.0f);
  RigidBody* body = qvCreateRigidBody(a, a, b, b, b);
  ASSERT_NE(constraint, nullptr);
  ASSERT_NE(body, nullptr);
  qvUpdateWorld(1.0f);
  // After one update b has moved from x 2 to 1.625.
  EXPECT_NEAR(qvEntityX(b, 1), 1.625f, 1e-6f);
  qvFreeConstraint(constraint);
  // Each free is called twice; the check is that both global lists still end up empty.
  qvFreeConstraint(constraint);
  qvFreeRigidBody(body);
  qvFreeRigidBody(body);
  EXPECT_TRUE(Constraint::constraint_list.empty());
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
}

}  // namespace
