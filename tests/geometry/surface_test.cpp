/*
 * Exercises the Surface store of vertices and triangles. The tests cover capacity growth by
 * doubling and the stored form, in which z is negated, triangle corners are kept in reverse and
 * colours are scaled down from 0..255. They also cover range checks on every index, the
 * equivalence of bulk adds to single adds and the reset_vbo dirty bits set by each edit. Further
 * tests cover colour and brush handling, copying, texture coordinates, and buffer upload without a
 * GL context. Smooth normals are checked bit for bit against ReferenceNormals, a straightforward
 * ordered-map grouping defined here.
 */
#include "engine/geometry/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

using geotest::AddTris;

// A named subclass of the shared geometry fixture, so these tests report under their own suite
// name.
class SurfaceTest : public geotest::GeometryTest {};

TEST_F(SurfaceTest, VerticesAndTrianglesGrowByDoublingAndStoreTheirOwnForm) {
  Surface s;
  // Capacity starts at 1 and doubles whenever a vertex would not fit: 1→2 on vertex 0, 2→4 on
  // vertex 2, 4→8 on vertex 3.
  const int expected_size[] = {2, 4, 4, 8, 8};
  for (int i = 0; i < 5; ++i) {
    // AddVertex returns the new vertex's zero-based index.
    EXPECT_EQ(s.AddVertex(float(i), 2.0f * i, 3.0f * i, 0.5f, 0.25f), i);
    EXPECT_EQ(s.vert_array_size, expected_size[i]) << "after vertex " << i;
    EXPECT_EQ(s.no_verts, i + 1);
  }
  // Every vertex array holds the capacity, new storage zero.
  EXPECT_EQ(s.vert_coords.size(), 24u);
  EXPECT_EQ(s.vert_norm.size(), 24u);
  EXPECT_EQ(s.vert_tex_coords0.size(), 16u);
  EXPECT_EQ(s.vert_tex_coords1.size(), 16u);
  EXPECT_EQ(s.vert_col.size(), 32u);
  EXPECT_TRUE(s.vert_bone1_no.empty());
  // Stored form: z negated; colour white; normal zero.
  EXPECT_FLOAT_EQ(s.vert_coords[3 * 4 + 2], -12.0f);
  EXPECT_FLOAT_EQ(s.VertexZ(4), 12.0f);
  // Default colour alpha is stored as 1.0 at offset 4·4+3.
  EXPECT_FLOAT_EQ(s.vert_col[4 * 4 + 3], 1.0f);
  EXPECT_FLOAT_EQ(s.VertexU(4), 0.5f);
  EXPECT_FLOAT_EQ(s.VertexV(4), 0.25f);

  // AddTriangle returns the new triangle count, and the triangle capacity doubles like the vertex
  // one.
  EXPECT_EQ(s.AddTriangle(0, 1, 2), 1);
  EXPECT_EQ(s.tri_array_size, 2);
  EXPECT_EQ(s.AddTriangle(2, 3, 4), 2);
  EXPECT_EQ(s.tri_array_size, 4);
  // Corners are stored in reverse order, (0,1,2) as 2,1,0; TriangleVertex reverses them back.
  EXPECT_EQ((std::vector<unsigned short>(s.tris.begin(), s.tris.begin() + 6)),
            (std::vector<unsigned short>{2, 1, 0, 4, 3, 2}));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(s.TriangleVertex(0, c), c);
    EXPECT_EQ(s.TriangleVertex(1, c), c + 2);
  }
}

TEST_F(SurfaceTest, AccessorsTurnTheStoredFormBack) {
  Surface s;
  s.AddVertex(0, 0, 0);
  s.AddVertex(0, 0, 0);
  // Vertex 1's z is at index 1·3+2 = 5, stored negated.
  s.VertexCoords(1, 1, 2, 3);
  EXPECT_FLOAT_EQ(s.vert_coords[5], -3.0f);
  EXPECT_FLOAT_EQ(s.VertexX(1), 1.0f);
  EXPECT_FLOAT_EQ(s.VertexY(1), 2.0f);
  EXPECT_FLOAT_EQ(s.VertexZ(1), 3.0f);
  s.VertexNormal(1, 0.5f, 0.25f, 1.0f);
  EXPECT_FLOAT_EQ(s.vert_norm[5], -1.0f);
  EXPECT_FLOAT_EQ(s.VertexNZ(1), 1.0f);
  EXPECT_FLOAT_EQ(s.VertexNX(1), 0.5f);
  // Colour channels are stored divided by 255 (255 → 1.0, 127.5 → 0.5) and read back times 255,
  // while alpha is stored as given.
  s.VertexColor(1, 255, 0, 127.5f, 0.5f);
  EXPECT_FLOAT_EQ(s.vert_col[4], 1.0f);
  EXPECT_FLOAT_EQ(s.vert_col[6], 0.5f);
  EXPECT_FLOAT_EQ(s.vert_col[7], 0.5f);
  EXPECT_FLOAT_EQ(s.VertexRed(1), 255.0f);
  EXPECT_FLOAT_EQ(s.VertexBlue(1), 127.5f);
  EXPECT_FLOAT_EQ(s.VertexAlpha(1), 0.5f);
  // Vertex 0 untouched.
  EXPECT_FLOAT_EQ(s.VertexX(0), 0.0f);
  // Vertex 0 keeps its default white, read back as 255.
  EXPECT_FLOAT_EQ(s.VertexRed(0), 255.0f);
}

TEST_F(SurfaceTest, TextureSetsByStrideAndThreeComponentWritesHaveRoom) {
  Surface s;
  // Three vertices give capacity 4, so each two-float texture set holds 8 floats.
  for (int i = 0; i < 3; ++i) s.AddVertex(0, 0, 0);  // capacity 4: set 1 holds 8 floats
  // With two floats per vertex, vertex 1 starts at index 2 and the third component 0.9 is dropped.
  s.VertexTexCoords(1, 0.1f, 0.2f, 0.9f, 0);
  s.VertexTexCoords(1, 0.3f, 0.4f, 0.9f, 1);
  EXPECT_FLOAT_EQ(s.vert_tex_coords0[2], 0.1f);
  EXPECT_FLOAT_EQ(s.vert_tex_coords1[3], 0.4f);
  EXPECT_FLOAT_EQ(s.VertexU(1, 1), 0.3f);
  // W reads 0 while a set stores only two components.
  EXPECT_FLOAT_EQ(s.VertexW(1, 1), 0.0f);

  // A three-component write on the last vertex: set 1 grows to three floats
  // per vertex instead of writing past its end.
  s.VertexTexCoords(2, 0.5f, 0.25f, 0.75f, 2);
  EXPECT_GE(s.vert_tex_coords1.size(), 3u * s.vert_array_size);
  // In the three-float layout vertex 2 starts at index 6, so its u lands at 6 and its w at 8.
  EXPECT_FLOAT_EQ(s.vert_tex_coords1[6], 0.5f);
  EXPECT_FLOAT_EQ(s.vert_tex_coords1[8], 0.75f);
  EXPECT_FLOAT_EQ(s.VertexW(2, 2), 0.75f);
  EXPECT_FLOAT_EQ(s.VertexW(2, -1), 0.75f);  // negative set numbers count as "other"
  // Any set number other than 0 reads set 1, so set 7 returns the same u.
  EXPECT_FLOAT_EQ(s.VertexU(2, 7), 0.5f);
  EXPECT_FLOAT_EQ(s.VertexW(2, 0), 0.0f);
  EXPECT_EQ(s.tex_coords1_size, 3);

  // Further vertices keep three floats per vertex in set 1.
  for (int i = 0; i < 6; ++i) s.AddVertex(0, 0, 0);
  EXPECT_EQ(s.vert_array_size, 16);
  EXPECT_GE(s.vert_tex_coords1.size(), 48u);
  // Growing the arrays keeps the value already written.
  EXPECT_FLOAT_EQ(s.VertexW(2, 2), 0.75f);
  s.VertexTexCoords(8, 1, 2, 3, 2);
  EXPECT_FLOAT_EQ(s.VertexW(8, 2), 3.0f);
}

TEST_F(SurfaceTest, OutOfRangeNumbersWriteNothingAndReadZero) {
  Surface s;
  // Three vertices and one triangle, so valid vertex ids are 0 to 2 and the only triangle is 0.
  AddTris(&s, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}});
  // Cleared so that any write slipping through would show up as a dirty bit.
  s.reset_vbo = 0;
  const std::vector<float> coords = s.vert_coords, norms = s.vert_norm, cols = s.vert_col;
  const std::vector<float> t0 = s.vert_tex_coords0, t1 = s.vert_tex_coords1;
  // 3 equals no_verts and 4 lies inside capacity but past the count; both must still count as out
  // of range.
  for (int vid : {-1, 3, 4, 1 << 30}) {
    SCOPED_TRACE(vid);
    s.VertexCoords(vid, 9, 9, 9);
    s.VertexNormal(vid, 9, 9, 9);
    s.VertexColor(vid, 9, 9, 9, 9);
    s.VertexTexCoords(vid, 9, 9, 9, 0);
    s.VertexTexCoords(vid, 9, 9, 9, 1);
    s.VertexTexCoords(vid, 9, 9, 9, 2);
    const std::vector<std::function<float()>> reads = {
        [&] { return s.VertexX(vid); },     [&] { return s.VertexY(vid); },
        [&] { return s.VertexZ(vid); },     [&] { return s.VertexNX(vid); },
        [&] { return s.VertexNZ(vid); },    [&] { return s.VertexRed(vid); },
        [&] { return s.VertexAlpha(vid); }, [&] { return s.VertexU(vid, 0); },
        [&] { return s.VertexV(vid, 1); },  [&] { return s.VertexW(vid, 2); }};
    // Each read of an out-of-range vertex returns 0.
    for (const auto& read : reads) EXPECT_EQ(read(), 0.0f);
  }
  EXPECT_EQ(s.vert_coords, coords);
  EXPECT_EQ(s.vert_norm, norms);
  EXPECT_EQ(s.vert_col, cols);
  EXPECT_EQ(s.vert_tex_coords0, t0);
  EXPECT_EQ(s.vert_tex_coords1, t1);
  EXPECT_EQ(s.reset_vbo, 0);

  // Triangle 1 is past no_tris, and corners must lie in 0..2.
  for (auto [tri, corner] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, 3}, {0, -1}}) {
    EXPECT_EQ(s.TriangleVertex(tri, corner), 0) << tri << "," << corner;
  }
  EXPECT_EQ(s.TriangleNX(5), 0.0f);
  // A count that claims more than the arrays hold reads no further.
  s.no_verts = 100;
  // no_verts now claims 100 but the arrays hold capacity 4, so the check against the arrays' real
  // size keeps index 50 from being read or written.
  EXPECT_EQ(s.VertexX(50), 0.0f);
  s.VertexCoords(50, 1, 1, 1);
  EXPECT_EQ(s.vert_coords, coords);
}

TEST_F(SurfaceTest, TrianglesBeyondSixteenBitCornersAreRefused) {
  Surface s;
  // Corners are not checked against no_verts here, since the surface has no vertices, but 65535 is
  // the largest corner accepted.
  EXPECT_EQ(s.AddTriangle(0, 1, 65535), 1);
  EXPECT_EQ(s.TriangleVertex(0, 2), 65535);
  s.reset_vbo = 0;
  for (auto t : std::vector<std::vector<int>>{{0, 1, 65536}, {70000, 0, 1}, {0, -1, 2}}) {
    // A refused triangle returns 0, leaving the count and dirty bits unchanged.
    EXPECT_EQ(s.AddTriangle(t[0], t[1], t[2]), 0);
  }
  EXPECT_EQ(s.no_tris, 1);
  EXPECT_EQ(s.reset_vbo, 0);
}

// The many-at-once forms leave exactly what the one-by-one calls leave:
// counts, capacities, every array, the dirty bits and the highest corner.
TEST_F(SurfaceTest, ManyAtOnceMatchesOneByOne) {
  // before_* builds existing content first, so the bulk forms are tested on top of earlier
  // capacity.
  struct Case {
    int before_verts, before_tris;  // vertices and triangles already there
    int verts;
    std::vector<int> corners;       // three a triangle, some refused
  };
  // Cases include empty input, a degenerate triangle, partially and fully refused triangle lists,
  // and 70 vertices on top of 2, which crosses several doublings up to capacity 128.
  const Case cases[] = {
      {0, 0, 0, {}},
      {0, 0, 1, {0, 0, 0}},
      {0, 0, 5, {0, 1, 2, 2, 3, 4, 4, 0, 1}},
      {3, 1, 6, {0, 1, 65536, 5, 6, 7, -1, 0, 1, 8, 7, 6}},  // two refused
      {7, 3, 9, {1, 2, 3}},
      {0, 0, 3, {0, 70000, 1}},                              // all refused
      {2, 0, 70, {}},
  };
  // A fixed seed keeps the coordinates identical on every run.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    Surface one, many;
    for (Surface* s : {&one, &many}) {
      for (int v = 0; v < c.before_verts; ++v) s->AddVertex(float(v), 1, 2);
      for (int t = 0; t < c.before_tris; ++t) s->AddTriangle(t, t + 1, t + 2);
      // Called on both surfaces alike, so their corner tracking starts from the same state.
      s->MaxCorner();  // the highest corner counted, so adding keeps it up to date
      s->reset_vbo = 0;
    }
    std::vector<float> xyz;
    // Values are multiples of 1/8 between -60 and 64.875, so both paths store exactly the same
    // floats.
    for (int v = 0; v < c.verts * 3; ++v) xyz.push_back(float(rng() % 1000) / 8.0f - 60.0f);
    for (int v = 0; v < c.verts; ++v) one.AddVertex(xyz[v * 3], xyz[v * 3 + 1], xyz[v * 3 + 2]);
    for (size_t t = 0; t + 2 < c.corners.size(); t += 3)
      one.AddTriangle(c.corners[t], c.corners[t + 1], c.corners[t + 2]);
    // AddVertices returns the index of its first new vertex, which is the earlier count.
    EXPECT_EQ(many.AddVertices(xyz.data(), c.verts), c.before_verts);
    // AddTriangles returns the resulting triangle count, earlier triangles included, and refused
    // triples are skipped just as in the single calls.
    EXPECT_EQ(many.AddTriangles(c.corners.data(), static_cast<int>(c.corners.size() / 3)), one.no_tris);
    const std::string at = "case of " + std::to_string(c.verts) + " vertices after " +
                           std::to_string(c.before_verts);
    EXPECT_EQ(many.no_verts, one.no_verts) << at;
    EXPECT_EQ(many.no_tris, one.no_tris) << at;
    EXPECT_EQ(many.vert_array_size, one.vert_array_size) << at;
    EXPECT_EQ(many.tri_array_size, one.tri_array_size) << at;
    EXPECT_EQ(many.vert_coords, one.vert_coords) << at;
    EXPECT_EQ(many.vert_norm, one.vert_norm) << at;
    EXPECT_EQ(many.vert_tex_coords0, one.vert_tex_coords0) << at;
    EXPECT_EQ(many.vert_tex_coords1, one.vert_tex_coords1) << at;
    EXPECT_EQ(many.vert_col, one.vert_col) << at;
    EXPECT_EQ(many.tris, one.tris) << at;
    EXPECT_EQ(many.reset_vbo, one.reset_vbo) << at;
    EXPECT_EQ(many.MaxCorner(), one.MaxCorner()) << at;
  }
  // A count the doubling capacity cannot reach adds nothing.
  Surface s;
  const float p[3] = {1, 2, 3};
  // 1<<30 vertices cannot be reached by doubling, so the call returns -1 without allocating.
  EXPECT_EQ(s.AddVertices(p, 1 << 30), -1);
  EXPECT_EQ(s.no_verts, 0);
  EXPECT_TRUE(s.vert_coords.empty());
}

// The normal is not normalised, and uses un-negated positions.
TEST_F(SurfaceTest, TriangleNormalIsTheCrossProductInTheCallersFrame) {
  Surface s;
  AddTris(&s, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 3, 1}});
  // (pb - pa) x (pc - pb): (0,1,0) x (1,0,0) = (0,0,-1).
  EXPECT_FLOAT_EQ(s.TriangleNX(0), 0.0f);
  EXPECT_FLOAT_EQ(s.TriangleNY(0), 0.0f);
  EXPECT_FLOAT_EQ(s.TriangleNZ(0), -1.0f);
  // (0,0,1) x (0,1,-1) = (-1, 0, 0).
  EXPECT_FLOAT_EQ(s.TriangleNX(1), -1.0f);
  EXPECT_FLOAT_EQ(s.TriangleNY(1), 0.0f);
  EXPECT_FLOAT_EQ(s.TriangleNZ(1), 0.0f);
}

TEST_F(SurfaceTest, RemoveTriKeepsTheOthersInOrder) {
  Surface s;
  for (int i = 0; i < 9; ++i) s.AddVertex(float(i), 0, 0);
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(3, 4, 5);
  s.AddTriangle(6, 7, 8);
  s.reset_vbo = 0;
  // Removes the second triangle (numbers start at 0); later triangles shift down and capacity
  // stays 4.
  s.RemoveTri(1);
  EXPECT_EQ(s.no_tris, 2);
  // -1 marks everything for rebuild.
  EXPECT_EQ(s.reset_vbo, -1);
  EXPECT_EQ(s.tri_array_size, 4);
  EXPECT_EQ((std::vector<int>{s.TriangleVertex(0, 0), s.TriangleVertex(0, 1), s.TriangleVertex(0, 2),
                              s.TriangleVertex(1, 0), s.TriangleVertex(1, 1), s.TriangleVertex(1, 2)}),
            (std::vector<int>{0, 1, 2, 6, 7, 8}));
  // A number outside the list removes nothing but still rebuilds.
  s.reset_vbo = 0;
  s.RemoveTri(2);
  s.RemoveTri(-1);
  EXPECT_EQ(s.no_tris, 2);
  EXPECT_EQ(s.reset_vbo, -1);
  EXPECT_EQ(s.TriangleVertex(1, 2), 8);
}

// Only a flag of exactly 1 clears: (1,0) clears vertices, (0,1) clears triangles, and (2,2) clears
// nothing.
TEST_F(SurfaceTest, ClearSurfaceByExactFlags) {
  struct Case {
    int verts, tris;
    int left_verts, left_tris;
  };
  for (const Case& c : {Case{1, 0, 0, 1}, Case{0, 1, 3, 0}, Case{1, 1, 0, 0}, Case{2, 2, 3, 1}}) {
    SCOPED_TRACE(std::to_string(c.verts) + "," + std::to_string(c.tris));
    Surface s;
    AddTris(&s, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}});
    // Widens set 1 to three components, so its reset to two on a vertex clear is visible.
    s.VertexTexCoords(0, 1, 2, 3, 2);
    s.reset_vbo = 0;
    s.ClearSurface(c.verts, c.tris);
    EXPECT_EQ(s.no_verts, c.left_verts);
    EXPECT_EQ(s.no_tris, c.left_tris);
    EXPECT_EQ(s.reset_vbo, -1);
    if (c.left_verts == 0) {
      EXPECT_TRUE(s.vert_coords.empty());
      EXPECT_TRUE(s.vert_tex_coords1.empty());
      // Clearing vertices restores the initial capacity of 1 and two-float texture set 1.
      EXPECT_EQ(s.vert_array_size, 1);
      EXPECT_EQ(s.tex_coords1_size, 2);
    } else {
      EXPECT_FLOAT_EQ(s.VertexZ(2), 9.0f);
    }
    if (c.left_tris == 0) {
      EXPECT_TRUE(s.tris.empty());
      EXPECT_EQ(s.tri_array_size, 1);
    }
  }
}

// Bits as the cases show: 1 coordinates, 2 texture coordinates, 4 normals, 8 colours and 0x10
// triangles; AddTriangle's 0x13 is 0x10|2|1, and -1 means all.
TEST_F(SurfaceTest, EditsSetTheirDirtyBits) {
  struct Case {
    const char* what;
    std::function<void(Surface&)> edit;
    int bits;
  };
  const std::vector<Case> cases = {
      {"AddVertex", [](Surface& s) { s.AddVertex(1, 1, 1); }, 0},
      {"AddTriangle", [](Surface& s) { s.AddTriangle(0, 1, 2); }, 0x13},
      {"VertexCoords", [](Surface& s) { s.VertexCoords(0, 1, 1, 1); }, 1},
      {"VertexTexCoords", [](Surface& s) { s.VertexTexCoords(0, 1, 1, 0, 0); }, 2},
      {"VertexNormal", [](Surface& s) { s.VertexNormal(0, 1, 1, 1); }, 4},
      {"VertexColor", [](Surface& s) { s.VertexColor(0, 1, 1, 1, 1); }, 8},
      {"UpdateNormals", [](Surface& s) { s.UpdateNormals(); }, 4},
      // Whole-surface colours and rebuilt 3D coordinates are sent too.
      {"SurfaceColor", [](Surface& s) { s.SurfaceColor(1, 2, 3, 1); }, 8},
      {"SurfaceAlpha", [](Surface& s) { s.SurfaceAlpha(0.5f); }, 8},
      {"UpdateTexCoords", [](Surface& s) { s.UpdateTexCoords(); }, 2},
      {"ClearSurface", [](Surface& s) { s.ClearSurface(0, 0); }, -1},
      {"RemoveTri", [](Surface& s) { s.RemoveTri(0); }, -1},
      {"PaintSurface", [](Surface& s) { Brush b; s.PaintSurface(&b); }, 0},
  };
  for (const Case& c : cases) {
    Surface s;
    AddTris(&s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Cleared after setup, so only the edit under test shows.
    s.reset_vbo = 0;
    c.edit(s);
    EXPECT_EQ(s.reset_vbo, c.bits) << c.what;
  }
}

TEST_F(SurfaceTest, WholeSurfaceColourOperations) {
  Surface s;
  AddTris(&s, {{0, 0, 0}, {1, 0, 0}}, {});
  // 51 is stored as 0.2 and read back times 255, so blue is compared with a tolerance.
  s.SurfaceColor(255, 0, 51, 0.25f);
  for (int v = 0; v < 2; ++v) {
    EXPECT_FLOAT_EQ(s.VertexRed(v), 255.0f);
    EXPECT_NEAR(s.VertexBlue(v), 51.0f, 1e-4);
    EXPECT_FLOAT_EQ(s.VertexAlpha(v), 0.25f);
  }
  s.SurfaceColor(0, 255, 0);  // without alpha: alpha stays
  EXPECT_FLOAT_EQ(s.VertexAlpha(1), 0.25f);
  EXPECT_FLOAT_EQ(s.VertexGreen(1), 255.0f);
  // Each single-channel setter affects one channel on all vertices.
  s.SurfaceRed(51);
  s.SurfaceGreen(0);
  s.SurfaceBlue(255);
  s.SurfaceAlpha(1);
  EXPECT_NEAR(s.VertexRed(0), 51.0f, 1e-4);
  EXPECT_FLOAT_EQ(s.VertexGreen(0), 0.0f);
  EXPECT_FLOAT_EQ(s.VertexBlue(0), 255.0f);
  EXPECT_FLOAT_EQ(s.VertexAlpha(0), 1.0f);
}

TEST_F(SurfaceTest, PaintCopyAndBrushQueries) {
  Brush* b = Brush::CreateBrush(255, 0, 0);
  b->alpha = 0.5f;
  b->shine = 0.25f;
  b->blend = 6;
  b->fx = 17;
  b->name = "red";
  b->no_texs = 3;
  b->cache_frame[2] = 42;
  b->glblend_src = 1;  // custom factors are not taken
  Surface s;
  s.PaintSurface(b);
  // PaintSurface stores its own copy rather than the caller's pointer, copying the fields checked
  // below except the custom blend factors.
  EXPECT_NE(s.brush, b);
  EXPECT_EQ(s.brush->name, "red");
  EXPECT_EQ(s.brush->fx, 17);
  EXPECT_EQ(s.brush->blend, 6);
  EXPECT_EQ(s.brush->no_texs, 3);
  EXPECT_EQ(s.brush->cache_frame[2], 42);
  EXPECT_FLOAT_EQ(s.brush->alpha, 0.5f);
  EXPECT_NE(s.brush->glblend_src, 1);

  const size_t listed = Brush::brush_list.size();
  // Each call returns a new brush added to brush_list, equal to the surface's own by
  // CompareBrushes.
  Brush* got = s.GetSurfaceBrush();
  EXPECT_NE(got, s.brush);
  EXPECT_EQ(Brush::brush_list.size(), listed + 1);
  EXPECT_EQ(Brush::CompareBrushes(got, s.brush), 1);

  AddTris(&s, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}});
  // A three-component set 1 checks that Copy keeps the wider layout.
  s.VertexTexCoords(1, 1, 2, 3, 2);
  s.vmin = 0;
  s.vmax = 2;
  s.vbo_id[0] = 7;  // as if drawn
  s.reset_vbo = 0;
  s.alpha_enable = 1;
  // Copy duplicates geometry, vmin/vmax, capacity and a fresh brush, but starts with no buffer id,
  // all dirty bits and alpha_enable cleared.
  Surface* c = s.Copy();
  EXPECT_EQ(c->no_verts, 3);
  EXPECT_EQ(c->no_tris, 1);
  EXPECT_EQ(c->vert_coords, s.vert_coords);
  EXPECT_EQ(c->vert_tex_coords1, s.vert_tex_coords1);
  EXPECT_EQ(c->tris, s.tris);
  EXPECT_FLOAT_EQ(c->VertexW(1, 2), 3.0f);
  EXPECT_EQ(c->vmax, 2);
  EXPECT_EQ(c->vert_array_size, s.vert_array_size);
  EXPECT_NE(c->brush, s.brush);
  EXPECT_EQ(Brush::CompareBrushes(c->brush, s.brush), 1);
  EXPECT_EQ(c->vbo_id[0], 0);
  EXPECT_EQ(c->reset_vbo, -1);
  EXPECT_EQ(c->alpha_enable, 0);
  // The caller owns the copy.
  delete c;
  s.vbo_id[0] = 0;  // not a real buffer
}

// The smooth-normal pass as an ordered map keyed by position with the
// tolerance comparison, the straightforward form of the grouping.
struct PosLess {
  // Positions within 1e-6 on an axis count as equal there; axes are compared in order x, y, z.
  bool operator()(const std::array<float, 3>& a, const std::array<float, 3>& b) const {
    const float t = 1e-6f;
    if (std::fabs(a[0] - b[0]) > t) return a[0] < b[0];
    if (std::fabs(a[1] - b[1]) > t) return a[1] < b[1];
    if (std::fabs(a[2] - b[2]) > t) return a[2] < b[2];
    return false;
  }
};

// Works on the stored coordinates (z negated), the same frame that vert_norm uses. It sums each
// face's unit normal into every position the face touches, then normalises each vertex's sum,
// giving 0 for a vertex in no face.
std::vector<float> ReferenceNormals(const Surface& s) {
  std::map<std::array<float, 3>, std::array<float, 3>, PosLess> sums;
  auto pos = [&](int v) {
    return std::array<float, 3>{s.vert_coords[v * 3], s.vert_coords[v * 3 + 1], s.vert_coords[v * 3 + 2]};
  };
  for (int t = 0; t < s.no_tris; ++t) {
    const auto p0 = pos(s.tris[t * 3]), p1 = pos(s.tris[t * 3 + 1]), p2 = pos(s.tris[t * 3 + 2]);
    const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
    const float bx = p2[0] - p1[0], by = p2[1] - p1[1], bz = p2[2] - p1[2];
    // The same cross product as TriangleN: (p1-p0)×(p2-p1).
    float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Also skips NaN lengths, since NaN fails the comparison.
    if (!(len > 0.0f)) continue;
    nx /= len;
    ny /= len;
    nz /= len;
    for (const auto& p : {p0, p1, p2}) {
      auto& e = sums[p];
      e[0] += nx;
      e[1] += ny;
      e[2] += nz;
    }
  }
  std::vector<float> out;
  for (int v = 0; v < s.no_verts; ++v) {
    // operator[] inserts a zero sum for a position used by no triangle.
    const auto e = sums[pos(v)];
    const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    for (int k = 0; k < 3; ++k) out.push_back(len > 0.0f ? e[k] / len : 0.0f);
  }
  return out;
}

TEST_F(SurfaceTest, SmoothNormalsMatchTheOrderedMapBitForBit) {
  std::mt19937 rng(7);
  // Jitter of ±2e-7 stays well inside the 1e-6 tolerance, so duplicated corners must still join.
  std::uniform_real_distribution<float> jitter(-2e-7f, 2e-7f);
  // Built shapes: a grid with every quad's vertices duplicated (hard edges
  // that smoothing joins again, with sub-tolerance jitter), and a fan of
  // random triangles over a few shared positions.
  Surface grid;
  // A 40×40 grid gives 1600 quads with four vertices each, 6400 vertices in all.
  const int n = 40;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int base = grid.no_verts;
      const float h[4] = {std::sin(i * 0.3f) * std::cos(j * 0.2f), std::sin((i + 1) * 0.3f) * std::cos(j * 0.2f),
                          std::sin((i + 1) * 0.3f) * std::cos((j + 1) * 0.2f),
                          std::sin(i * 0.3f) * std::cos((j + 1) * 0.2f)};
      grid.AddVertex(i + jitter(rng), h[0], j + jitter(rng));
      grid.AddVertex(i + 1 + jitter(rng), h[1], j);
      grid.AddVertex(i + 1, h[2], j + 1 + jitter(rng));
      grid.AddVertex(i, h[3], j + 1);
      grid.AddTriangle(base, base + 1, base + 2);
      grid.AddTriangle(base, base + 2, base + 3);
    }
  Surface fan;
  std::uniform_int_distribution<int> pick(0, 11);
  std::uniform_real_distribution<float> coord(-3, 3);
  std::vector<std::array<float, 3>> spots(12);
  for (auto& p : spots) p = {coord(rng), coord(rng), coord(rng)};
  // 300 triangles over 12 positions; a repeated pick gives zero area.
  for (int t = 0; t < 300; ++t) {
    const int a = fan.no_verts;
    for (int c = 0; c < 3; ++c) {
      const auto& p = spots[pick(rng)];
      fan.AddVertex(p[0], p[1], p[2]);
    }
    fan.AddTriangle(a, a + 1, a + 2);  // some repeat a position: no area
  }
  fan.AddVertex(100, 100, 100);  // in no triangle
  for (Surface* s : {&grid, &fan}) {
    const std::vector<float> want = ReferenceNormals(*s);
    s->UpdateNormals();
    // Exact byte equality over 3·no_verts floats, so UpdateNormals must reproduce the reference
    // grouping and its summation order; the capacity tail is not compared.
    ASSERT_EQ(std::memcmp(want.data(), s->vert_norm.data(), want.size() * sizeof(float)), 0);
  }
  EXPECT_EQ(fan.VertexNX(fan.no_verts - 1), 0.0f);
  EXPECT_EQ(fan.VertexNY(fan.no_verts - 1), 0.0f);
}

TEST_F(SurfaceTest, SmoothNormalsJoinPositionsWithinTheTolerance) {
  // Two faces of a roof meeting at the ridge x = 0, built with separate
  // vertices. The ridge vertices of the second face sit `offset` away.
  for (auto [offset, joined] : std::vector<std::pair<float, bool>>{{0.0f, true}, {5e-7f, true}, {3e-6f, false}}) {
    SCOPED_TRACE(offset);
    Surface s;
    AddTris(&s, {{-1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {offset, 1, 0}, {1, 0, 0}, {offset, 1, 1}},
            {{0, 2, 1}, {3, 5, 4}});
    s.UpdateNormals();
    const float ridge_nx = s.VertexNX(1), other_nx = s.VertexNX(3);
    if (joined) {
      // The two roof normals are (∓√½, √½, 0); their joined sum (0, √2, 0) normalises to (0, 1,
      // 0).
      EXPECT_NEAR(ridge_nx, 0.0f, 1e-6);
      EXPECT_NEAR(s.VertexNY(1), 1.0f, 1e-6);
      EXPECT_EQ(ridge_nx, other_nx);
      EXPECT_EQ(s.VertexNY(1), s.VertexNY(3));
    } else {
      // Unjoined ridge vertices keep their own face's ±√½.
      EXPECT_NEAR(std::fabs(ridge_nx), std::sqrt(0.5f), 1e-5);
      EXPECT_NEAR(ridge_nx, -other_nx, 1e-5);
    }
    // The outer vertices keep their face's normal.
    EXPECT_NEAR(std::fabs(s.VertexNX(0)), std::sqrt(0.5f), 1e-5);
  }
}

TEST_F(SurfaceTest, ZeroAreaTrianglesDoNotSpoilNormals) {
  Surface s;
  // Triangle {2,3,1} has zero area because vertices 2 and 3 share (1,1,0), and {0,0,0} is a single
  // point; only triangle 0 counts, with normal (0,1,0)×(1,0,0) = (0,0,-1), which vertex 3 gets by
  // sharing vertex 2's position.
  AddTris(&s, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 3, 1}, {0, 0, 0}});
  s.UpdateNormals();
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(s.VertexNX(v), 0.0f);
    EXPECT_FLOAT_EQ(s.VertexNY(v), 0.0f);
    EXPECT_FLOAT_EQ(s.VertexNZ(v), -1.0f) << v;
  }
}

TEST_F(SurfaceTest, UpdateTexCoordsNormalisesThePositions) {
  Surface s;
  AddTris(&s, {{-1, 5, 2}, {1, 5, 4}, {0, 5, 3}}, {});
  // Each axis is mapped to 0..1 over the bounding box: x -1..1 gives 0, 1, 0.5; flat y gives 0; z
  // 2..4 gives 0, 1, 0.5.
  s.UpdateTexCoords();
  EXPECT_EQ(s.tex_coords1_size, 3);
  ASSERT_EQ(s.vert_tex_coords1.size(), 9u);
  // z un-negated; y flat (all at 5) maps to 0.
  const std::vector<float> want = {0, 0, 0, 1, 0, 1, 0.5f, 0, 0.5f};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(s.vert_tex_coords1[i], want[i]) << i;
  EXPECT_FLOAT_EQ(s.VertexW(1, 2), 1.0f);
  // More vertices keep room for three components each.
  s.AddVertex(0, 0, 0);
  EXPECT_GE(s.vert_tex_coords1.size(), 3u * s.vert_array_size);

  Surface empty;
  empty.vert_tex_coords1 = {1, 2};
  // A surface without vertices ends with set 1 empty, whatever it held.
  empty.UpdateTexCoords();
  EXPECT_TRUE(empty.vert_tex_coords1.empty());
}

TEST_F(SurfaceTest, BufferUploadNeedsACurrentContext) {
  // This program never makes a GL context: the upload leaves everything as
  // it was, and freeing buffers that were never made is harmless.
  Surface s;
  AddTris(&s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // Without a current context nothing is uploaded: the id stays 0 and the surface stays fully
  // dirty.
  s.UpdateVBO();
  EXPECT_EQ(s.vbo_id[0], 0);
  EXPECT_EQ(s.reset_vbo, -1);
  EXPECT_FALSE(s.VBOUpToDate());
  s.FreeVBO();
  EXPECT_EQ(s.vbo_id[0], 0);
}

TEST_F(SurfaceTest, SurfaceBrushesLiveAsLongAsTheirHolders) {
  // A listed brush held by a surface survives the list's freeing, and the
  // surface's letting go leaves no freed brush in the list.
  const int live = Brush::LiveCount();
  Brush* listed = Brush::CreateBrush(10, 20, 30);
  Brush* held = listed->Copy();
  {
    Surface s;
    s.SetBrush(held);
    // The surface still reads the brush after the list has released it.
    held->FreeBrush();  // the list lets go first
    EXPECT_FLOAT_EQ(s.brush->red, listed->red);
  }
  Surface* t = new Surface();
  Brush* held2 = listed->Copy();
  t->SetBrush(held2);
  // Deleting the surface releases held2, and the loop below reads every brush still listed.
  delete t;  // the surface lets go first
  for (Brush* b : Brush::brush_list) EXPECT_GE(b->red, 0.0f);  // every listed brush readable
  while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
  // LiveCount back at its starting value means every brush made here was released.
  EXPECT_EQ(Brush::LiveCount(), live);
}

}  // namespace
