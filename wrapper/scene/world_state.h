// TWorldState: the state of the world that scene, material and effect
// wrappers read and keep: the engine's world statics bound as pointers, the
// wrapper of the root entity, the camera in use and the ambient shader.
// TGlobal (world/world.h) extends it with the world's operations; code below
// world/ names TWorldState, code above may name either.
//
// TWorldState is never instantiated. Its pointers are null until
// BindStatics (run by TGlobal::InitGlobals) binds them to the engine's
// Global statics; from then on reads and writes through them
// reach engine memory.
#pragma once

#include <cstdint>

#include "wrapper/binding/object.h"

namespace quarvel {

class TCamera;
class TPivot;
class TShader;

class TWorldState {
 public:
  TWorldState() = delete;

  // Pointers to the engine's Global statics; null until BindStatics.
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

  // Binds the pointers above to the engine's statics and wraps the root
  // entity anew.
  static void BindStatics();
};

}  // namespace quarvel
