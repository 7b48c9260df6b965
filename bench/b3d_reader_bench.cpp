// B3D reading: the time grows linearly with the vertices of a file, whether
// its triangles come in 1, 100 or 1,000 brush groups; and a 512 x 512-vertex
// grid is loaded as one merged mesh beside a general model-import library on
// the same file in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/core/entity.h"
#include "engine/formats/b3d.h"
#include "engine/geometry/mesh.h"
#include "tests/formats/b3d_writer.h"

#ifdef LB_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

using b3dtest::Vertex;
using b3dtest::Writer;

std::string TempPath(const std::string& name) {
  return "/tmp/lb_b3d_bench_" + std::to_string(getpid()) + "_" + name + ".b3d";
}

// Removes the benchmark's files at exit.
struct TempFiles {
  std::vector<std::string> paths;
  ~TempFiles() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
} g_files;

// A strip two vertices wide and n / 2 long, with normals and one set of
// texture coordinates; its triangles in `groups` TRIS chunks of brushes 0,
// 1, ..., each over an equal run of the strip.
std::vector<unsigned char> Strip(int n, int groups) {
  std::vector<Vertex> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Vertex& p = v[static_cast<std::size_t>(i)];
    p.x = static_cast<float>(i & 1);
    p.z = static_cast<float>(i >> 1);
    p.ny = 1;
    p.tex = {p.x, p.z * 0.01f};
  }
  Writer w;
  w.Begin("BRUS").Int(0);
  for (int g = 0; g < groups; ++g) {
    std::string name = "brush ";
    name += std::to_string(g);
    w.BrushRecord(name, {}, 1, 1, 1, 1, 0, 1, 0);
  }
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

// A grid of side x side vertices with normals and texture coordinates, all
// its triangles in one TRIS chunk.
std::vector<unsigned char> Grid(int side) {
  std::vector<Vertex> v(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      Vertex& p = v[static_cast<std::size_t>(z * side + x)];
      p.x = static_cast<float>(x);
      p.z = static_cast<float>(z);
      p.ny = 1;
      p.tex = {static_cast<float>(x) / static_cast<float>(side), static_cast<float>(z) / static_cast<float>(side)};
    }
  std::vector<std::array<int, 3>> tris;
  for (int z = 0; z + 1 < side; ++z)
    for (int x = 0; x + 1 < side; ++x) {
      const int a = z * side + x;
      tris.push_back({a, a + side, a + 1});
      tris.push_back({a + 1, a + side, a + side + 1});
    }
  Writer w;
  w.Node("grid").MeshChunk().Vrts(1, 1, 2, v).Tris(-1, tris);
  return w.Finish();
}

const std::string& StripFile(int n, int groups) {
  static std::map<std::pair<int, int>, std::string> files;
  auto [it, made] = files.try_emplace({n, groups});
  if (made) {
    it->second = TempPath("strip_" + std::to_string(n) + "_" + std::to_string(groups));
    b3dtest::WriteFile(it->second, Strip(n, groups));
    g_files.paths.push_back(it->second);
  }
  return it->second;
}

const std::string& GridFile() {
  static const std::string path = [] {
    const std::string p = TempPath("grid512");
    b3dtest::WriteFile(p, Grid(512));
    g_files.paths.push_back(p);
    return p;
  }();
  return path;
}

void BM_B3DStrip(benchmark::State& state) {
  const std::string& path = StripFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    Mesh* m = B3D::LoadAnimB3D(path);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
  state.SetComplexityN(state.range(0));
}
// One family per group count, each fitted over the vertex count.
BENCHMARK(BM_B3DStrip)->ArgsProduct({{10000, 100000, 1000000}, {1}})->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B3DStrip)->ArgsProduct({{10000, 100000, 1000000}, {100}})->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B3DStrip)->ArgsProduct({{10000, 100000, 1000000}, {1000}})->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// n brush groups of two quads each: the reader makes n brushes and frees
// each once the surfaces hold copies, so the time per group stays the same
// from 1,000 to 100,000 groups.
void BM_B3DBrushGroups(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string& path = StripFile(4 * groups, groups);
  for (auto _ : state) {
    Mesh* m = B3D::LoadAnimB3D(path);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_B3DBrushGroups)->ArgNames({"groups"})->Arg(1000)->Arg(10000)->Arg(100000)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole model as one merged mesh, as the flat layer's LoadMesh gives it.
void BM_Grid512_qvLoadMesh(benchmark::State& state) {
  const std::string& path = GridFile();
  for (auto _ : state) {
    Mesh* m = qvLoadMesh(path.c_str(), nullptr);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
}
BENCHMARK(BM_Grid512_qvLoadMesh)->Unit(benchmark::kMillisecond);

void BM_Grid512_LoadAnimB3D(benchmark::State& state) {
  const std::string& path = GridFile();
  for (auto _ : state) {
    Mesh* m = B3D::LoadAnimB3D(path);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
}
BENCHMARK(BM_Grid512_LoadAnimB3D)->Unit(benchmark::kMillisecond);

#ifdef LB_HAVE_ASSIMP
void BM_Grid512_Assimp(benchmark::State& state) {
  const std::string& path = GridFile();
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_Grid512_Assimp)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
