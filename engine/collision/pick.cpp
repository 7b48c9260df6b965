/*
 * Carries out the picks declared in pick.h. Each public pick reduces to a world-space segment
 * handed to PickSegment, which runs one sweep over the pick list and copies the winning hit into
 * the picked statics. CameraPick unprojects a screen point at the near and far depths. EntityPick
 * turns two points on the entity's z axis into world points, and LinePick adds the offset to the
 * start. EntityVisible picks between two global positions, saving and restoring every result
 * around the pick.
 */
#include "engine/collision/pick.h"

#include "engine/collision/collision_frames.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/geometry/mesh.h"

EntityList Pick::pick_list{EntityListKind::kPick};
float Pick::picked_x = 0.0f;
float Pick::picked_y = 0.0f;
float Pick::picked_z = 0.0f;
float Pick::picked_nx = 0.0f;
float Pick::picked_ny = 0.0f;
float Pick::picked_nz = 0.0f;
float Pick::picked_time = 0.0f;
Entity* Pick::picked_ent = nullptr;
Surface* Pick::picked_surface = nullptr;
int Pick::picked_triangle = 0;

Entity* Pick::PickSegment(float ax, float ay, float az, float bx, float by, float bz, float radius) {
  // The sweep the picks work with, kept for the life of the process: made
  // from zero vectors, so it has no y scale.
  static CollisionSweep sweep = [] {
    CollisionSweep s;
    s.Init(Vector(), Vector(), Vector());
    return s;
  }();

  picked_ent = nullptr;
  picked_time = 1.0f;
  const Line line{{ax, ay, az}, {bx - ax, by - ay, bz - az}};
  sweep.line = line;
  sweep.radius = radius;
  // The same Collision is handed to every test in the loop, so each later test works on what
  // earlier tests left in it. An entity becomes picked_ent only when its test reports a hit.
  Collision col;
  for (Entity* e : pick_list) {
    const int mode = e->pick_mode;
    if (mode == 0 || e->Hidden() != 0) continue;
    const Transform frame = FrameOf(e->mat);
    // Modes other than 2 test the sphere or box set here. Mode 2 relies on the triangles of the
    // collision tree fetched next.
    if (mode != 2)
      sweep.SetTarget(e->radius_x, Box{e->box_x, e->box_y, e->box_z, e->box_x + e->box_w,
                                        e->box_y + e->box_h, e->box_z + e->box_d});
    const ColTree* tree = e->CollisionTree(sweep);
    if (sweep.Pick(line, radius, col, frame, tree, mode) != 0) picked_ent = e;
  }
  if (picked_ent == nullptr) return nullptr;

  // The results are read only after a hit, so a miss leaves the previous point, normal, surface
  // and triangle untouched.
  picked_x = col_result.hit_x;
  picked_y = col_result.hit_y;
  picked_z = col_result.hit_z;
  picked_nx = col_result.nx;
  picked_ny = col_result.ny;
  picked_nz = col_result.nz;
  picked_time = col_result.time;
  Mesh* mesh = dynamic_cast<Mesh*>(picked_ent);
  // Only a mesh can name a surface, so any other entity leaves the surface null.
  picked_surface = mesh != nullptr ? mesh->GetSurface(col_result.surface) : nullptr;
  picked_triangle = col_result.triangle;
  return picked_ent;
}

Entity* Pick::CameraPick(Camera* camera, float x, float y) {
  camera->project_enabled = 1;
  // Flips y to count from the bottom, as unprojection expects. For example, with height 600 a
  // pixel at y 100 becomes 500. Depths 0 and 1 then give the near and far ends of the ray under
  // that pixel.
  const float wy = static_cast<float>(Global::height) - y;
  float ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
  UnProjectPoint(x, wy, 0.0f, camera->mod_mat, camera->proj_mat, camera->Viewport, &ax, &ay, &az);
  UnProjectPoint(x, wy, 1.0f, camera->mod_mat, camera->proj_mat, camera->Viewport, &bx, &by, &bz);
  // The camera's matrices hold z negated.
  return PickSegment(ax, ay, -az, bx, by, -bz, 0.0f);
}

Entity* Pick::EntityPick(Entity* entity, float range) {
  // With no destination entity, the entity's origin is taken into world space. The second call
  // does the same for the point range units along its local z.
  Entity::TFormPoint(0, 0, 0, entity, nullptr);
  const float ax = Entity::tformed_x, ay = Entity::tformed_y, az = Entity::tformed_z;
  Entity::TFormPoint(0, 0, range, entity, nullptr);
  return PickSegment(ax, ay, az, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z, 0.0f);
}

Entity* Pick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return PickSegment(x, y, z, x + dx, y + dy, z + dz, radius);
}

int Pick::EntityVisible(Entity* src, Entity* dest) {
  const float saved_f[7] = {picked_x, picked_y, picked_z, picked_nx, picked_ny, picked_nz, picked_time};
  Entity* const saved_ent = picked_ent;
  Surface* const saved_surface = picked_surface;
  const int saved_triangle = picked_triangle;

  const Vector a = GlobalPosition(*src), b = GlobalPosition(*dest);
  Entity* hit = PickSegment(a.x, a.y, a.z, b.x, b.y, b.z, 0.0f);

  picked_x = saved_f[0];
  picked_y = saved_f[1];
  picked_z = saved_f[2];
  picked_nx = saved_f[3];
  picked_ny = saved_f[4];
  picked_nz = saved_f[5];
  picked_time = saved_f[6];
  picked_ent = saved_ent;
  picked_surface = saved_surface;
  picked_triangle = saved_triangle;
  // The destination can only be the hit when it is itself in the pick list. Otherwise any pickable
  // entity between the two positions gives 0.
  return hit == nullptr || hit == dest ? 1 : 0;
}

float Pick::PickedX() { return picked_x; }
float Pick::PickedY() { return picked_y; }
float Pick::PickedZ() { return picked_z; }
float Pick::PickedNX() { return picked_nx; }
float Pick::PickedNY() { return picked_ny; }
float Pick::PickedNZ() { return picked_nz; }
float Pick::PickedTime() { return picked_time; }
Entity* Pick::PickedEntity() { return picked_ent; }
Surface* Pick::PickedSurface() { return picked_surface; }
int Pick::PickedTriangle() { return picked_triangle; }
