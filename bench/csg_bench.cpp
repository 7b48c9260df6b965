// Boolean operations on meshes: subtracting and intersecting two
// overlapping spheres of rising segment counts (a sphere of n segments has
// 4n(n-1) triangles), with complexity reported against the triangle count
// of one sphere, and subtracting two finely divided boxes whose faces lie
// on each other's planes in a turned frame. Beside them, one classification
// ray cast through the bounding-volume tree and by a walk over every
// triangle, and the overlap test of two meshes that do not touch (every
// pair tested).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/pivot.h"
#include "engine/geometry/csg.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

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

// Two boxes whose every face is a grid of n x n squares (12 n^2 triangles),
// side by side under a turned pivot: four faces of each lie on planes of the
// other's, so every square there lies on squares of the other box.
Mesh* GridBox(int n, Entity* parent) {
  Mesh* m = Mesh::CreateMesh(parent);
  Surface* s = m->CreateSurface();
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {-1.0f, 1.0f}) {
      const int first = s->CountVertices();
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
          float p[3];
          p[axis] = side;
          p[(axis + 1) % 3] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
          p[(axis + 2) % 3] = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
          s->AddVertex(p[0], p[1], p[2]);
        }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const int v = first + i * (n + 1) + j;
          // Facing out, as the engine's primitives face.
          if (side < 0) {
            s->AddTriangle(v, v + 1, v + n + 2);
            s->AddTriangle(v, v + n + 2, v + n + 1);
          } else {
            s->AddTriangle(v, v + n + 2, v + 1);
            s->AddTriangle(v, v + n + 1, v + n + 2);
          }
        }
    }
  return m;
}

void BM_SubtractTurnedGridBoxesSideBySide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Pivot* frame = Pivot::CreatePivot();
  frame->RotateEntity(23, 41, 17);
  Mesh* a = GridBox(n, frame);
  Mesh* b = GridBox(n, frame);
  b->PositionEntity(1.0f, 0.0f, 0.0f);
  int result_tris = 0;
  double volume = 0.0;
  for (auto _ : state) {
    Mesh* r = CSG::MeshCSG(a, b, 0);
    result_tris = 0;
    volume = 0.0;
    for (int s = 1; s <= r->CountSurfaces(); ++s) {
      Surface* surf = r->GetSurface(s);
      result_tris += surf->CountTriangles();
      for (int t = 0; t < surf->CountTriangles(); ++t) {
        double p[3][3];
        for (int c = 0; c < 3; ++c) {
          const int v = surf->TriangleVertex(t, c);
          p[c][0] = surf->VertexX(v);
          p[c][1] = surf->VertexY(v);
          p[c][2] = surf->VertexZ(v);
        }
        volume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                   p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                   p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) / 6.0;
      }
    }
    r->FreeEntity();
  }
  // The solid left: 4 (a box 1 x 2 x 2).
  state.counters["result_tris"] = result_tris;
  state.counters["volume"] = volume;
  state.SetComplexityN(12 * n * n);
  frame->FreeEntity();
}

BENCHMARK(BM_SubtractTurnedGridBoxesSideBySide)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(24)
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
