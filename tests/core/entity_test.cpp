// The scene graph: lists, hierarchy queries, creating, copying and freeing
// subtrees, the root entity, re-parenting guards and the visible walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/core/scene_fixtures.h"

using scenetest::ExpectListsConsistent;
using scenetest::FreeLog;
using scenetest::NamedPivot;
using scenetest::Probe;
using scenetest::SceneTest;

namespace {

std::vector<std::string> Names(const EntityList& list) {
  std::vector<std::string> out;
  for (Entity* e : list) out.push_back(e->name);
  return out;
}

std::vector<std::string> ChildNames(Entity* e) { return Names(e->child_list); }

}  // namespace

// ---- EntityList -------------------------------------------------------------

TEST_F(SceneTest, EntityListKeepsOrderAndRemovesEveryOccurrence) {
  // Pivots as plain list elements; the lists below are private to the test.
  Pivot* a = NamedPivot(nullptr, "a");
  Pivot* b = NamedPivot(nullptr, "b");
  Pivot* c = NamedPivot(nullptr, "c");
  EntityList one(EntityListKind::kAnimate);
  EntityList two(EntityListKind::kAnimate);

  one.push_back(a);
  one.push_back(b);
  one.push_back(a);  // a duplicate, as the flat layer may add
  one.push_back(c);
  two.push_back(b);  // b in a second list of the same kind
  EXPECT_EQ(Names(one), (std::vector<std::string>{"a", "b", "a", "c"}));

  struct Step {
    EntityList* list;
    Entity* e;
    int removed;
    std::vector<std::string> one_after;
  };
  const std::vector<Step> steps = {
      {&one, a, 2, {"b", "c"}},  // both occurrences go
      {&one, a, 0, {"b", "c"}},  // gone already: nothing changes
      {&two, c, 0, {"b", "c"}},  // never in two
      {&two, b, 1, {"b", "c"}},  // only two's occurrence goes
      {&one, b, 1, {"c"}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.list->Remove(s.e), s.removed) << s.e->name;
    EXPECT_EQ(Names(one), s.one_after) << s.e->name;
  }
  EXPECT_TRUE(two.empty());
  EXPECT_TRUE(one.Contains(c));
  EXPECT_FALSE(one.Contains(a));

  // A cleared list forgets its entities; they can be listed again.
  one.clear();
  EXPECT_FALSE(one.Contains(c));
  two.push_back(c);
  EXPECT_TRUE(two.Contains(c));
  EXPECT_EQ(two.Remove(c), 1);
}

// ---- Creation and the root entity ---------------------------------------------

TEST_F(SceneTest, PivotsHangUnderTheRootAndOtherKindsStayParentless) {
  const std::size_t before = Global::root_ent->child_list.size();
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  Probe* probe = Probe::Create(nullptr, "probe");

  EXPECT_EQ(pivot->GetParent(), Global::root_ent);
  EXPECT_EQ(pivot->class_name, "Pivot");
  EXPECT_EQ(probe->GetParent(), nullptr);
  EXPECT_EQ(Global::root_ent->CountChildren(), static_cast<int>(before) + 2);
  EXPECT_EQ(Global::root_ent->class_name, "");
  EXPECT_FALSE(Entity::entity_list.Contains(Global::root_ent));
  EXPECT_EQ(Entity::entity_list.back(), probe);

  // Moving the root moves the pivot (its parent) but not the parentless probe.
  Global::root_ent->PositionEntity(5, 0, 0);
  EXPECT_FLOAT_EQ(pivot->EntityX(1), 5.0f);
  EXPECT_FLOAT_EQ(probe->EntityX(1), 0.0f);
  Global::root_ent->PositionEntity(0, 0, 0);
  ExpectListsConsistent();
}

TEST_F(SceneTest, PivotUnderAPlacedParentTakesItsWorldPosition) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0);
  Pivot* child = Pivot::CreatePivot(parent);
  EXPECT_FLOAT_EQ(child->EntityX(1), 10.0f);
  EXPECT_FLOAT_EQ(child->EntityX(0), 0.0f);
}

TEST_F(SceneTest, TheRootEntityCannotBeFreedOrMoved) {
  Pivot* p = NamedPivot(nullptr, "p");
  Global::root_ent->FreeEntity();
  EXPECT_TRUE(Global::root_ent->child_list.Contains(p));
  EXPECT_TRUE(Entity::entity_list.Contains(p));

  // Nor can it be hung below another entity (whose freeing would take it).
  Global::root_ent->EntityParent(p, 0);
  EXPECT_EQ(Global::root_ent->parent, nullptr);
  EXPECT_TRUE(p->child_list.empty());
  ExpectListsConsistent();
}

// ---- Hierarchy queries ---------------------------------------------------------

class TreeTest : public SceneTest {
 protected:
  // A -> (B -> (D), C), below a pivot of its own.
  void SetUp() override {
    SceneTest::SetUp();
    a = NamedPivot(nullptr, "A");
    b = NamedPivot(a, "B");
    d = NamedPivot(b, "D");
    c = NamedPivot(a, "C");
  }
  Pivot *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(TreeTest, ChildrenAreNumberedFromOneInAttachOrder) {
  const std::vector<std::pair<int, Entity*>> cases = {
      {-1, nullptr}, {0, nullptr}, {1, b}, {2, c}, {3, nullptr}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(a->GetChild(n), expected) << n;
  EXPECT_EQ(a->CountChildren(), 2);
  EXPECT_EQ(b->CountChildren(), 1);
}

TEST_F(SceneTest, GetChildAndElementsAnswerTheListThroughAppendsRemovalsAndMoves) {
  // Reads in turn, backwards, far apart and after each kind of change,
  // among enough children that the remembered position and the listed
  // positions both come into play; each against a walk of the list. The
  // whole list side by side (Elements, which the walks over the scene read)
  // shares the listed positions with GetChild: it is asked for before or
  // after the reads, or not at all, so that each finds the positions left
  // by the other, by the changes, or by appends alone.
  Pivot* p = NamedPivot(nullptr, "p");
  std::vector<Pivot*> made;
  for (int i = 0; i < 400; ++i) made.push_back(NamedPivot(p, "c" + std::to_string(i)));
  const auto walked = [&](int n) -> Entity* {
    int k = 1;
    for (Entity* e : p->child_list)
      if (k++ == n) return e;
    return nullptr;
  };
  std::uint32_t state = 7;
  const auto roll = [&](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int step = 0; step < 600; ++step) {
    const int n = p->CountChildren();
    switch (roll(6)) {
      case 0: made.push_back(NamedPivot(p, "new")); break;
      case 1:
        if (n > 0) walked(1 + roll(n))->FreeEntity();
        break;
      case 2:
        if (n > 0) walked(1 + roll(n))->EntityParent(p, true);  // to the end
        break;
      default: break;
    }
    const int count = p->CountChildren();
    ASSERT_EQ(count, static_cast<int>(p->child_list.size()));
    const std::vector<Entity*> listed(p->child_list.begin(), p->child_list.end());
    const int elements_at = roll(3);  // 0 before the reads, 1 after, 2 not
    if (elements_at == 0) ASSERT_EQ(p->child_list.Elements(), listed) << step;
    const int from = 1 + roll(count + 1);
    switch (roll(3)) {
      case 0:
        for (int k = from; k <= count; ++k) ASSERT_EQ(p->GetChild(k), walked(k)) << step << " " << k;
        break;
      case 1:
        for (int k = from; k >= 1; --k) ASSERT_EQ(p->GetChild(k), walked(k)) << step << " " << k;
        break;
      default:
        for (int r = 0; r < 20; ++r) {
          const int k = roll(count + 2);
          ASSERT_EQ(p->GetChild(k), walked(k)) << step << " " << k;
        }
    }
    if (elements_at == 1) ASSERT_EQ(p->child_list.Elements(), listed) << step;
  }
}

TEST_F(TreeTest, DescendantQueriesWalkDepthFirstPreOrder) {
  EXPECT_EQ(a->CountAllChildren(0), 3);
  EXPECT_EQ(a->CountAllChildren(10), 13);
  EXPECT_EQ(d->CountAllChildren(0), 0);

  const std::vector<std::pair<int, Entity*>> nth = {{1, b}, {2, d}, {3, c}, {4, nullptr}};
  for (const auto& [n, expected] : nth) {
    int counter = 0;
    EXPECT_EQ(a->GetChildFromAll(n, &counter, nullptr), expected) << n;
    if (expected == nullptr) {
      EXPECT_EQ(counter, 3);  // the whole walk was counted
    }
  }
  int counter = 0;
  EXPECT_EQ(d->GetChildFromAll(1, &counter, b), d);  // start replaces this entity

  // The name of D is found below B before C is reached; the entity itself is
  // not a candidate; the match is exact.
  d->name = "X";
  c->name = "X";
  EXPECT_EQ(a->FindChild("X"), d);
  EXPECT_EQ(a->FindChild("A"), nullptr);
  EXPECT_EQ(a->FindChild("x"), nullptr);
  EXPECT_EQ(a->FindChild("X "), nullptr);
}

TEST_F(TreeTest, VisitDescendantsStopsBelowHiddenEntities) {
  static std::vector<std::string> seen;
  auto record = [](Entity* e, Camera*) { seen.push_back(e->name); };

  struct Case {
    Entity* hidden;
    Entity* start;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {nullptr, a, {"B", "D", "C"}},
      {b, a, {"B", "C"}},  // B itself is visited, its child is not
      {a, a, {}},          // a hidden start visits nothing
      {a, b, {}},          // nor does a start below a hidden ancestor
      {d, b, {"D"}},
  };
  for (const Case& k : cases) {
    for (Entity* e : {a, b, c, d}) e->hide = 0;
    if (k.hidden != nullptr) k.hidden->hide = 1;
    seen.clear();
    k.start->VisitDescendants(record, nullptr);
    EXPECT_EQ(seen, k.expected);
  }
}

// ---- Freeing ---------------------------------------------------------------------

TEST_F(SceneTest, FreeingTakesTheSubtreeDepthFirstAndLeavesTheListsConsistent) {
  Pivot* keep = NamedPivot(nullptr, "keep");
  Probe* a = Probe::Create(keep, "A");
  Probe* b = Probe::Create(a, "B");
  Probe* d = Probe::Create(b, "D");
  Probe* c = Probe::Create(a, "C");
  Probe* e = Probe::Create(c, "E");
  Probe* after = Probe::Create(keep, "after");

  // Enrol the subtree in every list that can name an entity: an animation
  // that has stopped (still listed), a listing added from outside with the
  // flag left at 0 (twice), collision types and pick modes.
  b->anim_list = 1;
  Entity::animate_list.push_back(b);
  Entity::animate_list.push_back(d);
  Entity::animate_list.push_back(d);
  c->EntityType(3, 1);
  d->EntityPickMode(1);
  e->EntityPickMode(2);
  Entity::entity_list.push_back(e);  // listed twice
  Pick::picked_ent = d;

  a->FreeEntity();

  EXPECT_EQ(FreeLog(), (std::vector<std::string>{"A", "B", "D", "C", "E"}));
  EXPECT_EQ(ChildNames(keep), (std::vector<std::string>{"after"}));
  EXPECT_EQ(Names(Entity::entity_list), (std::vector<std::string>{"keep", "after"}));
  EXPECT_TRUE(Entity::animate_list.empty());
  EXPECT_TRUE(Pick::pick_list.empty());
  EXPECT_TRUE(CollisionTypes::List(3)->empty());
  EXPECT_EQ(Pick::picked_ent, nullptr);
  EXPECT_EQ(after->parent, keep);
  ExpectListsConsistent();
}

TEST_F(SceneTest, ParentlessEntitiesLeaveTheRootListWhenFreed) {
  Probe* top = Probe::Create(nullptr, "top");
  Probe::Create(top, "child");
  const std::size_t before = Global::root_ent->child_list.size();
  top->FreeEntity();
  EXPECT_EQ(Global::root_ent->child_list.size(), before - 1);
  for (Entity* e : Global::root_ent->child_list) EXPECT_NE(e, top);  // compared, not read
  ExpectListsConsistent();
}

TEST_F(SceneTest, DeepChainsAreFreedWithoutExhaustingTheStack) {
  // Deep enough that freeing child by child through the call stack would
  // overflow it.
  constexpr int kDepth = 200000;
  Entity* top = Pivot::CreatePivot(nullptr);
  Entity* e = top;
  for (int i = 1; i < kDepth; ++i) e = Pivot::CreatePivot(e);
  e->PositionEntity(1, 2, 3);
  top->PositionEntity(1, 0, 0);  // the world matrices of the whole chain follow
  EXPECT_FLOAT_EQ(e->EntityX(1), 2.0f);
  EXPECT_EQ(top->CountAllChildren(0), kDepth - 1);

  top->FreeEntity();
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Global::root_ent->child_list.empty());
}

TEST_F(SceneTest, DeepChainsAreCopiedWithoutExhaustingTheStack) {
  constexpr int kDepth = 200000;
  Entity* top = Pivot::CreatePivot(nullptr);
  Entity* e = top;
  for (int i = 1; i < kDepth; ++i) e = Pivot::CreatePivot(e);
  e->PositionEntity(1, 2, 3);
  e->NameEntity("bottom");
  Entity* dest = Pivot::CreatePivot(nullptr);
  dest->PositionEntity(10, 0, 0);

  // Each copied pivot rebuilds the world matrices below it: the copy must
  // still be linear in the depth, and the bottom copy lands under dest.
  Entity* copy = top->CopyEntity(dest);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->CountAllChildren(0), kDepth - 1);
  Entity* bottom = copy;
  while (bottom->CountChildren() == 1) bottom = bottom->GetChild(1);
  EXPECT_EQ(bottom->name, "bottom");
  EXPECT_FLOAT_EQ(bottom->EntityX(1), 11.0f);
  EXPECT_FLOAT_EQ(bottom->EntityY(1), 2.0f);
  EXPECT_FLOAT_EQ(bottom->EntityZ(1), 3.0f);

  dest->FreeEntity();
  top->FreeEntity();
  EXPECT_TRUE(Entity::entity_list.empty());
}

// ---- Copying -----------------------------------------------------------------------

TEST_F(SceneTest, CopyingAPivotCopiesItsSubtreeInOrder) {
  Pivot* src = NamedPivot(nullptr, "src");
  Pivot* first = NamedPivot(src, "first");
  NamedPivot(first, "grandchild");
  NamedPivot(src, "second");
  src->hide = 1;
  src->order = 4;
  src->EntityRadius(2, 3);
  src->EntityBox(1, 2, 3, 4, 5, 6);
  src->EntityType(7);
  src->EntityPickMode(3, 1);
  src->PositionEntity(1, 2, 3);
  src->ScaleEntity(2, 2, 2);

  Pivot* dest = NamedPivot(nullptr, "dest");
  Entity* copy = src->CopyEntity(dest);

  EXPECT_EQ(copy->parent, dest);
  EXPECT_EQ(copy->name, "src");
  EXPECT_EQ(copy->class_name, "Pivot");
  EXPECT_EQ(copy->hide, 0);  // a copy of a hidden pivot is visible
  EXPECT_EQ(copy->order, 4);
  EXPECT_EQ(copy->radius_y, 3.0f);
  EXPECT_EQ(copy->box_d, 6.0f);
  EXPECT_EQ(copy->obscurer, 1);
  EXPECT_EQ(ChildNames(copy), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ChildNames(copy->GetChild(1)), (std::vector<std::string>{"grandchild"}));
  EXPECT_NE(copy->GetChild(1), first);
  // The source is unchanged.
  EXPECT_EQ(ChildNames(src), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(src->hide, 1);
  // The children's copies are listed before their parent's copy.
  EXPECT_EQ(Names(Entity::entity_list),
            (std::vector<std::string>{"src", "first", "grandchild", "second", "dest", "grandchild",
                                      "first", "second", "src"}));
  // The copy joins the source's collision-type list and the pick list.
  EXPECT_EQ(CollisionTypes::List(7)->size(), 2u);
  EXPECT_EQ(copy->collision_type, 7);
  EXPECT_EQ(copy->pick_mode, 3);
  ExpectListsConsistent();
}

TEST_F(SceneTest, ACopiedPivotKeepsItsRotationUnderItsNewParent) {
  Pivot* src = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(src);
  child->PositionEntity(0, 0, 1);
  src->RotateEntity(0, 90, 0);
  src->PositionEntity(5, 0, 0);

  Pivot* dest = Pivot::CreatePivot(nullptr);
  dest->PositionEntity(0, 10, 0);
  Entity* copy = src->CopyEntity(dest);

  EXPECT_NEAR(copy->EntityYaw(0), 90.0f, 1e-4);
  // World position: the source's local position under the new parent, not
  // the source's world position moved again by the parent.
  EXPECT_NEAR(copy->EntityX(1), 5.0f, 1e-5);
  EXPECT_NEAR(copy->EntityY(1), 10.0f, 1e-5);
  // The child's copy follows the turned copy: local (0, 0, 1) lies along -x.
  Entity* child_copy = copy->GetChild(1);
  EXPECT_NEAR(child_copy->EntityX(1), 4.0f, 1e-5);
  EXPECT_NEAR(child_copy->EntityY(1), 10.0f, 1e-5);
  EXPECT_NEAR(child_copy->EntityZ(1), 0.0f, 1e-5);
  // A transform operation leaves it where it is.
  copy->TranslateEntity(0, 0, 0);
  EXPECT_NEAR(child_copy->EntityX(1), 4.0f, 1e-5);
}

// ---- Re-parenting guards --------------------------------------------------------

TEST_F(SceneTest, ReparentingBelowItselfIsRefused) {
  Pivot* a = NamedPivot(nullptr, "a");
  Pivot* b = NamedPivot(a, "b");
  Pivot* c = NamedPivot(b, "c");
  // A parentless entity stands below the root entity too: its descendants
  // are found through the root's child list.
  Probe* m = Probe::Create(nullptr, "m");
  Probe* n = Probe::Create(m, "n");
  Pivot* p = NamedPivot(n, "p");

  struct Case {
    Entity* e;
    Entity* new_parent;
  };
  const std::vector<Case> refused = {{a, a}, {a, b}, {a, c}, {b, c}, {m, n}, {m, p}, {n, p}};
  for (const Case& k : refused) {
    for (int global : {0, 1}) {
      Entity* old_parent = k.e->parent;
      k.e->EntityParent(k.new_parent, global);
      EXPECT_EQ(k.e->parent, old_parent) << k.e->name << " under " << k.new_parent->name;
    }
  }
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"b"}));
  EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"c"}));
  EXPECT_EQ(ChildNames(m), (std::vector<std::string>{"n"}));
  ExpectListsConsistent();

  // Allowed moves still work, including to the same parent (to the end of
  // its list) and out to the top level.
  NamedPivot(a, "b2");
  b->EntityParent(a, 0);
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"b2", "b"}));
  c->EntityParent(nullptr, 0);
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.Contains(c));
  m->EntityParent(c, 0);
  EXPECT_EQ(m->parent, c);
  ExpectListsConsistent();
}
