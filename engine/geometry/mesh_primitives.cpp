// Mesh creation and the primitives: quad, plane, cube, sphere, cylinder and
// cone, centred on the origin with half-size or radius 1 (the plane apart).
// Positions, normals, texture coordinates and corners are given in the
// public form; the surface stores them in its own.
#include <vector>

#include "engine/core/maths.h"
#include "engine/geometry/mesh.h"

Mesh* Mesh::NewMesh() { return new Mesh(); }

Mesh* Mesh::CreateMesh(Entity* parent) {
  Mesh* mesh = new Mesh();
  mesh->class_name = "Mesh";
  mesh->EnterScene(parent);
  return mesh;
}

namespace {

// A vertex with the same (u, v) in both texture sets.
int AddVertex2(Surface* s, float x, float y, float z, float u, float v) {
  const int i = s->AddVertex(x, y, z, u, v);
  s->VertexTexCoords(i, u, v, 0.0f, 1);
  return i;
}

// Keeps a primitive within what 16-bit corners address: when the next group
// of vertices would pass it, the building goes on in a new surface.
Surface* RoomFor(Mesh* mesh, Surface* s, int verts) {
  if (s->no_verts + verts <= Surface::kMaxVerts) return s;
  return mesh->CreateSurface();
}

bool SegmentsValid(int segments) { return segments >= 3 && segments <= 100; }

}  // namespace

Mesh* Mesh::CreateQuad(Entity* parent) {
  Mesh* mesh = CreateMesh(parent);
  Surface* s = mesh->CreateSurface();
  const float pos[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    s->AddVertex(pos[i][0], pos[i][1], pos[i][2], uv[i][0], uv[i][1]);
    s->VertexNormal(i, 0.0f, 0.0f, -1.0f);
  }
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 2, 3);
  return mesh;
}

Mesh* Mesh::CreatePlane(int /*divisions*/, Entity* parent) {
  Mesh* mesh = CreateMesh(parent);
  Surface* s = mesh->CreateSurface();
  const float e = 50000.0f;
  const float pos[4][3] = {{-e, 0, -e}, {-e, 0, e}, {e, 0, e}, {e, 0, -e}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    s->AddVertex(pos[i][0], pos[i][1], pos[i][2], uv[i][0], uv[i][1]);
    s->VertexNormal(i, 0.0f, 1.0f, 0.0f);
  }
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 2, 3);
  return mesh;
}

Mesh* Mesh::CreateCube(Entity* parent) {
  Mesh* mesh = CreateMesh(parent);
  Surface* s = mesh->CreateSurface();
  struct V {
    float x, y, z, nx, ny, nz, u, v;
  };
  static const V verts[24] = {
      // front (z = -1)
      {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, -1, 0, 0, -1, 0, 0},
      {1, 1, -1, 0, 0, -1, 1, 0}, {1, -1, -1, 0, 0, -1, 1, 1},
      // back (z = 1)
      {-1, -1, 1, 0, 0, 1, 1, 1}, {-1, 1, 1, 0, 0, 1, 1, 0},
      {1, 1, 1, 0, 0, 1, 0, 0}, {1, -1, 1, 0, 0, 1, 0, 1},
      // z = 1 corners for the top and bottom faces
      {-1, -1, 1, 0, -1, 0, 0, 1}, {-1, 1, 1, 0, 1, 0, 0, 0},
      {1, 1, 1, 0, 1, 0, 1, 0}, {1, -1, 1, 0, -1, 0, 1, 1},
      // z = -1 corners for the top and bottom faces
      {-1, -1, -1, 0, -1, 0, 0, 0}, {-1, 1, -1, 0, 1, 0, 0, 1},
      {1, 1, -1, 0, 1, 0, 1, 1}, {1, -1, -1, 0, -1, 0, 1, 0},
      // z = 1 corners for the left and right faces
      {-1, -1, 1, -1, 0, 0, 0, 1}, {-1, 1, 1, -1, 0, 0, 0, 0},
      {1, 1, 1, 1, 0, 0, 1, 0}, {1, -1, 1, 1, 0, 0, 1, 1},
      // z = -1 corners for the left and right faces
      {-1, -1, -1, -1, 0, 0, 1, 1}, {-1, 1, -1, -1, 0, 0, 1, 0},
      {1, 1, -1, 1, 0, 0, 0, 0}, {1, -1, -1, 1, 0, 0, 0, 1},
  };
  for (int i = 0; i < 24; ++i) {
    s->AddVertex(verts[i].x, verts[i].y, verts[i].z, 0.0f, 0.0f);
    s->VertexNormal(i, verts[i].nx, verts[i].ny, verts[i].nz);
  }
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < 24; ++i) s->VertexTexCoords(i, verts[i].u, verts[i].v, 0.0f, set);
  static const int tris[12][3] = {{0, 1, 2},    {0, 2, 3},    {6, 5, 4},    {7, 6, 4},
                                  {14, 13, 9},  {10, 14, 9},  {8, 12, 15},  {8, 15, 11},
                                  {22, 18, 19}, {23, 22, 19}, {16, 17, 21}, {16, 21, 20}};
  for (const auto& t : tris) s->AddTriangle(t[0], t[1], t[2]);
  return mesh;
}

Mesh* Mesh::CreateSphere(int segments, Entity* parent) {
  if (!SegmentsValid(segments)) return nullptr;
  const int n = segments;
  Mesh* mesh = CreateMesh(parent);
  Surface* s = mesh->CreateSurface();
  const float step = 360.0f / static_cast<float>(2 * n);
  const float du = 1.0f / static_cast<float>(2 * n);
  const float dv = 1.0f / static_cast<float>(n);
  // a: longitude, b: angle from the top pole.
  auto point = [](float a, float b, float out[3]) {
    out[0] = static_cast<float>(-cosdeg(a) * sindeg(b));
    out[1] = static_cast<float>(cosdeg(b));
    out[2] = static_cast<float>(sindeg(a) * sindeg(b));
  };

  // Caps: one triangle at each pole per column.
  float a = 90.0f, u = 1.0f;
  for (int col = 0; col < 2 * n; ++col) {
    s = RoomFor(mesh, s, 6);
    const int top = s->AddVertex(0.0f, 1.0f, 0.0f, u - du / 2.0f, 0.0f);
    const int bottom = s->AddVertex(0.0f, -1.0f, 0.0f, u - du / 2.0f, 1.0f);
    float p[3];
    point(a, step, p);
    const int r1 = s->AddVertex(p[0], p[1], p[2], u, dv);
    const int m1 = s->AddVertex(p[0], -p[1], p[2], u, 1.0f - dv);
    a += step;
    point(a, step, p);
    const int r2 = s->AddVertex(p[0], p[1], p[2], u - du, dv);
    const int m2 = s->AddVertex(p[0], -p[1], p[2], u - du, 1.0f - dv);
    s->AddTriangle(top, r1, r2);
    s->AddTriangle(m2, m1, bottom);
    u -= du;
  }

  // Bands of quads between the cap rings.
  u = 1.0f;
  a = 90.0f;
  for (int col = 0; col < 2 * n; ++col) {
    float v = dv;
    for (int j = 1; j <= n - 2; ++j) {
      s = RoomFor(mesh, s, 4);
      float p[3];
      point(a, static_cast<float>(j) * step, p);
      const int ul = AddVertex2(s, p[0], p[1], p[2], u, v);
      point(a, static_cast<float>(j + 1) * step, p);
      const int ll = AddVertex2(s, p[0], p[1], p[2], u, v + dv);
      point(a + step, static_cast<float>(j) * step, p);
      const int ur = AddVertex2(s, p[0], p[1], p[2], u - du, v);
      point(a + step, static_cast<float>(j + 1) * step, p);
      const int lr = AddVertex2(s, p[0], p[1], p[2], u - du, v + dv);
      s->AddTriangle(ur, ul, ll);
      s->AddTriangle(lr, ur, ll);
      v += dv;
    }
    a += step;
    u -= du;
  }

  // Smooth normals. A sphere split over several surfaces is smoothed across
  // them, so the split leaves no seam in the shading.
  std::vector<Surface*> surfs(mesh->surf_list.begin(), mesh->surf_list.end());
  Surface::SmoothNormals(surfs.data(), static_cast<int>(surfs.size()));
  return mesh;
}

namespace {

// A point on the unit circle about the y axis at angle a, height y, and the
// cap texture coordinates of that point.
void RimPoint(float a, float y, float out[3]) {
  out[0] = static_cast<float>(-cosdeg(a));
  out[1] = y;
  out[2] = static_cast<float>(sindeg(a));
}

}  // namespace

Mesh* Mesh::CreateCylinder(int segments, int solid, Entity* parent) {
  if (!SegmentsValid(segments)) return nullptr;
  const int n = segments;
  Mesh* mesh = CreateMesh(parent);
  Surface* side = mesh->CreateSurface();
  Surface* caps = solid == 1 ? mesh->CreateSurface() : nullptr;
  const float t = 360.0f / static_cast<float>(n);
  const float du = 1.0f / static_cast<float>(n);

  if (caps != nullptr) {
    auto add_pair = [&](float a) {
      float p[3];
      RimPoint(a, 1.0f, p);
      const float cu = (p[0] + 1.0f) * 0.5f, cv = (p[2] + 1.0f) * 0.5f;
      AddVertex2(caps, p[0], 1.0f, p[2], cu, cv);
      AddVertex2(caps, p[0], -1.0f, p[2], cu, cv);
    };
    add_pair(90.0f);
    add_pair(90.0f + t);
    for (int k = 2; k <= n - 1; ++k) {
      add_pair(90.0f + static_cast<float>(k) * t);
      caps->AddTriangle(0, 2 * (k - 1), 2 * k);
      caps->AddTriangle(2 * k + 1, 2 * (k - 1) + 1, 1);
    }
  }

  for (int ring = 0; ring < 2; ++ring) {
    const float y = ring == 0 ? 1.0f : -1.0f;
    float u = 1.0f;
    for (int i = 0; i <= n; ++i) {
      float p[3];
      RimPoint(90.0f + static_cast<float>(i) * t, y, p);
      AddVertex2(side, p[0], p[1], p[2], u, static_cast<float>(ring));
      u -= du;
    }
  }
  for (int i = 1; i <= n; ++i) {
    const int top = i, top_prev = i - 1, bottom = n + 1 + i, bottom_prev = n + i;
    side->AddTriangle(top, top_prev, bottom_prev);
    side->AddTriangle(bottom, top, bottom_prev);
  }

  for (Surface* s : mesh->surf_list) s->UpdateNormals();
  return mesh;
}

Mesh* Mesh::CreateCone(int segments, int solid, Entity* parent) {
  if (!SegmentsValid(segments)) return nullptr;
  const int n = segments;
  Mesh* mesh = CreateMesh(parent);
  Surface* side = mesh->CreateSurface();
  Surface* base = solid == 1 ? mesh->CreateSurface() : nullptr;
  const float t = 360.0f / static_cast<float>(n);
  const float du = 1.0f / static_cast<float>(n);

  auto add_base = [&](int k) {
    if (base == nullptr) return;
    float p[3];
    RimPoint(90.0f + static_cast<float>(k) * t, -1.0f, p);
    AddVertex2(base, p[0], p[1], p[2], (p[0] + 1.0f) * 0.5f, (p[2] + 1.0f) * 0.5f);
    if (k >= 2) base->AddTriangle(k, k - 1, 0);
  };

  float p[3];
  AddVertex2(side, 0.0f, 1.0f, 0.0f, 1.0f - du / 2.0f, 0.0f);
  RimPoint(90.0f, -1.0f, p);
  AddVertex2(side, p[0], p[1], p[2], 1.0f, 1.0f);
  add_base(0);
  RimPoint(90.0f + t, -1.0f, p);
  int prev_base = AddVertex2(side, p[0], p[1], p[2], 1.0f - du, 1.0f);
  add_base(1);
  side->AddTriangle(2, 0, 1);
  for (int i = 1; i <= n - 1; ++i) {
    const float fi = static_cast<float>(i);
    const int tip = AddVertex2(side, 0.0f, 1.0f, 0.0f, 1.0f - fi * du - du / 2.0f, 0.0f);
    RimPoint(90.0f + (fi + 1.0f) * t, -1.0f, p);
    const int b = AddVertex2(side, p[0], p[1], p[2], 1.0f - (fi + 1.0f) * du, 1.0f);
    side->AddTriangle(b, tip, prev_base);
    prev_base = b;
    add_base(i + 1);
  }

  for (Surface* s : mesh->surf_list) s->UpdateNormals();
  return mesh;
}
