// The scene wrappers without GL: binding of entities, cameras, lights and
// pivots, their parents and child mirrors, freeing subtrees, animation and
// pick bookkeeping, copies, and the dumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/wrapper/scene_world.h"
#include "toolkit/runtime.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/scene/brush.h"

namespace {

using namespace quarvel;

// Each test starts and ends with a reset scene world. The log sink is removed first so that no
// lambda holding this fixture outlives it.
class EntityWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { scene::ResetWorld(); }
  void TearDown() override {
    toolkit::SetDebugLogSink(nullptr);
    scene::ResetWorld();
  }

  // The child mirror of the root entity's wrapper, where top-level entities appear.
  static MirrorOf<TEntity>& root_children() { return TGlobal::root_ent()->child_list; }

  // Every global mirror has consumed exactly the engine's elements.
  static void ExpectCursorsInStep() {
    EXPECT_EQ(TEntity::entity_list().cursor, qvGlobalListSize(12, 1));
    EXPECT_EQ(TEntity::animate_list().cursor, qvGlobalListSize(12, 26));
    EXPECT_EQ(TPick::pick_list().cursor, qvGlobalListSize(35, 1));
    EXPECT_EQ(TCamera::camera_list().cursor, qvGlobalListSize(6, 1));
    EXPECT_EQ(TLight::light_list().cursor, qvGlobalListSize(25, 5));
    // The root's own mirror is checked against the root entity's child count, read through
    // qvEntityListSize.
    EXPECT_EQ(root_children().cursor, qvEntityListSize(TGlobal::root_ent()->entity(), 2));
  }

  // Sends every debug log line into log_ and returns it. The sink stays set until the test or
  // TearDown clears it.
  std::vector<std::string>& Capture() {
    toolkit::SetDebugLogSink([this](const std::string& line) { log_.push_back(line); });
    return log_;
  }
  std::vector<std::string> log_;
};

// A kind that records what AddAnimSeq tells it about the arrays it may move.
class TRecordingPivot : public TPivot {
 public:
  // Builds the recording kind around an engine entity that already exists.
  static Ref<TRecordingPivot> Wrap(Entity* e) { return NewWrapper<TRecordingPivot>(e); }
  // One entry per AnimArraysMoved call: the anim value passed to it.
  std::vector<int> kinds_before;

 protected:
  void AnimArraysMoved(int anim_before) override { kinds_before.push_back(anim_before); }
};

TEST_F(EntityWrapperTest, ParentsOfTopLevelEntitiesFollowTheEngine) {
  // A pivot made without parent has the root entity as its engine parent.
  Ref<TPivot> pivot = TPivot::CreatePivot(nullptr);
  ASSERT_NE(pivot, nullptr);
  // The wrapper's parent is a weak reference; lock yields the root wrapper, matching the engine's
  // parent.
  EXPECT_EQ(pivot->parent.lock(), TGlobal::root_ent());
  EXPECT_TRUE(root_children().Contains(pivot.get()));
  ListOf<TEntity> parents;
  // Only the root is listed, since the root has no parent of its own.
  pivot->ListParents(parents);
  ASSERT_EQ(parents.size(), 1u);
  EXPECT_EQ(parents.front(), TGlobal::root_ent());

  // A camera made without parent keeps a null parent, stands among the
  // root's children all the same, and has no parents to list.
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->parent.lock(), nullptr);
  EXPECT_TRUE(root_children().Contains(cam.get()));
  ListOf<TEntity> none;
  // With a null parent there is nothing to walk, so the list stays empty.
  cam->ListParents(none);
  EXPECT_TRUE(none.empty());

  // A child under a wrapped parent: the parent's mirror holds it.
  Ref<TPivot> child = TPivot::CreatePivot(cam);
  EXPECT_EQ(child->parent.lock(), cam);
  EXPECT_EQ(cam->child_list.Snapshot(), (std::vector<Ref<TEntity>>{child}));
  EXPECT_EQ(child->GetParent(), cam);
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, MembersAreTheEngineMemory) {
  Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  *p->px = 3.5f;
  EXPECT_FLOAT_EQ(p->EntityX(), 3.5f);
  p->PositionEntity(1.0f, 2.0f, -4.0f);
  EXPECT_FLOAT_EQ(*p->px, 1.0f);
  EXPECT_FLOAT_EQ(*p->py, 2.0f);
  EXPECT_FLOAT_EQ(*p->pz, -4.0f);
  // The world matrix holds the stored form: z negated.
  EXPECT_FLOAT_EQ(p->GetMatElement(3, 2), 4.0f);
  EXPECT_FLOAT_EQ(p->GetMatElement(3, 0), 1.0f);
  // Any row or column outside 0..3 answers 0 instead of reading outside the matrix.
  for (auto [row, column] : {std::pair{-1, 0}, {0, 4}, {4, 0}, {2, -1}})
    EXPECT_EQ(p->GetMatElement(row, column), 0.0f) << row << "," << column;

  p->NameEntity("lamp post");
  EXPECT_EQ(p->GetString(p->name), "lamp post");
  EXPECT_EQ(p->EntityName(), "lamp post");
  EXPECT_EQ(p->GetString(p->class_name), "Pivot");
  p->SetString(p->name, "renamed");
  EXPECT_EQ(p->EntityName(), "renamed");
  const char other[] = "renamed";
  // GetString matches a member by address, not by content: the same text in another array gives
  // "".
  EXPECT_EQ(p->GetString(other), "");
  EXPECT_EQ(p->GetString(nullptr), "");
}

TEST_F(EntityWrapperTest, FreeingAParentReleasesEveryWrappedDescendantInOneEngineCall) {
  Ref<TPivot> top = TPivot::CreatePivot(nullptr);
  Ref<TPivot> pivot = TPivot::CreatePivot(top);
  Ref<TCamera> cam = TCamera::CreateCamera(top);
  Ref<TLight> light = TLight::CreateLight(2, pivot);
  ASSERT_TRUE(top && pivot && cam && light);
  // A pickable, animated camera in use lets the test show that freeing clears the pick list, the
  // animate list and the camera in use.
  cam->EntityPickMode(1, 0);
  light->Animate(1, 1.0f, 0, 0);
  ASSERT_EQ(TGlobal::camera_in_use(), cam);
  ASSERT_EQ(TPick::pick_list().size(), 1u);
  ASSERT_EQ(TEntity::animate_list().size(), 1u);
  const int entities_before = qvGlobalListSize(12, 1);
  // The address is kept so that GetObject can show that the wrapper lookup no longer maps it.
  Entity* top_address = top->entity();

  // The children are freed by the engine with their parent: a second free
  // of any of them would be a use after free that the sanitizer reports.
  top->FreeEntity();

  // The one engine free removed four entities: top, pivot, camera and light.
  EXPECT_EQ(qvGlobalListSize(12, 1), entities_before - 4);
  for (const Ref<TEntity>& w : std::vector<Ref<TEntity>>{top, pivot, cam, light}) {
    EXPECT_EQ(w->exists, 0);
    EXPECT_EQ(w->Live(), nullptr);
    EXPECT_EQ(w->px, nullptr) << "member pointers are dropped with the engine object";
    EXPECT_TRUE(w->child_list.empty());
    EXPECT_FALSE(TEntity::entity_list().Contains(w.get()));
    EXPECT_FALSE(root_children().Contains(w.get()));
  }
  EXPECT_EQ(TEntity::GetObject(top_address), nullptr);
  // Every wrapper of the freed subtree has left the lookup, leaving just the root's.
  EXPECT_EQ(TEntity::Family().size(), 1u) << "only the root's wrapper is left";
  EXPECT_TRUE(TCamera::camera_list().empty());
  EXPECT_TRUE(TLight::light_list().empty());
  EXPECT_TRUE(TPick::pick_list().empty());
  EXPECT_TRUE(TEntity::animate_list().empty());
  EXPECT_EQ(TGlobal::camera_in_use(), nullptr);
  EXPECT_EQ(*TLight::no_lights, 0);
  ExpectCursorsInStep();

  // Freeing again, through any of them, does nothing.
  top->FreeEntity();
  light->FreeEntity();
  cam->UpdateFog();
  EXPECT_EQ(qvGlobalListSize(12, 1), entities_before - 4);

  // The wrappers held only by the test die cleanly with it, and the mirrors
  // keep working for what comes next.
  Ref<TPivot> next = TPivot::CreatePivot(nullptr);
  EXPECT_TRUE(TEntity::entity_list().Contains(next.get()));
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, FreeingReachesWrappedEntitiesBelowAnUnwrappedOne) {
  Ref<TPivot> top = TPivot::CreatePivot(nullptr);
  // An engine child of top that has no wrapper; the wrapped grandchild below it is what the free
  // must still find.
  Pivot* middle = qvCreatePivot(top->entity());  // never wrapped
  Ref<TCamera> deep = TCamera::CreateCamera(top);
  Ref<TPivot> elsewhere = TPivot::CreatePivot(nullptr);
  // deep is moved out from under top, so the free below does not reach it.
  deep->EntityParent(elsewhere, 0);  // moved away before the free
  Ref<TPivot> grandchild = TPivot::CreateObject(qvCreatePivot(middle));
  // An entity with an unwrapped child waits on the pending list; the free takes top off it.
  EXPECT_TRUE(TEntity::pending_list().Contains(top.get()))
      << "the top pivot has a child without a wrapper";

  top->FreeEntity();
  EXPECT_EQ(grandchild->exists, 0);
  EXPECT_FALSE(TEntity::entity_list().Contains(grandchild.get()));
  EXPECT_FALSE(TEntity::pending_list().Contains(top.get()));
  EXPECT_EQ(TEntity::GetObject(middle), nullptr);
  // What was moved away lives on.
  EXPECT_EQ(deep->exists, 1);
  EXPECT_EQ(elsewhere->child_list.Snapshot(), (std::vector<Ref<TEntity>>{deep}));
  // deep was the last camera made, and so stays the camera in use.
  EXPECT_EQ(TGlobal::camera_in_use(), deep);
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, SecondWrappersOfAFreedEntityLeaveTheMirrorsToo) {
  Camera* c = qvCreateCamera(nullptr);
  Ref<TCamera> first = TCamera::CreateObject(c);
  Ref<TCamera> second = TCamera::CreateObject(c);
  // ShowEntity on a camera makes it the camera in use, so the free must also clear that through
  // the first wrapper.
  first->ShowEntity();
  first->FreeEntity();
  // Freeing through one wrapper releases every wrapper of the same engine camera.
  EXPECT_EQ(second->exists, 0);
  EXPECT_FALSE(TCamera::camera_list().Contains(second.get()));
  EXPECT_FALSE(TEntity::entity_list().Contains(second.get()));
  EXPECT_FALSE(root_children().Contains(second.get()));
  EXPECT_EQ(TGlobal::camera_in_use(), nullptr);
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, EntityParentKeepsBothParentsMirrorsRight) {
  Ref<TPivot> old_parent = TPivot::CreatePivot(nullptr);
  Ref<TPivot> new_parent = TPivot::CreatePivot(nullptr);
  Ref<TPivot> child = TPivot::CreatePivot(old_parent);
  child->EntityParent(new_parent, 1);
  EXPECT_EQ(child->parent.lock(), new_parent);
  EXPECT_TRUE(old_parent->child_list.empty());
  EXPECT_EQ(new_parent->child_list.Snapshot(), (std::vector<Ref<TEntity>>{child}));

  // The child was moved to new_parent, so freeing old_parent leaves it alive.
  old_parent->FreeEntity();
  EXPECT_EQ(child->exists, 1) << "the old parent's mirror no longer held the child";
  EXPECT_TRUE(TEntity::entity_list().Contains(child.get()));
  new_parent->FreeEntity();
  EXPECT_EQ(child->exists, 0);
  EXPECT_FALSE(TEntity::entity_list().Contains(child.get()));

  // To and from the top level: the root's mirror follows.
  Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  Ref<TCamera> cam = TCamera::CreateCamera(a);
  EXPECT_FALSE(root_children().Contains(cam.get()));
  // A null parent moves the camera to the top level, into the root's mirror.
  cam->EntityParent(nullptr, 1);
  EXPECT_TRUE(root_children().Contains(cam.get()));
  EXPECT_TRUE(a->child_list.empty());
  cam->EntityParent(a, 0);
  EXPECT_FALSE(root_children().Contains(cam.get()));
  EXPECT_TRUE(a->child_list.Contains(cam.get()));
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, EntityParentLeavesEveryChildMirrorAsAFullCopyWouldMakeIt) {
  // Random moves among a few wrapped pivots, unwrapped entities and the top
  // level, with second wrappers, refused moves (into the entity's own
  // subtree) and moves to the same parent; after each, every child mirror
  // and its cursor are what a copy without the shortcut makes.
  std::uint32_t state = 99;
  // A linear congruential generator seeded with 99 gives the same moves on every run. The shift
  // drops the low bits, which cycle quickly in such a generator.
  const auto roll = [&](std::size_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>((state >> 8) % n);
  };
  std::vector<Ref<TEntity>> nodes;
  for (int i = 0; i < 6; ++i) nodes.push_back(TPivot::CreatePivot(nullptr));
  // Each new pivot goes under a random earlier node, building a random forest under six top-level
  // pivots.
  for (int i = 0; i < 30; ++i) nodes.push_back(TPivot::CreatePivot(nodes[roll(nodes.size())]));
  qvCreatePivot(nodes[0]->entity());  // a child without a wrapper
  // A second wrapper of nodes[3], so moves can go through either wrapper of one entity.
  nodes.push_back(TPivot::CreateObject(nodes[3]->entity()));  // a second wrapper
  // For each mirror: copy with the shortcut, note the snapshot and cursor, then copy again with
  // the shortcut off and compare.
  const auto compare = [&](int step) {
    std::vector<MirrorOf<TEntity>*> mirrors = {&root_children()};
    for (const Ref<TEntity>& n : nodes) mirrors.push_back(&n->child_list);
    for (MirrorOf<TEntity>* m : mirrors) {
      m->CopyAll();
      const std::vector<Ref<TEntity>> with = m->Snapshot();
      const std::int32_t cursor = m->cursor;
      // SetMirrorShortcut is a global switch. It is turned back on before the asserts, since a
      // failing ASSERT returns from the lambda.
      SetMirrorShortcut(false);
      m->CopyAll();
      SetMirrorShortcut(true);
      ASSERT_EQ(with, m->Snapshot()) << "step " << step;
      ASSERT_EQ(cursor, m->cursor) << "step " << step;
    }
  };
  for (int step = 0; step < 400; ++step) {
    const Ref<TEntity>& e = nodes[roll(nodes.size())];
    // k equal to the node count stands for a null parent, so roll takes one more choice than there
    // are nodes.
    const std::size_t k = roll(nodes.size() + 1);
    const Ref<TEntity> p = k == nodes.size() ? nullptr : nodes[k];
    e->EntityParent(p, static_cast<int>(roll(2)));
    compare(step);
    // An ASSERT inside compare only leaves the lambda, so the loop checks for a fatal failure
    // itself.
    if (testing::Test::HasFatalFailure()) return;
  }
  SetMirrorShortcut(true);
}

TEST_F(EntityWrapperTest, SetParentMovesTheWrapperBetweenMirrors) {
  Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  Ref<TPivot> b = TPivot::CreatePivot(nullptr);
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  cam->SetParent(a);
  EXPECT_EQ(cam->parent.lock(), a);
  EXPECT_FALSE(root_children().Contains(cam.get()));
  EXPECT_TRUE(a->child_list.Contains(cam.get()));
  cam->SetParent(b);
  EXPECT_TRUE(a->child_list.empty());
  EXPECT_EQ(b->child_list.Snapshot(), (std::vector<Ref<TEntity>>{cam}));
  EXPECT_EQ(cam->GetParent(), b);
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, SequenceArraysAreFetchedAgainAfterTheyGrow) {
  Ref<TRecordingPivot> p = TRecordingPivot::Wrap(qvCreatePivot(nullptr));
  *p->anim = 1;  // as if the pivot carried bone animation
  // Each call appends 10 frames and returns the new sequence number, 1 to 40. Sequence i spans
  // (i-1)*10 to i*10, so sequence 40 spans 390 to 400, and sequence 0 ends at the total, 400.
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(p->AddAnimSeq(10), i);
  ASSERT_EQ(*p->no_seqs, 40);
  EXPECT_EQ(p->anim_seqs_first[40], 390);
  EXPECT_EQ(p->anim_seqs_last[40], 400);
  EXPECT_EQ(p->anim_seqs_last[0], 400);
  // The frames 2 and 5 are offsets from sequence 40's start: 390+2 = 392 and 390+5 = 395, stored
  // as sequence 41.
  EXPECT_EQ(p->ExtractAnimSeq(2, 5, 40), 41);
  EXPECT_EQ(p->anim_seqs_first[41], 392);
  EXPECT_EQ(p->anim_seqs_last[41], 395);
  // Forty entries, all 1: each AddAnimSeq reported the anim value before its call, and
  // ExtractAnimSeq added none.
  EXPECT_EQ(p->kinds_before, std::vector<int>(40, 1));

  // The kind handed to the arrays' owner is the one before the call: a
  // static mesh becomes vertex-animated in it.
  Ref<TRecordingPivot> mesh = TRecordingPivot::Wrap(qvCreateCube(nullptr));
  ASSERT_EQ(*mesh->anim, 0);
  mesh->AddAnimSeq(20);
  // A cube starts static (anim 0); adding a sequence makes it anim 2, but the hook sees the 0 it
  // had before.
  EXPECT_EQ(*mesh->anim, 2);
  EXPECT_EQ(mesh->kinds_before, (std::vector<int>{0}));
  mesh->AddAnimSeq(5);
  EXPECT_EQ(mesh->kinds_before, (std::vector<int>{0, 2}));
  // The two sequences together end at 20 + 5 = 25.
  EXPECT_EQ(mesh->anim_seqs_last[*mesh->no_seqs], 25);
}

TEST_F(EntityWrapperTest, AnimateListsAnEntityOnce) {
  Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  p->Animate(1, 1.0f, 0, 0);
  // A second Animate on an entity already listed does not add it again, in the mirror or in the
  // engine list.
  p->Animate(2, 0.5f, 0, 0);
  EXPECT_EQ(TEntity::animate_list().Snapshot(), (std::vector<Ref<TEntity>>{p}));
  EXPECT_EQ(qvGlobalListSize(12, 26), 1);
  // A sequence the entity does not have starts nothing and lists nothing.
  Ref<TPivot> q = TPivot::CreatePivot(nullptr);
  // Sequence 3 does not exist on q, so the call changes nothing.
  q->Animate(1, 1.0f, 3, 0);
  EXPECT_FALSE(TEntity::animate_list().Contains(q.get()));
  ExpectCursorsInStep();
  // Freeing leaves the animated list by the engine's own flag.
  p->FreeEntity();
  EXPECT_TRUE(TEntity::animate_list().empty());
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, PickModeOnAndOffFollowsTheEngineList) {
  Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  Ref<TPivot> q = TPivot::CreatePivot(nullptr);
  p->EntityPickMode(1, 0);
  // Changing between nonzero modes keeps the entity listed once.
  p->EntityPickMode(2, 1);
  EXPECT_EQ(TPick::pick_list().Snapshot(), (std::vector<Ref<TEntity>>{p}));
  q->EntityPickMode(0, 0);  // never pickable: nothing moves
  ExpectCursorsInStep();
  p->EntityPickMode(0, 0);
  EXPECT_TRUE(TPick::pick_list().empty());
  ExpectCursorsInStep();
  // Any nonzero mode lists the entity, here mode 3.
  q->EntityPickMode(3, 0);
  EXPECT_EQ(TPick::pick_list().Snapshot(), (std::vector<Ref<TEntity>>{q}));
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, CamerasInUseAndLightsUpToEight) {
  Ref<TCamera> first = TCamera::CreateCamera(nullptr);
  Ref<TCamera> second = TCamera::CreateCamera(nullptr);
  // The most recently made camera becomes the camera in use.
  EXPECT_EQ(TGlobal::camera_in_use(), second);
  first->ShowEntity();
  EXPECT_EQ(TGlobal::camera_in_use(), first);
  Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  // ShowEntity on a pivot leaves the camera in use unchanged.
  p->ShowEntity();
  EXPECT_EQ(TGlobal::camera_in_use(), first);
  Ref<TCamera> third = TCamera::CreateCamera(nullptr);
  EXPECT_EQ(TGlobal::camera_in_use(), third);
  EXPECT_EQ(TCamera::camera_list().Snapshot(), (std::vector<Ref<TCamera>>{first, second, third}));

  second->CameraListRemove(TCamera::camera_list());
  EXPECT_EQ(TCamera::camera_list().Snapshot(), (std::vector<Ref<TCamera>>{first, third}));
  // Removing and adding again puts the camera at the end of the list.
  second->CameraListAdd(TCamera::camera_list());
  EXPECT_EQ(TCamera::camera_list().Snapshot(), (std::vector<Ref<TCamera>>{first, third, second}));
  ExpectCursorsInStep();

  std::vector<Ref<TLight>> lights;
  for (int i = 0; i < 8; ++i) {
    lights.push_back(TLight::CreateLight(1 + i % 3, nullptr));
    ASSERT_NE(lights.back(), nullptr) << i;
  }
  // Eight lights is the limit: a ninth gives null and nothing is listed.
  EXPECT_EQ(TLight::CreateLight(1, nullptr), nullptr);
  EXPECT_EQ(TLight::light_list().size(), 8u);
  // A copy is a ninth light as well, so it also gives null.
  EXPECT_EQ(lights[0]->CopyEntity(nullptr), nullptr);
  lights[3]->FreeEntity();
  EXPECT_EQ(TLight::light_list().size(), 7u);
  EXPECT_FALSE(TLight::light_list().Contains(lights[3].get()));
  // Freeing one light leaves room for a new one.
  EXPECT_NE(TLight::CreateLight(2, nullptr), nullptr);
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, CopiesOfPickableEntitiesEnterThePickList) {
  Ref<TLight> pickable = TLight::CreateLight(2, nullptr);
  Ref<TLight> plain = TLight::CreateLight(2, nullptr);
  pickable->EntityPickMode(1, 0);
  // The copy keeps the pick mode and is made as a TLight, so it joins both the pick list and the
  // light list.
  Ref<TEntity> copy = pickable->CopyEntity(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<TLight*>(copy.get()), nullptr);
  EXPECT_TRUE(TPick::pick_list().Contains(copy.get()));
  EXPECT_TRUE(TLight::light_list().Contains(copy.get()));
  Ref<TEntity> plain_copy = plain->CopyEntity(nullptr);
  ASSERT_NE(plain_copy, nullptr);
  EXPECT_FALSE(TPick::pick_list().Contains(plain_copy.get()));

  // Each kind copies as itself.
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  cam->EntityPickMode(2, 0);
  Ref<TEntity> cam_copy = cam->CopyEntity(nullptr);
  EXPECT_NE(dynamic_cast<TCamera*>(cam_copy.get()), nullptr);
  EXPECT_TRUE(TCamera::camera_list().Contains(cam_copy.get()));
  EXPECT_TRUE(TPick::pick_list().Contains(cam_copy.get()));
  Ref<TPivot> pivot = TPivot::CreatePivot(nullptr);
  pivot->EntityPickMode(1, 0);
  // With pivot as parent, the copy lands in pivot's own child mirror.
  Ref<TEntity> pivot_copy = pivot->CopyEntity(pivot);
  EXPECT_NE(dynamic_cast<TPivot*>(pivot_copy.get()), nullptr);
  EXPECT_TRUE(TPick::pick_list().Contains(pivot_copy.get()));
  EXPECT_TRUE(pivot->child_list.Contains(pivot_copy.get()));
  ExpectCursorsInStep();
}

TEST_F(EntityWrapperTest, ChildrenMadeByTheEngineWaitOnThePendingList) {
  Ref<TPivot> top = TPivot::CreatePivot(nullptr);
  Pivot* a = qvCreatePivot(top->entity());
  Camera* b = qvCreateCamera(top->entity());
  // The engine copies top's two children without wrappers, so the copy's mirror is empty and the
  // copy waits on the pending list.
  Ref<TEntity> copy = top->CopyEntity(nullptr);  // its children are not wrapped
  EXPECT_TRUE(copy->child_list.empty());
  EXPECT_TRUE(TEntity::pending_list().Contains(copy.get()));
  Ref<TPivot> wa = TPivot::CreateObject(a);
  // top stays pending while one of its children still has no wrapper.
  EXPECT_TRUE(TEntity::pending_list().Contains(top.get()));
  Ref<TCamera> wb = TCamera::CreateObject(b);
  EXPECT_FALSE(TEntity::pending_list().Contains(top.get()));
  EXPECT_EQ(top->child_list.Snapshot(), (std::vector<Ref<TEntity>>{wa, wb}));
  // GetChild counts from 1, so 2 is the second child, wb.
  EXPECT_EQ(top->GetChild(2), wb);
  EXPECT_EQ(top->CountChildren(), 2);
  EXPECT_EQ(copy->GetChild(1), nullptr) << "existing wrappers only";
}

TEST_F(EntityWrapperTest, CameraDumpWithItsEntityPart) {
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  cam->CameraViewport(0, 0, 320, 240);
  cam->CameraRange(0.5f, 115.0f);
  cam->NameEntity("eye");
  std::vector<std::string>& log = Capture();
  // The second argument adds the entity part after the camera's own lines, indented by three
  // spaces, without nested dumps.
  cam->DebugFields(0, 1);
  // The sink is removed at once, so nothing later adds lines to log.
  toolkit::SetDebugLogSink(nullptr);

  const std::string a = AddressText(cam->instance);
  auto addr = [](const void* p) { return AddressText(p); };
  // The viewport values are read from engine memory, so the expected lines hold whatever the
  // engine stored.
  const int* vp = cam->Viewport;
  std::vector<std::string> expected = {
      " Camera instance: " + a,
      " cls_color: 1",
      " cls_zbuffer: 1",
      " vx: " + std::to_string(*cam->vx),
      " vy: " + std::to_string(*cam->vy),
      " vwidth: 320",
      " vheight: 240",
      " proj_mode: 1",
      " fog_mode: 0",
      " project_enabled: 0",
      " Viewport: " + addr(vp),
      " Viewport[0] = " + std::to_string(vp[0]),
      " Viewport[1] = " + std::to_string(vp[1]),
      " Viewport[2] = " + std::to_string(vp[2]),
      " Viewport[3] = " + std::to_string(vp[3]),
      " cls_r: 0.00000000",
      " cls_g: 0.00000000",
      " cls_b: 0.00000000",
      " range_near: 0.500000000",
      " range_far: 115.000000",
      " zoom: 1.00000000",
      " fog_r: 0.00000000",
      " fog_g: 0.00000000",
      " fog_b: 0.00000000",
      " fog_range_near: 1.00000000",
      " fog_range_far: 1000.00000",
      " mod_mat: " + addr(cam->mod_mat),
      " proj_mat: " + addr(cam->proj_mat),
      " frustum: " + addr(cam->frustum),
      "",
      "   Entity instance: " + a,
  };
  for (const char* line : {"order: 0", "hide: 0", "anim: 0", "anim_render: 0", "anim_mode: 0",
                           "anim_seq: 0", "anim_trans: 0", "anim_dir: 1", "anim_seqs_first: 0",
                           "anim_seqs_last: 0", "no_seqs: 0", "anim_update: 0", "anim_list: 0",
                           "collision_type: 0", "no_collisions: 0", "pick_mode: 0", "obscurer: 0",
                           "px: 0.00000000", "py: 0.00000000", "pz: 0.00000000",
                           "sx: 1.00000000", "sy: 1.00000000", "sz: 1.00000000",
                           "rx: 0.00000000", "ry: 0.00000000", "rz: 0.00000000",
                           "qw: 1.00000000", "qx: 0.00000000", "qy: 0.00000000",
                           "qz: 0.00000000", "alpha_order: 0.00000000",
                           "cull_radius: 0.00000000", "anim_time: 0.00000000",
                           "anim_speed: 0.00000000", "radius_x: 1.00000000",
                           "radius_y: 1.00000000", "box_x: -1.00000000", "box_y: -1.00000000",
                           "box_z: -1.00000000", "box_w: 2.00000000", "box_h: 2.00000000",
                           "box_d: 2.00000000", "name: eye", "class_name: Camera",
                           "parent: 0"})
    expected.push_back(std::string("   ") + line);
  expected.push_back("   mat: " + AddressText(cam->mat->instance));
  expected.push_back("   rotmat: " + AddressText(cam->rotmat->instance));
  // The brush line formats the brush wrapper's address, so the test stops here if there is none.
  ASSERT_NE(cam->brush, nullptr);
  expected.push_back("   brush: " + AddressText(cam->brush->instance));
  expected.push_back("");
  EXPECT_EQ(log, expected);
}

TEST_F(EntityWrapperTest, DumpsOfPivotsLightsAndGlobals) {
  Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  Ref<TLight> light = TLight::CreateLight(3, p);
  light->LightColor(255.0f, 0.0f, 51.0f);
  light->LightConeAngles(10.0f, 30.0f);
  std::vector<std::string>& log = Capture();

  // LightColor's 255, 0 and 51 are stored divided by 255 (1, 0, 0.2). The cone angles 10 and 30
  // are stored halved (5, 15). Floats print to nine significant digits, so 0.2 shows as
  // 0.200000018.
  light->DebugFields(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{
                     " Light instance: " + AddressText(light->instance), " cast_shadow: 1",
                     " light_type: 3", " Range: 0.00100000005", " red: 1.00000000",
                     " green: 0.00000000", " blue: 0.200000018", " inner_ang: 5.00000000",
                     " outer_ang: 15.0000000", ""}));

  // Level 0 stops after the pivot's own part; with subs and level set, the
  // entity part follows and descends into the child.
  log.clear();
  p->DebugFields(1, 0);
  const std::string pivot_header = " Pivot instance: " + AddressText(p->instance);
  EXPECT_EQ(log, (std::vector<std::string>{pivot_header, ""}));
  log.clear();
  p->DebugFields(1, 1);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], pivot_header);
  EXPECT_EQ(log[1], "");
  EXPECT_EQ(log[2], "   Entity instance: " + AddressText(p->instance));
  std::size_t child_line = 0;
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == "   child_list: " + AddressText(light->instance)) child_line = i;
  ASSERT_NE(child_line, 0u);
  EXPECT_EQ(log[child_line + 1], "     Light instance: " + AddressText(light->instance));

  log.clear();
  TLight::DebugGlobals(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{" Light: ", " light_no: " + std::to_string(*TLight::light_no),
                                           " no_lights: 1", " max_lights: 8",
                                           " gl_light: " + AddressText(TLight::gl_light), ""}));
  log.clear();
  TPick::PickedEntity();
  TPick::DebugGlobals(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{" Pick: ", " picked_x: 0.00000000",
                                           " picked_y: 0.00000000", " picked_z: 0.00000000",
                                           " picked_nx: 0.00000000", " picked_ny: 0.00000000",
                                           " picked_nz: 0.00000000", " picked_time: 0.00000000",
                                           " picked_triangle: 0", " picked_ent: 0",
                                           " picked_surface: 0", ""}));
}

TEST_F(EntityWrapperTest, PicksAnswerExistingWrappers) {
  Ref<TPivot> target = TPivot::CreatePivot(nullptr);
  target->PositionEntity(0.0f, 0.0f, 10.0f);
  target->EntityRadius(1.0f, 1.0f);
  target->EntityPickMode(1, 1);
  Ref<TPivot> eye = TPivot::CreatePivot(nullptr);

  // The line runs from the origin to z 20, and the target's radius 1 at z 10 stops it at z 9.
  EXPECT_EQ(TPick::LinePick(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f), target);
  // picked_ent is a stored field, filled only when PickedEntity is called.
  EXPECT_EQ(TPick::picked_ent(), nullptr) << "refreshed by PickedEntity only";
  EXPECT_EQ(TPick::PickedEntity(), target);
  EXPECT_EQ(TPick::picked_ent(), target);
  EXPECT_NEAR(TPick::PickedZ(), 9.0f, 1e-4f);
  EXPECT_EQ(TPick::PickedZ(), *TPick::picked_z);
  EXPECT_EQ(TPick::PickedTime(), *TPick::picked_time);
  EXPECT_EQ(eye->LinePick(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f), target);
  EXPECT_EQ(eye->EntityPick(20.0f), target);
  // A range of 5 stops short of the hit at z 9.
  EXPECT_EQ(eye->EntityPick(5.0f), nullptr);
  EXPECT_EQ(TPick::Pick(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f), target);
  EXPECT_EQ(eye->EntityVisible(eye, target), 1);

  // Something pickable in between, without a wrapper: the pick hits it and
  // answers Null, and the target is no longer visible.
  Pivot* wall = qvCreatePivot(nullptr);
  qvPositionEntity(wall, 0.0f, 0.0f, 5.0f, 0);
  qvEntityPickMode(wall, 1, 1);
  EXPECT_EQ(TPick::LinePick(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f), nullptr);
  EXPECT_EQ(TPick::PickedEntity(), nullptr);
  EXPECT_EQ(TPick::picked_ent(), nullptr);
  EXPECT_EQ(TPick::EntityVisible(eye, target), 0);

  // Null receivers pick nothing.
  EXPECT_EQ(TPick::EntityPick(nullptr, 20.0f), nullptr);
  EXPECT_EQ(TPick::CameraPick(nullptr, 1.0f, 1.0f), nullptr);
  // CameraPick needs a camera, and a pivot gives null.
  EXPECT_EQ(TPick::CameraPick(eye, 1.0f, 1.0f), nullptr) << "a pivot is no camera";
  EXPECT_EQ(TPick::EntityVisible(nullptr, target), 0);
}

TEST_F(EntityWrapperTest, GlobalsPointAtTheEngineStatics) {
  ASSERT_NE(TGlobal::root_ent(), nullptr);
  EXPECT_EQ(TGlobal::root_ent()->entity(), qvGlobalEntityObj(21, 15));
  EXPECT_EQ(TGlobal::fog_enabled, qvGlobalIntPtr(21, 14));
  EXPECT_EQ(TGlobal::anim_speed, qvGlobalFloatPtr(21, 13));
  EXPECT_EQ(*TLight::max_lights, 8);
  Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  a->PositionEntity(1.0f, 0.0f, 0.0f);
  // The point (0, 2, 0) in a's space, with a at x 1, becomes (1, 2, 0) in the world.
  TEntity::TFormPoint(0.0f, 2.0f, 0.0f, a, nullptr);
  EXPECT_FLOAT_EQ(*TEntity::tformed_x, 1.0f);
  EXPECT_FLOAT_EQ(TEntity::TFormedY(), 2.0f);
  Ref<TCamera> cam = TCamera::CreateCamera(nullptr);
  cam->CameraProject(0.0f, 0.0f, 10.0f);
  // ProjectedX reads the same engine static that projected_x points at.
  EXPECT_EQ(*TCamera::projected_x, TCamera::ProjectedX());
  // Nothing picked yet.
  EXPECT_EQ(TPick::PickedEntity(), nullptr);
  EXPECT_EQ(TPick::PickedTriangle(), 0);
}

}  // namespace
