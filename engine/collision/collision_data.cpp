#include "engine/collision/collision_data.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "engine/core/entity.h"

namespace {

// The first record of each surface's list.
std::unordered_map<const Surface*, CollisionRecord*>& SurfaceLists() {
  static std::unordered_map<const Surface*, CollisionRecord*> lists;
  return lists;
}

}  // namespace

CollisionRecord::CollisionRecord() {
  ++live;
  next_ = first_;
  if (first_ != nullptr) first_->prev_ = this;
  first_ = this;
}

CollisionRecord::~CollisionRecord() {
  LeaveSurfaceList();
  if (prev_ != nullptr)
    prev_->next_ = next_;
  else
    first_ = next_;
  if (next_ != nullptr) next_->prev_ = prev_;
  --live;
}

void CollisionRecord::LeaveSurfaceList() {
  if (listed_ == nullptr) return;
  if (surf_prev_ != nullptr) {
    surf_prev_->surf_next_ = surf_next_;
  } else {
    auto& lists = SurfaceLists();
    if (surf_next_ != nullptr)
      lists[listed_] = surf_next_;
    else
      lists.erase(listed_);
  }
  if (surf_next_ != nullptr) surf_next_->surf_prev_ = surf_prev_;
  listed_ = nullptr;
  surf_prev_ = surf_next_ = nullptr;
}

void CollisionRecord::SetSurface(Surface* s) {
  LeaveSurfaceList();
  surf = s;
  if (s == nullptr) return;
  CollisionRecord*& head = SurfaceLists()[s];
  surf_next_ = head;
  if (head != nullptr) head->surf_prev_ = this;
  head = this;
  listed_ = s;
}

void CollisionRecord::ForgetSurface(const Surface* s) {
  auto& lists = SurfaceLists();
  auto it = lists.find(s);
  if (it == lists.end()) return;
  for (CollisionRecord* r = it->second; r != nullptr;) {
    CollisionRecord* next = r->surf_next_;
    if (r->surf == s) r->surf = nullptr;
    r->listed_ = nullptr;
    r->surf_prev_ = r->surf_next_ = nullptr;
    r = next;
  }
  lists.erase(it);
}

std::list<CollisionPair*> CollisionPair::cp_list;

void CollisionPair::SetPair(int src_type, int des_type, int col_method, int response) {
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
  for (Entity*& p : pivot) p = nullptr;
  exist = 0;
}
