/*
 * Gives each ReleaseHooks entry its one definition; the inline callers in the header test it for
 * null before calling, so an unfilled hook is skipped.
 */
#include "engine/core/release_entries.h"

// Null until StartReleaseNews fills them.
void (*ReleaseHooks::entity_released)(Entity*) = nullptr;
void (*ReleaseHooks::entity_freeing_done)() = nullptr;
void (*ReleaseHooks::camera_released)(Camera*) = nullptr;
void (*ReleaseHooks::mesh_released)(Mesh*) = nullptr;
void (*ReleaseHooks::surface_released)(Surface*) = nullptr;
void (*ReleaseHooks::shader_released)(Shader*) = nullptr;
void (*ReleaseHooks::texture_released)(Texture*) = nullptr;
