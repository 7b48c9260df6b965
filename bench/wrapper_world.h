// What the wrapper benchmarks share: an empty world between runs and the
// time per made item.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/api/quarvel.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/surface.h"
#include "wrapper/special/batch_sprite.h"
#include "wrapper/special/terrain.h"
#include "wrapper/world/world.h"

namespace benchwrap {

// An empty engine world with empty wrapper maps and mirrors, and the root
// wrapped again.
inline void ResetWorld() {
  using namespace quarvel;
  for (MirrorOf<TEntity>* m : {&TEntity::entity_list(), &TEntity::animate_list(), &TPick::pick_list()}) {
    m->Clear();
    m->cursor = 0;
  }
  TTerrain::terrain_list().Clear();
  TTerrain::terrain_list().cursor = 0;
  TCamera::camera_list().Clear();
  TCamera::camera_list().cursor = 0;
  TLight::light_list().Clear();
  TLight::light_list().cursor = 0;
  TBrush::brush_list().Clear();
  TBrush::brush_list().cursor = 0;
  TEntity::pending_list().Clear();
  TGlobal::root_ent().reset();
  TGlobal::camera_in_use().reset();
  TPick::picked_ent().reset();
  TBatchSprite::batch_list().assign(1, nullptr);
  for (FamilyMap* m : {&TEntity::Family(), &TMatrix::Family(), &TSurface::Family(), &TBrush::Family()})
    m->Clear();
  // The entities made stand under a pivot of the entity list: clearing the
  // world frees them all.
  qvClearWorld(1, 1, 1);
  TGlobal::InitGlobals();
}

// n items made in each iteration: the items processed, and the counter
// name as the time per item.
inline void CountPerItem(benchmark::State& state, std::int64_t n, const char* name) {
  state.SetItemsProcessed(state.iterations() * n);
  state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace benchwrap
