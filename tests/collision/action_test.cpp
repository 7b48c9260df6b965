// Scripted actions: the step of each kind, the finishing and finished
// states, chaining, ending and freeing, and what freeing their entities
// does to them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/collision/action.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "tests/collision/physics_fixture.h"

namespace {

using physicstest::ClearPhysics;
using physicstest::PhysicsTest;

class ActionTest : public PhysicsTest {};

// One kind run for a number of updates: the probed value after each update
// and the update after which the action first reads `act` 0 (0: never).
struct KindCase {
  std::string name;
  std::function<Action*(Pivot* e, Pivot* target)> make;
  std::function<float(Pivot* e)> probe;
  std::vector<float> after_update;
  int finishing_update;
  // Run before each update (1-based update number), for kinds that follow
  // outside moves.
  std::function<void(Pivot* e, int update)> before = nullptr;
};

TEST_F(ActionTest, EachKindChangesItsEntityEveryUpdateAndFinishesOnlyAtItsGoal) {
  const std::vector<KindCase> cases = {
      {"move by 10 at 3 moves 9 and finishes",
       [](Pivot* e, Pivot*) { return Action::AddAction(e, 1, nullptr, 10, 0, 0, 3); },
       [](Pivot* e) { return e->EntityX(); }, {3, 6, 9, 9, 9}, 4},
      {"move by goes along the entity's own axes",
       [](Pivot* e, Pivot*) {
         e->RotateEntity(0, 0, 90);  // own x axis is world y
         return Action::AddAction(e, 1, nullptr, 2, 0, 0, 1);
       },
       [](Pivot* e) { return e->EntityY(1); }, {1, 2, 2}, 3},
      {"turn by 90 at 30",
       [](Pivot* e, Pivot*) { return Action::AddAction(e, 2, nullptr, 0, 90, 0, 30); },
       [](Pivot* e) { return e->EntityYaw(); }, {30, 60, 90, 90}, 4},
      {"vector keeps moving in world space",
       [](Pivot* e, Pivot*) {
         e->TurnEntity(0, 45, 0);
         return Action::AddAction(e, 3, nullptr, 0, 0, 1, 0);
       },
       [](Pivot* e) { return e->EntityZ(1); }, {1, 2, 3, 4}, 0},
      {"move to 2.2 at 0.5 stops 0.2 short",
       [](Pivot* e, Pivot*) { return Action::AddAction(e, 4, nullptr, 0, 0, 2.2f, 0.5f); },
       [](Pivot* e) { return e->EntityZ(1); }, {0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f}, 5},
      {"turn to -170 from 170 turns through 340 degrees",
       [](Pivot* e, Pivot*) {
         e->RotateEntity(0, 170, 0);
         return Action::AddAction(e, 5, nullptr, 0, -170, 0, 85);
       },
       [](Pivot* e) { return e->EntityYaw(1); }, {85, 0, -85, -170, -170}, 5},
      {"scale to 2 at 0.75 steps 0.25 per axis",
       [](Pivot* e, Pivot*) { return Action::AddAction(e, 6, nullptr, 2, 2, 2, 0.75f); },
       [](Pivot* e) { return e->sx + e->sy + e->sz; }, {3.75f, 4.5f, 5.25f, 6.0f, 6.0f}, 5},
      {"fade to 0 at 0.3 ends at 0.1",
       [](Pivot* e, Pivot*) { return Action::AddAction(e, 7, nullptr, 0, 0, 0, 0.3f); },
       [](Pivot* e) { return e->brush.alpha; }, {0.7f, 0.4f, 0.1f, 0.1f}, 4},
      {"tint to at rate 1 changes the colour sum by one unit",
       [](Pivot* e, Pivot*) { return Action::AddAction(e, 8, nullptr, 0, 0, 0, 1); },
       [](Pivot* e) { return (e->brush.red + e->brush.green + e->brush.blue) * 255.0f; },
       {764, 763, 762}, 0},
      {"track by point: a point of the target's space, z as the engine stores it",
       [](Pivot* e, Pivot* t) {
         t->PositionEntity(0, 0, 10);
         return Action::AddAction(e, 9, t, 0, 0, -4, 2);
       },
       [](Pivot* e) { return e->EntityZ(1); }, {2, 4, 6, 6, 6}, 0},
      {"track by distance keeps 4 units, facing the target",
       [](Pivot* e, Pivot* t) {
         t->PositionEntity(10, 0, 0);
         return Action::AddAction(e, 10, t, 4, 0, 0, 1);
       },
       [](Pivot* e) { return e->EntityX(1); }, {1, 2, 3, 4, 5, 6, 6, 6}, 0},
      {"newtonian keeps the velocity it is given",
       [](Pivot* e, Pivot*) {
         e->PositionEntity(1, 2, 3);
         return Action::AddAction(e, 11, nullptr, 1, 2, 3, 1);
       },
       [](Pivot* e) { return e->EntityX(1); }, {1, 3, 4, 5, 6}, 0,
       [](Pivot* e, int update) {
         if (update == 2) e->TranslateEntity(1, 0, 0);
       }},
  };
  for (const KindCase& k : cases) {
    SCOPED_TRACE(k.name);
    Pivot* e = Pivot::CreatePivot();
    Pivot* t = Pivot::CreatePivot();
    Action* action = k.make(e, t);
    int finished_at = 0;
    for (std::size_t u = 0; u < k.after_update.size(); ++u) {
      if (k.before) k.before(e, static_cast<int>(u) + 1);
      Action::UpdateActions();
      EXPECT_NEAR(k.probe(e), k.after_update[u], 1e-3f) << "after update " << u + 1;
      if (finished_at == 0 && action->act == 0) finished_at = static_cast<int>(u) + 1;
    }
    EXPECT_EQ(finished_at, k.finishing_update);
    ClearPhysics();
  }
}

TEST_F(ActionTest, TrackByPointTurnsTowardTheTargetsWorldOrientation) {
  Pivot* e = Pivot::CreatePivot();
  Pivot* t = Pivot::CreatePivot();
  t->RotateEntity(10, 30, 0);
  // The point is the target's origin, where the entity already is: no move.
  Action::AddAction(e, 9, t, 0, 0, 0, 1);
  Action::UpdateActions();
  // One degree, shared in proportion to the 10 and 30 still to turn.
  EXPECT_NEAR(e->EntityPitch(1), 0.25f, 1e-3f);
  EXPECT_NEAR(e->EntityYaw(1), 0.75f, 1e-3f);
  for (int i = 1; i < 20; ++i) Action::UpdateActions();
  EXPECT_NEAR(e->EntityPitch(1), 5.0f, 0.01f);
  EXPECT_NEAR(e->EntityYaw(1), 15.0f, 0.01f);
  EXPECT_FLOAT_EQ(e->EntityX(1), 0.0f);
  EXPECT_FLOAT_EQ(e->EntityZ(1), 0.0f);
}

TEST_F(ActionTest, NothingLeftTakesNoStepWhateverTheRate) {
  // Each goal kind with its goal already reached and a rate of 0 or less:
  // no division by zero, nothing changes, and the action finishes.
  for (int kind : {1, 2, 4, 5, 6, 7, 8}) {
    for (float rate : {0.0f, -1.0f}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " rate " + std::to_string(rate));
      Pivot* e = PivotAt(1, 2, 3);
      float a = 0, b = 0, c = 0;
      if (kind == 4) a = 1, b = 2, c = 3;
      if (kind == 6 || kind == 7) a = b = c = 1;
      if (kind == 8) a = b = c = 255;
      Action* action = Action::AddAction(e, kind, nullptr, a, b, c, rate);
      Action::UpdateActions();
      EXPECT_EQ(action->act, 0);
      const float seen[] = {e->EntityX(1), e->EntityY(1), e->EntityZ(1), e->EntityYaw(1),
                            e->sx, e->brush.alpha, e->brush.red, action->a};
      for (float v : seen) EXPECT_TRUE(std::isfinite(v));
      EXPECT_FLOAT_EQ(e->EntityX(1), 1.0f);
      EXPECT_FLOAT_EQ(e->brush.alpha, 1.0f);
      ClearPhysics();
    }
  }
}

TEST_F(ActionTest, FinishingMovesToTheFinishedListAtTheNextUpdate) {
  Pivot* e = Pivot::CreatePivot();
  Action* move = Action::AddAction(e, 1, nullptr, 10, 0, 0, 3);
  for (int i = 0; i < 4; ++i) Action::UpdateActions();
  EXPECT_EQ(move->act, 0);
  EXPECT_EQ(move->lifetime, 4);
  EXPECT_TRUE(Running(move));
  EXPECT_EQ(move->endact, 0);
  Action::UpdateActions();
  EXPECT_FALSE(Running(move));
  EXPECT_TRUE(Finished(move));
  EXPECT_EQ(move->endact, 1);
  EXPECT_EQ(move->lifetime, 0);
  Action::UpdateActions();
  EXPECT_EQ(move->lifetime, 0);
  EXPECT_FLOAT_EQ(e->EntityX(), 9.0f);
}

TEST_F(ActionTest, AnAppendedActionWaitsAndStartsInItsPredecessorsFinishingUpdate) {
  Pivot* e = Pivot::CreatePivot();
  Action* first = Action::AddAction(e, 1, nullptr, 2, 0, 0, 1);
  Action* second = Action::AddAction(e, 1, nullptr, 0, 2, 0, 1);
  Action* third = Action::AddAction(e, 3, nullptr, 0, 0, 1, 0);
  Action::AppendAction(first, second);
  Action::AppendAction(first, third);
  EXPECT_EQ(Action::action_list.size(), 1u);
  for (int i = 0; i < 3; ++i) Action::UpdateActions();  // two steps, then act 0
  EXPECT_FLOAT_EQ(e->EntityX(), 2.0f);
  EXPECT_FLOAT_EQ(e->EntityY(), 0.0f);
  EXPECT_FLOAT_EQ(e->EntityZ(), 0.0f);
  Action::UpdateActions();  // first finishes; both start, in the order appended
  EXPECT_TRUE(Finished(first));
  ASSERT_EQ(Action::action_list.size(), 2u);
  EXPECT_EQ(Action::action_list.front(), second);
  EXPECT_EQ(Action::action_list.back(), third);
  EXPECT_EQ(second->lifetime, 1);
  EXPECT_FLOAT_EQ(e->EntityY(), 1.0f);
  EXPECT_FLOAT_EQ(e->EntityZ(), 1.0f);
}

TEST_F(ActionTest, ChainsOfChainsStartOneAfterAnother) {
  Pivot* e = Pivot::CreatePivot();
  Action* a = Action::AddAction(e, 1, nullptr, 1, 0, 0, 1);
  Action* b = Action::AddAction(e, 1, nullptr, 0, 1, 0, 1);
  Action* c = Action::AddAction(e, 1, nullptr, 0, 0, 1, 1);
  Action::AppendAction(a, b);
  Action::AppendAction(b, c);
  for (int i = 0; i < 6; ++i) Action::UpdateActions();
  EXPECT_FLOAT_EQ(e->EntityX(), 1.0f);
  EXPECT_FLOAT_EQ(e->EntityY(), 1.0f);
  EXPECT_FLOAT_EQ(e->EntityZ(), 1.0f);
  EXPECT_TRUE(Finished(a));
  EXPECT_TRUE(Finished(b));
  EXPECT_TRUE(Running(c));
}

TEST_F(ActionTest, EndingAVectorStopsItAfterOneMoreStepAndStartsItsEndActions) {
  Pivot* e = Pivot::CreatePivot();
  Action* vec = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
  Action* next = Action::AddAction(e, 3, nullptr, 0, 1, 0, 0);
  Action::AppendAction(vec, next);
  Action::UpdateActions();
  Action::EndAction(vec);
  EXPECT_EQ(vec->endact, 2);
  Action::UpdateActions();
  EXPECT_FLOAT_EQ(e->EntityX(), 2.0f);
  EXPECT_EQ(vec->act, 0);
  Action::EndAction(vec);  // already ending: no change
  Action::UpdateActions();
  EXPECT_FLOAT_EQ(e->EntityX(), 2.0f);
  EXPECT_TRUE(Finished(vec));
  EXPECT_EQ(vec->endact, 2);
  EXPECT_FLOAT_EQ(e->EntityY(), 1.0f);
}

TEST_F(ActionTest, TheActionAfterAFinishingOneIsStillUpdated) {
  Pivot* e1 = Pivot::CreatePivot();
  Pivot* e2 = Pivot::CreatePivot();
  Action::AddAction(e1, 1, nullptr, 1, 0, 0, 1);  // one step, act 0, then finished
  Action::AddAction(e2, 3, nullptr, 1, 0, 0, 0);
  for (int i = 0; i < 3; ++i) Action::UpdateActions();
  EXPECT_EQ(Action::action_list.size(), 1u);
  EXPECT_FLOAT_EQ(e2->EntityX(), 3.0f);
}

TEST_F(ActionTest, FreeingARunningActionFinishesItAndFreeingItAgainDeletesIt) {
  Pivot* e = Pivot::CreatePivot();
  Action* vec = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
  Action* next = Action::AddAction(e, 3, nullptr, 0, 1, 0, 0);
  Action::AppendAction(vec, next);
  Action::FreeAction(vec);
  EXPECT_TRUE(Action::IsLive(vec));
  EXPECT_EQ(vec->act, 0);
  Action::UpdateActions();
  EXPECT_FLOAT_EQ(e->EntityX(), 0.0f);
  EXPECT_TRUE(Finished(vec));
  EXPECT_EQ(vec->endact, 1);
  EXPECT_TRUE(Running(next));
  Action::FreeAction(vec);
  EXPECT_FALSE(Action::IsLive(vec));
  EXPECT_TRUE(Action::finished_list.empty());
  // A second free, and ending or chaining through the deleted address, do
  // nothing (and read nothing: the sanitizer would tell).
  Action::FreeAction(vec);
  Action::EndAction(vec);
  Action::AppendAction(vec, next);
  Action::AppendAction(next, vec);
  EXPECT_TRUE(Running(next));
  EXPECT_EQ(next->endact, 0);
}

TEST_F(ActionTest, AReleasedActionIsDeletedOnceItHasFinishedAndNotBefore) {
  // Each case: the released action, how many updates leave it live, and
  // whether the update that deletes it started its end action.
  struct ReleaseCase {
    std::string name;
    std::function<Action*(Pivot* e, Action* next)> make;  // releases and answers the action
    int live_updates;  // updates after the release that it survives
  };
  const std::vector<ReleaseCase> cases = {
      {"finished: deleted at once",
       [](Pivot* e, Action* next) {
         Action* a = Action::AddAction(e, 1, nullptr, 1, 0, 0, 1);
         for (int i = 0; i < 3; ++i) Action::UpdateActions();
         Action::AppendAction(a, next);  // a finished action's end actions never start
         Action::ReleaseAction(a);
         return a;
       },
       -1},
      {"finishing by its goal: deleted by the next update",
       [](Pivot* e, Action* next) {
         Action* a = Action::AddAction(e, 1, nullptr, 1, 0, 0, 1);
         Action::AppendAction(a, next);
         Action::UpdateActions();
         Action::UpdateActions();  // act 0, still in the action list
         Action::ReleaseAction(a);
         return a;
       },
       0},
      {"running without a goal: finishes and goes at the next update",
       [](Pivot* e, Action* next) {
         Action* a = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
         Action::AppendAction(a, next);
         Action::ReleaseAction(a);
         return a;
       },
       0},
      {"waiting: goes in the update that starts it",
       [](Pivot* e, Action* next) {
         Action* first = Action::AddAction(Pivot::CreatePivot(), 1, nullptr, 1, 0, 0, 1);
         Action* a = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
         Action::AppendAction(first, a);
         Action::AppendAction(a, next);
         Action::ReleaseAction(a);
         return a;
       },
       2},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPhysics();
    Pivot* e = Pivot::CreatePivot();
    Pivot* other = Pivot::CreatePivot();
    Action* next = Action::AddAction(other, 3, nullptr, 0, 1, 0, 0);
    Action* a = c.make(e, next);
    const float x = e->EntityX();
    for (int i = 0; i < c.live_updates; ++i) {
      EXPECT_TRUE(Action::IsLive(a)) << "update " << i;
      Action::UpdateActions();
    }
    if (c.live_updates >= 0) {
      EXPECT_TRUE(Action::IsLive(a));
      EXPECT_FALSE(Running(next));
      Action::UpdateActions();
      EXPECT_TRUE(Running(next));  // its end action started before it went
    }
    EXPECT_FALSE(Action::IsLive(a));
    EXPECT_FALSE(Finished(a));
    Action::UpdateActions();
    EXPECT_FLOAT_EQ(e->EntityX(), x);  // released actions take no further step
    Action::FreeAction(next);
  }
}

TEST_F(ActionTest, AppendingToAFinishedActionIsRefused) {
  // A finished action never starts what would wait on it: the other action
  // stays where it stands, and what waits on that one starts when it ends.
  Pivot* e = Pivot::CreatePivot();
  Action* done = Action::AddAction(e, 1, nullptr, 0, 0, 0, 1);
  Action::UpdateActions();
  Action::UpdateActions();
  ASSERT_TRUE(Finished(done));
  Action* late = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
  Action* later = Action::AddAction(e, 3, nullptr, 0, 1, 0, 0);
  Action::AppendAction(done, late);
  EXPECT_TRUE(Running(late));
  Action::AppendAction(late, later);
  EXPECT_FALSE(Running(later));
  Action::ReleaseAction(late);
  Action::FreeAction(done);
  EXPECT_FALSE(Action::IsLive(done));
  EXPECT_TRUE(Action::IsLive(late));
  // The released action finishes at its next update, goes, and starts the one after it.
  Action::UpdateActions();
  EXPECT_FALSE(Action::IsLive(late));
  EXPECT_TRUE(Running(later));
  Action::FreeAction(later);
  Action::UpdateActions();
  Action::FreeAction(later);
  EXPECT_FALSE(Action::IsLive(later));
}

TEST_F(ActionTest, AppendingThatWouldMakeALoopIsRefused) {
  Pivot* e = Pivot::CreatePivot();
  Action* a = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
  Action* b = Action::AddAction(e, 3, nullptr, 0, 1, 0, 0);
  Action* c = Action::AddAction(e, 3, nullptr, 0, 0, 1, 0);
  Action::AppendAction(a, a);
  EXPECT_TRUE(Running(a));
  Action::AppendAction(a, b);
  Action::AppendAction(b, c);
  Action::AppendAction(c, a);  // a would wait on its own chain
  Action::AppendAction(b, a);
  EXPECT_TRUE(Running(a));
  Action::UpdateActions();
  EXPECT_FLOAT_EQ(e->EntityX(), 1.0f);
  Action::EndAction(a);
  for (int i = 0; i < 4; ++i) Action::UpdateActions();
  EXPECT_TRUE(Running(b));  // the chain went on
  EXPECT_GT(e->EntityY(), 0.0f);
}

TEST_F(ActionTest, RandomAppendsAreRefusedExactlyWhenTheyWouldCloseALoop) {
  // Trees of waiting actions, many levels deep and many wide: each append
  // is checked against a model of who waits on whom, and afterwards every
  // action's end actions are the model's, in the model's order.
  Pivot* e = Pivot::CreatePivot();
  constexpr int kActions = 40;
  std::vector<Action*> actions;
  for (int i = 0; i < kActions; ++i) actions.push_back(Action::AddAction(e, 3, nullptr, 0, 0, 0, 0));
  std::vector<int> waits_on(kActions, -1);
  std::vector<std::vector<int>> waiting(kActions);
  const auto above = [&](int a, int b) {  // b is a or stands up a's chain
    for (int p = a; p >= 0; p = waits_on[static_cast<std::size_t>(p)])
      if (p == b) return true;
    return false;
  };
  std::uint32_t state = 12345;
  const auto roll = [&](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int step = 0; step < 3000; ++step) {
    // Mostly onto the newest waiter's end, so that long chains form.
    const int a = roll(4) == 0 ? roll(kActions) : (step * 7) % kActions;
    const int b = roll(kActions);
    Action::AppendAction(actions[static_cast<std::size_t>(a)], actions[static_cast<std::size_t>(b)]);
    if (!above(a, b)) {
      const std::size_t ub = static_cast<std::size_t>(b);
      if (waits_on[ub] >= 0) {
        std::vector<int>& old = waiting[static_cast<std::size_t>(waits_on[ub])];
        old.erase(std::find(old.begin(), old.end(), b));
      }
      waits_on[ub] = a;
      waiting[static_cast<std::size_t>(a)].push_back(b);
    }
    for (int i = 0; i < kActions; ++i) {
      std::vector<Action*> expected;
      for (int w : waiting[static_cast<std::size_t>(i)]) expected.push_back(actions[static_cast<std::size_t>(w)]);
      const TrackedList<Action*>& got = actions[static_cast<std::size_t>(i)]->end_actions;
      ASSERT_EQ(std::vector<Action*>(got.begin(), got.end()), expected) << "step " << step << ", action " << i;
    }
  }
}

TEST_F(ActionTest, AnActionStandsInOnePlaceOnly) {
  Pivot* e = Pivot::CreatePivot();
  Action* a = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
  Action* b = Action::AddAction(e, 3, nullptr, 0, 1, 0, 0);
  Action* done = Action::AddAction(e, 1, nullptr, 0, 0, 1, 1);
  Action::UpdateActions();
  Action::UpdateActions();
  Action::UpdateActions();
  ASSERT_TRUE(Finished(done));
  // Moved from a's end actions to b's: only b's end starts it.
  Action* moved = Action::AddAction(e, 3, nullptr, 0, 0, 0, 0);
  Action::AppendAction(a, moved);
  Action::AppendAction(b, moved);
  // A finished action appended again leaves the finished list.
  Action::AppendAction(a, done);
  EXPECT_FALSE(Finished(done));
  Action::EndAction(a);
  Action::UpdateActions();
  Action::UpdateActions();  // a finishes; done starts and finishes at once
  EXPECT_FALSE(Running(moved));
  EXPECT_TRUE(Finished(done));
  EXPECT_EQ(Action::finished_list.size(), 2u);
  Action::EndAction(b);
  Action::UpdateActions();
  Action::UpdateActions();
  EXPECT_TRUE(Running(moved));
}

TEST_F(ActionTest, FreeingAnEntityNeutralisesEveryActionThatNamesIt) {
  Pivot* e = Pivot::CreatePivot();
  Pivot* other = Pivot::CreatePivot();
  Pivot* target = Pivot::CreatePivot(other);  // freed with its parent
  Action* running = Action::AddAction(e, 3, nullptr, 1, 0, 0, 0);
  Action* tracking = Action::AddAction(e, 10, target, 2, 0, 0, 1);
  Action* finished = Action::AddAction(e, 1, nullptr, 0, 0, 0, 1);
  Action* holder = Action::AddAction(other, 3, nullptr, 0, 1, 0, 0);
  Action* waiting = Action::AddAction(e, 3, nullptr, 0, 0, 1, 0);
  Action::AppendAction(holder, waiting);
  Action::UpdateActions();
  Action::UpdateActions();
  ASSERT_TRUE(Finished(finished));

  other->FreeEntity();  // the tracker's target goes with it
  EXPECT_EQ(tracking->ent, nullptr);
  EXPECT_EQ(tracking->target, nullptr);
  EXPECT_EQ(tracking->act, 0);
  EXPECT_EQ(holder->act, 0);
  EXPECT_EQ(running->act, 3);  // names neither

  e->FreeEntity();
  for (Action* a : {running, finished, waiting}) {
    EXPECT_EQ(a->ent, nullptr);
    EXPECT_EQ(a->act, 0);
  }
  // They finish as freed actions do; the waiting one once its predecessor
  // has finished, in the same update.
  Action::UpdateActions();
  EXPECT_TRUE(Action::action_list.empty());
  for (Action* a : {running, tracking, finished, holder, waiting}) EXPECT_TRUE(Finished(a));
  EXPECT_EQ(EntityHold::count, 0u);
}

TEST_F(ActionTest, ClearWorldThenUpdateWorldReadsNoFreedEntity) {
  Pivot* a = PivotAt(0, 0, 0);
  Pivot* b = PivotAt(3, 0, 0);
  Action::AddAction(a, 9, b, 0, 0, 0, 1);
  Action::AddAction(b, 10, a, 1, 0, 0, 1);
  Action::AddAction(a, 11, nullptr, 0, 0, 0, 1);
  Action::AddAction(b, 8, nullptr, 0, 0, 0, 1);
  Action::UpdateActions();
  Global::ClearWorld(1, 0, 0);
  Global::UpdateWorld(1.0f);
  Global::UpdateWorld(1.0f);
  EXPECT_TRUE(Action::action_list.empty());
  EXPECT_EQ(Action::finished_list.size(), 4u);
}

}  // namespace
