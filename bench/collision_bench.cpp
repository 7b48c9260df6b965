// Collision: building a collision tree and querying it with swept spheres at
// 1,000 / 10,000 / 100,000 triangles; the query is compared with handing
// every triangle to the triangle test, which is what a tree saves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/collision/col_tree.h"
#include "engine/collision/collision.h"
#include "engine/collision/transform.h"

namespace {

// A rolling height field of about `tris` triangles, two per cell.
ColTreeInput* HeightField(int tris) {
  const int side = std::max(2, static_cast<int>(std::sqrt(tris / 2.0)) + 1);
  ColTreeInput* in = colCreateColTreeInput();
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      colAddVertex(in, static_cast<float>(i), std::sin(i * 0.3f) * std::cos(j * 0.2f), static_cast<float>(j));
  int n = 0;
  for (int i = 0; i + 1 < side && n < tris; ++i)
    for (int j = 0; j + 1 < side && n < tris; ++j) {
      const int a = i * side + j, b = a + 1, c = a + side, d = c + 1;
      colAddTriangle(in, n++, a, b, d, 1);
      if (n < tris) colAddTriangle(in, n++, a, d, c, 1);
    }
  return in;
}

float Side(int tris) { return static_cast<float>(std::max(2, static_cast<int>(std::sqrt(tris / 2.0)) + 1) - 1); }

// 10,000 steps of a sphere of radius 0.5 falling onto random points of the field.
std::vector<Line> Steps(int tris) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(0, Side(tris));
  std::vector<Line> steps(10000);
  for (Line& l : steps) l = {{at(rng), 3, at(rng)}, {0.3f, -6, 0.2f}};
  return steps;
}

void BM_TreeBuild(benchmark::State& state) {
  ColTreeInput* in = HeightField(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ColTree* tree = colCreateColTree(in);
    benchmark::DoNotOptimize(tree->root.get());
    colDeleteColTree(tree);
  }
  colDeleteColTreeInput(in);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TreeBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_TreeQueries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ColTreeInput* in = HeightField(n);
  ColTree* tree = colCreateColTree(in);
  colDeleteColTreeInput(in);
  const std::vector<Line> steps = Steps(n);
  const Transform frame;
  int hits = 0;
  for (auto _ : state) {
    for (const Line& l : steps) {
      Collision c;
      hits += tree->Collide(l, 0.5f, frame, c);
    }
  }
  benchmark::DoNotOptimize(hits);
  colDeleteColTree(tree);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps.size()));
}
BENCHMARK(BM_TreeQueries)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The same 10,000 steps against every triangle in turn.
void BM_EveryTriangleQueries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ColTreeInput* in = HeightField(n);
  const std::vector<Line> steps = Steps(n);
  int hits = 0;
  for (auto _ : state) {
    for (const Line& l : steps) {
      Collision c;
      for (const ColTriangle& t : in->triangles) {
        const float* a = &in->vertices[static_cast<size_t>(t.v[0]) * 3];
        const float* b = &in->vertices[static_cast<size_t>(t.v[1]) * 3];
        const float* d = &in->vertices[static_cast<size_t>(t.v[2]) * 3];
        hits += c.TriangleCollide(l, 0.5f, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {d[0], d[1], d[2]});
      }
    }
  }
  benchmark::DoNotOptimize(hits);
  colDeleteColTreeInput(in);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps.size()));
}
BENCHMARK(BM_EveryTriangleQueries)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
