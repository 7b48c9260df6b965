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

  // The flat layer numbers these members: engine/api/members/pick.inc.
  static EntityList pick_list;     // every pickable entity
  static float picked_x;           // contact point of the last pick
  static float picked_y;
  static float picked_z;
  static float picked_nx;          // normal at the contact
  static float picked_ny;
  static float picked_nz;
  static float picked_time;        // 0 at the segment's start to 1 at its end
  static Entity* picked_ent;       // entity picked (null: none)
  static Surface* picked_surface;  // surface hit of a mesh, else null
  static int picked_triangle;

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
