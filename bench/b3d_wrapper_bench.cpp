// The wrapper's B3D reader: the time grows linearly with the vertices of a
// file, whether its triangles come in 1, 100 or 1,000 brush groups (the
// engine reader's rows over the same strips are in b3d_reader_bench); and
// linearly with the brush groups of a file and with the bones of a mesh:
// each new surface and each new bone is added to the mesh's lists without
// reading again those made before.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/b3d_writer.h"
#include "wrapper/readers/b3d_reader.h"
#include "wrapper/scene/brush.h"
#include "wrapper/startup.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;
using b3dtest::Vertex;
using b3dtest::Writer;

struct TempFiles {
  std::vector<std::string> paths;
  ~TempFiles() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
} g_files;

// The vertices of a strip two vertices wide and n / 2 long, with normals
// and one set of texture coordinates.
std::vector<Vertex> StripVertices(int n) {
  std::vector<Vertex> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Vertex& p = v[static_cast<std::size_t>(i)];
    p.x = static_cast<float>(i & 1);
    p.z = static_cast<float>(i >> 1);
    p.ny = 1;
    p.tex = {p.x, p.z * 0.01f};
  }
  return v;
}

// The strip as a file, its triangles in `groups` TRIS chunks of brushes 0, 1, ...
std::vector<unsigned char> Strip(int n, int groups) {
  const std::vector<Vertex> v = StripVertices(n);
  Writer w;
  w.Begin("BRUS").Int(0);
  for (int g = 0; g < groups; ++g) w.BrushRecord("brush " + std::to_string(g), {}, 1, 1, 1, 1, 0, 1, 0);
  w.End();
  w.Node("strip").MeshChunk().Vrts(1, 1, 2, v);
  const int quads = n / 2 - 1;
  for (int g = 0; g < groups; ++g) {
    std::vector<std::array<int, 3>> tris;
    for (int q = quads * g / groups; q < quads * (g + 1) / groups; ++q) {
      const int a = 2 * q;
      tris.push_back({a, a + 2, a + 1});
      tris.push_back({a + 1, a + 2, a + 3});
    }
    w.Tris(g, tris);
  }
  return w.Finish();
}

const std::string& StripFile(int n, int groups) {
  static std::map<std::pair<int, int>, std::string> files;
  auto [it, made] = files.try_emplace({n, groups});
  if (made) {
    it->second = "/tmp/lb_b3d_wrapper_bench_" + std::to_string(getpid()) + "_" + std::to_string(n) + "_" +
                 std::to_string(groups) + ".b3d";
    b3dtest::WriteFile(it->second, Strip(n, groups));
    g_files.paths.push_back(it->second);
  }
  return it->second;
}

void Start() {
  static const bool started = [] {
    InitWrapperModule();
    TGlobal::InitGlobals();
    return true;
  }();
  (void)started;
}

// Loads the file once per iteration; the model and the brushes go untimed.
void LoadEach(benchmark::State& state, const std::string& path) {
  Start();
  for (auto _ : state) {
    Ref<TMesh> m = TB3D::LoadAnimB3D(path, nullptr);
    if (m == nullptr) state.SkipWithError("the file did not load");
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    if (m != nullptr) m->FreeEntity();
    // The reader's brushes stay in the world, as a load leaves them.
    for (const Ref<TBrush>& b : TBrush::brush_list().Snapshot()) b->FreeBrush();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_TB3DStrip(benchmark::State& state) {
  LoadEach(state, StripFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_TB3DStrip)->ArgsProduct({{10000, 100000, 1000000}, {1}})->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TB3DStrip)->ArgsProduct({{10000, 100000, 1000000}, {100}})->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TB3DStrip)->ArgsProduct({{10000, 100000, 1000000}, {1000}})->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A file with n brushes and a strip of 4n vertices whose triangles come in
// n TRIS chunks, one per brush: n surfaces, each painted with its brush.
void BM_TB3DBrushGroups(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  LoadEach(state, StripFile(4 * groups, groups));
}
BENCHMARK(BM_TB3DBrushGroups)->ArgNames({"groups"})->Arg(1000)->Arg(10000)->Arg(100000)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->Iterations(1);

// A skinned mesh of n vertices (a strip) and n bones, bone i a child node
// of the mesh that moves vertex i with full weight.
std::vector<unsigned char> Skin(int n) {
  const std::vector<Vertex> v = StripVertices(n);
  std::vector<std::array<int, 3>> tris;
  for (int a = 0; a + 3 < n; a += 2) {
    tris.push_back({a, a + 2, a + 1});
    tris.push_back({a + 1, a + 2, a + 3});
  }
  Writer w;
  w.Node("skin").MeshChunk().Vrts(1, 0, 0, v).Tris(-1, tris).End().Anim(1);
  for (int i = 0; i < n; ++i) w.Node("bone " + std::to_string(i)).BoneChunk({{i, 1.0f}}).End();
  return w.Finish();
}

void BM_TB3DBones(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  static std::map<int, std::string> files;
  auto [it, made] = files.try_emplace(n);
  if (made) {
    it->second = "/tmp/lb_b3d_wrapper_bench_" + std::to_string(getpid()) + "_bones_" + std::to_string(n) + ".b3d";
    b3dtest::WriteFile(it->second, Skin(n));
    g_files.paths.push_back(it->second);
  }
  LoadEach(state, it->second);
}
BENCHMARK(BM_TB3DBones)->ArgNames({"bones"})->Arg(1000)->Arg(10000)->Arg(100000)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
