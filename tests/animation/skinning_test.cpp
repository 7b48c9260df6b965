// Skinning: vertices follow up to four weighted bones from their rest
// positions; data that names no bone or no vertex is not followed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/bone.h"
#include "engine/api/binding.h"
#include "engine/core/entity.h"
#include "engine/core/matrix.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

using Vec3 = std::array<float, 3>;

// p x m for a point p (row vector, w = 1).
Vec3 Transform(const Vec3& p, const Matrix& m) {
  Vec3 out;
  for (int j = 0; j < 3; ++j)
    out[j] = p[0] * m.grid[0][j] + p[1] * m.grid[1][j] + p[2] * m.grid[2][j] + m.grid[3][j];
  return out;
}

Vec3 Mix(float wa, const Vec3& a, float wb, const Vec3& b) {
  return {wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]};
}

class SkinningTest : public geotest::GeometryTest {
 protected:
  // A one-vertex mesh with rest position `rest` (stored form) and two bones
  // with distinct transforms: bone 1 moves and scales, bone 2 turns and moves.
  void MakeMesh() {
    mesh = Mesh::CreateMesh();
    Surface* s = mesh->CreateSurface();
    s->AddVertex(0.0f, 0.0f, 0.0f);
    s->vert_coords = {rest[0], rest[1], rest[2]};
    s->VertexNormal(0, 0.0f, 1.0f, 0.0f);
    b1 = mesh->CreateBone(mesh);
    b2 = mesh->CreateBone(mesh);
    b1->tform_mat.Scale(2.0f, 2.0f, 2.0f);
    b1->tform_mat.SetTranslate(1.0f, 0.0f, 0.0f);
    b2->tform_mat.RotateYaw(90.0f);
    b2->tform_mat.SetTranslate(0.0f, 5.0f, -1.0f);
    shown = mesh->anim_surf_list.front();
    shown->vert_coords = {-7.0f, -7.0f, -7.0f};  // the previous anim position
    shown->reset_vbo = 0;
  }
  Vec3 Shown() const { return {shown->vert_coords[0], shown->vert_coords[1], shown->vert_coords[2]}; }

  const Vec3 rest{1.0f, 2.0f, 3.0f};
  Mesh* mesh = nullptr;
  Bone* b1 = nullptr;
  Bone* b2 = nullptr;
  Surface* shown = nullptr;
};

void ExpectNear(const Vec3& got, const Vec3& want, const std::string& what) {
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], want[j], 1e-5f) << what << " axis " << j;
}

TEST_F(SkinningTest, VerticesTakeTheWeightedSumOfTheirBonesTransforms) {
  MakeMesh();
  const Vec3 by1 = Transform(rest, b1->tform_mat);
  const Vec3 by2 = Transform(rest, b2->tform_mat);
  const Vec3 kept{-7.0f, -7.0f, -7.0f};
  struct Case {
    const char* what;
    std::array<int, 4> bones;
    std::array<float, 4> weights;
    Vec3 want;
  };
  const Case cases[] = {
      {"one pair", {2, 0, 0, 0}, {1, 0, 0, 0}, by2},
      {"half and half", {1, 2, 0, 0}, {0.5f, 0.5f, 0, 0}, Mix(0.5f, by1, 0.5f, by2)},
      {"weights not normalised", {2, 0, 0, 0}, {0.25f, 0, 0, 0}, Mix(0.25f, by2, 0.0f, by2)},
      {"four pairs", {1, 2, 1, 2}, {0.1f, 0.2f, 0.3f, 0.4f}, Mix(0.4f, by1, 0.6f, by2)},
      {"a 0 ends the pairs", {1, 0, 2, 2}, {0.5f, 9, 9, 9}, Mix(0.5f, by1, 0.0f, by1)},
      {"no pairs keeps the position", {0, 2, 0, 0}, {1, 1, 0, 0}, kept},
      {"bone beyond the array", {3, 2, 0, 0}, {1, 0.5f, 0, 0}, Mix(0.5f, by2, 0.0f, by2)},
      {"negative bone", {-1, 1, 0, 0}, {1, 0.5f, 0, 0}, Mix(0.5f, by1, 0.0f, by1)},
      {"only unknown bones keep the position", {7, -2, 0, 0}, {1, 1, 0, 0}, kept},
  };
  for (const Case& c : cases) {
    shown->vert_coords = {kept[0], kept[1], kept[2]};
    mesh->SkinMesh(1, 0, c.bones[0], c.weights[0], c.bones[1], c.weights[1], c.bones[2], c.weights[2],
                   c.bones[3], c.weights[3]);
    Animation::VertexDeform(mesh);
    ExpectNear(Shown(), c.want, c.what);
  }
  EXPECT_EQ(shown->reset_vbo, Surface::kDirtyCoords);
  // Only positions change: the anim surface has no normals of its own and
  // the rest surface's are left alone.
  EXPECT_TRUE(shown->vert_norm.empty());
  EXPECT_FLOAT_EQ(mesh->GetSurface(1)->VertexNY(0), 1.0f);
}

TEST_F(SkinningTest, BonesAtTheirBindPoseGiveTheRestPositions) {
  MakeMesh();
  b1->tform_mat.LoadIdentity();
  b2->tform_mat.LoadIdentity();
  mesh->SkinMesh(1, 0, 1, 0.75f, 2, 0.25f);
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), rest, "bind pose");
}

TEST_F(SkinningTest, NullBonesAreSkippedAndFreedBonesShiftTheNumbers) {
  MakeMesh();
  mesh->SkinMesh(1, 0, 2, 1.0f);
  const Vec3 by2 = Transform(rest, b2->tform_mat);
  mesh->bones.set(1, nullptr);
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), {-7.0f, -7.0f, -7.0f}, "null entry");
  mesh->bones.set(1, b2);
  b1->FreeEntity();  // b2 becomes bone 1; number 2 names nothing now
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), {-7.0f, -7.0f, -7.0f}, "number past the shrunk array");
  mesh->SkinMesh(1, 0, 1, 1.0f);
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), by2, "renumbered");
}

TEST_F(SkinningTest, VertexIndicesStayInsideEveryArray) {
  MakeMesh();
  mesh->SkinMesh(1, 0, 1, 1.0f);
  // The anim surface claims more vertices than its rest surface and its
  // arrays hold; the spare entry after the last vertex holds bone 1 too.
  shown->vert_bone1_no[1] = 1;
  shown->vert_weight1[1] = 1.0f;
  shown->no_verts = 50;
  shown->vert_coords.resize(6, -3.0f);
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), Transform(rest, b1->tform_mat), "vertex 0");
  EXPECT_FLOAT_EQ(shown->vert_coords[3], -3.0f);  // no rest position: not moved

  // A weight array cut short leaves the vertices it no longer holds.
  shown->vert_coords = {-7.0f, -7.0f, -7.0f};
  shown->no_verts = 1;
  shown->vert_weight3.clear();
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), {-7.0f, -7.0f, -7.0f}, "short weight array");
}

TEST_F(SkinningTest, MeshesWithoutAnimSurfacesAreLeftAlone) {
  Mesh* plain = Mesh::CreateMesh();
  plain->CreateSurface()->AddVertex(1.0f, 2.0f, 3.0f);
  Animation::VertexDeform(plain);
  EXPECT_FLOAT_EQ(plain->GetSurface(1)->VertexX(0), 1.0f);
  EXPECT_TRUE(plain->anim_surf_list.empty());
  Animation::VertexDeform(nullptr);

  // An anim list shorter than the surface list stops at its end.
  MakeMesh();
  mesh->SkinMesh(1, 0, 1, 1.0f);
  mesh->CreateSurface()->AddVertex(4.0f, 4.0f, 4.0f);
  Animation::VertexDeform(mesh);
  ExpectNear(Shown(), Transform(rest, b1->tform_mat), "first surface");
  EXPECT_EQ(mesh->anim_surf_list.size(), 1u);
}

TEST_F(SkinningTest, TheFlatLayerReachesTheSkinning) {
  MakeMesh();
  mesh->SkinMesh(1, 0, 1, 1.0f);
  qvVertexDeform(mesh);
  ExpectNear(Shown(), Transform(rest, b1->tform_mat), "through the flat layer");
}

}  // namespace
