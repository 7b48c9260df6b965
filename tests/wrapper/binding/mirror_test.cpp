// List mirrors: full copies, single appends, paired changes, the pending
// list, the cursor, and the shortcut that reads only a collection's new tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/wrapper/node_kinds.h"

namespace {

using namespace quarvel;
using nodes::TMeshNode;
using nodes::TNode;
using nodes::TPivotNode;
using nodes::TSurfaceNode;

class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMirrorShortcut(true);
    nodes::ResetWorld();
  }
  void TearDown() override {
    SetMirrorShortcut(true);
    nodes::ResetWorld();
  }
  static Ref<TPivotNode> Node(Entity* parent = nullptr) {
    return TPivotNode::CreateObject(qvCreatePivot(parent));
  }
  template <class T>
  static std::vector<T*> Items(const ListOf<T>& list) {
    std::vector<T*> out;
    for (const Ref<T>& w : list) out.push_back(w.get());
    return out;
  }
  static Ref<TNode>& root() { return TNode::root_ent(); }
};

TEST_F(MirrorTest, ListsKeepOrderAndTakeOutTheFirstOccurrence) {
  auto a = std::make_shared<TPivotNode>();
  auto b = std::make_shared<TPivotNode>();
  ListOf<TNode> list;
  for (const Ref<TPivotNode>& w : {a, b, a, b, a}) list.Append(w);
  list.Append(nullptr);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_TRUE(list.RemoveFirst(b.get()));
  EXPECT_EQ(Items(list), (std::vector<TNode*>{a.get(), a.get(), b.get(), a.get()}));
  EXPECT_TRUE(list.RemoveFirst(a.get()));
  EXPECT_TRUE(list.RemoveFirst(a.get()));
  EXPECT_EQ(Items(list), (std::vector<TNode*>{b.get(), a.get()}));
  EXPECT_TRUE(list.Contains(a.get()));
  EXPECT_TRUE(list.RemoveFirst(a.get()));
  EXPECT_FALSE(list.Contains(a.get()));
  EXPECT_FALSE(list.RemoveFirst(a.get()));
  EXPECT_EQ(list.front(), b);
  EXPECT_EQ(list.back(), b);
  list.Clear();
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(list.Contains(b.get()));
}

// Short lists are scanned and long ones indexed: random appends (with
// duplicates) and first-occurrence removals through both sizes, and back
// across the length where the index is made, keep the order, the answers of
// Contains and RemoveFirst, and every occurrence, as a plain vector does.
TEST_F(MirrorTest, LongAndShortListsAgreeWithAPlainVector) {
  // Three lists over one pool of wrappers: a wrapper keeps its place in the
  // first two long lists it joins itself and in the index of the third, and
  // lists are cleared and destroyed while others still hold the wrappers.
  std::vector<Ref<TPivotNode>> pool;
  for (int i = 0; i < 12; ++i) pool.push_back(std::make_shared<TPivotNode>());
  constexpr int kLists = 3;
  std::unique_ptr<ListOf<TNode>> lists[kLists];
  std::vector<TNode*> oracles[kLists];
  for (auto& l : lists) l = std::make_unique<ListOf<TNode>>();
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 6000; ++step) {
    const int k = static_cast<int>(next(kLists));
    ListOf<TNode>& list = *lists[k];
    std::vector<TNode*>& oracle = oracles[k];
    // Grow to about 40, shrink to a few, and again.
    const bool growing = (step / 500) % 2 == 0;
    TNode* w = pool[next(static_cast<std::uint32_t>(pool.size()))].get();
    if (next(10) < (growing ? 7u : 3u)) {
      list.Append(RefTo(w));
      oracle.push_back(w);
    } else {
      const auto at = std::find(oracle.begin(), oracle.end(), w);
      ASSERT_EQ(list.RemoveFirst(w), at != oracle.end()) << "step " << step;
      if (at != oracle.end()) oracle.erase(at);
    }
    TNode* probe = pool[next(static_cast<std::uint32_t>(pool.size()))].get();
    for (int j = 0; j < kLists; ++j) {
      ASSERT_EQ(lists[j]->Contains(probe), std::find(oracles[j].begin(), oracles[j].end(), probe) != oracles[j].end())
          << "step " << step << " list " << j;
      ASSERT_EQ(lists[j]->Count(probe),
                static_cast<std::size_t>(std::count(oracles[j].begin(), oracles[j].end(), probe)));
    }
    ASSERT_EQ(Items(list), oracle) << "step " << step;
    if (step == 2500) {
      list.Clear();
      oracle.clear();
    }
    if (step == 4000) {
      lists[k] = std::make_unique<ListOf<TNode>>();
      oracle.clear();
    }
  }
}

// CopyList and CopyList_ rebuild only their own lists; any other list
// handed to them comes back empty.
TEST_F(MirrorTest, CopyingIntoAListThatIsNotTheCallersEmptiesIt) {
  Ref<TPivotNode> a = Node();
  Ref<TPivotNode> b = Node(a->entity());
  Ref<TPivotNode> c = Node(a->entity());
  a->CopyList(a->child_list);
  ASSERT_EQ(a->child_list.size(), 2u);
  ListOf<TNode> plain;
  plain.Append(a);

  struct Case {
    const char* what;
    std::function<void(WrapperList&)> copy;
    WrapperList* list;
  };
  const Case cases[] = {
      {"another node's children to CopyList", [&](WrapperList& l) { b->CopyList(l); },
       &a->child_list},
      {"a plain list to CopyList", [&](WrapperList& l) { b->CopyList(l); }, &plain},
      {"the entity list to CopyList", [&](WrapperList& l) { b->CopyList(l); },
       &TNode::entity_list()},
      {"a node's children to CopyList_", [&](WrapperList& l) { TNode::CopyList_(l); },
       &c->child_list},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    a->CopyList(a->child_list);
    TNode::CopyList_(TNode::entity_list());
    c->child_list.Append(a);
    plain.Append(a);
    ASSERT_FALSE(k.list->empty());
    k.copy(*k.list);
    EXPECT_TRUE(k.list->empty());
  }
  // The owner's own lists fill again.
  a->CopyList(a->child_list);
  EXPECT_EQ(Items(a->child_list), (std::vector<TNode*>{b.get(), c.get()}));
  TNode::CopyList_(TNode::entity_list());
  EXPECT_EQ(Items(TNode::entity_list()), (std::vector<TNode*>{a.get(), b.get(), c.get()}));
}

// A model's top entity wrapped before its three children waits on the
// pending list; wrapping the children one by one completes it.
TEST_F(MirrorTest, AnEntityWithUnwrappedChildrenWaitsUntilAllAreWrapped) {
  Pivot* top = qvCreatePivot(nullptr);
  Pivot* kids[3] = {qvCreatePivot(top), qvCreatePivot(top), qvCreatePivot(top)};
  Ref<TPivotNode> t = TPivotNode::CreateObject(top);
  EXPECT_TRUE(t->child_list.empty());
  EXPECT_EQ(Items(TNode::pending_list()), (std::vector<TNode*>{t.get()}));

  // Wrapped in another order than the engine's: each child's binding copies
  // the parent's mirror, which holds the wrapped ones in the engine's order.
  Ref<TPivotNode> k2 = TPivotNode::CreateObject(kids[2]);
  EXPECT_EQ(Items(t->child_list), (std::vector<TNode*>{k2.get()}));
  Ref<TPivotNode> k0 = TPivotNode::CreateObject(kids[0]);
  EXPECT_EQ(Items(t->child_list), (std::vector<TNode*>{k0.get(), k2.get()}));
  EXPECT_EQ(Items(TNode::pending_list()), (std::vector<TNode*>{t.get()}));
  Ref<TPivotNode> k1 = TPivotNode::CreateObject(kids[1]);
  EXPECT_TRUE(TNode::pending_list().empty());
  EXPECT_EQ(Items(t->child_list), (std::vector<TNode*>{k0.get(), k1.get(), k2.get()}));
  EXPECT_EQ(t->child_list.cursor, 3);
  // Each child's parent field is the top's wrapper.
  EXPECT_EQ(k1->parent.lock(), t);

  // A pending entity freed meanwhile leaves the list without being read.
  Pivot* lone = qvCreatePivot(nullptr);
  qvCreatePivot(lone);
  Ref<TPivotNode> l = TPivotNode::CreateObject(lone);
  ASSERT_TRUE(TNode::pending_list().Contains(l.get()));
  l->FreeEntity();
  t->CopyList(t->child_list);
  EXPECT_TRUE(TNode::pending_list().empty());
}

// Surfaces of a mesh get wrappers the first time the mirror is built; a
// wrapper there already is kept.
TEST_F(MirrorTest, SurfacesAreWrappedOnTheSpot) {
  Mesh* m = qvCreateMesh(nullptr);
  Surface* s1 = qvCreateSurface(m, nullptr);
  Surface* s2 = qvCreateSurface(m, nullptr);
  Ref<TSurfaceNode> kept = TSurfaceNode::CreateObject(s2);
  Ref<TMeshNode> mesh = TMeshNode::CreateObject(m);
  EXPECT_TRUE(mesh->surf_list.empty());  // filled when first rebuilt
  mesh->CopyList(mesh->surf_list);
  ASSERT_EQ(mesh->surf_list.size(), 2u);
  EXPECT_EQ(mesh->surf_list.front()->instance, static_cast<void*>(s1));
  EXPECT_EQ(TSurfaceNode::GetObject(s1), mesh->surf_list.front());
  EXPECT_EQ(mesh->surf_list.back(), kept);
  EXPECT_EQ(mesh->surf_list.cursor, 2);
  // A new surface arrives by the single append, wrapped too.
  Surface* s3 = qvCreateSurface(m, nullptr);
  mesh->surf_list.AddNext(Unwrapped::kWrap);
  EXPECT_EQ(mesh->surf_list.back()->instance, static_cast<void*>(s3));
  EXPECT_EQ(*mesh->surf_list.back()->no_verts, 0);
  // The mesh's CopyList of its child list leaves the surface mirror alone.
  mesh->CopyList(mesh->child_list);
  EXPECT_EQ(mesh->surf_list.size(), 3u);
}

// The cursor goes down only when the engine collection lost the element:
// picking mode 0 on an entity that was never pickable leaves it alone, and
// the next pickable entity does reach the mirror.
TEST_F(MirrorTest, PickModeZeroMovesTheCursorOnlyForAPickableEntity) {
  Ref<TPivotNode> a = Node();
  Ref<TPivotNode> b = Node();
  Ref<TPivotNode> c = Node();
  MirrorOf<TNode>& picks = TNode::pick_list();
  a->EntityPickMode(1);
  EXPECT_EQ(Items(picks), (std::vector<TNode*>{a.get()}));
  EXPECT_EQ(picks.cursor, 1);

  b->EntityPickMode(0);  // never pickable
  EXPECT_EQ(picks.cursor, 1);
  c->EntityPickMode(2);
  EXPECT_EQ(Items(picks), (std::vector<TNode*>{a.get(), c.get()}));
  EXPECT_EQ(picks.cursor, 2);

  a->EntityPickMode(0);  // was pickable: out of the engine list and the mirror
  EXPECT_EQ(Items(picks), (std::vector<TNode*>{c.get()}));
  EXPECT_EQ(picks.cursor, 1);
  b->EntityPickMode(1);
  EXPECT_EQ(Items(picks), (std::vector<TNode*>{c.get(), b.get()}));
  EXPECT_EQ(picks.cursor, 2);
}

TEST_F(MirrorTest, PairedChangesChangeEngineAndMirrorTogether) {
  Ref<TPivotNode> a = Node();
  Ref<TPivotNode> x = Node();
  TNode::CopyList_(TNode::entity_list());
  ASSERT_EQ(TNode::entity_list().size(), 2u);

  // The entity and animation lists take the receiver; the argument is not used.
  a->EntityListAdd(TNode::entity_list(), x);
  EXPECT_EQ(qvGlobalListSize(12, 1), 3);
  std::int32_t cursor = 2;
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), a->entity());
  EXPECT_EQ(Items(TNode::entity_list()), (std::vector<TNode*>{a.get(), x.get(), a.get()}));
  a->EntityListRemove(TNode::entity_list(), x);  // every engine occurrence of a goes
  EXPECT_EQ(qvGlobalListSize(12, 1), 1);
  EXPECT_EQ(Items(TNode::entity_list()), (std::vector<TNode*>{x.get(), a.get()}));
  EXPECT_EQ(TNode::entity_list().cursor, 2);
  qvGlobalEntityListAdd(1, a->entity());  // back, for the world clear

  // Children: the argument is appended to the receiver's engine list.
  a->EntityListAdd(a->child_list, x);
  EXPECT_EQ(qvEntityListSize(a->entity(), 2), 1);
  EXPECT_EQ(Items(a->child_list), (std::vector<TNode*>{x.get()}));
  a->EntityListRemove(a->child_list, x);
  EXPECT_EQ(qvEntityListSize(a->entity(), 2), 0);
  EXPECT_TRUE(a->child_list.empty());
  EXPECT_EQ(a->child_list.cursor, 0);
  // Removing what the engine list does not hold leaves the cursor alone.
  a->EntityListRemove(a->child_list, x);
  EXPECT_EQ(a->child_list.cursor, 0);

  // The root's own child list is the receiver's child list first: the root
  // removes the argument, not itself.
  root()->CopyList(root()->child_list);
  ASSERT_TRUE(root()->child_list.Contains(x.get()));
  root()->EntityListRemove(root()->child_list, x);
  EXPECT_FALSE(root()->child_list.Contains(x.get()));
  EXPECT_EQ(qvEntityListSize(root()->entity(), 2), 1);
  qvEntityListAdd(root()->entity(), 2, x->entity());
}

// A single append at a cursor past the end reads the last element again;
// only the root's child list and the animation and pick lists skip a
// wrapper they hold already.
TEST_F(MirrorTest, AppendsPastTheEndTakeTheLastElement) {
  Ref<TPivotNode> a = Node();
  Ref<TPivotNode> kid = Node(a->entity());
  a->EntityPickMode(1);
  qvGlobalEntityListAdd(26, a->entity());
  TNode::CopyList_(TNode::animate_list());
  a->CopyList(a->child_list);
  root()->CopyList(root()->child_list);
  TNode::CopyList_(TNode::entity_list());

  struct Case {
    const char* what;
    std::function<void()> append;
    const MirrorOf<TNode>* mirror;
    std::size_t size_after;
    TNode* last;
  };
  const Case cases[] = {
      {"children", [&] { a->AddList(a->child_list); }, &a->child_list, 2, kid.get()},
      {"entities", [&] { TNode::AddList_(TNode::entity_list()); }, &TNode::entity_list(), 3,
       kid.get()},
      {"root children", [&] { a->AddList(root()->child_list); }, &root()->child_list, 1,
       a.get()},
      {"animated", [&] { TNode::AddList_(TNode::animate_list()); }, &TNode::animate_list(), 1,
       a.get()},
      {"pickable", [&] { TNode::AddList_(TNode::pick_list()); }, &TNode::pick_list(), 1,
       a.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t cursor = c.mirror->cursor;
    c.append();
    EXPECT_EQ(c.mirror->size(), c.size_after);
    EXPECT_EQ(c.mirror->cursor, cursor + 1);
    EXPECT_EQ(c.mirror->back().get(), c.last);
  }
  qvGlobalEntityListRemove(26, a->entity());
}

// The shortcut: a full copy of an in-step mirror reads only what the engine
// appended since; anything else reads the whole collection.
TEST_F(MirrorTest, FullCopiesOfAnInStepMirrorReadOnlyTheNewTail) {
  MirrorOf<TNode>& all = TNode::entity_list();
  std::vector<Ref<TPivotNode>> made;
  for (int i = 0; i < 5; ++i) made.push_back(Node());
  TNode::CopyList_(all);
  ASSERT_TRUE(all.InStep());

  const auto reads = [&](const std::function<void()>& f) {
    const long before = nodes::item_reads;
    f();
    return nodes::item_reads - before;
  };
  const auto copy = [&] { TNode::CopyList_(all); };
  // Two engine appends: two reads, and the elements without wrappers left out.
  qvCreatePivot(nullptr);
  qvCreatePivot(nullptr);
  EXPECT_EQ(reads(copy), 2);
  EXPECT_EQ(all.size(), 5u);
  EXPECT_TRUE(all.InStep());
  // A map change of an element not read yet does not stop the shortcut.
  Pivot* third = qvCreatePivot(nullptr);
  auto stand_in = std::make_shared<TPivotNode>();
  TNode::Family().Insert(third, stand_in);
  EXPECT_EQ(reads(copy), 1);
  EXPECT_EQ(all.back(), stand_in);
  // A map change of an element read: the whole list is read again, and the
  // element without a wrapper now is left out.
  TNode::FreeObject(made[2]->entity());
  EXPECT_EQ(reads(copy), 8);
  EXPECT_FALSE(all.Contains(made[2].get()));
  // So are elements read without a wrapper that have one now.
  TNode::Family().Insert(made[2]->entity(), made[2]);
  EXPECT_EQ(reads(copy), 8);
  EXPECT_EQ(all.size(), 6u);
  EXPECT_EQ(reads(copy), 0);
  // A removal in the engine: the whole list.
  qvGlobalEntityListRemove(1, made[0]->entity());
  EXPECT_EQ(reads(copy), 7);
  qvGlobalEntityListAdd(1, made[0]->entity());
  EXPECT_EQ(reads(copy), 1);
  EXPECT_EQ(all.back(), made[0]);
  // A change of the mirror or of its cursor by anything else: the whole list.
  all.cursor -= 1;
  EXPECT_FALSE(all.InStep());
  EXPECT_EQ(reads(copy), 8);
  all.RemoveFirst(made[1].get());
  EXPECT_EQ(reads(copy), 8);
  // Without the shortcut every copy reads everything.
  SetMirrorShortcut(false);
  EXPECT_EQ(reads(copy), 8);
  SetMirrorShortcut(true);
  // A collection without a change count is always read in full.
  Mesh* m = qvCreateMesh(nullptr);
  qvCreateSurface(m, nullptr);
  Ref<TMeshNode> mesh = TMeshNode::CreateObject(m);
  mesh->CopyList(mesh->surf_list);
  EXPECT_EQ(reads([&] { mesh->CopyList(mesh->surf_list); }), 1);
}

// Single appends keep a mirror in step only when they read the engine's
// newest element and append what a full copy would.
TEST_F(MirrorTest, SingleAppendsStayInStepOnlyForTheNewestElement) {
  MirrorOf<TNode>& all = TNode::entity_list();
  Ref<TPivotNode> a = Node();
  TNode::CopyList_(all);
  ASSERT_TRUE(all.InStep());
  Node();  // its binding copies the mirror: still in step
  EXPECT_TRUE(all.InStep());
  qvCreatePivot(nullptr);
  TNode::AddList_(all);  // the newest, without a wrapper: left out, still in step
  EXPECT_TRUE(all.InStep());
  TNode::AddList_(all);  // past the end: reads the last again
  EXPECT_FALSE(all.InStep());
  TNode::CopyList_(all);
  EXPECT_TRUE(all.InStep());

  // A skipped duplicate is what a full copy would not do.
  MirrorOf<TNode>& animated = TNode::animate_list();
  qvGlobalEntityListAdd(26, a->entity());
  TNode::CopyList_(animated);
  ASSERT_TRUE(animated.InStep());
  qvGlobalEntityListAdd(26, a->entity());
  TNode::AddList_(animated);
  EXPECT_EQ(animated.size(), 1u);
  EXPECT_FALSE(animated.InStep());
  TNode::CopyList_(animated);
  EXPECT_EQ(animated.size(), 2u);
  qvGlobalEntityListRemove(26, a->entity());
}

// Paired removals (a free, a removal from a child list) keep an in-step
// mirror in step when they take out an element read once and listed once
// and the engine collection loses just that element: the next copy reads
// only the new tail and gives what a full copy gives.
TEST_F(MirrorTest, PairedRemovalsKeepAMirrorInStep) {
  Ref<TPivotNode> p = Node();
  std::vector<Ref<TPivotNode>> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(Node(p->entity()));
  MirrorOf<TNode>& children = p->child_list;
  MirrorOf<TNode>& all = TNode::entity_list();
  // The mirrors' own copies (the pending list would probe the children too).
  const auto copy_children = [&] { children.CopyAll(); };
  const auto copy_all = [&] { all.CopyAll(); };
  copy_children();
  copy_all();
  ASSERT_TRUE(children.InStep());
  ASSERT_TRUE(all.InStep());
  const auto reads = [&](const std::function<void()>& f) {
    const long before = nodes::item_reads;
    f();
    return nodes::item_reads - before;
  };
  // The copy with the shortcut against one without it: list and cursor.
  const auto full_copy_agrees = [&](const MirrorOf<TNode>& m, const std::function<void()>& copy) {
    copy();
    const std::vector<TNode*> with = Items(m);
    const std::int32_t cursor = m.cursor;
    SetMirrorShortcut(false);
    copy();
    SetMirrorShortcut(true);
    EXPECT_EQ(with, Items(m));
    EXPECT_EQ(cursor, m.cursor);
  };

  // A free in the middle: both lists stay in step, one element shorter.
  kids[2]->FreeEntity();
  EXPECT_TRUE(children.InStep());
  EXPECT_TRUE(all.InStep());
  EXPECT_EQ(Items(children), (std::vector<TNode*>{kids[0].get(), kids[1].get(), kids[3].get(), kids[4].get()}));
  EXPECT_EQ(children.cursor, 4);
  qvCreatePivot(p->entity());  // one engine append to each list: one read each
  EXPECT_EQ(reads(copy_children), 1);
  EXPECT_EQ(reads(copy_all), 1);
  full_copy_agrees(children, copy_children);
  full_copy_agrees(all, copy_all);
  ASSERT_TRUE(children.InStep());

  // A removal from the child list paired with the engine's; again for what
  // the engine list no longer holds, which changes nothing.
  p->EntityListRemove(children, kids[0]);
  EXPECT_TRUE(children.InStep());
  EXPECT_FALSE(children.Contains(kids[0].get()));
  p->EntityListRemove(children, kids[0]);
  EXPECT_TRUE(children.InStep());
  EXPECT_EQ(reads(copy_children), 0);
  full_copy_agrees(children, copy_children);

  // An element read twice (a second entry in the engine list): its free
  // leaves the list out of step, and the next copy reads it all.
  p->EntityListAdd(children, kids[1]);
  ASSERT_TRUE(children.InStep());
  kids[1]->FreeEntity();
  EXPECT_FALSE(children.InStep());
  EXPECT_EQ(reads(copy_children), qvEntityListSize(p->entity(), 2));
  full_copy_agrees(children, copy_children);

  // A free that takes an unwrapped child along: the global list lost two
  // elements for one taken out, so it is read in full.
  Ref<TPivotNode> q = Node(p->entity());
  qvCreatePivot(q->entity());
  copy_all();
  ASSERT_TRUE(all.InStep());
  q->FreeEntity();
  EXPECT_FALSE(all.InStep());
  EXPECT_EQ(reads(copy_all), qvGlobalListSize(12, 1));
  full_copy_agrees(all, copy_all);

  // A run that starts out of step stays so.
  copy_children();
  children.cursor -= 1;
  kids[3]->FreeEntity();
  EXPECT_FALSE(children.InStep());
  full_copy_agrees(children, copy_children);
}

}  // namespace
