// Making wrapped meshes one after another: TMesh::CreateCube n times, with no
// parent (each cube joins the root's children) and under one pivot (each
// joins the pivot's children). Binding a wrapper copies the entity list and
// the parent's child list again; those copies read only what the engine
// appended since, so the time per cube (per_cube) stays the same from
// 1,000 to 100,000 cubes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/wrapper_world.h"
#include "engine/api/quarvel.h"
#include "wrapper/commands.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/scene/surface.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

using benchwrap::CountPerItem;
using benchwrap::ResetWorld;

// range(0): cubes made; range(1): 1 to make them under one pivot.
void BM_CreateCubes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool under_pivot = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    const Ref<TPivot> parent = under_pivot ? TPivot::CreatePivot(nullptr) : nullptr;
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(TMesh::CreateCube(parent).get());
    state.PauseTiming();
    ResetWorld();
    state.ResumeTiming();
  }
  CountPerItem(state, n, "per_cube");
}
BENCHMARK(BM_CreateCubes)
    ->ArgNames({"cubes", "under_pivot"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ClearWorld(1, 0, 0) through the wrapper after making n cubes: every
// top-level wrapper is freed in one pass over a copy of the entity list and
// a second pass finds nothing, so the time per cube stays the same from
// 1,000 to 100,000 cubes.
void BM_ClearWorldCubes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    for (int i = 0; i < n; ++i) TMesh::CreateCube(nullptr);
    state.ResumeTiming();
    TGlobal::ClearWorld(1, 0, 0);
    state.PauseTiming();
    ResetWorld();
    state.ResumeTiming();
  }
  CountPerItem(state, n, "per_cube");
}
BENCHMARK(BM_ClearWorldCubes)
    ->ArgNames({"cubes"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same through the command set: CreateCube n times at top level, then
// FreeEntity on each cube in the order made. The commands add no work of
// their own, so the time per cube stays the same as n grows.
void BM_CommandCreateAndFreeCubes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Ref<TMesh>> cubes;
  cubes.reserve(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    cubes.clear();
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) cubes.push_back(CreateCube());
    for (const Ref<TMesh>& cube : cubes) FreeEntity(cube);
    state.PauseTiming();
    cubes.clear();
    ResetWorld();
    state.ResumeTiming();
  }
  CountPerItem(state, n, "per_cube");
}
BENCHMARK(BM_CommandCreateAndFreeCubes)
    ->ArgNames({"cubes"})
    ->Args({1000})
    ->Args({10000})
    ->Args({100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
