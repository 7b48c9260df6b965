#include "engine/collision/collision_data.h"

#include <array>
#include <utility>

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
