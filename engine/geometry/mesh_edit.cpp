// Mesh: edits of all vertices at once (flip, paint, colour, scale, move,
// rotate, transform, fit, smooth, skin, bake a light) and merging meshes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/maths.h"
#include "engine/geometry/mesh.h"

namespace {

// Calls f(surface) for surfaces 1 .. no_surfs (never past the list).
template <class F>
void ForNumbered(Mesh& m, F&& f) {
  int left = m.WalkCount();
  for (auto it = m.surf_list.begin(); left > 0; ++it, --left) f(**it);
}

// Vertices of a surface that have a position, normal (3 floats each).
size_t PositionCount(const Surface& s) {
  return std::min(static_cast<size_t>(std::max(s.no_verts, 0)), s.vert_coords.size() / 3);
}
size_t NormalCount(const Surface& s) {
  return std::min(static_cast<size_t>(std::max(s.no_verts, 0)), s.vert_norm.size() / 3);
}

}  // namespace

void Mesh::FlipMesh() {
  ForNumbered(*this, [](Surface& s) {
    const size_t nt = std::min(static_cast<size_t>(std::max(s.no_tris, 0)), s.tris.size() / 3);
    for (size_t t = 0; t < nt; ++t) std::swap(s.tris[t * 3], s.tris[t * 3 + 2]);
    const size_t nn = NormalCount(s);
    for (size_t i = 0; i < nn * 3; ++i) s.vert_norm[i] = -s.vert_norm[i];
    s.reset_vbo |= Surface::kDirtyNormals | Surface::kDirtyTris;
  });
  reset_col_tree = 1;
}

void Mesh::PaintMesh(Brush* bru) {
  if (bru == nullptr) return;
  ForNumbered(*this, [&](Surface& s) { s.PaintSurface(bru); });
}

void Mesh::MeshColor(float r, float g, float b, float a) {
  ForNumbered(*this, [&](Surface& s) { s.SurfaceColor(r, g, b, a); });
}

void Mesh::MeshColor(float r, float g, float b) {
  ForNumbered(*this, [&](Surface& s) { s.SurfaceColor(r, g, b); });
}

void Mesh::MeshRed(float r) {
  ForNumbered(*this, [&](Surface& s) { s.SurfaceRed(r); });
}

void Mesh::MeshGreen(float g) {
  ForNumbered(*this, [&](Surface& s) { s.SurfaceGreen(g); });
}

void Mesh::MeshBlue(float b) {
  ForNumbered(*this, [&](Surface& s) { s.SurfaceBlue(b); });
}

void Mesh::MeshAlpha(float a) {
  ForNumbered(*this, [&](Surface& s) { s.SurfaceAlpha(a); });
}

void Mesh::ScaleMesh(float sx_, float sy_, float sz_) {
  ForNumbered(*this, [&](Surface& s) {
    const size_t np = PositionCount(s);
    for (size_t i = 0; i < np; ++i) {
      float* p = &s.vert_coords[i * 3];
      p[0] *= sx_;
      p[1] *= sy_;
      p[2] *= sz_;
    }
    s.reset_vbo |= Surface::kDirtyCoords;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::PositionMesh(float x, float y, float z) {
  ForNumbered(*this, [&](Surface& s) {
    const size_t np = PositionCount(s);
    for (size_t i = 0; i < np; ++i) {
      float* p = &s.vert_coords[i * 3];
      p[0] += x;
      p[1] += y;
      p[2] -= z;
    }
    s.reset_vbo |= Surface::kDirtyCoords;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::RotateMesh(float pitch, float yaw, float roll) {
  // R = Ry(yaw) Rx(pitch) Rz(roll), applied to column vectors.
  const double cp = cosdeg(pitch), sp = sindeg(pitch);
  const double cy = cosdeg(yaw), sy_ = sindeg(yaw);
  const double cr = cosdeg(roll), sr = sindeg(roll);
  const double ry[3][3] = {{cy, 0, sy_}, {0, 1, 0}, {-sy_, 0, cy}};
  const double rx[3][3] = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
  const double rz[3][3] = {{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}};
  double yx[3][3], r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) yx[i][j] = ry[i][0] * rx[0][j] + ry[i][1] * rx[1][j] + ry[i][2] * rx[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = yx[i][0] * rz[0][j] + yx[i][1] * rz[1][j] + yx[i][2] * rz[2][j];
  auto apply = [&r](float* v) {
    const double x = v[0], y = v[1], z = v[2];
    v[0] = static_cast<float>(r[0][0] * x + r[0][1] * y + r[0][2] * z);
    v[1] = static_cast<float>(r[1][0] * x + r[1][1] * y + r[1][2] * z);
    v[2] = static_cast<float>(r[2][0] * x + r[2][1] * y + r[2][2] * z);
  };
  ForNumbered(*this, [&](Surface& s) {
    const size_t np = PositionCount(s);
    for (size_t i = 0; i < np; ++i) apply(&s.vert_coords[i * 3]);
    const size_t nn = NormalCount(s);
    for (size_t i = 0; i < nn; ++i) apply(&s.vert_norm[i * 3]);
    s.reset_vbo |= Surface::kDirtyCoords | Surface::kDirtyNormals;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::TransformGeometry(const Matrix& m) {
  const float(*g)[4] = m.grid;
  int left = WalkCount();
  for (auto it = surf_list.begin(); left > 0; ++it, --left) {
    if (*it == nullptr) continue;  // an empty slot moves nothing
    Surface& s = **it;
    const size_t np = PositionCount(s);
    for (size_t i = 0; i < np; ++i) {
      float* p = &s.vert_coords[i * 3];
      const float x = p[0], y = p[1], z = p[2];
      p[0] = x * g[0][0] + y * g[1][0] + z * g[2][0] + g[3][0];
      p[1] = x * g[0][1] + y * g[1][1] + z * g[2][1] + g[3][1];
      p[2] = x * g[0][2] + y * g[1][2] + z * g[2][2] + g[3][2];
    }
    const size_t nn = NormalCount(s);
    for (size_t i = 0; i < nn; ++i) {
      float* n = &s.vert_norm[i * 3];
      const float x = n[0], y = n[1], z = n[2];
      n[0] = x * g[0][0] + y * g[1][0] + z * g[2][0];
      n[1] = x * g[0][1] + y * g[1][1] + z * g[2][1];
      n[2] = x * g[0][2] + y * g[1][2] + z * g[2][2];
    }
  }
}

void Mesh::TransformMesh(const Matrix& m) {
  TransformGeometry(m);
  ForNumbered(*this, [](Surface& s) { s.reset_vbo |= Surface::kDirtyCoords | Surface::kDirtyNormals; });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
  if (uniform == 1) {
    GetBounds();
    const float ex = max_x - min_x, ey = max_y - min_y, ez = max_z - min_z;
    const float wr = ex / width, hr = ey / height, dr = ez / depth;
    if (wr >= hr && wr >= dr) {
      y += (height - ey / wr) / 2.0f;
      z += (depth - ez / wr) / 2.0f;
      height = ey / wr;
      depth = ez / wr;
    } else if (hr > dr) {
      x += (width - ex / hr) / 2.0f;
      z += (depth - ez / hr) / 2.0f;
      width = ex / hr;
      depth = ez / hr;
    } else {
      x += (width - ex / dr) / 2.0f;
      y += (height - ey / dr) / 2.0f;
      width = ex / dr;
      height = ey / dr;
    }
  }
  GetBounds();
  const float corner[3] = {x, y, z};
  const float size[3] = {width, height, depth};
  float nscale[3] = {(max_x - min_x) / width, (max_y - min_y) / height, (max_z - min_z) / depth};

  // A fresh box of all vertices, caller's frame.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  ForNumbered(*this, [&](Surface& s) {
    for (int v = 0; v < s.no_verts; ++v) {
      const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  });
  float ext[3];
  bool flat[3];
  for (int k = 0; k < 3; ++k) {
    ext[k] = hi[k] - lo[k];
    flat[k] = ext[k] > -0.0001f && ext[k] < 0.0001f;
    // Along a flat axis (every vertex put at the corner) or towards a size
    // of 0 the normals keep that component as it is, instead of losing it.
    if (flat[k] || !std::isfinite(nscale[k])) nscale[k] = 1.0f;
  }

  ForNumbered(*this, [&](Surface& s) {
    for (int v = 0; v < s.no_verts; ++v) {
      const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
      float q[3];
      for (int k = 0; k < 3; ++k) q[k] = flat[k] ? corner[k] : corner[k] + (p[k] - lo[k]) * (size[k] / ext[k]);
      s.VertexCoords(v, q[0], q[1], q[2]);
      s.VertexNormal(v, s.VertexNX(v) * nscale[0], s.VertexNY(v) * nscale[1], s.VertexNZ(v) * nscale[2]);
    }
    s.reset_vbo |= Surface::kDirtyCoords | Surface::kDirtyNormals;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::UpdateNormals() {
  ForNumbered(*this, [](Surface& s) { s.UpdateNormals(); });
}

void Mesh::SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3,
                    float weight3, int bone4, float weight4) {
  if (anim_surf_list.empty() || vid < 0) return;
  // Numbered from 1; a number past the end selects the last surface.
  Surface* s = anim_surf_list.back();
  if (surf_no >= 1 && static_cast<size_t>(surf_no) <= anim_surf_list.size()) {
    auto it = anim_surf_list.begin();
    std::advance(it, surf_no - 1);
    s = *it;
  } else if (surf_no < 1) {
    s = anim_surf_list.front();
  }
  if (s == nullptr) return;
  const size_t i = static_cast<size_t>(vid);
  // Only a vertex that every bone and weight array holds is written.
  for (const std::vector<int>* a : {&s->vert_bone1_no, &s->vert_bone2_no, &s->vert_bone3_no, &s->vert_bone4_no})
    if (a->size() <= i) return;
  for (const std::vector<float>* a : {&s->vert_weight1, &s->vert_weight2, &s->vert_weight3, &s->vert_weight4})
    if (a->size() <= i) return;
  s->vert_bone1_no[i] = bone1;
  s->vert_bone2_no[i] = bone2;
  s->vert_bone3_no[i] = bone3;
  s->vert_bone4_no[i] = bone4;
  s->vert_weight1[i] = weight1;
  s->vert_weight2[i] = weight2;
  s->vert_weight3[i] = weight3;
  s->vert_weight4[i] = weight4;
}

void Mesh::LightMesh(float red, float green, float blue, float range, float x, float y, float z) {
  if (range == 0.0f) {
    ForNumbered(*this, [&](Surface& s) {
      for (int v = 0; v < s.no_verts; ++v)
        s.VertexColor(v, s.VertexRed(v) + red, s.VertexGreen(v) + green, s.VertexBlue(v) + blue, 1.0f);
    });
    return;
  }
  ForNumbered(*this, [&](Surface& s) {
    const float a = brush.alpha < 1.0f ? brush.alpha : (s.brush != nullptr ? s.brush->alpha : 1.0f);
    for (int v = 0; v < s.no_verts; ++v) {
      const float dx = x - s.VertexX(v), dy = y - s.VertexY(v), dz = z - s.VertexZ(v);
      const float nx = s.VertexNX(v), ny = s.VertexNY(v), nz = s.VertexNZ(v);
      const float nlen = std::sqrt(nx * nx + ny * ny + nz * nz);
      const float c = (nx * dx + ny * dy + nz * dz) / nlen;
      if (!(c > 0.0f)) continue;  // facing away, no normal, or the light on the vertex
      const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      const float intensity = (c / dist) / (dist / range);
      s.VertexColor(v, s.VertexRed(v) + red * intensity, s.VertexGreen(v) + green * intensity,
                    s.VertexBlue(v) + blue * intensity, a);
    }
  });
}

// ---- Merging --------------------------------------------------------------------

namespace {

// The capacity that adding `more` items to `count` leaves, from `capacity`,
// as AddVertex and AddTriangle grow it (doubling past the count).
int GrownCapacity(int count, int capacity, int more) {
  int cap = std::max(capacity, 1);
  const int last = std::max(count, 0) + std::max(more, 0);
  if (last >= cap)
    while (cap <= last) cap *= 2;
  return cap;
}

template <class T>
void GrowTo(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

// Element idx of an array, 0 past its end (as the vertex getters answer).
inline float At(const std::vector<float>& a, size_t idx) { return idx < a.size() ? a[idx] : 0.0f; }

// Appends vertices 0..nv-1 and triangles 0..nt-1 of src to dst, the
// triangle corners moved by the dst vertex count they start at. The result
// is the one of adding each vertex through AddVertex and the vertex setters
// (with the values the getters of src answer) and each triangle through
// AddTriangle, in one pass over the arrays.
void AppendGeometry(Surface& dst, const Surface& src, int nv, int nt) {
  const int k = dst.no_verts;
  if (nv > 0) {
    if (dst.vert_array_size < 1) dst.vert_array_size = 1;
    if (dst.no_verts < 0) dst.no_verts = 0;
    const size_t first = static_cast<size_t>(dst.no_verts);
    dst.vert_array_size = GrownCapacity(dst.no_verts, dst.vert_array_size, nv);
    dst.no_verts += nv;
    const size_t cap = static_cast<size_t>(dst.vert_array_size);
    GrowTo(dst.vert_coords, cap * 3);
    GrowTo(dst.vert_norm, cap * 3);
    GrowTo(dst.vert_tex_coords0, cap * 2);
    GrowTo(dst.vert_tex_coords1, cap * static_cast<size_t>(dst.tex_coords1_size));
    GrowTo(dst.vert_col, cap * 4);
    for (size_t v = 0; v < static_cast<size_t>(nv); ++v) {
      const size_t i = first + v;
      // Positions and normals keep z negated: the getter and the setter each
      // negate it once.
      dst.vert_coords[i * 3 + 0] = At(src.vert_coords, v * 3 + 0);
      dst.vert_coords[i * 3 + 1] = At(src.vert_coords, v * 3 + 1);
      dst.vert_coords[i * 3 + 2] = -(-At(src.vert_coords, v * 3 + 2));
      dst.vert_norm[i * 3 + 0] = At(src.vert_norm, v * 3 + 0);
      dst.vert_norm[i * 3 + 1] = At(src.vert_norm, v * 3 + 1);
      dst.vert_norm[i * 3 + 2] = -(-At(src.vert_norm, v * 3 + 2));
      // Colours go out as 0-255 and come back scaled by 1/255.
      for (size_t c = 0; c < 3; ++c)
        dst.vert_col[i * 4 + c] = (At(src.vert_col, v * 4 + c) * 255.0f) * kColorScale;
      dst.vert_col[i * 4 + 3] = At(src.vert_col, v * 4 + 3);
      dst.vert_tex_coords0[i * 2 + 0] = At(src.vert_tex_coords0, v * 2 + 0);
      dst.vert_tex_coords0[i * 2 + 1] = At(src.vert_tex_coords0, v * 2 + 1);
      dst.vert_tex_coords1[i * 2 + 0] = At(src.vert_tex_coords1, v * 2 + 0);
      dst.vert_tex_coords1[i * 2 + 1] = At(src.vert_tex_coords1, v * 2 + 1);
    }
  }

  // Corners stay in their stored order; a triangle with a corner that 16-bit
  // corners cannot hold is refused, as AddTriangle refuses it.
  auto corners = [&](size_t t, int* c) {
    bool fits = true;
    for (size_t j = 0; j < 3; ++j) {
      c[j] = static_cast<int>(src.tris[t * 3 + j]) + k;
      fits = fits && c[j] >= 0 && c[j] <= Surface::kMaxIndex;
    }
    return fits;
  };
  int accepted = 0;
  int c[3];
  for (size_t t = 0; t < static_cast<size_t>(nt); ++t) accepted += corners(t, c) ? 1 : 0;
  if (accepted > 0) {
    if (dst.tri_array_size < 1) dst.tri_array_size = 1;
    if (dst.no_tris < 0) dst.no_tris = 0;
    dst.tri_array_size = GrownCapacity(dst.no_tris, dst.tri_array_size, accepted);
    GrowTo(dst.tris, static_cast<size_t>(dst.tri_array_size) * 3);
    for (size_t t = 0; t < static_cast<size_t>(nt); ++t) {
      if (!corners(t, c)) continue;
      const size_t at = static_cast<size_t>(dst.no_tris) * 3;
      for (size_t j = 0; j < 3; ++j) dst.tris[at + j] = static_cast<unsigned short>(c[j]);
      ++dst.no_tris;
    }
  }
  dst.reset_vbo = Surface::kDirtyAll;
}

}  // namespace

void Mesh::AddMesh(Mesh* dest) {
  if (dest == nullptr) return;
  // The source surfaces and their sizes are taken first, so merging a mesh
  // into itself copies what it held at the start and then ends.
  struct Source {
    Surface* surf;
    int nv, nt;
  };
  std::vector<Source> sources;
  ForNumbered(*this, [&](Surface& s) {
    const int nt = static_cast<int>(std::min(static_cast<size_t>(std::max(s.no_tris, 0)), s.tris.size() / 3));
    sources.push_back({&s, std::max(s.no_verts, 0), nt});
  });
  for (const Source& src : sources) {
    if (src.nv < 1 && src.nt < 1) continue;
    // The first destination surface with an equal brush that still has room
    // for these vertices under 16-bit corners; otherwise a new surface.
    Surface* target = nullptr;
    ForNumbered(*dest, [&](Surface& d) {
      if (target != nullptr) return;
      if (Brush::CompareBrushes(d.brush, src.surf->brush) != 1) return;
      if (d.no_verts > 0 && d.no_verts + src.nv > Surface::kMaxVerts) return;
      target = &d;
    });
    if (target != nullptr) {
      AppendGeometry(*target, *src.surf, src.nv, src.nt);
    } else {
      Surface* fresh = dest->CreateSurface();
      AppendGeometry(*fresh, *src.surf, src.nv, src.nt);
      if (src.surf->brush != nullptr) fresh->SetBrush(src.surf->brush->Copy());
      fresh->reset_vbo = Surface::kDirtyAll;
    }
  }
  dest->reset_bounds = 1;
  dest->reset_col_tree = 1;
}

Mesh* Mesh::CollapseChildren(Entity* entity, Mesh* mesh) {
  if (entity == nullptr) return mesh;
  // Every descendant in descendant order (each child, then its subtree).
  entity->ForSelfAndDescendants([&](Entity* e) {
    if (e == entity) return;
    Mesh* child = dynamic_cast<Mesh*>(e);
    if (child == nullptr) return;
    // The child's geometry moves into world space and stays there.
    child->TransformGeometry(child->mat);
    child->AddMesh(mesh);
  });
  return mesh;
}
