// The entries through which the entity code (core, and the mesh copies in
// geometry) reaches the collision code above it (engine/collision): a copy
// enters the collision-type and pick lists its settings name, and an entity
// drops the records of its last collision update (it holds them, but only
// the collision code knows what a record is).
//
// This table is the one registration point for them. They start out null;
// StartCollisionEntries (engine/collision/collision_entries.h) fills them
// when the engine starts (see StartEngine). An entry set to null does
// nothing: a copy is in no list, the records stay where they are.
#pragma once

class Entity;

struct CollisionEntries {
  // Enters `entity` in the lists its collision type and pick mode name.
  static inline void (*enter_lists)(Entity* entity) = nullptr;
  // Deletes the entity's collision records and empties its array.
  static inline void (*drop_records)(Entity* entity) = nullptr;
};
