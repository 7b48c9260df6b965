// Making wrapped meshes one after another: TMesh::CreateCube n times, with no
// parent (each cube joins the root's children) and under one pivot (each
// joins the pivot's children). Binding a wrapper copies the entity list and
// the parent's child list again; those copies read only what the engine
// appended since, so the time per cube (per_cube) stays the same from
// 1,000 to 100,000 cubes.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/cpu_time.h"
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

// Textured cubes made through the flat layer and through the command set in
// one run, at 1,000, 10,000 and 100,000 cubes: create, texture (one shared
// texture) and position each cube. Rounds alternate the two ways and the
// sizes; the counters give the median time (this thread's CPU time) per cube of each (us_flat_N,
// us_cmd_N), the command set over the flat layer (cmd_over_flat_N), the
// command set's time per cube at 100,000 over that at 1,000 (cmd_growth),
// and the heap each cube holds once made (bytes_flat, bytes_cmd, their
// ratio heap_ratio; glibc's count of bytes in use, at 10,000 cubes). The
// ratios are the medians of each round's own ratios: the two ways of one
// round run back to back, so a machine that is busier in some rounds than
// in others moves both alike.
constexpr int kSizes[] = {1000, 10000, 100000};

std::size_t HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Makes n textured cubes one way, after an empty world and `prepare` (which
// makes the texture: clearing the world frees textures); answers the seconds
// taken and, in *bytes, the heap the cubes hold.
template <class Prepare, class Make>
double MakeCubes(int n, Prepare prepare, Make make, std::size_t* bytes) {
  ResetWorld();
  prepare();
  const std::size_t before = HeapInUse();
  const double t0 = benchtime::ThreadSeconds();
  for (int i = 0; i < n; ++i) make(i);
  const double s = benchtime::ThreadSeconds() - t0;
  *bytes = HeapInUse() - before;
  ResetWorld();
  return s;
}

void BM_TexturedCubesFlatAndCommands(benchmark::State& state) {
  Texture* flat_tex = nullptr;
  Ref<TTexture> tex;
  const auto flat_prepare = [&flat_tex] { flat_tex = qvCreateTexture(16, 16, 1, 1); };
  const auto cmd_prepare = [&tex] { tex = CreateTexture(16, 16, 1, 1); };
  const auto flat = [&flat_tex](int i) {
    Mesh* cube = qvCreateCube(nullptr);
    qvEntityTexture(cube, flat_tex, 0, 0);
    qvPositionEntity(cube, static_cast<float>(i % 100), static_cast<float>(i / 100), 5.0f, 0);
  };
  const auto commands = [&tex](int i) {
    const Ref<TMesh> cube = CreateCube();
    EntityTexture(cube, tex);
    PositionEntity(cube, static_cast<float>(i % 100), static_cast<float>(i / 100), 5.0f);
  };
  std::vector<double> flat_s[3], cmd_s[3], ratio[3], growth;
  std::size_t flat_bytes = 0, cmd_bytes = 0;
  for (auto _ : state) {
    // Untimed: the allocator sorts out what the last round freed during the
    // first allocations after it.
    std::size_t unused = 0;
    MakeCubes(kSizes[0], flat_prepare, flat, &unused);
    for (int k = 0; k < 3; ++k) {
      const int n = kSizes[k];
      std::size_t fb = 0, cb = 0;
      flat_s[k].push_back(MakeCubes(n, flat_prepare, flat, &fb) / n);
      cmd_s[k].push_back(MakeCubes(n, cmd_prepare, commands, &cb) / n);
      ratio[k].push_back(cmd_s[k].back() / flat_s[k].back());
      if (n == 10000) {
        flat_bytes = fb;
        cmd_bytes = cb;
      }
    }
    growth.push_back(cmd_s[2].back() / cmd_s[0].back());
  }
  tex.reset();
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(kSizes[k] / 1000) + "k";
    state.counters["us_flat_" + n] = Median(flat_s[k]) * 1e6;
    state.counters["us_cmd_" + n] = Median(cmd_s[k]) * 1e6;
    state.counters["cmd_over_flat_" + n] = Median(ratio[k]);
  }
  state.counters["cmd_growth"] = Median(growth);
  state.counters["bytes_flat"] = static_cast<double>(flat_bytes) / 10000.0;
  state.counters["bytes_cmd"] = static_cast<double>(cmd_bytes) / 10000.0;
  state.counters["heap_ratio"] = flat_bytes > 0 ? static_cast<double>(cmd_bytes) / static_cast<double>(flat_bytes) : 0.0;
}
BENCHMARK(BM_TexturedCubesFlatAndCommands)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
