// TEntity: binding, the list mirrors, freeing, parents, animation
// bookkeeping, pick mode and the dump. The plain forwarders are in
// entity_operations.cpp, the brush field in entity_brush.cpp.
#include "wrapper/scene/entity.h"

#include <functional>
#include <unordered_set>
#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/scene/world_state.h"

namespace quarvel {

const EngineCollection kEntityChildren = {
    [](void* e) { return qvEntityListSize(static_cast<Entity*>(e), qv::Entity::child_list); },
    [](void* e, std::int32_t* c) -> void* {
      return qvEntityListItem(static_cast<Entity*>(e), qv::Entity::child_list, c);
    },
    [](void* e) { return qvEntityListChanges(static_cast<Entity*>(e), qv::Entity::child_list); }};

namespace {

template <int kClass, int kList>
const EngineCollection kGlobalEntities = {
    [](void*) { return qvGlobalListSize(kClass, kList); },
    [](void*, std::int32_t* c) -> void* { return qvGlobalEntityListItem(kClass, kList, c); },
    [](void*) { return qvGlobalListChanges(kClass, kList); }};

const MemberTable<TEntity, Entity>& EntityMembers() {
  static const MemberTable<TEntity, Entity> table(qvEntityMemberPlace, {
      {&TEntity::px, qvEntityFloatPtr, qv::Entity::px},
      {&TEntity::py, qvEntityFloatPtr, qv::Entity::py},
      {&TEntity::pz, qvEntityFloatPtr, qv::Entity::pz},
      {&TEntity::sx, qvEntityFloatPtr, qv::Entity::sx},
      {&TEntity::sy, qvEntityFloatPtr, qv::Entity::sy},
      {&TEntity::sz, qvEntityFloatPtr, qv::Entity::sz},
      {&TEntity::rx, qvEntityFloatPtr, qv::Entity::rx},
      {&TEntity::ry, qvEntityFloatPtr, qv::Entity::ry},
      {&TEntity::rz, qvEntityFloatPtr, qv::Entity::rz},
      {&TEntity::qw, qvEntityFloatPtr, qv::Entity::qw},
      {&TEntity::qx, qvEntityFloatPtr, qv::Entity::qx},
      {&TEntity::qy, qvEntityFloatPtr, qv::Entity::qy},
      {&TEntity::qz, qvEntityFloatPtr, qv::Entity::qz},
      {&TEntity::order, qvEntityIntPtr, qv::Entity::order},
      {&TEntity::alpha_order, qvEntityFloatPtr, qv::Entity::alpha_order},
      {&TEntity::hide, qvEntityIntPtr, qv::Entity::hide},
      {&TEntity::cull_radius, qvEntityFloatPtr, qv::Entity::cull_radius},
      {&TEntity::name, qvEntityString, qvEntitySetString, qv::Entity::name},
      {&TEntity::class_name, qvEntityString, qvEntitySetString, qv::Entity::class_name},
      {&TEntity::anim, qvEntityIntPtr, qv::Entity::anim},
      {&TEntity::anim_render, qvEntityIntPtr, qv::Entity::anim_render},
      {&TEntity::anim_mode, qvEntityIntPtr, qv::Entity::anim_mode},
      {&TEntity::anim_time, qvEntityFloatPtr, qv::Entity::anim_time},
      {&TEntity::anim_speed, qvEntityFloatPtr, qv::Entity::anim_speed},
      {&TEntity::anim_seq, qvEntityIntPtr, qv::Entity::anim_seq},
      {&TEntity::anim_trans, qvEntityIntPtr, qv::Entity::anim_trans},
      {&TEntity::anim_dir, qvEntityIntPtr, qv::Entity::anim_dir},
      {&TEntity::anim_seqs_first, qvEntityIntPtr, qv::Entity::anim_seqs_first},
      {&TEntity::anim_seqs_last, qvEntityIntPtr, qv::Entity::anim_seqs_last},
      {&TEntity::no_seqs, qvEntityIntPtr, qv::Entity::no_seqs},
      {&TEntity::anim_update, qvEntityIntPtr, qv::Entity::anim_update},
      {&TEntity::anim_list, qvEntityIntPtr, qv::Entity::anim_list},
      {&TEntity::collision_type, qvEntityIntPtr, qv::Entity::collision_type},
      {&TEntity::radius_x, qvEntityFloatPtr, qv::Entity::radius_x},
      {&TEntity::radius_y, qvEntityFloatPtr, qv::Entity::radius_y},
      {&TEntity::box_x, qvEntityFloatPtr, qv::Entity::box_x},
      {&TEntity::box_y, qvEntityFloatPtr, qv::Entity::box_y},
      {&TEntity::box_z, qvEntityFloatPtr, qv::Entity::box_z},
      {&TEntity::box_w, qvEntityFloatPtr, qv::Entity::box_w},
      {&TEntity::box_h, qvEntityFloatPtr, qv::Entity::box_h},
      {&TEntity::box_d, qvEntityFloatPtr, qv::Entity::box_d},
      {&TEntity::no_collisions, qvEntityIntPtr, qv::Entity::no_collisions},
      {&TEntity::pick_mode, qvEntityIntPtr, qv::Entity::pick_mode},
      {&TEntity::obscurer, qvEntityIntPtr, qv::Entity::obscurer},
  });
  return table;
}

// Every wrapper made for the address that is still alive (the family map
// holds only the last one; the application may hold earlier ones).
std::vector<Ref<Wrapper>> WrappersOf(const void* address) {
  return AddressRegistry::Get().WrappersAt(address);
}

// Takes every occurrence of the wrappers out of the mirror and answers how
// many there were.
int TakeOut(WrapperList& mirror, const std::vector<Ref<Wrapper>>& wrappers) {
  int taken = 0;
  for (const Ref<Wrapper>& w : wrappers)
    while (mirror.RemoveFirst(w.get())) ++taken;
  return taken;
}

// The walk of one FreeEntityList call over the wrapped descendants: the
// entities still to visit, the one being visited, and the walk it runs
// within (a kind's override may free other entities, with walks of their own).
struct SubtreeWalk {
  static inline SubtreeWalk* current = nullptr;
  std::vector<Ref<TEntity>> stack;
  const TEntity* visiting = nullptr;
  SubtreeWalk* outer = current;

  SubtreeWalk() { current = this; }
  ~SubtreeWalk() { current = outer; }
  SubtreeWalk(const SubtreeWalk&) = delete;
  SubtreeWalk& operator=(const SubtreeWalk&) = delete;

  // Children in list order: the first is visited first.
  void Push(std::vector<Ref<TEntity>>&& children) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
  }
  void Run() {
    while (!stack.empty()) {
      const Ref<TEntity> child = std::move(stack.back());
      stack.pop_back();
      if (child->exists != 1) continue;
      child->exists = 0;
      visiting = child.get();
      child->FreeEntityList();
      visiting = nullptr;
    }
  }
};

// The sprites of a batch, which the free of their batch mesh frees first
// although they are not its children; none for any other entity.
std::vector<Entity*> BatchSprites(Entity* e) {
  auto* batch = dynamic_cast<BatchSpriteMesh*>(e);
  const std::int32_t n =
      batch != nullptr ? qvBatchSpriteMeshListSize(batch, qv::BatchSpriteMesh::sprite_list) : 0;
  if (n <= 0) return {};
  std::vector<BatchSprite*> sprites(static_cast<std::size_t>(n));
  sprites.resize(static_cast<std::size_t>(
      qvBatchSpriteMeshListCopy(batch, qv::BatchSpriteMesh::sprite_list, sprites.data(), n)));
  return std::vector<Entity*>(sprites.begin(), sprites.end());
}

// The engine entity and every entity below it, each once, parents first
// (child lists in order; an entity lent into another's child list is
// reached there too, as the engine's free reaches it; a batch mesh's
// sprites, with their own subtrees, count as below it).
std::vector<Entity*> Subtree(Entity* top) {
  std::vector<Entity*> out;
  std::unordered_set<Entity*> seen;
  std::vector<Entity*> stack = {top};
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    if (e == nullptr || !seen.insert(e).second) continue;
    out.push_back(e);
    const std::int32_t n = qvEntityListSize(e, qv::Entity::child_list);
    std::vector<Entity*> children;
    children.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    std::int32_t cursor = 0;
    for (std::int32_t i = 0; i < n; ++i)
      children.push_back(qvEntityListItem(e, qv::Entity::child_list, &cursor));
    const std::vector<Entity*> sprites = BatchSprites(e);
    children.insert(children.begin(), sprites.begin(), sprites.end());
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace

int TEntity::TakeOutWrappersOf(WrapperList& mirror, const void* address) {
  return TakeOut(mirror, WrappersOf(address));
}

MirrorOf<TEntity>* RootChildList() {
  const Ref<TPivot>& root = TWorldState::root_ent();
  return root != nullptr ? &root->child_list : nullptr;
}

TEntity::TEntity() { LogNew("TEntity"); }

TEntity::~TEntity() { LogDel("TEntity"); }

FamilyMap& TEntity::Family() {
  static FamilyMap& map = FamilyMap::Of("entity_map");
  return map;
}

MirrorOf<TEntity>& TEntity::entity_list() {
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TEntity>(
                               kGlobalEntities<qv::Entity::kClass, qv::Entity::entity_list>),
                           MirrorGroup::kEntities);
  return *m;
}

MirrorOf<TEntity>& TEntity::animate_list() {
  static auto* m =
      RegisterGlobalMirror(new MirrorOf<TEntity>(
                               kGlobalEntities<qv::Entity::kClass, qv::Entity::animate_list>),
                           MirrorGroup::kEntities);
  return *m;
}

PendingList<TEntity>& TEntity::pending_list() {
  static auto* p = new PendingList<TEntity>();
  return *p;
}

void TEntity::InitGlobals() {
  tformed_x = qvGlobalFloatPtr(qv::Entity::kClass, qv::Entity::tformed_x);
  tformed_y = qvGlobalFloatPtr(qv::Entity::kClass, qv::Entity::tformed_y);
  tformed_z = qvGlobalFloatPtr(qv::Entity::kClass, qv::Entity::tformed_z);
}

// ---- Binding ----------------------------------------------------------------------

namespace {

// The binding runs open and the global copies asked for within them.
struct OwedCopies {
  int runs = 0;
  bool entity_list = false;
  bool root = false;
} owed;

}  // namespace

TEntity::BindingRun::BindingRun() { ++owed.runs; }

TEntity::BindingRun::~BindingRun() {
  if (--owed.runs > 0) return;
  const OwedCopies now = owed;
  owed.entity_list = owed.root = false;
  if (now.entity_list) CopyList_(entity_list());
  if (now.root)
    if (MirrorOf<TEntity>* root = RootChildList()) CopyList_(*root);
}

void TEntity::InitFields() {
  Entity* e = entity();
  if (e == nullptr) return;
  CopyList(child_list);
  EntityMembers().Bind(*this, e);
  const Ref<TEntity> p = Existing(qvEntityParentObj(e, qv::Entity::parent));
  parent = p;
  if (p != nullptr) p->CopyList(p->child_list);
  mat.Bind(qvEntityMatrixObj(e, qv::Entity::mat));
  rotmat.Bind(qvEntityMatrixObj(e, qv::Entity::rotmat));
  BindBrush();
  if (owed.runs > 0) {
    owed.entity_list = true;
    if (p == nullptr) owed.root = true;
  } else {
    CopyList_(entity_list());
    if (p == nullptr)
      if (MirrorOf<TEntity>* root = RootChildList()) CopyList_(*root);
  }
  exists = 1;
}

void TEntity::ReleaseFields() {
  EntityMembers().Clear(*this);
  parent.reset();
  mat.reset();
  rotmat.reset();
  brush.reset();
  child_list.Clear();
  child_list.cursor = 0;
}

std::string TEntity::GetString(const char* member) const {
  return EntityMembers().GetString(*this, entity(), member);
}

void TEntity::SetString(const char* member, const std::string& text) {
  EntityMembers().SetString(*this, entity(), member, text);
}

void TEntity::FetchSeqArrays() {
  if (Entity* e = entity()) {
    anim_seqs_first = qvEntityIntPtr(e, qv::Entity::anim_seqs_first);
    anim_seqs_last = qvEntityIntPtr(e, qv::Entity::anim_seqs_last);
  }
}

// ---- Mirrors ----------------------------------------------------------------------

void TEntity::CopyList(WrapperList& list) {
  if (&list != &child_list) {
    list.Clear();
    return;
  }
  if (child_list.CopyAll() > 0) pending_list().Add(RefTo(this));
  pending_list().Retry();
}

void TEntity::CopyList_(WrapperList& list) {
  MirrorOf<TEntity>* root = RootChildList();
  if (&list == &entity_list() || &list == &animate_list() || (root != nullptr && &list == root))
    static_cast<MirrorOf<TEntity>&>(list).CopyAll();
  else
    list.Clear();
}

void TEntity::AddList(WrapperList& list) {
  MirrorOf<TEntity>* root = RootChildList();
  if (&list == &child_list)
    child_list.AddNext(Unwrapped::kLeaveOut, root == &child_list);
  else if (root != nullptr && &list == root)
    root->AddNext(Unwrapped::kLeaveOut, true);
}

void TEntity::AddList_(WrapperList& list) {
  if (&list == &entity_list()) entity_list().AddNext();
  if (&list == &animate_list()) animate_list().AddNext(Unwrapped::kLeaveOut, true);
}

void TEntity::EntityListAdd(WrapperList& list, const Ref<TEntity>& obj) {
  Entity* e = entity();
  if (e == nullptr) return;
  MirrorOf<TEntity>* root = RootChildList();
  if (&list == &child_list || (root != nullptr && &list == root)) {
    Entity* o = InstanceAs<Entity>(obj);
    if (o == nullptr) return;
    qvEntityListAdd(&list == &child_list ? e : TWorldState::root_ent()->entity(),
                    qv::Entity::child_list, o);
    AddList(list);
  } else if (&list == &entity_list() || &list == &animate_list()) {
    qvGlobalEntityListAdd(
        &list == &entity_list() ? qv::Entity::entity_list : qv::Entity::animate_list, e);
    AddList_(list);
  }
}

void TEntity::EntityListRemove(WrapperList& list, const Ref<TEntity>& obj) {
  Entity* e = entity();
  if (e == nullptr) return;
  MirrorOf<TEntity>* root = RootChildList();
  if (&list == &child_list) {
    Entity* o = InstanceAs<Entity>(obj);
    if (o == nullptr) return;
    child_list.RemoveWith(obj.get(), [&] { qvEntityListRemove(e, qv::Entity::child_list, o); });
  } else if (root != nullptr && &list == root) {
    Entity* root_entity = TWorldState::root_ent()->entity();
    if (root_entity == nullptr) return;
    root->RemoveWith(this, [&] { qvEntityListRemove(root_entity, qv::Entity::child_list, e); });
  } else if (&list == &entity_list() || &list == &animate_list()) {
    const int list_no =
        &list == &entity_list() ? qv::Entity::entity_list : qv::Entity::animate_list;
    static_cast<MirrorOf<TEntity>&>(list).RemoveWith(this, [&] { qvGlobalEntityListRemove(list_no, e); });
  }
}

// ---- Freeing ----------------------------------------------------------------------

void TEntity::FreeEntity() {
  Entity* e = entity();
  if (exists == 0 || e == nullptr) return;
  exists = 0;
  const Ref<TEntity> keep = RefTo(this);
  // The entity mirrors the free can shorten (mirror_registry.h).
  MirrorCursors cursors(MirrorGroup::kEntities);
  if (MirrorOf<TEntity>* root = RootChildList()) cursors.Note(*root);
  // The global list and the list the entity stands in lose it here first and
  // in the engine's free below: as one run of paired removals, so that they
  // stay in step for the next creation.
  const Ref<TEntity> holder = parent.lock();
  MirrorOf<TEntity>* siblings = holder != nullptr ? &holder->child_list : RootChildList();
  entity_list().BeginRemovals();
  if (siblings != nullptr) siblings->BeginRemovals();
  FreeEntityList();
  // The engine frees the whole subtree. Wrapped entities below it that the
  // child mirrors did not reach (below an entity that has no wrapper) are
  // released too, and then every wrapper of a freed engine object, entity
  // or embedded matrix and brush, is marked freed.
  const std::vector<Entity*> subtree = Subtree(e);
  for (Entity* d : subtree) {
    if (d == e) continue;
    const Ref<TEntity> w = Existing(d);
    if (w == nullptr || w->exists != 1) continue;
    w->exists = 0;
    w->FreeEntityList();
  }
  ReleaseKindParts(subtree);
  for (Entity* d : subtree) {
    MarkFreed(qvEntityMatrixObj(d, qv::Entity::mat));
    MarkFreed(qvEntityMatrixObj(d, qv::Entity::rotmat));
    MarkFreed(qvEntityBrushObj(d, qv::Entity::brush));
    MarkFreed(d);
  }
  qvFreeEntity(e);
  cursors.Resync();
  if (siblings != nullptr) siblings->EndRemovals();
  entity_list().EndRemovals();
}

void TEntity::FreeEntityList() {
  const Ref<TEntity> keep = RefTo(this);
  // Every wrapper of this entity goes, not only the receiver.
  const std::vector<Ref<Wrapper>> same = WrappersOf(instance);
  for (const Ref<Wrapper>& w : same) w->exists = 0;

  // The embedded matrices and brush leave their maps.
  if (Entity* e = entity()) {
    TMatrix::FreeObject(qvEntityMatrixObj(e, qv::Entity::mat));
    TMatrix::FreeObject(qvEntityMatrixObj(e, qv::Entity::rotmat));
    FamilyMap::Of("brush_map").Erase(qvEntityBrushObj(e, qv::Entity::brush));
  }
  mat.reset();
  rotmat.reset();
  brush.reset();

  // A cursor goes down by the engine elements the mirror had consumed and
  // the engine is about to lose: the listed occurrences, or for the
  // animation and pick lists what the engine's flags say.
  entity_list().TakeOutAhead(instance, same);
  const bool animated = anim_list != nullptr && *anim_list != 0;
  TakeOut(animate_list(), same);
  if (animated) --animate_list().cursor;
  const bool pickable = pick_mode != nullptr && *pick_mode != 0;
  TakeOut(TPick::pick_list(), same);
  if (pickable) --TPick::pick_list().cursor;
  if (const Ref<TEntity> p = parent.lock()) {
    p->child_list.TakeOutAhead(instance, same);
  } else if (MirrorOf<TEntity>* root = RootChildList()) {
    root->TakeOutAhead(instance, same);
  }
  TakeOut(pending_list(), same);
  for (const Ref<Wrapper>& w : same)
    if (TPick::picked_ent().get() == w.get()) TPick::picked_ent().reset();

  std::vector<Ref<TEntity>> children = child_list.Snapshot();
  child_list.Clear();
  child_list.cursor = 0;
  for (const Ref<Wrapper>& w : same) Family().EraseIf(instance, w.get());

  // The children are visited through an explicit stack, so a chain of any
  // depth takes no call frames per level. A child visited by a walk hands
  // its own children to that walk (its kind's override runs first and then
  // reaches this point); any other call starts a walk of its own.
  if (SubtreeWalk* walk = SubtreeWalk::current; walk != nullptr && walk->visiting == this) {
    walk->visiting = nullptr;
    walk->Push(std::move(children));
    return;
  }
  SubtreeWalk walk;
  walk.Push(std::move(children));
  walk.Run();
}

// ---- Parents ------------------------------------------------------------------------

void TEntity::SetParent(const Ref<TEntity>& new_parent) {
  if (entity() == nullptr) return;
  if (const Ref<TEntity> old = parent.lock()) {
    old->EntityListRemove(old->child_list, RefTo(this));
    parent.reset();
  } else if (MirrorOf<TEntity>* root = RootChildList()) {
    TWorldState::root_ent()->EntityListRemove(*root, RefTo(this));
  }
  AddParent(new_parent);
}

void TEntity::AddParent(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return;
  qvEntityAddParent(e, InstanceAs<Entity>(new_parent));
  const Ref<TEntity> p = Existing(qvEntityParentObj(e, qv::Entity::parent));
  parent = p;
  if (p != nullptr)
    p->CopyList(p->child_list);
  else if (MirrorOf<TEntity>* root = RootChildList())
    TWorldState::root_ent()->CopyList(*root);
}

void TEntity::EntityParent(const Ref<TEntity>& new_parent, int global) {
  Entity* e = entity();
  if (e == nullptr) return;
  const Ref<TEntity> old = parent.lock();
  const Ref<TPivot>& root = TWorldState::root_ent();
  // The entity's wrappers leave the old side's mirror with the engine's
  // removal, as a run of paired removals: the mirror stays in step and its
  // copy below reads nothing again.
  MirrorOf<TEntity>* old_side = old != nullptr ? &old->child_list : root != nullptr ? &root->child_list : nullptr;
  if (old_side != nullptr) {
    old_side->BeginRemovals();
    old_side->TakeOutAhead(instance, WrappersOf(instance));
  }
  qvEntityParent(e, InstanceAs<Entity>(new_parent), global);
  if (old_side != nullptr) old_side->EndRemovals();
  const Ref<TEntity> p = Existing(qvEntityParentObj(e, qv::Entity::parent));
  parent = p;
  // Both child lists changed: their mirrors are brought up to date, so that
  // freeing either parent releases the right wrappers.
  for (const Ref<TEntity>& side : {old, p}) {
    if (side != nullptr)
      side->CopyList(side->child_list);
    else if (root != nullptr)
      root->CopyList(root->child_list);
  }
}

Ref<TEntity> TEntity::GetParent() {
  Entity* e = entity();
  return e != nullptr ? Existing(qvGetParent(e)) : nullptr;
}

void TEntity::ListParents(ListOf<TEntity>& list) {
  for (Ref<TEntity> p = GetParent(); p != nullptr; p = p->GetParent()) list.Append(p);
}

// ---- Animation ------------------------------------------------------------------------

int TEntity::AddAnimSeq(int length) {
  Entity* e = entity();
  if (e == nullptr) return 0;
  // The kind before the call decides which arrays a mesh fetches again.
  const int anim_before = anim != nullptr ? *anim : 0;
  const int result = qvAddAnimSeq(e, length);
  FetchSeqArrays();
  AnimArraysMoved(anim_before);
  return result;
}

int TEntity::LoadAnimSeq(const std::string& file) {
  Entity* e = entity();
  if (e == nullptr) return 0;
  const int anim_before = anim != nullptr ? *anim : 0;
  const int result = qvLoadAnimSeq(e, file.c_str());
  FetchSeqArrays();
  // The bones' key tables grew by the frames read.
  AnimArraysMoved(anim_before);
  return result;
}

int TEntity::ExtractAnimSeq(int first_frame, int last_frame, int sequence) {
  Entity* e = entity();
  if (e == nullptr) return 0;
  const int result = qvExtractAnimSeq(e, first_frame, last_frame, sequence);
  FetchSeqArrays();
  return result;
}

void TEntity::Animate(int mode, float speed, int sequence, int transition) {
  Entity* e = entity();
  if (e == nullptr) return;
  const bool listed_before = anim_list != nullptr && *anim_list != 0;
  qvAnimate(e, mode, speed, sequence, transition);
  // The engine appends the entity to its animated list once; the mirror
  // follows when it did (a sequence the entity lacks starts nothing).
  if (!listed_before && anim_list != nullptr && *anim_list != 0) {
    animate_list().Append(RefTo(this));
    ++animate_list().cursor;
  }
}

// ---- Pick mode, visibility, matrix ---------------------------------------------------

void TEntity::EntityPickMode(int mode, int obscurer_flag) {
  Entity* e = entity();
  if (e == nullptr) return;
  if (mode != 0) {
    // One single append per element the engine appended: none when the
    // entity was pickable already.
    const std::int32_t before = TPick::EngineSize();
    qvEntityPickMode(e, mode, obscurer_flag);
    TPick::AddListSince(before);
  } else {
    TPick::pick_list().RemoveWith(this, [&] { qvEntityPickMode(e, mode, obscurer_flag); });
  }
}

void TEntity::ShowEntity() {
  Entity* e = entity();
  if (e == nullptr) return;
  if (auto* cam = dynamic_cast<TCamera*>(this)) TWorldState::camera_in_use() = RefTo(cam);
  qvShowEntity(e);
}

float TEntity::GetMatElement(int row, int column) {
  if (row < 0 || row > 3 || column < 0 || column > 3) return 0.0f;
  if (entity() == nullptr || mat == nullptr || mat->grid == nullptr) return 0.0f;
  return mat->grid[row * 4 + column];
}

// ---- Dump ---------------------------------------------------------------------------

void TEntity::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Entity instance: ", *this);
  dump.Int("order", order);
  dump.Int("hide", hide);
  dump.Int("anim", anim);
  dump.Int("anim_render", anim_render);
  dump.Int("anim_mode", anim_mode);
  dump.Int("anim_seq", anim_seq);
  dump.Int("anim_trans", anim_trans);
  dump.Int("anim_dir", anim_dir);
  dump.Int("anim_seqs_first", anim_seqs_first);
  dump.Int("anim_seqs_last", anim_seqs_last);
  dump.Int("no_seqs", no_seqs);
  dump.Int("anim_update", anim_update);
  dump.Int("anim_list", anim_list);
  dump.Int("collision_type", collision_type);
  dump.Int("no_collisions", no_collisions);
  dump.Int("pick_mode", pick_mode);
  dump.Int("obscurer", obscurer);
  dump.Float("px", px);
  dump.Float("py", py);
  dump.Float("pz", pz);
  dump.Float("sx", sx);
  dump.Float("sy", sy);
  dump.Float("sz", sz);
  dump.Float("rx", rx);
  dump.Float("ry", ry);
  dump.Float("rz", rz);
  dump.Float("qw", qw);
  dump.Float("qx", qx);
  dump.Float("qy", qy);
  dump.Float("qz", qz);
  dump.Float("alpha_order", alpha_order);
  dump.Float("cull_radius", cull_radius);
  dump.Float("anim_time", anim_time);
  dump.Float("anim_speed", anim_speed);
  dump.Float("radius_x", radius_x);
  dump.Float("radius_y", radius_y);
  dump.Float("box_x", box_x);
  dump.Float("box_y", box_y);
  dump.Float("box_z", box_z);
  dump.Float("box_w", box_w);
  dump.Float("box_h", box_h);
  dump.Float("box_d", box_d);
  dump.Text("name", name, GetString(name));
  dump.Text("class_name", class_name, GetString(class_name));
  dump.Object("parent", parent.lock().get());
  dump.Object("mat", mat.get());
  dump.Object("rotmat", rotmat.get());
  dump.Object("brush", BrushWrapper());
  dump.Objects("child_list", child_list);
  dump.End();
}

}  // namespace quarvel
