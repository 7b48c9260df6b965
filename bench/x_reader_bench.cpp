// DirectX text reading: parsing grows linearly with the number of sibling
// templates and with the number of frames that each hold a mesh without
// normals (each mesh's normals are made over its own vertices only), and a 256 x 256-vertex grid is read beside a general model-import
// library on the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/api/quarvel.h"
#include "engine/core/entity.h"
#include "engine/formats/loader_x.h"
#include "engine/geometry/mesh.h"

#ifdef LB_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

std::string TempPath(const std::string& name) {
  return "/tmp/lb_x_bench_" + std::to_string(getpid()) + "_" + name + ".x";
}

// n sibling templates the reader walks past, then one small mesh.
std::string Siblings(int n) {
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < n; ++i) text += "KeyValuePair kv" + std::to_string(i) + " {\"key\";\"value\";}\n";
  text += "Mesh m {3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;}\n";
  return text;
}

// A grid of side x side vertices in one frame, with normals and coordinates.
std::string Grid(int side) {
  std::string v, n, uv, f;
  const int quads = (side - 1) * (side - 1);
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      const bool last = z == side - 1 && x == side - 1;
      v += std::to_string(x) + ".0;0.0;" + std::to_string(z) + ".0;" + (last ? ";\n" : ",\n");
      n += std::string("0.0;1.0;0.0;") + (last ? ";\n" : ",\n");
      uv += std::to_string(x / float(side)) + ";" + std::to_string(z / float(side)) + ";" +
            (last ? ";\n" : ",\n");
    }
  int done = 0;
  for (int z = 0; z + 1 < side; ++z)
    for (int x = 0; x + 1 < side; ++x) {
      const int a = z * side + x;
      f += "4;" + std::to_string(a) + "," + std::to_string(a + side) + "," +
           std::to_string(a + side + 1) + "," + std::to_string(a + 1) + (++done == quads ? ";;\n" : ";,\n");
    }
  const std::string count = std::to_string(side * side);
  return "xof 0303txt 0032\nFrame grid {\nFrameTransformMatrix {1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;}\n"
         "Mesh g {\n" + count + ";\n" + v + std::to_string(quads) + ";\n" + f +
         "MeshNormals {\n" + count + ";\n" + n + std::to_string(quads) + ";\n" + f + "}\n" +
         "MeshTextureCoords {\n" + count + ";\n" + uv + "}\n}\n}\n";
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void BM_XSiblingTemplates(benchmark::State& state) {
  const std::string path = Write("siblings" + std::to_string(state.range(0)), Siblings(state.range(0)));
  for (auto _ : state) {
    Mesh* m = LoaderX::LoadX(path);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
  state.SetComplexityN(state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_XSiblingTemplates)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// n frames, each with a one-triangle mesh that carries no normals.
std::string FramesWithoutNormals(int n) {
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < n; ++i) {
    const std::string x = std::to_string(i);
    text += "Frame f" + x + " {\nMesh m" + x + " {3; " + x + ";0;0;, " + x + ";1;0;, " + x +
            ";0;1;; 1; 3;0,1,2;;}\n}\n";
  }
  return text;
}

void BM_XFramesWithoutNormals(benchmark::State& state) {
  const std::string path =
      Write("frames" + std::to_string(state.range(0)), FramesWithoutNormals(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    Mesh* m = LoaderX::LoadX(path);
    if (m == nullptr) state.SkipWithError("the frames file did not load");
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
  state.SetComplexityN(state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_XFramesWithoutNormals)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// The grid file, written once and removed at exit.
const std::string& GridFile() {
  static const struct File {
    std::string path = Write("grid256", Grid(256));
    ~File() { std::remove(path.c_str()); }
  } file;
  return file.path;
}

// Through the engine's model loading entry, as an application loads it.
void BM_XGrid256_Quarvel(benchmark::State& state) {
  for (auto _ : state) {
    Mesh* m = qvLoadMesh(GridFile().c_str(), nullptr);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
}
BENCHMARK(BM_XGrid256_Quarvel)->Unit(benchmark::kMillisecond);

#ifdef LB_HAVE_ASSIMP
void BM_XGrid256_Assimp(benchmark::State& state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(GridFile(), 0);
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_XGrid256_Assimp)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
