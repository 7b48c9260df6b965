/*
 * Exercises Mesh: surface numbering, lazily recomputed bounds, in-place geometry edits, merging by
 * brush under a 16-bit corner limit, alpha marking, collision trees, light baking, skinning,
 * shared surfaces, painting, collapsing hierarchies and choosing a model reader. Edits only raise
 * the flags reset_bounds, reset_col_tree and reset_vbo. Queries such as MeshWidth, GetBounds or
 * TreeCheck then recompute from the vertices and clear them. So a bounds field read straight after
 * an edit still holds the old value, and several tests clear a flag first so that the value
 * checked is only what the call under test wrote.
 */
#include "engine/geometry/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/formats/model_readers.h"
#include "engine/geometry/col_tree.h"
#include "engine/material/texture.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

using geotest::AddTris;
using geotest::BoxMesh;

// Adds nothing of its own; setup and teardown come from geotest::GeometryTest.
class MeshTest : public geotest::GeometryTest {};

// GetSurface counts from 1, so with two surfaces the numbers 0 and 3 both give nullptr, and
// creating a surface raises both mesh reset flags.
TEST_F(MeshTest, SurfacesAreNumberedFromOne) {
  Mesh* m = Mesh::CreateMesh();
  Surface* a = m->CreateSurface();
  Surface* b = m->CreateSurface();
  EXPECT_EQ(m->CountSurfaces(), 2);
  EXPECT_EQ(m->GetSurface(1), a);
  EXPECT_EQ(m->GetSurface(2), b);
  EXPECT_EQ(m->GetSurface(0), nullptr);
  EXPECT_EQ(m->GetSurface(3), nullptr);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_EQ(m->reset_col_tree, 1);
  // A count that claims more than the list holds walks no further.
  m->no_surfs = 5;
  // The lookup stops at the end of the list itself, not at no_surfs, so the inflated count of 5
  // still gives nullptr for number 3.
  EXPECT_EQ(m->GetSurface(3), nullptr);
  // ScaleMesh also runs under the inflated count; nothing is checked, only that it returns.
  m->ScaleMesh(2, 2, 2);
  // The true count is restored so the brush part below starts from two surfaces.
  m->no_surfs = 2;

  // A surface made with a brush gets a listed copy of it.
  Brush* red = Brush::CreateBrush(255, 0, 0);
  // The size is noted first so the surface's brush copy shows up as exactly one more entry.
  const size_t listed = Brush::brush_list.size();
  Surface* c = m->CreateSurface(red);
  // The surface holds its own brush object, distinct from red but equal to it under
  // CompareBrushes.
  EXPECT_NE(c->brush, red);
  EXPECT_EQ(Brush::CompareBrushes(c->brush, red), 1);
  EXPECT_EQ(Brush::brush_list.size(), listed + 1);
}

TEST_F(MeshTest, BoundsAreRecomputedWhenAsked) {
  Mesh* m = BoxMesh(Mesh::CreateMesh(), -1, -2, -3, 1, 2, 3);
  EXPECT_FLOAT_EQ(m->MeshWidth(), 2.0f);
  EXPECT_FLOAT_EQ(m->MeshHeight(), 4.0f);
  EXPECT_FLOAT_EQ(m->MeshDepth(), 6.0f);
  EXPECT_FLOAT_EQ(m->min_z, -3.0f);  // caller's frame
  // The radius uses the largest half-extent on every axis: the box reaches 3 on z, so it is sqrt(3
  // * 3 * 3) = sqrt(27), about 5.196, not the corner length sqrt(14).
  EXPECT_NEAR(m->cull_radius, std::sqrt(27.0f), 1e-5);
  EXPECT_EQ(m->reset_bounds, 0);

  // Doubling x only raises reset_bounds; max_x keeps 1 until MeshWidth recomputes it to 2.
  m->ScaleMesh(2, 1, 1);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_FLOAT_EQ(m->max_x, 1.0f);  // not before the query
  EXPECT_FLOAT_EQ(m->MeshWidth(), 4.0f);
  EXPECT_FLOAT_EQ(m->max_x, 2.0f);

  m->cull_radius = -5.0f;  // fixed by the application
  // Moving by 1 on z leaves the depth at 6 and shifts max_z from 3 to 4, while the negative
  // cull_radius set above survives the recompute.
  m->PositionMesh(0, 0, 1);
  EXPECT_FLOAT_EQ(m->MeshDepth(), 6.0f);
  EXPECT_FLOAT_EQ(m->max_z, 4.0f);
  EXPECT_FLOAT_EQ(m->cull_radius, -5.0f);

  // With no vertices the minimum stays at its start value of 1e9, so the radius becomes 1e9 *
  // sqrt(3), which rounds to 1732050816 as a float.
  Mesh* empty = Mesh::CreateMesh();
  empty->GetBounds();
  EXPECT_FLOAT_EQ(empty->cull_radius, 1732050816.0f);
  EXPECT_FLOAT_EQ(empty->min_x, 1e9f);
}

// Box 3..5 by 3..7 by 3..11 is 2 x 4 x 8. Uniform fit divides by 8, giving sizes 0.25, 0.5 and 1
// centred in 0..1, so x spans 0.375..0.625. Non-uniform stretches each axis to 0..1.
TEST_F(MeshTest, FitMeshPlacesTheBox) {
  struct Case {
    int uniform;
    float lo[3], hi[3];
  };
  for (const Case& c : {Case{1, {0.375f, 0.25f, 0}, {0.625f, 0.75f, 1}}, Case{0, {0, 0, 0}, {1, 1, 1}}}) {
    SCOPED_TRACE(c.uniform);
    Mesh* m = BoxMesh(Mesh::CreateMesh(), 3, 3, 3, 5, 7, 11);  // 2 x 4 x 8
    Surface* s = m->GetSurface(1);
    // Unit normals (1, 1, 1) make each normal component equal the factor applied to its axis.
    for (int v = 0; v < s->no_verts; ++v) s->VertexNormal(v, 1, 1, 1);
    // Cleared so the 5 checked below is only what FitMesh writes.
    s->reset_vbo = 0;
    m->FitMesh(0, 0, 0, 1, 1, 1, c.uniform);
    EXPECT_EQ(s->reset_vbo, 5);
    EXPECT_EQ(m->reset_col_tree, 1);
    m->GetBounds();
    EXPECT_NEAR(m->min_x, c.lo[0], 1e-6);
    EXPECT_NEAR(m->min_y, c.lo[1], 1e-6);
    EXPECT_NEAR(m->min_z, c.lo[2], 1e-6);
    EXPECT_NEAR(m->max_x, c.hi[0], 1e-6);
    EXPECT_NEAR(m->max_y, c.hi[1], 1e-6);
    EXPECT_NEAR(m->max_z, c.hi[2], 1e-6);
    // Normals scale by old extent / new size, unnormalised.
    const float nx = c.uniform == 1 ? 8.0f : 2.0f;
    EXPECT_NEAR(s->VertexNX(0), nx, 1e-5);
    EXPECT_NEAR(s->VertexNZ(0), 8.0f, 1e-5);
  }
}

// A mesh flat at y = 2 has zero height: fitting it to the box at (-1, 5, -1) of size 2 sends y to
// 5, and the 0..4 spans on x and z to -1..1.
TEST_F(MeshTest, FitMeshOnAFlatMeshPutsItAtTheCorner) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  AddTris(s, {{0, 2, 0}, {4, 2, 0}, {4, 2, 4}}, {{0, 1, 2}});
  for (int v = 0; v < 3; ++v) s->VertexNormal(v, 0, 1, 0);
  m->FitMesh(-1, 5, -1, 2, 2, 2, 0);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(s->VertexY(v), 5.0f);
    // The normal keeps pointing up rather than vanishing.
    EXPECT_FLOAT_EQ(s->VertexNY(v), 1.0f);
  }
  EXPECT_FLOAT_EQ(s->VertexX(1), 1.0f);
  EXPECT_FLOAT_EQ(s->VertexZ(2), 1.0f);
}

// Flipping reverses each triangle's corner order, so (0, 1, 2) reads (2, 1, 0), negates vertex and
// triangle normals, and sets reset_vbo to 0x14.
TEST_F(MeshTest, FlipMeshReversesWindingAndNormals) {
  Mesh* m = Mesh::CreateCube();
  Surface* s = m->GetSurface(1);
  const float nz0 = s->VertexNZ(0);
  const float tnz = s->TriangleNZ(0);
  // Both flags are cleared so the checks see only what FlipMesh sets.
  m->reset_col_tree = 0;
  s->reset_vbo = 0;
  m->FlipMesh();
  EXPECT_EQ(s->reset_vbo, 0x14);
  EXPECT_EQ(m->reset_col_tree, 1);
  EXPECT_EQ(s->TriangleVertex(0, 0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 1), 1);
  EXPECT_EQ(s->TriangleVertex(0, 2), 0);
  EXPECT_FLOAT_EQ(s->VertexNZ(0), -nz0);
  EXPECT_FLOAT_EQ(s->TriangleNZ(0), -tnz);
}

TEST_F(MeshTest, RotateAndTransformMoveVerticesAndNormals) {
  Mesh* m = Mesh::CreateQuad();
  Surface* s = m->GetSurface(1);
  s->reset_vbo = 0;
  m->RotateMesh(0, 90, 0);  // yaw 90: +x goes to +z, -z to +x
  // Rotation writes the same reset_vbo value as FitMesh.
  EXPECT_EQ(s->reset_vbo, 5);
  // Vertex 2 (1, 1, 0) -> (0, 1, 1) in the caller's frame; normal (0, 0, -1) -> (1, 0, 0).
  EXPECT_NEAR(s->VertexX(2), 0.0f, 1e-6);
  EXPECT_NEAR(s->VertexZ(2), 1.0f, 1e-6);
  EXPECT_NEAR(s->VertexNX(2), 1.0f, 1e-6);
  EXPECT_NEAR(s->VertexNZ(2), 0.0f, 1e-6);

  // Only the translation row is set; the normal check below shows the rest leaves directions
  // unchanged.
  Matrix t;
  t.grid[3][0] = 10;  // translation row
  t.grid[3][2] = -4;  // stored z: caller's z + 4
  // Vertex 2 has caller's z 1, stored as -1; adding -4 gives -5, which reads back as 5.
  m->TransformMesh(t);
  EXPECT_NEAR(s->VertexX(2), 10.0f, 1e-5);
  EXPECT_NEAR(s->VertexZ(2), 5.0f, 1e-5);
  EXPECT_NEAR(s->VertexNX(2), 1.0f, 1e-6);  // normals take no translation
  EXPECT_EQ(m->reset_bounds, 1);
}

// Cubes with equal brushes land in one surface: 24 + 24 vertices and 12 + 12 triangles, with
// reset_vbo at -1.
TEST_F(MeshTest, AddMeshMergesByBrush) {
  Mesh* dest = Mesh::CreateMesh();
  Mesh* a = Mesh::CreateCube();
  Mesh* b = Mesh::CreateCube();
  a->AddMesh(dest);
  b->AddMesh(dest);
  ASSERT_EQ(dest->CountSurfaces(), 1);
  Surface* s = dest->GetSurface(1);
  EXPECT_EQ(s->no_verts, 48);
  EXPECT_EQ(s->no_tris, 24);
  EXPECT_EQ(s->reset_vbo, -1);
  // The second cube's corners are offset by the first cube's vertices.
  EXPECT_EQ(s->TriangleVertex(12, 0), 24);
  // Vertex 25 is the second cube's vertex 1, whose normal points along -z.
  EXPECT_FLOAT_EQ(s->VertexNZ(25), -1.0f);
  // The second texture coordinate set is copied too: vertex 30 is the second cube's vertex 6.
  EXPECT_FLOAT_EQ(s->VertexU(30, 1), a->GetSurface(1)->VertexU(6, 1));
  EXPECT_EQ(a->GetSurface(1)->no_verts, 24);  // the source is unchanged

  Mesh* dest2 = Mesh::CreateMesh();
  // Changing b's red makes the brushes differ, so the second cube gets a surface of its own that
  // carries b's colour.
  b->GetSurface(1)->brush->red = 0.5f;
  a->AddMesh(dest2);
  b->AddMesh(dest2);
  ASSERT_EQ(dest2->CountSurfaces(), 2);
  EXPECT_FLOAT_EQ(dest2->GetSurface(2)->brush->red, 0.5f);
  EXPECT_EQ(dest2->reset_bounds, 1);
}

// The mesh's own surface is read while it grows, yet the result holds exactly two copies and the
// call returns.
TEST_F(MeshTest, AddMeshIntoItselfDoublesAndEnds) {
  Mesh* m = Mesh::CreateCube();
  m->AddMesh(m);
  ASSERT_EQ(m->CountSurfaces(), 1);
  EXPECT_EQ(m->GetSurface(1)->no_verts, 48);
  EXPECT_EQ(m->GetSurface(1)->no_tris, 24);
}

// Appends src to dst one vertex and one triangle at a time through the
// surface's own calls: what merging is to give.
void AppendByCalls(Surface& dst, const Surface& src) {
  // k is the count before appending; every source corner is shifted by it.
  const int k = dst.no_verts;
  for (int v = 0; v < src.no_verts; ++v) {
    // Texture coordinates passed here are zero and overwritten below for both sets, so the order
    // of calls matches what a merge must give.
    const int i = dst.AddVertex(src.VertexX(v), src.VertexY(v), src.VertexZ(v), 0.0f, 0.0f);
    dst.VertexColor(i, src.VertexRed(v), src.VertexGreen(v), src.VertexBlue(v), src.VertexAlpha(v));
    dst.VertexNormal(i, src.VertexNX(v), src.VertexNY(v), src.VertexNZ(v));
    dst.VertexTexCoords(i, src.VertexU(v, 0), src.VertexV(v, 0), 0.0f, 0);
    dst.VertexTexCoords(i, src.VertexU(v, 1), src.VertexV(v, 1), 0.0f, 1);
  }
  for (int t = 0; t < src.no_tris; ++t)
    dst.AddTriangle(src.TriangleVertex(t, 0) + k, src.TriangleVertex(t, 1) + k,
                    src.TriangleVertex(t, 2) + k);
}

TEST_F(MeshTest, MergingGivesWhatVertexAndTriangleCallsGive) {
  // Colours that do not survive * 255 / 255 exactly, a negative zero, a
  // normals array cut short, and a corner that moved past 16 bits is refused.
  Mesh* src = Mesh::CreateMesh();
  Surface* s = src->CreateSurface();
  for (int i = 0; i < 7; ++i) {
    s->AddVertex(0.1f * static_cast<float>(i), -0.0f, i == 3 ? -0.0f : 0.3f * static_cast<float>(i));
    s->VertexColor(i, 0.7f * static_cast<float>(i), 33.3f, 254.9f, 0.123f);
    s->VertexNormal(i, 0.5f, -0.25f, static_cast<float>(i));
    s->VertexTexCoords(i, 0.2f, 0.9f, 0.0f, 0);
    s->VertexTexCoords(i, 1.5f, -2.5f, 0.0f, 1);
  }
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(6, 5, 4);
  // Normals are cut to 5 of the 7 vertices.
  s->vert_norm.resize(5 * 3);
  // Entry 3 is the first corner of the second triangle (6, 5, 4).
  s->tris[3] = 65530;  // past 16 bits once moved by the ten vertices below

  Mesh* dest = Mesh::CreateMesh();
  Surface* d = dest->CreateSurface();
  // A standalone surface, outside any mesh, built only through its own calls.
  Surface expect;
  for (Surface* t : {d, &expect})
    for (int i = 0; i < 10; ++i) t->AddVertex(static_cast<float>(i), 1, 2);
  src->AddMesh(dest);
  AppendByCalls(expect, *s);

  ASSERT_EQ(dest->CountSurfaces(), 1);
  EXPECT_EQ(d->no_verts, expect.no_verts);
  EXPECT_EQ(d->no_tris, expect.no_tris);
  // Only the first triangle survives: 65530 + 10 = 65540 exceeds 65535, and the call-built surface
  // refuses it too.
  EXPECT_EQ(d->no_tris, 1);
  EXPECT_EQ(d->vert_array_size, expect.vert_array_size);
  EXPECT_EQ(d->tri_array_size, expect.tri_array_size);
  // Compared bit for bit, so -0.0 against 0.0 or a colour changed by rounding fails.
  auto same_bits = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  };
  EXPECT_TRUE(same_bits(d->vert_coords, expect.vert_coords));
  EXPECT_TRUE(same_bits(d->vert_norm, expect.vert_norm));
  EXPECT_TRUE(same_bits(d->vert_col, expect.vert_col));
  EXPECT_TRUE(same_bits(d->vert_tex_coords0, expect.vert_tex_coords0));
  EXPECT_TRUE(same_bits(d->vert_tex_coords1, expect.vert_tex_coords1));
  EXPECT_EQ(d->tris, expect.tris);
}

// 40000 + 40000 vertices exceed what 16-bit corners address, so the second copy opens a second
// surface with its corners unshifted.
TEST_F(MeshTest, MergesContinueInANewSurfaceAtTheSixteenBitLimit) {
  // 40000 vertices twice do not fit one surface of 16-bit corners.
  Mesh* src = Mesh::CreateMesh();
  Surface* big = src->CreateSurface();
  for (int i = 0; i < 40000; ++i) big->AddVertex(float(i), 0, 0);
  big->AddTriangle(0, 39998, 39999);
  Mesh* dest = Mesh::CreateMesh();
  src->AddMesh(dest);
  src->AddMesh(dest);
  ASSERT_EQ(dest->CountSurfaces(), 2);
  for (int n = 1; n <= 2; ++n) {
    Surface* s = dest->GetSurface(n);
    EXPECT_EQ(s->no_verts, 40000);
    EXPECT_EQ(s->TriangleVertex(0, 2), 39999);
    EXPECT_FLOAT_EQ(s->VertexX(s->TriangleVertex(0, 2)), 39999.0f);
  }
  // Smaller pieces keep filling the first surface that has room.
  Mesh* small = Mesh::CreateCube();
  small->AddMesh(dest);
  EXPECT_EQ(dest->CountSurfaces(), 2);
  EXPECT_EQ(dest->GetSurface(1)->no_verts, 40024);
}

// A surface whose brush alpha is below 1 marks itself and every later surface, but not earlier
// ones; fx 32 marks only its own surface.
TEST_F(MeshTest, AlphaMarksTransparentSurfacesAndThoseAfter) {
  Mesh* m = Mesh::CreateMesh();
  for (int i = 0; i < 3; ++i) m->CreateSurface();
  m->GetSurface(2)->brush->alpha = 0.5f;
  EXPECT_EQ(m->Alpha(), 1);
  EXPECT_EQ(m->GetSurface(1)->alpha_enable, 0);
  EXPECT_EQ(m->GetSurface(2)->alpha_enable, 1);
  EXPECT_EQ(m->GetSurface(3)->alpha_enable, 1);

  m->GetSurface(2)->brush->alpha = 1.0f;
  m->GetSurface(3)->brush->fx = 32;  // forced alpha pass
  EXPECT_EQ(m->Alpha(), 1);
  EXPECT_EQ(m->GetSurface(2)->alpha_enable, 0);
  EXPECT_EQ(m->GetSurface(3)->alpha_enable, 1);

  // A first layer that replaces the colour (combine mode 0) hides the
  // transparency; any other combine mode keeps it.
  Texture* tex = new Texture();
  Brush* third = m->GetSurface(3)->brush;
  third->tex[0] = tex;
  third->no_texs = 1;
  // With one texture layer in combine mode 0, Alpha reports 0 despite fx 32; mode 2 reports 1.
  tex->blend = 0;
  EXPECT_EQ(m->Alpha(), 0);
  tex->blend = 2;
  EXPECT_EQ(m->Alpha(), 1);
  third->tex[0] = nullptr;
  third->no_texs = 0;
  delete tex;

  m->GetSurface(3)->brush->fx = 0;
  EXPECT_EQ(m->Alpha(), 0);
  m->brush.blend = 3;  // the entity adds: everything blends
  EXPECT_EQ(m->Alpha(), 1);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(m->GetSurface(n)->alpha_enable, 1);
}

// TreeCheck gathers the non-empty surfaces into one tree: 2 triangles and 6 vertices. Each
// triangle keeps its surface's number (3 here), and its corners are offset by the vertices before
// it, so corner 2 of c becomes 5.
TEST_F(MeshTest, TreeCheckBuildsOnceAndInTheCallersFrame) {
  Mesh* m = Mesh::CreateMesh();
  Surface* a = m->CreateSurface();
  AddTris(a, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}});
  m->CreateSurface();  // empty: skipped without advancing the numbering
  Surface* c = m->CreateSurface();
  AddTris(c, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{2, 1, 0}});
  m->TreeCheck();
  ASSERT_TRUE(m->col_tree);
  ColTree* first = m->col_tree.get();
  EXPECT_EQ(m->reset_col_tree, 0);
  ASSERT_EQ(first->CountTriangles(), 2);
  ASSERT_EQ(first->CountVertices(), 6);
  EXPECT_FLOAT_EQ(first->vertices[2], 1.0f);  // z as given
  EXPECT_EQ(first->triangles[0].v[1], 1);     // corners as added
  EXPECT_EQ(first->triangles[1].surface, 3);
  EXPECT_EQ(first->triangles[1].v[0], 5);     // numbered across surfaces
  EXPECT_EQ(first->triangles[1].index, 0);

  // No edit has raised reset_col_tree, so the same tree object is kept.
  m->TreeCheck();
  EXPECT_EQ(m->col_tree.get(), first);  // no edit: no rebuild
  // Moving raises reset_col_tree, so the next check rebuilds and vertex 0's x reads 1.
  m->PositionMesh(1, 0, 0);
  m->TreeCheck();
  EXPECT_FLOAT_EQ(m->col_tree->vertices[0], 1.0f);
}

// The sphere spreads over several surfaces, and the tree numbers its vertices past 65535 without
// wrapping.
TEST_F(MeshTest, CollisionTreeNumbersPastSixteenBits) {
  Mesh* m = Mesh::CreateSphere(95);  // more vertices than one surface holds
  ASSERT_NE(m, nullptr);
  m->TreeCheck();
  const ColTree& tree = *m->col_tree;
  int total_tris = 0;
  for (Surface* s : m->surf_list) total_tris += s->no_tris;
  EXPECT_EQ(tree.CountTriangles(), total_tris);
  const ColTriangle& last = tree.triangles.back();
  EXPECT_GT(last.v[0], 65535);
  // The last triangle's corners are unit-sphere points.
  const float* p = &tree.vertices[last.v[0] * size_t{3}];
  EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-4);
}

// Light red 255 at (0, 0, 5) with range 10 shines on vertices at the origin. A vertex facing it
// gains cos 0 * 10 / 5 = 2 in red and takes the brush alpha 0.75. Vertices facing away or lacking
// a normal keep their colour, and reset_vbo becomes 8.
TEST_F(MeshTest, LightMeshBakesAPointLight) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  AddTris(s, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
  s->VertexNormal(0, 0, 0, 1);   // faces the light at z = 5
  s->VertexNormal(1, 0, 0, -1);  // faces away
  s->brush->alpha = 0.75f;
  s->reset_vbo = 0;
  m->LightMesh(255, 0, 0, 10, 0, 0, 5);
  EXPECT_NEAR(s->vert_col[0], 3.0f, 1e-5);  // 1 + cos 0 * 10 / 5
  EXPECT_FLOAT_EQ(s->vert_col[1], 1.0f);
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0.75f);
  EXPECT_FLOAT_EQ(s->vert_col[4], 1.0f);  // facing away: unchanged
  EXPECT_FLOAT_EQ(s->VertexAlpha(1), 1.0f);
  EXPECT_FLOAT_EQ(s->vert_col[8], 1.0f);  // no normal: unchanged
  EXPECT_EQ(s->reset_vbo, 8);

  m->LightMesh(255, 0, 0, 0);  // range 0: every vertex gains 1 in red
  EXPECT_NEAR(s->vert_col[0], 4.0f, 1e-5);
  EXPECT_NEAR(s->vert_col[4], 2.0f, 1e-6);
  // After this call vertex 0's alpha reads 1 again, though the brush alpha is still 0.75.
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 1.0f);
}

// Arguments are surface number, vertex, then bone and weight pairs; the arrays are filled by hand
// so writes can be checked against their sizes.
TEST_F(MeshTest, SkinMeshWritesOnlyWhatTheArraysHold) {
  Mesh* m = Mesh::CreateMesh();
  m->SkinMesh(1, 0, 1, 1.0f);  // no animated surfaces: nothing happens
  Surface* anim = Mesh::NewSurface();
  m->AttachAnimSurface(anim);
  for (auto* a : {&anim->vert_bone1_no, &anim->vert_bone2_no, &anim->vert_bone3_no, &anim->vert_bone4_no})
    a->assign(3, 0);
  for (auto* a : {&anim->vert_weight1, &anim->vert_weight2, &anim->vert_weight3, &anim->vert_weight4})
    a->assign(3, 0.0f);
  m->SkinMesh(5, 2, 7, 0.25f, 8, 0.75f);  // past the end: the last surface
  EXPECT_EQ(anim->vert_bone1_no[2], 7);
  EXPECT_EQ(anim->vert_bone2_no[2], 8);
  EXPECT_FLOAT_EQ(anim->vert_weight2[2], 0.75f);
  // Vertex 3 and vertex -1 lie outside the three-entry arrays; neither writes nor grows them.
  m->SkinMesh(1, 3, 9, 1.0f);  // a vertex the arrays do not hold
  m->SkinMesh(1, -1, 9, 1.0f);
  EXPECT_EQ(anim->vert_bone1_no.size(), 3u);
  for (int b : anim->vert_bone1_no) EXPECT_NE(b, 9);
}

// Both meshes hold the same surface and the same tree. Freeing either one leaves the other's
// surface, tree and shared_surf value readable and unchanged.
TEST_F(MeshTest, SharedSurfacesSurviveWhicheverMeshGoesFirst) {
  for (bool owner_first : {true, false}) {
    SCOPED_TRACE(owner_first);
    Mesh* owner = Mesh::CreateCube();
    Mesh* borrower = Mesh::CreateMesh();
    Surface* s = owner->GetSurface(1);
    borrower->AttachSurface(s);  // as an instance shares its source's surfaces
    borrower->shared_surf = 1;
    owner->shared_surf = 2;
    owner->TreeCheck();
    borrower->col_tree = owner->col_tree;
    (owner_first ? owner : borrower)->FreeEntity();
    Mesh* left = owner_first ? borrower : owner;
    // Still readable (the sanitizer reports any read of freed memory).
    EXPECT_FLOAT_EQ(left->surf_list.front()->VertexX(2), 1.0f);
    EXPECT_EQ(left->col_tree->CountTriangles(), 12);
    EXPECT_EQ(left->shared_surf, owner_first ? 1 : 2);
    left->FreeEntity();
  }
  // A repeat (no surfaces of its own by count) borrowing an owner's list.
  Mesh* owner = Mesh::CreateCube();
  Mesh* repeat = Mesh::CreateMesh();
  // A count of -1 makes CountSurfaces report -1, GetSurface return nullptr, and edits touch
  // nothing. Freeing the repeat leaves the owner's 24 vertices in place.
  repeat->no_surfs = -1;
  repeat->AttachSurface(owner->GetSurface(1));
  repeat->shared_surf = 1;
  EXPECT_EQ(repeat->CountSurfaces(), -1);
  EXPECT_EQ(repeat->GetSurface(1), nullptr);
  repeat->ScaleMesh(5, 5, 5);  // edits see no surfaces
  EXPECT_FLOAT_EQ(owner->GetSurface(1)->VertexX(2), 1.0f);
  repeat->FreeEntity();
  EXPECT_EQ(owner->GetSurface(1)->no_verts, 24);
}

TEST_F(MeshTest, ColourAndPaintReachEverySurface) {
  Mesh* m = Mesh::CreateCylinder(8, 1);
  Brush* b = Brush::CreateBrush(0, 255, 0);
  m->PaintMesh(b);
  m->MeshColor(255, 0, 0, 0.5f);
  m->MeshBlue(255);
  for (Surface* s : m->surf_list) {
    EXPECT_FLOAT_EQ(s->brush->green, 1.0f);
    EXPECT_EQ(Brush::CompareBrushes(s->brush, b), 1);
    EXPECT_FLOAT_EQ(s->VertexRed(s->no_verts - 1), 255.0f);
    EXPECT_FLOAT_EQ(s->VertexBlue(0), 255.0f);
    EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0.5f);
  }
  Shader* fake = reinterpret_cast<Shader*>(&b);  // only stored, never used
  m->ShadeMesh(fake);
  for (Surface* s : m->surf_list) EXPECT_EQ(s->ShaderMat, fake);
  // Reset so no surface keeps the fake pointer.
  m->ShadeMesh(nullptr);
}

// Both descendants, including the one under a middle pivot, go into one surface of the target in
// world space. The quad's 4 vertices come first, then the cube's 24, giving 28. The target is also
// the return value.
TEST_F(MeshTest, CollapseChildrenGathersMeshesInWorldSpace) {
  Pivot* root = Pivot::CreatePivot();
  Mesh* child = Mesh::CreateQuad(root);
  child->PositionEntity(0, 5, 0);
  Pivot* mid = Pivot::CreatePivot(root);
  Mesh* deep = Mesh::CreateCube(mid);
  deep->PositionEntity(10, 0, 0);
  Mesh* target = Mesh::CreateMesh();
  EXPECT_EQ(Mesh::CollapseChildren(root, target), target);
  ASSERT_EQ(target->CountSurfaces(), 1);
  Surface* s = target->GetSurface(1);
  EXPECT_EQ(s->no_verts, 28);
  EXPECT_FLOAT_EQ(s->VertexY(1), 6.0f);    // quad vertex (-1, 1, 0) moved up 5
  EXPECT_FLOAT_EQ(s->VertexX(4 + 2), 11.0f);  // cube vertex 2 (1, 1, -1) moved by 10
  EXPECT_FLOAT_EQ(s->VertexZ(4 + 2), -1.0f);
  // The children keep their geometry in world space.
  EXPECT_FLOAT_EQ(child->GetSurface(1)->VertexY(1), 6.0f);
}

// The match is exact and case-sensitive: ".3DS", a bare "ds", an empty name and an unknown ".x"
// all fall to the B3D reader.
TEST_F(MeshTest, ModelReaderIsChosenByTheExactExtension) {
  struct Case {
    const char* file;
    ModelReader reader;
  };
  for (const Case& c : {Case{"ship.3ds", ModelReader::k3DS}, Case{"ship.3DS", ModelReader::kB3D},
                        Case{"knight.md2", ModelReader::kMD2}, Case{"level.b3d", ModelReader::kB3D},
                        Case{"ds", ModelReader::kB3D}, Case{"", ModelReader::kB3D},
                        Case{"a.x", ModelReader::kB3D}}) {
    EXPECT_EQ(ModelReaders::ReaderFor(c.file), c.reader) << c.file;
  }
  // A missing file gives nullptr whichever reader its extension picks.
  EXPECT_EQ(Mesh::LoadAnimMesh("does/not/exist.b3d"), nullptr);
  EXPECT_EQ(Mesh::LoadAnimMesh("does/not/exist.md2"), nullptr);
}

}  // namespace
