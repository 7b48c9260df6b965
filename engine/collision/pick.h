// Picking: the list of pickable entities and the results of the last pick.
// Entity::EntityPickMode, Entity::FreeEntity and the copy operations keep the
// list; picking itself reads it and fills the results.
#pragma once

#include "engine/core/entity_list.h"

class Entity;
class Surface;

class Pick {
 public:
  Pick() = delete;

  static EntityList pick_list;     // 1  every pickable entity
  static float picked_x;           // 2  contact point of the last pick
  static float picked_y;           // 3
  static float picked_z;           // 4
  static float picked_nx;          // 5  normal at the contact
  static float picked_ny;          // 6
  static float picked_nz;          // 7
  static float picked_time;        // 8
  static Entity* picked_ent;       // 9  entity picked (null: none)
  static Surface* picked_surface;  // 10
  static int picked_triangle;      // 11
};
