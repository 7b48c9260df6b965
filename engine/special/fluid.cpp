// Fluid: making and freeing fluids, the built-in fields, and the adaptive
// marching-cubes polygoniser that rebuilds the surface for a camera. The draw
// is in engine/render/fluid_render.cpp.
#include "engine/special/fluid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "engine/core/camera.h"
#include "engine/geometry/surface.h"
#include "engine/special/blob.h"
#include "engine/special/field_array.h"
#include "engine/special/marching_cubes.h"

TrackedList<Blob*> Fluid::render_blobs;
FieldArray* Fluid::current_field_array = nullptr;
int Fluid::level = 0;
float Fluid::cam_x = 0.0f;
float Fluid::cam_y = 0.0f;
float Fluid::cam_z = 0.0f;

namespace {

// The blobs of the render running now as flat (x, y, z, charge) records, in
// blob-list order: the blob field sums over them without touching the blobs.
std::vector<float>& BlobRecords() {
  static std::vector<float> records;
  return records;
}

// Vertex normals of a built-in field by exact vertex position, for one render.
struct PositionKey {
  std::uint32_t x, y, z;
  bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
  std::size_t operator()(const PositionKey& k) const {
    std::uint64_t h = k.x;
    h = h * 0x9E3779B97F4A7C15ull ^ k.y;
    h = h * 0x9E3779B97F4A7C15ull ^ k.z;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
struct Normal {
  float n[3];
};
std::unordered_map<PositionKey, Normal, PositionHash>& NormalMemo() {
  static std::unordered_map<PositionKey, Normal, PositionHash> memo;
  return memo;
}
PositionKey KeyOf(float x, float y, float z) {
  PositionKey k;
  std::memcpy(&k.x, &x, 4);
  std::memcpy(&k.y, &y, 4);
  std::memcpy(&k.z, &z, 4);
  return k;
}

// a / b, or `fallback` where b is 0 (a crossing exactly at a corner).
float Ratio(float a, float b, float fallback) { return b != 0.0f ? a / b : fallback; }

// out := the inverse of an affine matrix (row vectors, translation in row 3).
void AffineInverse(const Matrix& m, Matrix& out) {
  out.LoadIdentity();
  m.GetInverse2(out);
  for (int c = 0; c < 3; ++c)
    out.grid[3][c] = -(m.grid[3][0] * out.grid[0][c] + m.grid[3][1] * out.grid[1][c] +
                       m.grid[3][2] * out.grid[2][c]);
}

}  // namespace

// ---- Making and freeing -----------------------------------------------------------

Fluid* Fluid::CreateFluid() {
  Fluid* f = new Fluid();
  f->class_name = "Fluid";
  f->EnterScene(nullptr);
  f->min_x = f->min_y = f->min_z = -1e9f;
  f->max_x = f->max_y = f->max_z = 1e9f;
  f->CreateSurface(nullptr);
  f->field_function = &Fluid::BlobField;
  f->threshold = 0.5f;
  f->field_mode = 0;
  // Zeroed: a cell whose neighbour was not visited reads 0, never garbage.
  f->cache_y = std::make_unique<float[][kCacheSize][kCacheSize]>(kLevels);
  f->cache_z = std::make_unique<float[][kCacheSize][kCacheSize]>(kLevels);
  f->cache_x = std::make_unique<float[][kCacheSize][kCacheSize]>(kLevels);
  for (int& o : f->cache_offset) o = 31;
  return f;
}

void Fluid::FluidFunction(FieldFunction fn) { field_function = fn != nullptr ? fn : &Fluid::BlobField; }

void Fluid::FluidArray(const float* grid, int width, int height, int depth) {
  if (field_array != nullptr) {
    if (current_field_array == field_array) current_field_array = nullptr;
    field_array->FreeEntity();
  }
  field_array = FieldArray::Create(grid, width, height, depth);
  field_function = &Fluid::ArrayField;
  field_mode = 2;
}

void Fluid::ReleaseFluid() {
  ReleaseGeometry();
  no_surfs = 0;
  cache_x.reset();
  cache_y.reset();
  cache_z.reset();
  if (field_array != nullptr) {
    if (current_field_array == field_array) current_field_array = nullptr;
    field_array->FreeEntity();
    field_array = nullptr;
  }
}

void Fluid::FreeEntity() {
  // The blobs live on, without a fluid.
  for (Blob* b : blob_list) b->fluid = nullptr;
  blob_list.clear();
  Entity::FreeEntity();
  if (rendering_) {
    // Freed by a field function during its own render: the render lets go
    // of it when it returns.
    freed_while_rendering_ = true;
    return;
  }
  ReleaseFluid();
  delete this;
}

// ---- Fields -----------------------------------------------------------------------

float Fluid::BlobField(float x, float y, float z) {
  const std::vector<float>& r = BlobRecords();
  float sum = 0.0f;
  for (std::size_t i = 0; i + 3 < r.size(); i += 4) {
    const float dx = x - r[i], dy = y - r[i + 1], dz = z - r[i + 2];
    sum += r[i + 3] / (dx * dx + dy * dy + dz * dz);
  }
  return sum;
}

float Fluid::ArrayField(float x, float y, float z) {
  if (current_field_array == nullptr) return 0.0f;
  return current_field_array->Sample(x, y, z);
}

// ---- Building the surface -----------------------------------------------------------

bool Fluid::BuildSurface(Camera* camera) {
  if (camera == nullptr) return true;
  // What the build reads of the camera is taken now: a field function may
  // free it (or clear the world) while the build runs.
  std::memcpy(frustum_, camera->frustum, sizeof(frustum_));
  const float range_far = camera->range_far;
  cam_x = camera->EntityX(0);
  cam_y = camera->EntityY(0);
  cam_z = camera->EntityZ(0);

  if (surf_list.empty() || surf_list.front() == nullptr) return true;
  Surface* s = surf_list.front();
  s->no_verts = 0;
  s->no_tris = 0;
  s->vert_coords.clear();
  s->vert_norm.clear();
  s->vert_col.clear();
  s->vert_tex_coords0.clear();
  s->vert_tex_coords1.clear();
  s->tris.clear();
  s->vert_array_size = 1;
  s->tri_array_size = 1;

  if (field_mode == 0) {
    render_blobs.assign(blob_list.begin(), blob_list.end());
    std::vector<float>& records = BlobRecords();
    records.clear();
    for (Blob* b : blob_list) {
      records.push_back(b->mat.grid[3][0]);
      records.push_back(b->mat.grid[3][1]);
      records.push_back(-b->mat.grid[3][2]);
      records.push_back(b->charge);
    }
  } else if (field_mode == 2) {
    current_field_array = field_array;
    if (field_array != nullptr) AffineInverse(mat, field_array->mat);
  }

  field_ = field_function != nullptr ? field_function : &Fluid::BlobField;
  memo_normals_ = field_ == &Fluid::BlobField || field_ == &Fluid::ArrayField;
  NormalMemo().clear();
  if (!cache_x || !cache_y || !cache_z) return true;

  level = 0;
  const float zero[8] = {};
  rendering_ = true;
  Subdivide(cam_x, cam_y, cam_z, range_far, zero);
  rendering_ = false;
  if (freed_while_rendering_) {
    // A field function freed the fluid during the rebuild.
    ReleaseFluid();
    delete this;
    return false;
  }

  s->no_verts = static_cast<int>(s->vert_coords.size() / 3);
  s->vert_array_size = s->no_verts + 1;
  s->reset_vbo = Surface::kDirtyAll;
  return true;
}

namespace {

// Index of grid point (a, b, c), each 0-2 (low side, centre, high side).
constexpr int G(int a, int b, int c) { return a + 3 * b + 9 * c; }

bool IsLeaf(float cx, float cy, float cz, float h) {
  return 0.1f * (std::fabs(cx - Fluid::cam_x) + std::fabs(cy - Fluid::cam_y) +
                 std::fabs(cz - Fluid::cam_z)) >
         3.0f * h;
}

}  // namespace

void Fluid::Subdivide(float x, float y, float z, float h, const float val[8]) {
  // Cells wholly outside a frustum plane go.
  const float reach = -h * std::sqrt(6.0f);
  for (int p = 0; p < 6; ++p) {
    const float* pl = frustum_[p];
    if (pl[0] * x + pl[1] * y - pl[2] * z + pl[3] <= reach) return;
  }

  // Leaves are polygonised. The caches have kLevels levels, so the
  // deepest level is a leaf whatever its size.
  const bool deepest = level >= kLevels - 1;
  const int off = cache_offset[std::clamp(level, 0, kLevels - 1)];
  const int i = static_cast<int>((x - cam_x) / h + static_cast<float>(off) + 0.5f);
  const int j = static_cast<int>((y - cam_y) / h + static_cast<float>(off) + 0.5f);
  const int k = static_cast<int>((z - cam_z) / h + static_cast<float>(off) + 0.5f);
  // Indices outside the tables (an offset changed from outside) cannot be
  // cached: the cell is drawn as it is.
  const bool indexable = i >= 0 && j >= 0 && k >= 0 && i < kCacheSize - 1 &&
                         j < kCacheSize - 1 && k < kCacheSize - 1;
  if (IsLeaf(x, y, z, h) || deepest || !indexable) {
    PolygoniseCell(x - h, y - h, z - h, x + h, y + h, z + h, val);
    return;
  }

  // The 27 grid values: corners, 12 from the caches, 7 sampled.
  float g[27];
  for (int c = 0; c < 8; ++c) g[G((c & 1) * 2, ((c >> 1) & 1) * 2, ((c >> 2) & 1) * 2)] = val[c];
  auto& cx = cache_x[level];
  auto& cy = cache_y[level];
  auto& cz = cache_z[level];
  g[G(0, 1, 1)] = cx[j][k];
  g[G(0, 2, 1)] = cx[j + 1][k];
  g[G(0, 1, 2)] = cx[j][k + 1];
  g[G(0, 0, 1)] = cx[j + 1][k + 1];
  g[G(1, 0, 1)] = cy[i][k];
  g[G(2, 0, 1)] = cy[i + 1][k];
  g[G(1, 0, 2)] = cy[i][k + 1];
  g[G(1, 0, 0)] = cy[i + 1][k + 1];
  g[G(1, 1, 0)] = cz[i][j];
  g[G(2, 1, 0)] = cz[i + 1][j];
  g[G(1, 2, 0)] = cz[i][j + 1];
  g[G(0, 1, 0)] = cz[i + 1][j + 1];
  auto sample = [&](int a, int b, int c) {
    g[G(a, b, c)] = field_(x + static_cast<float>(a - 1) * h, y + static_cast<float>(b - 1) * h,
                           z + static_cast<float>(c - 1) * h);
  };
  sample(1, 1, 1);
  sample(2, 1, 1);
  sample(1, 2, 1);
  sample(2, 2, 1);
  sample(1, 1, 2);
  sample(2, 1, 2);
  sample(1, 2, 2);

  // Crack avoidance against neighbours that stay unsplit.
  // Faces: axis (0 x, 1 y, 2 z) and side (0 low, 2 high), in the order
  // -z, +z, -x, +x, -y, +y.
  const int faces[6][2] = {{2, 0}, {2, 2}, {0, 0}, {0, 2}, {1, 0}, {1, 2}};
  const float centre[3] = {x, y, z};
  for (const auto& f : faces) {
    const int axis = f[0], side = f[1];
    float n[3] = {centre[0], centre[1], centre[2]};
    n[axis] += side == 0 ? -2.0f * h : 2.0f * h;
    if (!IsLeaf(n[0], n[1], n[2], h)) continue;
    // The face's two axes in x, y, z order.
    const int u = axis == 0 ? 1 : 0;
    const int v = axis == 2 ? 1 : 2;
    auto at = [&](int pu, int pv) -> float& {
      int p[3];
      p[axis] = side;
      p[u] = pu;
      p[v] = pv;
      return g[G(p[0], p[1], p[2])];
    };
    const float a = at(0, 0), b = at(2, 0), c = at(0, 2), d = at(2, 2);
    at(1, 0) = (a + b) * 0.5f;
    at(1, 2) = (c + d) * 0.5f;
    at(0, 1) = (a + c) * 0.5f;
    at(2, 1) = (b + d) * 0.5f;
    at(1, 1) = FaceCentreValue(a, b, c, d);
  }
  // Edges: the axis along the edge and the sides of the other two.
  for (int axis = 0; axis < 3; ++axis) {
    const int u = axis == 0 ? 1 : 0;
    const int v = axis == 2 ? 1 : 2;
    for (int su = 0; su <= 2; su += 2) {
      for (int sv = 0; sv <= 2; sv += 2) {
        float n[3] = {centre[0], centre[1], centre[2]};
        n[u] += su == 0 ? -2.0f * h : 2.0f * h;
        n[v] += sv == 0 ? -2.0f * h : 2.0f * h;
        if (!IsLeaf(n[0], n[1], n[2], h)) continue;
        int p0[3], p1[3], pm[3];
        p0[u] = p1[u] = pm[u] = su;
        p0[v] = p1[v] = pm[v] = sv;
        p0[axis] = 0;
        p1[axis] = 2;
        pm[axis] = 1;
        g[G(pm[0], pm[1], pm[2])] =
            (g[G(p0[0], p0[1], p0[2])] + g[G(p1[0], p1[1], p1[2])]) * 0.5f;
      }
    }
  }

  // What the +x, +y and +z neighbours of this size read.
  cx[j][k] = g[G(2, 1, 1)];
  cx[j + 1][k] = g[G(2, 2, 1)];
  cx[j][k + 1] = g[G(2, 1, 2)];
  cx[j + 1][k + 1] = g[G(2, 0, 1)];
  cy[i][k] = g[G(1, 2, 1)];
  cy[i + 1][k] = g[G(2, 2, 1)];
  cy[i][k + 1] = g[G(1, 2, 2)];
  cy[i + 1][k + 1] = g[G(1, 2, 0)];
  cz[i][j] = g[G(1, 1, 2)];
  cz[i + 1][j] = g[G(2, 1, 2)];
  cz[i][j + 1] = g[G(1, 2, 2)];
  cz[i + 1][j + 1] = g[G(0, 1, 2)];

  // The eight children, x fastest, then y, then z.
  level += 1;
  const float hh = h * 0.5f;
  for (int child = 0; child < 8; ++child) {
    const int bx = child & 1, by = (child >> 1) & 1, bz = (child >> 2) & 1;
    float cv[8];
    for (int c = 0; c < 8; ++c)
      cv[c] = g[G(bx + (c & 1), by + ((c >> 1) & 1), bz + ((c >> 2) & 1))];
    Subdivide(x + (bx != 0 ? hh : -hh), y + (by != 0 ? hh : -hh), z + (bz != 0 ? hh : -hh), hh, cv);
  }
  level -= 1;
}

float Fluid::FaceCentreValue(float a, float b, float c, float d) const {
  const float t = threshold;
  const int cs = (a < t ? 1 : 0) | (b < t ? 2 : 0) | (c < t ? 4 : 0) | (d < t ? 8 : 0);
  const float average = (a + b + c + d) / 4.0f;
  auto cross = [t](float p, float q) { return Ratio(t - p, q - p, 0.5f); };
  auto mid = [](float p, float q) { return (p + q) / 2.0f; };
  // The plane through a corner's value and the crossings on its two edges,
  // at the face centre.
  auto corner = [&](float p, float q, float r) {
    const float tq = cross(p, q), tr = cross(p, r);
    return p + (t - p) * Ratio(tq + tr, 2.0f * tq * tr, 1.0f);
  };
  // From the nearer edge's midpoint across the iso-line.
  auto across = [&](float lo0, float lo1, float hi0, float hi1, float s) {
    if (s < 1.0f) return mid(lo0, lo1) + Ratio(t - mid(lo0, lo1), s, 0.0f);
    return mid(hi0, hi1) + Ratio(t - mid(hi0, hi1), 2.0f - s, 0.0f);
  };
  switch (cs) {
    case 1:
    case 9:
    case 14:
      return corner(a, b, c);
    case 2:
    case 6:
    case 13:
      return corner(b, a, d);
    case 4:
    case 11:
      return corner(c, a, d);
    case 7:
    case 8:
      return corner(d, b, c);
    case 3:
    case 12:
      return across(a, b, c, d, cross(a, c) + cross(b, d));
    case 5:
    case 10:
      return across(a, c, b, d, cross(a, b) + cross(c, d));
    default:
      return average;
  }
}

void Fluid::GradientAt(float x, float y, float z, float n[3]) {
  if (memo_normals_) {
    auto& memo = NormalMemo();
    const auto it = memo.find(KeyOf(x, y, z));
    if (it != memo.end()) {
      std::memcpy(n, it->second.n, sizeof(float) * 3);
      return;
    }
  }
  const float xm = field_(x - 1.0f, y, z);
  const float xp = field_(x + 1.0f, y, z);
  const float ym = field_(x, y - 1.0f, z);
  const float yp = field_(x, y + 1.0f, z);
  const float zp = field_(x, y, z + 1.0f);
  const float zm = field_(x, y, z - 1.0f);
  n[0] = xm - xp;
  n[1] = ym - yp;
  n[2] = zm - zp;
  if (memo_normals_) {
    Normal v;
    std::memcpy(v.n, n, sizeof(float) * 3);
    NormalMemo().emplace(KeyOf(x, y, z), v);
  }
}

void Fluid::PolygoniseCell(float x0, float y0, float z0, float x1, float y1, float z1,
                           const float val[8]) {
  // The table's corners 0-7 and their values.
  const float px[8] = {x0, x1, x1, x0, x0, x1, x1, x0};
  const float py[8] = {y1, y1, y1, y1, y0, y0, y0, y0};
  const float pz[8] = {z1, z1, z0, z0, z1, z1, z0, z0};
  const float v[8] = {val[6], val[7], val[3], val[2], val[4], val[5], val[1], val[0]};
  const float t = threshold;
  int index = 0;
  for (int n = 0; n < 8; ++n)
    if (v[n] < t) index |= 1 << n;
  const int mask = marching_cubes::kEdgeTable[index];
  if (mask == 0) return;

  float points[12][3];
  for (int e = 0; e < 12; ++e) {
    if ((mask & (1 << e)) == 0) continue;
    const int a = marching_cubes::kEdgeCorners[e][0], b = marching_cubes::kEdgeCorners[e][1];
    const float f = (t - v[a]) / (v[b] - v[a]);
    points[e][0] = px[a] + f * (px[b] - px[a]);
    points[e][1] = py[a] + f * (py[b] - py[a]);
    points[e][2] = pz[a] + f * (pz[b] - pz[a]);
  }

  if (surf_list.empty() || surf_list.front() == nullptr) return;
  Surface* s = surf_list.front();
  const bool flat = ((brush.fx & 4) != 0);
  const int* row = marching_cubes::kTriTable[index];
  for (int r = 0; r < 15 && row[r] >= 0; r += 3) {
    const float* p[3] = {points[row[r]], points[row[r + 1]], points[row[r + 2]]};
    for (int q = 0; q < 3; ++q) s->vert_coords.insert(s->vert_coords.end(), {p[q][0], p[q][1], -p[q][2]});
    if (flat) {
      const float e1[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
      const float e0[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
      const float n[3] = {e1[1] * e0[2] - e1[2] * e0[1], e1[2] * e0[0] - e1[0] * e0[2],
                          e1[0] * e0[1] - e1[1] * e0[0]};
      for (int q = 0; q < 3; ++q) s->vert_norm.insert(s->vert_norm.end(), {n[0], n[1], -n[2]});
    } else {
      for (int q = 0; q < 3; ++q) {
        float n[3];
        GradientAt(p[q][0], p[q][1], p[q][2], n);
        s->vert_norm.insert(s->vert_norm.end(), {n[0], n[1], -n[2]});
      }
    }
  }
}
