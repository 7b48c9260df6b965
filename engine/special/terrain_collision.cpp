// Collision builds of the terrain family. For every tested motion (a
// collision step or a pick) the terrain kinds rebuild their collision tree
// around the line of that motion: a height-map terrain and a geosphere from
// the same level-of-detail recursion as their meshes, adapted to the distance
// from the motion's start; an octree from the blocks whose cells the line
// crosses. A memo keeps the last build's inputs, so a motion tested again
// (a resting object, a repeated pick) reuses the tree.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"
#include "engine/special/terrain_memo.h"

namespace {

// The sweep's current step in world space: sweep space scales y by
// y_scale (an ellipsoid becomes a sphere), the terrains' spheres are in world
// space. Answers how far the moving sphere or ellipsoid reaches from the
// line through its centre: a triangle within that distance of the line can
// be touched, so the line tests widen every bounding sphere by it.
float WorldLine(const CollisionSweep& sweep, float* point, float* vector) {
  const float unscale = sweep.y_unscale;
  point[0] = sweep.line.o.x;
  point[1] = sweep.line.o.y * unscale;
  point[2] = sweep.line.o.z;
  vector[0] = sweep.line.d.x;
  vector[1] = sweep.line.d.y * unscale;
  vector[2] = sweep.line.d.z;
  return std::fmax(std::fabs(sweep.radius), std::fabs(sweep.radius * unscale));
}

// Starts a collision build: the old tree goes, a new input is made.
void BeginColBuild(ColTree*& tree) {
  colDeleteColTree(tree);
  tree = nullptr;
  colDeleteColTreeInput(Terrain::col_input);
  Terrain::col_input = colCreateColTreeInput();
  Terrain::triangleindex = 0;
}

// Ends it: the tree is built from the input, which goes.
void EndColBuild(ColTree*& tree) {
  tree = colCreateColTree(Terrain::col_input);
  colDeleteColTreeInput(Terrain::col_input);
  Terrain::col_input = nullptr;
}

}  // namespace

// ---- Shared pieces -------------------------------------------------------------------

bool Terrain::LineMeetsSphere(const float* o, const float* e, const float* c, float radius) {
  const float m = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  if (m == 0.0f) return false;
  const float dx = c[0] - o[0], dy = c[1] - o[1], dz = c[2] - o[2];
  const float b = 2.0f * (e[0] * dx + e[1] * dy + e[2] * dz);
  const float k = dx * dx + dy * dy + dz * dz - radius * radius;
  return b * b - 4.0f * m * k >= 0.0f;
}

void Terrain::WorldPublic(float x, float y, float z, float* out) const {
  const auto& g = mat.grid;
  out[0] = x * g[0][0] + y * g[1][0] + z * g[2][0] + g[3][0];
  out[1] = x * g[0][1] + y * g[1][1] + z * g[2][1] + g[3][1];
  out[2] = -(x * g[0][2] + y * g[1][2] + z * g[2][2] + g[3][2]);
}

ColTree* Terrain::CollisionTree(const CollisionSweep& sweep) {
  TreeCheck(&sweep);
  return col_tree;
}

// ---- Height-map terrain ------------------------------------------------------------------

void Terrain::EmitColTriangle(const TerrainCorner& p1, const TerrainCorner& p2,
                              const TerrainCorner& p3) {
  const int t = triangleindex;
  for (const TerrainCorner* p : {&p1, &p2, &p3}) colAddVertex(col_input, p->x, p->y, -p->z);
  colAddTriangle(col_input, t, 3 * t + 2, 3 * t + 1, 3 * t, 0);
  ++triangleindex;
}

void Terrain::ColRecurse(int depth, const TerrainCorner& p1, const TerrainCorner& p2,
                         const TerrainCorner& p3) {
  if (depth > 19) {
    EmitColTriangle(p1, p2, p3);
    return;
  }
  const TerrainCorner m = Midpoint(p1, p3);
  const float r = BoundingRadius(m, p1, p2, p3);
  float c[3];
  WorldPublic(m.x, m.y, m.z, c);
  if (!LineMeetsSphere(sweep_point, sweep_vector, c, r * radius_scale + sweep_reach)) return;
  if (SplitsAt(depth, m)) {
    ColRecurse(depth + 1, p2, m, p1);
    ColRecurse(depth + 1, p3, m, p2);
  } else {
    EmitColTriangle(p1, p2, p3);
  }
}

void Terrain::col_tree_sub(int depth, const float* p1, const float* p2, const float* p3) {
  if (col_input == nullptr || !IsHeightGrid()) return;
  const TerrainCorner a = CornerFrom(p1), b = CornerFrom(p2), c = CornerFrom(p3);
  ColRecurse(depth, a, b, c);
}

void Terrain::TreeCheck(const CollisionSweep* sweep) {
  if (sweep == nullptr) return;
  sweep_reach = WorldLine(*sweep, sweep_point, sweep_vector);
  TFormPoint(sweep_point[0], sweep_point[1], sweep_point[2], nullptr, this);
  eye_x = tformed_x;
  eye_y = tformed_y;
  eye_z = -tformed_z;
  radius_scale = LargestWorldScale();

  LodMemo* memo = nullptr;
  if (memo_enabled) {
    if (!col_memo_) col_memo_ = std::make_unique<LodMemo>();
    memo = col_memo_.get();
    std::vector<float>& key = memo->scratch_key;
    MemoKey(key);
    key.insert(key.end(), std::begin(sweep_point), std::end(sweep_point));
    key.insert(key.end(), std::begin(sweep_vector), std::end(sweep_vector));
    key.push_back(Terrain::sweep_reach);
    if (col_tree != nullptr && memo->Matches(key)) {
      triangleindex = memo->tris;
      return;
    }
    memo->Begin(key);
    reads_ = &memo->reads;
  }

  BeginColBuild(col_tree);
  if (IsHeightGrid()) {
    const int s = static_cast<int>(size);
    TerrainCorner a = GridCorner(0, s), b = GridCorner(s, s), c = GridCorner(s, 0),
                  d = GridCorner(0, 0);
    a.z = size;
    b.x = size;
    b.z = size;
    c.x = size;
    ColRecurse(0, a, b, c);
    ColRecurse(0, c, d, a);
  }
  EndColBuild(col_tree);

  if (memo != nullptr) {
    reads_ = nullptr;
    memo->tris = triangleindex;
    memo->valid = true;
  }
}

// ---- Geosphere ---------------------------------------------------------------------------

void Geosphere::EmitColTriangle(const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3) {
  const int t = triangleindex;
  for (const GeoPoint* p : {&p3, &p2, &p1}) colAddVertex(col_input, p->x, p->y, -p->z);
  colAddTriangle(col_input, t, 3 * t + 2, 3 * t + 1, 3 * t, 0);
  ++triangleindex;
}

void Geosphere::colface(int depth, const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3) {
  if (col_input == nullptr) return;
  if (depth > 19) {
    EmitColTriangle(p1, p2, p3);
    return;
  }
  const float cx = (p1.x + p2.x + p3.x) / 3.0f;
  const float cy = (p1.y + p2.y + p3.y) / 3.0f;
  const float cz = (p1.z + p2.z + p3.z) / 3.0f;
  auto d2 = [cx, cy, cz](const GeoPoint& p) {
    const float dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
    return dx * dx + dy * dy + dz * dz;
  };
  const float r = std::sqrt(std::max({d2(p1), d2(p2), d2(p3), 0.0f}));
  float c[3];
  WorldPublic(cx, cy, cz, c);
  if (!LineMeetsSphere(sweep_point, sweep_vector, c, r * sphere_scale + Terrain::sweep_reach))
    return;
  const float ex = cx - view_x, ey = cy - view_y, ez = cz - view_z;
  if (ex * ex + ey * ey + ez * ez < level2dzsize[depth]) {
    GeoPoint m12, m23, m13;
    for (auto [m, a, b] : {std::make_tuple(&m12, &p1, &p2), std::make_tuple(&m23, &p2, &p3),
                           std::make_tuple(&m13, &p1, &p3)}) {
      m->x = (a->x + b->x) / 2.0f;
      m->y = (a->y + b->y) / 2.0f;
      m->z = (a->z + b->z) / 2.0f;
      m->u = (a->u + b->u) / 2.0f;
      m->v = (a->v + b->v) / 2.0f;
      Lift(*m);
    }
    colface(depth + 1, p3, m13, m23);
    colface(depth + 1, p2, m23, m12);
    colface(depth + 1, p1, m12, m13);
    colface(depth + 1, m13, m12, m23);
  } else {
    EmitColTriangle(p1, p2, p3);
  }
}

void Geosphere::TreeCheck(const CollisionSweep* sweep) {
  if (sweep == nullptr) return;
  Terrain::sweep_reach = WorldLine(*sweep, sweep_point, sweep_vector);
  TFormPoint(sweep_point[0], sweep_point[1], sweep_point[2], nullptr, this);
  view_x = tformed_x;
  view_y = tformed_y;
  view_z = -tformed_z;
  sphere_scale = LargestWorldScale();

  LodMemo* memo = nullptr;
  if (memo_enabled) {
    if (!col_memo_) col_memo_ = std::make_unique<LodMemo>();
    memo = col_memo_.get();
    std::vector<float>& key = memo->scratch_key;
    MemoKey(key);
    key.insert(key.end(), std::begin(sweep_point), std::end(sweep_point));
    key.insert(key.end(), std::begin(sweep_vector), std::end(sweep_vector));
    key.push_back(Terrain::sweep_reach);
    if (col_tree != nullptr && memo->Matches(key)) {
      triangleindex = memo->tris;
      return;
    }
    memo->Begin(key);
    reads_ = &memo->reads;
  }

  BeginColBuild(col_tree);
  GeoPoint p[9];
  RootPoints(p);
  ForFaces(p, [this](const GeoPoint& a, const GeoPoint& b, const GeoPoint& c) {
    colface(0, a, b, c);
  });
  EndColBuild(col_tree);

  if (memo != nullptr) {
    reads_ = nullptr;
    memo->tris = triangleindex;
    memo->valid = true;
  }
}

// ---- Octree ----------------------------------------------------------------------------------

namespace {

struct GatherPass {
  OcTree* tree;
  float o[3], d[3];  // the line, in world space
  float reach;       // how far the moving sphere reaches from it
  float radius_factor;
  int vertex_count;  // running count of the input's vertices
  std::vector<int> tris;
  std::vector<float> verts;
};

// Adds the template's surfaces, placed in the cell, to the input: corners
// back in the order they were added, vertices in the octree's public space.
void AddBlock(GatherPass& p, const OcTreeNode& n) {
  Mesh* block = n.mesh;
  int left = block->WalkCount();
  for (auto it = block->surf_list.begin(); left > 0; ++it, --left) {
    const Surface* s = *it;
    if (s == nullptr) continue;
    const int nt = static_cast<int>(
        std::min(static_cast<std::size_t>(std::max(s->no_tris, 0)), s->tris.size() / 3));
    const int nv = static_cast<int>(
        std::min(static_cast<std::size_t>(std::max(s->no_verts, 0)), s->vert_coords.size() / 3));
    if (nt < 1 || nv < 1) continue;
    p.tris.resize(static_cast<std::size_t>(nt) * 3);
    for (int t = 0; t < nt; ++t) {
      p.tris[t * 3 + 0] = s->tris[t * 3 + 2] + p.vertex_count;
      p.tris[t * 3 + 1] = s->tris[t * 3 + 1] + p.vertex_count;
      p.tris[t * 3 + 2] = s->tris[t * 3 + 0] + p.vertex_count;
    }
    p.verts.resize(static_cast<std::size_t>(nv) * 3);
    for (int v = 0; v < nv; ++v) {
      p.verts[v * 3 + 0] = n.cx + n.half_w * s->vert_coords[v * 3 + 0];
      p.verts[v * 3 + 1] = n.cy + n.half_h * s->vert_coords[v * 3 + 1];
      p.verts[v * 3 + 2] = n.cz + n.half_d * -s->vert_coords[v * 3 + 2];
    }
    colAddSurface(Terrain::col_input, nt, nv, p.tris.data(), p.verts.data(), 0);
    p.vertex_count += nv;
  }
}

void GatherCell(GatherPass& p, OcTreeNode& n) {
  float c[3];
  p.tree->WorldPublicPoint(n.cx, n.cy, n.cz, c);
  const float radius = n.half_w * p.radius_factor + p.reach;
  const float a = p.d[0] * p.d[0] + p.d[1] * p.d[1] + p.d[2] * p.d[2];
  const float dx = p.o[0] - c[0], dy = p.o[1] - c[1], dz = p.o[2] - c[2];
  const float b = 2.0f * (p.d[0] * dx + p.d[1] * dy + p.d[2] * dz);
  const float k = dx * dx + dy * dy + dz * dz - radius * radius;
  const float disc = b * b - 4.0f * a * k;
  if (disc < 0.0f) return;
  const float t_near = (-b - std::sqrt(disc)) / (2.0f * a);
  if (t_near > 1.0f) return;
  if (n.mesh != nullptr && n.near_sq < 1e-7f) {
    if (n.block == 1) {
      AddBlock(p, n);
    } else {
      n.mesh->hide = 0;
      p.tree->shown_meshes.push_back(n.mesh);
    }
  }
  if (n.HasChildren())
    for (OcTreeNode* child : n.child) GatherCell(p, *child);
}

}  // namespace

void OcTree::WorldPublicPoint(float x, float y, float z, float* out) const {
  WorldPublic(x, y, -z, out);
}

void OcTree::TreeCheck(const CollisionSweep* sweep) {
  if (sweep == nullptr) return;
  HideShownMeshes();
  GatherPass p{this, {}, {}, 0.0f, NodeRadiusFactor(), 0, {}, {}};
  p.reach = WorldLine(*sweep, p.o, p.d);
  BeginColBuild(col_tree);
  if (p.d[0] != 0.0f || p.d[1] != 0.0f || p.d[2] != 0.0f) GatherCell(p, root);
  EndColBuild(col_tree);
}
