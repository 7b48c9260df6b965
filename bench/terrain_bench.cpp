// Terrain family builds at grid sizes 256, 1,024 and 4,096: the level-of-
// detail mesh for a still camera (memo on and off) and for a moving one,
// the collision tree around a resting and a falling sphere's motion, and
// the geosphere's mesh. The counters report the triangles kept; the time
// per build follows them, not the size of the grid.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/camera.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/special/geosphere.h"
#include "engine/special/terrain.h"

namespace {

// The view matrix and frustum planes a camera pass would compute.
void ComputeFrustum(Camera* cam) {
  const auto& w = cam->mat.grid;
  const float tx = w[3][0], ty = w[3][1], tz = w[3][2];
  const float v[16] = {w[0][0], w[1][0], w[2][0], 0.0f, w[0][1], w[1][1], w[2][1], 0.0f,
                       w[0][2], w[1][2], w[2][2], 0.0f,
                       -(w[0][0] * tx + w[0][1] * ty + w[0][2] * tz),
                       -(w[1][0] * tx + w[1][1] * ty + w[1][2] * tz),
                       -(w[2][0] * tx + w[2][1] * ty + w[2][2] * tz), 1.0f};
  for (int i = 0; i < 16; ++i) cam->mod_mat[i] = v[i];
  cam->UpdateProjMatrix();
  cam->ExtractFrustum();
}

// A rolling terrain of the given size.
Terrain* Hills(int size) {
  Terrain* t = Terrain::CreateTerrain(size);
  const int s = size;
  for (int x = 0; x <= s; ++x)
    for (int z = 0; z < s; ++z)
      t->height[static_cast<long long>(x) * s + z] =
          0.5f + 0.25f * std::sin(x * 0.05f) * std::cos(z * 0.07f);
  t->UpdateNormals();
  return t;
}

// A camera standing over the grid's first quarter, looking across it: the
// same view at every size.
Camera* Viewer(float x, float z) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraRange(0.5f, 100000.0f);
  cam->PositionEntity(x, 40.0f, -z);
  cam->RotateEntity(-20.0f, 200.0f, 0.0f);
  ComputeFrustum(cam);
  return cam;
}

void MeshBuild(benchmark::State& state, bool memo, bool moving) {
  const int size = static_cast<int>(state.range(0));
  Terrain* t = Hills(size);
  Camera* cam = Viewer(120.0f, 120.0f);
  t->eyepoint = cam;
  Terrain::memo_enabled = memo;
  long long tris = 0;
  int step = 0;
  for (auto _ : state) {
    if (moving) {
      cam->PositionEntity(120.0f + 0.01f * static_cast<float>(step % 200), 40.0f, -120.0f);
      ComputeFrustum(cam);
      ++step;
    }
    t->RecreateROAM();
    tris += Terrain::triangleindex;
    benchmark::DoNotOptimize(Terrain::vertices.data());
  }
  Terrain::memo_enabled = true;
  state.counters["tris"] = benchmark::Counter(static_cast<double>(tris), benchmark::Counter::kAvgIterations);
  state.counters["size"] = size;
  cam->FreeEntity();
  t->FreeEntity();
}

void BM_TerrainStill(benchmark::State& state) { MeshBuild(state, true, false); }
void BM_TerrainStillNoMemo(benchmark::State& state) { MeshBuild(state, false, false); }
void BM_TerrainMoving(benchmark::State& state) { MeshBuild(state, true, true); }

BENCHMARK(BM_TerrainStill)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainStillNoMemo)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainMoving)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The collision build for a sphere's step: resting (the same gravity step
// pushed back every update, so the same line each time) or falling from
// 30 units above the surface.
void TreeCheckBuild(benchmark::State& state, bool falling) {
  const int size = static_cast<int>(state.range(0));
  Terrain* t = Hills(size);
  CollisionSweep sweep;
  const float top = 40.0f;
  long long tris = 0;
  int step = 0;
  for (auto _ : state) {
    const float y = falling ? top - 0.15f * static_cast<float>(step % 200) : 16.0f;
    sweep.line.o = Vector(120.5f, y, -130.25f);
    sweep.line.d = Vector(0.0f, -0.5f, 0.0f);
    ++step;
    t->TreeCheck(&sweep);
    tris += Terrain::triangleindex;
    benchmark::DoNotOptimize(t->col_tree);
  }
  state.counters["tris"] = benchmark::Counter(static_cast<double>(tris), benchmark::Counter::kAvgIterations);
  state.counters["size"] = size;
  t->FreeEntity();
}

void BM_TreeCheckResting(benchmark::State& state) { TreeCheckBuild(state, false); }
void BM_TreeCheckFalling(benchmark::State& state) { TreeCheckBuild(state, true); }

BENCHMARK(BM_TreeCheckResting)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeCheckFalling)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The geosphere of grid size S (creation size 2S), seen from above its
// north pole at twice its radius, moving.
void BM_GeosphereMoving(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Geosphere* g = Geosphere::CreateGeosphere(2 * size);
  Camera* cam = Camera::CreateCamera();
  cam->CameraRange(0.5f, 1e7f);
  g->eyepoint = cam;
  long long tris = 0;
  int step = 0;
  for (auto _ : state) {
    cam->PositionEntity(0.01f * static_cast<float>(step % 200), 2.0f * static_cast<float>(size), 0.0f);
    cam->RotateEntity(-90.0f, 0.0f, 0.0f);
    ComputeFrustum(cam);
    ++step;
    g->BuildLOD();
    tris += Terrain::triangleindex;
    benchmark::DoNotOptimize(Terrain::vertices.data());
  }
  state.counters["tris"] = benchmark::Counter(static_cast<double>(tris), benchmark::Counter::kAvgIterations);
  state.counters["size"] = size;
  cam->FreeEntity();
  g->FreeEntity();
}

BENCHMARK(BM_GeosphereMoving)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
