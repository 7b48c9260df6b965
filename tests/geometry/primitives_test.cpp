/*
 * Builds each mesh primitive and checks what the constructors leave behind. A table of shapes
 * drives one loop that compares the surface count, the per-surface vertex and triangle counts, the
 * bounding box and the triangle winding. Further tests pin exact normals and texture coordinates
 * of the flat shapes, and the normals that UpdateNormals produces on a cube, a sphere and a
 * cylinder. Others cover the refusal of segment counts outside 3 to 100 and the splitting of large
 * spheres into several surfaces. The last test checks where a new mesh lands in the entity tree,
 * with or without a parent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

// A named subclass of the shared geometry fixture, so these tests report under their own suite
// name.
class PrimitivesTest : public geotest::GeometryTest {};

// One row of expectations: a trace name, a factory, the per-surface counts, the bounding box
// corners and whether the outward-facing check applies.
struct Shape {
  std::string name;
  std::function<Mesh*()> make;
  // Entry n-1 belongs to surface n, and the vector's size is the expected surface count.
  std::vector<int> verts, tris;  // per surface
  float lo[3], hi[3];
  bool closed;  // every face looks away from the centre
};

// Sphere counts follow 8n²-4n vertices and 4n(n-1) triangles, as the large-sphere test checks: n=3
// gives 72-12=60 and 24, and n=8 gives 480 and 224. A cylinder or cone built with second argument
// 1 gets a second surface; 2 or 0 leaves a single open surface. Planes keep 4 vertices and ±50000
// bounds whatever their argument.
std::vector<Shape> Shapes() {
  return {
      {"quad", [] { return Mesh::CreateQuad(); }, {4}, {2}, {-1, -1, 0}, {1, 1, 0}, false},
      {"plane", [] { return Mesh::CreatePlane(1); }, {4}, {2}, {-50000, 0, -50000}, {50000, 0, 50000}, false},
      {"plane64", [] { return Mesh::CreatePlane(64); }, {4}, {2}, {-50000, 0, -50000}, {50000, 0, 50000}, false},
      {"cube", [] { return Mesh::CreateCube(); }, {24}, {12}, {-1, -1, -1}, {1, 1, 1}, true},
      {"sphere3", [] { return Mesh::CreateSphere(3); }, {60}, {24}, {-0.75f, -1, -0.866f}, {0.75f, 1, 0.866f}, true},
      {"sphere8", [] { return Mesh::CreateSphere(8); }, {480}, {224}, {-1, -1, -1}, {1, 1, 1}, true},
      {"cylinder3", [] { return Mesh::CreateCylinder(3, 1); }, {8, 6}, {6, 2}, {-0.866f, -1, -0.5f}, {0.866f, 1, 1}, true},
      {"cylinder8open", [] { return Mesh::CreateCylinder(8, 2); }, {18}, {16}, {-1, -1, -1}, {1, 1, 1}, false},
      {"cylinder8", [] { return Mesh::CreateCylinder(8, 1); }, {18, 16}, {16, 12}, {-1, -1, -1}, {1, 1, 1}, true},
      {"cone3", [] { return Mesh::CreateCone(3, 1); }, {7, 4}, {3, 2}, {-0.866f, -1, -0.5f}, {0.866f, 1, 1}, true},
      {"cone8open", [] { return Mesh::CreateCone(8, 0); }, {17}, {8}, {-1, -1, -1}, {1, 1, 1}, false},
      {"cone8", [] { return Mesh::CreateCone(8, 1); }, {17, 9}, {8, 7}, {-1, -1, -1}, {1, 1, 1}, true},
  };
}

TEST_F(PrimitivesTest, CountsBoundsAndWinding) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    Mesh* m = shape.make();
    ASSERT_NE(m, nullptr);
    // A freshly created mesh is marked for both a bounds and a collision-tree rebuild, unlike the
    // bare mesh in the last test.
    EXPECT_EQ(m->class_name, "Mesh");
    EXPECT_EQ(m->reset_bounds, 1);
    EXPECT_EQ(m->reset_col_tree, 1);
    // ASSERT rather than EXPECT, because the loop below indexes the expectation vectors by surface
    // number.
    ASSERT_EQ(m->CountSurfaces(), static_cast<int>(shape.verts.size()));
    // Surfaces are numbered from 1, so the expectation index is n-1.
    for (int n = 1; n <= m->CountSurfaces(); ++n) {
      EXPECT_EQ(m->GetSurface(n)->no_verts, shape.verts[n - 1]) << "surface " << n;
      EXPECT_EQ(m->GetSurface(n)->no_tris, shape.tris[n - 1]) << "surface " << n;
    }
    // The min/max fields are read only after GetBounds has filled them.
    m->GetBounds();
    const float lo[3] = {m->min_x, m->min_y, m->min_z}, hi[3] = {m->max_x, m->max_y, m->max_z};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lo[k], shape.lo[k], 1e-3) << "axis " << k;
      EXPECT_NEAR(hi[k], shape.hi[k], 1e-3) << "axis " << k;
    }
    // Winding: each face's normal (from the corners as added) agrees with
    // its vertex normals and, for closed shapes, looks away from the centre.
    for (Surface* s : m->surf_list) {
      for (int t = 0; t < s->no_tris; ++t) {
        const float fn[3] = {s->TriangleNX(t), s->TriangleNY(t), s->TriangleNZ(t)};
        const float area = std::sqrt(fn[0] * fn[0] + fn[1] * fn[1] + fn[2] * fn[2]);
        // Skipping near-zero face normals keeps degenerate triangles from failing both sign checks
        // below.
        if (area < 1e-6f) continue;  // the cone base's closing triangle has none
        // Corner positions and vertex normals are summed, not averaged; dividing by 3 would not
        // change the sign of either dot product.
        float centre[3] = {0, 0, 0}, vn[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) {
          const int v = s->TriangleVertex(t, c);
          // A corner beyond no_verts would make the reads below meaningless, so the test stops at
          // once.
          ASSERT_LT(v, s->no_verts);
          centre[0] += s->VertexX(v);
          centre[1] += s->VertexY(v);
          centre[2] += s->VertexZ(v);
          vn[0] += s->VertexNX(v);
          vn[1] += s->VertexNY(v);
          vn[2] += s->VertexNZ(v);
        }
        // A positive dot means the face normal from the corner order lies on the same side as the
        // sum of the corner normals.
        EXPECT_GT(fn[0] * vn[0] + fn[1] * vn[1] + fn[2] * vn[2], 0.0f) << "triangle " << t;
        if (shape.closed) {
          // The shapes are centred on the origin, so a positive dot with the corner sum means the
          // face looks away from the centre.
          EXPECT_GT(fn[0] * centre[0] + fn[1] * centre[1] + fn[2] * centre[2], 0.0f) << "triangle " << t;
        }
      }
    }
  }
}

// Checks exact values stored by the quad, the plane and the cube constructors.
TEST_F(PrimitivesTest, FlatShapesKeepTheirListedNormalsAndCoordinates) {
  Mesh* quad = Mesh::CreateQuad();
  Surface* q = quad->GetSurface(1);
  const float quv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int v = 0; v < 4; ++v) {
    // Every quad vertex faces -z.
    EXPECT_EQ(q->VertexNZ(v), -1.0f);
    EXPECT_EQ(q->VertexU(v), quv[v][0]);
    EXPECT_EQ(q->VertexV(v), quv[v][1]);
    EXPECT_EQ(q->VertexU(v, 1), 0.0f);  // set 1 not written
  }
  EXPECT_EQ(q->VertexX(3), 1.0f);
  EXPECT_EQ(q->VertexY(3), -1.0f);

  // A plane built with 3 still has four corners, all facing +y, and vertex 1 sits at the far z
  // edge.
  Surface* p = Mesh::CreatePlane(3)->GetSurface(1);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(p->VertexNY(v), 1.0f);
  EXPECT_EQ(p->VertexZ(1), 50000.0f);

  // The cube's 24 vertices are four per face, each with its face's axis normal; the side faces'
  // vertices are not consecutive indices.
  Surface* c = Mesh::CreateCube()->GetSurface(1);
  struct Face {
    std::vector<int> verts;
    float n[3];
  };
  for (const Face& f : {Face{{0, 1, 2, 3}, {0, 0, -1}}, Face{{4, 5, 6, 7}, {0, 0, 1}},
                        Face{{9, 10, 13, 14}, {0, 1, 0}}, Face{{8, 11, 12, 15}, {0, -1, 0}},
                        Face{{18, 19, 22, 23}, {1, 0, 0}}, Face{{16, 17, 20, 21}, {-1, 0, 0}}}) {
    for (int v : f.verts) {
      EXPECT_EQ(c->VertexNX(v), f.n[0]) << v;
      EXPECT_EQ(c->VertexNY(v), f.n[1]) << v;
      EXPECT_EQ(c->VertexNZ(v), f.n[2]) << v;
    }
  }
  // Both texture sets carry the same coordinates.
  for (int v = 0; v < 24; ++v) {
    EXPECT_EQ(c->VertexU(v, 0), c->VertexU(v, 1));
    EXPECT_EQ(c->VertexV(v, 0), c->VertexV(v, 1));
  }
  EXPECT_EQ(c->VertexU(12), 0.0f);
  EXPECT_EQ(c->VertexV(13), 1.0f);
}

TEST_F(PrimitivesTest, SmoothNormalsOfACubeAndOfASphere) {
  // A cube smoothed: the three faces at a corner share one normal (faces
  // count once per triangle, unweighted), pointing out into the corner's
  // octant; the hard edges are gone.
  Mesh* cube = Mesh::CreateCube();
  // Smoothing joins vertices by position, which removes the per-face normals checked in the
  // previous test.
  cube->UpdateNormals();
  Surface* c = cube->GetSurface(1);
  for (int v = 0; v < 24; ++v) {
    const float p[3] = {c->VertexX(v), c->VertexY(v), c->VertexZ(v)};
    const float n[3] = {c->VertexNX(v), c->VertexNY(v), c->VertexNZ(v)};
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6) << v;
    // A corner can touch one or two triangles of each face, so the components need not be equal;
    // 0.4 is looser than the even split 1/√3 ≈ 0.577.
    for (int k = 0; k < 3; ++k) EXPECT_GT(n[k] * p[k], 0.4f) << v << " axis " << k;
    for (int w = 0; w < 24; ++w) {
      // Positions are compared exactly, so every copy of a corner must end with bit-identical
      // normals.
      if (c->VertexX(w) != p[0] || c->VertexY(w) != p[1] || c->VertexZ(w) != p[2]) continue;
      EXPECT_EQ(c->VertexNX(w), n[0]);
      EXPECT_EQ(c->VertexNY(w), n[1]);
      EXPECT_EQ(c->VertexNZ(w), n[2]);
    }
  }
  // A sphere: every normal points along its position, the poles straight up and down.
  Mesh* sphere = Mesh::CreateSphere(16);
  Surface* s = sphere->GetSurface(1);
  for (int v = 0; v < s->no_verts; ++v) {
    const float dot = s->VertexX(v) * s->VertexNX(v) + s->VertexY(v) * s->VertexNY(v) + s->VertexZ(v) * s->VertexNZ(v);
    // Points lie on the unit radius, so the dot is the cosine between normal and position; above
    // 0.995 means nearly parallel.
    EXPECT_GT(dot, 0.995f) << v;
  }
  // Vertex 0 is the top pole and vertex 1 the bottom pole.
  EXPECT_NEAR(s->VertexNY(0), 1.0f, 1e-6);
  EXPECT_NEAR(s->VertexNY(1), -1.0f, 1e-6);
  // A cylinder: the side is smooth and horizontal, the caps flat, the rim a hard edge.
  Mesh* cyl = Mesh::CreateCylinder(12, 1);
  // Surface 1 is the side and surface 2 holds both caps.
  Surface* side = cyl->GetSurface(1);
  Surface* caps = cyl->GetSurface(2);
  for (int v = 0; v < side->no_verts; ++v) {
    EXPECT_NEAR(side->VertexNY(v), 0.0f, 1e-6);
    // Within the segment the vertex borders (faces count unweighted).
    EXPECT_GT(side->VertexNX(v) * side->VertexX(v) + side->VertexNZ(v) * side->VertexZ(v), 0.98f);
  }
  // The caps lie at y = 1 and y = -1, so a flat cap's normal y equals its vertex y: (0,1,0) on
  // top, (0,-1,0) below.
  for (int v = 0; v < caps->no_verts; ++v) EXPECT_NEAR(caps->VertexNY(v), caps->VertexY(v), 1e-6);
}

// 2 and 101 sit just outside the accepted range 3 to 100, and 100 itself is accepted.
TEST_F(PrimitivesTest, SegmentCountsOutsideThreeToAHundredMakeNothing) {
  const size_t listed = Entity::entity_list.size();
  for (int n : {-1, 0, 2, 101, 1000}) {
    EXPECT_EQ(Mesh::CreateSphere(n), nullptr) << n;
    EXPECT_EQ(Mesh::CreateCylinder(n, 1), nullptr) << n;
    EXPECT_EQ(Mesh::CreateCone(n, 1), nullptr) << n;
  }
  // A refused shape leaves no half-built entity in the global list.
  EXPECT_EQ(Entity::entity_list.size(), listed);
  EXPECT_NE(Mesh::CreateCylinder(100, 1), nullptr);
}

// n=90 needs 8·8100-360 = 64440 vertices, which fits one surface; n=91 needs 66248-364 = 65884,
// which exceeds 65536, so it is split.
TEST_F(PrimitivesTest, LargeSpheresStayWithinSixteenBitCorners) {
  struct Case {
    int n, surfaces;
  };
  for (const Case& c : {Case{90, 1}, Case{91, 2}, Case{100, 2}}) {
    SCOPED_TRACE(c.n);
    Mesh* m = Mesh::CreateSphere(c.n);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CountSurfaces(), c.surfaces);
    int verts = 0, tris = 0;
    for (Surface* s : m->surf_list) {
      // No surface may hold more vertices than sixteen-bit corners can index.
      EXPECT_LE(s->no_verts, 65536);
      verts += s->no_verts;
      tris += s->no_tris;
      for (int t = 0; t < s->no_tris; ++t)
        for (int k = 0; k < 3; ++k) ASSERT_LT(s->TriangleVertex(t, k), s->no_verts);
      // Smoothed across the split: normals follow the positions everywhere.
      for (int v = 0; v < s->no_verts; v += 97) {
        const float dot =
            s->VertexX(v) * s->VertexNX(v) + s->VertexY(v) * s->VertexNY(v) + s->VertexZ(v) * s->VertexNZ(v);
        EXPECT_GT(dot, 0.999f);
      }
    }
    // The totals across all surfaces still match the single-surface formulas, so the split neither
    // duplicates nor drops vertices.
    EXPECT_EQ(verts, 8 * c.n * c.n - 4 * c.n);
    EXPECT_EQ(tris, 4 * c.n * (c.n - 1));
  }
}

TEST_F(PrimitivesTest, CreationPlacesTheMeshInTheScene) {
  Mesh* top = Mesh::CreateCube();
  // With no parent, the mesh becomes a child of the global root and is listed in entity_list.
  EXPECT_EQ(top->GetParent(), nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.Contains(top));
  EXPECT_TRUE(Entity::entity_list.Contains(top));

  Pivot* parent = Pivot::CreatePivot();
  parent->PositionEntity(0, 5, 0);
  Mesh* child = Mesh::CreateSphere(8, parent);
  EXPECT_EQ(child->GetParent(), parent);
  // The child's matrix row 3 holds the translation, which takes the parent's y of 5; EntityY(1)
  // reads the same value globally.
  EXPECT_FLOAT_EQ(child->mat.grid[3][1], 5.0f);
  EXPECT_FLOAT_EQ(child->EntityY(1), 5.0f);

  // A bare mesh has no class name, is not listed, has no surfaces, and is marked for a bounds
  // rebuild but not a collision-tree rebuild.
  Mesh* bare = Bare();
  EXPECT_TRUE(bare->class_name.empty());
  EXPECT_FALSE(Entity::entity_list.Contains(bare));
  EXPECT_EQ(bare->CountSurfaces(), 0);
  EXPECT_EQ(bare->reset_bounds, 1);
  EXPECT_EQ(bare->reset_col_tree, 0);
}

}  // namespace
