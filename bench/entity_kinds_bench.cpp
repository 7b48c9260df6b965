// Making wrapped terrains, blobs and particle emitters one after another
// through the commands: n terrains (CreateTerrain), n blobs of one fluid
// (CreateBlob) and n particle emitters of one template
// (CreateParticleEmitter), each under one pivot. Binding a wrapper copies the
// parent's child list, the entity list and, for terrains, the terrain list
// again; those copies read only what the engine appended since, so the time
// per entity (per_entity) does not grow with n: from 1,000 to 100,000 it
// rises by less than a factor of three (a larger heap and a busier cache; a
// full copy per binding would make it a hundred times larger).
//
// Batch sprites likewise: n sprites spread evenly over a fixed number of
// batches (every batch mesh made and wrapped by TBatchSprite::CreateBatchMesh,
// the sprites by CreateBatchSprite with the batch mesh as parent, then
// coloured and placed); the time per sprite (per_sprite) stays the same from
// 1,000 to 100,000. (A wrapped batch mesh waits on the pending list for good,
// as its view sprite has no wrapper, and every new wrapper retries that
// list: the cost per wrapper grows with the number of wrapped batch meshes,
// not with the number of sprites.)
//
// Scripted actions alike: n actions made through ActionVector, each binding
// copying the action list mirror again (reading only the new tail), and n
// finished actions freed through FreeAction, each leaving the mirror in
// constant time: per_action stays the same from 1,000 to 100,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/wrapper_world.h"
#include "engine/api/quarvel.h"
#include "wrapper/commands.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/scene/surface.h"

namespace {

using namespace quarvel;

using benchwrap::CountPerItem;
using benchwrap::ResetWorld;

enum Kind { kTerrains = 0, kBlobs = 1, kEmitters = 2 };

// range(0): entities made; range(1): the kind.
void BM_CreateEntityKinds(benchmark::State& state) {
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
  CountPerItem(state, n, "per_entity");
}
BENCHMARK(BM_CreateEntityKinds)
    ->ArgNames({"entities", "kind"})
    ->ArgsProduct({{1000, 10000, 100000}, {kTerrains, kBlobs, kEmitters}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// range(0): sprites made; range(1): batches they are spread over.
void BM_CreateBatchSprites(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int batches = static_cast<int>(state.range(1));
  const int per_batch = (n + batches - 1) / batches;
  std::vector<Ref<TBatchSprite>> sprites;
  sprites.reserve(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    sprites.clear();
    state.ResumeTiming();
    Ref<TBatchSpriteMesh> batch;
    for (int i = 0; i < n; ++i) {
      if (i % per_batch == 0) batch = TBatchSprite::CreateBatchMesh(*TBatchSprite::current_batch + 1);
      Ref<TBatchSprite> s = CreateBatchSprite(batch);
      EntityColor(s, 255.0f, 128.0f, static_cast<float>(i % 256));
      PositionEntity(s, static_cast<float>(i % 100), static_cast<float>(i / 100 % 100), 10.0f);
      sprites.push_back(std::move(s));
    }
    state.PauseTiming();
    sprites.clear();
    ResetWorld();
    state.ResumeTiming();
  }
  CountPerItem(state, n, "per_sprite");
}
BENCHMARK(BM_CreateBatchSprites)
    ->ArgNames({"sprites", "batches"})
    ->ArgsProduct({{1000, 10000, 100000}, {8, 16}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Makes n wrapped actions of one pivot.
std::vector<Ref<TAction>> MakeActions(const Ref<TPivot>& pivot, int n) {
  std::vector<Ref<TAction>> made;
  made.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) made.push_back(ActionVector(pivot, 0.0f, 0.0f, 0.0f));
  return made;
}

// Empties the action map and mirror once the engine deleted the actions.
void ForgetActions() {
  TAction::Family().Clear();
  TAction::action_list().Clear();
  TAction::action_list().cursor = 0;
}

// range(0): actions made; range(1): 0 times the making, 1 the freeing.
void BM_Actions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool freeing = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    const Ref<TPivot> pivot = CreatePivot();
    std::vector<Ref<TAction>> made;
    if (!freeing) state.ResumeTiming();
    made = MakeActions(pivot, n);
    if (!freeing) state.PauseTiming();
    for (const Ref<TAction>& a : made) EndAction(a);
    UpdateWorld();  // every action reads kind 0 now, still in the engine's list
    if (freeing) state.ResumeTiming();
    for (const Ref<TAction>& a : made) FreeAction(a);
    if (freeing) state.PauseTiming();
    UpdateWorld();  // deletes them
    ForgetActions();
    ResetWorld();
    state.ResumeTiming();
  }
  CountPerItem(state, n, "per_action");
}
BENCHMARK(BM_Actions)
    ->ArgNames({"actions", "freeing"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
