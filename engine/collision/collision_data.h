// The collision and picking data that the engine core keeps: the per-type
// entity lists, the collision pairs, the records of the last collision
// update and the collision code's helper pivots. Entity::EntityType,
// Entity::FreeEntity, the copy operations and Global::Collisions keep them;
// the collision update reads them.
#pragma once

#include <list>

#include "engine/core/entity_list.h"
#include "engine/core/keyed_lists.h"

class Entity;
class Surface;

// One hit of an entity during the last collision update, owned by that
// entity (Entity::collision). Fields in binding order.
//
// A record stands in the list of the entity it names and in that of the
// surface it names, so that freeing an entity or a surface finds the records
// that name it without visiting the others: no record is ever left naming a
// freed entity or surface. Name them through SetEntity and SetSurface.
struct CollisionRecord {
  float x = 0.0f, y = 0.0f, z = 0.0f;     // contact point
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;  // normal at the contact
  float time = 0.0f;                      // time of the hit along the sweep
  Entity* ent = nullptr;                  // entity hit
  Surface* surf = nullptr;                // surface hit
  int tri = 0;                            // triangle index

  // How many records exist.
  static inline int live = 0;

  CollisionRecord();
  ~CollisionRecord();
  CollisionRecord(const CollisionRecord&) = delete;
  CollisionRecord& operator=(const CollisionRecord&) = delete;

  // ent := e, entering the record in e's list.
  void SetEntity(Entity* e);
  // surf := s, entering the record in s's list.
  void SetSurface(Surface* s);

  // Whether some record names the entity.
  static bool Names(const Entity* e);
  // Clears ent and surf of every record that names the entity (it has been
  // freed: only its address is used).
  static void ForgetEntity(const Entity* e);
  // Clears surf of every record that names the surface (it is being destroyed).
  static void ForgetSurface(const Surface* s);

 private:
  friend struct CollisionRecordLists;
  KeyedLink<CollisionRecord> by_entity_;   // in the list of the entity it was given
  KeyedLink<CollisionRecord> by_surface_;  // in the list of the surface it was given
};

// What happens when an entity of one collision type meets one of another.
class CollisionPair {
 public:
  int src_type = 0;
  int des_type = 0;
  int col_method = 0;
  int response = 0;

  // Every pair, in creation order; at most one per (source, destination).
  static std::list<CollisionPair*> cp_list;

  // Updates method and response of the pair with these two types, or
  // appends a new pair.
  static void SetPair(int src_type, int des_type, int col_method, int response);
  // Deletes every pair and empties the list.
  static void ClearPairs();
};

// One list of entities per collision type 0 to 99.
class CollisionTypes {
 public:
  static constexpr int kCount = 100;
  // The list of a type; null for a type outside 0..99.
  static EntityList* List(int type);
  // Empties every list (the entities keep living).
  static void ClearAll();
};

// The collision code's six helper pivots and the flag that says they exist.
// The collision update makes them; Global::FreeCollisionPivots frees them.
// In binding order: frame and old frame stand under the root entity;
// target, contact and spare under frame; old point under old frame.
class CollisionPivots {
 public:
  // The flat layer numbers these members: engine/api/members/collision_pivots.inc.
  static int exist;             // 1 while the six pivots exist
  static Entity* pivot[6];      // the pivots, in binding order

  // Frees the pivots that exist (target, contact, spare, old point, frame,
  // old frame, in that order) and clears the flag.
  static void Free();
};

// How the collision data hears that entities are freed (through the release
// hooks of engine/core/release_entries.h, which engine/render fills). While an entity is being freed
// it leaves the collision-type lists and the pick list, and no pick result
// or helper pivot names it any more; once the outermost free is done, the
// records of the live entities that name a freed one are cleared, and the
// actions, constraints and rigid bodies that name one are neutralised.
void CollisionForgetEntity(Entity* e);
void CollisionForgetFreedEntities();

// Makes where the entity stands now the start of its next collision sweep
// (old_x, old_y, old_z) and its world matrix now the pose at which it is met
// as a moving destination (old_mat). Setting a collision type, ResetEntity
// and every collision update do this; drawing does not.
void MarkSweepStart(Entity* e);
