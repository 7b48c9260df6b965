// TDebug: the debug view. An application calls it once per frame,
// after RenderWorld and between Begin2D and End2D, to count the entities of
// the scene (DebugWorld) and to browse one entity subtree with the number
// pad (DebugEntity): it selects a descendant and one of its surfaces, shows
// them in the 3D view (a translucent red bounding sphere, a red copy of the
// selected surface, an "X" at the box centre and an "O" at the entity's
// position) and prints one of four information pages with DebugText.
//
// Keys (number pad, read as hits): + and - step through the descendants in
// depth-first order (0 is the entity itself), * and / through the surfaces
// of a selected mesh, 0 shows or hides the sphere and the surface copy, 1 to
// 5 choose the page (5 shows the same as 4).
//
// The sphere and the copy mesh are ordinary scene entities, made on first
// use and kept; when they were freed (ClearWorld), the next use makes them
// again. The view never changes the entities it shows.
//
// Floats are printed as "%#.9g", every value whose magnitude is below
// 0.0001 as 0.
#pragma once

#include <string>

#include "wrapper/scene/camera.h"
#include "wrapper/scene/entity.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

class TDebug {
 public:
  TDebug() = delete;

  // ---- Globals ------------------------------------------------------------------
  // The selected descendant's number (0: the viewed entity itself).
  static inline int debug_child = 0;
  // The selected surface's number, from 1; 0 while the selection is no mesh.
  static inline int debug_surface = 0;
  // The information page, 1 to 5.
  static inline int debug_page = 1;
  // 1 while the sphere and the surface copy are shown.
  static inline int debug_show = 1;
  // The bounding sphere, and the mesh and first surface holding the copy of
  // the selected surface; Null until first used.
  static Ref<TMesh>& debug_sphere();
  static Ref<TMesh>& debug_surf_mesh();
  static Ref<TSurface>& debug_surf();

  // Triangles one surface of the copy mesh takes: three new vertices each,
  // as many as 16-bit corners can address.
  static constexpr int kCopyTrianglesPerSurface = 65535 / 3;

  // The type's start-up (InitEngineModule): makes its globals. Runs once.
  static void Register();
  static bool registered();

  // ---- Type functions ------------------------------------------------------------
  // Prints the number of entities in the entity list, and of cameras, lights,
  // pivots, meshes, sprites and bones among them (a sprite counts as a mesh
  // too). 0.
  static int DebugWorld();
  // One frame of the debug view over the entity's subtree; the selected
  // entity (the entity itself for descendant 0), or Null for a Null entity.
  static Ref<TEntity> DebugEntity(const Ref<TEntity>& entity, const Ref<TCamera>& camera);
  // Places the sphere around the entity's box (hidden for a non-mesh or
  // while debug_show is 0). 0.
  static int UpdateBoundingSphere(const Ref<TEntity>& entity);
  // Copies the surface of the entity into the copy mesh in world space
  // (hidden for a Null surface or while debug_show is 0). 0.
  static int UpdateSurface(const Ref<TEntity>& entity, const Ref<TSurface>& surface);
  // Prints "X" at the projected world centre of a mesh's box and "O" at the
  // projected global position of the entity; nothing for a Null camera. 0.
  static int UpdateMarker(const Ref<TEntity>& entity, const Ref<TCamera>& camera);
  // The pages: position and world matrix; surface; brushes; camera view. 0.
  static int EntityInfo1(const Ref<TEntity>& entity);
  static int EntityInfo2(const Ref<TEntity>& entity, const Ref<TSurface>& surface);
  static int EntityInfo3(const Ref<TEntity>& entity, const Ref<TSurface>& surface);
  static int EntityInfo4(const Ref<TEntity>& entity, const Ref<TCamera>& camera);

  // A float as the pages print it.
  static std::string Number(float value);
};

}  // namespace quarvel
