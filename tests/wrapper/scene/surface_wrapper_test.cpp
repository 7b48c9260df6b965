// TSurface: pointers that follow the engine's arrays as they grow, the
// resize and copy answers, brush binding and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/wrapper/geometry_world.h"
#include "wrapper/binding/debug_dump.h"

namespace {

using namespace quarvel;
using geometry::LogCapture;

class SurfaceWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geometry::ResetWorld();
    mesh_ = qvCreateMesh(nullptr);
  }
  void TearDown() override { geometry::ResetWorld(); }
  Ref<TSurface> NewSurface() { return TSurface::CreateObject(qvCreateSurface(mesh_, nullptr)); }

  Mesh* mesh_ = nullptr;
};

TEST_F(SurfaceWrapperTest, AddVertexFollowsTheEngineStorageAsItGrows) {
  Ref<TSurface> s = NewSurface();
  Surface* e = s->surface();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(s->exists, 1);
  EXPECT_EQ(TSurface::GetObject(e), s);
  // Past several capacity doublings every vertex array is the engine's own
  // storage, and the last three floats are the new vertex in stored form.
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>(i), y = 2.0f * i, z = 0.5f + i;
    EXPECT_EQ(s->AddVertex(x, y, z, 0.25f, 0.75f), i);
    ASSERT_EQ(s->vert_coords, qvSurfaceFloatPtr(e, 3)) << i;
    EXPECT_EQ(s->vert_norm, qvSurfaceFloatPtr(e, 4));
    EXPECT_EQ(s->vert_tex_coords0, qvSurfaceFloatPtr(e, 5));
    EXPECT_EQ(s->vert_tex_coords1, qvSurfaceFloatPtr(e, 6));
    EXPECT_EQ(s->vert_col, qvSurfaceFloatPtr(e, 7));
    const float* last = s->vert_coords + 3 * (*s->no_verts - 1);
    EXPECT_EQ(last[0], x);
    EXPECT_EQ(last[1], y);
    EXPECT_EQ(last[2], -z);
    EXPECT_EQ(s->vert_tex_coords0[2 * i + 1], 0.75f);
  }
  EXPECT_EQ(*s->no_verts, 40);
  EXPECT_GE(*s->vert_array_size, 40);
  // Writes through the pointers are the engine's data.
  s->vert_coords[0] = 9.0f;
  EXPECT_EQ(s->VertexX(0), 9.0f);
  s->VertexCoords(1, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(s->vert_coords[5], -3.0f);
}

TEST_F(SurfaceWrapperTest, TriangleArrayIsFetchedAfterAddingAndRemoving) {
  Ref<TSurface> s = NewSurface();
  for (int i = 0; i < 5; ++i) s->AddVertex(static_cast<float>(i), 0, 0);
  for (int t = 0; t < 20; ++t) {
    EXPECT_EQ(s->AddTriangle(t % 5, (t + 1) % 5, (t + 2) % 5), t + 1);
    ASSERT_EQ(s->tris, qvSurfaceShortPtr(s->surface(), 8));
    // The engine stores the corners reversed.
    const std::uint16_t* last = s->tris + 3 * t;
    EXPECT_EQ(last[0], (t + 2) % 5);
    EXPECT_EQ(last[1], (t + 1) % 5);
    EXPECT_EQ(last[2], t % 5);
  }
  s->RemoveTri(0);
  EXPECT_EQ(s->tris, qvSurfaceShortPtr(s->surface(), 8));
  EXPECT_EQ(*s->no_tris, 19);
  EXPECT_EQ(s->TriangleVertex(0, 0), 1);
  // Texture set 1 is made anew from the positions: its array is fetched again.
  s->UpdateTexCoords();
  EXPECT_EQ(s->vert_tex_coords1, qvSurfaceFloatPtr(s->surface(), 6));
  EXPECT_EQ(qvSurfaceArrayLength(s->surface(), 6), 3 * 5);
}

// The fields of the vertex and weight arrays (3-7, 13-16) and of the bone
// numbers (9-12), in array-number order.
constexpr float* TSurface::* kFloatFields[] = {
    &TSurface::vert_coords,  &TSurface::vert_norm,    &TSurface::vert_tex_coords0,
    &TSurface::vert_tex_coords1, &TSurface::vert_col, &TSurface::vert_weight1,
    &TSurface::vert_weight2, &TSurface::vert_weight3, &TSurface::vert_weight4};
constexpr std::int32_t* TSurface::* kIntFields[] = {&TSurface::vert_bone1_no, &TSurface::vert_bone2_no,
                                                    &TSurface::vert_bone3_no, &TSurface::vert_bone4_no};

TEST_F(SurfaceWrapperTest, ArrayNumbersOutsideEachOperationAnswerNullAndChangeNothing) {
  Ref<TSurface> s = NewSurface();
  Ref<TSurface> src = NewSurface();
  s->AddVertex(1, 2, 3);
  src->AddVertex(4, 5, 6);
  Surface* e = s->surface();
  const auto lengths = [e] {
    std::vector<std::int32_t> out;
    for (int n = 3; n <= 16; ++n) out.push_back(qvSurfaceArrayLength(e, n));
    return out;
  };
  const auto in = [](int n, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [lo, hi] : ranges)
      if (n >= lo && n <= hi) return true;
    return false;
  };
  for (int n = -1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    const float* coords_field = s->vert_coords;
    const std::vector<std::int32_t> before = lengths();
    float* copied = s->SurfaceFloatArrayCopy(n, src);
    float* resized = s->SurfaceFloatArrayResize(n, 7);
    std::int32_t* ints = s->SurfaceIntArrayResize(n, 5);
    s->SurfaceFloatArrayAdd(n, 1.5f);
    const std::vector<std::int32_t> after = lengths();
    const bool copy_ok = in(n, {{3, 7}});
    const bool float_ok = in(n, {{3, 7}, {13, 16}});
    const bool int_ok = in(n, {{9, 12}});
    EXPECT_EQ(copied != nullptr, copy_ok);
    EXPECT_EQ(resized != nullptr, float_ok);
    EXPECT_EQ(ints != nullptr, int_ok);
    if (float_ok) {
      // Resized to 7, then one value added; the add fetched the field again.
      EXPECT_EQ(after[n - 3], 8);
      EXPECT_EQ(qvSurfaceFloatPtr(e, n)[7], 1.5f);
    }
    if (int_ok) {
      EXPECT_EQ(after[n - 3], 5);
      EXPECT_EQ(ints, qvSurfaceIntPtr(e, n));
    }
    for (int m = 3; m <= 16; ++m)
      if (m != n) {
        EXPECT_EQ(after[m - 3], before[m - 3]) << "array " << m;
      }
    // An operation that moved an array stores its new address in that
    // array's field too; the others leave the fields alone.
    EXPECT_EQ(s->vert_coords, n == 3 ? qvSurfaceFloatPtr(e, 3) : coords_field);
    if (float_ok) EXPECT_EQ(s.get()->*kFloatFields[n < 13 ? n - 3 : n - 8], qvSurfaceFloatPtr(e, n));
    if (int_ok) EXPECT_EQ(s.get()->*kIntFields[n - 9], qvSurfaceIntPtr(e, n));
  }
  // The bone-number fields follow the arrays the resizes made.
  EXPECT_NE(qvSurfaceIntPtr(e, 9), nullptr);
  EXPECT_EQ(s->vert_bone1_no, qvSurfaceIntPtr(e, 9));
}

TEST_F(SurfaceWrapperTest, CopyAppendsTheSourceAndAnswersTheNewAddress) {
  Ref<TSurface> s = NewSurface();
  Ref<TSurface> src = NewSurface();
  s->AddVertex(1, 2, 3);
  src->AddVertex(4, 5, 6);
  const std::int32_t before = qvSurfaceArrayLength(s->surface(), 3);
  float* p = s->SurfaceFloatArrayCopy(3, src);
  ASSERT_EQ(p, qvSurfaceFloatPtr(s->surface(), 3));
  EXPECT_EQ(qvSurfaceArrayLength(s->surface(), 3),
            before + qvSurfaceArrayLength(src->surface(), 3));
  EXPECT_EQ(p[before + 2], -6.0f);
  EXPECT_EQ(s->SurfaceFloatArrayCopy(3, nullptr), nullptr);
}

TEST_F(SurfaceWrapperTest, BrushIsWrappedOnDemandAndRepaintedInPlace) {
  Brush* red = qvCreateBrush(255, 0, 0);
  Ref<TSurface> s = TSurface::CreateObject(qvCreateSurface(mesh_, red));
  ASSERT_NE(s->brush, nullptr);
  EXPECT_EQ(s->brush->instance, qvSurfaceBrushObj(s->surface(), 17));
  EXPECT_EQ(TBrush::GetObject(s->brush->brush()), s->brush);
  EXPECT_EQ(*s->brush->red, 1.0f);
  EXPECT_EQ(s->ShaderMat, nullptr);

  Ref<TBrush> green = TBrush::CreateBrush(0, 255, 0);
  s->PaintSurface(green);
  EXPECT_EQ(*s->brush->red, 0.0f);
  EXPECT_EQ(*s->brush->green, 1.0f);

  // The surface's brush answered as a new listed copy.
  Ref<TBrush> copy = s->GetSurfaceBrush();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->instance, s->brush->instance);
  EXPECT_TRUE(TBrush::brush_list().Contains(copy.get()));
  EXPECT_EQ(TBrush::CompareBrushes(copy, s->brush), 1);
  EXPECT_EQ(TBrush::GetSurfaceBrush(s)->instance != copy->instance, true);

  // A copied surface is a new surface in no mesh, with its own brush.
  Ref<TSurface> twin = s->Copy();
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin->instance, s->instance);
  EXPECT_NE(twin->brush->instance, s->brush->instance);
  EXPECT_EQ(*twin->brush->green, 1.0f);
  void* twin_brush = twin->brush->instance;
  qvFreeSurface(twin->surface());
  MarkFreed(twin_brush);
  MarkFreed(twin->instance);
}

TEST_F(SurfaceWrapperTest, DumpShowsOnlyElementsTheArraysHold) {
  LogCapture log;
  Ref<TSurface> empty = NewSurface();
  const std::string addr = AddressText(empty->instance);
  empty->DebugFields(0, 0);
  std::vector<std::string> lines = log.Take();
  const std::vector<std::string> expected_head = {" Surface instance: " + addr, " tris: Null",
                                                  " no_verts: 0", " no_tris: 0",
                                                  " vert_bone1_no: Null"};
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected_head);
  for (const std::string& l : lines) EXPECT_EQ(l.find("[0] = ") != std::string::npos &&
                                                   l.find("vbo_id") == std::string::npos,
                                               false)
      << l;
  EXPECT_EQ(lines.back(), "");

  // One vertex and one triangle: three corners, one vertex's first floats.
  Ref<TSurface> s = NewSurface();
  s->AddVertex(1.0f, 2.0f, 3.0f);
  s->AddTriangle(0, 0, 0);
  s->SurfaceFloatArrayResize(13, 1);  // bound now; vert_weight2 stays unbound
  s->DebugFields(0, 0);
  lines = log.Take();
  const auto has = [&lines](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  };
  EXPECT_TRUE(has(" tris[0] = 0 [1] = 0 [2] = 0 ..."));
  EXPECT_TRUE(has(" vert_coords[0] = 1.00000000 [1] = 2.00000000 [2] = -3.00000000 ..."));
  EXPECT_TRUE(has(" vert_weight1[0] = 0.00000000 ..."));
  EXPECT_TRUE(has(" vert_weight2: Null"));
  EXPECT_TRUE(has(" vbo_id[5] = 0"));
  EXPECT_FALSE(has(" vbo_id[6] = 0"));
  EXPECT_TRUE(has(" brush: " + AddressText(s->brush->instance)));
  EXPECT_TRUE(has(" ShaderMat: 0"));

  // Cleared arrays keep their storage but hold nothing: no element lines,
  // also not through fields that still hold the old address.
  s->ClearSurface(1, 1);
  s->DebugFields(1, 0);
  lines = log.Take();
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("tris[0]") != std::string::npos || l.find("vert_coords[0]") != std::string::npos;
  }));
  // The nested brush dump follows the brush line.
  EXPECT_TRUE(has("   Brush instance: " + AddressText(s->brush->instance)));
}

TEST_F(SurfaceWrapperTest, ForwardersReachTheEngineSurface) {
  Ref<TSurface> s = NewSurface();
  s->AddVertex(0, 0, 0);
  s->AddVertex(1, 0, 0);
  s->AddVertex(0, 1, 0);
  s->AddTriangle(0, 1, 2);
  s->VertexColor(1, 255, 0, 51, 0.5f);
  EXPECT_FLOAT_EQ(s->VertexRed(1), 255.0f);
  EXPECT_FLOAT_EQ(s->VertexBlue(1), 51.0f);
  EXPECT_FLOAT_EQ(s->VertexAlpha(1), 0.5f);
  s->VertexNormal(2, 0, 0, 1);
  EXPECT_EQ(s->VertexNZ(2), 1.0f);
  EXPECT_EQ(s->vert_norm[8], -1.0f);
  s->UpdateNormals();
  EXPECT_NEAR(s->TriangleNZ(0), 1.0f, 1e-6);
  EXPECT_EQ(s->CountVertices(), 3);
  EXPECT_EQ(s->CountTriangles(), 1);
  s->SurfaceColor(0, 255, 0, 1);
  EXPECT_FLOAT_EQ(s->VertexGreen(0), 255.0f);
  s->ClearSurface(1, 0);
  EXPECT_EQ(s->CountVertices(), 0);
  EXPECT_EQ(s->CountTriangles(), 1);
}

}  // namespace
