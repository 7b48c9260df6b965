// The demo's level and mesh building, through the command set.
#include <gtest/gtest.h>

#include "demo/demo.h"

namespace {

using namespace quarvel;

// Surfaces are numbered from 1, so the loop runs through CountSurfaces inclusive and adds up every
// surface's vertices.
int TotalVertices(const Ref<TMesh>& mesh) {
  int total = 0;
  for (int i = 1; i <= CountSurfaces(mesh); ++i) total += CountVertices(GetSurface(mesh, i));
  return total;
}

TEST(DemoSceneTest, TheLevelMergesEveryCellPillarAndWall) {
  int walls = 0;
  // The level grid's cells add up to 59, the number of wall cubes the level is expected to merge.
  for (int cell : demo::kLevelGrid) walls += cell;
  EXPECT_EQ(walls, 59);

  auto cube = CreateCube();
  auto cylinder = CreateCylinder(8, 1);
  // Corners are counted as three per triangle, since merging gives every triangle corner a vertex
  // of its own; the cube's 12 triangles give 36.
  const int cube_corners = 3 * CountTriangles(GetSurface(cube, 1));
  int cylinder_corners = 0;
  for (int i = 1; i <= CountSurfaces(cylinder); ++i) {
    cylinder_corners += 3 * CountTriangles(GetSurface(cylinder, i));
  }
  FreeEntity(cube);
  FreeEntity(cylinder);
  ASSERT_EQ(cube_corners, 36);

  demo::CreateLevel();
  // Every corner of every merged triangle is a vertex of its own.
  EXPECT_EQ(TotalVertices(demo::floorMesh), 121 * 36);
  // The ceiling, like the floor, holds one cube per cell of the 121-cell grid: 121 × 36 vertices.
  EXPECT_EQ(TotalVertices(demo::ceiling), 121 * 36);
  EXPECT_EQ(TotalVertices(demo::walls), 59 * 36);
  // Only the first surface of the pillar template is merged.
  EXPECT_GT(cylinder_corners, 0);
  EXPECT_EQ(CountSurfaces(demo::pillars), 1);
  EXPECT_EQ(CountVertices(GetSurface(demo::pillars, 1)) % 100, 0);
  EXPECT_GT(CountVertices(GetSurface(demo::pillars, 1)), 0);

  // A wall cell's cube lands on its grid position: the first row's first
  // cell is at (-1280, 0, -1280), spanning 256 units.
  EXPECT_NEAR(VertexX(GetSurface(demo::walls, 1), 0) + 1280.0f, 0.0f, 128.0f + 1e-3f);
  // Floor and ceiling are flattened onto y = -128 and y = 128.
  EXPECT_NEAR(EntityY(demo::floorMesh), -128.0f, 1e-4f);
  EXPECT_NEAR(EntityY(demo::ceiling), 128.0f, 1e-4f);
  EXPECT_NEAR(*demo::floorMesh->sy, 0.0f, 1e-6f);
  EXPECT_NEAR(*demo::sphere->px, -256.0f, 1e-3f);

  // Taking the globals' addresses lets each mesh be freed and its pointer set to nullptr, so no
  // later test sees a freed entity.
  for (auto* mesh : {&demo::sphere, &demo::walls, &demo::floorMesh, &demo::ceiling,
                     &demo::pillars}) {
    FreeEntity(*mesh);
    *mesh = nullptr;
  }
}

TEST(DemoSceneTest, MergingStartsANewSurfacePast32000Vertices) {
  // A source of 24 vertices (8 triangles).
  auto source = CreateMesh();
  auto from = CreateSurface(source);
  // Each pass adds three fresh vertices and one triangle: 8 passes give the 24-vertex source.
  for (int t = 0; t < 8; ++t) {
    const int a = AddVertex(from, 0, 0, 0);
    const int b = AddVertex(from, 1, 0, 0);
    const int c = AddVertex(from, 0, 1, 0);
    AddTriangle(from, a, b, c);
  }
  struct Case {
    int filled;
    int surfaces;
    bool printed;
  };
  // 31990 + 24 = 32014 goes past 32000, so a second surface is started and "new surf" printed;
  // 31976 + 24 = 32000 still fits the first.
  for (const Case& c : {Case{31990, 2, true}, Case{31976, 1, false}}) {
    auto target = CreateMesh();
    auto to = CreateSurface(target);
    for (int i = 0; i < c.filled; ++i) AddVertex(to, 0, 0, 0);
    // Stdout is captured because starting a new surface prints a line.
    testing::internal::CaptureStdout();
    demo::AddMeshToSurface(source, target, 10, 20, 30, 0.5f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountSurfaces(target), c.surfaces) << c.filled;
    EXPECT_EQ(out, c.printed ? "new surf\n" : "") << c.filled;
    // In both cases the source's 8 triangles land on the last surface, carrying the colour and
    // alpha passed in.
    auto last = GetSurface(target, CountSurfaces(target));
    EXPECT_EQ(CountTriangles(last), 8);
    const int v = CountVertices(last) - 1;
    EXPECT_NEAR(VertexRed(last, v), 10.0f, 1e-3f);
    EXPECT_NEAR(VertexAlpha(last, v), 0.5f, 1e-3f);
    FreeEntity(target);
  }
  FreeEntity(source);
}

TEST(DemoSceneTest, GridMeshes) {
  // A grid of n cells a side has (n+1)² vertices and 2n² triangles: n = 1 gives 4 and 2, n = 128
  // gives 16641 and 32768.
  auto one = demo::CreateGridMesh(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(CountVertices(GetSurface(one, 1)), 4);
  EXPECT_EQ(CountTriangles(GetSurface(one, 1)), 2);
  FreeEntity(one);
  auto grid = demo::CreateGridMesh(128);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(CountVertices(GetSurface(grid, 1)), 129 * 129);
  EXPECT_EQ(CountTriangles(GetSurface(grid, 1)), 2 * 128 * 128);
  FreeEntity(grid);
  // Sizes of 0 and 129 return nullptr.
  EXPECT_EQ(demo::CreateGridMesh(129), nullptr);
  EXPECT_EQ(demo::CreateGridMesh(0), nullptr);
}

}  // namespace
