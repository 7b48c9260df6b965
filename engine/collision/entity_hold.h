// EntityHold: a record's reference to an entity that freeing the entity can
// find. Scripted actions, distance constraints and rigid bodies name their
// entities through holds; when an entity is freed, every record holding it
// is told (EntityHolder::ForgetEntities) and stops using its entities.
//
// The holds on one entity form a list keyed by the entity's address
// (KeyedLists), so taking, dropping and finding holds costs constant time,
// whatever the number of records.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/keyed_lists.h"

class Entity;

// A record that holds entities.
class EntityHolder {
 public:
  // Called when an entity the record holds is freed: the record releases
  // all its holds (at least the one on that entity) and no longer acts on
  // any of its entities.
  virtual void ForgetEntities() = 0;

 protected:
  ~EntityHolder() = default;
};

class EntityHold {
 public:
  explicit EntityHold(EntityHolder* owner) : owner_(owner) {}
  ~EntityHold() { Release(); }
  EntityHold(const EntityHold&) = delete;
  EntityHold& operator=(const EntityHold&) = delete;

  // Holds `entity` (nothing for null), releasing what was held before.
  void Hold(Entity* entity);
  void Release();
  Entity* entity() const { return entity_; }

  // Tells every record holding one of the freed entities to forget its
  // entities. The entities are not read: only their addresses are used.
  static void ForgetFreed(const std::vector<Entity*>& freed);

  // How many holds exist now: while 0, freeing an entity has nothing to tell
  // the records.
  static std::size_t count;

 private:
  friend struct EntityHoldLists;
  EntityHolder* owner_;
  Entity* entity_ = nullptr;
  KeyedLink<EntityHold> link_;  // in the list of the holds on entity_
};
