// TGlobal: the wrapper's view of the engine's world state. It is never
// instantiated; its globals point at the engine's Global statics (class 21)
// once InitGlobals has bound them, and it keeps the wrappers of the root
// entity and of the camera in use.
#pragma once

#include <cstdint>

#include "wrapper/wrapper.h"

namespace quarvel {

class TCamera;
class TPivot;
class TShader;

// Process-wide settings held with TGlobal (static data; nothing binds them).
// The GL version number that StartEngineGraphics read (0 before it ran).
inline float gl_version = 0.0f;
// 1: textures load through the wrapper's pipeline; 2: through the engine's loader.
inline int texture_loader_mode = 1;
// Cube-map strips: element i of cube_frames is the strip cell that becomes
// face slot i (i = 0..5), element i of cube_faces the GL cube-face target of
// face slot i; cube_flip non-zero flips faces vertically as they are cut.
// The TextureLoader keywords set them; 12 elements each, as the start-up
// makes them.
inline std::int32_t cube_frames[12] = {};
inline std::int32_t cube_faces[12] = {};
inline int cube_flip = 1;

class TGlobal {
 public:
  TGlobal() = delete;

  // Pointers to the engine statics of class 21; null until InitGlobals.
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

  // Binds the pointers above, wraps the root entity anew, and binds the
  // globals of the entity, camera, light and pick wrappers.
  static void InitGlobals();
};

}  // namespace quarvel
