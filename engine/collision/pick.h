// Picking: the first pickable entity along a segment, for a ray (radius 0)
// or a sphere swept along it, with the hit's point, normal, time, entity,
// surface and triangle left in the picked results.
//
// Every pick runs one detection pass of the swept-sphere geometry over the
// pick list, each visible entity tested by its pick mode: 1 a sphere of its
// radius_x around its position, 2 the triangles of its collision tree, 3 its
// box in its own rotated frame (scale dropped); other modes test nothing. No
// response is computed and nothing moves. The earliest hit over the list
// wins; of equal ones, the entity tested last.
//
// Entity::EntityPickMode, Entity::FreeEntity and the copy operations keep
// the list. Results persist between picks: every pick resets picked_ent and
// picked_time (to null and 1), and only a pick that hits overwrites the
// point, normal, surface and triangle.
#pragma once

#include "engine/core/entity_list.h"

class Camera;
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
  static float picked_time;        // 8  0 at the segment's start to 1 at its end
  static Entity* picked_ent;       // 9  entity picked (null: none)
  static Surface* picked_surface;  // 10 surface hit of a mesh, else null
  static int picked_triangle;      // 11

  // The entity hit first on the segment from a to b, or null.
  static Entity* PickSegment(float ax, float ay, float az, float bx, float by, float bz,
                             float radius);
  // The entity under a point of the graphics area (pixels, y from its top,
  // whose height is Global::height), seen through the camera of its last
  // pass. Marks the camera's projection as in use.
  static Entity* CameraPick(Camera* camera, float x, float y);
  // The entity hit first from the entity's origin along its own z axis,
  // within range.
  static Entity* EntityPick(Entity* entity, float range);
  // The entity hit first from (x, y, z) to (x + dx, y + dy, z + dz).
  static Entity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  // 1 when nothing pickable lies between the two entities' global positions
  // or the first thing hit is the destination, else 0. The picked results
  // are left as they were.
  static int EntityVisible(Entity* src, Entity* dest);

  static float PickedX();
  static float PickedY();
  static float PickedZ();
  static float PickedNX();
  static float PickedNY();
  static float PickedNZ();
  static float PickedTime();
  static Entity* PickedEntity();
  static Surface* PickedSurface();
  static int PickedTriangle();
};
