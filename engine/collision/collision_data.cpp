/*
 * Indexes the collision records by the entity and by the surface each names, so that freeing
 * either finds only the records that name it. It also holds the collision pairs, one entity list
 * per collision type and the six helper pivots. A record enters the lists through SetEntity and
 * SetSurface and leaves both in its destructor.
 */
#include "engine/collision/collision_data.h"

#include <array>
#include <utility>

#include "engine/core/entity.h"

// The records by the entity and by the surface each names.
struct CollisionRecordLists {
  using ByEntity = KeyedLists<CollisionRecord, &CollisionRecord::by_entity_>;
  using BySurface = KeyedLists<CollisionRecord, &CollisionRecord::by_surface_>;
  // Never destroyed: records may outlive the statics at exit.
  static ByEntity& Entities() {
    static auto* lists = new ByEntity();
    return *lists;
  }
  static BySurface& Surfaces() {
    static auto* lists = new BySurface();
    return *lists;
  }
};

CollisionRecord::CollisionRecord() { ++live; }

CollisionRecord::~CollisionRecord() {
  CollisionRecordLists::Entities().Leave(this);
  CollisionRecordLists::Surfaces().Leave(this);
  --live;
}

void CollisionRecord::SetEntity(Entity* e) {
  ent = e;
  CollisionRecordLists::Entities().Enter(e, this);
}

void CollisionRecord::SetSurface(Surface* s) {
  surf = s;
  CollisionRecordLists::Surfaces().Enter(s, this);
}

bool CollisionRecord::Names(const Entity* e) { return CollisionRecordLists::Entities().Has(e); }

void CollisionRecord::ForgetEntity(const Entity* e) {
  // The surface is cleared through SetSurface rather than by assignment, so that the surface lists
  // see the change as well.
  CollisionRecordLists::Entities().TakeAll(e, [e](CollisionRecord* r) {
    if (r->ent != e) return;
    r->ent = nullptr;
    r->SetSurface(nullptr);
  });
}

void CollisionRecord::ForgetSurface(const Surface* s) {
  CollisionRecordLists::Surfaces().TakeAll(s, [s](CollisionRecord* r) {
    if (r->surf == s) r->surf = nullptr;
  });
}

std::list<CollisionPair*> CollisionPair::cp_list;

void CollisionPair::SetPair(int src_type, int des_type, int col_method, int response) {
  // A linear search keeps at most one pair per (source, destination). For example,
  // SetPair(1,2,2,1) then SetPair(1,2,1,3) leaves one pair with method 1 and response 3, still at
  // its first place in the list.
  for (CollisionPair* pair : cp_list) {
    if (pair->src_type == src_type && pair->des_type == des_type) {
      pair->col_method = col_method;
      pair->response = response;
      return;
    }
  }
  CollisionPair* pair = new CollisionPair();
  pair->src_type = src_type;
  pair->des_type = des_type;
  pair->col_method = col_method;
  pair->response = response;
  cp_list.push_back(pair);
}

void CollisionPair::ClearPairs() {
  // The list is emptied after the deletes, so that no pointer to a deleted pair stays in it.
  for (CollisionPair* pair : cp_list) delete pair;
  cp_list.clear();
}

namespace {

template <std::size_t... I>
std::array<EntityList, sizeof...(I)> MakeTypeLists(std::index_sequence<I...>) {
  return {((void)I, EntityList(EntityListKind::kCollisionType))...};
}

std::array<EntityList, CollisionTypes::kCount>& TypeLists() {
  static std::array<EntityList, CollisionTypes::kCount> lists =
      MakeTypeLists(std::make_index_sequence<CollisionTypes::kCount>{});
  return lists;
}

}  // namespace

EntityList* CollisionTypes::List(int type) {
  if (type < 0 || type >= kCount) return nullptr;
  return &TypeLists()[static_cast<std::size_t>(type)];
}

void CollisionTypes::ClearAll() {
  for (EntityList& list : TypeLists()) list.clear();
}

int CollisionPivots::exist = 0;
Entity* CollisionPivots::pivot[6] = {};

void CollisionPivots::Free() {
  // Children before their parents; freeing a pivot also clears its slot.
  for (int slot : {1, 2, 3, 5, 0, 4})
    if (pivot[slot] != nullptr) pivot[slot]->FreeEntity();
  // Also clears the slots of pivots that were never made.
  for (Entity*& p : pivot) p = nullptr;
  exist = 0;
}
