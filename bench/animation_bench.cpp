// Recording a vertex key: the new block of positions goes into the
// surface's key blocks with one range insert, which moves the later blocks
// once. Beside it, the same block inserted vertex by vertex, which moves the
// later blocks once per vertex.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

constexpr int kKeys = 8;  // keys the surface holds before the new one

// A vertex-animated mesh of one surface with `verts` vertices and kKeys keys.
Mesh* KeyedMesh(int verts) {
  Mesh* m = Mesh::NewMesh();
  Surface* s = m->CreateSurface();
  for (int v = 0; v < verts; ++v) s->AddVertex(static_cast<float>(v), 1.0f, 2.0f);
  m->AddAnimSeq(100);
  for (int k = 1; k < kKeys - 1; ++k) m->SetAnimKey(static_cast<float>(k), 1, 0, 0);
  return m;
}

void BM_SetAnimKeyRangeInsert(benchmark::State& state) {
  const int verts = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Mesh* m = KeyedMesh(verts);
    m->PositionEntity(1.0f, 2.0f, 3.0f);
    state.ResumeTiming();
    m->SetAnimKey(0.5f, 1, 1, 1);  // lands after the first key: every later block moves
    benchmark::DoNotOptimize(m->surf_list.front()->vert_coords.data());
    state.PauseTiming();
    m->FreeEntity();
    state.ResumeTiming();
  }
  state.SetComplexityN(verts);
}
BENCHMARK(BM_SetAnimKeyRangeInsert)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

// The same work with one insert per vertex.
void BM_PerVertexInsert(benchmark::State& state) {
  const std::size_t verts = static_cast<std::size_t>(state.range(0));
  const std::vector<float> base(verts * 3 * kKeys, 1.0f);
  std::vector<float> coords;
  for (auto _ : state) {
    state.PauseTiming();
    coords = base;
    state.ResumeTiming();
    const std::size_t at = verts * 3;  // after the first block
    for (std::size_t v = 0; v < verts; ++v) {
      const float p[3] = {coords[v * 3] + 1.0f, coords[v * 3 + 1] + 2.0f, coords[v * 3 + 2] - 3.0f};
      coords.insert(coords.begin() + static_cast<std::ptrdiff_t>(at + v * 3), p, p + 3);
    }
    benchmark::DoNotOptimize(coords.data());
  }
  state.SetComplexityN(static_cast<long>(verts));
}
BENCHMARK(BM_PerVertexInsert)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

}  // namespace
