// The switches of texture loading, read by the texture pipeline and set by
// the loader keyword commands (readers/loader_options.h) and the start-up.
#pragma once

#include <cstdint>

namespace quarvel {

// 1: textures load through the wrapper's pipeline; 2: through the engine's loader.
inline int texture_loader_mode = 1;
// Cube-map strip layout: the strip cell of each face slot, and the GL
// cube-map target of each face slot (12 entries, the first six used).
constexpr int kCubeSlots = 12;
inline std::int32_t cube_frames[kCubeSlots] = {};
inline std::int32_t cube_faces[kCubeSlots] = {};
inline int cube_flip = 1;

}  // namespace quarvel
