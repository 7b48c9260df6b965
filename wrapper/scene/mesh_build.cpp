// TMesh: the work the wrapper does itself. A subdivided plane, per-vertex
// normals averaged from world-space faces, vertices moved through a matrix,
// the walks over a model's descendants (wrapping them, collapsing them into
// one mesh, moving their geometry), and the surface lookups and counts.
//
// The descendant walks list the descendants once, in the order the engine
// numbers them (depth first, children in list order), instead of asking the
// engine for the n-th descendant n times over.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/runtime.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/mesh.h"

namespace quarvel {

namespace {

// The most divisions a plane takes: (d + 1)^2 vertices in one surface of
// 16-bit corners.
constexpr int kMaxPlaneDivisions = 255;

// The descendants of an engine entity in the engine's numbering: the n-th
// descendant (from 1) is element n - 1.
std::vector<Entity*> Descendants(Entity* top) {
  std::vector<Entity*> out;
  std::vector<Entity*> stack;
  const auto push_children = [&stack](Entity* e) {
    const std::int32_t n = qvEntityListSize(e, qv::Entity::child_list);
    const std::size_t base = stack.size();
    stack.resize(base + static_cast<std::size_t>(n > 0 ? n : 0));
    std::int32_t cursor = 0;
    // Pushed last child first, so that they come off in list order.
    for (std::int32_t i = n - 1; i >= 0; --i)
      stack[base + i] = qvEntityListItem(e, qv::Entity::child_list, &cursor);
  };
  push_children(top);
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    if (e == nullptr) continue;
    out.push_back(e);
    push_children(e);
  }
  return out;
}

// The existing wrapper of an engine entity as a mesh wrapper with its mesh
// part, or Null.
Ref<TMesh> MeshWrapperOf(Entity* e) {
  const Ref<TMesh> w = ExistingWrapper<TMesh>(e);
  return w != nullptr && w->mesh() != nullptr ? w : nullptr;
}

}  // namespace

// ---- A plane built here -----------------------------------------------------------------

Ref<TMesh> TMesh::CreatePlane(int divisions, const Ref<TEntity>& parent) {
  const int d = divisions;
  if (d <= 0) return nullptr;
  // The plane is one surface, whose triangle corners are 16-bit: a grid of
  // more than 65,536 vertices could not be joined up (and its vertex
  // numbers would pass the int range before its arrays ran out of memory).
  if (d > kMaxPlaneDivisions) {
    toolkit::DebugLog(" CreatePlane failed: " + std::to_string(d) + " divisions, at most " +
                      std::to_string(kMaxPlaneDivisions));
    return nullptr;
  }
  Ref<TMesh> mesh = CreateMesh(parent);
  if (mesh == nullptr) return nullptr;
  Ref<TSurface> surface = mesh->CreateSurface(nullptr);
  // The step is whole: 50,000 / d with the remainder dropped.
  const float step = static_cast<float>(50000 / d);
  const float half = static_cast<float>(d) * step * 0.5f;
  for (int i = 0; i <= d; ++i) {
    for (int j = 0; j <= d; ++j) {
      surface->AddVertex(static_cast<float>(j) * step - half, 0.0f,
                         static_cast<float>(i) * step - half, 0.0f, 0.0f, 0.0f);
      const int v = j + (d + 1) * i;
      surface->VertexTexCoords(v, static_cast<float>(i * 10), static_cast<float>(j * 10), 0.0f, 0);
      surface->VertexNormal(v, 0.0f, 1.0f, 0.0f);
    }
  }
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) {
      const int b = j + (d + 1) * i;
      surface->AddTriangle(b, b + d + 1, b + d + 2);
      surface->AddTriangle(b + d + 2, b + 1, b);
    }
  }
  mesh->RotateMesh(0.0f, -90.0f, 0.0f);
  return mesh;
}

// ---- Vertex normals ----------------------------------------------------------------------

int TMesh::UpdateVerticesNormals(const Ref<TSurface>& surface) {
  Surface* s = InstanceAs<Surface>(surface);
  Entity* e = entity();
  if (s == nullptr || e == nullptr) return 0;
  const int verts = qvCountVertices(s);
  const int tris = qvCountTriangles(s);
  if (verts <= 0) return 1;
  // One pass over the triangles: each corner goes to world space once, and
  // each distinct vertex of a triangle takes the triangle's normal once.
  // The sums run in triangle order, as a scan of each vertex's triangles
  // would add them.
  std::vector<float> sum(static_cast<std::size_t>(verts) * 3, 0.0f);
  std::vector<int> count(static_cast<std::size_t>(verts), 0);
  for (int t = 0; t < tris; ++t) {
    int v[3];
    float p[3][3];
    for (int c = 0; c < 3; ++c) {
      v[c] = qvTriangleVertex(s, t, c);
      qvTFormPoint(qvVertexX(s, v[c]), qvVertexY(s, v[c]), qvVertexZ(s, v[c]), e, nullptr);
      p[c][0] = qvTFormedX();
      p[c][1] = qvTFormedY();
      p[c][2] = qvTFormedZ();
    }
    const float ax = p[0][0] - p[1][0], ay = p[0][1] - p[1][1], az = p[0][2] - p[1][2];
    const float bx = p[0][0] - p[2][0], by = p[0][1] - p[2][1], bz = p[0][2] - p[2][2];
    float nx = ay * bz - az * by;
    float ny = az * bx - ax * bz;
    float nz = ax * by - ay * bx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area has no direction to give.
    if (!(length > 0.0f) || !std::isfinite(length)) continue;
    nx /= length;
    ny /= length;
    nz /= length;
    for (int c = 0; c < 3; ++c) {
      if (v[c] < 0 || v[c] >= verts) continue;
      if ((c >= 1 && v[c] == v[0]) || (c == 2 && v[2] == v[1])) continue;
      float* acc = &sum[static_cast<std::size_t>(v[c]) * 3];
      acc[0] += nx;
      acc[1] += ny;
      acc[2] += nz;
      ++count[static_cast<std::size_t>(v[c])];
    }
  }
  for (int v = 0; v < verts; ++v) {
    const int n = count[static_cast<std::size_t>(v)];
    if (n == 0) continue;  // a vertex of no triangle keeps its normal
    const float* acc = &sum[static_cast<std::size_t>(v) * 3];
    const float k = static_cast<float>(n);
    qvVertexNormal(s, v, acc[0] / k, acc[1] / k, acc[2] / k);
  }
  return 1;
}

// ---- Vertices through a matrix -------------------------------------------------------------

void TMesh::TransformVertices(const Ref<TMatrix>& matrix) {
  Mesh* m = mesh();
  if (m == nullptr || matrix == nullptr || matrix->Live() == nullptr) return;
  for (const Ref<TSurface>& w : surf_list.Snapshot()) {
    Surface* s = w->surface();
    if (s == nullptr) continue;
    // The engine's storage as it is now (the wrapper's field may be older).
    float* coords = qvSurfaceFloatPtr(s, qv::Surface::vert_coords);
    const std::int32_t stored = qvSurfaceArrayLength(s, qv::Surface::vert_coords) / 3;
    const std::int32_t n = std::min(qvCountVertices(s), stored);
    for (std::int32_t v = 0; v < n; ++v) {
      float* c = coords + 3 * v;
      matrix->TransformVec(c[0], c[1], c[2], 1);
    }
    w->vert_coords = coords;
    // The positions changed: their buffer, the bounds and the collision
    // tree are stale.
    if (std::int32_t* dirty = qvSurfaceIntPtr(s, qv::Surface::reset_vbo)) *dirty |= 1;
  }
  *reset_bounds = 1;
  *reset_col_tree = 1;
}

// ---- Walks over the descendants ---------------------------------------------------------------

void TMesh::CreateAllChildren() {
  Entity* e = entity();
  if (e == nullptr) return;
  for (Entity* d : Descendants(e)) {
    if (ExistingWrapper<TEntity>(d) != nullptr) continue;
    // A descendant that is no mesh gets a mesh wrapper that binds only its
    // entity part.
    CreateObject(d);
  }
}

void TMesh::PositionAnimMesh(float x, float y, float z) {
  Entity* e = entity();
  if (e == nullptr) return;
  PositionMesh(x, y, z);
  for (Entity* d : Descendants(e))
    if (const Ref<TMesh> w = MeshWrapperOf(d)) w->PositionMesh(x, y, z);
}

void TMesh::RotateAnimMesh(float pitch, float yaw, float roll) {
  Entity* e = entity();
  if (e == nullptr) return;
  RotateMesh(pitch, yaw, roll);
  for (Entity* d : Descendants(e))
    if (const Ref<TMesh> w = MeshWrapperOf(d)) w->RotateMesh(pitch, yaw, roll);
}

void TMesh::ScaleAnimMesh(float x, float y, float z) {
  Entity* e = entity();
  if (e == nullptr) return;
  ScaleMesh(x, y, z);
  for (Entity* d : Descendants(e))
    if (const Ref<TMesh> w = MeshWrapperOf(d)) w->ScaleMesh(x, y, z);
}

Ref<TMesh> TMesh::CollapseAnimMesh() {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  Ref<TMesh> result = NewMesh();
  if (result == nullptr) return nullptr;
  std::vector<Ref<TMesh>> nodes;
  if (mesh() != nullptr) nodes.push_back(std::static_pointer_cast<TMesh>(RefTo(static_cast<TEntity*>(this))));
  for (Entity* d : Descendants(e))
    if (Ref<TMesh> w = MeshWrapperOf(d)) nodes.push_back(std::move(w));
  for (const Ref<TMesh>& node : nodes) {
    // The node's vertices move into world space, in place.
    node->TransformMesh(node->mat);
    for (const Ref<TSurface>& surface : node->surf_list.Snapshot()) {
      Ref<TSurface> copy = surface->Copy();
      if (copy == nullptr) continue;
      result->MeshListAdd(result->surf_list, copy);
      ++*result->no_surfs;
    }
  }
  return result;
}

// ---- Surfaces by brush, counts ----------------------------------------------------------------

Ref<TSurface> TMesh::FindSurface(const Ref<TBrush>& brush) {
  if (mesh() == nullptr) return nullptr;
  for (const Ref<TSurface>& s : surf_list.Snapshot())
    if (TBrush::CompareBrushes(brush, s->brush) == 1) return s;
  return nullptr;
}

int TMesh::CountVertices() {
  int total = 0;
  const int n = CountSurfaces();
  for (int i = 1; i <= n; ++i)
    if (const Ref<TSurface> s = GetSurface(i)) total += s->CountVertices();
  return total;
}

int TMesh::CountTriangles() {
  int total = 0;
  const int n = CountSurfaces();
  for (int i = 1; i <= n; ++i)
    if (const Ref<TSurface> s = GetSurface(i)) total += s->CountTriangles();
  return total;
}

}  // namespace quarvel
