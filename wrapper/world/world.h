// TGlobal: the world's operations over the world state (TWorldState,
// scene/world_state.h, whose statics and wrappers it carries too): binding
// the globals of every wrapper type, the world dump, the refresh of the
// global list mirrors, clearing the world, the world update with the
// wrapping of the collision pivots, the forwarders of the world commands,
// and the wrapper's GL start state that the 2D overlay switches away from
// and back to.
//
// TGlobal is never instantiated. InitGlobals runs from StartEngineGraphics
// (startup.h).
#pragma once

#include <cstdint>

#include "toolkit/graphics.h"
#include "wrapper/binding/object.h"
#include "wrapper/binding/object_list.h"
#include "wrapper/scene/world_state.h"

namespace quarvel {

class TCamera;
class TEntity;
class TMatrix;
class TMesh;
class TPivot;
class TShader;
class TSurface;

class TGlobal : public TWorldState {
 public:
  TGlobal() = delete;

  // ---- Type functions --------------------------------------------------------
  // Binds the world statics and wraps the root entity anew (BindStatics),
  // binds the globals of the other wrapper types, and sets the loader
  // matrices and the cube-map layout to their defaults.
  static void InitGlobals();
  // Writes the globals to the debug log: " Global: ", one line per pointer
  // (" name: Null" while unbound), then the root entity, the camera in use
  // and the ambient shader by address; with debug_subs set, the dumps of the
  // root entity and of the camera in use follow their lines.
  static void DebugGlobals(int debug_subs, int debug_level);
  // Refreshes one of the static wrapper lists from its engine list; any
  // other list is left alone.
  static void CopyList(WrapperList& list);
  // One debug-log line naming the framebuffer status of `target`.
  static void CheckFramebufferStatus(unsigned target);
  // Saves the GL state current now (the toolkit's 2D state) on the attribute
  // and matrix stacks, then sets what the wrapper adds to the engine's 3D
  // start state (the engine's graphics start sets the rest right after) and
  // adds the engine's filter of every texture (mip-mapped and filtered).
  static void GraphicsInit();
  static void Wireframe(int enable);
  static void AmbientLight(float red, float green, float blue);
  // Releases the wrappers of the six collision pivots, then the engine
  // pivots; nothing at all while they are not wrapped.
  static void FreeCollisionPivots();
  static void ClearCollisions();
  static void Collisions(int source_type, int destination_type, int method, int response);
  // Frees the entities (every wrapped top-level entity and its subtree, and
  // the bones left at the top level), the listed brushes and the textures
  // (the loaded ones, and whatever the engine's cache still holds with the
  // placeholders its model readers made for missing files), each when its
  // switch is set, and empties the mirrors that listed them.
  static void ClearWorld(int entities, int brushes, int textures);
  // Frees every wrapped entity whose parent is Null or the root, in passes
  // over a copy of entity_list; one pass per count down to 0, and no further
  // pass after one that freed nothing. `count` is counted down.
  static void FreeAllEntities(int& count);
  // Frees the bones the engine still lists at the top level once no wrapper
  // of theirs is left (ClearWorld runs it after FreeAllEntities).
  static void FreeLooseBones();
  // The engine's world update, then the wrapping of the collision pivots
  // once the engine has made them.
  static void UpdateWorld(float anim_speed_value);
  static void RenderWorld();
  static void AntiAlias(int samples);
  static void MSAntiAlias(int enable);
  static void RenderCamera(const Ref<TCamera>& camera);
  static void UpdateEntityAnim(const Ref<TMesh>& mesh);
};

// ---- Process-wide wrapper globals (initial values are the static data) -------------

// 1 while the six collision pivots are wrapped.
inline int collision_pivots_wrapped = 0;
// The wrappers of the engine's collision pivots, in the engine's order.
Ref<TPivot>* collision_pivots();
// The graphics context StartEngineGraphics opened for itself (Null when it
// drew on the caller's canvas).
toolkit::GraphicsPtr& gfx_context();
// CopyList of TGlobal for callers that hold a list only (TBone's creation).
int CopyGlobalList(WrapperList& list);
// The surface joins the mesh's surf_list (anim 0) or anim_surf_list (else),
// in the engine and in the mirror. Returns 0.
int MeshSurfaceListAdd(const Ref<TMesh>& mesh, const Ref<TSurface>& surf, int anim);

}  // namespace quarvel
