// Boolean operations on meshes: cutting triangles along each other's planes,
// classifying the pieces by rays, and writing the kept pieces back.
#include "engine/geometry/csg.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/vector_ops.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

CSGTriangleList CSG::triangle_list;
CSGPlanePairs CSG::plane_pairs;
float CSG::plane_limit = CSG::kPlaneLimit;
int CSG::max_split_rounds = 256;
int CSG::max_records = 1 << 20;
float CSG::unit = 1.0f;

// ---- The list ---------------------------------------------------------------

void CSGTriangleList::Append(const CSGTriangle& tri) {
  records_.push_back(tri);
  live_.push_back(1);
  ++count;
}

void CSGTriangleList::Remove(size_t slot) {
  if (!Live(slot)) return;
  live_[slot] = 0;
  --count;
}

void CSGTriangleList::Clear() {
  records_.clear();
  live_.clear();
  count = 0;
}

void CSGTriangleList::Release() {
  Clear();
  std::vector<CSGTriangle>().swap(records_);
  std::vector<unsigned char>().swap(live_);
}

std::vector<CSGTriangle> CSGTriangleList::Records() const {
  std::vector<CSGTriangle> out;
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < records_.size(); ++i)
    if (live_[i] != 0) out.push_back(records_[i]);
  return out;
}

namespace {

// ---- Small vector helpers ---------------------------------------------------

using vec3::Cross;
using vec3::Dot;
using vec3::Sub;

inline float Distance(const float a[3], const float b[3]) {
  float d[3];
  Sub(a, b, d);
  return std::sqrt(Dot(d, d));
}

inline void Copy3(const float* src, float* dst) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

// A record with its plane: n = (q1 - q0) x (q2 - q1), unit when it has a
// length, and d = -(q0 . n).
CSGTriangle MakeRecord(Mesh* mesh, Surface* surface, const float q0[3], const float uv0[2],
                       const float q1[3], const float uv1[2], const float q2[3], const float uv2[2],
                       int generation, int face) {
  CSGTriangle r;
  r.mesh = mesh;
  r.surface = surface;
  Copy3(q0, r.p0);
  Copy3(q1, r.p1);
  Copy3(q2, r.p2);
  r.uv0[0] = uv0[0];
  r.uv0[1] = uv0[1];
  r.uv1[0] = uv1[0];
  r.uv1[1] = uv1[1];
  r.uv2[0] = uv2[0];
  r.uv2[1] = uv2[1];
  float e1[3], e2[3];
  Sub(q1, q0, e1);
  Sub(q2, q1, e2);
  Cross(e1, e2, r.n);
  const float len = std::sqrt(Dot(r.n, r.n));
  if (len > 0.0f) {
    r.n[0] /= len;
    r.n[1] /= len;
    r.n[2] /= len;
  }
  r.d = -Dot(q0, r.n);
  r.generation = generation;
  r.face = face;
  return r;
}

// The box BoxesOverlap uses: the corners' minimum and an extent of at least
// 0.01 units on every axis; hi = lo + extent.
struct Box {
  float lo[3], hi[3];
};

inline Box RecordBox(const CSGTriangle& t) {
  const float least = 0.01f * CSG::unit;
  Box b;
  for (int i = 0; i < 3; ++i) {
    const float mn = std::min(std::min(t.p0[i], t.p1[i]), t.p2[i]);
    const float mx = std::max(std::max(t.p0[i], t.p1[i]), t.p2[i]);
    float size = mx - mn;
    if (size < least) size = least;
    b.lo[i] = mn;
    b.hi[i] = mn + size;
  }
  return b;
}

// Touching boxes meet.
inline bool BoxesMeet(const Box& a, const Box& b) {
  for (int i = 0; i < 3; ++i)
    if (!(a.lo[i] <= b.hi[i] && b.lo[i] <= a.hi[i])) return false;
  return true;
}

// Where each corner of a triangle lies against the plane (n, d): its signed
// distance, or 0 for a corner within plane_limit of the plane, which lies
// on it. Decided once per corner, so that whether an edge is crossed and
// where its pieces go never disagree, and no cut leaves a sliver thinner
// than the rounding between a corner and a plane it lies on.
inline void CornerSides(const float n[3], float d, const float* const p[3], float side[3]) {
  for (int i = 0; i < 3; ++i) {
    side[i] = Dot(n, p[i]) + d;
    if (!(std::fabs(side[i]) > CSG::plane_limit)) side[i] = 0.0f;
  }
}

// Whether edge a->b, whose ends lie at sa and sb (as CornerSides gives
// them), crosses the plane: its ends lie on opposite sides. Then x is where.
inline bool EdgeCrossing(float sa, float sb, const float a[3], const float b[3], float x[3]) {
  if (!((sa < 0.0f && sb > 0.0f) || (sa > 0.0f && sb < 0.0f))) return false;
  if (x != nullptr) {
    const float t = sa / (sa - sb);
    for (int k = 0; k < 3; ++k) x[k] = a[k] + (b[k] - a[k]) * t;
  }
  return true;
}

// Texture coordinates at a crossing x on edge a->b, by the share of the
// edge's length before x.
inline void CrossingUV(const float a[3], const float b[3], const float x[3], const float uva[2],
                       const float uvb[2], float out[2]) {
  const float la = Distance(x, a);
  const float sum = la + Distance(b, x);
  if (sum == 0.0f) {
    out[0] = uva[0];
    out[1] = uva[1];
    return;
  }
  out[0] = uva[0] + (uvb[0] - uva[0]) * la / sum;
  out[1] = uva[1] + (uvb[1] - uva[1]) * la / sum;
}

// The least size of the determinant RayHit accepts: 0.000001 square units
// (for a ray of unit length, twice the area the triangle shows the ray).
// Small enough that a ray crossing a small triangle of a finely divided
// mesh at a shallow angle still meets it: near the poles of a fine sphere
// a larger limit lets the ray pass between the triangles where it enters
// and it finds only the one where it leaves.
inline float DetLimit() { return 0.000001f * CSG::unit * CSG::unit; }

// One ray against one triangle (corners in the order given). Keeps only
// triangles that face the ray, with a determinant of at least det_limit in
// size; answers the distance to where the ray meets the plane.
inline bool RayHit(const float* c0, const float* c1, const float* c2, const float origin[3],
                   const float dir[3], float det_limit, float* dist) {
  float e1[3], e2[3], nrm[3];
  Sub(c1, c0, e1);
  Sub(c2, c0, e2);
  Cross(e1, e2, nrm);
  const float det = Dot(dir, nrm);
  if (det >= 0.0f || std::fabs(det) < det_limit) return false;
  // Solve origin + t dir = c0 + u e1 + v e2 by Cramer's rule; the system's
  // determinant is -det.
  const float inv = -1.0f / det;
  float tvec[3], pvec[3], qvec[3];
  Sub(origin, c0, tvec);
  Cross(dir, e2, pvec);
  const float u = Dot(tvec, pvec) * inv;
  if (!(u >= 0.0f)) return false;
  Cross(tvec, e1, qvec);
  const float v = Dot(dir, qvec) * inv;
  if (!(v >= 0.0f) || !(u + v <= 1.0f)) return false;
  const float t = Dot(e2, qvec) * inv;
  if (!(t >= 0.0f)) return false;
  *dist = t * std::sqrt(Dot(dir, dir));
  return true;
}

inline bool RayHitFacing(const float* c, const float origin[3], const float dir[3], bool facing,
                         float det_limit, float* dist) {
  return facing ? RayHit(c, c + 3, c + 6, origin, dir, det_limit, dist)
                : RayHit(c + 6, c + 3, c, origin, dir, det_limit, dist);
}

// Corners of every triangle of the mesh's own surfaces (surfaces 1 to the
// count, triangles in order), nine floats each, as stored.
std::vector<float> MeshCorners(Mesh* mesh) {
  std::vector<float> out;
  if (mesh == nullptr) return out;
  int left = mesh->WalkCount();
  for (auto it = mesh->surf_list.begin(); left > 0; ++it, --left) {
    const Surface* s = *it;
    if (s == nullptr) continue;
    for (int t = 0; s->HasTriangle(t); ++t)
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        out.push_back(s->VertexX(v));
        out.push_back(s->VertexY(v));
        out.push_back(s->VertexZ(v));
      }
  }
  return out;
}

// The unit and the plane limit of an operation on two meshes (the world
// copies of the operands), from one walk over their corners. The unit is
// the power of two nearest, on a log scale, to half the longest side of the
// bounds of the larger one (1 with no finite corner). The plane limit is
// kPlaneLimit units, or more where the operands stand so far from the
// origin that float positions there are coarser: moving a corner into the
// world rounds it by a few steps of the largest coordinate, and two faces
// on one plane may then lie that far apart. Corners that are not finite do
// not count.
struct OperandScale {
  float unit = 1.0f;
  float plane_limit = CSG::kPlaneLimit;
};

OperandScale MeasureOperands(Mesh* a, Mesh* b) {
  double longest = 0.0;
  float reach = 0.0f;
  for (Mesh* m : {a, b}) {
    const std::vector<float> c = MeshCorners(m);
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = 0; i + 3 <= c.size(); i += 3) {
      if (!std::isfinite(c[i]) || !std::isfinite(c[i + 1]) || !std::isfinite(c[i + 2])) continue;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], static_cast<double>(c[i + k]));
        hi[k] = std::max(hi[k], static_cast<double>(c[i + k]));
        reach = std::max(reach, std::fabs(c[i + k]));
      }
    }
    for (int k = 0; k < 3; ++k)
      if (hi[k] >= lo[k]) longest = std::max(longest, hi[k] - lo[k]);
  }
  OperandScale scale;
  if (longest > 0.0) {
    // Kept well inside float range, so that its square and the limits made
    // from it stay normal numbers.
    const long e = std::clamp(std::lround(std::log2(longest / 2.0)), -30L, 30L);
    scale.unit = std::ldexp(1.0f, static_cast<int>(e));
  }
  constexpr float kRoundingSteps = 32.0f;
  scale.plane_limit = std::max(CSG::kPlaneLimit * scale.unit, kRoundingSteps * FLT_EPSILON * reach);
  return scale;
}

// ---- The grid the split passes search ----------------------------------------
//
// Holds the records of the side being cut. A record goes into every cell its
// box touches; a record whose box spans more than kBigCells cells goes into
// one list that every query returns. A query answers every record whose
// cells meet the query box's cells, in slot (= list) order; since cells
// are found by a monotonic map of the coordinates, every record whose box
// overlaps the query box is among them.
class SplitGrid {
 public:
  SplitGrid(const CSGTriangleList& list, Mesh* side) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    size_t n = 0;
    for (size_t i = 0; i < list.Slots(); ++i) {
      if (!list.Live(i) || list[i].mesh != side) continue;
      const Box b = RecordBox(list[i]);
      for (int a = 0; a < 3; ++a) {
        lo[a] = n == 0 ? b.lo[a] : std::min(lo[a], b.lo[a]);
        hi[a] = n == 0 ? b.hi[a] : std::max(hi[a], b.hi[a]);
      }
      ++n;
    }
    double ext[3], longest = 0.0;
    for (int a = 0; a < 3; ++a) {
      lo_[a] = lo[a];
      ext[a] = std::max(static_cast<double>(hi[a]) - static_cast<double>(lo[a]), 1e-6);
      if (!std::isfinite(ext[a])) ext[a] = 1.0;
      longest = std::max(longest, ext[a]);
    }
    // About one cell per record, cubic cells, at most kMaxAxis per axis.
    const double target = std::clamp(static_cast<double>(n), 1.0, 262144.0);
    const double side_len = longest / std::cbrt(target);
    for (int a = 0; a < 3; ++a) {
      n_[a] = static_cast<int>(std::clamp(std::ceil(ext[a] / side_len), 1.0, static_cast<double>(kMaxAxis)));
      cell_[a] = ext[a] / n_[a];
    }
    cells_.resize(static_cast<size_t>(n_[0]) * n_[1] * n_[2]);
    boxes_.resize(list.Slots());
    for (size_t i = 0; i < list.Slots(); ++i)
      if (list.Live(i) && list[i].mesh == side) Insert(i, RecordBox(list[i]));
  }

  void Insert(size_t slot, const Box& b) {
    if (slot >= boxes_.size()) boxes_.resize(slot + 1 + boxes_.size() / 2);
    boxes_[slot] = b;
    int r0[3], r1[3];
    Range(b, r0, r1);
    const long long span = static_cast<long long>(r1[0] - r0[0] + 1) * (r1[1] - r0[1] + 1) * (r1[2] - r0[2] + 1);
    const auto id = static_cast<uint32_t>(slot);
    if (span > kBigCells) {
      big_.push_back(id);
      return;
    }
    for (int z = r0[2]; z <= r1[2]; ++z)
      for (int y = r0[1]; y <= r1[1]; ++y)
        for (int x = r0[0]; x <= r1[0]; ++x) cells_[Index(x, y, z)].push_back(id);
  }

  // Slots of the candidates for a box, ascending, each once: the live
  // records whose boxes meet it. (Removed records stay in the cells; along
  // a seam, where a record is cut many times over, they would outnumber
  // the rest.)
  void Query(const Box& b, const CSGTriangleList& list, std::vector<uint32_t>* out) {
    out->clear();
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0u);
      stamp_ = 1;
    }
    auto take = [&](uint32_t id) {
      if (id >= seen_.size()) seen_.resize(static_cast<size_t>(id) + 1 + seen_.size() / 2, 0u);
      if (seen_[id] == stamp_) return;
      seen_[id] = stamp_;
      if (list.Live(id) && BoxesMeet(boxes_[id], b)) out->push_back(id);
    };
    int r0[3], r1[3];
    Range(b, r0, r1);
    for (int z = r0[2]; z <= r1[2]; ++z)
      for (int y = r0[1]; y <= r1[1]; ++y)
        for (int x = r0[0]; x <= r1[0]; ++x)
          for (uint32_t id : cells_[Index(x, y, z)]) take(id);
    for (uint32_t id : big_) take(id);
    std::sort(out->begin(), out->end());
  }

 private:
  static constexpr int kMaxAxis = 64;
  static constexpr long long kBigCells = 512;

  int Cell(int a, float v) const {
    const double c = (static_cast<double>(v) - lo_[a]) / cell_[a];
    if (!(c >= 0.0)) return 0;
    if (c >= n_[a]) return n_[a] - 1;
    return static_cast<int>(c);
  }
  void Range(const Box& b, int r0[3], int r1[3]) const {
    for (int a = 0; a < 3; ++a) {
      r0[a] = Cell(a, b.lo[a]);
      r1[a] = Cell(a, b.hi[a]);
    }
  }
  size_t Index(int x, int y, int z) const {
    return (static_cast<size_t>(z) * n_[1] + y) * n_[0] + x;
  }

  double lo_[3] = {0, 0, 0}, cell_[3] = {1, 1, 1};
  int n_[3] = {1, 1, 1};
  std::vector<std::vector<uint32_t>> cells_;
  std::vector<uint32_t> big_;
  std::vector<Box> boxes_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

// How two records of the two sides lie, by the pairs decided for their
// triangles: as CSGPlanePairs::Facing.
int PairFacing(const CSGTriangle& x, const CSGTriangle& y) {
  const CSGPlanePairs& pairs = CSG::plane_pairs;
  if (pairs.Empty() || x.face < 0 || y.face < 0) return 0;
  return x.mesh == pairs.second ? pairs.Facing(y.face, x.face) : pairs.Facing(x.face, y.face);
}

}  // namespace

// ---- Faces on one plane -------------------------------------------------------

int CSGPlanePairs::PlaneFacing(const float* f, const float* g, double limit) {
  // Unit normals and plane distances in double, from the corners as stored.
  double n[2][3], d[2];
  const float* t[2] = {f, g};
  for (int k = 0; k < 2; ++k) {
    const float* c = t[k];
    const double e1[3] = {double(c[3]) - c[0], double(c[4]) - c[1], double(c[5]) - c[2]};
    const double e2[3] = {double(c[6]) - c[3], double(c[7]) - c[4], double(c[8]) - c[5]};
    double* m = n[k];
    m[0] = e1[1] * e2[2] - e1[2] * e2[1];
    m[1] = e1[2] * e2[0] - e1[0] * e2[2];
    m[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (!(len > 0.0) || !std::isfinite(len)) return 0;
    for (int a = 0; a < 3; ++a) m[a] /= len;
    d[k] = -(m[0] * c[0] + m[1] * c[1] + m[2] * c[2]);
  }
  // Every corner of each within limit of the other's plane: a small
  // triangle near a large one's plane but turned against it is not on it,
  // since the large one's corners lie far from the small one's plane.
  for (int k = 0; k < 2; ++k) {
    const float* c = t[1 - k];
    for (int i = 0; i < 9; i += 3) {
      const double dist = n[k][0] * c[i] + n[k][1] * c[i + 1] + n[k][2] * c[i + 2] + d[k];
      if (!(std::fabs(dist) <= limit)) return 0;
    }
  }
  return n[0][0] * n[1][0] + n[0][1] * n[1][1] + n[0][2] * n[1][2] > 0.0 ? 1 : -1;
}

void CSGPlanePairs::Build(Mesh* first, Mesh* second_mesh, float limit) {
  Clear();
  second = second_mesh;
  const std::vector<float> corners = MeshCorners(first);
  const CSGRayIndex others(second_mesh);
  const int count1 = static_cast<int>(corners.size() / 9);
  mates_[0].resize(static_cast<size_t>(count1));
  mates_[1].resize(static_cast<size_t>(others.Count()));
  std::vector<int> near;
  // Both sides' lists come out by ascending number: the firsts are walked
  // in order, and each one's seconds come sorted.
  for (int i = 0; i < count1; ++i) {
    const float* f = &corners[static_cast<size_t>(i) * 9];
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(std::min(f[a], f[3 + a]), f[6 + a]) - limit;
      hi[a] = std::max(std::max(f[a], f[3 + a]), f[6 + a]) + limit;
    }
    others.Overlapping(lo, hi, &near);
    for (int j : near) {
      const int facing = PlaneFacing(f, others.Corners(j), limit);
      if (facing == 0) continue;
      mates_[0][static_cast<size_t>(i)].push_back({j, facing});
      mates_[1][static_cast<size_t>(j)].push_back({i, facing});
      any_ = true;
    }
  }
}

void CSGPlanePairs::Clear() {
  second = nullptr;
  any_ = false;
  for (auto& side : mates_) side.clear();
}

const CSGPlanePairs::Mate* CSGPlanePairs::Find(const std::vector<Mate>& mates, int face) {
  const auto it = std::lower_bound(mates.begin(), mates.end(), face,
                                   [](const Mate& m, int f) { return m.face < f; });
  return it != mates.end() && it->face == face ? &*it : nullptr;
}

int CSGPlanePairs::Facing(int face_of_first, int face_of_second) const {
  const Mate* m = Find(MatesOf(false, face_of_first), face_of_second);
  return m != nullptr ? m->facing : 0;
}

const std::vector<CSGPlanePairs::Mate>& CSGPlanePairs::MatesOf(bool of_second, int face) const {
  static const std::vector<Mate> none;
  const auto& side = mates_[of_second ? 1 : 0];
  if (face < 0 || static_cast<size_t>(face) >= side.size()) return none;
  return side[static_cast<size_t>(face)];
}

// ---- Tests on records -------------------------------------------------------

bool CSG::Degenerate(const float p0[3], const float p1[3], const float p2[3], float limit) {
  const float a = Distance(p1, p0);
  const float b = Distance(p2, p1);
  const float c = Distance(p0, p2);
  const float s = (a + b + c) * 0.5f;
  const float area = std::sqrt(s * (s - a) * (s - b) * (s - c));
  const float altitude = 2.0f * area / a;
  return !(altitude >= limit) || !(a >= limit) || !(b >= limit) || !(c >= limit);
}

bool CSG::PlaneCutsEdges(const CSGTriangle& tri, const CSGTriangle& other) {
  const float* p[3] = {tri.p0, tri.p1, tri.p2};
  float side[3];
  CornerSides(other.n, other.d, p, side);
  return EdgeCrossing(side[0], side[1], p[0], p[1], nullptr) ||
         EdgeCrossing(side[1], side[2], p[1], p[2], nullptr) ||
         EdgeCrossing(side[2], side[0], p[2], p[0], nullptr);
}

bool CSG::PlaneReaches(const CSGTriangle& tri, const CSGTriangle& other) {
  const float* p[3] = {tri.p0, tri.p1, tri.p2};
  float side[3];
  CornerSides(other.n, other.d, p, side);
  const bool above = side[0] > 0.0f && side[1] > 0.0f && side[2] > 0.0f;
  const bool below = side[0] < 0.0f && side[1] < 0.0f && side[2] < 0.0f;
  return !above && !below;
}

bool CSG::BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b) {
  return BoxesMeet(RecordBox(a), RecordBox(b));
}

// ---- Building and cutting ---------------------------------------------------

void CSG::AddPiece(Mesh* mesh, Surface* surface, const float q0[3], const float uv0[2], const float q1[3],
                   const float uv1[2], const float q2[3], const float uv2[2], int generation, int face) {
  if (Degenerate(q0, q1, q2, kEnterLimit * unit)) return;
  triangle_list.Append(MakeRecord(mesh, surface, q0, uv0, q1, uv1, q2, uv2, generation, face));
}

void CSG::BuildTriangles(Mesh* mesh) {
  if (mesh == nullptr) return;
  int left = mesh->WalkCount();
  int face = 0;  // numbered as MeshCorners walks them
  for (auto it = mesh->surf_list.begin(); left > 0; ++it, --left) {
    Surface* s = *it;
    if (s == nullptr) continue;
    for (int t = 0; s->HasTriangle(t); ++t, ++face) {
      float p[3][3], uv[3][2];
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        p[c][0] = s->VertexX(v);
        p[c][1] = s->VertexY(v);
        p[c][2] = s->VertexZ(v);
        uv[c][0] = s->VertexU(v, 0);
        uv[c][1] = s->VertexV(v, 0);
      }
      AddPiece(mesh, s, p[0], uv[0], p[1], uv[1], p[2], uv[2], 0, face);
    }
  }
}

void CSG::SplitTriangle(CSGTriangle tri, CSGTriangle cutter, int generation) {
  // tri and cutter are copies: appending may move the list's storage.
  const float* p[3] = {tri.p0, tri.p1, tri.p2};
  const float* uv[3] = {tri.uv0, tri.uv1, tri.uv2};
  float x[3][3], xuv[3][2];  // x[i]: crossing on the edge from corner i to corner i+1
  float side[3];
  CornerSides(cutter.n, cutter.d, p, side);
  // Corners on opposite sides make at most two crossings; a corner on the
  // plane is crossed by none, so a plane through a corner and across the
  // opposite edge crosses that edge alone and makes two pieces.
  bool crossed[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    crossed[i] = EdgeCrossing(side[i], side[j], p[i], p[j], x[i]);
    if (crossed[i]) CrossingUV(p[i], p[j], x[i], uv[i], uv[j], xuv[i]);
  }

  Mesh* m = tri.mesh;
  Surface* s = tri.surface;
  const int k = generation;
  const int face = tri.face;
  auto piece = [&](const float* a, const float* ua, const float* b, const float* ub, const float* c,
                   const float* uc) { AddPiece(m, s, a, ua, b, ub, c, uc, k, face); };
  const float* x01 = x[0];
  const float* x12 = x[1];
  const float* x20 = x[2];
  const float* u01 = xuv[0];
  const float* u12 = xuv[1];
  const float* u20 = xuv[2];

  if (crossed[0] && crossed[1]) {  // p1 alone
    piece(p[0], uv[0], x01, u01, x12, u12);
    piece(p[0], uv[0], x12, u12, p[2], uv[2]);
    piece(x01, u01, p[1], uv[1], x12, u12);
  } else if (crossed[1] && crossed[2]) {  // p2 alone
    piece(p[0], uv[0], p[1], uv[1], x20, u20);
    piece(x20, u20, p[1], uv[1], x12, u12);
    piece(x20, u20, x12, u12, p[2], uv[2]);
  } else if (crossed[2] && crossed[0]) {  // p0 alone
    piece(p[0], uv[0], x01, u01, x20, u20);
    piece(x01, u01, p[1], uv[1], x20, u20);
    piece(x20, u20, p[1], uv[1], p[2], uv[2]);
  } else if (crossed[0]) {
    piece(p[0], uv[0], x01, u01, p[2], uv[2]);
    piece(x01, u01, p[1], uv[1], p[2], uv[2]);
  } else if (crossed[1]) {
    piece(p[1], uv[1], x12, u12, p[0], uv[0]);
    piece(x12, u12, p[2], uv[2], p[0], uv[0]);
  } else if (crossed[2]) {
    piece(p[2], uv[2], x20, u20, p[1], uv[1]);
    piece(x20, u20, p[0], uv[0], p[1], uv[1]);
  }
}

void CSG::SplitPass(Mesh* mesh) {
  CSGTriangleList& list = triangle_list;
  if (list.count == 0) return;

  // The cutters: every record of the other side, in list order. Pieces made
  // during the pass all belong to mesh, so this set does not change.
  std::vector<size_t> cutters;
  for (size_t i = 0; i < list.Slots(); ++i) {
    if (!list.Live(i)) continue;
    list[i].generation = 0;
    if (list[i].mesh != mesh) cutters.push_back(i);
  }
  if (cutters.empty()) return;

  SplitGrid grid(list, mesh);
  std::vector<uint32_t> candidates;
  int k = 0;
  for (size_t r : cutters) {
    ++k;
    const CSGTriangle cutter = list[r];
    const Box cutter_box = RecordBox(cutter);
    grid.Query(cutter_box, list, &candidates);
    for (uint32_t slot : candidates) {
      const CSGTriangle& t = list[slot];
      // Pieces made by this cutter carry generation k and are not cut again.
      if (t.mesh != mesh || t.generation >= k) continue;
      // The grid answers only records whose boxes meet the cutter's
      // (BoxesOverlap on the boxes it keeps).
      if (!PlaneCutsEdges(t, cutter) || !PlaneReaches(cutter, t)) continue;
      // A cutter on the piece's own plane has nothing to cut, whichever way
      // the rounding of its corners tilts it.
      if (PairFacing(t, cutter) != 0) continue;
      if (list.count >= max_records) continue;
      const size_t first_new = list.Slots();
      SplitTriangle(t, cutter, k);
      list.Remove(slot);
      for (size_t i = first_new; i < list.Slots(); ++i) grid.Insert(i, RecordBox(list[i]));
    }
  }
}

void CSG::SplitLoop(Mesh* mesh) {
  if (triangle_list.count == 0) return;
  for (int round = 0; round < max_split_rounds; ++round) {
    const int before = triangle_list.count;
    SplitPass(mesh);
    SplitPass(mesh);
    if (triangle_list.count == before) break;
  }
}

// ---- Rays ---------------------------------------------------------------------

float CSG::RayDistance(Mesh* mesh, const float origin[3], const float dir[3], bool facing) {
  const std::vector<float> corners = MeshCorners(mesh);
  const float det_limit = DetLimit();
  float best = kNoHit;
  for (size_t i = 0; i + 9 <= corners.size(); i += 9) {
    float dist;
    if (RayHitFacing(&corners[i], origin, dir, facing, det_limit, &dist) && dist < best) best = dist;
  }
  return best;
}

CSGRayIndex::CSGRayIndex(Mesh* mesh) : corners_(MeshCorners(mesh)) {
  const int n = static_cast<int>(corners_.size() / 9);
  order_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order_[static_cast<size_t>(i)] = i;
  if (n > 0) {
    nodes_.reserve(static_cast<size_t>(n) * 2);
    Build(0, n, 0);
  }
}

int CSGRayIndex::Build(int first, int count, int depth) {
  Node node;
  for (int a = 0; a < 3; ++a) {
    node.lo[a] = INFINITY;
    node.hi[a] = -INFINITY;
  }
  float cmin[3] = {INFINITY, INFINITY, INFINITY}, cmax[3] = {-INFINITY, -INFINITY, -INFINITY};
  float largest = 0.0f;
  for (int i = first; i < first + count; ++i) {
    const float* c = &corners_[static_cast<size_t>(order_[static_cast<size_t>(i)]) * 9];
    for (int a = 0; a < 3; ++a) {
      const float lo = std::min(std::min(c[a], c[3 + a]), c[6 + a]);
      const float hi = std::max(std::max(c[a], c[3 + a]), c[6 + a]);
      node.lo[a] = std::min(node.lo[a], lo);
      node.hi[a] = std::max(node.hi[a], hi);
      const float mid = lo * 0.5f + hi * 0.5f;
      cmin[a] = std::min(cmin[a], mid);
      cmax[a] = std::max(cmax[a], mid);
      largest = std::max(largest, std::max(std::fabs(lo), std::fabs(hi)));
    }
  }
  // A margin wider than the rounding of the hit arithmetic, so no box
  // rejects a ray that one of its triangles accepts.
  const float pad = largest * 1e-4f + 1e-4f;
  for (int a = 0; a < 3; ++a) {
    node.lo[a] -= pad;
    node.hi[a] += pad;
  }
  node.first = first;
  node.count = count;
  node.left = node.right = -1;
  const int index = static_cast<int>(nodes_.size());
  nodes_.push_back(node);
  if (count <= 4 || depth > 60) return index;

  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (cmax[a] - cmin[a] > cmax[axis] - cmin[axis]) axis = a;
  const int half = count / 2;
  auto key = [&](int tri) {
    const float* c = &corners_[static_cast<size_t>(tri) * 9];
    const float lo = std::min(std::min(c[axis], c[3 + axis]), c[6 + axis]);
    const float hi = std::max(std::max(c[axis], c[3 + axis]), c[6 + axis]);
    return lo * 0.5f + hi * 0.5f;
  };
  std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                   [&](int a, int b) { return key(a) < key(b); });
  const int left = Build(first, half, depth + 1);
  const int right = Build(first + half, count - half, depth + 1);
  nodes_[static_cast<size_t>(index)].left = left;
  nodes_[static_cast<size_t>(index)].right = right;
  nodes_[static_cast<size_t>(index)].count = 0;
  return index;
}

namespace {

// The ray parameter at which the ray enters the box; false when it misses.
// Double precision; a ray parallel to a slab passes when it starts inside.
bool SlabEntry(const float lo[3], const float hi[3], const float origin[3], const float dir[3], double* entry) {
  double t0 = 0.0, t1 = INFINITY;
  for (int a = 0; a < 3; ++a) {
    const double o = origin[a], d = dir[a];
    if (d == 0.0) {
      if (o < lo[a] || o > hi[a]) return false;
      continue;
    }
    double ta = (lo[a] - o) / d, tb = (hi[a] - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (!(t0 <= t1)) return false;
  }
  *entry = t0;
  return true;
}

}  // namespace

void CSGRayIndex::Overlapping(const float lo[3], const float hi[3], std::vector<int>* out) const {
  out->clear();
  if (nodes_.empty()) return;
  auto meets = [&](const float* a_lo, const float* a_hi) {
    for (int a = 0; a < 3; ++a)
      if (!(a_lo[a] <= hi[a] && lo[a] <= a_hi[a])) return false;
    return true;
  };
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[static_cast<size_t>(stack[--top])];
    if (!meets(node.lo, node.hi)) continue;
    if (node.left >= 0) {
      stack[top++] = node.left;
      stack[top++] = node.right;
      continue;
    }
    for (int i = node.first; i < node.first + node.count; ++i) {
      const int tri = order_[static_cast<size_t>(i)];
      const float* c = Corners(tri);
      float t_lo[3], t_hi[3];
      for (int a = 0; a < 3; ++a) {
        t_lo[a] = std::min(std::min(c[a], c[3 + a]), c[6 + a]);
        t_hi[a] = std::max(std::max(c[a], c[3 + a]), c[6 + a]);
      }
      if (meets(t_lo, t_hi)) out->push_back(tri);
    }
  }
  std::sort(out->begin(), out->end());
}

float CSGRayIndex::Distance(const float origin[3], const float dir[3], bool facing,
                            const std::vector<CSGPlanePairs::Mate>* skip) const {
  auto skipped = [skip](int tri) {
    return skip != nullptr && !skip->empty() && CSGPlanePairs::Find(*skip, tri) != nullptr;
  };
  float best = CSG::kNoHit;
  if (nodes_.empty()) return best;
  const float det_limit = DetLimit();
  const double dir_len = std::sqrt(static_cast<double>(dir[0]) * dir[0] + static_cast<double>(dir[1]) * dir[1] +
                                   static_cast<double>(dir[2]) * dir[2]);
  if (!(dir_len > 0.0) || !std::isfinite(dir_len)) {
    // No usable direction: every triangle fails its determinant test anyway.
    return best;
  }
  // Depth is at most about log2 of the triangle count (halving splits).
  struct Pending {
    int node;
    double entry;
  };
  Pending stack[128];
  int top = 0;
  double entry0;
  if (SlabEntry(nodes_[0].lo, nodes_[0].hi, origin, dir, &entry0)) stack[top++] = {0, entry0};
  while (top > 0) {
    const Pending p = stack[--top];
    // Skip boxes that begin clearly beyond the nearest hit so far; the
    // margin keeps rounding from skipping a hit at the same distance.
    if (p.entry * dir_len > static_cast<double>(best) * (1.0 + 1e-4) + 1e-4) continue;
    const Node& node = nodes_[static_cast<size_t>(p.node)];
    if (node.left < 0) {
      for (int i = node.first; i < node.first + node.count; ++i) {
        float dist;
        const int tri = order_[static_cast<size_t>(i)];
        if (skipped(tri)) continue;
        if (RayHitFacing(Corners(tri), origin, dir, facing, det_limit, &dist) && dist < best) best = dist;
      }
      continue;
    }
    // The nearer child is searched first.
    double el = 0.0, er = 0.0;
    const Node& l = nodes_[static_cast<size_t>(node.left)];
    const Node& r = nodes_[static_cast<size_t>(node.right)];
    const bool hl = SlabEntry(l.lo, l.hi, origin, dir, &el);
    const bool hr = SlabEntry(r.lo, r.hi, origin, dir, &er);
    if (hl && hr) {
      if (el <= er) {
        stack[top++] = {node.right, er};
        stack[top++] = {node.left, el};
      } else {
        stack[top++] = {node.left, el};
        stack[top++] = {node.right, er};
      }
    } else if (hl) {
      stack[top++] = {node.left, el};
    } else if (hr) {
      stack[top++] = {node.right, er};
    }
  }
  return best;
}

// ---- Writing back -------------------------------------------------------------

Mesh* CSG::WorldCopy(Mesh* mesh) {
  if (mesh == nullptr) return nullptr;
  Mesh* copy = mesh->CopyMesh(nullptr);
  int left = copy->WalkCount();
  for (auto it = copy->surf_list.begin(); left > 0; ++it, --left) {
    Surface* s = *it;
    if (s == nullptr) continue;
    for (int v = 0; v < s->no_verts; ++v) {
      Entity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), mesh, nullptr);
      s->VertexCoords(v, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);
      const float nx = s->VertexNX(v), ny = s->VertexNY(v), nz = s->VertexNZ(v);
      // A zero normal stays zero rather than turning into NaN.
      if (nx == 0.0f && ny == 0.0f && nz == 0.0f) continue;
      Entity::TFormNormal(nx, ny, nz, mesh, nullptr);
      s->VertexNormal(v, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);
    }
    s->reset_vbo = Surface::kDirtyAll;
  }
  copy->reset_bounds = 1;
  copy->reset_col_tree = 1;
  return copy;
}

namespace {

// Whether the point, moved along n (a unit normal of the plane the triangle
// lies on), meets the triangle g (nine floats): its place on the plane lies
// within g, edges included. In double, with a margin far below any piece's
// width: a centre on the edge two triangles of one face share lies on both.
bool OnTriangle(const float centre[3], const float n[3], const float* g) {
  const double e1[3] = {double(g[3]) - g[0], double(g[4]) - g[1], double(g[5]) - g[2]};
  const double e2[3] = {double(g[6]) - g[0], double(g[7]) - g[1], double(g[8]) - g[2]};
  const double dir[3] = {n[0], n[1], n[2]};
  const double p[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2],
                       dir[0] * e2[1] - dir[1] * e2[0]};
  const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (!(std::fabs(det) > 0.0)) return false;
  const double tv[3] = {double(centre[0]) - g[0], double(centre[1]) - g[1], double(centre[2]) - g[2]};
  const double u = (tv[0] * p[0] + tv[1] * p[1] + tv[2] * p[2]) / det;
  const double q[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2],
                       tv[0] * e1[1] - tv[1] * e1[0]};
  const double v = (dir[0] * q[0] + dir[1] * q[1] + dir[2] * q[2]) / det;
  constexpr double kMargin = 1e-9;
  return u >= -kMargin && v >= -kMargin && u + v <= 1.0 + kMargin;
}

}  // namespace

void CSG::Rebuild(Mesh* mesh, Mesh* other, bool keep_inside, bool keep_touching, bool keep_facing_away) {
  if (mesh == nullptr) return;
  Mesh* solid = WorldCopy(other);
  const CSGRayIndex rays(solid);
  // The other mesh's triangles are numbered in walk order, as the pairs
  // number them: its copy walks as it does.
  const bool of_second = mesh == plane_pairs.second;

  std::vector<Surface*> surfaces;
  int left = mesh->WalkCount();
  for (auto it = mesh->surf_list.begin(); left > 0; ++it, --left) surfaces.push_back(*it);

  // The records of each surface, in list order.
  std::unordered_map<const Surface*, size_t> which;
  for (size_t i = 0; i < surfaces.size(); ++i) which.emplace(surfaces[i], i);
  std::vector<std::vector<size_t>> records(surfaces.size());
  for (size_t slot = 0; slot < triangle_list.Slots(); ++slot) {
    if (!triangle_list.Live(slot) || triangle_list[slot].mesh != mesh) continue;
    const auto found = which.find(triangle_list[slot].surface);
    if (found != which.end()) records[found->second].push_back(slot);
  }

  std::vector<bool> done(surfaces.size(), false);
  for (size_t i = 0; i < surfaces.size(); ++i) {
    Surface* surf = surfaces[i];
    if (surf == nullptr) continue;
    // A surface named twice in the list is cleared and filled once.
    const size_t home = which[surf];
    if (done[home]) continue;
    done[home] = true;
    surf->ClearSurface(1, 1);
    Surface* target = surf;
    for (size_t slot : records[home]) {
      const CSGTriangle& t = triangle_list[slot];
      float centre[3];
      for (int a = 0; a < 3; ++a)
        centre[a] = static_cast<float>((t.p0[a] + t.p1[a] + t.p2[a]) * (1.0 / 3.0));
      // A piece of a triangle that lies on one plane with triangles of the
      // other mesh lies on the other's surface where its centre falls
      // within one of them; which way they face decides.
      const std::vector<CSGPlanePairs::Mate>& mates = plane_pairs.MatesOf(of_second, t.face);
      int on = 0;
      for (const CSGPlanePairs::Mate& m : mates) {
        if (m.face < rays.Count() && OnTriangle(centre, t.n, rays.Corners(m.face))) {
          on = m.facing;
          break;
        }
      }
      bool keep;
      if (on > 0) {
        keep = keep_touching;
      } else if (on < 0) {
        keep = keep_facing_away;
      } else {
        // Elsewhere rays decide. They pass over the triangles on the
        // piece's plane: its centre lies off them, and a hit at a rounding's
        // distance before or behind the centre would say nothing.
        const float dir[3] = {-t.n[0], -t.n[1], -t.n[2]};
        const float lf = rays.Distance(centre, dir, true, &mates);
        const float lb = rays.Distance(centre, dir, false, &mates);
        const bool inside = lf > lb;
        keep = keep_inside ? inside : !inside;
      }
      if (!keep) continue;
      // Three vertices of its own per triangle: a full surface continues in
      // a new one with the same brush rather than wrapping its 16-bit corners.
      if (target->no_verts + 3 > Surface::kMaxVerts) target = mesh->CreateSurface(surf->brush);
      const int v0 = target->AddVertex(t.p0[0], t.p0[1], t.p0[2], t.uv0[0], t.uv0[1]);
      const int v1 = target->AddVertex(t.p1[0], t.p1[1], t.p1[2], t.uv1[0], t.uv1[1]);
      const int v2 = target->AddVertex(t.p2[0], t.p2[1], t.p2[2], t.uv2[0], t.uv2[1]);
      for (int v : {v0, v1, v2}) target->VertexNormal(v, t.n[0], t.n[1], t.n[2]);
      target->AddTriangle(v0, v1, v2);
    }
  }
  mesh->reset_bounds = 1;
  mesh->reset_col_tree = 1;
  if (solid != nullptr) solid->FreeEntity();
}

// ---- The operation ------------------------------------------------------------

Mesh* CSG::MeshCSG(Mesh* mesh1, Mesh* mesh2, int method) {
  if (mesh1 == nullptr || mesh2 == nullptr) return nullptr;
  triangle_list.Clear();

  // Mesh 1's triangles, cut by mesh 2's planes, classified against mesh 2.
  Mesh* a = WorldCopy(mesh1);
  Mesh* b = WorldCopy(mesh2);
  if (a->no_surfs < 0) {
    // Mesh 1 is a repeat: it has no triangles of its own. Its copy becomes
    // an ordinary mesh with empty surfaces, so what is added to it below
    // is counted and drawn.
    for (Surface* s : a->surf_list)
      if (s != nullptr) s->ClearSurface(1, 1);
    a->no_surfs = static_cast<int>(a->surf_list.size());
  }
  // Every limit from here on is measured in the operands' own unit, so the
  // result does not depend on the units the model is made in.
  const OperandScale scale = MeasureOperands(a, b);
  unit = scale.unit;
  // Which faces of the two lie on one plane is decided here, once, and
  // every cut and every sorting below goes by it.
  plane_limit = scale.plane_limit;
  plane_pairs.Build(a, b, plane_limit);
  BuildTriangles(a);
  BuildTriangles(b);
  SplitLoop(a);
  Rebuild(a, mesh2, method == 2, false, false);
  triangle_list.Clear();

  // Mesh 2's triangles, cut by mesh 1's planes, classified against mesh 1.
  Mesh* c = WorldCopy(mesh1);
  BuildTriangles(c);
  BuildTriangles(b);
  SplitLoop(b);
  // A face of mesh 2 lying on a face of mesh 1 that faces the same way
  // bounds both the union and the intersection: it is kept once, from mesh 2
  // (mesh 1's copy of it was dropped above), so neither result has a hole
  // there. Faces lying on each other facing each other bound neither the
  // union (they are its inner wall) nor the intersection (it has no volume
  // there); for the subtraction the one of mesh 2, turned below, stands for
  // mesh 1's.
  const bool sub = method != 1 && method != 2;
  Rebuild(b, mesh1, method != 1, method == 1 || method == 2, sub);
  c->FreeEntity();
  triangle_list.Release();
  plane_pairs.Clear();
  plane_limit = kPlaneLimit;
  unit = 1.0f;

  // What is kept of mesh 2 bounds the cavity: turn it to face into it.
  if (method == 0) b->FlipMesh();
  b->AddMesh(a);
  b->FreeEntity();

  // The vertices are in world space: the result's own transform is the
  // identity, so it is drawn where the operands overlapped.
  a->PositionEntity(0.0f, 0.0f, 0.0f);
  a->RotateEntity(0.0f, 0.0f, 0.0f);
  a->ScaleEntity(1.0f, 1.0f, 1.0f);
  a->rx = a->ry = a->rz = 0.0f;
  a->qw = 1.0f;
  a->qx = a->qy = a->qz = 0.0f;
  return a;
}

Mesh* Mesh::MeshCSG(Mesh* other, int method) { return CSG::MeshCSG(this, other, method); }
