// Mesh building and smoothing: smooth normals of grids up to a million
// vertices, the same grouping done with an ordered map for comparison, and
// spheres of rising segment counts. Complexity is reported against the
// number of vertices.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/entity.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

// A height-field grid of side x side vertices, two triangles per cell,
// built as strips of rows so that no surface passes 65,536 vertices (16-bit
// corners); neighbouring strips share their boundary row by position.
std::vector<Surface*> BuildGrid(int side) {
  const int rows_per_strip = std::max(2, 65536 / side);
  std::vector<Surface*> strips;
  for (int r0 = 0; r0 < side - 1; r0 += rows_per_strip - 1) {
    const int rows = std::min(rows_per_strip, side - r0);
    Surface* s = new Surface();
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < side; ++j) {
        const int gi = r0 + i;
        s->AddVertex(gi * 0.01f, std::sin(gi * 0.05f) * std::cos(j * 0.07f), j * 0.01f);
      }
    for (int i = 0; i + 1 < rows; ++i)
      for (int j = 0; j + 1 < side; ++j) {
        const int a = i * side + j, b = a + 1, c = a + side, d = c + 1;
        s->AddTriangle(a, b, d);
        s->AddTriangle(a, d, c);
      }
    strips.push_back(s);
  }
  return strips;
}

int64_t CountVertices(const std::vector<Surface*>& strips) {
  int64_t verts = 0;
  for (const Surface* s : strips) verts += s->no_verts;
  return verts;
}

// Smooth normals of a grid, all strips together (the hashed grouping).
void BM_SmoothGrid(benchmark::State& state) {
  std::vector<Surface*> strips = BuildGrid(static_cast<int>(state.range(0)));
  const int64_t verts = CountVertices(strips);
  for (auto _ : state) {
    Surface::SmoothNormals(strips.data(), static_cast<int>(strips.size()));
    benchmark::DoNotOptimize(strips[0]->vert_norm.data());
  }
  state.SetComplexityN(verts);
  state.counters["vertices"] = static_cast<double>(verts);
  state.SetItemsProcessed(state.iterations() * verts);
  for (Surface* s : strips) delete s;
}
BENCHMARK(BM_SmoothGrid)->RangeMultiplier(2)->Range(64, 512)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The grouping by an ordered map with the tolerance comparison, for
// comparison with the hashed grouping above (same grid, one surface).
struct PosLess {
  bool operator()(const std::array<float, 3>& a, const std::array<float, 3>& b) const {
    const float t = 1e-6f;
    if (std::fabs(a[0] - b[0]) > t) return a[0] < b[0];
    if (std::fabs(a[1] - b[1]) > t) return a[1] < b[1];
    if (std::fabs(a[2] - b[2]) > t) return a[2] < b[2];
    return false;
  }
};

void BM_SmoothGridOrderedMap(benchmark::State& state) {
  std::vector<Surface*> strips = BuildGrid(static_cast<int>(state.range(0)));
  const int64_t verts = CountVertices(strips);
  for (auto _ : state) {
    std::map<std::array<float, 3>, std::array<float, 3>, PosLess> sums;
    auto pos = [](const Surface& s, int v) {
      return std::array<float, 3>{s.vert_coords[v * 3], s.vert_coords[v * 3 + 1], s.vert_coords[v * 3 + 2]};
    };
    for (const Surface* s : strips)
      for (int t = 0; t < s->no_tris; ++t) {
        const auto p0 = pos(*s, s->tris[t * 3]), p1 = pos(*s, s->tris[t * 3 + 1]), p2 = pos(*s, s->tris[t * 3 + 2]);
        const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
        const float bx = p2[0] - p1[0], by = p2[1] - p1[1], bz = p2[2] - p1[2];
        float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 0.0f)) continue;
        for (const auto& p : {p0, p1, p2}) {
          auto& e = sums[p];
          for (int k = 0; k < 3; ++k) e[k] += n[k] / len;
        }
      }
    for (Surface* s : strips)
      for (int v = 0; v < s->no_verts; ++v) {
        const auto e = sums[pos(*s, v)];
        const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        for (int k = 0; k < 3; ++k) s->vert_norm[v * 3 + k] = len > 0.0f ? e[k] / len : 0.0f;
      }
    benchmark::DoNotOptimize(strips[0]->vert_norm.data());
  }
  state.SetComplexityN(verts);
  state.SetItemsProcessed(state.iterations() * verts);
  for (Surface* s : strips) delete s;
}
BENCHMARK(BM_SmoothGridOrderedMap)->RangeMultiplier(2)->Range(64, 512)->Arg(1000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// Building a sphere (vertices, triangles and smoothing), freed after each build.
void BM_CreateSphere(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int64_t verts = 0;
  for (auto _ : state) {
    Mesh* m = Mesh::CreateSphere(n);
    verts = 0;
    for (Surface* s : m->surf_list) verts += s->no_verts;
    m->FreeEntity();
  }
  state.SetComplexityN(verts);
  state.counters["vertices"] = static_cast<double>(verts);
  state.SetItemsProcessed(state.iterations() * verts);
}
BENCHMARK(BM_CreateSphere)->DenseRange(10, 100, 15)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// Building a surface vertex by vertex: growth by doubling keeps it linear.
void BM_AddVertices(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Surface s;
    for (int i = 0; i < count; ++i) s.AddVertex(float(i), 0.0f, 0.0f);
    benchmark::DoNotOptimize(s.vert_coords.data());
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_AddVertices)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
