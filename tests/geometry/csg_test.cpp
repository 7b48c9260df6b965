#include "engine/geometry/csg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

using V3 = std::array<double, 3>;

struct Tri {
  V3 p[3];
  V3 n;        // unit normal (p1 - p0) x (p2 - p1)
  int surf;    // surface number, from 1
  V3 vn[3];    // vertex normals as stored
};

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Mul(const V3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Len(const V3& a) { return std::sqrt(Dot(a, a)); }

// Every triangle of the mesh's surfaces, corners moved into world space.
std::vector<Tri> WorldTris(Mesh* m) {
  std::vector<Tri> out;
  for (int sn = 1; sn <= m->CountSurfaces(); ++sn) {
    Surface* s = m->GetSurface(sn);
    for (int t = 0; t < s->CountTriangles(); ++t) {
      Tri tri;
      tri.surf = sn;
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        Entity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), m, nullptr);
        tri.p[c] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
        tri.vn[c] = {s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
      }
      const V3 n = Cross(Sub(tri.p[1], tri.p[0]), Sub(tri.p[2], tri.p[1]));
      tri.n = Mul(n, 1.0 / std::max(Len(n), 1e-30));
      out.push_back(tri);
    }
  }
  return out;
}

// Whether q lies inside the closed surface: crossings of a ray in a
// direction no test face lines up with, counted both ways round.
bool Inside(const std::vector<Tri>& tris, const V3& q) {
  const V3 dir = Mul(V3{0.5772, 0.6180, 0.5335}, 1.0 / Len(V3{0.5772, 0.6180, 0.5335}));
  int crossings = 0;
  for (const Tri& t : tris) {
    const V3 e1 = Sub(t.p[1], t.p[0]), e2 = Sub(t.p[2], t.p[0]);
    const V3 pv = Cross(dir, e2);
    const double det = Dot(e1, pv);
    if (std::fabs(det) < 1e-14) continue;
    const V3 tv = Sub(q, t.p[0]);
    const double u = Dot(tv, pv) / det;
    if (u < 0 || u > 1) continue;
    const V3 qv = Cross(tv, e1);
    const double v = Dot(dir, qv) / det;
    if (v < 0 || u + v > 1) continue;
    if (Dot(e2, qv) / det > 0) ++crossings;
  }
  return crossings % 2 == 1;
}

double Volume(const std::vector<Tri>& tris) {
  double v = 0;
  for (const Tri& t : tris) v += Dot(t.p[0], Cross(t.p[1], t.p[2])) / 6.0;
  return v;
}

V3 Centre(const Tri& t) { return Mul(Add(Add(t.p[0], t.p[1]), t.p[2]), 1.0 / 3.0); }

// Directed edges not covered, along their whole length, by edges running
// the other way along the same line (to within tol). Zero for a closed,
// consistently turned surface, also where an edge meets a split neighbour
// (one long edge against two short ones) and where a neighbour's edge runs
// along it for part of its length and then parts from it; any gap longer
// than tol is counted. Only edges whose boxes come within tol of each other
// can cover each other: a grid of the edges' boxes finds them.
int UncoveredEdges(const std::vector<Tri>& tris, double tol) {
  struct Edge {
    V3 a, b;
  };
  std::vector<Edge> edges;
  for (const Tri& t : tris)
    for (int c = 0; c < 3; ++c) edges.push_back({t.p[c], t.p[(c + 1) % 3]});
  if (edges.empty()) return 0;
  V3 lo = edges[0].a, hi = edges[0].a;
  for (const Edge& e : edges)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min({lo[a], e.a[a], e.b[a]});
      hi[a] = std::max({hi[a], e.a[a], e.b[a]});
    }
  // About one cell per edge, up to 32 a side.
  const int cells = std::clamp(static_cast<int>(std::cbrt(static_cast<double>(edges.size()))), 1, 32);
  auto cell = [&](int a, double v) {
    const double w = std::max(hi[a] - lo[a], 1e-30);
    return std::clamp(static_cast<int>((v - lo[a]) / w * cells), 0, cells - 1);
  };
  auto range = [&](const Edge& e, int r0[3], int r1[3]) {
    for (int a = 0; a < 3; ++a) {
      r0[a] = cell(a, std::min(e.a[a], e.b[a]) - tol);
      r1[a] = cell(a, std::max(e.a[a], e.b[a]) + tol);
    }
  };
  std::vector<std::vector<int>> grid(cells * cells * cells);
  for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
    int r0[3], r1[3];
    range(edges[i], r0, r1);
    for (int x = r0[0]; x <= r1[0]; ++x)
      for (int y = r0[1]; y <= r1[1]; ++y)
        for (int z = r0[2]; z <= r1[2]; ++z) grid[(x * cells + y) * cells + z].push_back(i);
  }
  std::vector<int> seen(edges.size(), -1);
  int uncovered = 0;
  for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
    const Edge& e = edges[i];
    const V3 ab = Sub(e.b, e.a);
    const double len = Len(ab);
    const V3 u = Mul(ab, 1.0 / len);
    // The offset of p from e's line, square to it.
    auto off_line = [&](const V3& p) {
      const V3 ap = Sub(p, e.a);
      return Sub(ap, Mul(u, Dot(ap, u)));
    };
    std::vector<std::pair<double, double>> spans;
    int r0[3], r1[3];
    range(e, r0, r1);
    for (int x = r0[0]; x <= r1[0]; ++x)
      for (int y = r0[1]; y <= r1[1]; ++y)
        for (int z = r0[2]; z <= r1[2]; ++z)
          for (int j : grid[(x * cells + y) * cells + z]) {
            if (seen[j] == i) continue;
            seen[j] = i;
            const Edge& o = edges[j];
            if (Dot(Sub(o.b, o.a), u) >= 0) continue;
            // The part o.a + s (o.b - o.a) of the other edge lying within tol
            // of the line: |w + s dw| <= tol, an interval of s.
            const V3 w = off_line(o.a), dw = Sub(off_line(o.b), w);
            const double qa = Dot(dw, dw), qb = Dot(w, dw), qc = Dot(w, w) - tol * tol;
            double s0 = 0, s1 = 1;
            if (qa < 1e-300) {
              if (qc > 0) continue;
            } else {
              const double disc = qb * qb - qa * qc;
              if (disc < 0) continue;
              s0 = std::max(0.0, (-qb - std::sqrt(disc)) / qa);
              s1 = std::min(1.0, (-qb + std::sqrt(disc)) / qa);
              if (s0 > s1) continue;
            }
            const V3 d = Sub(o.b, o.a);
            const double t0 = Dot(Sub(Add(o.a, Mul(d, s1)), e.a), u);
            const double t1 = Dot(Sub(Add(o.a, Mul(d, s0)), e.a), u);
            spans.push_back({t0, t1});
          }
    std::sort(spans.begin(), spans.end());
    double reach = 0;
    for (const auto& s : spans) {
      if (s.first > reach + tol) break;
      reach = std::max(reach, s.second);
    }
    if (reach < len - tol) ++uncovered;
  }
  return uncovered;
}

struct Bounds {
  V3 lo, hi;
};
Bounds BoundsOf(const std::vector<Tri>& tris) {
  Bounds b{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}};
  for (const Tri& t : tris)
    for (const V3& p : t.p)
      for (int a = 0; a < 3; ++a) {
        b.lo[a] = std::min(b.lo[a], p[a]);
        b.hi[a] = std::max(b.hi[a], p[a]);
      }
  return b;
}

void ExpectBounds(const std::vector<Tri>& tris, const V3& lo, const V3& hi, double tol) {
  const Bounds b = BoundsOf(tris);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(b.lo[a], lo[a], tol) << "axis " << a;
    EXPECT_NEAR(b.hi[a], hi[a], tol) << "axis " << a;
  }
}

bool InResult(int method, bool in1, bool in2) {
  switch (method) {
    case 1: return in1 || in2;
    case 2: return in1 && in2;
    default: return in1 && !in2;
  }
}

// Every triangle of the result bounds the result's solid, facing out: just
// behind it the point lies in the solid the method describes, just in front
// of it outside ("just": longest_step, or less for a triangle so thin that
// the other operand's surface passes closer to its centre). This also says that no kept triangle lies inside the other
// operand where the method drops such triangles. Answers the number of
// triangles for which that fails.
int MisplacedTriangles(const std::vector<Tri>& result, const std::vector<Tri>& solid1,
                       const std::vector<Tri>& solid2, int method, double longest_step) {
  int bad = 0;
  for (const Tri& t : result) {
    const V3 c = Centre(t);
    // A step shorter than the triangle is wide: a thin piece along a seam
    // lies close to the other operand's surface.
    const double area2 = Len(Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0])));
    const double perimeter = Len(Sub(t.p[1], t.p[0])) + Len(Sub(t.p[2], t.p[1])) + Len(Sub(t.p[0], t.p[2]));
    const double step = std::min(longest_step, 0.25 * area2 / perimeter);
    const V3 behind = Sub(c, Mul(t.n, step)), ahead = Add(c, Mul(t.n, step));
    const bool in = InResult(method, Inside(solid1, behind), Inside(solid2, behind));
    const bool out = !InResult(method, Inside(solid1, ahead), Inside(solid2, ahead));
    if (!in || !out) ++bad;
  }
  return bad;
}

class CSGTest : public geotest::GeometryTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(CSG::triangle_list.count, 0);
    geotest::GeometryTest::TearDown();
  }
};

// Two overlapping cubes: the second moved by (1, 0.5, 0.25). Their overlap
// is the box [0,1] x [-0.5,1] x [-0.75,1], of volume 2.625.
struct CubeCase {
  int method;
  double volume;
  V3 lo, hi;
};

TEST_F(CSGTest, OverlappingCubes) {
  const CubeCase cases[] = {
      {0, 8 - 2.625, {-1, -1, -1}, {1, 1, 1}},
      {1, 16 - 2.625, {-1, -1, -1}, {2, 1.5, 1.25}},
      {2, 2.625, {0, -0.5, -0.75}, {1, 1, 1}},
  };
  for (const CubeCase& c : cases) {
    SCOPED_TRACE("method " + std::to_string(c.method));
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    b->PositionEntity(1.0f, 0.5f, 0.25f);
    Mesh* r = CSG::MeshCSG(a, b, c.method);
    ASSERT_NE(r, nullptr);
    const std::vector<Tri> tris = WorldTris(r);
    ASSERT_FALSE(tris.empty());
    ExpectBounds(tris, c.lo, c.hi, 1e-4);
    EXPECT_NEAR(Volume(tris), c.volume, 1e-3);
    EXPECT_EQ(UncoveredEdges(tris, 1e-4), 0);
    EXPECT_EQ(MisplacedTriangles(tris, WorldTris(a), WorldTris(b), c.method, 1e-3), 0);
    // Every kept triangle has three vertices of its own with its flat normal.
    Surface* s = r->GetSurface(1);
    EXPECT_EQ(s->CountVertices(), 3 * s->CountTriangles());
    for (const Tri& t : tris)
      for (const V3& vn : t.vn) EXPECT_NEAR(Dot(vn, t.n), 1.0, 1e-5);
    r->FreeEntity();
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(CSGTest, CubeMinusSphere) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* sphere = Mesh::CreateSphere(12);
  sphere->ScaleEntity(1.2f, 1.2f, 1.2f);
  sphere->PositionEntity(0.8f, 0.6f, 0.4f);
  const std::vector<Tri> cube_tris = WorldTris(cube), sphere_tris = WorldTris(sphere);

  double volume[3];
  for (int method = 0; method < 3; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    Mesh* r = CSG::MeshCSG(cube, sphere, method);
    const std::vector<Tri> tris = WorldTris(r);
    volume[method] = Volume(tris);
    EXPECT_EQ(MisplacedTriangles(tris, cube_tris, sphere_tris, method, 1e-4), 0);
    for (const Tri& t : tris) {
      const float p[3][3] = {{float(t.p[0][0]), float(t.p[0][1]), float(t.p[0][2])},
                             {float(t.p[1][0]), float(t.p[1][1]), float(t.p[1][2])},
                             {float(t.p[2][0]), float(t.p[2][1]), float(t.p[2][2])}};
      // Kept pieces passed the entry limit (in the other corner order
      // for the turned part of the sphere).
      EXPECT_TRUE(!CSG::Degenerate(p[0], p[1], p[2], CSG::kEnterLimit) ||
                  !CSG::Degenerate(p[2], p[1], p[0], CSG::kEnterLimit));
    }
    const Bounds b = BoundsOf(tris);
    for (int a = 0; a < 3; ++a) {
      // All three results reach the cube's faces on the high side; on the
      // low side the subtraction keeps the cube's extent, the intersection
      // ends where the sphere ends, and the union takes the lower of both.
      EXPECT_NEAR(b.hi[a], method == 1 ? 0.8 - 0.2 * a + 1.2 : 1.0, 0.02) << a;
      if (method == 0) {
        EXPECT_NEAR(b.lo[a], -1.0, 1e-5) << a;
      }
    }
    if (method == 2) {
      EXPECT_GT(b.lo[0], 0.8 - 1.2 - 1e-4);
    }
    r->FreeEntity();
  }
  // The pieces add up: (cube - sphere) + (cube & sphere) = cube, and
  // cube | sphere = cube + sphere - (cube & sphere), to within the slivers
  // dropped along the seam.
  const double cube_volume = Volume(cube_tris), sphere_volume = Volume(sphere_tris);
  EXPECT_NEAR(cube_volume, 8.0, 1e-4);
  EXPECT_NEAR(volume[0] + volume[2], cube_volume, 1e-3);
  EXPECT_NEAR(volume[1], cube_volume + sphere_volume - volume[2], 1e-3);
  EXPECT_GT(volume[2], 1.0);
  EXPECT_LT(volume[0], cube_volume - 1.0);
}

// A sphere of 32 segments (3,968 triangles; the edges round its poles are
// under a hundredth of its radius) and a cube, at a tenth of a unit, one
// unit and a thousand units. Apart, the union keeps every triangle of both;
// with the sphere inside a cube twice its size, the subtraction keeps every
// triangle of both and the cavity is closed; with the sphere across a corner
// of the cube, every method gives a closed surface bounding the solid it
// describes.
TEST_F(CSGTest, SphereAndCubeStayClosedAtEveryScale) {
  const size_t sphere_tris = 4 * 32 * 31;
  for (const double scale : {0.1, 1.0, 1000.0}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const float s = static_cast<float>(scale);
    const double tol = 1e-3 * scale;
    Mesh* sphere = Mesh::CreateSphere(32);
    sphere->ScaleEntity(s, s, s);
    Mesh* cube = Mesh::CreateCube();
    const std::vector<Tri> sphere_world = WorldTris(sphere);
    ASSERT_EQ(sphere_world.size(), sphere_tris);
    const double sphere_volume = Volume(sphere_world);

    cube->ScaleEntity(s, s, s);
    cube->PositionEntity(10 * s, 0, 0);
    Mesh* apart = CSG::MeshCSG(sphere, cube, 1);
    std::vector<Tri> tris = WorldTris(apart);
    EXPECT_EQ(tris.size(), sphere_tris + 12);
    EXPECT_EQ(UncoveredEdges(tris, tol), 0);
    EXPECT_NEAR(Volume(tris), sphere_volume + 8 * scale * scale * scale, 1e-5 * scale * scale * scale);

    cube->ScaleEntity(2 * s, 2 * s, 2 * s);
    cube->PositionEntity(0, 0, 0);
    Mesh* hollow = CSG::MeshCSG(cube, sphere, 0);
    tris = WorldTris(hollow);
    EXPECT_EQ(tris.size(), sphere_tris + 12);
    EXPECT_EQ(UncoveredEdges(tris, tol), 0);
    EXPECT_NEAR(Volume(tris), 64 * scale * scale * scale - sphere_volume, 1e-5 * scale * scale * scale);

    cube->ScaleEntity(s, s, s);
    sphere->ScaleEntity(1.2f * s, 1.2f * s, 1.2f * s);
    sphere->PositionEntity(0.8f * s, 0.6f * s, 0.4f * s);
    const std::vector<Tri> cube_tris = WorldTris(cube), ball_tris = WorldTris(sphere);
    double volume[3];
    for (int method = 0; method < 3; ++method) {
      SCOPED_TRACE("method " + std::to_string(method));
      Mesh* r = CSG::MeshCSG(cube, sphere, method);
      tris = WorldTris(r);
      volume[method] = Volume(tris);
      EXPECT_EQ(UncoveredEdges(tris, tol), 0);
      // Every piece classified (a slow check: once).
      if (scale == 1.0) {
        EXPECT_EQ(MisplacedTriangles(tris, cube_tris, ball_tris, method, tol), 0);
      }
      r->FreeEntity();
    }
    const double cube_volume = 8 * scale * scale * scale, ball_volume = Volume(ball_tris);
    EXPECT_NEAR(volume[0] + volume[2], cube_volume, 1e-4 * cube_volume);
    EXPECT_NEAR(volume[1] + volume[2], cube_volume + ball_volume, 1e-4 * cube_volume);
    for (Mesh* m : {apart, hollow, sphere, cube}) m->FreeEntity();
  }
}

// Cuts through one corner of a piece from many planes of a fine sphere leave
// fans of thin pieces side by side along the seam. Each stays: dropped, they
// would leave a gap as wide as all of them together.
TEST_F(CSGTest, FineSphereCutFromCubeStaysClosed) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* sphere = Mesh::CreateSphere(48);
  sphere->ScaleEntity(1.2f, 1.2f, 1.2f);
  sphere->PositionEntity(0.8f, 0.6f, 0.4f);
  Mesh* r = CSG::MeshCSG(cube, sphere, 0);
  const std::vector<Tri> tris = WorldTris(r);
  EXPECT_EQ(UncoveredEdges(tris, 1e-3), 0);
  EXPECT_NEAR(Volume(tris), 8.0 - Volume(WorldTris(CSG::MeshCSG(cube, sphere, 2))), 1e-3);
}

TEST_F(CSGTest, DisjointCubes) {
  for (int method = 0; method < 3; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    b->PositionEntity(5, 0, 0);
    Mesh* r = CSG::MeshCSG(a, b, method);
    const std::vector<Tri> tris = WorldTris(r);
    const size_t expected = method == 0 ? 12 : method == 1 ? 24 : 0;
    EXPECT_EQ(tris.size(), expected);
    if (method == 2) {
      ASSERT_EQ(r->CountSurfaces(), 1);
      EXPECT_EQ(r->GetSurface(1)->CountVertices(), 0);
    } else {
      EXPECT_EQ(r->GetSurface(1)->CountVertices(), static_cast<int>(3 * expected));
      EXPECT_NEAR(Volume(tris), 8.0 * static_cast<double>(expected / 12), 1e-4);
      for (const Tri& t : tris)
        for (const V3& vn : t.vn) EXPECT_NEAR(Dot(vn, t.n), 1.0, 1e-6);
    }
    r->FreeEntity();
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(CSGTest, CubesTouchingFaceToFace) {
  // Cube b sits against a's face x = 1. Subtraction leaves a whole, the
  // union is one closed box of twice the volume without the inner wall,
  // and the intersection has no volume.
  const double expected[3] = {8.0, 16.0, 0.0};
  for (int method = 0; method < 3; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    b->PositionEntity(2, 0, 0);
    Mesh* r = CSG::MeshCSG(a, b, method);
    const std::vector<Tri> tris = WorldTris(r);
    EXPECT_NEAR(Volume(tris), expected[method], 1e-4);
    if (method != 2) {
      EXPECT_EQ(UncoveredEdges(tris, 1e-4), 0);
      const Bounds bb = BoundsOf(tris);
      EXPECT_NEAR(bb.hi[0], method == 1 ? 3.0 : 1.0, 1e-5);
    }
    if (method == 1) {
      for (const Tri& t : tris) EXPECT_GT(std::fabs(Centre(t)[0] - 1.0), 1e-3) << "inner wall kept";
    }
    r->FreeEntity();
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(CSGTest, CubeAndHalfCubeInside) {
  struct Row {
    int method;
    int outward;  // triangles facing away from the centre
    int inward;   // facing towards it
    double volume;
  };
  // 0: the outer shell and the hollow's walls facing into the hollow;
  // 1: the outer shell only; 2: the inner cube as it was; 3: as 0, but the
  // inner walls keep their outward facing.
  const Row rows[] = {{0, 12, 12, 8.0 - 1.0}, {1, 12, 0, 8.0}, {2, 12, 0, 1.0}, {3, 24, 0, 8.0 + 1.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE("method " + std::to_string(row.method));
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    b->ScaleMesh(0.5f, 0.5f, 0.5f);
    Mesh* r = CSG::MeshCSG(a, b, row.method);
    const std::vector<Tri> tris = WorldTris(r);
    int outward = 0, inward = 0;
    for (const Tri& t : tris) (Dot(t.n, Centre(t)) > 0 ? outward : inward)++;
    EXPECT_EQ(outward, row.outward);
    EXPECT_EQ(inward, row.inward);
    EXPECT_NEAR(Volume(tris), row.volume, 1e-4);
    r->FreeEntity();
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(CSGTest, FacesLyingOnEachOtherAreKeptOnceFromTheSecondMesh) {
  // b is a moved by 1 on x: their faces y = +-1 and z = +-1 overlap on
  // 0 <= x <= 1, facing the same way. b is painted so its triangles land
  // in a surface of their own. The union and the intersection keep b's
  // copy of the shared faces (and not a's), the subtraction neither.
  Brush* red = Brush::CreateBrush(255, 0, 0);
  const double volume[3] = {4.0, 12.0, 4.0};
  for (int method = 0; method < 3; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    b->PaintMesh(red);
    b->PositionEntity(1, 0, 0);
    Mesh* r = CSG::MeshCSG(a, b, method);
    const std::vector<Tri> tris = WorldTris(r);
    // Area of the shared top face y = 1 (0 <= x <= 1) by source surface.
    double from_a = 0, from_b = 0;
    for (const Tri& t : tris) {
      const V3 c = Centre(t);
      if (std::fabs(c[1] - 1.0) > 1e-5 || c[0] < 0 || c[0] > 1) continue;
      const double area = Len(Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0]))) / 2;
      (t.surf == 1 ? from_a : from_b) += area;
    }
    EXPECT_NEAR(from_a, 0.0, 1e-6);
    EXPECT_NEAR(from_b, method == 0 ? 0.0 : 2.0, 1e-4);
    EXPECT_NEAR(Volume(tris), volume[method], 1e-3);
    EXPECT_EQ(UncoveredEdges(tris, 1e-4), 0);
    EXPECT_EQ(MisplacedTriangles(tris, WorldTris(a), WorldTris(b), method, 1e-3), 0);
    r->FreeEntity();
    a->FreeEntity();
    b->FreeEntity();
  }
}

// Faces of the two operands that lie on one plane in their parent's frame,
// with that parent turned: the world copies put such faces a few float
// steps apart, and every piece of them must still be sorted as lying on the
// other operand's face. Layouts: cubes side by side along x at several
// offsets (overlapping by any amount, and touching face to face at 2); a
// wall with a door cut through it flush with its foot; and a box standing
// on another's top face. Turns: none, quarter turns (whose sines and
// cosines are not exact in float), the turns of a level's pieces, and
// random ones; each at the origin and a hundred units away, where float
// positions are coarser.
struct PlanarLayout {
  std::string name;
  V3 a_scale, b_scale, b_pos;
  double volume[3];  // true volume of subtraction, union, intersection
};

double Overlap(double offset) { return std::max(0.0, 2.0 - offset) * 4.0; }

PlanarLayout SideBySide(double offset) {
  const double o = Overlap(offset);
  return {"side by side at " + std::to_string(offset), {1, 1, 1}, {1, 1, 1}, {offset, 0, 0},
          {8 - o, 16 - o, o}};
}

TEST_F(CSGTest, FacesOnOnePlaneAreOnePlaneInATurnedFrame) {
  const PlanarLayout layouts[] = {
      SideBySide(1.0), SideBySide(0.25), SideBySide(1.75), SideBySide(2.0),
      // Moved on two axes: only the faces z = -1 and z = 1 lie on one plane.
      {"shifted on x and y", {1, 1, 1}, {1, 1, 1}, {0.6, 0.4, 0}, {3.52, 11.52, 4.48}},
      // The wall (8 x 4 x 0.5) minus a door 1 x 2 x 1 standing on its foot.
      {"door", {4, 2, 0.25}, {0.5, 1, 0.5}, {0, -1, 0}, {15, 17, 1}},
      // A 1 x 1 x 1 box standing on the cube's top face: they touch only in
      // a plane, so the union is both and the intersection is empty.
      {"box on top", {1, 1, 1}, {0.5, 0.5, 0.5}, {0.2, 1.5, -0.3}, {8, 9, 0}},
  };
  std::vector<V3> turns = {{0, 0, 0},   {0, 90, 0},   {90, 0, 0},  {0, 45, 0},  {0, 30, 0},
                           {10, 0, 0},  {23, 41, 17}, {33, -8, 71}, {0, 0, 90}, {90, 90, 0},
                           {0, 180, 0}, {-90, 0, 270}, {180, 90, -90}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(-180, 180);
  for (int i = 0; i < 12; ++i) turns.push_back({angle(rng), angle(rng), angle(rng)});
  struct Frame {
    V3 turn;
    float away;
  };
  std::vector<Frame> frames;
  for (const float away : {0.0f, 100.0f})
    for (const V3& turn : turns) frames.push_back({turn, away});

  for (const PlanarLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const double size = std::max(layout.volume[0] + layout.volume[2], 1.0);
    for (const Frame& f : frames) {
      SCOPED_TRACE("turn " + std::to_string(f.turn[0]) + " " + std::to_string(f.turn[1]) + " " +
                   std::to_string(f.turn[2]) + " at " + std::to_string(f.away));
      Pivot* frame = Pivot::CreatePivot();
      frame->RotateEntity(float(f.turn[0]), float(f.turn[1]), float(f.turn[2]));
      frame->PositionEntity(f.away, -0.7f * f.away, 0.3f * f.away);
      Mesh* a = Mesh::CreateCube(frame);
      a->ScaleEntity(float(layout.a_scale[0]), float(layout.a_scale[1]), float(layout.a_scale[2]));
      Mesh* b = Mesh::CreateCube(frame);
      b->ScaleEntity(float(layout.b_scale[0]), float(layout.b_scale[1]), float(layout.b_scale[2]));
      b->PositionEntity(float(layout.b_pos[0]), float(layout.b_pos[1]), float(layout.b_pos[2]));
      const std::vector<Tri> a_tris = WorldTris(a), b_tris = WorldTris(b);
      for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        Mesh* r = CSG::MeshCSG(a, b, method);
        const std::vector<Tri> tris = WorldTris(r);
        EXPECT_NEAR(Volume(tris), layout.volume[method], 1e-3 * size);
        EXPECT_EQ(UncoveredEdges(tris, 1e-4), 0);
        EXPECT_EQ(MisplacedTriangles(tris, a_tris, b_tris, method, 1e-3), 0);
        if (layout.volume[method] == 0) {
          EXPECT_EQ(tris.size(), 0u) << "faces lying on each other kept";
        }
        r->FreeEntity();
      }
      frame->FreeEntity();
    }
  }
}

TEST_F(CSGTest, OperandsAreUnchangedAndOnlyTheResultIsLeft) {
  Mesh* a = Mesh::CreateCube();
  Mesh* child = Mesh::CreateCube(a);
  child->PositionEntity(0, 3, 0);
  Mesh* b = Mesh::CreateSphere(8);
  b->PositionEntity(0.7f, 0.2f, 0.1f);
  a->TurnEntity(10, 20, 30);
  const std::vector<float> a_coords = a->GetSurface(1)->vert_coords;
  const std::vector<float> b_coords = b->GetSurface(1)->vert_coords;
  const std::vector<unsigned short> b_tris = b->GetSurface(1)->tris;
  const size_t entities = Entity::entity_list.size();

  Mesh* r = CSG::MeshCSG(a, b, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(a->GetSurface(1)->vert_coords, a_coords);
  EXPECT_EQ(b->GetSurface(1)->vert_coords, b_coords);
  EXPECT_EQ(b->GetSurface(1)->tris, b_tris);
  // The result and the copy of a's child; every working copy is gone.
  EXPECT_EQ(Entity::entity_list.size(), entities + 2);
  EXPECT_EQ(r->CountChildren(), 1);
  EXPECT_EQ(CSG::triangle_list.count, 0);
  EXPECT_EQ(r->GetParent(), nullptr);

  EXPECT_EQ(CSG::MeshCSG(a, nullptr, 0), nullptr);
  EXPECT_EQ(CSG::MeshCSG(nullptr, b, 1), nullptr);
  Mesh* same = a->MeshCSG(b, 0);
  EXPECT_EQ(WorldTris(same).size(), WorldTris(r).size());
}

TEST_F(CSGTest, ResultIsDrawnWhereTheOperandsOverlapped) {
  // Both operands moved, turned and scaled: the result's vertices are in
  // world space and its own transform is the identity, so nothing is
  // applied twice.
  Mesh* a = Mesh::CreateCube();
  a->PositionEntity(10, -4, 3);
  a->RotateEntity(0, 90, 0);
  a->ScaleEntity(2, 1, 1);  // turned 90 about y: 1 wide on x, 2 deep on z
  Mesh* b = Mesh::CreateCube();
  b->PositionEntity(10, -4, 4);
  Mesh* r = CSG::MeshCSG(a, b, 2);
  const std::vector<Tri> tris = WorldTris(r);
  ExpectBounds(tris, {9, -5, 3}, {11, -3, 5}, 1e-4);
  EXPECT_NEAR(Volume(tris), 8.0, 1e-3);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(r->mat.grid[i][j], i == j ? 1.0f : 0.0f);
  EXPECT_FLOAT_EQ(r->EntityX(1), 0.0f);
  EXPECT_FLOAT_EQ(r->EntityScaleX(1), 1.0f);
}

TEST_F(CSGTest, SplitTriangleCases) {
  // The triangle (0,0,0) (4,0,0) (0,4,0), cut by planes x = c (normal +x).
  struct Row {
    std::string name;
    float plane_x;
    float nudge_y;  // tilts the plane in y: n = (1, nudge_y, 0)
    int pieces;
  };
  const Row rows[] = {
      {"TwoEdges", 1.0f, 0.0f, 3},
      {"ThroughCornerAndOppositeEdge", 0.0f, -1.0f, 2},  // x - y = 0 through (0,0,0)
      {"Misses", 5.0f, 0.0f, 0},
      {"AlongAnEdge", 0.0f, 0.0f, 0},  // the plane holds the edge p2p0: nothing crossed
      // The tip lies within the plane limit: it lies on the plane, and no
      // sliver 0.000005 wide is cut off.
      {"CornerWithinThePlaneLimit", 3.999995f, 0.0f, 0},
      {"CornerJustBeyondThePlaneLimit", 3.99995f, 0.0f, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CSG::triangle_list.Clear();
    CSGTriangle t;
    const float p[3][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    CSG::AddPiece(nullptr, nullptr, p[0], uv[0], p[1], uv[1], p[2], uv[2], 0);
    ASSERT_EQ(CSG::triangle_list.count, 1);
    t = CSG::triangle_list[0];
    CSG::triangle_list.Clear();
    CSGTriangle cutter;
    const float len = std::sqrt(1.0f + row.nudge_y * row.nudge_y);
    cutter.n[0] = 1.0f / len;
    cutter.n[1] = row.nudge_y / len;
    cutter.d = -row.plane_x / len;
    CSG::SplitTriangle(t, cutter, 7);
    const std::vector<CSGTriangle> out = CSG::triangle_list.Records();
    ASSERT_EQ(static_cast<int>(out.size()), row.pieces);
    double area = 0;
    for (const CSGTriangle& q : out) {
      EXPECT_EQ(q.generation, 7);
      EXPECT_FALSE(CSG::Degenerate(q.p0, q.p1, q.p2, CSG::kEnterLimit));
      // Same facing as the original, texture coordinates that follow the
      // positions (u = x / 4, v = y / 4 on this triangle).
      EXPECT_NEAR(q.n[2], t.n[2], 1e-6);
      for (const auto& [pt, tc] : {std::pair{q.p0, q.uv0}, std::pair{q.p1, q.uv1}, std::pair{q.p2, q.uv2}}) {
        EXPECT_NEAR(tc[0], pt[0] / 4, 1e-5);
        EXPECT_NEAR(tc[1], pt[1] / 4, 1e-5);
      }
      area += std::fabs(q.p0[0] * (q.p1[1] - q.p2[1]) + q.p1[0] * (q.p2[1] - q.p0[1]) +
                        q.p2[0] * (q.p0[1] - q.p1[1])) / 2;
    }
    if (row.pieces > 1) {
      EXPECT_NEAR(area, 8.0, 1e-4);
    }
    CSG::triangle_list.Clear();
  }
}

TEST_F(CSGTest, RecordTests) {
  auto rec = [](std::array<float, 9> c) {
    CSGTriangle t;
    const float uv[2] = {0, 0};
    CSG::triangle_list.Clear();
    CSG::AddPiece(nullptr, nullptr, &c[0], uv, &c[3], uv, &c[6], uv, 0);
    t = CSG::triangle_list[0];
    CSG::triangle_list.Clear();
    return t;
  };
  const CSGTriangle flat = rec({0, 0, 0, 1, 0, 0, 0, 1, 0});           // z = 0
  const CSGTriangle raised = rec({0, 0, 0.01f, 1, 0, 0.01f, 0, 1, 0.01f});  // z = 0.01
  const CSGTriangle higher = rec({0, 0, 0.02f, 1, 0, 0.02f, 0, 1, 0.02f});
  const CSGTriangle wall = rec({0.5f, -1, -1, 0.5f, 2, -1, 0.5f, -1, 1});  // x = 0.5
  // Flat boxes are 0.01 thick from their minimum; touching boxes overlap.
  EXPECT_TRUE(CSG::BoxesOverlap(flat, raised));
  EXPECT_FALSE(CSG::BoxesOverlap(flat, higher));
  EXPECT_TRUE(CSG::BoxesOverlap(flat, wall));
  // The wall's plane crosses the flat triangle's edges; the flat plane
  // crosses the wall's edges; a parallel plane crosses nothing.
  EXPECT_TRUE(CSG::PlaneCutsEdges(flat, wall));
  EXPECT_TRUE(CSG::PlaneCutsEdges(wall, flat));
  EXPECT_FALSE(CSG::PlaneCutsEdges(flat, raised));
  // Degenerate: an edge or the altitude over p0p1 below the limit, or a
  // value that cannot be computed.
  struct DegenerateRow {
    const char* name;
    std::array<float, 9> c;
    float limit;
    bool degenerate;
  };
  const DegenerateRow rows[] = {
      {"Sound", {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0.01f, false},
      {"LowOverFirstEdge", {0, 0, 0, 1, 0, 0, 0.5f, 0.005f, 0}, 0.01f, true},
      {"LowPassesTheWriteLimit", {0, 0, 0, 1, 0, 0, 0.5f, 0.005f, 0}, 0.0001f, false},
      {"ShortFirstEdge", {0, 0, 0, 0.005f, 0, 0, 0, 1, 0}, 0.01f, true},
      {"RepeatedCorner", {0, 0, 0, 0, 0, 0, 0, 1, 0}, 0.0001f, true},
      {"NotANumber", {0, 0, 0, 1, 0, 0, NAN, 1, 0}, 0.0001f, true},
      {"Infinite", {0, 0, 0, 1, 0, 0, INFINITY, 1, 0}, 0.0001f, true},
  };
  for (const DegenerateRow& row : rows)
    EXPECT_EQ(CSG::Degenerate(&row.c[0], &row.c[3], &row.c[6], row.limit), row.degenerate) << row.name;
}

TEST_F(CSGTest, RayIndexAnswersWhatTheFullWalkAnswers) {
  Mesh* sphere = Mesh::CreateSphere(10);
  Mesh* cube = Mesh::CreateCube();
  cube->ScaleMesh(0.8f, 1.3f, 0.6f);
  cube->PositionMesh(0.3f, 0, 0);
  cube->AddMesh(sphere);
  const CSGRayIndex index(sphere);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-1.6f, 1.6f), dirc(-1, 1);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    float o[3] = {pos(rng), pos(rng), pos(rng)};
    float d[3] = {dirc(rng), dirc(rng), dirc(rng)};
    if (i % 5 == 0) d[i % 3] = 0;  // rays parallel to a slab
    if (i % 7 == 0) o[1] = 1.3f;   // starting on a face of the cube
    for (bool facing : {true, false}) {
      const float walk = CSG::RayDistance(sphere, o, d, facing);
      const float fast = index.Distance(o, d, facing);
      ASSERT_EQ(walk, fast) << "ray " << i << " facing " << facing;
      if (walk < CSG::kNoHit) ++hits;
    }
  }
  EXPECT_GT(hits, 1000);
}

// The split pass written as a walk over every pair, in list order, for
// comparison with the indexed pass.
void SplitPassByWalk(Mesh* m) {
  CSGTriangleList& list = CSG::triangle_list;
  if (list.count == 0) return;
  for (size_t i = 0; i < list.Slots(); ++i)
    if (list.Live(i)) list[i].generation = 0;
  int k = 0;
  for (size_t r = 0; r < list.Slots(); ++r) {
    if (!list.Live(r) || list[r].mesh == m) continue;
    ++k;
    for (size_t t = 0; t < list.Slots(); ++t) {
      if (!list.Live(t)) continue;
      if (list[t].mesh != m || list[t].generation >= k) continue;
      if (!CSG::BoxesOverlap(list[t], list[r]) || !CSG::PlaneCutsEdges(list[t], list[r]) ||
          !CSG::PlaneReaches(list[r], list[t]))
        continue;
      CSG::SplitTriangle(list[t], list[r], k);
      list.Remove(t);
    }
  }
}

bool SameRecords(const std::vector<CSGTriangle>& a, const std::vector<CSGTriangle>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const CSGTriangle &x = a[i], &y = b[i];
    if (x.mesh != y.mesh || x.surface != y.surface || x.generation != y.generation) return false;
    for (int c = 0; c < 3; ++c)
      if (x.p0[c] != y.p0[c] || x.p1[c] != y.p1[c] || x.p2[c] != y.p2[c] || x.n[c] != y.n[c]) return false;
    if (x.d != y.d || x.uv1[0] != y.uv1[0] || x.uv2[1] != y.uv2[1]) return false;
  }
  return true;
}

TEST_F(CSGTest, IndexedSplitPassMatchesTheWalkOverEveryPair) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* sphere = Mesh::CreateSphere(10);
  sphere->ScaleMesh(1.3f, 1.3f, 1.3f);
  sphere->PositionMesh(0.6f, 0.3f, 0.2f);
  for (Mesh* side : {cube, sphere}) {
    std::vector<CSGTriangle> walked, indexed;
    for (int variant = 0; variant < 2; ++variant) {
      CSG::triangle_list.Clear();
      CSG::BuildTriangles(cube);
      CSG::BuildTriangles(sphere);
      for (int pass = 0; pass < 3; ++pass) {
        if (variant == 0) SplitPassByWalk(side);
        else CSG::SplitPass(side);
      }
      (variant == 0 ? walked : indexed) = CSG::triangle_list.Records();
    }
    CSG::triangle_list.Clear();
    EXPECT_GT(walked.size(), 300u);
    EXPECT_TRUE(SameRecords(walked, indexed)) << walked.size() << " vs " << indexed.size();
  }
}

TEST_F(CSGTest, ResultOverOneSurfaceLimitContinuesInANewSurface) {
  // A flat grid of 150 x 150 cells, one triangle each, in one surface: once
  // every kept triangle has three vertices of its own they need 67,500.
  Mesh* a = Mesh::CreateMesh();
  Surface* s = a->CreateSurface();
  Brush* blue = Brush::CreateBrush(0, 0, 255);
  s->PaintSurface(blue);
  const int side = 150;
  for (int i = 0; i <= side; ++i)
    for (int j = 0; j <= side; ++j) s->AddVertex(i * 0.1f, 0, j * 0.1f, i * 0.1f, j * 0.1f);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const int v = i * (side + 1) + j;
      s->AddTriangle(v, v + 1, v + side + 1);
    }
  ASSERT_EQ(s->CountTriangles(), side * side);
  Mesh* b = Mesh::CreateCube();
  b->PositionEntity(100, 0, 0);
  Mesh* r = CSG::MeshCSG(a, b, 0);
  ASSERT_EQ(r->CountSurfaces(), 2);
  int total = 0;
  for (int n = 1; n <= 2; ++n) {
    Surface* rs = r->GetSurface(n);
    EXPECT_LE(rs->CountVertices(), Surface::kMaxVerts);
    total += rs->CountTriangles();
  }
  EXPECT_EQ(total, side * side);
  EXPECT_EQ(r->GetSurface(1)->CountTriangles(), Surface::kMaxVerts / 3);
  EXPECT_EQ(Brush::CompareBrushes(r->GetSurface(2)->brush, blue), 1);
  // The last triangle is the last one built, at its own place.
  Surface* last = r->GetSurface(2);
  const int lv = last->TriangleVertex(last->CountTriangles() - 1, 0);
  EXPECT_NEAR(last->VertexX(lv), (side - 1) * 0.1f, 1e-5);
  EXPECT_NEAR(last->VertexZ(lv), (side - 1) * 0.1f, 1e-5);
}

// A plate of two triangles and a comb of blades crossing it on both axes:
// every blade cuts every piece under it, so the pieces multiply with the
// number of blades.
void BuildPlateAndComb(Mesh* plate, Mesh* comb, int blades) {
  geotest::AddTris(plate->CreateSurface(), {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}},
                   {{0, 1, 2}, {0, 2, 3}});
  Surface* s = comb->CreateSurface();
  for (int i = 0; i < blades; ++i) {
    const float c = -9.5f + 19.0f * (static_cast<float>(i) + 0.37f) / static_cast<float>(blades);
    const int v = s->AddVertex(c, -1, -30);
    s->AddVertex(c, -1, 30);
    s->AddVertex(c, 2, 0);
    s->AddTriangle(v, v + 1, v + 2);
    const int w = s->AddVertex(-30, -1, c);
    s->AddVertex(30, -1, c);
    s->AddVertex(0, 2, c);
    s->AddTriangle(w, w + 1, w + 2);
  }
}

int CountTriangles(Mesh* m) {
  int n = 0;
  for (int i = 1; i <= m->CountSurfaces(); ++i) n += m->GetSurface(i)->CountTriangles();
  return n;
}

TEST_F(CSGTest, CuttingStopsAtTheRecordLimit) {
  Mesh* plate = Mesh::CreateMesh();
  Mesh* comb = Mesh::CreateMesh();
  BuildPlateAndComb(plate, comb, 30);
  // Unlimited, the plate ends in pieces of every cell of the 30 x 30 grid.
  Mesh* full = CSG::MeshCSG(plate, comb, 1);
  const int full_count = CountTriangles(full);
  EXPECT_GT(full_count, 1800);

  const int saved = CSG::max_records;
  CSG::max_records = 400;
  Mesh* capped = CSG::MeshCSG(plate, comb, 1);
  CSG::max_records = saved;
  // Each half of the work (the plate cut by the comb, then the comb by the
  // plate) held at most the limit plus the pieces of one cut, and what was
  // made is written back.
  const int capped_count = CountTriangles(capped);
  EXPECT_LE(capped_count, 2 * (400 + 2));
  EXPECT_LT(capped_count, full_count / 2);
  EXPECT_GT(capped_count, 60);
  EXPECT_EQ(CSG::triangle_list.count, 0);
}

TEST_F(CSGTest, RepeatsCountAsMeshesWithoutTriangles) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* source = Mesh::CreateCube();
  Mesh* repeat = source->RepeatMesh();
  ASSERT_EQ(repeat->no_surfs, -1);
  struct Row {
    Mesh* first;
    Mesh* second;
    int method;
    int triangles;
  };
  const Row rows[] = {{repeat, cube, 1, 12}, {repeat, cube, 0, 0}, {cube, repeat, 0, 12},
                      {cube, repeat, 1, 12}, {cube, repeat, 2, 0}, {repeat, repeat, 1, 0}};
  for (const Row& row : rows) {
    Mesh* r = CSG::MeshCSG(row.first, row.second, row.method);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(r->CountSurfaces(), 0);
    EXPECT_EQ(CountTriangles(r), row.triangles) << "method " << row.method;
    r->FreeEntity();
  }
}

}  // namespace
