// The wrappers of scripted actions, distance constraints and rigid bodies,
// without GL: the action commands and what their wrappers bind, the action
// list mirror through creations, chaining and frees, freeing an action only
// once it has finished (and the engine action going with its run), Null and
// freed receivers, and the dump.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/collision/action.h"
#include "engine/collision/constraint.h"
#include "engine/collision/rigid_body.h"
#include "tests/wrapper/scene_world.h"
#include "toolkit/runtime.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/commands.h"

namespace {

using namespace quarvel;

// Every engine action goes: entities freed make them finish, updates move
// them to the finished list and their wrappers free them there.
void ResetActions() {
  for (int round = 0; round < 8; ++round) {
    TAction::CopyList_(TAction::action_list());
    const std::vector<Ref<TAction>> listed = TAction::action_list().Snapshot();
    if (listed.empty() && qvGlobalListSize(1, 1) == 0) break;
    for (const Ref<TAction>& a : listed)
      if (a->act != nullptr) *a->act = 0;
    qvUpdateWorld(0);
    for (const Ref<TAction>& a : listed) a->FreeAction();
  }
  TAction::Family().Clear();
  TAction::action_list().Clear();
  TAction::action_list().cursor = 0;
  // The engine keeps constraints and bodies until they are freed through
  // the flat layer: the world's clearing leaves them.
  while (!Constraint::constraint_list.empty())
    qvFreeConstraint(Constraint::constraint_list.front());
  while (!RigidBody::rigid_body_list.empty())
    qvFreeRigidBody(RigidBody::rigid_body_list.front());
}

class ActionWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene::ResetWorld();
    ResetActions();
    mover = CreatePivot();
    other = CreatePivot();
    PositionEntity(other, 0, 0, 10);
  }
  void TearDown() override {
    toolkit::SetDebugLogSink(nullptr);
    ResetActions();
    scene::ResetWorld();
  }

  // The mirror lists exactly the engine's actions, in order, and its cursor
  // has consumed them all.
  static void ExpectMirrorInStep() {
    const std::int32_t n = qvGlobalListSize(1, 1);
    EXPECT_EQ(TAction::action_list().cursor, n);
    ASSERT_EQ(static_cast<std::int32_t>(TAction::action_list().size()), n);
    std::int32_t cursor = 0;
    for (const Ref<TAction>& w : TAction::action_list().Snapshot())
      EXPECT_EQ(w->instance, qvGlobalActionListItem(1, 1, &cursor));
  }

  Ref<TPivot> mover;
  Ref<TPivot> other;
};

// ---- Commands and binding ------------------------------------------------------------------

TEST_F(ActionWrapperTest, EachCommandWrapsANewActionOfItsKindWithItsFieldsBound) {
  PositionEntity(mover, 1, 2, 3);
  struct Case {
    const char* name;
    std::function<Ref<TAction>(const Ref<TEntity>& e, const Ref<TEntity>& t)> make;
    int kind;
    bool targeted;
    float rate, a, b, c;
  };
  const std::vector<Case> cases = {
      {"move by", [](auto e, auto) { return ActionMoveBy(e, 1, 2, 3, 0.5f); }, 1, false, 0.5f, 1, 2, 3},
      {"turn by", [](auto e, auto) { return ActionTurnBy(e, 10, 20, 30, 2); }, 2, false, 2, 10, 20, 30},
      {"vector", [](auto e, auto) { return ActionVector(e, 4, 5, 6); }, 3, false, 0, 4, 5, 6},
      {"move to", [](auto e, auto) { return ActionMoveTo(e, 7, 8, 9, 1); }, 4, false, 1, 7, 8, 9},
      {"turn to", [](auto e, auto) { return ActionTurnTo(e, 0, 90, 0, 3); }, 5, false, 3, 0, 90, 0},
      {"scale to", [](auto e, auto) { return ActionScaleTo(e, 2, 2, 2, 0.1f); }, 6, false, 0.1f, 2, 2, 2},
      {"fade to", [](auto e, auto) { return ActionFadeTo(e, 0.5f, 0.1f); }, 7, false, 0.1f, 0.5f, 0, 0},
      {"tint to", [](auto e, auto) { return ActionTintTo(e, 255, 0, 64, 5); }, 8, false, 5, 255, 0, 64},
      {"track by point", [](auto e, auto t) { return ActionTrackByPoint(e, t, 0, 1, -2, 0.25f); }, 9, true, 0.25f, 0, 1, -2},
      {"track by distance", [](auto e, auto t) { return ActionTrackByDistance(e, t, 3, 0.5f); }, 10, true, 0.5f, 3, 0, 0},
      {"newtonian: starts from the world position", [](auto e, auto) { return ActionNewtonian(e, 0.9f); }, 11, false, 0.9f, 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<TAction> w = c.make(mover, other);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->exists, 1);
    EXPECT_EQ(TAction::GetObject(TAction::GetInstance(w)), w);
    ASSERT_NE(w->act, nullptr);
    EXPECT_EQ(*w->act, c.kind);
    EXPECT_EQ(*w->endact, 0);
    EXPECT_EQ(*w->lifetime, 0);
    EXPECT_FLOAT_EQ(*w->rate, c.rate);
    EXPECT_FLOAT_EQ(*w->a, c.a);
    EXPECT_FLOAT_EQ(*w->b, c.b);
    EXPECT_FLOAT_EQ(*w->c, c.c);
    EXPECT_EQ(w->ent, Ref<TEntity>(mover));
    EXPECT_EQ(w->target, c.targeted ? Ref<TEntity>(other) : nullptr);
    // The fields are the engine's own members.
    *w->rate = 0.75f;
    EXPECT_FLOAT_EQ(*qvActionFloatPtr(w->action(), 5), 0.75f);
    ExpectMirrorInStep();
  }
}

TEST_F(ActionWrapperTest, TwoActionsOfOneCommandAreTwoWrappersAndEachIsFoundByItsAction) {
  const Ref<TAction> first = ActionMoveBy(mover, 1, 0, 0, 1);
  const Ref<TAction> second = ActionMoveBy(mover, 1, 0, 0, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->instance, second->instance);
  EXPECT_EQ(TAction::GetObject(first->action()), first);
  EXPECT_EQ(TAction::GetObject(second->action()), second);
  ExpectMirrorInStep();
}

TEST_F(ActionWrapperTest, EntitiesWithoutAWrapperLeaveTheObjectFieldsNull) {
  Entity* bare = qvCreatePivot(nullptr);
  const Ref<TAction> w = TAction::Wrap(qvActionTrackByDistance(bare, other->entity(), 1, 1));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ent, nullptr);
  EXPECT_EQ(w->target, Ref<TEntity>(other));
  EXPECT_EQ(TAction::Wrap(nullptr), nullptr);
  EXPECT_EQ(TAction::CreateObject(nullptr), nullptr);
  // An action that already has a wrapper is answered with it.
  EXPECT_EQ(TAction::Wrap(w->action()), w);
}

TEST_F(ActionWrapperTest, NullAndFreedReceiversAndArgumentsDoNothing) {
  const Ref<TPivot> gone = CreatePivot();
  FreeEntity(gone);
  const Ref<TAction> live = ActionVector(mover, 1, 0, 0);
  const Ref<TAction> freed = ActionMoveBy(mover, 0, 0, 0, 1);  // nothing to do: finishes at once
  UpdateWorld();
  ASSERT_EQ(*freed->act, 0);
  FreeAction(freed);
  ASSERT_EQ(freed->exists, 0);
  const std::int32_t listed = qvGlobalListSize(1, 1);
  const struct {
    const char* name;
    std::function<bool()> call;  // true when it answered its neutral result
  } cases[] = {
      {"move by of Null", [] { return ActionMoveBy(nullptr, 1, 0, 0, 1) == nullptr; }},
      {"move by of a freed entity", [&] { return ActionMoveBy(gone, 1, 0, 0, 1) == nullptr; }},
      {"newtonian of a freed entity", [&] { return ActionNewtonian(gone, 1) == nullptr; }},
      {"track of a freed entity", [&] { return ActionTrackByPoint(gone, mover, 0, 0, 0, 1) == nullptr; }},
      {"append to Null", [&] { return AppendAction(nullptr, live) == 0; }},
      {"append Null", [&] { return AppendAction(live, nullptr) == 0; }},
      {"append a freed action", [&] { return AppendAction(live, freed) == 0; }},
      {"append to a freed action", [&] { return AppendAction(freed, live) == 0; }},
      {"free Null", [] { return FreeAction(nullptr) == 0; }},
      {"free a freed action", [&] { return FreeAction(freed) == 0; }},
      {"end Null", [] { return EndAction(nullptr) == 0; }},
      {"end a freed action", [&] { return EndAction(freed) == 0; }},
      {"instance of a freed action", [&] { return TAction::GetInstance(freed) == nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.call());
    EXPECT_EQ(qvGlobalListSize(1, 1), listed);
    EXPECT_EQ(*live->act, 3);
    EXPECT_EQ(*live->endact, 0);
  }
  EXPECT_EQ(freed->act, nullptr);
  EXPECT_EQ(freed->ent, nullptr);
  // A tracker of a freed target is made, and follows nothing.
  const Ref<TAction> blind = ActionTrackByDistance(mover, gone, 1, 1);
  ASSERT_NE(blind, nullptr);
  EXPECT_EQ(blind->target, nullptr);
  EXPECT_EQ(qvActionEntityObj(blind->action(), 4), nullptr);
  // The update drops the freed action from the engine's list; the mirror
  // learns it at its next copy.
  UpdateWorld();
  TAction::CopyList_(TAction::action_list());
  ExpectMirrorInStep();
}

// ---- Freeing ---------------------------------------------------------------------------------

TEST_F(ActionWrapperTest, FreeActionSparesARunningActionThenFreesItOnceFinished) {
  // Each case runs an action until it can be freed; the free comes in the
  // update in which its kind turned 0, or later once the engine listed it
  // as finished. Either way the engine action goes once it has finished.
  struct Case {
    const char* name;
    std::function<Ref<TAction>(const Ref<TEntity>& e)> make;
    int updates_before_free;  // world updates before FreeAction
    bool finished_in_engine;  // the engine moved it to its finished list by then
  };
  const std::vector<Case> cases = {
      {"move by 2 at 1: act 0 in the third update, freed at once",
       [](auto e) { return ActionMoveBy(e, 2, 0, 0, 1); }, 3, false},
      {"move by 2 at 1: freed once finished",
       [](auto e) { return ActionMoveBy(e, 2, 0, 0, 1); }, 4, true},
      {"vector ended: freed in its ending update",
       [](auto e) {
         const Ref<TAction> a = ActionVector(e, 1, 0, 0);
         EndAction(a);
         return a;
       },
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PositionEntity(mover, 0, 0, 0);
    const Ref<TAction> w = c.make(mover);
    ASSERT_NE(w, nullptr);
    Action* engine = w->action();
    // Chained behind it: starts when it finishes.
    const Ref<TAction> next = ActionMoveBy(other, 0, 5, 0, 1);
    AppendAction(w, next);
    for (int i = 0; i < c.updates_before_free; ++i) {
      // While it runs, freeing it changes nothing.
      if (*w->act != 0) {
        FreeAction(w);
        EXPECT_EQ(w->exists, 1);
        EXPECT_EQ(TAction::GetObject(engine), w);
      }
      UpdateWorld();
    }
    ASSERT_EQ(*w->act, 0);
    const float x = EntityX(mover);
    const float y = EntityY(other);
    FreeAction(w);
    EXPECT_EQ(w->exists, 0);
    EXPECT_EQ(w->act, nullptr);
    EXPECT_EQ(w->ent, nullptr);
    EXPECT_EQ(TAction::GetObject(engine), nullptr);
    EXPECT_FALSE(TAction::action_list().Contains(w.get()));
    EXPECT_EQ(Action::IsLive(engine), !c.finished_in_engine);
    FreeAction(w);  // a second free does nothing
    UpdateWorld();
    // The update that finished it deleted it, after starting its end action.
    EXPECT_FALSE(Action::IsLive(engine));
    EXPECT_FLOAT_EQ(EntityX(mover), x);
    EXPECT_GT(EntityY(other), y);
    // The freed action left the mirror's count with its wrapper: the single
    // append reads the action it started, now the engine's only one.
    ASSERT_EQ(qvGlobalListSize(1, 1), 1);
    TAction::AddList_(TAction::action_list());
    EXPECT_EQ(TAction::action_list().back(), next);
    ExpectMirrorInStep();
    EndAction(next);
    UpdateWorld();
    FreeAction(next);
    EXPECT_EQ(next->exists, 0);
    // The engine drops it at the next update; the mirror is copied anew then.
    UpdateWorld();
    EXPECT_EQ(qvGlobalListSize(1, 1), 0);
    TAction::CopyList_(TAction::action_list());
  }
}

TEST_F(ActionWrapperTest, FreeingTheEntityLetsItsActionsBeFreed) {
  const Ref<TAction> w = ActionTrackByDistance(mover, other, 2, 1);
  FreeEntity(other);
  ASSERT_EQ(*w->act, 0);
  Action* engine = w->action();
  FreeAction(w);
  EXPECT_EQ(w->exists, 0);
  UpdateWorld();
  EXPECT_FALSE(Action::IsLive(engine));
}

// ---- The action list mirror ---------------------------------------------------------------

TEST_F(ActionWrapperTest, AppendActionTakesTheActionOutOfTheMirrorAsTheEngineDoes) {
  const Ref<TAction> a = ActionMoveBy(mover, 2, 0, 0, 1);
  const Ref<TAction> b = ActionMoveBy(other, 0, 2, 0, 1);
  const Ref<TAction> c = ActionVector(other, 0, 0, 1);
  ExpectMirrorInStep();
  AppendAction(a, b);
  EXPECT_EQ(qvGlobalListSize(1, 1), 2);
  EXPECT_FALSE(TAction::action_list().Contains(b.get()));
  ExpectMirrorInStep();
  // Refused appends (onto itself, into its own chain) change neither side.
  AppendAction(a, a);
  AppendAction(b, a);
  EXPECT_EQ(qvGlobalListSize(1, 1), 2);
  ExpectMirrorInStep();
  // The next single append reads the engine's newest action.
  Action* raw = qvActionVector(mover->entity(), 0, 0, 0);
  const Ref<TAction> d = TAction::CreateObject(raw);
  TAction::action_list().RemoveFirst(d.get());
  --TAction::action_list().cursor;
  TAction::AddList_(TAction::action_list());
  EXPECT_EQ(TAction::action_list().back(), d);
  ExpectMirrorInStep();
  // b waits: it does nothing until a finishes, then runs.
  for (int i = 0; i < 3; ++i) UpdateWorld();
  EXPECT_FLOAT_EQ(EntityY(other), 0.0f);
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityY(other), 1.0f);
  FreeAction(a);
  EXPECT_EQ(a->exists, 0);
  TAction::CopyList_(TAction::action_list());
  EXPECT_TRUE(TAction::action_list().Contains(b.get()));
  EXPECT_FALSE(TAction::action_list().Contains(a.get()));
  ExpectMirrorInStep();
  EndAction(c);
  EndAction(d);
}

TEST_F(ActionWrapperTest, AnActionAppendedToAFinishedOneRunsOnAndCanBeFreed) {
  // A finished action never starts what waits on it: the append is refused,
  // and the other action runs on where it stood, to be ended and freed.
  const Ref<TAction> a = ActionMoveBy(mover, 1, 0, 0, 1);
  for (int i = 0; i < 3; ++i) UpdateWorld();
  ASSERT_EQ(*a->act, 0);
  const Ref<TAction> b = ActionVector(other, 0, 1, 0);
  AppendAction(a, b);
  FreeAction(a);
  EXPECT_EQ(a->exists, 0);
  ExpectMirrorInStep();
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityY(other), 1.0f);
  EndAction(b);
  UpdateWorld();
  Action* engine = b->action();
  FreeAction(b);
  EXPECT_EQ(b->exists, 0);
  UpdateWorld();
  EXPECT_FALSE(Action::IsLive(engine));
  EXPECT_EQ(qvGlobalListSize(1, 1), 0);
}

TEST_F(ActionWrapperTest, ForeignListsHandedToCopyListAreEmptied) {
  ActionVector(mover, 1, 0, 0);
  ListOf<TAction> foreign;
  foreign.Append(TAction::action_list().front());
  TAction::CopyList_(foreign);
  EXPECT_TRUE(foreign.empty());
  TAction::AddList_(foreign);
  EXPECT_TRUE(foreign.empty());
  ExpectMirrorInStep();
}

// ---- Constraints and rigid bodies -----------------------------------------------------------

TEST_F(ActionWrapperTest, ConstraintsAndBodiesAreUnrelatedWrappersThatGoWithTheClearedWorld) {
  const Ref<TConstraint> one = CreateConstraint(mover, other, 4);
  const Ref<TConstraint> two = CreateConstraint(mover, other, 4);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_NE(TConstraint::GetInstance(one), TConstraint::GetInstance(two));
  // Nothing finds a wrapper from its address: each CreateObject is new.
  const Ref<TConstraint> again = TConstraint::CreateObject(TConstraint::GetInstance(one));
  EXPECT_NE(again, one);
  EXPECT_EQ(again->instance, one->instance);
  EXPECT_EQ(TConstraint::CreateObject(nullptr), nullptr);
  EXPECT_EQ(TRigidBody::CreateObject(nullptr), nullptr);
  EXPECT_EQ(TConstraint::GetInstance(nullptr), nullptr);

  // The body takes its frame from the points in the order given.
  const Ref<TPivot> body = CreatePivot();
  const Ref<TPivot> child = CreatePivot(body);
  PositionEntity(child, 1, 0, 0);
  Ref<TPivot> p[4];
  const float at[4][3] = {{5, 0, 0}, {7, 0, 0}, {5, 1, 0}, {5, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    p[i] = CreatePivot();
    PositionEntity(p[i], at[i][0], at[i][1], at[i][2]);
  }
  const Ref<TRigidBody> rigid = CreateRigidBody(body, p[0], p[1], p[2], p[3]);
  ASSERT_NE(rigid, nullptr);
  EXPECT_NE(TRigidBody::GetInstance(rigid), nullptr);
  UpdateWorld();
  EXPECT_NEAR(EntityX(child, 1), 7.0f, 1e-4f);
  // The constraints pulled the pair from 10 apart towards 4.
  EXPECT_LT(EntityDistance(mover, other), 10.0f);

  // Clearing the world frees the entities they name and so the records:
  // every wrapper of them answers as freed.
  ClearWorld(1, 1, 1);
  UpdateWorld();
  for (const Ref<Wrapper>& w : {Ref<Wrapper>(one), Ref<Wrapper>(two), Ref<Wrapper>(again), Ref<Wrapper>(rigid)}) {
    EXPECT_EQ(w->exists, 0);
    EXPECT_EQ(w->Live(), nullptr);
  }
  EXPECT_EQ(TConstraint::GetInstance(one), nullptr);
  EXPECT_EQ(TRigidBody::GetInstance(rigid), nullptr);
  EXPECT_TRUE(Constraint::constraint_list.empty());
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
  // Null entities make records that do nothing.
  EXPECT_NE(CreateConstraint(nullptr, nullptr, 1), nullptr);
  EXPECT_NE(CreateRigidBody(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  UpdateWorld();
}

// ---- The dump --------------------------------------------------------------------------------

TEST_F(ActionWrapperTest, TheDumpListsTheBoundMembersThenTheEntities) {
  std::vector<std::string> log;
  toolkit::SetDebugLogSink([&log](const std::string& line) { log.push_back(line); });
  const Ref<TAction> w = ActionTrackByPoint(mover, other, 1, 2.5f, -3, 0.25f);
  ASSERT_NE(w, nullptr);
  log.clear();
  w->DebugFields(0, 0);
  const std::string at = AddressText(w->instance);
  EXPECT_EQ(log, (std::vector<std::string>{
                     " Action instance: " + at, " act: 9", " endact: 0", " lifetime: 0",
                     " rate: 0.250000000", " a: 1.00000000", " b: 2.50000000", " c: -3.00000000",
                     " ent: " + AddressText(mover->instance),
                     " target: " + AddressText(other->instance), ""}));
  // With debug_subs the entities' own dumps follow their lines, indented.
  log.clear();
  w->DebugFields(1, 0);
  ASSERT_GT(log.size(), 10u);
  EXPECT_EQ(log[8], " ent: " + AddressText(mover->instance));
  EXPECT_EQ(log[9], "   Pivot instance: " + AddressText(mover->instance));
  // A freed wrapper prints Null lines and its objects as 0.
  EndAction(w);
  UpdateWorld();
  FreeAction(w);
  log.clear();
  w->DebugFields(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{" Action instance: " + at, " act: Null", " endact: Null",
                                           " lifetime: Null", " rate: Null", " a: Null", " b: Null",
                                           " c: Null", " ent: 0", " target: 0", ""}));
}

}  // namespace
