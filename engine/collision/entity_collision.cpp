// Entity collision and pick settings: collision type (with membership in the
// per-type lists), radii and box, pick mode (with membership in the pick
// list), the reset of the collision history and the queries over the records
// of the last collision update; the collision entries of the entity code
// (entering a copy's lists, dropping records), and forgetting freed entities.
#include <cstddef>
#include <vector>

#include "engine/collision/collision_data.h"
#include "engine/collision/collision_entries.h"
#include "engine/collision/entity_hold.h"
#include "engine/collision/pick.h"
#include "engine/core/collision_entries.h"
#include "engine/core/entity.h"

namespace {

constexpr int kTypeKind = static_cast<int>(EntityListKind::kCollisionType);

// Takes the entity out of whichever collision-type list it stands in.
void LeaveTypeLists(Entity* e) {
  EntityListLink& link = e->list_links[kTypeKind];
  if (link.owner != nullptr) const_cast<EntityList*>(link.owner)->Remove(e);
  if (link.stray > 0)
    for (int t = 0; t < CollisionTypes::kCount; ++t) CollisionTypes::List(t)->Remove(e);
}

// Sets the type of one entity (0..99): its place in the type lists, the
// start of its next sweep and the type itself.
void SetType(Entity* e, int type) {
  // Membership follows the type: listed once, in the list of that type
  // (collision_type may have been written from outside, so the entity's own
  // link decides where it stands).
  if (type == 0) {
    LeaveTypeLists(e);
  } else if (!CollisionTypes::List(type)->Contains(e)) {
    LeaveTypeLists(e);
    CollisionTypes::List(type)->push_back(e);
  }
  // The next collision sweep starts where the entity now is.
  MarkSweepStart(e);
  e->collision_type = type;
}

// Entities freed while collision records, actions, constraints or rigid
// bodies may name them; once the outermost FreeEntity is done, those that
// name them are told.
std::vector<Entity*>& FreedWhileNamed() {
  static std::vector<Entity*> freed;
  return freed;
}

}  // namespace

void MarkSweepStart(Entity* e) {
  e->old_x = e->mat.grid[3][0];
  e->old_y = e->mat.grid[3][1];
  e->old_z = -e->mat.grid[3][2];
  e->old_mat = e->mat;
}

void CollisionForgetEntity(Entity* e) {
  LeaveTypeLists(e);
  Pick::pick_list.Remove(e);
  if (Pick::picked_ent == e) {
    Pick::picked_ent = nullptr;
    Pick::picked_surface = nullptr;
  }
  for (Entity*& pivot : CollisionPivots::pivot)
    if (pivot == e) pivot = nullptr;
  if (CollisionRecord::Names(e) || EntityHold::count > 0) FreedWhileNamed().push_back(e);
}

// Clears every record that names one of the freed ones (and the surface it
// names with it), and neutralises the actions, constraints and rigid bodies
// that do. Each freed entity's records and holds are found by its address
// alone: the freed entities are not read, and no other record is visited.
void CollisionForgetFreedEntities() {
  std::vector<Entity*> gone;
  gone.swap(FreedWhileNamed());
  if (gone.empty()) return;
  for (const Entity* e : gone) CollisionRecord::ForgetEntity(e);
  if (EntityHold::count > 0) EntityHold::ForgetFreed(gone);
}

namespace {

// A copy's entry into the lists its collision type and pick mode name.
void EnterCollisionLists(Entity* e) {
  if (e->collision_type != 0)
    if (EntityList* list = CollisionTypes::List(e->collision_type)) list->push_back(e);
  if (e->pick_mode != 0) Pick::pick_list.push_back(e);
}

void DropCollisionRecords(Entity* e) {
  for (CollisionRecord* record : e->collision) delete record;
  e->collision.clear();
}

}  // namespace

void StartCollisionEntries() {
  CollisionEntries::enter_lists = EnterCollisionLists;
  CollisionEntries::drop_records = DropCollisionRecords;
}

void Entity::EntityType(int type, int recursive) {
  // A type beyond the lists names nothing: the call is ignored.
  if (type < -(CollisionTypes::kCount - 1) || type > CollisionTypes::kCount - 1) return;
  if (type < 0) {
    type = -type;
    coll_moving = 1;
  }
  if (recursive == 1)
    ForSelfAndDescendants([type](Entity* e) { SetType(e, type); });
  else
    SetType(this, type);
}

int Entity::GetEntityType() { return collision_type; }

void Entity::EntityRadius(float rx_, float ry_) {
  radius_x = rx_;
  radius_y = ry_ == 0.0f ? rx_ : ry_;
}

void Entity::EntityBox(float x, float y, float z, float w, float h, float d) {
  box_x = x;
  box_y = y;
  box_z = z;
  box_w = w;
  box_h = h;
  box_d = d;
}

void Entity::ResetEntity() {
  ClearCollisionRecords();
  no_collisions = 0;
  MarkSweepStart(this);
}

namespace {

// Record i (counting from 1) of e, or null outside the records there are.
// no_collisions can be written from outside, so the array's own size bounds
// it as well.
const CollisionRecord* Record(const Entity* e, int i) {
  if (i < 1 || i > e->no_collisions || static_cast<std::size_t>(i) > e->collision.size())
    return nullptr;
  return e->collision[static_cast<std::size_t>(i) - 1];
}

}  // namespace

Entity* Entity::EntityCollided(int type) {
  for (int i = 1; i <= no_collisions; ++i) {
    const CollisionRecord* r = Record(this, i);
    if (r == nullptr) break;
    if (r->ent != nullptr && r->ent->collision_type == type) return r->ent;
  }
  // Not hit by this entity: perhaps this entity was hit by one of that type.
  if (EntityList* list = CollisionTypes::List(type)) {
    for (Entity* other : *list) {
      for (int i = 1; i <= other->no_collisions; ++i) {
        const CollisionRecord* r = Record(other, i);
        if (r == nullptr) break;
        if (r->ent == this) return other;
      }
    }
  }
  return nullptr;
}

int Entity::CountCollisions() { return no_collisions; }

float Entity::CollisionX(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->x : 0.0f;
}

float Entity::CollisionY(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->y : 0.0f;
}

float Entity::CollisionZ(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->z : 0.0f;
}

float Entity::CollisionNX(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->nx : 0.0f;
}

float Entity::CollisionNY(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->ny : 0.0f;
}

float Entity::CollisionNZ(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->nz : 0.0f;
}

float Entity::CollisionTime(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->time : 0.0f;
}

Entity* Entity::CollisionEntity(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->ent : nullptr;
}

Surface* Entity::CollisionSurface(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->surf : nullptr;
}

int Entity::CollisionTriangle(int i) {
  const CollisionRecord* r = Record(this, i);
  return r != nullptr ? r->tri : 0;
}

void Entity::EntityPickMode(int mode, int obscurer_) {
  // The list follows the mode: listed once while it is not 0.
  if (mode != 0) {
    if (!Pick::pick_list.Contains(this)) Pick::pick_list.push_back(this);
  } else {
    Pick::pick_list.Remove(this);
  }
  pick_mode = mode;
  obscurer = obscurer_;
}
