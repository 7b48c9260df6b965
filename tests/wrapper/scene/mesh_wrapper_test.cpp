// The mesh, sprite and bone wrappers without GL: the plane and the vertex
// normals built in the wrapper, the walks over a model's descendants,
// bones, surfaces found and counted, and what freeing a mesh or a surface
// releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/b3d_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/wrapper/mesh_world.h"
#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/scene/bone.h"
#include "wrapper/scene/world_state.h"

namespace {

using namespace quarvel;
using meshes::SurfaceWith;

class MeshWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { meshes::ResetWorld(); }
  void TearDown() override { meshes::ResetWorld(); }

  static bool InEntityList(const Wrapper* w) { return TEntity::entity_list().Contains(w); }
};

// ---- The plane ------------------------------------------------------------------------

struct PlaneCase {
  int d;
  float step;  // whole units: 50,000 / d with the remainder dropped
  int vertices;
  int triangles;
};

TEST_F(MeshWrapperTest, PlaneIsAGridOfWholeStepsTurnedAQuarter) {
  for (const PlaneCase& c : {PlaneCase{1, 50000.0f, 4, 2}, PlaneCase{3, 16666.0f, 16, 18}}) {
    SCOPED_TRACE(c.d);
    const std::int32_t entities_before = qvGlobalListSize(12, 1);
    Ref<TMesh> plane = TMesh::CreatePlane(c.d, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(qvGlobalListSize(12, 1), entities_before + 1);
    ASSERT_EQ(plane->CountSurfaces(), 1);
    const Ref<TSurface> s = plane->GetSurface(1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->CountVertices(), c.vertices);
    ASSERT_EQ(s->CountTriangles(), c.triangles);

    const float half = static_cast<float>(c.d) * c.step * 0.5f;
    float min_x = 1e9f, max_x = -1e9f;
    for (int i = 0; i <= c.d; ++i) {
      for (int j = 0; j <= c.d; ++j) {
        const int v = j + (c.d + 1) * i;
        const float x = static_cast<float>(j) * c.step - half;
        const float z = static_cast<float>(i) * c.step - half;
        // The final yaw of -90 degrees takes (x, y, z) to (z, y, -x).
        EXPECT_NEAR(s->VertexX(v), z, 0.01f) << v;
        EXPECT_NEAR(s->VertexY(v), 0.0f, 0.01f) << v;
        EXPECT_NEAR(s->VertexZ(v), -x, 0.01f) << v;
        EXPECT_EQ(s->VertexU(v), static_cast<float>(i * 10)) << v;
        EXPECT_EQ(s->VertexV(v), static_cast<float>(j * 10)) << v;
        EXPECT_NEAR(s->VertexNX(v), 0.0f, 1e-6f);
        EXPECT_NEAR(s->VertexNY(v), 1.0f, 1e-6f);
        EXPECT_NEAR(s->VertexNZ(v), 0.0f, 1e-6f);
        min_x = std::min(min_x, s->VertexX(v));
        max_x = std::max(max_x, s->VertexX(v));
      }
    }
    EXPECT_NEAR(max_x - min_x, static_cast<float>(c.d) * c.step, 0.02f);
    int t = 0;
    for (int i = 0; i < c.d; ++i) {
      for (int j = 0; j < c.d; ++j, t += 2) {
        const int b = j + (c.d + 1) * i;
        const std::vector<int> want = {b, b + c.d + 1, b + c.d + 2, b + c.d + 2, b + 1, b};
        const std::vector<int> got = {s->TriangleVertex(t, 0),     s->TriangleVertex(t, 1),
                                      s->TriangleVertex(t, 2),     s->TriangleVertex(t + 1, 0),
                                      s->TriangleVertex(t + 1, 1), s->TriangleVertex(t + 1, 2)};
        EXPECT_EQ(got, want) << "cell " << i << ", " << j;
      }
    }
  }
  // The corners of one division lie at +-25,000, and three divisions span
  // 49,998 units, not 50,000.
  Ref<TMesh> one = TMesh::CreatePlane(1, nullptr);
  const Ref<TSurface> s1 = one->GetSurface(1);
  EXPECT_EQ(s1->VertexX(3), 25000.0f);
  EXPECT_NEAR(s1->VertexZ(3), -25000.0f, 0.01f);
  Ref<TMesh> three = TMesh::CreatePlane(3, nullptr);
  EXPECT_NEAR(three->GetSurface(1)->VertexX(15) - three->GetSurface(1)->VertexX(0), 49998.0f, 0.02f);
}

TEST_F(MeshWrapperTest, PlaneOfNoDivisionsOrOfMoreThanOneSurfaceHoldsIsNullAndMakesNothing) {
  const std::int32_t entities_before = qvGlobalListSize(12, 1);
  const std::size_t wrappers_before = TEntity::Family().size();
  struct Case {
    int d;
    bool says_why;
  };
  // 256 divisions make 66,049 vertices, past 16-bit corners; from 46,341 on
  // the vertex numbers would pass the int range.
  for (const Case c : {Case{0, false}, Case{-1, false}, Case{-50000, false}, Case{256, true},
                       Case{46341, true}, Case{100000, true}}) {
    SCOPED_TRACE(c.d);
    meshes::LogCapture log;
    EXPECT_EQ(TMesh::CreatePlane(c.d, nullptr), nullptr);
    if (c.says_why) {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0], " CreatePlane failed: " + std::to_string(c.d) + " divisions, at most 255");
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
  EXPECT_EQ(qvGlobalListSize(12, 1), entities_before);
  EXPECT_EQ(TEntity::Family().size(), wrappers_before);
  // The largest plane fills its one surface's corners.
  Ref<TMesh> largest = TMesh::CreatePlane(255, nullptr);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->GetSurface(1)->CountVertices(), 65536);
  EXPECT_EQ(largest->GetSurface(1)->CountTriangles(), 2 * 255 * 255);
}

// ---- Vertex normals ---------------------------------------------------------------------

TEST_F(MeshWrapperTest, VertexNormalsAverageWorldSpaceFaceNormalsWithoutRenormalising) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  Ref<TSurface> s = SurfaceWith(mesh, {0, 0, 0, 1, 1, 0, 0, 0, 1, -1, 1, 0, 5, 5, 5});
  s->AddTriangle(0, 1, 2);  // face normal (1, -1, 0) / sqrt 2 in the mesh's frame
  s->AddTriangle(0, 2, 3);  // (-1, -1, 0) / sqrt 2
  s->AddTriangle(0, 1, 1);  // no area: gives no direction and is not counted
  s->VertexNormal(4, 0.0f, 0.0f, 1.0f);  // a vertex of no triangle
  mesh->PositionEntity(3.0f, -2.0f, 7.0f);
  mesh->RotateEntity(0.0f, 180.0f, 0.0f);  // world x and z are the mesh's negated

  EXPECT_EQ(mesh->UpdateVerticesNormals(s), 1);
  const float h = std::sqrt(0.5f);
  struct Want {
    int v;
    float nx, ny, nz;
  };
  // Vertices 0 and 2 lie on both tilted faces: their normal is the plain
  // average, of length sqrt(0.5).
  for (const Want& w : {Want{0, 0, -h, 0}, Want{1, -h, -h, 0}, Want{2, 0, -h, 0}, Want{3, h, -h, 0},
                        Want{4, 0, 0, 1}}) {
    EXPECT_NEAR(s->VertexNX(w.v), w.nx, 1e-5f) << w.v;
    EXPECT_NEAR(s->VertexNY(w.v), w.ny, 1e-5f) << w.v;
    EXPECT_NEAR(s->VertexNZ(w.v), w.nz, 1e-5f) << w.v;
  }
  EXPECT_EQ(mesh->UpdateVerticesNormals(nullptr), 0);
}

// The vertex-by-triangle scan, written out plainly: each vertex sums the
// unit world-space normals of the triangles that use it, in triangle order.
TEST_F(MeshWrapperTest, VertexNormalsMatchAScanOfEveryVertexOverEveryTriangle) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  mesh->RotateEntity(30.0f, 50.0f, -20.0f);
  mesh->ScaleEntity(1.0f, 2.0f, 0.5f);
  Ref<TSurface> s = mesh->CreateSurface(nullptr);
  unsigned seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffff;
  };
  const int verts = 40;
  for (int v = 0; v < verts; ++v)
    s->AddVertex(static_cast<float>(next() % 200) * 0.37f - 37.0f, static_cast<float>(next() % 200) * 0.21f,
                 static_cast<float>(next() % 200) * -0.13f);
  for (int t = 0; t < 90; ++t)
    s->AddTriangle(static_cast<int>(next() % 30), static_cast<int>(next() % 30), static_cast<int>(next() % 30));
  for (int v = 30; v < verts; ++v) s->VertexNormal(v, 0.25f, 0.5f, 0.75f);  // in no triangle

  std::vector<float> want(3 * verts);
  for (int v = 0; v < verts; ++v) {
    float sum[3] = {0, 0, 0};
    int count = 0;
    for (int t = 0; t < s->CountTriangles(); ++t) {
      int c[3];
      float p[3][3];
      for (int k = 0; k < 3; ++k) {
        c[k] = s->TriangleVertex(t, k);
        qvTFormPoint(s->VertexX(c[k]), s->VertexY(c[k]), s->VertexZ(c[k]), mesh->entity(), nullptr);
        p[k][0] = qvTFormedX();
        p[k][1] = qvTFormedY();
        p[k][2] = qvTFormedZ();
      }
      if (c[0] != v && c[1] != v && c[2] != v) continue;
      const float ax = p[0][0] - p[1][0], ay = p[0][1] - p[1][1], az = p[0][2] - p[1][2];
      const float bx = p[0][0] - p[2][0], by = p[0][1] - p[2][1], bz = p[0][2] - p[2][2];
      const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
      const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (!(length > 0.0f)) continue;
      sum[0] += nx / length;
      sum[1] += ny / length;
      sum[2] += nz / length;
      ++count;
    }
    for (int k = 0; k < 3; ++k)
      want[3 * v + k] = count > 0 ? sum[k] / static_cast<float>(count)
                                  : (k == 0 ? 0.25f : k == 1 ? 0.5f : 0.75f);
  }
  ASSERT_EQ(mesh->UpdateVerticesNormals(s), 1);
  for (int v = 0; v < verts; ++v) {
    EXPECT_EQ(s->VertexNX(v), want[3 * v]) << v;
    EXPECT_EQ(s->VertexNY(v), want[3 * v + 1]) << v;
    EXPECT_EQ(s->VertexNZ(v), want[3 * v + 2]) << v;
  }
}

// ---- Walks over the descendants ----------------------------------------------------------

TEST_F(MeshWrapperTest, CollapseCopiesEverySurfaceInWorldSpaceIntoABareMesh) {
  Ref<TMesh> top = TMesh::CreateMesh(nullptr);
  Ref<TSurface> a = SurfaceWith(top, {1, 2, 3});
  SurfaceWith(top, {4, 5, 6, 7, 8, 9});
  Ref<TMesh> child = TMesh::CreateMesh(top);
  SurfaceWith(child, {0, 0, 1});
  Mesh* unwrapped = qvCreateMesh(top->entity());  // no wrapper: passed over
  qvAddVertex(qvCreateSurface(unwrapped, nullptr), 0, 0, 0, 0, 0, 0);
  top->PositionEntity(10.0f, 0.0f, 0.0f);
  child->PositionEntity(0.0f, 20.0f, 0.0f);

  Ref<TMesh> flat = top->CollapseAnimMesh();
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(*flat->no_surfs, 3);
  EXPECT_EQ(flat->CountSurfaces(), 3);
  ASSERT_EQ(flat->surf_list.size(), 3u);
  EXPECT_EQ(qvEntityParentObj(flat->entity(), 3), nullptr);
  const std::vector<std::vector<float>> want = {{11, 2, 3}, {14, 5, 6, 17, 8, 9}, {10, 20, 1}};
  std::size_t k = 0;
  for (const Ref<TSurface>& s : flat->surf_list) {
    ASSERT_NE(s, a);
    std::vector<float> got;
    for (int v = 0; v < s->CountVertices(); ++v)
      for (float f : {s->VertexX(v), s->VertexY(v), s->VertexZ(v)}) got.push_back(f);
    ASSERT_EQ(got.size(), want[k].size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[k][i], 1e-4f) << k;
    ++k;
  }
  // The sources were moved into world space in place.
  EXPECT_NEAR(a->VertexX(0), 11.0f, 1e-4f);

  // One mesh of two surfaces collapses into two copies.
  Ref<TMesh> pair = TMesh::CreateMesh(nullptr);
  SurfaceWith(pair, {0, 0, 0});
  SurfaceWith(pair, {1, 1, 1});
  Ref<TMesh> two = pair->CollapseAnimMesh();
  EXPECT_EQ(*two->no_surfs, 2);
  EXPECT_EQ(two->surf_list.size(), 2u);

  // The results are in no list: they are freed here.
  flat->FreeEntity();
  two->FreeEntity();
}

TEST_F(MeshWrapperTest, CreateAllChildrenWrapsEveryDescendantAndOnlyMeshesAsMeshes) {
  Mesh* top = qvCreateMesh(nullptr);
  Pivot* pivot = qvCreatePivot(top);
  Mesh* inner = qvCreateMesh(pivot);
  Bone* bone = qvCreateBone(top, top);
  Ref<TMesh> w = TMesh::CreateObject(top);
  EXPECT_TRUE(TEntity::pending_list().Contains(w.get()));

  w->CreateAllChildren();
  const auto wrapper_of = [](Entity* e) { return std::dynamic_pointer_cast<TMesh>(TEntity::GetObject(e)); };
  const Ref<TMesh> wp = wrapper_of(pivot), wi = wrapper_of(inner);
  ASSERT_NE(wp, nullptr);
  ASSERT_NE(wi, nullptr);
  // The bone was wrapped with its mesh (the mesh's bone mirror), as a bone.
  const Ref<TEntity> wb = TEntity::GetObject(bone);
  ASSERT_NE(std::dynamic_pointer_cast<TBone>(wb), nullptr);
  EXPECT_EQ(w->bones.size(), 1u);
  EXPECT_TRUE(wi->has_mesh_part());
  EXPECT_EQ(wi->mesh(), inner);
  EXPECT_EQ(wi->no_surfs, qvMeshIntPtr(inner, 1));
  for (const Ref<TMesh>& part : {wp}) {
    EXPECT_FALSE(part->has_mesh_part());
    EXPECT_EQ(part->exists, 1);
    EXPECT_NE(part->px, nullptr);  // the entity part is bound
    EXPECT_EQ(part->no_surfs, nullptr);
    // Mesh operations on it do nothing.
    EXPECT_EQ(part->CreateSurface(nullptr), nullptr);
    EXPECT_EQ(part->CountSurfaces(), 0);
    EXPECT_EQ(part->CreateBone(nullptr), nullptr);
    part->ScaleMesh(2, 2, 2);
    part->CopyList(part->surf_list);
    EXPECT_TRUE(part->surf_list.empty());
  }
  EXPECT_TRUE(TEntity::pending_list().empty());
  const std::vector<Ref<TEntity>> children = w->child_list.Snapshot();
  EXPECT_EQ(children, (std::vector<Ref<TEntity>>{wp, wb}));
  EXPECT_EQ(wp->child_list.Snapshot(), std::vector<Ref<TEntity>>{wi});

  // A second walk finds everything wrapped.
  w->CreateAllChildren();
  EXPECT_EQ(TEntity::GetObject(pivot), wp);

  w->FreeEntity();
  for (const Ref<TEntity>& d : {Ref<TEntity>(wp), Ref<TEntity>(wi), wb}) EXPECT_EQ(d->exists, 0);
}

TEST_F(MeshWrapperTest, AnimMeshMovesReachDescendantsWithMeshWrappers) {
  Ref<TMesh> top = TMesh::CreateMesh(nullptr);
  Ref<TSurface> st = SurfaceWith(top, {1, 1, 1});
  Ref<TPivot> pivot = TPivot::CreatePivot(top);
  Ref<TMesh> child = TMesh::CreateMesh(pivot);
  Ref<TSurface> sc = SurfaceWith(child, {2, 2, 2});
  Mesh* bare = qvCreateMesh(top->entity());
  Surface* sb = qvCreateSurface(bare, nullptr);
  qvAddVertex(sb, 3, 3, 3, 0, 0, 0);

  top->PositionAnimMesh(10, 0, 0);
  top->ScaleAnimMesh(2, 1, 1);
  EXPECT_NEAR(st->VertexX(0), 22.0f, 1e-4f);
  EXPECT_NEAR(sc->VertexX(0), 24.0f, 1e-4f);
  EXPECT_EQ(qvVertexX(sb, 0), 3.0f);
  top->RotateAnimMesh(0, 180, 0);
  EXPECT_NEAR(sc->VertexX(0), -24.0f, 1e-3f);
  EXPECT_EQ(qvVertexX(sb, 0), 3.0f);
}

// ---- Bones ---------------------------------------------------------------------------------

TEST_F(MeshWrapperTest, CreateBoneMakesTwoWrappersAndFetchesTheAnimatedArrays) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  SurfaceWith(mesh, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  EXPECT_EQ(mesh->is_anim, 0);
  Ref<TBone> bone = mesh->CreateBone(mesh);
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(mesh->is_anim, 1);
  ASSERT_EQ(mesh->bones.size(), 1u);
  const Ref<TBone> listed = mesh->bones.front();
  EXPECT_NE(listed, bone);
  EXPECT_EQ(listed->bone(), bone->bone());
  EXPECT_EQ(TEntity::GetObject(bone->bone()), bone);  // the map holds the answered one

  ASSERT_EQ(mesh->anim_surf_list.size(), 1u);
  const Ref<TSurface> anim = mesh->anim_surf_list.front();
  Surface* e = anim->surface();
  EXPECT_EQ(anim->vert_coords, qvSurfaceFloatPtr(e, 3));
  for (int n = 9; n <= 12; ++n) EXPECT_EQ((&anim->vert_bone1_no)[n - 9], qvSurfaceIntPtr(e, n)) << n;
  for (int n = 13; n <= 16; ++n) EXPECT_EQ((&anim->vert_weight1)[n - 13], qvSurfaceFloatPtr(e, n)) << n;
  EXPECT_NE(anim->vert_bone1_no, nullptr);
  EXPECT_EQ(mesh->anim_seqs_first, qvEntityIntPtr(mesh->entity(), 35));
  EXPECT_EQ(mesh->anim_seqs_last, qvEntityIntPtr(mesh->entity(), 36));

  // A second bone under the first.
  Ref<TBone> second = TBone::CreateBone(mesh, bone);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(mesh->bones.size(), 2u);
  const Ref<TBone> listed_second = mesh->bones.back();

  // A new key table becomes the bone's and the bone wrapper's.
  Ref<TAnimationKeys> keys = TAnimationKeys::NewAnimationKeys(bone);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(bone->keys, keys);
  EXPECT_EQ(qvBoneKeysObj(bone->bone(), 14), keys->keys());

  mesh->FreeEntity();
  for (const Ref<TBone>& b : {bone, listed, second, listed_second}) {
    EXPECT_EQ(b->exists, 0);
    EXPECT_EQ(b->keys, nullptr);
    EXPECT_EQ(b->mat2, nullptr);
    EXPECT_FALSE(InEntityList(b.get()));
  }
  EXPECT_TRUE(mesh->bones.empty());
  EXPECT_EQ(keys->Live(), nullptr);
  EXPECT_EQ(TEntity::entity_list().cursor, qvGlobalListSize(12, 1));
}

// ---- Surfaces: found, counted, moved --------------------------------------------------------

TEST_F(MeshWrapperTest, FindSurfaceComparesBrushesAndCountsSumWrappedSurfaces) {
  Ref<TBrush> red = TBrush::CreateBrush(255, 0, 0);
  Ref<TBrush> green = TBrush::CreateBrush(0, 255, 0);
  Ref<TBrush> blue = TBrush::CreateBrush(0, 0, 255);
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  Ref<TSurface> s1 = SurfaceWith(mesh, {0, 0, 0, 1, 0, 0, 0, 1, 0}, red);
  s1->AddTriangle(0, 1, 2);
  Ref<TSurface> s2 = SurfaceWith(mesh, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, green);
  s2->AddTriangle(0, 1, 2);
  s2->AddTriangle(1, 3, 2);
  EXPECT_EQ(mesh->FindSurface(green), s2);
  EXPECT_EQ(mesh->FindSurface(red), s1);
  EXPECT_EQ(mesh->FindSurface(blue), nullptr);

  // A surface without a wrapper adds nothing to the counts.
  Surface* loose = qvCreateSurface(mesh->mesh(), nullptr);
  qvAddVertex(loose, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(mesh->CountSurfaces(), 3);
  EXPECT_EQ(mesh->CountVertices(), 7);
  EXPECT_EQ(mesh->CountTriangles(), 3);
}

TEST_F(MeshWrapperTest, TransformVerticesMovesStoredPositionsAndMarksThemStale) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  Ref<TSurface> s = SurfaceWith(mesh, {1, 2, 3, -1, 0, 5});
  *mesh->reset_bounds = 0;
  *mesh->reset_col_tree = 0;
  *s->reset_vbo = 0;
  Matrix engine_matrix;  // the identity
  Ref<TMatrix> shift = TMatrix::CreateObject(&engine_matrix);
  shift->SetTranslate(10, 20, 30);
  mesh->TransformVertices(shift);
  EXPECT_EQ(s->VertexX(0), 11.0f);
  EXPECT_EQ(s->VertexY(0), 22.0f);
  EXPECT_EQ(s->VertexZ(0), 33.0f);
  EXPECT_EQ(s->VertexX(1), 9.0f);
  EXPECT_EQ(s->VertexZ(1), 35.0f);
  EXPECT_EQ(s->vert_coords, qvSurfaceFloatPtr(s->surface(), 3));
  EXPECT_EQ(*mesh->reset_bounds, 1);
  EXPECT_EQ(*mesh->reset_col_tree, 1);
  EXPECT_NE(*s->reset_vbo & 1, 0);
  mesh->GetBounds();
  EXPECT_EQ(*mesh->max_x, 11.0f);
  EXPECT_EQ(*mesh->min_x, 9.0f);
  TMatrix::FreeObject(&engine_matrix);
}

// ---- Copies ----------------------------------------------------------------------------------

TEST_F(MeshWrapperTest, CopiesAreWrappedAsWhatTheEngineMadeAndPickableOnesListed) {
  Ref<TMesh> mesh = TMesh::CreateCube(nullptr);
  mesh->EntityPickMode(2, 0);
  const Ref<TEntity> copy = mesh->CopyEntity(nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<TMesh>(copy), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TMesh>(copy)->no_surfs, nullptr);
  EXPECT_TRUE(TPick::pick_list().Contains(copy.get()));
  EXPECT_EQ(TPick::pick_list().cursor, qvGlobalListSize(35, 1));

  Ref<TSprite> sprite = TSprite::CreateSprite(nullptr);
  const auto sprite_copy = std::dynamic_pointer_cast<TSprite>(sprite->CopyEntity(nullptr));
  ASSERT_NE(sprite_copy, nullptr);
  EXPECT_NE(sprite_copy->scale_x, nullptr);
  EXPECT_FALSE(TPick::pick_list().Contains(sprite_copy.get()));
  // The engine copies and repeats a sprite's geometry as a plain mesh: the
  // wrapper is a mesh wrapper, with no sprite members to bind.
  for (const Ref<TMesh>& plain : {sprite->CopyMesh(nullptr), sprite->RepeatMesh(nullptr)}) {
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<TSprite>(plain), nullptr);
    EXPECT_NE(plain->no_surfs, nullptr);
    meshes::LogCapture log;
    plain->DebugFields(1, 1);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0], " Mesh instance: " + AddressText(plain->instance));
  }
}

TEST_F(MeshWrapperTest, PaintMeshRebindsTheSurfaceBrushes) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  Ref<TSurface> s = SurfaceWith(mesh, {0, 0, 0});
  Ref<TBrush> before = s->brush;
  ASSERT_NE(before, nullptr);
  Ref<TBrush> green = TBrush::CreateBrush(0, 255, 0);
  mesh->PaintMesh(green);
  EXPECT_EQ(s->brush, before);
  EXPECT_NEAR(*s->brush->green, 1.0f, 1e-6f);
  EXPECT_NEAR(*s->brush->red, 0.0f, 1e-6f);
  EXPECT_EQ(mesh->FindSurface(green), s);
}

TEST_F(MeshWrapperTest, WrappersOfAnotherKindBindOnlyWhatTheEngineObjectHas) {
  Pivot* pivot = qvCreatePivot(nullptr);
  Mesh* plain = qvCreateMesh(pivot);
  // A pivot named as a mesh is still no mesh, and a mesh no sprite or bone.
  qvEntitySetString(pivot, 25, "Mesh");
  const Ref<TMesh> as_mesh = TMesh::CreateObject(pivot);
  EXPECT_FALSE(as_mesh->has_mesh_part());
  EXPECT_EQ(as_mesh->no_surfs, nullptr);
  const Ref<TSprite> as_sprite = TSprite::CreateObject(plain);
  EXPECT_TRUE(as_sprite->has_mesh_part());
  EXPECT_NE(as_sprite->no_surfs, nullptr);
  EXPECT_EQ(as_sprite->angle, nullptr);
  as_sprite->RotateSprite(45.0f);
  const Ref<TBone> as_bone = TBone::CreateObject(plain);
  EXPECT_EQ(as_bone->n_px, nullptr);
  EXPECT_EQ(as_bone->keys, nullptr);
  {
    meshes::LogCapture log;
    as_sprite->DebugFields(0, 0);
    as_bone->DebugFields(0, 0);
    as_mesh->DebugFields(0, 0);
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), " angle: Null"), log.lines().end());
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), " n_px: Null"), log.lines().end());
  }
  // Freeing the pivot frees the mesh below it; nothing is read as a mesh
  // that is none.
  as_mesh->FreeEntity();
  EXPECT_EQ(as_sprite->exists, 0);
  EXPECT_EQ(as_bone->Live(), nullptr);
}

// ---- Sub-object fields ----------------------------------------------------------------------

TEST_F(MeshWrapperTest, MatrixAndBrushFieldsAreWrappedWhenFirstRead) {
  FamilyMap& matrices = TMatrix::Family();
  FamilyMap& brushes = TBrush::Family();
  const std::size_t matrices_before = matrices.size(), brushes_before = brushes.size();
  Ref<TMesh> cube = TMesh::CreateCube(nullptr);
  const Ref<TSurface> s = cube->GetSurface(1);
  ASSERT_NE(s, nullptr);
  // Binding the cube made none of them, though each field is known not Null.
  EXPECT_EQ(matrices.size(), matrices_before);
  EXPECT_EQ(brushes.size(), brushes_before);
  EXPECT_TRUE(cube->mat != nullptr && cube->rotmat != nullptr && cube->mat_sp != nullptr);
  EXPECT_TRUE(cube->brush != nullptr && s->brush != nullptr);
  EXPECT_EQ(cube->mat.made(), nullptr);

  // A wrapper made elsewhere first is the one the field answers.
  Matrix* engine_mat = qvEntityMatrixObj(cube->entity(), qv::Entity::mat);
  const Ref<TMatrix> first = WrapperFor<TMatrix>(engine_mat);
  EXPECT_EQ(cube->mat.ref(), first);
  // Each read made at most one wrapper, entered in the family map.
  const Ref<TMatrix> rot = cube->rotmat;
  const Ref<TMatrix> sprite = cube->mat_sp;
  EXPECT_EQ(cube->rotmat.get(), rot.get());
  EXPECT_EQ(TMatrix::GetObject(qvEntityMatrixObj(cube->entity(), qv::Entity::rotmat)), rot);
  EXPECT_EQ(TMatrix::GetObject(qvMeshMatrixObj(cube->mesh(), qv::Mesh::mat_sp)), sprite);
  EXPECT_EQ(matrices.size(), matrices_before + 3);
  const Ref<TBrush> own_brush = cube->brush;
  EXPECT_EQ(TBrush::GetObject(qvEntityBrushObj(cube->entity(), qv::Entity::brush)), own_brush);
  EXPECT_EQ(TBrush::GetObject(qvSurfaceBrushObj(s->surface(), qv::Surface::brush)), s->brush.ref());
  EXPECT_EQ(brushes.size(), brushes_before + 2);

  // The world matrix reads the engine's: moving the cube shows in its grid.
  cube->PositionEntity(3.0f, 4.0f, 5.0f, 0);
  qvUpdateWorld(0.0f);
  EXPECT_FLOAT_EQ(cube->mat->grid[12], 3.0f);
  // A brush wrapper made before painting is bound again by the paint; one
  // not made yet reads the painted brush when it is made.
  const Ref<TBrush> green = TBrush::CreateBrush(0, 255, 0);
  cube->PaintEntity(green);
  EXPECT_NEAR(*own_brush->green, 1.0f, 1e-6f);
  EXPECT_NEAR(*own_brush->red, 0.0f, 1e-6f);
  // Binding the mesh again after its map entry was replaced takes the new
  // wrapper for a field that had one, as a fresh binding would.
  const Ref<TMatrix> replaced = NewWrapper<TMatrix>(engine_mat);
  cube->InitFields();
  EXPECT_EQ(cube->mat.ref(), replaced);

  // Freeing the cube marks every wrapper it made freed and empties the fields.
  cube->FreeEntity();
  for (const Ref<Wrapper>& w : {Ref<Wrapper>(first), Ref<Wrapper>(replaced), Ref<Wrapper>(rot),
                                Ref<Wrapper>(sprite), Ref<Wrapper>(own_brush)})
    EXPECT_EQ(w->Live(), nullptr);
  EXPECT_TRUE(cube->mat == nullptr && cube->brush == nullptr && cube->mat_sp == nullptr);
  EXPECT_EQ(cube->mat.get(), nullptr);
}

// ---- Freeing -------------------------------------------------------------------------------

TEST_F(MeshWrapperTest, FreeEntityReleasesOwnSurfacesAndKeepsSharedOnesLive) {
  Ref<TBrush> red = TBrush::CreateBrush(255, 0, 0);
  // A mesh of its own.
  Ref<TMesh> own = TMesh::CreateMesh(nullptr);
  Ref<TSurface> so = SurfaceWith(own, {0, 0, 0}, red);
  Ref<TBrush> so_brush = so->brush;
  ASSERT_NE(so_brush, nullptr);
  Ref<TMatrix> sprite_mat = own->mat_sp;
  ASSERT_NE(sprite_mat, nullptr);
  // A mesh whose surface a repeat shares.
  Ref<TMesh> lender = TMesh::CreateMesh(nullptr);
  Ref<TSurface> shared = SurfaceWith(lender, {0, 0, 0, 1, 0, 0, 0, 1, 0}, red);
  shared->AddTriangle(0, 1, 2);
  Ref<TBrush> shared_brush = shared->brush;
  Surface* shared_engine = shared->surface();
  Ref<TMesh> repeat = lender->RepeatMesh(nullptr);
  ASSERT_NE(repeat, nullptr);

  own->FreeEntity();
  lender->FreeEntity();
  for (const Ref<TMesh>& m : {own, lender}) {
    EXPECT_EQ(m->exists, 0);
    EXPECT_TRUE(m->surf_list.empty());
    EXPECT_EQ(m->surf_list.cursor, 0);
    EXPECT_EQ(m->mat_sp, nullptr);
  }
  EXPECT_EQ(sprite_mat->Live(), nullptr);
  EXPECT_EQ(so->exists, 0);
  EXPECT_EQ(so->Live(), nullptr);
  // The surface's brush, a copy that the brush list also holds, went with
  // the surface and out of the list: its wrapper answers as freed.
  EXPECT_EQ(so->brush, nullptr);
  EXPECT_EQ(so_brush->exists, 0);
  EXPECT_EQ(so_brush->Live(), nullptr);
  EXPECT_EQ(TBrush::GetObject(static_cast<Brush*>(so_brush->instance)), nullptr);
  EXPECT_EQ(qvGlobalListSize(5, 12), 2);  // red and the shared surface's copy
  // The shared surface stays live and found, with its brush: the repeat
  // draws it.
  EXPECT_EQ(shared->exists, 1);
  EXPECT_EQ(shared->brush, shared_brush);
  EXPECT_EQ(TSurface::GetObject(shared_engine), shared);
  EXPECT_EQ(shared_brush->exists, 1);
  EXPECT_EQ(shared->VertexX(1), 1.0f);
  std::int32_t cursor = 0;
  EXPECT_EQ(qvMeshListItem(repeat->mesh(), 2, &cursor), shared_engine);
  // The brush made through the wrapper is the brush list's and stays.
  EXPECT_EQ(red->exists, 1);

  repeat->FreeEntity();
  EXPECT_EQ(shared->exists, 0);
  EXPECT_EQ(shared->Live(), nullptr);
  EXPECT_EQ(shared_brush->exists, 0);
  EXPECT_EQ(qvGlobalListSize(5, 12), 1);
}

// The live surface wrappers bound to an engine surface.
std::vector<Ref<TSurface>> LiveSurfaceWrappers(Surface* s) {
  std::vector<Ref<TSurface>> out;
  for (const Ref<Wrapper>& w : AddressRegistry::Get().WrappersAt(s))
    if (Ref<TSurface> surface = std::dynamic_pointer_cast<TSurface>(w))
      if (surface->exists == 1) out.push_back(std::move(surface));
  return out;
}

TEST_F(MeshWrapperTest, ASharedSurfaceKeepsItsOneWrapperWhileAnyMeshHoldsIt) {
  Ref<TMesh> source = TMesh::CreateCube(nullptr);
  Ref<TSurface> held = source->GetSurface(1);
  ASSERT_NE(held, nullptr);
  Surface* engine = held->surface();
  Ref<TBrush> held_brush = held->brush;
  ASSERT_NE(held_brush, nullptr);
  const int vertices = held->CountVertices();
  Ref<TMesh> copy = std::dynamic_pointer_cast<TMesh>(source->CopyEntity(nullptr));
  Ref<TMesh> repeat = source->RepeatMesh(nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(repeat, nullptr);

  // The source goes; the copy and the repeat still draw its surface, which
  // keeps its one wrapper with its brush.
  source->FreeEntity();
  EXPECT_EQ(copy->CountSurfaces(), 1);
  EXPECT_EQ(copy->GetSurface(1), held);
  for (const Ref<TMesh>& m : {copy, repeat}) {
    m->CopyList(m->surf_list);
    EXPECT_EQ(m->surf_list.Snapshot(), std::vector<Ref<TSurface>>{held});
  }
  EXPECT_EQ(held->exists, 1);
  EXPECT_EQ(held->brush, held_brush);
  EXPECT_EQ(held_brush->exists, 1);
  EXPECT_EQ(InstanceOf(held_brush), qvSurfaceBrushObj(engine, qv::Surface::brush));

  // A pick of the copy names that wrapper.
  copy->EntityPickMode(2, 1);
  EXPECT_EQ(TPick::LinePick(0.25f, 0.25f, -10, 0, 0, 20, 0), copy);
  EXPECT_EQ(TPick::PickedSurface(), held);

  // A copy of the copy finds it too: still one wrapper of the surface.
  Ref<TMesh> again = std::dynamic_pointer_cast<TMesh>(copy->CopyEntity(nullptr));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetSurface(1), held);
  EXPECT_EQ(LiveSurfaceWrappers(engine), std::vector<Ref<TSurface>>{held});

  // Growing it through one mesh moves the arrays every mesh sees.
  Ref<TSurface> through_again = again->GetSurface(1);
  ASSERT_NE(through_again, nullptr);
  for (int i = 0; i < 100; ++i) through_again->AddVertex(static_cast<float>(i), 7, 0);
  through_again->AddTriangle(0, 1, vertices + 99);
  EXPECT_EQ(copy->GetSurface(1)->CountVertices(), vertices + 100);
  for (const Ref<TSurface>& w : LiveSurfaceWrappers(engine)) {
    EXPECT_EQ(w->vert_coords, qvSurfaceFloatPtr(engine, qv::Surface::vert_coords));
    EXPECT_EQ(w->tris, qvSurfaceShortPtr(engine, qv::Surface::tris));
  }
  EXPECT_EQ(held->vert_coords[(vertices + 99) * 3], 99.0f);

  // The surface and its brush go with the last mesh that holds it.
  for (const Ref<TMesh>& m : {copy, again}) {
    m->FreeEntity();
    EXPECT_EQ(held->exists, 1);
    EXPECT_EQ(TSurface::GetObject(engine), held);
  }
  repeat->FreeEntity();
  EXPECT_EQ(held->exists, 0);
  EXPECT_EQ(held->Live(), nullptr);
  EXPECT_EQ(held_brush->exists, 0);
  EXPECT_TRUE(LiveSurfaceWrappers(engine).empty());
}

TEST_F(MeshWrapperTest, ARepeatOfABonedMeshOutlivesItsFreedSource) {
  Ref<TMesh> source = TMesh::CreateMesh(nullptr);
  SurfaceWith(source, {0, 0, 0, 1, 0, 0, 0, 1, 0})->AddTriangle(0, 1, 2);
  ASSERT_NE(source->CreateBone(source), nullptr);
  source->AddAnimSeq(3);
  ASSERT_EQ(source->anim_surf_list.size(), 1u);
  const Ref<TSurface> posed = source->anim_surf_list.front();

  // The repeat bakes frames 0 to 3; the animated surface the source posed
  // is let go and destroyed, and its wrapper answers as freed.
  Ref<TMesh> repeat = source->RepeatMesh(nullptr);
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(posed->exists, 0);
  EXPECT_EQ(posed->Live(), nullptr);
  EXPECT_EQ(posed->vert_coords, nullptr);
  const std::vector<Ref<TSurface>> frames = repeat->anim_surf_list.Snapshot();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(source->anim_surf_list.Snapshot(), frames);

  source->FreeEntity();
  for (const Ref<TSurface>& f : frames) {
    EXPECT_EQ(f->exists, 1);
    EXPECT_EQ(f->vert_coords, qvSurfaceFloatPtr(f->surface(), qv::Surface::vert_coords));
    EXPECT_EQ(f->VertexX(1), 1.0f);
  }
  EXPECT_EQ(repeat->anim_surf_list.Snapshot(), frames);
  repeat->FreeEntity();
  for (const Ref<TSurface>& f : frames) EXPECT_EQ(f->Live(), nullptr);
}

// ---- Fields bound to engine arrays ------------------------------------------------------------

// Every live wrapper of each surface the mesh lists, of each of its bones'
// key tables and of the mesh itself holds the engine's current addresses;
// a wrapper in the mesh's mirrors is either one of those or answers as freed.
void ExpectFieldsBound(const Ref<TMesh>& mesh) {
  Mesh* m = mesh->mesh();
  ASSERT_NE(m, nullptr);
  std::vector<Surface*> listed;
  for (int list_no : {qv::Mesh::surf_list, qv::Mesh::anim_surf_list}) {
    std::int32_t cursor = 0;
    for (std::int32_t i = qvMeshListSize(m, list_no); i > 0; --i) {
      Surface* s = qvMeshListItem(m, list_no, &cursor);
      listed.push_back(s);
      for (const Ref<TSurface>& w : LiveSurfaceWrappers(s)) {
        SCOPED_TRACE("surface of list " + std::to_string(list_no));
        EXPECT_EQ(w->tris, qvSurfaceShortPtr(s, qv::Surface::tris));
        const std::vector<std::pair<float*, int>> floats = {
            {w->vert_coords, qv::Surface::vert_coords},
            {w->vert_norm, qv::Surface::vert_norm},
            {w->vert_tex_coords0, qv::Surface::vert_tex_coords0},
            {w->vert_tex_coords1, qv::Surface::vert_tex_coords1},
            {w->vert_col, qv::Surface::vert_col},
            {w->vert_weight1, qv::Surface::vert_weight1},
            {w->vert_weight2, qv::Surface::vert_weight2},
            {w->vert_weight3, qv::Surface::vert_weight3},
            {w->vert_weight4, qv::Surface::vert_weight4}};
        for (const auto& [field, n] : floats) EXPECT_EQ(field, qvSurfaceFloatPtr(s, n)) << "array " << n;
        const std::vector<std::pair<std::int32_t*, int>> ints = {
            {w->vert_bone1_no, qv::Surface::vert_bone1_no},
            {w->vert_bone2_no, qv::Surface::vert_bone2_no},
            {w->vert_bone3_no, qv::Surface::vert_bone3_no},
            {w->vert_bone4_no, qv::Surface::vert_bone4_no}};
        for (const auto& [field, n] : ints) EXPECT_EQ(field, qvSurfaceIntPtr(s, n)) << "array " << n;
      }
    }
  }
  for (const MirrorOf<TSurface>* mirror : {&mesh->surf_list, &mesh->anim_surf_list})
    for (const Ref<TSurface>& w : mirror->Snapshot()) {
      if (w->exists == 1)
        EXPECT_NE(std::find(listed.begin(), listed.end(), w->surface()), listed.end());
      else
        EXPECT_EQ(w->Live(), nullptr);
    }
  std::int32_t cursor = 0;
  for (std::int32_t i = qvMeshListSize(m, qv::Mesh::bones); i > 0; --i) {
    AnimationKeys* k = qvBoneKeysObj(qvMeshArrayItem(m, qv::Mesh::bones, &cursor), qv::Bone::keys);
    for (const Ref<Wrapper>& any : AddressRegistry::Get().WrappersAt(k)) {
      const auto w = std::dynamic_pointer_cast<TAnimationKeys>(any);
      if (w == nullptr || w->exists != 1) continue;
      EXPECT_EQ(w->flags, qvAnimationKeysIntPtr(k, qv::AnimationKeys::flags));
      const std::vector<float*> fields = {w->px, w->py, w->pz, w->sx, w->sy, w->sz, w->qw, w->qx, w->qy, w->qz};
      for (int n = qv::AnimationKeys::px; n <= qv::AnimationKeys::qz; ++n)
        EXPECT_EQ(fields[static_cast<std::size_t>(n - qv::AnimationKeys::px)], qvAnimationKeysFloatPtr(k, n))
            << "key array " << n;
    }
  }
  EXPECT_EQ(mesh->anim_seqs_first, qvEntityIntPtr(m, qv::Entity::anim_seqs_first));
  EXPECT_EQ(mesh->anim_seqs_last, qvEntityIntPtr(m, qv::Entity::anim_seqs_last));
}

// A static mesh, a vertex-animated one and a bone-animated one, each with a
// surface of three vertices and a triangle, and a file of bone keys that
// the boned mesh's bone can read.
struct BoundWorld {
  Ref<TMesh> plain, vertex, boned;
  Ref<TSurface> plain_surface, boned_anim_surface;
  Ref<TBone> bone;
  std::string keys_file;

  static Ref<TMesh> Triangle(Ref<TSurface>* surface = nullptr) {
    Ref<TMesh> m = TMesh::CreateMesh(nullptr);
    Ref<TSurface> s = SurfaceWith(m, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    s->AddTriangle(0, 1, 2);
    if (surface != nullptr) *surface = s;
    return m;
  }
  explicit BoundWorld(std::string file) : keys_file(std::move(file)) {
    plain = Triangle(&plain_surface);
    vertex = Triangle();
    vertex->AddAnimSeq(10);
    boned = Triangle();
    bone = boned->CreateBone(boned);
    bone->NameEntity("hip");
    boned->AddAnimSeq(2);
    boned_anim_surface = boned->anim_surf_list.front();
  }
};

std::vector<unsigned char> HipKeysFile() {
  b3dtest::Writer w;
  w.Node("body").MeshChunk(-1);
  w.Vrts(0, 0, 0, b3dtest::Quad());
  w.Tris(-1, {{0, 1, 2}});
  w.End();  // MESH
  w.Anim(30);
  w.Node("hip").BoneChunk({{0, 1.0f}});
  std::vector<b3dtest::Key> keys(31);
  for (int f = 0; f <= 30; ++f) {
    keys[static_cast<std::size_t>(f)].frame = f;
    keys[static_cast<std::size_t>(f)].px = static_cast<float>(f);
  }
  w.Keys(1, keys);
  return w.Finish();
}

struct MovingCommand {
  const char* name;
  // Runs the command; answers further meshes it made, to be checked too.
  std::function<std::vector<Ref<TMesh>>(BoundWorld&)> run;
};

TEST_F(MeshWrapperTest, EveryCommandThatMovesAnEngineArrayBindsItsFieldAgain) {
  const std::filesystem::path dir = testfs::FreshScratchDir("mesh_wrapper_keys_", false);
  const std::string file = (dir / "hip.b3d").string();
  b3dtest::WriteFile(file, HipKeysFile());
  using Made = std::vector<Ref<TMesh>>;
  const std::vector<MovingCommand> commands = {
      {"AddVertex", [](BoundWorld& w) { for (int i = 0; i < 40; ++i) w.plain_surface->AddVertex(1, 2, 3); return Made{}; }},
      {"AddTriangle", [](BoundWorld& w) { for (int i = 0; i < 40; ++i) w.plain_surface->AddTriangle(0, 1, 2); return Made{}; }},
      {"VertexTexCoords, three components",
       [](BoundWorld& w) { w.plain_surface->VertexTexCoords(2, 0.5f, 0.5f, 0.5f, 2); return Made{}; }},
      {"UpdateTexCoords", [](BoundWorld& w) { w.plain_surface->UpdateTexCoords(); return Made{}; }},
      // Normals cut short are grown back.
      {"surface UpdateNormals",
       [](BoundWorld& w) {
         w.plain_surface->SurfaceFloatArrayResize(qv::Surface::vert_norm, 0);
         w.plain_surface->UpdateNormals();
         return Made{};
       }},
      {"mesh UpdateNormals",
       [](BoundWorld& w) {
         w.plain_surface->SurfaceFloatArrayResize(qv::Surface::vert_norm, 0);
         w.plain->UpdateNormals();
         return Made{};
       }},
      {"SurfaceFloatArrayResize",
       [](BoundWorld& w) {
         for (int n = qv::Surface::vert_coords; n <= qv::Surface::vert_col; ++n)
           w.plain_surface->SurfaceFloatArrayResize(n, 4000);
         w.boned_anim_surface->SurfaceFloatArrayResize(qv::Surface::vert_weight2, 4000);
         return Made{};
       }},
      {"SurfaceIntArrayResize",
       [](BoundWorld& w) { w.boned_anim_surface->SurfaceIntArrayResize(qv::Surface::vert_bone3_no, 4000); return Made{}; }},
      {"SurfaceFloatArrayCopy",
       [](BoundWorld& w) {
         for (int i = 0; i < 3; ++i) w.plain_surface->SurfaceFloatArrayCopy(qv::Surface::vert_coords, w.plain_surface);
         return Made{};
       }},
      {"SurfaceFloatArrayAdd",
       [](BoundWorld& w) { for (int i = 0; i < 40; ++i) w.plain_surface->SurfaceFloatArrayAdd(qv::Surface::vert_col, 1); return Made{}; }},
      {"AddMesh", [](BoundWorld& w) { for (int i = 0; i < 8; ++i) w.vertex->AddMesh(w.plain); return Made{}; }},
      {"CollapseChildren into a mesh",
       [](BoundWorld& w) {
         Ref<TMesh> holder = TMesh::CreateMesh(nullptr);
         for (int i = 0; i < 8; ++i)
           SurfaceWith(TMesh::CreateMesh(holder), {0, 0, 0, 1, 0, 0, 0, 1, 0})->AddTriangle(0, 1, 2);
         EXPECT_EQ(w.plain->CollapseChildren(holder, w.plain), w.plain);
         EXPECT_EQ(w.plain_surface->CountVertices(), 3 * 9);
         return Made{holder};
       }},
      {"AddAnimSeq of a static mesh", [](BoundWorld& w) { w.plain->AddAnimSeq(4); return Made{}; }},
      {"AddAnimSeq of a vertex-animated mesh", [](BoundWorld& w) { w.vertex->AddAnimSeq(4); return Made{}; }},
      {"AddAnimSeq of a boned mesh", [](BoundWorld& w) { w.boned->AddAnimSeq(40); return Made{}; }},
      {"SetAnimKey of a vertex-animated mesh",
       [](BoundWorld& w) { for (int f = 1; f <= 9; ++f) w.vertex->SetAnimKey(static_cast<float>(f), 1, 1, 1); return Made{}; }},
      {"LoadAnimSeq", [](BoundWorld& w) { EXPECT_EQ(w.boned->LoadAnimSeq(w.keys_file), 2); return Made{}; }},
      {"CreateBone of a static mesh", [](BoundWorld& w) { w.plain->CreateBone(w.plain); return Made{}; }},
      {"AnimationKeysIntArrayResize",
       [](BoundWorld& w) { w.bone->keys->AnimationKeysIntArrayResize(qv::AnimationKeys::flags, 500); return Made{}; }},
      {"AnimationKeysFloatArrayResize",
       [](BoundWorld& w) {
         for (int n = qv::AnimationKeys::px; n <= qv::AnimationKeys::qz; ++n)
           w.bone->keys->AnimationKeysFloatArrayResize(n, 500);
         return Made{};
       }},
      {"RepeatMesh of a vertex-animated mesh", [](BoundWorld& w) { return Made{w.vertex->RepeatMesh(nullptr)}; }},
      {"RepeatMesh of a boned mesh", [](BoundWorld& w) { return Made{w.boned->RepeatMesh(nullptr)}; }},
  };
  for (const MovingCommand& c : commands) {
    SCOPED_TRACE(c.name);
    BoundWorld world(file);
    const std::vector<Ref<TMesh>> made = c.run(world);
    for (const Ref<TMesh>& m : {world.plain, world.vertex, world.boned}) ExpectFieldsBound(m);
    for (const Ref<TMesh>& m : made) {
      ASSERT_NE(m, nullptr);
      ExpectFieldsBound(m);
      m->FreeEntity();
    }
    for (const Ref<TMesh>& m : {world.plain, world.vertex, world.boned}) m->FreeEntity();
  }
}

TEST_F(MeshWrapperTest, FreeSurfaceLeavesEveryMeshThatListedIt) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  Ref<TSurface> gone = SurfaceWith(mesh, {0, 0, 0});
  Ref<TSurface> kept = SurfaceWith(mesh, {1, 1, 1});
  Ref<TMesh> repeat = mesh->RepeatMesh(nullptr);
  repeat->CopyList(repeat->surf_list);
  ASSERT_EQ(repeat->surf_list.size(), 2u);
  // A wrapped mesh whose mirror does not list the surface loses it too.
  Ref<TMesh> other = TMesh::CreateObject(qvRepeatMesh(mesh->mesh(), nullptr));
  other->surf_list.Clear();
  other->surf_list.cursor = 0;
  *mesh->reset_bounds = 0;

  gone->FreeSurface();
  EXPECT_EQ(gone->exists, 0);
  EXPECT_EQ(gone->Live(), nullptr);
  EXPECT_EQ(mesh->surf_list.Snapshot(), std::vector<Ref<TSurface>>{kept});
  EXPECT_EQ(repeat->surf_list.Snapshot(), std::vector<Ref<TSurface>>{kept});
  for (const Ref<TMesh>& m : {mesh, repeat, other}) {
    EXPECT_EQ(qvMeshListSize(m->mesh(), 2), 1);
    std::int32_t cursor = 0;
    EXPECT_EQ(qvMeshListItem(m->mesh(), 2, &cursor), kept->surface());
  }
  EXPECT_EQ(mesh->CountSurfaces(), 1);
  EXPECT_EQ(mesh->surf_list.cursor, 1);
  EXPECT_EQ(*mesh->reset_bounds, 1);
  gone->FreeSurface();  // nothing the second time
  EXPECT_EQ(kept->exists, 1);

  // A later copy of the mirror finds only the kept surface.
  mesh->CopyList(mesh->surf_list);
  EXPECT_EQ(mesh->surf_list.Snapshot(), std::vector<Ref<TSurface>>{kept});
}

// ---- Dumps ---------------------------------------------------------------------------------

TEST_F(MeshWrapperTest, DumpsOfMeshSpriteAndBone) {
  Ref<TMesh> mesh = TMesh::CreateMesh(nullptr);
  Ref<TSurface> s = SurfaceWith(mesh, {0, 0, 0});
  Ref<TBone> bone = mesh->CreateBone(nullptr);
  const Ref<TSurface> anim = mesh->anim_surf_list.front();
  const Ref<TBone> listed = mesh->bones.front();
  const auto f = [](const float* p) { return toolkit::FloatToString(*p); };
  const auto i = [](const std::int32_t* p) { return toolkit::IntToString(*p); };
  {
    meshes::LogCapture log;
    mesh->DebugFields(0, 0);
    const std::vector<std::string> want = {
        " Mesh instance: " + AddressText(mesh->instance),
        " no_surfs: 1",
        " reset_col_tree: " + i(mesh->reset_col_tree),
        " reset_bounds: " + i(mesh->reset_bounds),
        " min_x: " + f(mesh->min_x),
        " min_y: " + f(mesh->min_y),
        " min_z: " + f(mesh->min_z),
        " max_x: " + f(mesh->max_x),
        " max_y: " + f(mesh->max_y),
        " max_z: " + f(mesh->max_z),
        " mat_sp: " + AddressText(mesh->mat_sp->instance),
        " surf_list: " + AddressText(s->instance),
        " anim_surf_list: " + AddressText(anim->instance),
        " bones list: " + AddressText(listed->instance),
        ""};
    EXPECT_EQ(log.lines(), want);
  }
  {
    meshes::LogCapture log;
    bone->DebugFields(0, 1);  // a bone never goes on with the entity part
    ASSERT_EQ(log.lines().size(), 26u);
    EXPECT_EQ(log.lines()[0], " Bone instance: " + AddressText(bone->instance));
    EXPECT_EQ(log.lines()[1], " n_px: " + f(bone->n_px));
    EXPECT_EQ(log.lines()[10], " n_qx: " + f(bone->n_qx));
    EXPECT_EQ(log.lines()[13], " n_qw: " + f(bone->n_qw));
    EXPECT_EQ(log.lines()[14], " kx: " + f(bone->kx));
    EXPECT_EQ(log.lines()[20], " kqw: " + f(bone->kqw));
    EXPECT_EQ(log.lines()[21], " keys: " + AddressText(bone->keys->instance));
    EXPECT_EQ(log.lines()[24], " tform_mat: " + AddressText(bone->tform_mat->instance));
    EXPECT_EQ(log.lines()[25], "");
  }
  Ref<TSprite> sprite = TSprite::CreateSprite(nullptr);
  ASSERT_NE(sprite, nullptr);
  *sprite->scale_x = 2.5f;
  {
    meshes::LogCapture log;
    sprite->DebugFields(0, 1);
    const std::vector<std::string>& l = log.lines();
    ASSERT_GE(l.size(), 9u);
    const std::vector<std::string> own = {
        " Sprite instance: " + AddressText(sprite->instance),
        " view_mode: " + i(sprite->view_mode),
        " render_mode: " + i(sprite->render_mode),
        " angle: " + f(sprite->angle),
        " scale_x: 2.50000000",
        " scale_y: " + f(sprite->scale_y),
        " handle_x: " + f(sprite->handle_x),
        " handle_y: " + f(sprite->handle_y),
        ""};
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 9), own);
    // Then the mesh part, indented by two blanks, and the entity part by four.
    ASSERT_GT(l.size(), 10u);
    EXPECT_EQ(l[9], "   Mesh instance: " + AddressText(sprite->instance));
    EXPECT_NE(std::find(l.begin(), l.end(), "     Entity instance: " + AddressText(sprite->instance)),
              l.end());
  }
}

// ---- The surface mirrors ---------------------------------------------------------------

// The random choices of the runs below: the same sequence on every platform.
struct Rolls {
  std::uint32_t state;
  std::size_t operator()(std::size_t n) {
    state = state * 1664525u + 1013904223u;
    return n == 0 ? 0 : static_cast<std::size_t>((state >> 8) % n);
  }
};

TEST_F(MeshWrapperTest, SurfaceMirrorsStayWhatAFullCopyMakesThroughEveryChange) {
  // Random runs of creations, frees, paired removals and additions, engine
  // additions and removals the mirror is not told of, copies and second
  // wrappers over two meshes that share surfaces; after each step both
  // mirrors of each mesh, and their cursors, are what copies without the
  // shortcut make.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    meshes::ResetWorld();
    Rolls roll{seed};
    const Ref<TMesh> mesh[2] = {TMesh::CreateMesh(nullptr), TMesh::CreateMesh(nullptr)};
    std::vector<Ref<TSurface>> made;
    for (int step = 0; step < 300; ++step) {
      const Ref<TMesh>& m = mesh[roll(2)];
      MirrorOf<TSurface>& list = roll(4) == 0 ? m->anim_surf_list : m->surf_list;
      std::vector<Ref<TSurface>> live;
      for (const Ref<TSurface>& s : made)
        if (s->exists != 0 && s->surface() != nullptr) live.push_back(s);
      const Ref<TSurface> any = live.empty() ? nullptr : live[roll(live.size())];
      std::string what;
      switch (roll(9)) {
        case 0:
        case 1:
        case 2:
          made.push_back(m->CreateSurface(nullptr));
          what = "create";
          break;
        case 3:
          if (any == nullptr) continue;
          any->FreeSurface();
          what = "free";
          break;
        case 4:
          if (any == nullptr) continue;
          m->MeshListRemove(list, any);
          what = "paired removal";
          break;
        case 5:
          if (any == nullptr) continue;
          m->MeshListAdd(list, any);
          what = "paired addition";
          break;
        case 6:
          if (any == nullptr) continue;
          qvMeshListAdd(m->mesh(), &list == &m->surf_list ? 2 : 3, any->surface());
          what = "engine addition";
          break;
        case 7:
          if (any == nullptr) continue;
          qvMeshListRemove(m->mesh(), &list == &m->surf_list ? 2 : 3, any->surface());
          what = "engine removal";
          break;
        default:
          if (any == nullptr) continue;
          made.push_back(TSurface::CreateObject(any->surface()));  // a second wrapper
          what = "second wrapper";
      }
      for (const Ref<TMesh>& k : mesh)
        for (MirrorOf<TSurface>* l : {&k->surf_list, &k->anim_surf_list}) {
          k->CopyList(*l);
          const std::vector<Ref<TSurface>> with = l->Snapshot();
          const std::int32_t cursor = l->cursor;
          SetMirrorShortcut(false);
          k->CopyList(*l);
          SetMirrorShortcut(true);
          ASSERT_EQ(with, l->Snapshot()) << "seed " << seed << " step " << step << " " << what;
          ASSERT_EQ(cursor, l->cursor) << "seed " << seed << " step " << step << " " << what;
        }
    }
    // Surfaces that the removals left in no list are the caller's to free.
    for (const Ref<TSurface>& s : made)
      if (s->exists != 0 && s->surface() != nullptr) s->FreeSurface();
  }
}

TEST_F(MeshWrapperTest, BoneMirrorsStayWhatAFullCopyMakesThroughEveryChange) {
  // Random runs of bones made on two meshes, second wrappers, wrapper and
  // engine frees, paired and untold changes of the bones arrays and copies
  // of the meshes; after each step every mesh's bones, the entity list, the
  // root's children and every bone's parent's children, with their cursors,
  // are what copies without the shortcut make.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    meshes::ResetWorld();
    Rolls roll{seed};
    std::vector<Ref<TMesh>> meshes = {TMesh::CreateMesh(nullptr), TMesh::CreateMesh(nullptr)};
    std::vector<Ref<TBone>> made;
    for (int step = 0; step < 300; ++step) {
      std::vector<Ref<TMesh>> live_meshes;
      for (const Ref<TMesh>& k : meshes)
        if (k->mesh() != nullptr) live_meshes.push_back(k);
      const Ref<TMesh>& m = live_meshes[roll(live_meshes.size())];
      std::vector<Ref<TBone>> live;
      for (const Ref<TBone>& b : made)
        if (b->exists != 0 && b->bone() != nullptr) live.push_back(b);
      const Ref<TBone> any = live.empty() ? nullptr : live[roll(live.size())];
      Mesh* engine = m->mesh();
      const auto size = static_cast<std::int32_t>(engine->bones.size());
      std::string what;
      switch (roll(12)) {
        case 0:
        case 1:
        case 2:
        case 3: {
          const std::size_t k = roll(3);
          const Ref<TEntity> parent = k == 0 ? nullptr : k == 1 || any == nullptr ? Ref<TEntity>(m) : any;
          made.push_back(m->CreateBone(parent));
          what = "create";
          break;
        }
        case 4:
          if (any == nullptr) continue;
          made.push_back(TBone::CreateObject(any->bone()));
          what = "second wrapper";
          break;
        case 5:
          if (any == nullptr) continue;
          any->FreeEntity();
          what = "wrapper free";
          break;
        case 6:
          if (any == nullptr || roll(3) != 0) continue;
          any->TEntity::FreeEntity();
          what = "engine free";
          break;
        case 7:
          if (any == nullptr) continue;
          if (roll(2) == 0)
            m->MeshListRemove(m->bones, any);
          else
            m->MeshListAdd(m->bones, any);
          what = "paired change";
          break;
        case 8:
          if (any == nullptr || size == 0) continue;
          qvMeshArraySet(engine, qv::Mesh::bones, static_cast<std::int32_t>(roll(static_cast<std::size_t>(size))),
                         any->bone());
          what = "untold set";
          break;
        case 9:
          if (any == nullptr) continue;
          if (roll(2) == 0)
            qvMeshArrayRemove(engine, qv::Mesh::bones, any->bone());
          else
            qvMeshArrayAdd(engine, qv::Mesh::bones, any->bone());
          what = "untold removal or append";
          break;
        case 10:
          qvMeshArrayResize(engine, qv::Mesh::bones, size + static_cast<std::int32_t>(roll(3)) - 1);
          what = "untold resize";
          break;
        default:
          if (roll(3) != 0) continue;
          meshes.push_back(std::static_pointer_cast<TMesh>(m->CopyEntity(nullptr)));
          what = "copy";
      }
      const auto same = [&](const char* name, const auto& copy, const auto& list, const std::int32_t& cursor) {
        copy();
        const auto with = list.Snapshot();
        const std::int32_t with_cursor = cursor;
        SetMirrorShortcut(false);
        copy();
        SetMirrorShortcut(true);
        ASSERT_EQ(with, list.Snapshot()) << name << ", seed " << seed << " step " << step << " " << what;
        ASSERT_EQ(with_cursor, cursor) << name << ", seed " << seed << " step " << step << " " << what;
      };
      for (const Ref<TMesh>& k : meshes)
        if (k->mesh() != nullptr) same("bones", [&] { k->CopyList(k->bones); }, k->bones, k->bones.cursor);
      same("entity list", [] { TEntity::CopyList_(TEntity::entity_list()); }, TEntity::entity_list(),
           TEntity::entity_list().cursor);
      MirrorOf<TEntity>& root = TWorldState::root_ent()->child_list;
      same("root", [&] { TEntity::CopyList_(root); }, root, root.cursor);
      for (const Ref<TBone>& b : made)
        if (const Ref<TEntity> p = b->exists != 0 ? b->parent.lock() : nullptr)
          if (p->entity() != nullptr)
            same("children", [&] { p->CopyList(p->child_list); }, p->child_list, p->child_list.cursor);
    }
  }
}

TEST_F(MeshWrapperTest, FreedMeshTakesALooseBoneAlongUnlessAnotherListedMeshNamesIt) {
  // Random runs in which bones made without a parent come to be named by
  // other meshes through every way in (a paired append, the flat layer's
  // append and set, a write through the array it hands out) and cease to be
  // (a removal, an overwrite, a shrink, the other mesh's free), a mesh
  // outside the scene naming some of them too. Whether another mesh names a
  // bone is asked of the index; when a mesh wrapper is freed, each of its
  // loose bones goes exactly when a walk over the listed meshes finds none.
  const auto listed = [](const Entity* e) {
    return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) != Entity::entity_list.end();
  };
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    meshes::ResetWorld();
    Rolls roll{seed};
    Mesh* outside = qvNewMesh();
    std::vector<Ref<TMesh>> meshes;
    for (int i = 0; i < 4; ++i) meshes.push_back(TMesh::CreateMesh(nullptr));
    std::vector<Ref<TBone>> made;
    for (int step = 0; step < 400; ++step) {
      std::vector<Ref<TMesh>> live_meshes;
      for (const Ref<TMesh>& k : meshes)
        if (k->mesh() != nullptr) live_meshes.push_back(k);
      const Ref<TMesh>& m = live_meshes[roll(live_meshes.size())];
      std::vector<Bone*> live;
      for (const Ref<TBone>& b : made)
        if (b->exists != 0 && b->bone() != nullptr) live.push_back(b->bone());
      Bone* any = live.empty() ? nullptr : live[roll(live.size())];
      Mesh* engine = m->mesh();
      const auto size = static_cast<std::int32_t>(engine->bones.size());
      switch (roll(10)) {
        case 0:
        case 1: made.push_back(m->CreateBone(nullptr)); break;
        case 2: if (any != nullptr) m->MeshListAdd(m->bones, TBone::GetObject(any)); break;
        case 3: qvMeshArrayAdd(roll(4) == 0 ? outside : engine, qv::Mesh::bones, any); break;
        case 4:
          if (size > 0)
            qvMeshArraySet(engine, qv::Mesh::bones, static_cast<std::int32_t>(roll(static_cast<std::size_t>(size))),
                           roll(2) == 0 ? any : nullptr);
          break;
        case 5:
          if (roll(4) == 0) static_cast<std::vector<Bone*>*>(qvMeshArrayPtr(engine, qv::Mesh::bones))->push_back(any);
          break;
        case 6: qvMeshArrayRemove(engine, qv::Mesh::bones, any); break;
        case 7: qvMeshArrayResize(engine, qv::Mesh::bones, std::max(0, size - static_cast<std::int32_t>(roll(3)))); break;
        case 8: meshes.push_back(TMesh::CreateMesh(nullptr)); break;
        default: {
          if (live_meshes.size() < 3) break;
          // What a walk over every listed mesh says of each loose bone.
          std::vector<std::pair<Bone*, bool>> expected;
          for (const Ref<TBone>& b : m->bones.Snapshot()) {
            Bone* bone = b != nullptr && b->exists == 1 ? b->bone() : nullptr;
            if (bone == nullptr || qvGetParent(bone) != nullptr) continue;
            bool named = false;
            for (Entity* e : Entity::entity_list)
              if (Mesh* other = dynamic_cast<Mesh*>(e); other != nullptr && other != engine)
                named = named || std::find(other->bones.begin(), other->bones.end(), bone) != other->bones.end();
            expected.emplace_back(bone, named);
          }
          m->FreeEntity();
          for (const auto& [bone, named] : expected)
            ASSERT_EQ(listed(bone), named) << "seed " << seed << " step " << step;
        }
      }
    }
    qvFreeEntity(outside);
  }
}

}  // namespace
