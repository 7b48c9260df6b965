// Geosphere: creation, loading and resampling, the octahedral grid set-up,
// storing heights, copying and freeing, and the mesh build with its
// per-camera memo. The draw (UpdateTerrain) is in engine/render.
#include "engine/special/geosphere.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/camera.h"
#include "engine/special/terrain_memo.h"

float Geosphere::sweep_point[3] = {0.0f, 0.0f, 0.0f};
float Geosphere::sweep_vector[3] = {0.0f, 0.0f, 0.0f};
// Per-depth multipliers. CreateGeosphere scales them by n into level2dzsize, and drawface compares
// those limits with squared distances from the eye to edge midpoints.
const float Geosphere::lod_table[20] = {1700000.0f, 800000.0f, 40000.0f, 10000.0f, 5000.0f,
                                        1000.0f,    200.0f,    10.0f,    1.0f,     0.1f,
                                        0.005f,     0.001f,    0.0005f,  0.0002f,  0.0001f,
                                        0.00005f,   0.00002f,  0.00001f, 0.000005f, 0.000002f};

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Truncation toward zero of a float that may be far out of int range.
long long Trunc(double v) {
  // The test is written as a negated range so that NaN fails it too. NaN and anything near or past
  // the long long limit give 0 instead of an undefined cast.
  if (!(v > -4.0e18 && v < 4.0e18)) return 0;
  return static_cast<long long>(v);
}

float Dist2(const GeoPoint& p, float x, float y, float z) {
  const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
  return dx * dx + dy * dy + dz * dz;
}

GeoPoint Mean(const GeoPoint& a, const GeoPoint& b) {
  GeoPoint m;
  m.x = (a.x + b.x) / 2.0f;
  m.y = (a.y + b.y) / 2.0f;
  m.z = (a.z + b.z) / 2.0f;
  m.u = (a.u + b.u) / 2.0f;
  m.v = (a.v + b.v) / 2.0f;
  return m;
}

// The mean of two points on the unit sphere, normalised back onto it.
GeoPoint SphereMean(const GeoPoint& a, const GeoPoint& b) {
  // When the two points are opposite, the mean lies at the origin and is returned unnormalised
  // rather than divided by zero.
  GeoPoint m = Mean(a, b);
  const float len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
  if (len > 0.0f) {
    m.x /= len;
    m.y /= len;
    m.z /= len;
  }
  return m;
}

}  // namespace

// ---- Creation --------------------------------------------------------------------

void Geosphere::AllocateInfo(long long entries) {
  // Swapping with an empty vector frees the old storage. A count of zero or less leaves no entries
  // and a null vertex_info. Each entry holds five floats: slots 0-2 a slope vector that
  // NormalsOntoSphere turns, and slots 3-4 the coordinates BuildGrid writes.
  std::vector<float>().swap(info_store_);
  vertex_info = nullptr;
  info_entries_ = 0;
  if (entries <= 0) return;
  info_store_.assign(static_cast<std::size_t>(entries) * 5, 0.0f);
  vertex_info = info_store_.data();
  info_entries_ = entries;
}

Geosphere* Geosphere::CreateGeosphere(int n, Entity* parent) {
  if (!SizeHeld(n, "Geosphere")) return nullptr;
  Geosphere* g = new Geosphere();
  if (n > 0) {
    // This is the truncated log2(n) minus 3. For n = 256 it is 5, so level2dzsize[0..5] are set,
    // and the loop never passes index 19.
    const int levels = static_cast<int>(std::log2(static_cast<double>(n)) - 3.0);
    for (int i = 0; i <= std::min(levels, 19); ++i)
      g->level2dzsize[i] = lod_table[i] * static_cast<float>(n);
  }
  g->InitTerrainBase(parent);
  if (n != 0) {
    g->vsize = 0.05f;
    // Integer division is used. For n = 256, size is 128 and centre is 64, and the grid below has
    // 129 × 129 = 16641 entries.
    g->size = static_cast<float>(n / 2);
    g->centre = static_cast<float>(n / 4);
    if (n / 4 > 0) {
      // Only the (S + 1)^2 entries that the grid addresses are made.
      const long long side = static_cast<long long>(n / 2) + 1;
      g->AllocateGrid(side * side, false);
      g->AllocateInfo(side * side);
      g->BuildOctahedron();
    }
  }
  return g;
}

void Geosphere::BuildOctahedron() {
  const float s = static_cast<float>(static_cast<int>(size));
  const float r = static_cast<float>(static_cast<int>(centre));
  // Each point is a unit position plus its (u, v) grid coordinates. The north pole sits at the
  // grid centre (r, r), the equator points near the edge midpoints, and the south pole is repeated
  // at four corners.
  GeoPoint p[9] = {
      {0.0f, 1.0f, 0.0f, r, r},    // north
      {1.0f, 0.0f, 0.0f, s, r},    // +x
      {0.0f, 0.0f, 1.0f, r, s},    // +z
      {-1.0f, 0.0f, 0.0f, 0.0f, r},  // -x
      {0.0f, 0.0f, -1.0f, r, 1.0f},  // -z
      {0.0f, -1.0f, 0.0f, s, s},   // south, four copies
      {0.0f, -1.0f, 0.0f, 0.0f, s},
      {0.0f, -1.0f, 0.0f, 0.0f, 1.0f},
      {0.0f, -1.0f, 0.0f, s, 1.0f},
  };
  // For centre 64 the level is 6. The corners of each face lie 64 grid steps apart in (u, v), and
  // six halvings bring the leaf triangles down to one grid step.
  const int level = centre >= 1.0f ? static_cast<int>(std::log2(static_cast<double>(static_cast<int>(centre)))) : 0;
  ForFaces(p, [this, level](const GeoPoint& a, const GeoPoint& b, const GeoPoint& c) {
    BuildGrid(level, a, b, c);
  });
}

long long Geosphere::MapIndex(float u, float v) const {
  const double s = static_cast<double>(static_cast<int>(size));
  // The index is row-major with stride size, and only u is truncated before v is added. For
  // example, size 128, u 64.5 and v 3.7 give 8195.7, which truncates to 8195.
  return Trunc(s * static_cast<double>(Trunc(u)) + static_cast<double>(v));
}

void Geosphere::BuildGrid(int level, const GeoPoint& a, const GeoPoint& b, const GeoPoint& c) {
  if (level > 0) {
    // Midpoint positions go back onto the unit sphere while their (u, v) are plain averages, so
    // the grid coordinates halve along with the triangles.
    const GeoPoint mab = SphereMean(a, b), mbc = SphereMean(b, c), mca = SphereMean(c, a);
    BuildGrid(level - 1, c, mca, mbc);
    BuildGrid(level - 1, b, mbc, mab);
    BuildGrid(level - 1, a, mab, mca);
    BuildGrid(level - 1, mca, mab, mbc);
    return;
  }
  const float s = static_cast<float>(static_cast<int>(size));
  for (const GeoPoint* p : {&c, &b, &a}) {
    // lambda is the longitude in (-π, π], measured so that +x gives π. theta is the angle from +y
    // in [0, π]. The max keeps the square root real when y slightly exceeds 1.
    const float lambda = std::atan2(p->z, -p->x);
    const float theta = std::atan2(std::sqrt(std::max(0.0f, 1.0f - p->y * p->y)), p->y);
    const long long k = MapIndex(p->u, p->v);
    // Corners whose index falls outside the info array are skipped.
    if (k < 0 || k >= info_entries_) continue;
    // Slot 3 maps lambda into (-s, 0] and slot 4 maps theta into [0, s]. For the +x point, lambda
    // π gives 0 and theta π/2 gives s/2.
    vertex_info[k * 5 + 3] = s * (lambda / kPi - 1.0f) * 0.5f;
    vertex_info[k * 5 + 4] = s * theta / kPi;
  }
}

// ---- Loading ----------------------------------------------------------------------

Geosphere* Geosphere::LoadGeosphere(const std::string& file, Entity* parent) {
  int w = 0, h = 0;
  const Pixels image = LoadHeightMap(file, &w, &h);
  if (image == nullptr) {
    // The flat geosphere: its new arrays are zero already.
    Geosphere* g = CreateGeosphere(256, parent);
    g->NormalsOntoSphere();
    return g;
  }
  const unsigned char* pixels = image.get();

  const long long count = static_cast<long long>(w) * h;
  // Pixels past the image read 0.
  auto pixel = [pixels, count](long long n) -> int {
    return n >= 0 && n < count ? static_cast<int>(pixels[n]) : 0;
  };
  // Slopes by pixel number: (left - right, above - below) as 16-bit values.
  std::vector<std::int16_t> slope(static_cast<std::size_t>(count) * 2, 0);
  for (long long r = 1; r <= h - 2; ++r) {
    for (long long c = 1; c <= w; ++c) {
      const long long n = r * w + c;
      if (n >= count) continue;
      // Differences of two bytes lie in -255..255, so they fit in 16 bits. Rows outside 1..h-2
      // keep a slope of 0.
      slope[n * 2] = static_cast<std::int16_t>(pixel(n - 1) - pixel(n + 1));
      slope[n * 2 + 1] = static_cast<std::int16_t>(pixel(n - w) - pixel(n + w));
    }
  }

  Geosphere* g = CreateGeosphere(w, parent);
  const int s = static_cast<int>(g->size);
  for (long long v = 0; v < s; ++v) {
    for (long long u = 0; u <= s; ++u) {
      const long long k = u * s + v;
      if (k >= g->info_entries_) continue;
      const float tu = g->vertex_info[k * 5 + 3], tv = g->vertex_info[k * 5 + 4];
      // The pixel under the entry's texture coordinates, clamped to the image.
      long long q = Trunc(tv) * w + Trunc(2.0f * tu);
      q = std::clamp(q, 0LL, count - 1);
      // Byte heights are scaled into [0, 1].
      g->height[k] = static_cast<float>(pixels[q]) / 255.0f;
      // Entries with u < s also get the pixel's slopes as the vector (horizontal, 256, vertical).
      // The row u = s gets a height only.
      if (u < s) {
        g->vertex_info[k * 5] = static_cast<float>(slope[q * 2]);
        g->vertex_info[k * 5 + 1] = 256.0f;
        g->vertex_info[k * 5 + 2] = static_cast<float>(slope[q * 2 + 1]);
      }
    }
  }
  g->NormalsOntoSphere();
  return g;
}

void Geosphere::NormalsOntoSphere() {
  const int s = static_cast<int>(size);
  const float r = static_cast<float>(static_cast<int>(centre));
  if (s <= 0) return;
  // Only u and v below s are visited, so entries from s·s upward keep what they held.
  for (long long u = 0; u < s; ++u) {
    for (long long v = 0; v < s; ++v) {
      const long long k = u * s + v;
      if (k >= info_entries_) continue;
      float* e = vertex_info + k * 5;
      const float tu = e[3], tv = e[4];
      const float nx = e[0], ny = e[1], nz = e[2];
      // th inverts tv = s·theta/π exactly. When centre is half of size, as for n divisible by 4,
      // lam equals minus the stored longitude modulo 2π.
      const float lam = -2.0f * kPi * (tu - r) / static_cast<float>(s);
      const float th = kPi * tv / static_cast<float>(s);
      const float a = std::cos(lam) * -std::sin(th);
      const float b = std::sin(lam) * -std::sin(th);
      // ny scales the unit vector (a, cos th, b), nx scales the horizontal unit vector (b, 0, -a),
      // and nz adds straight to y.
      e[0] = a * ny + b * nx;
      e[1] = nz + std::cos(th) * ny;
      e[2] = b * ny - a * nx;
    }
  }
}

// ---- Storing heights -----------------------------------------------------------------

void Geosphere::ModifyGeosphere(int x, int y, float new_height) {
  const long long r = static_cast<int>(centre);
  // The input map is 4r wide in four quadrants of width r, with y running from the north pole at 0
  // to the south pole at 2r. Input outside it, or a centre below 1, changes nothing.
  if (r <= 0 || x < 0 || y < 0 || x >= 4 * r || y > 2 * r) return;
  const double R = static_cast<double>(r);
  const long long l = x % r;
  // k is 1 at a quadrant edge and about 0.707 mid-quadrant. Through it, the ring number n_north
  // runs from 0 at y = 0 to r at y = r.
  const double k = std::sqrt(static_cast<double>(l * l + (r - l) * (r - l))) / R;
  const double yd = y, xd = x;
  const double n_north = yd / ((yd + k * (R - yd)) / R);
  const double n_south = 2.0 * R + (yd - 2.0 * R) / ((k * (yd - R) + (2.0 * R - yd)) / R);
  long long g = 0, hh = 0;
  // Northern points land on the diamond |g| + |hh| = a. Take r 64, x 32 and y 32: k ≈ 0.7071,
  // n_north ≈ 37.49, a = 37, g = 18, hh = 19. With size 128 the index is 128·83 + 82 = 10706.
  if (y <= r) {
    const long long a = Trunc(n_north);
    if (x < r) {
      g = Trunc(xd * a / R);
      hh = a - g;
    } else if (x < 2 * r) {
      g = Trunc(static_cast<double>(a * (2 * r - x)) / R);
      hh = g - a;
    } else if (x < 3 * r) {
      g = Trunc(static_cast<double>(-(x - 2 * r) * a) / R);
      hh = -a - g;
    } else {
      g = Trunc(static_cast<double>(-(4 * r - x) * a) / R);
      hh = a + g;
    }
  } else {
    // n_south runs from r at y = r to 2r at y = 2r. Southern points therefore fall outside the
    // northern diamond, toward the grid corners.
    const long long o = Trunc(n_south);
    if (x < r) {
      g = Trunc(static_cast<double>(o - r) + xd * static_cast<double>(2 * r - o) / R);
      hh = o - g;
    } else if (x < 2 * r) {
      g = Trunc(static_cast<double>(o - r) + static_cast<double>((2 * r - o) * (2 * r - x)) / R);
      hh = g - o;
    } else if (x < 3 * r) {
      g = Trunc(static_cast<double>(r - o) + static_cast<double>((x - 2 * r) * (o - 2 * r)) / R);
      hh = -o - g;
    } else {
      g = Trunc(static_cast<double>(r - o) + static_cast<double>((o - 2 * r) * (4 * r - x)) / R);
      hh = o + g;
    }
  }
  const long long s = static_cast<int>(size);
  const long long idx = s * (r + hh) + (r + g);
  // The write is dropped when the index falls outside the height array.
  if (idx >= 0 && idx < GridEntries()) height[idx] = new_height;
}

// ---- Copying and freeing ---------------------------------------------------------------

Entity* Geosphere::CopyEntity(Entity* parent) {
  Geosphere* copy = new Geosphere();
  CopyTerrainBaseInto(copy, parent);
  copy->centre = centre;
  // Both arrays are sized for (size + 1)² entries, and no more is copied than the source holds.
  const long long side = static_cast<long long>(static_cast<int>(size)) + 1;
  const long long n = size >= 0.0f ? side * side : 0;
  if (height != nullptr && n > 0) {
    copy->AllocateGrid(n, false);
    std::copy(height, height + std::min(n, GridEntries()), copy->height);
  }
  if (vertex_info != nullptr && n > 0) {
    copy->AllocateInfo(n);
    std::copy(vertex_info, vertex_info + std::min(n, info_entries_) * 5, copy->vertex_info);
  }
  return copy;
}

void Geosphere::FreeEntity() {
  FreeGrid();
  AllocateInfo(0);
  ReleaseTerrainBase();
  Entity::FreeEntity();
  DeleteUnlessHeld();
}

// ---- The mesh build ----------------------------------------------------------------------

float Geosphere::ReadGeoHeight(long long k) {
  // Out-of-range indices read as height 0. During a memoised build each read is also passed to the
  // memo's read log.
  if (k < 0 || k >= GridEntries()) return 0.0f;
  if (reads_ != nullptr) reads_->Read(height + k, 1);
  return height[k];
}

void Geosphere::RootPoints(GeoPoint* p) {
  const int s = static_cast<int>(size);
  const int r = static_cast<int>(centre);
  const float fs = static_cast<float>(s), fr = static_cast<float>(r);
  const long long ls = s, lr = r;
  // The radius is size·(1 + height·vsize). With size 128, vsize 0.05 and height 1 that is 134.4.
  auto radius = [this](long long k) { return size * (1.0f + ReadGeoHeight(k) * vsize); };
  const float rs = radius(0);
  // The layout matches BuildOctahedron. All four south-pole copies take height[0].
  p[0] = {0.0f, radius(lr * ls + lr), 0.0f, fr, fr};
  p[1] = {radius(ls * ls + lr), 0.0f, 0.0f, fs, fr};
  p[2] = {0.0f, 0.0f, radius(lr * ls + ls), fr, fs};
  p[3] = {-radius(lr), 0.0f, 0.0f, 0.0f, fr};
  p[4] = {0.0f, 0.0f, -radius(lr * ls), fr, 1.0f};
  p[5] = {0.0f, -rs, 0.0f, fs, fs};
  p[6] = {0.0f, -rs, 0.0f, 0.0f, fs};
  p[7] = {0.0f, -rs, 0.0f, 0.0f, 1.0f};
  p[8] = {0.0f, -rs, 0.0f, fs, 1.0f};
}

void Geosphere::Lift(GeoPoint& p) {
  const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  if (!(len > 0.0f)) return;
  // Unlike MapIndex, this also truncates v before adding it.
  const long long k = Trunc(static_cast<double>(static_cast<int>(size)) * static_cast<double>(Trunc(p.u)) +
                            static_cast<double>(Trunc(p.v)));
  // The scale factor sets the midpoint's length to the terrain radius at its grid point.
  const float f = size * (1.0f + vsize * ReadGeoHeight(k)) / len;
  p.x *= f;
  p.y *= f;
  p.z *= f;
}

void Geosphere::EmitMeshTriangle(const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3) {
  const std::size_t at = vertices.size();
  // Each vertex takes eight floats, its position then its entry's five info floats, so a triangle
  // adds 24. The corners are written in the order p3, p2, p1.
  vertices.resize(at + 24);
  float* out = vertices.data() + at;
  for (const GeoPoint* p : {&p3, &p2, &p1}) {
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
    const long long k = MapIndex(p->u, p->v);
    if (k >= 0 && k < info_entries_) {
      if (reads_ != nullptr) reads_->Read(vertex_info + k * 5, 5);
      std::copy(vertex_info + k * 5, vertex_info + k * 5 + 5, out + 3);
    } else {
      std::fill(out + 3, out + 8, 0.0f);
    }
    out += 8;
  }
  ++triangleindex;
}

void Geosphere::drawface(int depth, const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3) {
  if (eyepoint == nullptr) return;
  // Recursion is capped here: past depth 19 the triangle is emitted without a limit lookup.
  if (depth > 19) {
    EmitMeshTriangle(p1, p2, p3);
    return;
  }
  GeoPoint c;
  c.x = (p1.x + p2.x + p3.x) / 3.0f;
  c.y = (p1.y + p2.y + p3.y) / 3.0f;
  c.z = (p1.z + p2.z + p3.z) / 3.0f;
  // The bounding sphere is centred on the centroid and reaches the farthest corner. Its radius is
  // scaled by the largest world scale before the view test.
  const float r = std::sqrt(std::max({Dist2(p1, c.x, c.y, c.z), Dist2(p2, c.x, c.y, c.z),
                                      Dist2(p3, c.x, c.y, c.z), 0.0f}));
  if (!SphereInView(c.x, c.y, c.z, r * sphere_scale)) return;

  GeoPoint m12 = Mean(p1, p2), m23 = Mean(p2, p3), m13 = Mean(p1, p3);
  const float d12 = Dist2(m12, view_x, view_y, view_z);
  const float d23 = Dist2(m23, view_x, view_y, view_z);
  const float d13 = Dist2(m13, view_x, view_y, view_z);
  const float limit = level2dzsize[depth];
  // A triangle splits if any edge midpoint is within its depth's limit. Only those midpoints are
  // lifted; the rest stay on the straight edge. The triangle across an edge computes the same
  // midpoint and distance, so both sides make the same choice.
  if (std::min({d12, d23, d13}) < limit) {
    if (d12 < limit) Lift(m12);
    if (d23 < limit) Lift(m23);
    if (d13 < limit) Lift(m13);
    drawface(depth + 1, p3, m13, m23);
    drawface(depth + 1, p2, m23, m12);
    drawface(depth + 1, p1, m12, m13);
    drawface(depth + 1, m13, m12, m23);
  } else {
    EmitMeshTriangle(p1, p2, p3);
  }
}

void Geosphere::MemoKey(std::vector<float>& key) {
  key.clear();
  // The key holds every value the build depends on apart from the array contents. BuildLOD appends
  // the camera's frustum planes to it.
  key.insert(key.end(), {view_x, view_y, view_z, sphere_scale, size, vsize, centre});
  key.insert(key.end(), std::begin(level2dzsize), std::end(level2dzsize));
  for (const auto& row : mat.grid) key.insert(key.end(), std::begin(row), std::end(row));
  key.push_back(static_cast<float>(GridEntries()));
  key.push_back(static_cast<float>(info_entries_));
}

void Geosphere::BuildLOD() {
  vertices.clear();
  triangleindex = 0;
  if (eyepoint == nullptr) return;
  EyeInTerrainSpace(&view_x, &view_y, &view_z);
  sphere_scale = LargestWorldScale();

  LodMemo* memo = nullptr;
  if (memo_enabled) {
    memo = MemoFor(eyepoint);
    std::vector<float>& key = memo->scratch_key;
    MemoKey(key);
    for (const auto& p : eyepoint->frustum) key.insert(key.end(), std::begin(p), std::end(p));
    // On a match the stored stream is reused and nothing is rebuilt. Otherwise reads_ makes every
    // height and info read during the build reach the memo.
    if (memo->Matches(key)) {
      memo->HandOutStream();
      return;
    }
    memo->Begin(key);
    reads_ = &memo->reads;
  }

  GeoPoint p[9];
  RootPoints(p);
  ForFaces(p, [this](const GeoPoint& a, const GeoPoint& b, const GeoPoint& c) {
    drawface(0, a, b, c);
  });

  if (memo != nullptr) {
    // reads_ is cleared before the stream is kept, so that later reads are not recorded.
    reads_ = nullptr;
    memo->KeepStream();
  }
}
