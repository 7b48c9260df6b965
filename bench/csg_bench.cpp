// Boolean operations on meshes: subtracting and intersecting two
// overlapping spheres of rising segment counts (a sphere of n segments has
// 4n(n-1) triangles), with complexity reported against the triangle count
// of one sphere. Beside them, one classification ray cast through the
// bounding-volume tree and by a walk over every triangle, and the overlap
// test of two meshes that do not touch (every pair tested).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/entity.h"
#include "engine/geometry/csg.h"
#include "engine/geometry/mesh.h"

namespace {

int SphereTriangles(int segments) { return 4 * segments * (segments - 1); }

void RunCSG(benchmark::State& state, int method) {
  const int n = static_cast<int>(state.range(0));
  Mesh* a = Mesh::CreateSphere(n);
  Mesh* b = Mesh::CreateSphere(n);
  b->PositionEntity(0.7f, 0.3f, 0.2f);
  int result_tris = 0;
  for (auto _ : state) {
    Mesh* r = CSG::MeshCSG(a, b, method);
    result_tris = 0;
    for (int s = 1; s <= r->CountSurfaces(); ++s) result_tris += r->GetSurface(s)->CountTriangles();
    r->FreeEntity();
  }
  state.counters["result_tris"] = result_tris;
  state.SetComplexityN(SphereTriangles(n));
  a->FreeEntity();
  b->FreeEntity();
}

void BM_SubtractSpheres(benchmark::State& state) { RunCSG(state, 0); }
void BM_IntersectSpheres(benchmark::State& state) { RunCSG(state, 2); }

BENCHMARK(BM_SubtractSpheres)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Arg(48)->Arg(64)->Arg(96)
    ->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectSpheres)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Arg(48)->Arg(64)->Arg(96)
    ->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// Random rays from inside the unit cube against a sphere: the tree and the
// walk over every triangle answer the same distances.
struct Rays {
  std::vector<float> origin, dir;
  explicit Rays(int count) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < count * 3; ++i) {
      origin.push_back(u(rng));
      dir.push_back(u(rng));
    }
  }
};

void BM_RayByTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Mesh* sphere = Mesh::CreateSphere(n);
  const CSGRayIndex index(sphere);
  const Rays rays(256);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.Distance(&rays.origin[i * 3], &rays.dir[i * 3], true));
    i = (i + 1) % 256;
  }
  state.SetComplexityN(SphereTriangles(n));
  sphere->FreeEntity();
}

void BM_RayByWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Mesh* sphere = Mesh::CreateSphere(n);
  const Rays rays(256);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CSG::RayDistance(sphere, &rays.origin[i * 3], &rays.dir[i * 3], true));
    i = (i + 1) % 256;
  }
  state.SetComplexityN(SphereTriangles(n));
  sphere->FreeEntity();
}

BENCHMARK(BM_RayByTree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Complexity(benchmark::oLogN);
BENCHMARK(BM_RayByWalk)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Complexity(benchmark::oN);

// Two spheres that do not touch: every pair of triangles is tested.
void BM_MeshesIntersectApart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Mesh* a = Mesh::CreateSphere(n);
  Mesh* b = Mesh::CreateSphere(n);
  b->PositionEntity(3, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(a->MeshesIntersect(b));
  state.SetComplexityN(static_cast<int64_t>(SphereTriangles(n)) * SphereTriangles(n));
  a->FreeEntity();
  b->FreeEntity();
}

BENCHMARK(BM_MeshesIntersectApart)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
