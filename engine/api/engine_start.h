// The engine's start-up: the one place where the folders above fill the
// registration points of the folders below them (see ARCHITECTURE.md).
//
//   StartAnimation   (engine/animation)  the mesh code's animation entries
//                                         (engine/geometry/animation_entries.h)
//   StartCollisionEntries (engine/collision)  the entity code's collision
//                                         entries (engine/core/collision_entries.h)
//   StartReleaseNews (engine/render)     the release hooks
//                                         (engine/core/release_entries.h)
//
// The flat layer's start command (qvStartEngineGraphics) calls it; a program
// that drives the engine's classes without that command (the tests, the
// benchmarks) calls it before it makes anything. Calling it again changes
// nothing.
#pragma once

void StartEngine();
