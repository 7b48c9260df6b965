// TGlobal: the wrapper's view of the engine's world state, and the
// process-wide globals of the wrapper (loader switches, trace switches, the
// GL version, the collision pivots).
//
// TGlobal is never instantiated. Its pointer globals are null until
// InitGlobals (run by StartEngineGraphics, startup.h) binds them to the
// engine's Global statics; from then on reads and writes through
// them reach engine memory. It keeps the wrappers of the root entity, of the
// camera in use and of the ambient shader, and carries the world-level
// operations: clearing the world, the world update with the wrapping of the
// collision pivots, the forwarders of the world commands, and the GL start
// state that the 2D overlay switches away from and back to.
#pragma once

#include <cstdint>

#include "toolkit/graphics.h"
#include "wrapper/wrapper.h"
#include "wrapper/wrapper_list.h"

namespace quarvel {

class TCamera;
class TEntity;
class TMatrix;
class TMesh;
class TPivot;
class TShader;
class TSurface;

class TGlobal {
 public:
  TGlobal() = delete;

  // Pointers to the engine's Global statics; null until InitGlobals.
  static inline std::int32_t* width = nullptr;          // 1
  static inline std::int32_t* height = nullptr;         // 2
  static inline std::int32_t* Mode = nullptr;           // 3
  static inline std::int32_t* depth = nullptr;          // 4
  static inline std::int32_t* rate = nullptr;           // 5
  static inline float* ambient_red = nullptr;           // 6
  static inline float* ambient_green = nullptr;         // 7
  static inline float* ambient_blue = nullptr;          // 8
  static inline std::int32_t* vbo_enabled = nullptr;    // 10
  static inline std::int32_t* vbo_min_tris = nullptr;   // 11
  static inline std::int32_t* Shadows_enabled = nullptr;  // 12
  static inline float* anim_speed = nullptr;            // 13
  static inline std::int32_t* fog_enabled = nullptr;    // 14
  static inline std::int32_t* alpha_enable = nullptr;   // 17
  static inline std::int32_t* blend_mode = nullptr;     // 18
  static inline std::int32_t* fx1 = nullptr;            // 19
  static inline std::int32_t* fx2 = nullptr;            // 20

  // The wrapper of the engine's root entity (a new one at every InitGlobals).
  static Ref<TPivot>& root_ent();
  // The camera most recently created or shown; Null once it is freed.
  static Ref<TCamera>& camera_in_use();
  // The ambient shader's wrapper (set by TShader::AmbientShader, shader.cpp).
  static Ref<TShader>& ambient_shader();

  // ---- Type functions --------------------------------------------------------
  // Binds the pointers above, wraps the root entity anew, binds the globals
  // of the other wrapper types, and sets the loader matrices and the
  // cube-map layout to their defaults.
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
  // and matrix stacks, then sets the wrapper's 3D start state.
  static void GraphicsInit();
  // Turns the 3D states on again after 2D drawing (End2D).
  static void EnableStates();
  static void Wireframe(int enable);
  static void AmbientLight(float red, float green, float blue);
  // Releases the wrappers of the six collision pivots, then the engine
  // pivots; nothing at all while they are not wrapped.
  static void FreeCollisionPivots();
  static void ClearCollisions();
  static void Collisions(int source_type, int destination_type, int method, int response);
  // Frees the entities (every wrapped top-level entity and its subtree), the
  // listed brushes and the loaded textures, each when its switch is set,
  // and empties the mirrors that listed them.
  static void ClearWorld(int entities, int brushes, int textures);
  // Frees every wrapped entity whose parent is Null or the root, in passes
  // over a copy of entity_list; one pass per count down to 0, and no further
  // pass after one that freed nothing. `count` is counted down.
  static void FreeAllEntities(int& count);
  // The engine's world update, then the wrapping of the collision pivots
  // once the engine has made them.
  static void UpdateWorld(float anim_speed_value);
  static void RenderWorld();
  static void AntiAlias(int samples);
  static void MSAntiAlias(int enable);
  static void RenderCamera(const Ref<TCamera>& camera);
  static void UpdateEntityAnim(const Ref<TMesh>& mesh);

  // ---- The GL state stacks ------------------------------------------------------
  // Pushes all attribute bits, all client bits and one level of the
  // model-view, projection, texture and (where GL has one) colour matrix
  // stacks, in that order; the matrix mode is model-view afterwards.
  static void PushStateStacks();
  // The reverse of PushStateStacks in the order the 2D overlay pops: client
  // attributes, attributes, then the model-view, projection, texture and
  // colour matrix stacks; the matrix mode is model-view afterwards.
  static void PopStateStacks();
  // Whether the current context has a colour matrix stack (GL_ARB_imaging).
  // Without it GL_COLOR is no matrix mode, and a push meant for the colour
  // stack would land on the texture stack.
  static bool HasColorMatrix();
};

// ---- Process-wide wrapper globals (initial values are the static data) -------------

// 1 while the six collision pivots are wrapped.
inline int collision_pivots_wrapped = 0;
// The wrappers of the engine's collision pivots, in the engine's order.
Ref<TPivot>* collision_pivots();
// The graphics context StartEngineGraphics opened for itself (Null when it
// drew on the caller's canvas).
toolkit::GraphicsPtr& gfx_context();
// The colour of DebugText.
inline std::uint8_t debug_text_color[3] = {255, 255, 255};
// Trace switches of the model readers (MeshLoader "debug" / "nodebug").
inline int log_3ds = 0;
inline int log_b3d = 0;
inline int log_md2 = 0;
inline int log_spare = 0;
// The leading number of the GL version text (0 until the engine starts).
inline float gl_version = 0.0f;
// 1: textures load through the wrapper's pipeline; 2: through the engine's loader.
inline int texture_loader_mode = 1;
// 1: only the wrapper's model readers answer; 0: all loaders; 2: only the engine's.
inline int mesh_loader_mode = 1;
inline int mesh_loader_flags = -1;
// Texture flags the wrapper's 3DS readers load their maps with.
inline int loader_texture_flags = 9;
inline int loader_3ds_trans = 0;
inline int loader_use_3ds2 = 0;
// Cube-map strip layout: the strip cell of each face slot, and the GL
// cube-map target of each face slot (12 entries, the first six used).
constexpr int kCubeSlots = 12;
inline std::int32_t cube_frames[kCubeSlots] = {};
inline std::int32_t cube_faces[kCubeSlots] = {};
inline int cube_flip = 1;
// The MD2 vertex-normal table of the wrapper's MD2 reader: x, y and z of
// normal numbers 0 to 161, filled by the wrapper module's start-up.
constexpr int kMD2Normals = 162;
inline float md2_normals[3 * kMD2Normals] = {};
// The axis matrix of the MD2 reader (Null until InitGlobals).
Ref<TMatrix>& loader_matrix();

// CopyList of TGlobal for callers that hold a list only (TBone's creation).
int CopyGlobalList(WrapperList& list);
// The surface joins the mesh's surf_list (anim 0) or anim_surf_list (else),
// in the engine and in the mirror. Returns 0.
int MeshSurfaceListAdd(const Ref<TMesh>& mesh, const Ref<TSurface>& surf, int anim);

}  // namespace quarvel
