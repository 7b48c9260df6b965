// Shared pieces of the geometry tests: a fixture that frees every entity and
// listed brush a test made, and helpers to build small surfaces.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace geotest {

class GeometryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Mesh* m : bare_) m->FreeEntity();
    bare_.clear();
    while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
    while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
  }

  // A mesh outside the scene (NewMesh), freed at the end of the test.
  Mesh* Bare() {
    Mesh* m = Mesh::NewMesh();
    bare_.push_back(m);
    return m;
  }

 private:
  std::vector<Mesh*> bare_;
};

// A surface holding one triangle per entry of `tris`, with the positions given.
inline void AddTris(Surface* s, const std::vector<std::vector<float>>& positions,
                    const std::vector<std::vector<int>>& tris) {
  for (const auto& p : positions) s->AddVertex(p[0], p[1], p[2]);
  for (const auto& t : tris) s->AddTriangle(t[0], t[1], t[2]);
}

// An axis-aligned box mesh made of one surface with the corners given.
inline Mesh* BoxMesh(Mesh* m, float x0, float y0, float z0, float x1, float y1, float z1) {
  Surface* s = m->CreateSurface();
  for (int i = 0; i < 8; ++i) s->AddVertex(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
  s->AddTriangle(0, 1, 2);
  return m;
}

}  // namespace geotest
