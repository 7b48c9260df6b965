// Scene-graph cost: creating, transforming and freeing n pivots in a deep
// chain and in a wide tree. Each step should cost time proportional to n:
// entities leave their lists without scanning them, and the world-matrix
// update walks each subtree once.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/entity.h"
#include "engine/core/pivot.h"

namespace {

// A chain of n pivots, each the child of the one before; the top is turned
// and moved, which recomputes every world matrix below it, and then freed
// with its whole chain.
void BM_DeepChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Pivot* top = Pivot::CreatePivot(nullptr);
    Entity* e = top;
    for (int i = 1; i < n; ++i) e = Pivot::CreatePivot(e);
    top->TurnEntity(0, 10, 0);
    top->PositionEntity(1, 2, 3);
    benchmark::DoNotOptimize(e->EntityX(1));
    top->FreeEntity();
  }
  state.SetComplexityN(n);
}

// One parent with n children, each placed on its own; the parent is turned,
// which recomputes the children; then the parent is freed with them.
void BM_WideTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Pivot* top = Pivot::CreatePivot(nullptr);
    for (int i = 0; i < n; ++i) Pivot::CreatePivot(top)->PositionEntity(static_cast<float>(i), 0, 0);
    top->TurnEntity(0, 10, 0);
    benchmark::DoNotOptimize(top->GetChild(1)->EntityX(1));
    top->FreeEntity();
  }
  state.SetComplexityN(n);
}

// The same wide tree, but the children are freed one by one from the last:
// each leaves the entity list and its parent's child list from the back,
// which a scan from the front would make quadratic.
void BM_WideTreeFreeEachChild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Entity*> children(static_cast<std::size_t>(n));
  for (auto _ : state) {
    Pivot* top = Pivot::CreatePivot(nullptr);
    for (int i = 0; i < n; ++i) children[static_cast<std::size_t>(i)] = Pivot::CreatePivot(top);
    for (int i = n - 1; i >= 0; --i) children[static_cast<std::size_t>(i)]->FreeEntity();
    top->FreeEntity();
  }
  state.SetComplexityN(n);
}

}  // namespace

// A warm-up run first: the first pass over fresh memory pays for its pages.
BENCHMARK(BM_DeepChain)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->MinWarmUpTime(0.5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WideTree)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->MinWarmUpTime(0.5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WideTreeFreeEachChild)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->MinWarmUpTime(0.5)
    ->Complexity(benchmark::oN);
