#include "engine/geometry/tri_intersect.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

using P = std::array<float, 3>;

struct PairCase {
  std::string name;
  P v0, v1, v2;
  P u0, u1, u2;
  int expected;
};

// The first triangle of most rows: the right triangle x, y >= 0, x + y <= 2
// in the plane z = 0.
constexpr P kA{0, 0, 0}, kB{2, 0, 0}, kC{0, 2, 0};

const std::vector<PairCase>& PairCases() {
  static const std::vector<PairCase> cases = {
      // Triangles in different planes.
      {"PiercesInterior", kA, kB, kC, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, -1, 0}, 1},
      {"CrossesPlaneOutside", kA, kB, kC, {3, 3, -1}, {3, 3, 1}, {4, 3, 0}, 0},
      {"WhollyAbove", kA, kB, kC, {0, 0, 1}, {2, 0, 1}, {0, 2, 2}, 0},
      {"SharesEdge", kA, kB, kC, {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, 1},
      {"SharesCornerOnly", kA, kB, kC, {0, 0, 0}, {-1, -1, 1}, {-1, 0, 1}, 1},
      {"CornerOnFace", kA, kB, kC, {0.5f, 0.5f, 0}, {0, 0, 1}, {1, 0, 1}, 1},
      {"CornerJustAboveFace", kA, kB, kC, {0.5f, 0.5f, 0.001f}, {0, 0, 1}, {1, 0, 1}, 0},
      // Distances below 0.000001 (normal not normalised: |N| = 4 here) count as 0.
      {"CornerWithinEpsilon", kA, kB, kC, {0.5f, 0.5f, 1e-7f}, {0, 0, 1}, {1, 0, 1}, 1},
      {"EdgeLiesAcrossFace", kA, kB, kC, {1, -1, 0}, {1, 1, 0.0f}, {1, 0, 1}, 1},
      // One plane: overlap, a shared corner, a shared edge, containment, apart.
      {"CoplanarOverlap", kA, kB, kC, {0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0}, 1},
      {"CoplanarSharedCorner", kA, kB, kC, {2, 0, 0}, {4, 0, 0}, {3, 1, 0}, 1},
      {"CoplanarSharedEdge", kA, kB, kC, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, 1},
      {"CoplanarContained", kA, kB, kC, {0.2f, 0.2f, 0}, {0.5f, 0.2f, 0}, {0.2f, 0.5f, 0}, 1},
      {"CoplanarApart", kA, kB, kC, {3, 3, 0}, {4, 3, 0}, {3, 4, 0}, 0},
      {"CoplanarNearMiss", kA, kB, kC, {1.01f, 1.01f, 0}, {3, 1.01f, 0}, {1.01f, 3, 0}, 0},
      // Coplanar in the planes x = 0 and y = 0 (the other projections).
      {"CoplanarXPlane", {0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 1, 1}, {0, 3, 1}, {0, 1, 3}, 1},
      {"CoplanarXPlaneApart", {0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 2, 2}, {0, 3, 2}, {0, 2, 3}, 0},
      {"CoplanarYPlane", {0, 5, 0}, {2, 5, 0}, {0, 5, 2}, {0.1f, 5, 0.1f}, {0.3f, 5, 0.1f}, {0.1f, 5, 0.3f}, 1},
  };
  return cases;
}

class TriTriTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(TriTriTable, AnswersTheSameWhicheverTriangleComesFirst) {
  const PairCase& c = GetParam();
  EXPECT_EQ(TriTriIntersect(c.v0.data(), c.v1.data(), c.v2.data(), c.u0.data(), c.u1.data(), c.u2.data()),
            c.expected);
  EXPECT_EQ(TriTriIntersect(c.u0.data(), c.u1.data(), c.u2.data(), c.v0.data(), c.v1.data(), c.v2.data()),
            c.expected);
  // Winding does not matter.
  EXPECT_EQ(TriTriIntersect(c.v2.data(), c.v1.data(), c.v0.data(), c.u0.data(), c.u2.data(), c.u1.data()),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TriTriTable, ::testing::ValuesIn(PairCases()),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(CoplanarTriTri, ProjectsAlongTheLargestNormalAxis) {
  // Overlapping triangles in the plane z = 0. The normal (0, 0, 1) projects
  // them onto x, y where they overlap; a normal claiming x projects them
  // onto y, z, where both collapse onto one line and nothing is found.
  const float v0[3] = {0, 0, 0}, v1[3] = {2, 0, 0}, v2[3] = {0, 2, 0};
  const float u0[3] = {0.5f, 0.5f, 0}, u1[3] = {3, 0.5f, 0}, u2[3] = {0.5f, 3, 0};
  const float nz[3] = {0, 0, 4};
  const float nx[3] = {4, 0, 0};
  EXPECT_EQ(CoplanarTriTri(nz, v0, v1, v2, u0, u1, u2), 1);
  EXPECT_EQ(CoplanarTriTri(nx, v0, v1, v2, u0, u1, u2), 0);
}

class MeshesIntersectTest : public geotest::GeometryTest {};

TEST_F(MeshesIntersectTest, CubesApartOnX) {
  struct Row {
    float gap;
    int expected;
  };
  for (const Row& row : {Row{1.5f, 1}, Row{2.0f, 1}, Row{2.5f, 0}}) {
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    b->PositionEntity(row.gap, 0, 0);
    EXPECT_EQ(a->MeshesIntersect(b), row.expected) << "centres " << row.gap << " apart";
    EXPECT_EQ(b->MeshesIntersect(a), row.expected) << "centres " << row.gap << " apart";
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(MeshesIntersectTest, NestedCubeWithoutTouchingDoesNotIntersect) {
  Mesh* outer = Mesh::CreateCube();
  Mesh* inner = Mesh::CreateCube();
  inner->ScaleMesh(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(outer->MeshesIntersect(inner), 0);
  EXPECT_EQ(inner->MeshesIntersect(outer), 0);
  // Grown to poke through the faces it intersects.
  inner->ScaleEntity(2.5f, 0.5f, 0.5f);
  EXPECT_EQ(outer->MeshesIntersect(inner), 1);
}

TEST_F(MeshesIntersectTest, BothMeshesAreTakenInWorldSpace) {
  // 2.3 apart, axis-aligned unit-half cubes miss; turned 45 degrees about y
  // a cube reaches sqrt(2) along x and meets the other. Turning either one
  // shows that both meshes' transforms are applied.
  Mesh* a = Mesh::CreateCube();
  Mesh* b = Mesh::CreateCube();
  b->PositionEntity(2.3f, 0, 0);
  EXPECT_EQ(a->MeshesIntersect(b), 0);
  b->RotateEntity(0, 45, 0);
  EXPECT_EQ(a->MeshesIntersect(b), 1);
  b->RotateEntity(0, 0, 0);
  a->RotateEntity(0, 45, 0);
  EXPECT_EQ(a->MeshesIntersect(b), 1);
  // Scale through a parent counts too.
  a->RotateEntity(0, 0, 0);
  Mesh* parent = Mesh::CreateMesh();
  Mesh* child = Mesh::CreateCube(parent);
  child->PositionEntity(2.3f, 0, 0);
  EXPECT_EQ(a->MeshesIntersect(child), 0);
  parent->ScaleEntity(0.6f, 1, 1);  // child centre now 1.38 away, its half-width 0.6
  EXPECT_EQ(a->MeshesIntersect(child), 1);
}

TEST_F(MeshesIntersectTest, MeshesWithoutTrianglesIntersectNothing) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* empty = Mesh::CreateMesh();
  EXPECT_EQ(cube->MeshesIntersect(empty), 0);
  EXPECT_EQ(empty->MeshesIntersect(cube), 0);
  empty->CreateSurface();  // a surface with nothing in it
  EXPECT_EQ(cube->MeshesIntersect(empty), 0);
  EXPECT_EQ(empty->MeshesIntersect(cube), 0);
  EXPECT_EQ(cube->MeshesIntersect(nullptr), 0);

  // A repeat draws the source's surfaces but has none of its own to test.
  Mesh* repeat = cube->RepeatMesh();
  ASSERT_EQ(repeat->no_surfs, -1);
  EXPECT_EQ(repeat->MeshesIntersect(cube), 0);
  EXPECT_EQ(cube->MeshesIntersect(repeat), 0);
  // A mesh meets itself.
  EXPECT_EQ(cube->MeshesIntersect(cube), 1);
}

TEST_F(MeshesIntersectTest, LaterSurfacesAreReached) {
  // The only touching triangle sits in the second surface of each mesh.
  Mesh* a = Mesh::CreateMesh();
  Mesh* b = Mesh::CreateMesh();
  geotest::AddTris(a->CreateSurface(), {{10, 10, 10}, {11, 10, 10}, {10, 11, 10}}, {{0, 1, 2}});
  geotest::AddTris(b->CreateSurface(), {{-10, 10, 10}, {-11, 10, 10}, {-10, 11, 10}}, {{0, 1, 2}});
  EXPECT_EQ(a->MeshesIntersect(b), 0);
  geotest::AddTris(a->CreateSurface(), {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
  geotest::AddTris(b->CreateSurface(), {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, -1, 0}}, {{0, 1, 2}});
  EXPECT_EQ(a->MeshesIntersect(b), 1);
  EXPECT_EQ(b->MeshesIntersect(a), 1);
}

}  // namespace
