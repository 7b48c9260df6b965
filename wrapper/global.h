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

  // Binds the pointers above, wraps the root entity anew, and binds the
  // globals of the entity, camera, light and pick wrappers.
  static void InitGlobals();
};

}  // namespace quarvel
