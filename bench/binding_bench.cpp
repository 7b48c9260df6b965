// Mirroring collections through the flat layer: the size call, then one item
// call per element with the caller's cursor, as the wrapper does when it
// binds to the engine. A walk should cost time linear in the collection's
// length: each item call steps on from the element handed out before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/api/binding.h"
#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"

namespace {

// The entity list of n pivots, walked from cursor 0 to its end.
void BM_WalkEntityList(benchmark::State& state) {
  Global::ClearWorld(1, 1, 1);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) Pivot::CreatePivot();
  for (auto _ : state) {
    const std::int32_t size = qvGlobalListSize(12, 1);
    std::int32_t cursor = 0;
    Entity* last = nullptr;
    for (std::int32_t i = 0; i < size; ++i) last = qvGlobalEntityListItem(12, 1, &cursor);
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
  Global::ClearWorld(1, 1, 1);
}
BENCHMARK(BM_WalkEntityList)->Arg(10)->Arg(1000)->Arg(100000)->Complexity(benchmark::oN);

// The child list of one parent with n children, walked while the global
// entity list is walked alongside (each entity's children are looked at as
// it is mirrored): two lists walked in turn keep their places apart.
void BM_WalkChildrenBesideEntityList(benchmark::State& state) {
  Global::ClearWorld(1, 1, 1);
  const int n = static_cast<int>(state.range(0));
  Pivot* parent = Pivot::CreatePivot();
  for (int i = 1; i < n; ++i) Pivot::CreatePivot(parent);
  for (auto _ : state) {
    std::int32_t all = 0, children = 0;
    Entity* last = nullptr;
    const std::int32_t size = qvGlobalListSize(12, 1);
    for (std::int32_t i = 0; i < size; ++i) {
      last = qvGlobalEntityListItem(12, 1, &all);
      if (i + 1 < size) last = qvEntityListItem(parent, 2, &children);
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
  Global::ClearWorld(1, 1, 1);
}
BENCHMARK(BM_WalkChildrenBesideEntityList)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN);

// Following each of n additions with one item call at the old cursor, as the
// wrapper does after the engine appends an entity.
void BM_FetchNewestAfterEachAddition(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Global::ClearWorld(1, 1, 1);
    state.ResumeTiming();
    std::int32_t cursor = 0;
    Entity* last = nullptr;
    for (int i = 0; i < n; ++i) {
      Pivot::CreatePivot();
      last = qvGlobalEntityListItem(12, 1, &cursor);
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
  Global::ClearWorld(1, 1, 1);
}
BENCHMARK(BM_FetchNewestAfterEachAddition)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN);

// The brush list of n brushes, walked the same way (the camera and texture
// lists are kept alike).
void BM_WalkBrushList(benchmark::State& state) {
  Global::ClearWorld(1, 1, 1);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) Brush::CreateBrush(255, 255, 255);
  for (auto _ : state) {
    const std::int32_t size = qvGlobalListSize(5, 12);
    std::int32_t cursor = 0;
    Brush* last = nullptr;
    for (std::int32_t i = 0; i < size; ++i) last = qvGlobalBrushListItem(5, 12, &cursor);
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
  Global::ClearWorld(1, 1, 1);
}
BENCHMARK(BM_WalkBrushList)->Arg(10)->Arg(1000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
