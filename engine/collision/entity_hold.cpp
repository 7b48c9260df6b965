#include "engine/collision/entity_hold.h"

#include <unordered_map>


namespace {

// The first hold of each held entity.
std::unordered_map<const Entity*, EntityHold*>& Heads() {
  static std::unordered_map<const Entity*, EntityHold*> heads;
  return heads;
}

}  // namespace

std::size_t EntityHold::count = 0;

void EntityHold::Hold(Entity* entity) {
  Release();
  if (entity == nullptr) return;
  EntityHold*& head = Heads()[entity];
  next_ = head;
  prev_ = nullptr;
  if (head != nullptr) head->prev_ = this;
  head = this;
  entity_ = entity;
  ++count;
}

void EntityHold::Release() {
  if (entity_ == nullptr) return;
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else if (next_ != nullptr) {
    Heads()[entity_] = next_;
  } else {
    Heads().erase(entity_);
  }
  if (next_ != nullptr) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
  entity_ = nullptr;
  --count;
}

void EntityHold::ForgetFreed(const std::unordered_set<Entity*>& freed) {
  std::unordered_map<const Entity*, EntityHold*>& heads = Heads();
  for (Entity* e : freed) {
    // Each call releases at least the first hold on e (its owner may hold e
    // more than once, and other entities besides), so this ends.
    for (auto it = heads.find(e); it != heads.end(); it = heads.find(e))
      it->second->owner_->ForgetEntities();
  }
}
