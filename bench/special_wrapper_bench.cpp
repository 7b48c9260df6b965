// Making wrapped special entities one after another through the commands:
// n terrains (CreateTerrain), n blobs of one fluid (CreateBlob) and n
// particle emitters of one template (CreateParticleEmitter), each under one
// pivot. Binding a wrapper copies the parent's child list, the entity list
// and, for terrains, the terrain list again; those copies read only what the
// engine appended since, so the time per entity (per_entity) stays the same
// from 1,000 to 100,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "engine/api/quarvel.h"
#include "wrapper/brush.h"
#include "wrapper/camera.h"
#include "wrapper/commands.h"
#include "wrapper/global.h"
#include "wrapper/light.h"
#include "wrapper/pick.h"
#include "wrapper/pivot.h"
#include "wrapper/special.h"
#include "wrapper/surface.h"
#include "wrapper/terrain.h"

namespace {

using namespace quarvel;

// An empty engine world with empty wrapper maps and mirrors, and the root
// wrapped again.
void ResetWorld() {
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
  for (FamilyMap* m : {&TEntity::Family(), &TMatrix::Family(), &TSurface::Family(), &TBrush::Family()})
    m->Clear();
  // The entities made stand under a pivot of the entity list: clearing the
  // world frees them all.
  qvClearWorld(1, 1, 1);
  TGlobal::InitGlobals();
}

enum Kind { kTerrains = 0, kBlobs = 1, kEmitters = 2 };

// range(0): entities made; range(1): the kind.
void BM_CreateSpecialEntities(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    const Ref<TPivot> parent = CreatePivot();
    const Ref<TFluid> fluid = kind == kBlobs ? CreateFluid() : nullptr;
    const Ref<TPivot> particle = kind == kEmitters ? CreatePivot(parent) : nullptr;
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      switch (kind) {
        case kTerrains: benchmark::DoNotOptimize(CreateTerrain(0, parent).get()); break;
        case kBlobs: benchmark::DoNotOptimize(CreateBlob(fluid, 1.0f, parent).get()); break;
        case kEmitters:
          benchmark::DoNotOptimize(CreateParticleEmitter(particle, parent).get());
          break;
      }
    }
    state.PauseTiming();
    ResetWorld();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_entity"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateSpecialEntities)
    ->ArgNames({"entities", "kind"})
    ->ArgsProduct({{1000, 10000, 100000}, {kTerrains, kBlobs, kEmitters}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
