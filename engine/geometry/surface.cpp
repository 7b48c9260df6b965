/*
 * Holds one surface's geometry: per-vertex arrays (positions and normals stored with z negated,
 * two texture coordinate sets, colours), a list of 16-bit triangle corners stored in reverse
 * order, a brush the surface holds a use of, and six GPU buffers. Every edit ORs bits into
 * reset_vbo, and UpdateVBO later sends only the buffers that are marked or whose recorded count no
 * longer matches. MaxCorner caches the largest corner, keyed on the triangle count and the corner
 * storage's address; AddTriangle and AddTriangles extend that cache only while it is still valid.
 * SmoothNormals groups equal positions across several surfaces through PositionGroups, so surfaces
 * that meet share their normals.
 */
#include "engine/geometry/surface.h"

#include <algorithm>
#include <cmath>

#include "engine/core/brush.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/maths.h"
#include "engine/core/release_entries.h"
#include "engine/geometry/position_groups.h"

namespace {

// Grows v to at least n elements (new ones zero); never shrinks it.
template <class T>
void GrowTo(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

// Each surface starts with a brush of its own and holds one use of it; the destructor drops that
// use.
Surface::Surface() : ShaderMat(Global::ambient_shader), vbo_enabled(Global::vbo_enabled) {
  brush = new Brush();
  brush->AddUse();
}

// SurfaceReleased is called while the buffers and the brush still exist. The buffer names are
// deleted next, and the brush use is dropped last.
Surface::~Surface() {
  SurfaceReleased(this);
  FreeVBO();
  Brush::DropUse(brush);
  brush = nullptr;
}

void Surface::Destroy(Surface* surf) {
  // A null surface is ignored. When DrawHold::DeferFree returns true, the surface is not deleted
  // here.
  if (surf == nullptr || DrawHold::DeferFree(surf)) return;
  delete surf;
}

// ---- Building ---------------------------------------------------------------

void Surface::GrowVertexArrays() {
  // Sizes each array to vert_array_size records of its own stride. Set 1 uses tex_coords1_size
  // floats per record (2, or 3 once three components are in use).
  const size_t n = static_cast<size_t>(vert_array_size);
  GrowTo(vert_coords, n * 3);
  GrowTo(vert_norm, n * 3);
  GrowTo(vert_tex_coords0, n * 2);
  GrowTo(vert_tex_coords1, n * static_cast<size_t>(tex_coords1_size));
  GrowTo(vert_col, n * 4);
}

// Capacity doubles until it is above the count. From size 1, the first vertex makes it 2 and the
// third makes it 4, so vert_array_size is always greater than no_verts. The new vertex gets a zero
// normal and opaque white colour; w is ignored and set 1 is left untouched. Returns the 0-based
// vertex number.
int Surface::AddVertex(float x, float y, float z, float u, float v, float /*w*/) {
  if (vert_array_size < 1) vert_array_size = 1;
  if (no_verts < 0) no_verts = 0;
  ++no_verts;
  if (no_verts >= vert_array_size) {
    while (vert_array_size <= no_verts) vert_array_size *= 2;
  }
  GrowVertexArrays();
  const size_t i = static_cast<size_t>(no_verts - 1);
  vert_coords[i * 3 + 0] = x;
  vert_coords[i * 3 + 1] = y;
  // z is stored negated; VertexZ and the other readers negate it back.
  vert_coords[i * 3 + 2] = -z;
  vert_norm[i * 3 + 0] = 0.0f;
  vert_norm[i * 3 + 1] = 0.0f;
  vert_norm[i * 3 + 2] = 0.0f;
  vert_tex_coords0[i * 2 + 0] = u;
  vert_tex_coords0[i * 2 + 1] = v;
  for (int c = 0; c < 4; ++c) vert_col[i * 4 + c] = 1.0f;
  return no_verts - 1;
}

// Returns the new triangle count, or 0 when any corner is refused.
int Surface::AddTriangle(int v0, int v1, int v2) {
  // 16-bit corners: a vertex number they cannot hold is refused rather than
  // wrapped round to some other vertex.
  for (int vid : {v0, v1, v2})
    if (vid < 0 || vid > kMaxIndex) return 0;
  if (tri_array_size < 1) tri_array_size = 1;
  if (no_tris < 0) no_tris = 0;
  ++no_tris;
  if (no_tris >= tri_array_size) {
    while (tri_array_size <= no_tris) tri_array_size *= 2;
  }
  GrowTo(tris, static_cast<size_t>(tri_array_size) * 3);
  const size_t t = static_cast<size_t>(no_tris - 1) * 3;
  // Corners are stored as v2, v1, v0. TriangleVertex, TriangleNormal and RemoveTri read them back
  // in call order.
  tris[t + 0] = static_cast<unsigned short>(v2);
  tris[t + 1] = static_cast<unsigned short>(v1);
  tris[t + 2] = static_cast<unsigned short>(v0);
  reset_vbo |= kDirtyCoords | kDirtyTexCoords | kDirtyTris;
  // The cached maximum is extended only when it was valid for exactly the previous count and the
  // same storage. For example, with the cache valid for 4 triangles, a fifth triangle with corners
  // 2, 7, 3 makes it max(old, 7) for 5. If GrowTo moved the storage, the pointers differ and
  // MaxCorner recounts later.
  if (max_corner_tris_ == no_tris - 1 && max_corner_data_ == tris.data()) {
    max_corner_ = std::max({max_corner_, v0, v1, v2});
    max_corner_tris_ = no_tris;
  }
  return no_tris;
}

// Appends count positions, taken as xyz triples, with zero normals, zero set-0 coordinates and
// white colour. Returns the first new vertex number. A count of zero or less changes nothing and
// returns the current count; a count that does not fit returns -1.
int Surface::AddVertices(const float* xyz, int count) {
  if (vert_array_size < 1) vert_array_size = 1;
  if (no_verts < 0) no_verts = 0;
  const int first = no_verts;
  if (count <= 0) return first;
  // The capacity doubles past the count, so it must stay within an int.
  constexpr int kMaxCount = 1 << 29;
  // The test is written as a subtraction so that no_verts + count is never formed when it would
  // pass kMaxCount. The capacity can then reach at most 2^30.
  if (count > kMaxCount - no_verts) return -1;
  no_verts += count;
  while (vert_array_size <= no_verts) vert_array_size *= 2;
  GrowVertexArrays();
  for (int k = 0; k < count; ++k) {
    const size_t i = static_cast<size_t>(first + k);
    const float* p = xyz + static_cast<size_t>(k) * 3;
    vert_coords[i * 3 + 0] = p[0];
    vert_coords[i * 3 + 1] = p[1];
    vert_coords[i * 3 + 2] = -p[2];
    vert_norm[i * 3 + 0] = 0.0f;
    vert_norm[i * 3 + 1] = 0.0f;
    vert_norm[i * 3 + 2] = 0.0f;
    vert_tex_coords0[i * 2 + 0] = 0.0f;
    vert_tex_coords0[i * 2 + 1] = 0.0f;
    for (int c = 0; c < 4; ++c) vert_col[i * 4 + c] = 1.0f;
  }
  return first;
}

// First pass counts the accepted triples so the storage grows only once. The second pass copies
// them, silently skipping any triple with a refused corner. For example, three triples with -1 in
// the middle one add two triangles. Returns the new count, which is unchanged when nothing is
// accepted.
int Surface::AddTriangles(const int* corners, int count) {
  auto accepted = [](const int* c) {
    for (int k = 0; k < 3; ++k)
      if (c[k] < 0 || c[k] > kMaxIndex) return false;
    return true;
  };
  int adding = 0;
  for (int t = 0; t < count; ++t) adding += accepted(corners + static_cast<size_t>(t) * 3) ? 1 : 0;
  if (adding == 0) return no_tris;
  if (tri_array_size < 1) tri_array_size = 1;
  if (no_tris < 0) no_tris = 0;
  const int first = no_tris;
  no_tris += adding;
  while (tri_array_size <= no_tris) tri_array_size *= 2;
  // tracked is decided against the count before this call. top starts from max_corner_ but is
  // stored only when that value was valid.
  const bool tracked = max_corner_tris_ == first;
  GrowTo(tris, static_cast<size_t>(tri_array_size) * 3);
  int top = max_corner_;
  size_t t = static_cast<size_t>(first) * 3;
  for (int k = 0; k < count; ++k) {
    const int* c = corners + static_cast<size_t>(k) * 3;
    if (!accepted(c)) continue;
    tris[t + 0] = static_cast<unsigned short>(c[2]);
    tris[t + 1] = static_cast<unsigned short>(c[1]);
    tris[t + 2] = static_cast<unsigned short>(c[0]);
    t += 3;
    top = std::max({top, c[0], c[1], c[2]});
  }
  reset_vbo |= kDirtyCoords | kDirtyTexCoords | kDirtyTris;
  if (tracked && max_corner_data_ == tris.data()) {
    max_corner_ = top;
    max_corner_tris_ = no_tris;
  }
  return no_tris;
}

// Only the value 1 clears a part; any other value leaves that part alone. In every case all
// buffers are marked for sending and the corner cache is dropped. Clearing vertices also returns
// set 1 to two components.
void Surface::ClearSurface(int clear_verts, int clear_tris) {
  if (clear_verts == 1) {
    no_verts = 0;
    vert_coords.clear();
    vert_norm.clear();
    vert_col.clear();
    vert_tex_coords0.clear();
    vert_tex_coords1.clear();
    tex_coords1_size = 2;
    vert_array_size = 1;
  }
  if (clear_tris == 1) {
    no_tris = 0;
    tris.clear();
    tri_array_size = 1;
  }
  reset_vbo = kDirtyAll;
  max_corner_tris_ = -1;
}

// Rebuilds the triangle list through AddTriangle without triangle tri, so later triangles move
// down one place. A tri that names no triangle removes nothing, but the list is still rebuilt and
// every buffer is marked.
void Surface::RemoveTri(int tri) {
  std::vector<int> kept;
  const int count = std::min<long>(no_tris, static_cast<long>(tris.size() / 3));
  kept.reserve(static_cast<size_t>(std::max(count, 0)) * 3);
  for (int t = 0; t < count; ++t) {
    if (t == tri) continue;
    // Back in the order of the AddTriangle call.
    kept.push_back(tris[t * 3 + 2]);
    kept.push_back(tris[t * 3 + 1]);
    kept.push_back(tris[t * 3 + 0]);
  }
  no_tris = 0;
  tris.clear();
  tri_array_size = 1;
  max_corner_tris_ = -1;
  reset_vbo = kDirtyAll;
  for (size_t k = 0; k + 2 < kept.size(); k += 3) AddTriangle(kept[k], kept[k + 1], kept[k + 2]);
  reset_vbo = kDirtyAll;
}

// ---- Per-vertex access ------------------------------------------------------

void Surface::VertexCoords(int vid, float x, float y, float z) {
  // A write happens only when the vertex exists and the array holds its record. z is negated as in
  // AddVertex.
  if (!HasVertex(vid) || vert_coords.size() < static_cast<size_t>(vid) * 3 + 3) return;
  float* p = &vert_coords[static_cast<size_t>(vid) * 3];
  p[0] = x;
  p[1] = y;
  p[2] = -z;
  reset_vbo |= kDirtyCoords;
}

void Surface::VertexNormal(int vid, float nx, float ny, float nz) {
  if (!HasVertex(vid) || vert_norm.size() < static_cast<size_t>(vid) * 3 + 3) return;
  float* n = &vert_norm[static_cast<size_t>(vid) * 3];
  n[0] = nx;
  n[1] = ny;
  n[2] = -nz;
  reset_vbo |= kDirtyNormals;
}

// r, g and b are stored multiplied by kColorScale and alpha as given; the VertexRed, VertexGreen
// and VertexBlue readers multiply by 255 on the way out.
void Surface::VertexColor(int vid, float r, float g, float b, float a) {
  if (!HasVertex(vid) || vert_col.size() < static_cast<size_t>(vid) * 4 + 4) return;
  float* c = &vert_col[static_cast<size_t>(vid) * 4];
  c[0] = r * kColorScale;
  c[1] = g * kColorScale;
  c[2] = b * kColorScale;
  c[3] = a;
  reset_vbo |= kDirtyColors;
}

// Sets 0 and 1 are written two floats per vertex. Any other coord_set, negative ones included,
// switches set 1 to three components for the whole surface. Only that path uses w.
void Surface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
  if (!HasVertex(vid)) return;
  const size_t i = static_cast<size_t>(vid);
  if (coord_set == 0) {
    if (vert_tex_coords0.size() < i * 2 + 2) return;
    vert_tex_coords0[i * 2 + 0] = u;
    vert_tex_coords0[i * 2 + 1] = v;
  } else if (coord_set == 1) {
    if (vert_tex_coords1.size() < i * 2 + 2) return;
    vert_tex_coords1[i * 2 + 0] = u;
    vert_tex_coords1[i * 2 + 1] = v;
  } else {
    // Three components: set 1 now holds three floats per vertex, and gets
    // the room for them.
    tex_coords1_size = 3;
    GrowTo(vert_tex_coords1, static_cast<size_t>(std::max(vert_array_size, no_verts)) * 3);
    vert_tex_coords1[i * 3 + 0] = u;
    vert_tex_coords1[i * 3 + 1] = v;
    vert_tex_coords1[i * 3 + 2] = w;
  }
  reset_vbo |= kDirtyTexCoords;
}

namespace {

// Element k of the stride-sized record vid of an array, or 0 when out of range.
inline float At(const std::vector<float>& a, int vid, size_t stride, size_t k) {
  const size_t idx = static_cast<size_t>(vid) * stride + k;
  return idx < a.size() ? a[idx] : 0.0f;
}

}  // namespace

float Surface::VertexX(int vid) const { return HasVertex(vid) ? At(vert_coords, vid, 3, 0) : 0.0f; }
float Surface::VertexY(int vid) const { return HasVertex(vid) ? At(vert_coords, vid, 3, 1) : 0.0f; }
// Negated back from the stored frame, as in VertexZ; VertexNZ below does the same for normals.
float Surface::VertexZ(int vid) const { return HasVertex(vid) ? -At(vert_coords, vid, 3, 2) : 0.0f; }
float Surface::VertexRed(int vid) const { return HasVertex(vid) ? At(vert_col, vid, 4, 0) * 255.0f : 0.0f; }
float Surface::VertexGreen(int vid) const { return HasVertex(vid) ? At(vert_col, vid, 4, 1) * 255.0f : 0.0f; }
float Surface::VertexBlue(int vid) const { return HasVertex(vid) ? At(vert_col, vid, 4, 2) * 255.0f : 0.0f; }
float Surface::VertexAlpha(int vid) const { return HasVertex(vid) ? At(vert_col, vid, 4, 3) : 0.0f; }
float Surface::VertexNX(int vid) const { return HasVertex(vid) ? At(vert_norm, vid, 3, 0) : 0.0f; }
float Surface::VertexNY(int vid) const { return HasVertex(vid) ? At(vert_norm, vid, 3, 1) : 0.0f; }
float Surface::VertexNZ(int vid) const { return HasVertex(vid) ? -At(vert_norm, vid, 3, 2) : 0.0f; }

float Surface::VertexU(int vid, int coord_set) const {
  if (!HasVertex(vid)) return 0.0f;
  if (coord_set == 0) return At(vert_tex_coords0, vid, 2, 0);
  if (coord_set == 1) return At(vert_tex_coords1, vid, 2, 0);
  // Any coord_set other than 0 or 1 reads set 1 at three floats per vertex.
  return At(vert_tex_coords1, vid, 3, 0);
}

float Surface::VertexV(int vid, int coord_set) const {
  if (!HasVertex(vid)) return 0.0f;
  if (coord_set == 0) return At(vert_tex_coords0, vid, 2, 1);
  if (coord_set == 1) return At(vert_tex_coords1, vid, 2, 1);
  return At(vert_tex_coords1, vid, 3, 1);
}

float Surface::VertexW(int vid, int coord_set) const {
  if (!HasVertex(vid)) return 0.0f;
  // The unsigned cast turns a negative set into a large value (-1 becomes 4294967295), so only
  // sets 0 and 1 give 0 here. Every other set reads the third component.
  if (static_cast<unsigned>(coord_set) <= 1u) return 0.0f;
  return At(vert_tex_coords1, vid, 3, 2);
}

// ---- Triangles --------------------------------------------------------------

int Surface::TriangleVertex(int tri, int corner) const {
  // Corner 0 reads slot 2, so corner numbers match the v0, v1, v2 order given to AddTriangle. An
  // invalid triangle or corner gives 0, which is also a valid vertex number.
  if (!HasTriangle(tri) || corner < 0 || corner > 2) return 0;
  return tris[static_cast<size_t>(tri) * 3 + 2 - static_cast<size_t>(corner)];
}

namespace {

// (pb - pa) x (pc - pb) in the caller's frame, corners a, b, c as added.
void TriangleNormal(const Surface& s, int tri, float out[3]) {
  // Not normalised: the length is twice the triangle's area. If any corner lacks a position, the
  // result stays zero.
  out[0] = out[1] = out[2] = 0.0f;
  if (!s.HasTriangle(tri)) return;
  float p[3][3];
  for (int c = 0; c < 3; ++c) {
    const size_t vid = s.tris[static_cast<size_t>(tri) * 3 + 2 - static_cast<size_t>(c)];
    if (vid * 3 + 2 >= s.vert_coords.size()) return;
    p[c][0] = s.vert_coords[vid * 3 + 0];
    p[c][1] = s.vert_coords[vid * 3 + 1];
    p[c][2] = -s.vert_coords[vid * 3 + 2];
  }
  const float ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
  const float bx = p[2][0] - p[1][0], by = p[2][1] - p[1][1], bz = p[2][2] - p[1][2];
  out[0] = ay * bz - az * by;
  out[1] = az * bx - ax * bz;
  out[2] = ax * by - ay * bx;
}

}  // namespace

float Surface::TriangleNX(int tri) const {
  float n[3];
  TriangleNormal(*this, tri, n);
  return n[0];
}

float Surface::TriangleNY(int tri) const {
  float n[3];
  TriangleNormal(*this, tri, n);
  return n[1];
}

float Surface::TriangleNZ(int tri) const {
  float n[3];
  TriangleNormal(*this, tri, n);
  return n[2];
}

// ---- Whole-surface colour ---------------------------------------------------

namespace {

// Applies f to the colour record of every vertex that has one.
template <class F>
void ForEachColor(Surface& s, F&& f) {
  // Bounded by both no_verts and the colour array. The colour buffer is marked even when no vertex
  // is changed.
  const size_t n = std::min(static_cast<size_t>(std::max(s.no_verts, 0)), s.vert_col.size() / 4);
  for (size_t i = 0; i < n; ++i) f(&s.vert_col[i * 4]);
  s.reset_vbo |= Surface::kDirtyColors;
}

}  // namespace

void Surface::SurfaceColor(float r, float g, float b, float a) {
  ForEachColor(*this, [&](float* c) {
    c[0] = r * kColorScale;
    c[1] = g * kColorScale;
    c[2] = b * kColorScale;
    c[3] = a;
  });
}

// Leaves each vertex's alpha as it was.
void Surface::SurfaceColor(float r, float g, float b) {
  ForEachColor(*this, [&](float* c) {
    c[0] = r * kColorScale;
    c[1] = g * kColorScale;
    c[2] = b * kColorScale;
  });
}

void Surface::SurfaceRed(float r) {
  ForEachColor(*this, [&](float* c) { c[0] = r * kColorScale; });
}

void Surface::SurfaceGreen(float g) {
  ForEachColor(*this, [&](float* c) { c[1] = g * kColorScale; });
}

void Surface::SurfaceBlue(float b) {
  ForEachColor(*this, [&](float* c) { c[2] = b * kColorScale; });
}

void Surface::SurfaceAlpha(float a) {
  ForEachColor(*this, [&](float* c) { c[3] = a; });
}

// ---- Brush ------------------------------------------------------------------

void Surface::PaintSurface(Brush* other) {
  // Copies the other brush's values into this surface's own brush; the surface keeps no use of
  // other.
  if (other == nullptr || brush == nullptr) return;
  brush->CopyValuesFrom(*other);
}

// Returns the result of Brush::Copy, not the surface's own brush.
Brush* Surface::GetSurfaceBrush() { return brush != nullptr ? brush->Copy() : nullptr; }

// AddUse comes before DropUse, and setting the current brush returns early, so a brush is never
// released while it is still being set. A null brush is allowed; PaintSurface, GetSurfaceBrush and
// Copy then do nothing with it.
void Surface::SetBrush(Brush* b) {
  if (b == brush) return;
  if (b != nullptr) b->AddUse();
  Brush* old = brush;
  brush = b;
  if (old != nullptr) Brush::DropUse(old);
}

// ---- Copies and derived data ------------------------------------------------

Surface* Surface::Copy() const {
  // Arrays are copied by value, and the brush values go into the new surface's own brush rather
  // than sharing it. Buffer names are not copied, and everything is marked so the copy uploads its
  // own buffers.
  Surface* s = new Surface();
  s->no_verts = no_verts;
  s->no_tris = no_tris;
  s->vert_coords = vert_coords;
  s->vert_norm = vert_norm;
  s->vert_tex_coords0 = vert_tex_coords0;
  s->vert_tex_coords1 = vert_tex_coords1;
  s->vert_col = vert_col;
  s->tris = tris;
  s->vert_bone1_no = vert_bone1_no;
  s->vert_bone2_no = vert_bone2_no;
  s->vert_bone3_no = vert_bone3_no;
  s->vert_bone4_no = vert_bone4_no;
  s->vert_weight1 = vert_weight1;
  s->vert_weight2 = vert_weight2;
  s->vert_weight3 = vert_weight3;
  s->vert_weight4 = vert_weight4;
  if (brush != nullptr) s->brush->CopyValuesFrom(*brush);
  s->vert_array_size = vert_array_size;
  s->tri_array_size = tri_array_size;
  s->vmin = vmin;
  s->vmax = vmax;
  s->vbo_enabled = vbo_enabled;
  s->ShaderMat = ShaderMat;
  s->tex_coords1_size = tex_coords1_size;
  s->reset_vbo = kDirtyAll;
  return s;
}

void Surface::UpdateNormals() {
  Surface* self = this;
  SmoothNormals(&self, 1);
}

// Each vertex gets the normalised sum of the unit normals of every triangle touching its position
// on any of the surfaces. Every face adds equally, whatever its area. Null surfaces are skipped.
void Surface::SmoothNormals(Surface* const* surfaces, int count) {
  if (surfaces == nullptr || count <= 0) return;

  // Gather every position that takes part so the groups can be sized.
  size_t total = 0;
  for (int s = 0; s < count; ++s)
    if (surfaces[s] != nullptr) total += static_cast<size_t>(std::max(surfaces[s]->no_verts, 0));
  PositionGroups groups;
  {
    // Bounds use finite coordinates only. An axis with no finite coordinate starts its grid at 0.
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int s = 0; s < count; ++s) {
      const Surface* surf = surfaces[s];
      if (surf == nullptr) continue;
      const size_t n = std::min(static_cast<size_t>(std::max(surf->no_verts, 0)), surf->vert_coords.size() / 3);
      for (size_t i = 0; i < n * 3; ++i) {
        const float c = surf->vert_coords[i];
        if (!std::isfinite(c)) continue;
        lo[i % 3] = std::min(lo[i % 3], c);
        hi[i % 3] = std::max(hi[i % 3], c);
      }
    }
    float extent = 0.0f;
    for (int k = 0; k < 3; ++k) {
      if (hi[k] >= lo[k])
        extent = std::max(extent, hi[k] - lo[k]);
      else
        lo[k] = 0.0f;  // no finite coordinate on this axis
    }
    // A non-finite extent, such as an overflowing hi - lo, is passed as 0.
    groups.Reset(total, lo, std::isfinite(extent) ? extent : 0.0f);
  }

  // Group of every vertex, by position.
  std::vector<std::vector<int>> vgroup(static_cast<size_t>(count));
  for (int s = 0; s < count; ++s) {
    const Surface* surf = surfaces[s];
    if (surf == nullptr) continue;
    const size_t n = std::min(static_cast<size_t>(std::max(surf->no_verts, 0)), surf->vert_coords.size() / 3);
    std::vector<int>& g = vgroup[static_cast<size_t>(s)];
    g.resize(n);
    for (size_t i = 0; i < n; ++i) g[i] = groups.Find(&surf->vert_coords[i * 3]);
  }

  // Sum the unit face normals at each position, triangle by triangle.
  std::vector<float> sums(static_cast<size_t>(groups.Count()) * 3, 0.0f);
  for (int s = 0; s < count; ++s) {
    const Surface* surf = surfaces[s];
    if (surf == nullptr) continue;
    const std::vector<int>& g = vgroup[static_cast<size_t>(s)];
    const size_t nt = std::min(static_cast<size_t>(std::max(surf->no_tris, 0)), surf->tris.size() / 3);
    const size_t nc = surf->vert_coords.size() / 3;
    for (size_t t = 0; t < nt; ++t) {
      const unsigned short* c = &surf->tris[t * 3];
      // The normal is taken from the stored positions, z negated as stored, so it comes out in the
      // same frame as vert_norm.
      if (c[0] >= nc || c[1] >= nc || c[2] >= nc) continue;  // corner without a position
      const float* p0 = &surf->vert_coords[c[0] * size_t{3}];
      const float* p1 = &surf->vert_coords[c[1] * size_t{3}];
      const float* p2 = &surf->vert_coords[c[2] * size_t{3}];
      const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
      const float bx = p2[0] - p1[0], by = p2[1] - p1[1], bz = p2[2] - p1[2];
      float nx = ay * bz - az * by;
      float ny = az * bx - ax * bz;
      float nz = ax * by - ay * bx;
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (!(len > 0.0f) || !std::isfinite(len)) continue;  // no area: no direction to add
      nx /= len;
      ny /= len;
      nz /= len;
      for (int k = 0; k < 3; ++k) {
        // A corner at or beyond no_verts that still has a position is grouped now. That can add a
        // group, which is why sums may grow here and is resized again after the loop.
        const int grp = c[k] < g.size() ? g[c[k]] : groups.Find(&surf->vert_coords[c[k] * size_t{3}]);
        const size_t at = static_cast<size_t>(grp) * 3;
        if (sums.size() < at + 3) sums.resize(at + 3, 0.0f);
        sums[at + 0] += nx;
        sums[at + 1] += ny;
        sums[at + 2] += nz;
      }
    }
  }
  sums.resize(static_cast<size_t>(groups.Count()) * 3, 0.0f);

  // Every vertex takes the normalised sum of its position.
  for (int s = 0; s < count; ++s) {
    Surface* surf = surfaces[s];
    if (surf == nullptr) continue;
    const std::vector<int>& g = vgroup[static_cast<size_t>(s)];
    // A position whose sum is zero, because no face touches it or its faces cancel, gets a zero
    // normal.
    GrowTo(surf->vert_norm, g.size() * 3);
    for (size_t i = 0; i < g.size(); ++i) {
      const float* sum = &sums[static_cast<size_t>(g[i]) * 3];
      const float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      float* n = &surf->vert_norm[i * 3];
      if (len > 0.0f && std::isfinite(len)) {
        n[0] = sum[0] / len;
        n[1] = sum[1] / len;
        n[2] = sum[2] / len;
      } else {
        n[0] = n[1] = n[2] = 0.0f;
      }
    }
    surf->reset_vbo |= kDirtyNormals;
  }
}

// Fills set 1 with three components per vertex: each position scaled into the 0..1 box of the
// surface's bounds. For example, with x from -2 to 6, a vertex at x = 2 gets (2 + 2) / 8 = 0.5.
// Vertices without a stored position get 0.
void Surface::UpdateTexCoords() {
  const size_t n = std::min(static_cast<size_t>(std::max(no_verts, 0)), vert_coords.size() / 3);
  vert_tex_coords1.clear();
  // With no vertices, set 1 is emptied and goes back to two components.
  if (no_verts <= 0) {
    tex_coords1_size = 2;
    reset_vbo |= kDirtyTexCoords;
    return;
  }
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < n; ++i) {
    const float p[3] = {vert_coords[i * 3], vert_coords[i * 3 + 1], -vert_coords[i * 3 + 2]};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  float ext[3];
  for (int k = 0; k < 3; ++k) ext[k] = hi[k] - lo[k];
  vert_tex_coords1.reserve(static_cast<size_t>(std::max(vert_array_size, no_verts)) * 3);
  for (size_t i = 0; i < static_cast<size_t>(no_verts); ++i) {
    for (int k = 0; k < 3; ++k) {
      float c = 0.0f;
      if (i < n) {
        const float p = k == 2 ? -vert_coords[i * 3 + 2] : vert_coords[i * 3 + k];
        // All vertices at one coordinate on this axis: they all map to 0.
        if (ext[k] != 0.0f) c = (p - lo[k]) / ext[k];
      }
      vert_tex_coords1.push_back(c);
    }
  }
  tex_coords1_size = 3;
  reset_vbo |= kDirtyTexCoords;
}

// ---- Buffer objects ---------------------------------------------------------

bool Surface::VBOUpToDate() const {
  // False when the buffers were never made or any bit is marked. Otherwise it checks that each
  // buffer's recorded count matches the current vertex or triangle count and the set-1 width.
  if (vbo_id[0] == 0 || reset_vbo != 0) return false;
  const int nv = std::max(no_verts, 0), nt = std::max(no_tris, 0);
  for (int b = 0; b < 5; ++b)
    if (vbo_count[b] != nv) return false;
  return vbo_count[5] == nt && vbo_tex1_size == tex_coords1_size;
}

// Does nothing while BuffersReady is false, so the marks wait for a later call. Buffers 0 to 5
// hold positions, set 0, set 1, normals, colours and corners.
void Surface::UpdateVBO() {
  if (!BuffersReady()) return;
  if (vbo_id[0] == 0) {
    GenBuffers(6, vbo_id);
    // -1 matches no count, so the first call sends every buffer.
    for (int b = 0; b < 6; ++b) vbo_count[b] = -1;  // nothing uploaded yet
    reset_vbo = kDirtyAll;
  }
  const int nv = std::max(no_verts, 0), nt = std::max(no_tris, 0);
  // kDirtyAll selects all five buffer groups; otherwise only the low five bits of reset_vbo are
  // used.
  int bits = reset_vbo == kDirtyAll ? 31 : (reset_vbo & 31);
  // A buffer whose size no longer matches its array is sent again too.
  if (vbo_count[0] != nv) bits |= kDirtyCoords;
  if (vbo_count[1] != nv || vbo_count[2] != nv || vbo_tex1_size != tex_coords1_size) bits |= kDirtyTexCoords;
  if (vbo_count[3] != nv) bits |= kDirtyNormals;
  if (vbo_count[4] != nv) bits |= kDirtyColors;
  if (vbo_count[5] != nt) bits |= kDirtyTris;

  const size_t fsz = sizeof(float);
  const size_t v = static_cast<size_t>(nv);
  if (bits & kDirtyCoords) {
    // Each call passes both the array's present size and the bytes the current count needs.
    UploadBuffer(BufferKind::kVertices, vbo_id[0], vert_coords.data(), vert_coords.size() * fsz,
                 v * 3 * fsz);
    vbo_count[0] = nv;
  }
  if (bits & kDirtyTexCoords) {
    UploadBuffer(BufferKind::kVertices, vbo_id[1], vert_tex_coords0.data(),
                 vert_tex_coords0.size() * fsz, v * 2 * fsz);
    const size_t comps = static_cast<size_t>(tex_coords1_size);
    UploadBuffer(BufferKind::kVertices, vbo_id[2], vert_tex_coords1.data(),
                 vert_tex_coords1.size() * fsz, v * comps * fsz);
    vbo_count[1] = vbo_count[2] = nv;
    vbo_tex1_size = tex_coords1_size;
  }
  if (bits & kDirtyNormals) {
    UploadBuffer(BufferKind::kVertices, vbo_id[3], vert_norm.data(), vert_norm.size() * fsz, v * 3 * fsz);
    vbo_count[3] = nv;
  }
  if (bits & kDirtyColors) {
    UploadBuffer(BufferKind::kVertices, vbo_id[4], vert_col.data(), vert_col.size() * fsz, v * 4 * fsz);
    vbo_count[4] = nv;
  }
  if (bits & kDirtyTris) {
    UploadBuffer(BufferKind::kIndices, vbo_id[5], tris.data(), tris.size() * sizeof(unsigned short),
                 static_cast<size_t>(nt) * 3 * sizeof(unsigned short));
    vbo_count[5] = nt;
    // The corners may have been written directly: count them again.
    max_corner_tris_ = -1;
  }
  // Every marked or resized buffer has been sent, so all marks are cleared.
  reset_vbo = 0;
}

// Recounts whenever the triangle count or the corner storage has changed since the last count;
// with no triangles the result is -1. For example, corners {0, 4, 2} give 4.
int Surface::MaxCorner() const {
  const int n = std::min<int>(std::max(no_tris, 0), static_cast<int>(tris.size() / 3));
  if (max_corner_tris_ != n || max_corner_data_ != tris.data()) {
    int m = -1;
    for (size_t i = 0; i < static_cast<size_t>(n) * 3; ++i) m = std::max<int>(m, tris[i]);
    max_corner_ = m;
    max_corner_tris_ = n;
    max_corner_data_ = tris.data();
  }
  return max_corner_;
}

void Surface::FreeVBO() {
  // The names are deleted only when they exist and BuffersReady is true. Ids and counts are zeroed
  // either way.
  if (vbo_id[0] != 0 && BuffersReady()) DeleteBuffers(6, vbo_id);
  // The names are gone: forget them, so the next upload makes new ones.
  for (int b = 0; b < 6; ++b) {
    vbo_id[b] = 0;
    vbo_count[b] = 0;
  }
}
