#include "engine/collision/entity_hold.h"

// The holds on each held entity.
struct EntityHoldLists {
  using Lists = KeyedLists<EntityHold, &EntityHold::link_>;
  static Lists& Heads() {
    static auto* lists = new Lists();  // never destroyed: holds may outlive it at exit
    return *lists;
  }
};

std::size_t EntityHold::count = 0;

void EntityHold::Hold(Entity* entity) {
  Release();
  if (entity == nullptr) return;
  EntityHoldLists::Heads().Enter(entity, this);
  entity_ = entity;
  ++count;
}

void EntityHold::Release() {
  if (entity_ == nullptr) return;
  EntityHoldLists::Heads().Leave(this);
  entity_ = nullptr;
  --count;
}

void EntityHold::ForgetFreed(const std::vector<Entity*>& freed) {
  // Each owner told releases all its holds (on this entity, perhaps more
  // than once, and on others besides).
  for (const Entity* e : freed)
    EntityHoldLists::Heads().TakeAll(e, [](EntityHold* hold) { hold->owner_->ForgetEntities(); });
}
