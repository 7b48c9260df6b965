// A small entity family built on the wrapper core, the way the scene
// wrappers use it: TNode binds a few entity members, mirrors its children,
// takes part in the global entity, animation and pick mirrors and the
// pending list, and frees like an entity wrapper (its own mirrors, every
// wrapper of the freed subtree marked). TPivotNode is a kind of it,
// TMeshNode a kind with a surface mirror whose elements are wrapped on the
// spot (TSurfaceNode).
//
// The item calls of its collections are counted, so tests can tell how much
// of a collection a copy read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/api/quarvel.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/mirror.h"
#include "wrapper/binding/pending_list.h"
#include "wrapper/maths/matrix.h"

namespace nodes {

using namespace quarvel;

// Raised once per item fetch through kChildren, kGlobalEntities and kSurfaces, and never by a size
// or change query, so the difference across a copy is the number of elements that copy fetched.
inline long item_reads = 0;  // item calls through the collections below

// Mirror callbacks over one entity's child list: its size, the item at a cursor the engine call
// moves on, and the engine's change count for that same list.
inline const EngineCollection kChildren = {
    [](void* e) { return qvEntityListSize(static_cast<Entity*>(e), 2); },
    [](void* e, std::int32_t* c) -> void* {
      ++item_reads;
      return qvEntityListItem(static_cast<Entity*>(e), 2, c);
    },
    [](void* e) { return qvEntityListChanges(static_cast<Entity*>(e), 2); }};

// One collection object per class and list pair, so entity_list, animate_list and pick_list each
// get their own; the owner pointer is ignored because these lists are global.
template <int kClass, int kList>
inline const EngineCollection kGlobalEntities = {
    [](void*) { return qvGlobalListSize(kClass, kList); },
    [](void*, std::int32_t* c) -> void* {
      ++item_reads;
      return qvGlobalEntityListItem(kClass, kList, c);
    },
    [](void*) { return qvGlobalListChanges(kClass, kList); }};

// Takes only size and item callbacks, with no change count; the owner pointer goes through Entity*
// to Mesh*, so it must really point at a mesh entity.
inline const EngineCollection kSurfaces = {
    [](void* m) { return qvMeshListSize(static_cast<Mesh*>(static_cast<Entity*>(m)), 2); },
    [](void* m, std::int32_t* c) -> void* {
      ++item_reads;
      return qvMeshListItem(static_cast<Mesh*>(static_cast<Entity*>(m)), 2, c);
    }};

// Read only by the serial initializer below; ResetWorld never sets it back, so serials keep rising
// across worlds.
inline int serial_count = 0;  // wrappers of the family made so far

// The entity wrapper: its raw pointers point into the engine entity's memory once NodeMembers
// binds them in InitFields, and they go back to null in ReleaseFields.
class TNode : public Wrapper, public FamilyOps<TNode, Entity> {
 public:
  using Engine = Entity;

  // Refilled from the engine's child list through kChildren whenever CopyList is given this
  // mirror.
  MirrorOf<TNode> child_list{kChildren, this};
  // Weak, so a child does not keep its parent alive; the parent holds its children through
  // child_list.
  WeakRef<TNode> parent;
  Ref<TMatrix> mat;
  // Null until InitFields binds it and again after ReleaseFields; DebugFields passes the pointer
  // itself to the dump, null or not.
  float* px = nullptr;
  std::int32_t* order = nullptr;
  std::int32_t* pick_mode = nullptr;
  std::uint8_t* low_order_byte = nullptr;  // a byte view, for the byte dump line
  const char* name = nullptr;
  const char* class_name = nullptr;
  // Taken once at construction from the shared counter, so a later wrapper always has a larger
  // serial.
  const int serial = ++serial_count;

  TNode() { LogNew("TNode"); }
  ~TNode() override { LogDel("TNode"); }

  // The map is looked up by name once and then kept as a function-local reference.
  static FamilyMap& Family() {
    static FamilyMap& map = FamilyMap::Of("test_node_map");
    return map;
  }
  // Made with new and never deleted, so the mirror object itself is never destroyed, not even
  // during static destruction at exit.
  static MirrorOf<TNode>& entity_list() {
    static auto* m = new MirrorOf<TNode>(kGlobalEntities<12, 1>);
    return *m;
  }
  static MirrorOf<TNode>& animate_list() {
    static auto* m = new MirrorOf<TNode>(kGlobalEntities<12, 26>);
    return *m;
  }
  static MirrorOf<TNode>& pick_list() {
    static auto* m = new MirrorOf<TNode>(kGlobalEntities<35, 1>);
    return *m;
  }
  // Holds wrappers whose child copy came back nonzero in CopyList; every CopyList calls Retry on
  // it.
  static PendingList<TNode>& pending_list() {
    static auto* p = new PendingList<TNode>();
    return *p;
  }
  // Null between the reset in ResetWorld and the new pivot made there, which is why the methods
  // below test it before use.
  static Ref<TNode>& root_ent() {
    static auto* r = new Ref<TNode>();
    return *r;
  }

  // Callers treat a null result as having no engine entity and return without doing anything.
  Entity* entity() const { return LiveAs<Entity>(); }

  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  std::string GetString(const char* member) const override;
  void SetString(const char* member, const std::string& text) override;

  // Virtual so that TMeshNode can add its surface mirror; CopyList_ is the static counterpart for
  // mirrors that are not members.
  virtual void CopyList(WrapperList& list);
  static void CopyList_(WrapperList& list);
  void AddList(WrapperList& list);
  static void AddList_(WrapperList& list);
  void EntityListAdd(WrapperList& list, const Ref<TNode>& obj);
  void EntityListRemove(WrapperList& list, const Ref<TNode>& obj);
  void EntityPickMode(int mode);
  void SetParent(const Ref<TNode>& new_parent);
  void AddParent(const Ref<TNode>& new_parent);
  void FreeEntity();
  void FreeEntityList();

  // Marks every wrapper of what freeing the engine entity frees (its whole
  // child list, subtree by subtree, and the matrices) freed.
  static void MarkSubtree(Entity* e);

 protected:
  // Undoes InitFields: bindings cleared, references dropped and the child mirror emptied with its
  // cursor back at 0.
  void ReleaseFields() override;
};

// Adds only its own log lines and a dump header in front of TNode's dump.
class TPivotNode : public TNode {
 public:
  TPivotNode() { LogNew("TPivotNode"); }
  ~TPivotNode() override { LogDel("TPivotNode"); }
  static Ref<TPivotNode> CreateObject(Entity* e) { return NewWrapper<TPivotNode>(e); }
  void DebugFields(int debug_subs, int debug_level) override {
    DumpWriter dump(debug_subs, debug_level);
    dump.Header(" Pivot instance: ", *this);
    dump.End();
    // Hands TNode the depth and level that the writer has left after its own header.
    if (dump.ContinueToBase()) TNode::DebugFields(dump.subs(), dump.level());
  }
};

// Surface wrapper; the mesh node's surface mirror makes these on the spot.
class TSurfaceNode : public Wrapper, public FamilyOps<TSurfaceNode, Surface> {
 public:
  using Engine = Surface;
  std::int32_t* no_verts = nullptr;
  static FamilyMap& Family() {
    static FamilyMap& map = FamilyMap::Of("test_surface_map");
    return map;
  }
  void InitFields() override {
    // Built once and shared by all surface wrappers; it binds only the vertex-count pointer.
    static const MemberTable<TSurfaceNode, Surface> members = {
        {&TSurfaceNode::no_verts, qvSurfaceIntPtr, 1}};
    members.Bind(*this, LiveAs<Surface>());
    // Set only after binding, so a wrapper still marked 0 has unbound fields.
    exists = 1;
  }
};

class TMeshNode : public TNode {
 public:
  // Never touched by TNode::CopyList except to clear it.
  MirrorOf<TSurfaceNode> surf_list{kSurfaces, this};
  static Ref<TMeshNode> CreateObject(Entity* e) { return NewWrapper<TMeshNode>(e); }
  void CopyList(WrapperList& list) override {
    TNode::CopyList(list);
    // The base call has just cleared surf_list because it is not child_list; CopyAll then refills
    // the whole list and wraps surfaces that have no wrapper yet, so swapping the two lines would
    // leave it empty.
    if (&list == &surf_list) surf_list.CopyAll(Unwrapped::kWrap);
  }
};

// ---- TNode ---------------------------------------------------------------------

inline const MemberTable<TNode, Entity>& NodeMembers() {
  // Each row pairs a field with an engine getter and an index; the string rows also carry a setter
  // for SetString.
  static const MemberTable<TNode, Entity> table = {
      {&TNode::px, qvEntityFloatPtr, 6},
      {&TNode::order, qvEntityIntPtr, 20},
      {&TNode::pick_mode, qvEntityIntPtr, 69},
      {&TNode::name, qvEntityString, qvEntitySetString, 24},
      {&TNode::class_name, qvEntityString, qvEntitySetString, 25},
  };
  return table;
}

// The order matters: children are copied before the parent's mirror sees this wrapper, and exists
// is set only at the very end.
inline void TNode::InitFields() {
  CopyList(child_list);
  Entity* e = entity();
  NodeMembers().Bind(*this, e);
  // The first byte of the int that order points to, or null whenever order is unbound.
  low_order_byte = order != nullptr ? reinterpret_cast<std::uint8_t*>(order) : nullptr;
  // ExistingWrapper only finds a wrapper that already exists, so a parent entity without one
  // leaves parent null.
  Ref<TNode> p = ExistingWrapper<TNode>(e != nullptr ? qvEntityParentObj(e, 3) : nullptr);
  parent = p;
  // The parent's child mirror is refreshed so that the new wrapper shows up among its children.
  if (p != nullptr) p->CopyList(p->child_list);
  // Unlike the parent, the matrix goes through WrapperFor; with no engine entity the field is
  // null.
  mat = e != nullptr ? WrapperFor<TMatrix>(qvEntityMatrixObj(e, 4)) : nullptr;
  CopyList_(entity_list());
  // With no wrapped parent, the root's child mirror is the one that may now hold this entity, so
  // that mirror is refreshed instead.
  if (p == nullptr && root_ent() != nullptr) CopyList_(root_ent()->child_list);
  exists = 1;
}

// Cursor set back to 0 so that the next copy of the child mirror starts from the first engine
// item.
inline void TNode::ReleaseFields() {
  NodeMembers().Clear(*this);
  low_order_byte = nullptr;
  mat.reset();
  parent.reset();
  child_list.Clear();
  child_list.cursor = 0;
}

inline void TNode::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Entity instance: ", *this);
  dump.Int("order", order);
  dump.Int("pick_mode", pick_mode);
  dump.Byte("low_order_byte", low_order_byte);
  dump.Float("px", px);
  dump.Text("name", name, GetString(name));
  dump.Text("class_name", class_name, GetString(class_name));
  // Locks the weak parent just for the dump, so a freed parent prints as a null object.
  dump.Object("parent", parent.lock().get());
  dump.Object("mat", mat.get());
  dump.Objects("child_list", child_list);
  dump.End();
}

// member is the value of a string field such as name; the table maps it to its engine row and
// reads the text.
inline std::string TNode::GetString(const char* member) const {
  return NodeMembers().GetString(*this, entity(), member);
}

inline void TNode::SetString(const char* member, const std::string& text) {
  NodeMembers().SetString(*this, entity(), member, text);
}

inline void TNode::CopyList(WrapperList& list) {
  // Every mirror other than the child mirror is just emptied, and only child_list is really copied
  // here.
  if (&list != &child_list) {
    list.Clear();
    return;
  }
  // A nonzero copy result queues this wrapper; Retry still runs on each call, even when nothing
  // was queued.
  if (child_list.CopyAll() > 0) pending_list().Add(RefTo(this));
  pending_list().Retry();
}

// Static dispatch on which object the list is: the three global mirrors and the root's child
// mirror are copied, and anything else is cleared.
inline void TNode::CopyList_(WrapperList& list) {
  if (&list == &entity_list() || &list == &animate_list() || &list == &pick_list())
    static_cast<MirrorOf<TNode>&>(list).CopyAll();
  else if (root_ent() != nullptr && &list == &root_ent()->child_list)
    root_ent()->child_list.CopyAll();
  else
    list.Clear();
}

inline void TNode::AddList(WrapperList& list) {
  // Appends the engine's newest child without wrapping unwrapped items; the flag is true only when
  // this node is the root.
  if (&list == &child_list)
    child_list.AddNext(Unwrapped::kLeaveOut, this == root_ent().get());
  else if (root_ent() != nullptr && &list == &root_ent()->child_list)
    root_ent()->child_list.AddNext(Unwrapped::kLeaveOut, true);
}

// The entity mirror uses AddNext's defaults, while the animate and pick mirrors pass kLeaveOut and
// true.
inline void TNode::AddList_(WrapperList& list) {
  if (&list == &entity_list()) entity_list().AddNext();
  if (&list == &animate_list()) animate_list().AddNext(Unwrapped::kLeaveOut, true);
  if (&list == &pick_list()) pick_list().AddNext(Unwrapped::kLeaveOut, true);
}

// The engine list changes first and the mirror second, so AddNext finds the new item; lists other
// than the two child mirrors and the entity and animate mirrors are ignored.
inline void TNode::EntityListAdd(WrapperList& list, const Ref<TNode>& obj) {
  Entity* e = entity();
  if (e == nullptr) return;
  if (&list == &child_list || (root_ent() != nullptr && &list == &root_ent()->child_list)) {
    Entity* o = InstanceAs<Entity>(obj);
    // An obj without an engine instance changes nothing, neither the engine nor the mirror.
    if (o == nullptr) return;
    // Adds to the entity whose child list this mirror follows: this node's own, or the root's.
    qvEntityListAdd(&list == &child_list ? e : root_ent()->entity(), 2, o);
    AddList(list);
  } else if (&list == &entity_list() || &list == &animate_list()) {
    // The engine list number follows the mirror: 1 for entity_list, 26 for animate_list.
    qvGlobalEntityListAdd(&list == &entity_list() ? 1 : 26, e);
    AddList_(list);
  }
}

// RemoveWith runs the engine removal inside the mirror's own removal, so both drop the item
// together.
inline void TNode::EntityListRemove(WrapperList& list, const Ref<TNode>& obj) {
  Entity* e = entity();
  if (e == nullptr) return;
  if (&list == &child_list) {
    Entity* o = InstanceAs<Entity>(obj);
    if (o == nullptr) return;
    child_list.RemoveWith(obj.get(), [&] { qvEntityListRemove(e, 2, o); });
  } else if (root_ent() != nullptr && &list == &root_ent()->child_list) {
    // In the root's child mirror the removed item is this node itself, and obj is not used.
    root_ent()->child_list.RemoveWith(this,
                                      [&] { qvEntityListRemove(root_ent()->entity(), 2, e); });
  } else if (&list == &entity_list() || &list == &animate_list()) {
    auto& mirror = static_cast<MirrorOf<TNode>&>(list);
    mirror.RemoveWith(this, [&] { qvGlobalEntityListRemove(&list == &entity_list() ? 1 : 26, e); });
  }
}

// A nonzero mode sets the engine first and then appends to the pick mirror; mode 0 takes the node
// out of that mirror with the engine reset inside the removal.
inline void TNode::EntityPickMode(int mode) {
  Entity* e = entity();
  if (e == nullptr) return;
  if (mode != 0) {
    qvEntityPickMode(e, mode, 0);
    AddList_(pick_list());
  } else {
    pick_list().RemoveWith(this, [&] { qvEntityPickMode(e, 0, 0); });
  }
}

// Leaves the old place first: the old parent's child mirror, or the root's when there is no
// parent, and then attaches through AddParent.
inline void TNode::SetParent(const Ref<TNode>& new_parent) {
  if (Ref<TNode> old = parent.lock()) {
    old->EntityListRemove(old->child_list, RefTo(this));
    parent.reset();
  } else if (root_ent() != nullptr) {
    root_ent()->EntityListRemove(root_ent()->child_list, RefTo(this));
  }
  AddParent(new_parent);
}

inline void TNode::AddParent(const Ref<TNode>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return;
  // Reads the parent back from the engine below instead of trusting new_parent, so parent holds
  // whatever wrapper the engine reports.
  qvEntityAddParent(e, InstanceAs<Entity>(new_parent));
  Ref<TNode> p = ExistingWrapper<TNode>(qvEntityParentObj(e, 3));
  parent = p;
  // Whichever child mirror now holds the entity, the parent's or else the root's, is copied again.
  if (p != nullptr)
    p->CopyList(p->child_list);
  else if (root_ent() != nullptr)
    root_ent()->CopyList(root_ent()->child_list);
}

// Depth first: a node's children are marked before its matrix and the node itself, and the seen
// set makes each entity visited once even when two walks meet it.
inline void MarkSubtreeOnce(Entity* e, std::unordered_set<Entity*>& seen) {
  // insert returns false in second when the entity is already in the set.
  if (!seen.insert(e).second) return;
  const std::int32_t n = qvEntityListSize(e, 2);
  std::int32_t cursor = 0;
  // The engine call moves cursor on, so one cursor walks all n children in order.
  for (std::int32_t i = 0; i < n; ++i) MarkSubtreeOnce(qvEntityListItem(e, 2, &cursor), seen);
  MarkFreed(qvEntityMatrixObj(e, 4));
  MarkFreed(e);
}

inline void TNode::MarkSubtree(Entity* e) {
  std::unordered_set<Entity*> seen;
  MarkSubtreeOnce(e, seen);
}

// Returns at once when the node is already freed or has no engine entity; exists drops to 0 before
// any work, so nested calls on the same node stop at this guard.
inline void TNode::FreeEntity() {
  Entity* e = entity();
  if (exists == 0 || e == nullptr) return;
  exists = 0;
  // Keeps this wrapper alive while the mirror removals below let go of their references.
  const Ref<TNode> keep = RefTo(this);
  // The mirror removals and the engine's free as one run of paired removals.
  const Ref<TNode> holder = parent.lock();
  MirrorOf<TNode>* siblings = holder != nullptr ? &holder->child_list
                              : root_ent() != nullptr ? &root_ent()->child_list
                                                      : nullptr;
  // The entity mirror, the pick mirror and the sibling mirror, if there is one, all open a removal
  // run together and close it only after the engine free.
  std::vector<MirrorOf<TNode>*> runs = {&entity_list(), &pick_list()};
  if (siblings != nullptr) runs.push_back(siblings);
  for (MirrorOf<TNode>* m : runs) m->BeginRemovals();
  FreeEntityList();
  // Marked before qvFreeEntity, because the walk reads the engine's child lists and matrices,
  // which are gone after the free.
  MarkSubtree(e);
  qvFreeEntity(e);
  for (MirrorOf<TNode>* m : runs) m->EndRemovals();
}

// The wrapper-side part of a free: the matrix, each mirror entry and the whole child subtree,
// without the engine call.
inline void TNode::FreeEntityList() {
  if (mat != nullptr) {
    TMatrix::FreeObject(InstanceAs<Matrix>(mat));
    mat.reset();
  }
  // Read while the engine entity still exists; only a node whose pick mode was nonzero is taken
  // out of the pick mirror.
  const bool pickable = pick_mode != nullptr && *pick_mode != 0;
  entity_list().RemovePaired(this, true);
  if (pickable) pick_list().RemovePaired(this, true);
  // A parentless node leaves the root's child mirror only when that mirror actually contains it.
  if (Ref<TNode> p = parent.lock())
    p->child_list.RemovePaired(this, true);
  else if (root_ent() != nullptr && root_ent()->child_list.Contains(this))
    root_ent()->child_list.RemovePaired(this, true);
  // Iterates a snapshot because each child's own call removes it from this very mirror through its
  // parent link; children already marked as not existing are skipped.
  for (const Ref<TNode>& child : child_list.Snapshot()) {
    if (child->exists != 1) continue;
    child->exists = 0;
    child->FreeEntityList();
  }
  child_list.Clear();
  child_list.cursor = 0;
  // Removes the family entry for this instance only while it still maps to this wrapper.
  Family().EraseIf(instance, this);
}

// Makes a fresh wrapper world over an empty engine world: the mirrors empty,
// the family maps cleared and the root pivot wrapped anew.
inline void ResetWorld() {
  // Every wrapper of what the world clear frees is marked first.
  if (Entity* root = qvGlobalEntityObj(21, 15)) {
    // The root is put into seen at the start, so it is never marked; its children and each entity
    // of the global list are.
    std::unordered_set<Entity*> seen = {root};
    const std::int32_t n = qvEntityListSize(root, 2);
    std::int32_t cursor = 0;
    for (std::int32_t i = 0; i < n; ++i) MarkSubtreeOnce(qvEntityListItem(root, 2, &cursor), seen);
    // A second walk over the global entity list reaches entities that are not under the root; seen
    // stops any entity being marked twice.
    const std::int32_t all = qvGlobalListSize(12, 1);
    cursor = 0;
    for (std::int32_t i = 0; i < all; ++i) MarkSubtreeOnce(qvGlobalEntityListItem(12, 1, &cursor), seen);
  }
  for (MirrorOf<TNode>* m : {&TNode::entity_list(), &TNode::animate_list(), &TNode::pick_list()}) {
    m->Clear();
    m->cursor = 0;
  }
  // The pending queue and the root wrapper go before the family maps are cleared and the engine
  // world is emptied.
  TNode::pending_list().Clear();
  TNode::root_ent().reset();
  TNode::Family().Clear();
  TSurfaceNode::Family().Clear();
  qvClearWorld(1, 1, 1);
  // After the clear, the same global entity is wrapped again as a new pivot and becomes the root.
  TNode::root_ent() = TPivotNode::CreateObject(qvGlobalEntityObj(21, 15));
}

}  // namespace nodes
