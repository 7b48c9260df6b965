// Entity: the global lists, the hierarchy, its queries and the base part of
// freeing. Transforms are in entity_transform.cpp, appearance in
// entity_appearance.cpp; collision and pick settings in
// engine/collision/entity_collision.cpp, animation in
// engine/animation/entity_animation.cpp.
#include "engine/core/entity.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/collision_entries.h"
#include "engine/core/global.h"
#include "engine/core/release_entries.h"

EntityList Entity::entity_list{EntityListKind::kAll};
EntityList Entity::animate_list{EntityListKind::kAnimate};
float Entity::tformed_x = 0.0f;
float Entity::tformed_y = 0.0f;
float Entity::tformed_z = 0.0f;

// ---- Walk scratch stacks --------------------------------------------------

namespace {

struct WalkPool {
  std::vector<std::unique_ptr<std::vector<Entity*>>> stacks;
  std::size_t depth = 0;
};

WalkPool& Pool() {
  static WalkPool pool;
  return pool;
}

}  // namespace

EntityWalk::EntityWalk() {
  WalkPool& pool = Pool();
  if (pool.depth == pool.stacks.size())
    pool.stacks.push_back(std::make_unique<std::vector<Entity*>>());
  stack_ = pool.stacks[pool.depth++].get();
  stack_->clear();
}

EntityWalk::~EntityWalk() {
  stack_->clear();
  --Pool().depth;
}

// ---- Construction and destruction ----------------------------------------

Entity::~Entity() {
  // FreeEntity has normally emptied all of this already; whatever is left
  // (an entity destroyed without it) is taken out here, so that no list and
  // no child is left pointing at this object.
  for (Entity* child : child_list) child->parent = nullptr;
  child_list.clear();
  entity_list.Remove(this);
  animate_list.Remove(this);
  for (EntityListLink& link : list_links)
    if (link.owner != nullptr) const_cast<EntityList*>(link.owner)->Remove(this);
  for (int kind = 0; kind < static_cast<int>(EntityListKind::kCount); ++kind)
    EntityList::RemoveStrays(this, static_cast<EntityListKind>(kind));
  ClearCollisionRecords();
}

void Entity::Update() {}
void Entity::Render() {}
ColTree* Entity::CollisionTree(const CollisionSweep& /*sweep*/) { return nullptr; }

// ---- Hierarchy -------------------------------------------------------------

void Entity::AddParent(Entity* parent_ent) {
  parent = parent_ent;
  if (parent_ent != nullptr) {
    mat = parent_ent->mat;
    parent_ent->child_list.push_back(this);
  } else if (Global::root_ent != nullptr) {
    Global::root_ent->child_list.push_back(this);
  }
}

void Entity::LeaveParent() {
  // The link knows which child list the entity stands in: its parent's, or
  // the root entity's when it has none.
  EntityListLink& link = list_links[static_cast<int>(EntityListKind::kChildren)];
  if (link.owner != nullptr) {
    const_cast<EntityList*>(link.owner)->Remove(this);
  } else if (link.stray > 0) {
    if (parent != nullptr) parent->child_list.Remove(this);
    if (Global::root_ent != nullptr) Global::root_ent->child_list.Remove(this);
  }
}

Entity* Entity::GetParent() { return parent; }

int Entity::CountChildren() { return static_cast<int>(child_list.size()); }

Entity* Entity::GetChild(int n) {
  if (n < 1 || static_cast<std::size_t>(n) > child_list.size()) return nullptr;
  return child_list.At(static_cast<std::size_t>(n) - 1);
}

Entity* Entity::FindChild(const std::string& child_name) {
  return FindDescendant([&](Entity* e) { return e->name == child_name; });
}

int Entity::CountAllChildren(int count) {
  ForDescendants([&](Entity*) { ++count; });
  return count;
}

Entity* Entity::GetChildFromAll(int n, int* counter, Entity* start) {
  Entity* s = start != nullptr ? start : this;
  return s->FindDescendant([&](Entity*) { return ++*counter == n; });
}

void Entity::VisitDescendants(VisitFn fn, Camera* camera) {
  for (Entity* e = this; e != nullptr; e = e->parent)
    if (e->hide == 1) return;
  // Every entity reached below is known to have visible ancestors, so only
  // its own flag decides whether the walk goes below it.
  EntityWalk walk;
  walk.PushChildren(this);
  std::vector<Entity*>& st = walk.stack();
  while (!st.empty()) {
    Entity* c = st.back();
    st.pop_back();
    fn(c, camera);
    if (c->hide != 1) walk.PushChildren(c);
  }
}

bool Entity::IsSelfOrDescendantOf(const Entity* ancestor) const {
  // Up the tree: through the parent links, and from an entity without a
  // parent that stands in the root entity's child list to the root.
  const Entity* root = Global::root_ent;
  for (const Entity* e = this; e != nullptr;) {
    if (e == ancestor) return true;
    if (e->parent != nullptr)
      e = e->parent;
    else if (root != nullptr && e != root && root->child_list.Contains(e))
      e = root;
    else
      e = nullptr;
  }
  return false;
}

void Entity::AddToEntityList() { entity_list.push_back(this); }

void Entity::EnterScene(Entity* parent_ent) {
  AddParent(parent_ent);
  AddToEntityList();
  if (parent_ent != nullptr) {
    mat = parent_ent->mat;
    UpdateMat(false);
  } else {
    UpdateMat(true);
  }
}

void Entity::CopyLocalTransformFrom(const Entity& source) {
  px = source.px;
  py = source.py;
  pz = source.pz;
  sx = source.sx;
  sy = source.sy;
  sz = source.sz;
  rx = source.rx;
  ry = source.ry;
  rz = source.rz;
  qw = source.qw;
  qx = source.qx;
  qy = source.qy;
  qz = source.qz;
}

void Entity::CopyShapeFrom(const Entity& source) {
  cull_radius = source.cull_radius;
  radius_x = source.radius_x;
  radius_y = source.radius_y;
  box_x = source.box_x;
  box_y = source.box_y;
  box_z = source.box_z;
  box_w = source.box_w;
  box_h = source.box_h;
  box_d = source.box_d;
  obscurer = source.obscurer;
}

void Entity::CopyBaseInto(Entity* copy, Entity* new_parent) {
  const std::vector<Entity*> children(child_list.begin(), child_list.end());
  for (Entity* child : children) child->CopyEntity(copy);
  CopyBaseFinish(copy, new_parent);
}

bool Entity::CopiesInSteps() const { return false; }
void Entity::CopyStart(CopyJob& /*job*/) {}
void Entity::CopyFinish(CopyJob& /*job*/) {}

Entity* Entity::CopyTree(Entity* parent, bool deep) {
  // One frame per entity whose copy is under way: its job and the children
  // still to copy (taken when it starts, so that no copy joining the tree
  // changes what is walked).
  struct Frame {
    Entity* source;
    CopyJob job;
    std::vector<Entity*> children;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto start = [&stack](Entity* source, Entity* to_parent, bool deep_copy, bool refreshed_above) {
    CopyJob job;
    job.parent = to_parent;
    job.deep = deep_copy;
    job.refreshed_above = refreshed_above;
    source->CopyStart(job);
    if (job.copy == nullptr) return;
    stack.push_back(Frame{source, job, std::vector<Entity*>(source->child_list.begin(),
                                                            source->child_list.end())});
  };

  start(this, parent, deep, false);
  Entity* result = nullptr;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      Entity* child = top.children[top.next++];
      // `top` may move once a frame is pushed: read it first.
      Entity* under = top.job.copy;
      const bool child_deep = top.job.deep;
      const bool refreshed = top.job.refreshes_subtree || top.job.refreshed_above;
      if (child->CopiesInSteps()) {
        start(child, under, child_deep, refreshed);
      } else {
        child->CopyEntity(under);
        top.job.bones = -1;
      }
      continue;
    }
    Frame done = std::move(top);
    stack.pop_back();
    done.source->CopyFinish(done.job);
    result = done.job.copy;
    if (!stack.empty()) {
      int& total = stack.back().job.bones;
      total = (total < 0 || done.job.bones < 0) ? -1 : total + done.job.bones;
    }
  }
  return result;
}

void Entity::TakeCollisionListsFrom(const Entity* source) {
  collision_type = source->collision_type;
  pick_mode = source->pick_mode;
  if (CollisionEntries::enter_lists != nullptr) CollisionEntries::enter_lists(this);
}

void Entity::ClearCollisionRecords() {
  if (CollisionEntries::drop_records != nullptr) CollisionEntries::drop_records(this);
}

void Entity::CopyBaseFinish(Entity* copy, Entity* new_parent) {
  copy->AddParent(new_parent);
  copy->AddToEntityList();
  copy->TakeCollisionListsFrom(this);

  copy->mat = mat;
  if (new_parent != nullptr) copy->mat.Multiply2(new_parent->mat);
  copy->CopyLocalTransformFrom(*this);
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->CopyShapeFrom(*this);
  copy->hide = 0;
}

// ---- Freeing ---------------------------------------------------------------

namespace {

// Freeing goes down the tree through each child's own FreeEntity. Below this
// depth the children of an entity are not freed at once but detached and
// queued, and the outermost FreeEntity frees them afterwards, so a very deep
// tree cannot exhaust the call stack.
constexpr int kMaxFreeDepth = 256;
int free_depth = 0;
std::vector<Entity*>& DeferredFrees() {
  static std::vector<Entity*> deferred;
  return deferred;
}

}  // namespace

void Entity::FreeEntity() {
  // Take the entity out of every list that can name it: every occurrence,
  // whatever its flags say (the flat layer can add to the lists and write
  // the flags directly).
  entity_list.Remove(this);
  animate_list.Remove(this);
  if (anim_list != 0) {
    anim_list = 0;
    anim_update = 0;
  }
  LeaveParent();
  // The flat layer can append an entity to child lists other than its
  // parent's; the link counts those occurrences, and the lists that took one
  // are known wherever they are (whether or not the entity that holds one is
  // still listed, or is being freed itself), so none keeps a freed entity.
  EntityList::RemoveStrays(this, EntityListKind::kChildren);
  // The collision lists, picking and stencil masks forget it.
  EntityReleased(this);

  // Children, in list order, each with its own subtree.
  ++free_depth;
  if (free_depth <= kMaxFreeDepth) {
    while (!child_list.empty()) {
      // Out of this list first: an entry the flat layer lent from another
      // parent is not taken out by the child's own free, which searches only
      // the child lists of listed entities (and this one left the list above).
      Entity* child = child_list.front();
      child_list.Remove(child);
      child->FreeEntity();
    }
  } else {
    while (!child_list.empty()) {
      Entity* child = child_list.front();
      child_list.Remove(child);
      child->parent = nullptr;
      DeferredFrees().push_back(child);
    }
  }
  --free_depth;
  if (free_depth == 0) {
    std::vector<Entity*>& deferred = DeferredFrees();
    for (std::size_t i = 0; i < deferred.size(); ++i) {
      ++free_depth;
      deferred[i]->FreeEntity();
      --free_depth;
    }
    deferred.clear();
    EntityFreeingDone();
  }
}
