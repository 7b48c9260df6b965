// Stencil-shadow cost on the CPU: making a shadow (triangle records and
// edge links) and rebuilding its volume for a moving light, for closed
// spheres of up to 20,000 triangles. Linking goes through a map from
// directed edges to their free slots, so making a shadow grows about
// linearly with the triangle count; the plain pairwise search it replaces
// (kept here for comparison on smaller meshes) grows with its square. The
// volume keeps its storage between rebuilds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/shadow_object.h"
#include "tests/support/shadow_pairwise.h"

namespace {

// A closed sphere of 2 x sectors x (rings - 1) triangles with shared
// vertices: sectors 100 and rings 101 give 20,000.
Mesh* Sphere(int sectors, int rings) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  const float pi = 3.14159265f;
  const int top = s->AddVertex(0, 1, 0);
  for (int r = 1; r < rings; ++r) {
    const float phi = pi * static_cast<float>(r) / static_cast<float>(rings);
    for (int k = 0; k < sectors; ++k) {
      const float th = 2.0f * pi * static_cast<float>(k) / static_cast<float>(sectors);
      s->AddVertex(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
    }
  }
  const int bottom = s->AddVertex(0, -1, 0);
  auto at = [sectors](int r, int k) { return 1 + (r - 1) * sectors + (k % sectors); };
  for (int k = 0; k < sectors; ++k) s->AddTriangle(top, at(1, k + 1), at(1, k));
  for (int r = 1; r < rings - 1; ++r)
    for (int k = 0; k < sectors; ++k) {
      s->AddTriangle(at(r, k), at(r, k + 1), at(r + 1, k + 1));
      s->AddTriangle(at(r, k), at(r + 1, k + 1), at(r + 1, k));
    }
  for (int k = 0; k < sectors; ++k) s->AddTriangle(bottom, at(rings - 1, k), at(rings - 1, k + 1));
  return m;
}

// Sphere sizes by triangle count: 2 x sectors x (rings - 1).
Mesh* SphereOf(int triangles) {
  const int sectors = triangles >= 20000 ? 100 : 50;
  return Sphere(sectors, triangles / (2 * sectors) + 1);
}

void BM_CreateShadow(benchmark::State& state) {
  Mesh* caster = SphereOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ShadowObject* s = ShadowObject::CreateShadow(caster, 0);
    benchmark::DoNotOptimize(s->shadow_tris.data());
    s->FreeShadow();
  }
  state.counters["triangles"] = caster->GetSurface(1)->CountTriangles();
  state.SetComplexityN(state.range(0));
  caster->FreeEntity();
}
BENCHMARK(BM_CreateShadow)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity();

using shadow_reference::PairwiseLinks;  // the search the map replaces

void BM_LinkEdges(benchmark::State& state, bool pairwise) {
  Mesh* caster = SphereOf(static_cast<int>(state.range(0)));
  ShadowObject* s = ShadowObject::CreateShadow(caster, 0);
  for (auto _ : state) {
    if (pairwise) {
      PairwiseLinks(s->shadow_tris);
    } else {
      ShadowObject::LinkEdges(s->shadow_tris);
    }
    benchmark::DoNotOptimize(s->shadow_tris.front()->nb[0]);
  }
  state.SetComplexityN(state.range(0));
  s->FreeShadow();
  caster->FreeEntity();
}
BENCHMARK_CAPTURE(BM_LinkEdges, map, false)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity();
BENCHMARK_CAPTURE(BM_LinkEdges, pairwise, true)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity();

// One volume rebuild per iteration, the light circling the caster, as a
// dynamic shadow does for every light of every camera pass.
void BM_UpdateCaster(benchmark::State& state) {
  Mesh* caster = SphereOf(static_cast<int>(state.range(0)));
  caster->PositionEntity(0, 1, 5);
  ShadowObject* s = ShadowObject::CreateShadow(caster, 0);
  ShadowObject::VolumeLength = 50.0f;
  float angle = 0.0f;
  for (auto _ : state) {
    angle += 0.01f;
    ShadowObject::light_x = 10.0f * std::cos(angle);
    ShadowObject::light_y = 8.0f;
    ShadowObject::light_z = 5.0f + 10.0f * std::sin(angle);
    s->UpdateCaster();
    benchmark::DoNotOptimize(s->ShadowVolume->vert_coords.data());
  }
  state.counters["volume_triangles"] = s->ShadowVolume->CountTriangles();
  state.SetComplexityN(state.range(0));
  s->FreeShadow();
  caster->FreeEntity();
}
BENCHMARK(BM_UpdateCaster)->Arg(5000)->Arg(20000)->Complexity();

}  // namespace
