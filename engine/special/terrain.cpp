// Terrain: creation, loading, heights, normals, the surface height under a
// point, copying and freeing, and the level-of-detail mesh build with its
// per-camera memo. The draw (UpdateTerrain) is in engine/render.
#include "engine/special/terrain.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/camera.h"
#include "engine/core/file.h"
#include "engine/core/global.h"
#include "engine/core/log.h"
#include "engine/geometry/col_tree.h"
#include "engine/special/terrain_memo.h"

TrackedList<Terrain*> Terrain::terrain_list;
int Terrain::triangleindex = 0;
ColTreeInput* Terrain::col_input = nullptr;
// Shared by every terrain: each RecreateROAM clears it first, so it holds only the last build's
// output. Each vertex is eight floats: position, normal, then the corner's x and z once more.
std::vector<float> Terrain::vertices;
float Terrain::sweep_point[3] = {0.0f, 0.0f, 0.0f};
float Terrain::sweep_vector[3] = {0.0f, 0.0f, 0.0f};
float Terrain::sweep_reach = 0.0f;
// When false, RecreateROAM never looks up or makes a memo, so reads_ stays null and every build
// runs the full recursion.
bool Terrain::memo_enabled = true;

namespace {

// Squared distance between two points.
float Dist2(float ax, float ay, float az, float bx, float by, float bz) {
  const float dx = ax - bx, dy = ay - by, dz = az - bz;
  return dx * dx + dy * dy + dz * dz;
}

// A new empty collision tree, built from an empty input.
ColTree* EmptyColTree() {
  // The input is deleted as soon as the tree exists. Only the tree is returned, and the caller
  // owns it.
  ColTreeInput* input = colCreateColTreeInput();
  ColTree* tree = colCreateColTree(input);
  colDeleteColTreeInput(input);
  return tree;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

Terrain::Terrain() = default;

Terrain::~Terrain() = default;

void Terrain::InitTerrainBase(Entity* parent) {
  ShaderMat = Global::ambient_shader;
  // Every terrain starts with a tree, so col_tree is non-null from here until ReleaseTerrainBase
  // deletes it.
  col_tree = EmptyColTree();
  AddParent(parent);
  terrain_list.push_back(this);
}

void Terrain::FillThresholds(int grid_size) {
  // levels = min(grid_size / 100 + 10, 20). For 128 that is 11, so entries 0..11 are filled and
  // 12..20 stay 0. A zero threshold never beats a non-negative distance term in SplitsAt, so it
  // caps the depth. From size 1000 on, all 21 entries are filled.
  const int levels = std::min(grid_size / 100 + 10, 20);
  for (int i = 0; i <= levels; ++i) {
    // threshold = (grid_size / 2048)^2 / 2^i, halving with each depth. For grid_size 2048 this
    // gives 1 at depth 0 and 0.25 at depth 2.
    const float t = static_cast<float>(grid_size) * (1.0f / 2048.0f) /
                    std::sqrt(std::ldexp(1.0f, i));
    level2dzsize[i] = t * t;
  }
}

void Terrain::AllocateGrid(long long entries, bool with_normals) {
  // Any old arrays go first, so a size of 0 or less leaves the terrain with no arrays and
  // grid_entries_ 0.
  FreeGrid();
  if (entries <= 0) return;
  height_store_.assign(static_cast<std::size_t>(entries), 0.0f);
  // height and normals are raw views into the vectors. They stay valid until the next AllocateGrid
  // or FreeGrid replaces the vectors.
  height = height_store_.data();
  if (with_normals) {
    normal_store_.assign(static_cast<std::size_t>(entries) * 3, 0.0f);
    normals = normal_store_.data();
  }
  grid_entries_ = entries;
}

void Terrain::FreeGrid() {
  // Swapping with an empty vector releases the capacity, which clear() would keep.
  std::vector<float>().swap(height_store_);
  std::vector<float>().swap(normal_store_);
  height = nullptr;
  normals = nullptr;
  grid_entries_ = 0;
}

bool Terrain::SizeHeld(int size, const char* kind) {
  // Negative sizes pass here. CreateTerrain then makes no arrays for them.
  if (size <= kMaxMapWidth) return true;
  LogError(std::string("Error: ") + kind + " size " + std::to_string(size) + " is larger than " +
           std::to_string(kMaxMapWidth));
  return false;
}

Terrain* Terrain::CreateTerrain(int grid_size, Entity* parent) {
  if (!SizeHeld(grid_size, "Terrain")) return nullptr;
  Terrain* t = new Terrain();
  t->FillThresholds(grid_size);
  t->InitTerrainBase(parent);
  // A size of 0 leaves size and vsize at their defaults. A negative size is stored, but no arrays
  // are made.
  if (grid_size != 0) {
    t->vsize = 30.0f;
    t->size = static_cast<float>(grid_size);
    if (grid_size > 0) {
      // Counted in long long, since (S + 1)^2 at the largest size, 8193^2 = 67,125,249, is kept
      // out of int arithmetic.
      const long long side = static_cast<long long>(grid_size) + 1;
      t->AllocateGrid(side * side, true);
    }
  }
  return t;
}

Terrain::Pixels Terrain::LoadHeightMap(const std::string& file, int* width, int* height) {
  Pixels none(nullptr, stbi_image_free);
  const std::string path = File::ResourceFilePath(file);
  if (path.empty()) return none;
  int w = 0, h = 0, channels = 0;
  // The size first: a map too wide is refused before it is decoded.
  if (stbi_info(path.c_str(), &w, &h, &channels) == 0) return none;
  // Only the width is limited, because the grid side comes from it.
  if (w > kMaxMapWidth) {
    LogError("Error: Height map wider than " + std::to_string(kMaxMapWidth) + " pixels '" +
              path + "'");
    return none;
  }
  // The last argument asks stb_image for one 8-bit grey channel, whatever the file holds.
  Pixels pixels(stbi_load(path.c_str(), &w, &h, &channels, 1), stbi_image_free);
  if (pixels == nullptr || w <= 0 || h <= 0) return none;
  *width = w;
  *height = h;
  return pixels;
}

Terrain* Terrain::LoadTerrain(const std::string& file, Entity* parent) {
  int w = 0, h = 0;
  const Pixels pixels = LoadHeightMap(file, &w, &h);
  if (pixels != nullptr) {
    // w has passed the width check, so CreateTerrain cannot return null here.
    Terrain* t = CreateTerrain(w, parent);
    const unsigned char* p = pixels.get();
    const long long have = static_cast<long long>(w) * h;
    for (long long x = 0; x < w; ++x) {
      for (long long z = 0; z < w; ++z) {
        // The stride is w, the same as S for this grid. With w = 4, pixel (x 1, z 2) is entry 6 in
        // both the image and the grid. Only the first w * w of the (w + 1)^2 entries are written;
        // the rest keep their zeros.
        const long long n = x * w + z;
        // Rows the image does not have read 0.
        t->height[n] = n < have ? static_cast<float>(p[n]) / 255.0f : 0.0f;
      }
    }
    t->UpdateNormals();
    return t;
  }
  // The flat terrain: its new arrays are zero already.
  Terrain* t = CreateTerrain(128, parent);
  t->UpdateNormals();
  return t;
}

// ---- Copying and freeing --------------------------------------------------------

void Terrain::CopyTerrainBaseInto(Terrain* copy, Entity* parent) {
  CopyBaseInto(copy, parent);
  copy->brush = brush;
  copy->rotmat = rotmat;
  copy->MQ_Update();
  copy->size = size;
  copy->vsize = vsize;
  copy->ShaderMat = ShaderMat;
  std::copy(std::begin(level2dzsize), std::end(level2dzsize), std::begin(copy->level2dzsize));
  // The copy gets its own tree, so freeing either terrain never deletes the other's. Memos are not
  // copied.
  copy->col_tree = EmptyColTree();
  terrain_list.push_back(copy);
}

Entity* Terrain::CopyEntity(Entity* parent) {
  Terrain* copy = new Terrain();
  CopyTerrainBaseInto(copy, parent);
  // The copy's arrays have the same entry count. When the source has no normals, normal_store_ is
  // empty and its copy does nothing.
  if (grid_entries_ > 0) {
    copy->AllocateGrid(grid_entries_, normals != nullptr);
    std::copy(height_store_.begin(), height_store_.end(), copy->height_store_.begin());
    std::copy(normal_store_.begin(), normal_store_.end(), copy->normal_store_.begin());
  }
  return copy;
}

void Terrain::ReleaseTerrainBase() {
  terrain_list.remove(this);
  colDeleteColTree(col_tree);
  col_tree = nullptr;
  memos_.clear();
}

void Terrain::FreeEntity() {
  // Arrays first, then list, tree and memos, then the entity part. Only after all of that is the
  // record deleted or left to a draw hold.
  FreeGrid();
  ReleaseTerrainBase();
  Entity::FreeEntity();
  DeleteUnlessHeld();
}

void Terrain::DeleteUnlessHeld() {
  // When a draw holds the terrain, DeferFree keeps the record. FinishHeldFree deletes it when the
  // hold ends.
  if (!DrawHold::DeferFree(this)) delete this;
}

void Terrain::ForgetCamera(Camera* camera) {
  if (camera == nullptr) return;
  for (Terrain* t : terrain_list) {
    if (t->eyepoint == camera) t->eyepoint = nullptr;
    auto& m = t->memos_;
    // Memos are keyed by camera pointer. Dropping them keeps a later camera at the same address
    // from matching a stale memo.
    m.erase(std::remove_if(m.begin(), m.end(),
                           [camera](const std::unique_ptr<LodMemo>& p) { return p->camera == camera; }),
            m.end());
  }
}

void Terrain::ClearMemos() {
  memos_.clear();
  col_memo_.reset();
}

// Linear search. A miss appends a fresh memo for the camera, so each camera has at most one memo
// per terrain.
Terrain::LodMemo* Terrain::MemoFor(Camera* camera) {
  for (auto& m : memos_)
    if (m->camera == camera) return m.get();
  memos_.push_back(std::make_unique<LodMemo>());
  memos_.back()->camera = camera;
  return memos_.back().get();
}

// ---- Heights and normals ------------------------------------------------------------

void Terrain::NormalAt(long long k, float* out) const {
  // With no normals array, or k outside it, the normal is (0, 0, 0).
  if (normals != nullptr && k >= 0 && k < grid_entries_) {
    out[0] = normals[k * 3];
    out[1] = normals[k * 3 + 1];
    out[2] = normals[k * 3 + 2];
  } else {
    out[0] = out[1] = out[2] = 0.0f;
  }
}

void Terrain::ModifyTerrain(int x, int z, float new_height) {
  const int s = static_cast<int>(size);
  if (x < 0 || z < 0 || x > s || z > s) return;
  // For 0 <= x, z <= S the largest k is S * S + S, below (S + 1)^2; for S = 4, (4, 4) gives 20 <
  // 25. The check only refuses when the arrays are smaller, for example when there are none.
  // Normals are left as they were until UpdateNormals runs.
  const long long k = static_cast<long long>(x) * s + z;
  if (k < grid_entries_) height[k] = new_height;
}

float Terrain::TerrainHeight(int x, int z) {
  const int s = static_cast<int>(size);
  if (x < 0 || z < 0 || x > s || z > s) return 0.0f;
  // The raw stored height, not scaled by vsize, unlike TerrainY.
  return HeightAt(static_cast<long long>(x) * s + z);
}

float Terrain::TerrainX(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  return tformed_x;
}

float Terrain::TerrainZ(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  return tformed_z;
}

float Terrain::TerrainY(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  const float gx = tformed_x;
  // Public z is negated into the stored form the grid uses.
  const float gz = -tformed_z;
  const int s = static_cast<int>(size);
  if (s < 1) return 0.0f;
  // The cell under the point; off the grid, the nearest edge cell.
  auto cell = [s](float v) {
    if (!(v >= 0.0f)) return 0;  // negative or not a number
    // Clamped to s - 1 so that cx + 1 <= s stays on the grid. With s = 4, v = 3.7 gives 3, and v =
    // 4 also gives 3 with a fraction of 1.
    if (v >= static_cast<float>(s - 1)) return s - 1;
    return static_cast<int>(std::floor(v));
  };
  const int cx = cell(gx), cz = cell(gz);
  const float fx = gx - static_cast<float>(cx), fz = gz - static_cast<float>(cz);
  // The cell is cut along the diagonal parallel to the root triangles'
  // hypotenuse, from (cx, cz + 1) to (cx + 1, cz).
  int c[3][2];
  // The lower half holds points with fx + fz <= 1. For example, fx 0.3 and fz 0.2 take corners
  // (cx, cz), (cx + 1, cz), (cx, cz + 1).
  if (fx + fz <= 1.0f) {
    c[0][0] = cx;     c[0][1] = cz;
    c[1][0] = cx + 1; c[1][1] = cz;
    c[2][0] = cx;     c[2][1] = cz + 1;
  } else {
    c[0][0] = cx + 1; c[0][1] = cz + 1;
    c[1][0] = cx;     c[1][1] = cz + 1;
    c[2][0] = cx + 1; c[2][1] = cz;
  }
  float p[3][3];
  for (int i = 0; i < 3; ++i) {
    p[i][0] = static_cast<float>(c[i][0]);
    p[i][1] = HeightAt(static_cast<long long>(c[i][0]) * s + c[i][1]) * vsize;
    p[i][2] = static_cast<float>(c[i][1]);
  }
  // The plane through the three corners, solved for y at (gx, gz).
  const float ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
  const float bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
  // Both halves have unit x and z steps, so ny = -1. For the lower half, a = (1, ay, 0) and b =
  // (0, by, 1) give nx = ay and nz = by, so y = p0.y + ay * fx + by * fz.
  const float nx = ay * bz - az * by;
  float ny = az * bx - ax * bz;
  const float nz = ax * by - ay * bx;
  if (ny == 0.0f) ny = 0.0001f;
  return p[0][1] - (nx * (gx - p[0][0]) + nz * (gz - p[0][2])) / ny;
}

void Terrain::UpdateNormals() {
  if (normals == nullptr) return;
  const int s = static_cast<int>(size);
  const long long n = grid_entries_;
  auto h = [this, s](long long x, long long z) { return HeightAt(x * s + z); };
  // Not scaled by vsize in x and z: those are raw height differences. With vsize 30 and size 128,
  // the y component is 0.46875.
  const float ny = 2.0f * vsize / size;
  // Interior vertices exist only from size 2 on. Indices past the array are skipped.
  if (size >= 2.0f) {
    for (long long x = 1; x <= s - 1; ++x) {
      for (long long z = 1; z <= s - 1; ++z) {
        const long long k = x * s + z;
        if (k >= n) continue;
        normals[k * 3] = h(x - 1, z) - h(x + 1, z);
        normals[k * 3 + 1] = ny;
        normals[k * 3 + 2] = h(x, z - 1) - h(x, z + 1);
      }
    }
  }
  // Border entries get only their y. Their x and z keep whatever they held, which is zero after
  // allocation.
  if (size >= 0.0f) {
    // The border: only the y components.
    auto set_y = [this, n, ny](long long k) {
      if (k >= 0 && k < n) normals[k * 3 + 1] = ny;
    };
    const long long ss = s;
    // For i = 1..S + 1, with stride S, these four indices run 0..S, then 0, S, ... S * S, then S -
    // 1, 2S - 1, ..., then S(S - 1) - 1 upward. set_y drops any that fall outside the array.
    for (long long i = 1; i <= ss + 1; ++i) {
      set_y(i - 1);
      set_y((i - 1) * ss);
      set_y(i * ss - 1);
      set_y(ss * (ss - 1) + i - 2);
    }
  }
}

// ---- Level of detail: shared pieces ------------------------------------------------

float Terrain::LargestWorldScale() {
  // Scales bounding radii in SphereInView, which tests in world space while radii are measured in
  // grid space.
  const float m = std::max({EntityScaleX(1), EntityScaleY(1), EntityScaleZ(1)});
  return std::fabs(m);
}

void Terrain::EyeInTerrainSpace(float* x, float* y, float* z) {
  const float wx = eyepoint->EntityX(1), wy = eyepoint->EntityY(1), wz = eyepoint->EntityZ(1);
  TFormPoint(wx, wy, wz, nullptr, this);
  *x = tformed_x;
  *y = tformed_y;
  *z = -tformed_z;
}

namespace {

// The grid index of (x, z) when both are whole numbers on the grid; -1 else.
long long GridIndex(float x, float z, int s) {
  // Written as a negated test so that NaN coordinates also give -1.
  if (!(x >= 0.0f && z >= 0.0f && x <= static_cast<float>(s) && z <= static_cast<float>(s)))
    return -1;
  // A fractional midpoint, such as (0.5, 0.5) from the hypotenuse (0, 1)-(1, 0), has no grid
  // vertex.
  if (x != std::floor(x) || z != std::floor(z)) return -1;
  return static_cast<long long>(x) * s + static_cast<long long>(z);
}

}  // namespace

float Terrain::ReadHeight(long long k) {
  if (k < 0 || k >= grid_entries_) return 0.0f;
  // While a memo is being made, every height the build depends on is recorded, with its address
  // and length, in the memo's read log.
  if (reads_ != nullptr) reads_->Read(height + k, 1);
  return height[k];
}

void Terrain::ReadNormal(long long k, float* out) {
  NormalAt(k, out);
  // Only real array reads are logged. The zeros returned for outside reads are not.
  if (reads_ != nullptr && normals != nullptr && k >= 0 && k < grid_entries_)
    reads_->Read(normals + k * 3, 3);
}

TerrainCorner Terrain::GridCorner(int x, int z) {
  // Unchecked here. ReadHeight and ReadNormal refuse indices outside the arrays.
  const long long k = static_cast<long long>(x) * static_cast<int>(size) + z;
  TerrainCorner c;
  c.x = static_cast<float>(x);
  c.z = static_cast<float>(z);
  c.y = ReadHeight(k) * vsize;
  float n[3];
  ReadNormal(k, n);
  c.nx = n[0];
  c.ny = n[1];
  c.nz = n[2];
  return c;
}

TerrainCorner Terrain::CornerFrom(const float* p) {
  TerrainCorner c;
  c.x = p[0];
  c.y = p[1];
  c.z = p[2];
  float n[3];
  // The caller's y is kept. A point off the grid's whole coordinates gets index -1 and so a zero
  // normal.
  ReadNormal(GridIndex(p[0], p[2], static_cast<int>(size)), n);
  c.nx = n[0];
  c.ny = n[1];
  c.nz = n[2];
  return c;
}

TerrainCorner Terrain::Midpoint(const TerrainCorner& p1, const TerrainCorner& p3) {
  TerrainCorner m;
  m.x = (p1.x + p3.x) * 0.5f;
  m.z = (p1.z + p3.z) * 0.5f;
  // For example, the hypotenuse (0, 0)-(4, 4) has its midpoint (2, 2) on the grid and reads that
  // vertex.
  const long long k = GridIndex(m.x, m.z, static_cast<int>(size));
  if (k >= 0) {
    m.y = ReadHeight(k) * vsize;
    float n[3];
    ReadNormal(k, n);
    m.nx = n[0];
    m.ny = n[1];
    m.nz = n[2];
  } else {
    // Between grid vertices: the mean of the hypotenuse's ends.
    m.y = (p1.y + p3.y) * 0.5f;
    m.nx = (p1.nx + p3.nx) * 0.5f;
    m.ny = (p1.ny + p3.ny) * 0.5f;
    m.nz = (p1.nz + p3.nz) * 0.5f;
  }
  return m;
}

float Terrain::BoundingRadius(const TerrainCorner& m, const TerrainCorner& p1,
                              const TerrainCorner& p2, const TerrainCorner& p3) {
  // The farthest corner from m, so the sphere around m contains the whole triangle.
  const float d = std::max({Dist2(m.x, m.y, m.z, p1.x, p1.y, p1.z),
                            Dist2(m.x, m.y, m.z, p2.x, p2.y, p2.z),
                            Dist2(m.x, m.y, m.z, p3.x, p3.y, p3.z), 0.0f});
  return std::sqrt(d);
}

bool Terrain::SplitsAt(int depth, const TerrainCorner& m) const {
  // Split while the threshold exceeds 3e-9 * d^2. With threshold 0.25, an eye 10000 away gives
  // 0.3, so no split; 5000 away gives 0.075, so it splits.
  return level2dzsize[depth] > 3e-9f * Dist2(m.x, m.y, m.z, eye_x, eye_y, eye_z);
}

// ---- Level of detail: the mesh ------------------------------------------------------

void Terrain::EmitMeshTriangle(const TerrainCorner& p1, const TerrainCorner& p2,
                               const TerrainCorner& p3) {
  const std::size_t at = vertices.size();
  // Three corners of eight floats each.
  vertices.resize(at + 24);
  float* out = vertices.data() + at;
  for (const TerrainCorner* p : {&p1, &p2, &p3}) {
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
    out[3] = p->nx;
    out[4] = p->ny;
    out[5] = p->nz;
    out[6] = p->x;
    out[7] = p->z;
    out += 8;
  }
  ++triangleindex;
}

void Terrain::DrawRecurse(int depth, const TerrainCorner& p1, const TerrainCorner& p2,
                          const TerrainCorner& p3) {
  // Depth 20 always emits, which bounds the recursion.
  if (depth > 19) {
    EmitMeshTriangle(p1, p2, p3);
    return;
  }
  const TerrainCorner m = Midpoint(p1, p3);
  const float r = BoundingRadius(m, p1, p2, p3);
  // A culled triangle emits nothing, and its halves are never visited.
  if (!SphereInView(m.x, m.y, m.z, r * radius_scale)) return;
  if (SplitsAt(depth, m)) {
    // Each half has its right angle at m and keeps its hypotenuse in first and third place, so
    // Midpoint(p1, p3) stays correct. The root ((0, S), (S, S), (S, 0)) splits at (S/2, S/2), and
    // the first half's next midpoint is (S/2, S).
    DrawRecurse(depth + 1, p2, m, p1);
    DrawRecurse(depth + 1, p3, m, p2);
  } else {
    EmitMeshTriangle(p1, p2, p3);
  }
}

bool Terrain::SphereInView(float x, float y, float z, float radius) const {
  const auto& g = mat.grid;
  // The point goes through mat.grid as a row vector, with rows 0..2 as axes and row 3 as
  // translation.
  const float wx = x * g[0][0] + y * g[1][0] + z * g[2][0] + g[3][0];
  const float wy = x * g[0][1] + y * g[1][1] + z * g[2][1] + g[3][1];
  const float wz = x * g[0][2] + y * g[1][2] + z * g[2][2] + g[3][2];
  for (const auto& p : eyepoint->frustum)
    if (p[0] * wx + p[1] * wy + p[2] * wz + p[3] <= -radius) return false;
  return true;
}

void Terrain::drawsub(int depth, const float* p1, const float* p2, const float* p3) {
  // Without a camera there is no view to test against: nothing is emitted.
  if (eyepoint == nullptr || !IsHeightGrid()) return;
  const TerrainCorner a = CornerFrom(p1), b = CornerFrom(p2), c = CornerFrom(p3);
  DrawRecurse(depth, a, b, c);
}

void Terrain::MemoKey(std::vector<float>& key) {
  key.clear();
  // The key holds everything the build reads besides the grid arrays: eye, scale, size, vsize,
  // thresholds, world matrix and entry count.
  key.insert(key.end(), {eye_x, eye_y, eye_z, radius_scale, size, vsize});
  key.insert(key.end(), std::begin(level2dzsize), std::end(level2dzsize));
  for (const auto& row : mat.grid) key.insert(key.end(), std::begin(row), std::end(row));
  key.push_back(static_cast<float>(grid_entries_));
}

void Terrain::RecreateROAM() {
  // Cleared before any early return, so a build that makes nothing leaves an empty stream and a
  // count of 0.
  vertices.clear();
  triangleindex = 0;
  if (eyepoint == nullptr || !IsHeightGrid()) return;

  // Computed before the key, because both are part of it.
  EyeInTerrainSpace(&eye_x, &eye_y, &eye_z);
  radius_scale = LargestWorldScale();

  LodMemo* memo = nullptr;
  if (memo_enabled) {
    memo = MemoFor(eyepoint);
    std::vector<float>& key = memo->scratch_key;
    MemoKey(key);
    // The frustum planes join the key, so turning the camera without moving its eye misses the
    // memo.
    for (const auto& p : eyepoint->frustum) key.insert(key.end(), std::begin(p), std::end(p));
    // On a match, the memo's HandOutStream takes the place of the recursion.
    if (memo->Matches(key)) {
      memo->HandOutStream();
      return;
    }
    memo->Begin(key);
    // From here, ReadHeight and ReadNormal log into the memo. reads_ is reset after the build so
    // that later reads are not logged.
    reads_ = &memo->reads;
  }

  const int s = static_cast<int>(size);
  const TerrainCorner a = GridCorner(0, s), b = GridCorner(s, s), c = GridCorner(s, 0),
                      d = GridCorner(0, 0);
  // The corners' x and z are the float size (they differ from S only when
  // size was written with a fraction).
  TerrainCorner ra = a, rb = b, rc = c;
  ra.z = size;
  rb.x = size;
  rb.z = size;
  rc.x = size;
  TerrainCorner rd = d;
  // The two roots share the anti-diagonal from (0, S) to (S, 0) as their hypotenuse. Both first
  // split at (S/2, S/2), so their meshes meet along it.
  DrawRecurse(0, ra, rb, rc);
  DrawRecurse(0, rc, rd, ra);

  if (memo != nullptr) {
    reads_ = nullptr;
    memo->KeepStream();
  }
}
