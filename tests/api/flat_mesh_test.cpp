// Mesh, surface and sprite commands of the flat layer: creation (bare and
// listed), flags read by their low byte, building a mesh vertex by vertex,
// per-vertex state, whole-mesh edits, the boolean operations and the overlap
// test, freeing surfaces, and the sprite settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/api/quarvel.h"
#include "engine/core/brush.h"

namespace {

class FlatMesh : public ::testing::Test {
 protected:
  void TearDown() override { qvClearWorld(1, 1, 1); }
};

bool Listed(Entity* e) {
  return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) !=
         Entity::entity_list.end();
}

TEST_F(FlatMesh, MakingMeshesAndBones) {
  Mesh* bare = qvNewMesh();
  EXPECT_EQ(qvGetParent(bare), nullptr);
  EXPECT_FALSE(Listed(bare));
  EXPECT_EQ(qvCountSurfaces(bare), 0);

  Pivot* parent = qvCreatePivot(nullptr);
  const struct {
    Mesh* mesh;
    int surfaces;
    int triangles;  // of surface 1
  } cases[] = {
      {qvCreateMesh(parent), 0, 0},
      {qvCreateCube(parent), 1, 12},
      {qvCreateSphere(8, parent), 1, -1},
      {qvCreateCylinder(8, 256, parent), 1, 16},  // low byte 0: open
      {qvCreateCylinder(8, 257, parent), 2, 16},  // low byte 1: with caps
      {qvCreateCone(8, 256, parent), 1, 8},
      {qvCreateCone(8, 1, parent), 2, 8},
      {qvCreatePlane(2, parent), 1, -1},
      {qvCreateQuad(parent), 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    ASSERT_NE(c.mesh, nullptr);
    EXPECT_EQ(qvGetParent(c.mesh), parent);
    EXPECT_TRUE(Listed(c.mesh));
    EXPECT_EQ(qvCountSurfaces(c.mesh), c.surfaces);
    if (c.triangles >= 0 && c.surfaces > 0) {
      EXPECT_EQ(qvCountTriangles(qvGetSurface(c.mesh, 1)), c.triangles);
    }
  }
  EXPECT_EQ(qvCountChildren(parent), 9);

  Mesh* cube = cases[1].mesh;
  Mesh* deep = qvCopyMesh(cube, nullptr);
  EXPECT_NE(qvGetSurface(deep, 1), qvGetSurface(cube, 1));  // own surfaces
  Mesh* repeat = qvRepeatMesh(cube, nullptr);
  EXPECT_EQ(repeat->surf_list.front(), qvGetSurface(cube, 1));  // drawn from the source's

  Bone* loose = qvNewBone(cube);
  EXPECT_EQ(qvGetParent(loose), nullptr);
  EXPECT_FALSE(Listed(loose));
  loose->FreeEntity();
  Bone* bone = qvCreateBone(cube, cube);
  EXPECT_EQ(qvGetParent(bone), cube);
  EXPECT_STREQ(qvEntityClass(bone), "Bone");

  // Missing model files give null; the name is the caller's text.
  EXPECT_EQ(qvLoadMesh("no/such/model.b3d", nullptr), nullptr);
  EXPECT_EQ(qvLoadAnimMesh("no/such/model.3ds", nullptr), nullptr);
  bare->FreeEntity();
}

TEST_F(FlatMesh, BuildingASurfaceVertexByVertex) {
  Mesh* mesh = qvCreateMesh(nullptr);
  Brush* brush = qvCreateBrush(255, 0, 0);
  Surface* s = qvCreateSurface(mesh, brush);
  EXPECT_EQ(qvCountSurfaces(mesh), 1);
  EXPECT_EQ(qvGetSurface(mesh, 0), nullptr);
  EXPECT_EQ(qvGetSurface(mesh, 1), s);
  EXPECT_EQ(qvGetSurface(mesh, 2), nullptr);

  EXPECT_EQ(qvAddVertex(s, 0, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(qvAddVertex(s, 1, 0, 1, 1, 0, 0), 1);
  EXPECT_EQ(qvAddVertex(s, 0, 1, 1, 0, 1, 0), 2);
  EXPECT_EQ(qvAddTriangle(s, 0, 1, 2), 1);
  EXPECT_EQ(qvAddTriangle(s, 2, 1, 0), 2);
  EXPECT_EQ(qvCountVertices(s), 3);
  EXPECT_EQ(qvCountTriangles(s), 2);
  EXPECT_EQ(qvTriangleVertex(s, 0, 0), 0);
  EXPECT_EQ(qvTriangleVertex(s, 0, 2), 2);
  EXPECT_EQ(qvTriangleVertex(s, 1, 0), 2);

  qvVertexCoords(s, 1, 4, 5, 6);
  qvVertexNormal(s, 1, 0, 0, -1);
  qvVertexColor(s, 1, 255, 51, 0, 0.5f);
  qvVertexTexCoords(s, 1, 0.25f, 0.75f, 0, 0);
  qvVertexTexCoords(s, 1, 0.5f, 0.125f, 0.0625f, 1);
  const struct {
    float got, want;
    const char* what;
  } reads[] = {
      {qvVertexX(s, 1), 4, "x"},         {qvVertexY(s, 1), 5, "y"},
      {qvVertexZ(s, 1), 6, "z"},         {qvVertexNX(s, 1), 0, "nx"},
      {qvVertexNY(s, 1), 0, "ny"},       {qvVertexNZ(s, 1), -1, "nz"},
      {qvVertexRed(s, 1), 255, "red"},   {qvVertexGreen(s, 1), 51, "green"},
      {qvVertexBlue(s, 1), 0, "blue"},   {qvVertexAlpha(s, 1), 0.5f, "alpha"},
      {qvVertexU(s, 1, 0), 0.25f, "u0"}, {qvVertexV(s, 1, 0), 0.75f, "v0"},
      {qvVertexU(s, 1, 1), 0.5f, "u1"},  {qvVertexV(s, 1, 1), 0.125f, "v1"},
      {qvVertexX(s, 7), 0, "out of range"},
  };
  for (const auto& r : reads) EXPECT_NEAR(r.got, r.want, 1e-4) << r.what;
  qvVertexTexCoords(s, 2, 0.5f, 0.5f, 0.0625f, 2);  // three components in set 1
  EXPECT_NEAR(qvVertexW(s, 2, 2), 0.0625f, 1e-6);
  // Stored form: z negated.
  EXPECT_EQ(s->vert_coords[5], -6.0f);

  qvUpdateTexCoords(s);
  qvClearSurface(s, 256, 1);  // vertices kept (low byte 0), triangles cleared
  EXPECT_EQ(qvCountVertices(s), 3);
  EXPECT_EQ(qvCountTriangles(s), 0);

  // The surface's brush is a copy of the one given; reading it gives another copy.
  Brush* got = qvGetSurfaceBrush(s);
  EXPECT_NE(got, brush);
  EXPECT_NEAR(got->red, 1.0f, 1e-6);
  EXPECT_EQ(got->green, 0.0f);
  qvPaintSurface(s, qvCreateBrush(0, 0, 255));
  EXPECT_NEAR(s->brush->blue, 1.0f, 1e-6);
  EXPECT_EQ(s->brush->red, 0.0f);

  // A bare surface belongs to nobody until the caller lists it.
  Surface* bare = qvNewSurface(mesh);
  EXPECT_EQ(qvCountSurfaces(mesh), 1);
  qvFreeSurface(bare);
}

TEST_F(FlatMesh, FreeingSurfaces) {
  qvFreeSurface(nullptr);  // nothing happens

  // A listed surface stays in its mesh's list until the caller takes it
  // out; it holds nothing from the moment it is freed, and freeing the mesh
  // later releases it once.
  Mesh* cube = qvCreateCube(nullptr);
  Surface* s = qvGetSurface(cube, 1);
  qvFreeSurface(s);
  EXPECT_EQ(cube->surf_list.front(), s);
  EXPECT_EQ(qvCountVertices(s), 0);
  EXPECT_EQ(qvCountTriangles(s), 0);
  qvFreeEntity(cube);

  // Shared by a repeat: both meshes may go afterwards, in either order.
  Mesh* source = qvCreateCube(nullptr);
  Mesh* repeat = qvRepeatMesh(source, nullptr);
  qvFreeSurface(qvGetSurface(source, 1));
  qvFreeEntity(source);
  qvFreeEntity(repeat);

  // Taken out of its last list after it was freed, the surface goes too
  // (the leak check would report it otherwise); one still held by another
  // mesh stays for that mesh.
  Mesh* a = qvCreateCube(nullptr);
  Mesh* b = qvCreateMesh(nullptr);
  Surface* shared = qvGetSurface(a, 1);
  qvMeshListAdd(b, 2, shared);
  qvFreeSurface(shared);
  qvMeshListRemove(a, 2, shared);
  EXPECT_EQ(shared->use_count, 1);
  EXPECT_TRUE(shared->freed);
  qvMeshListRemove(b, 2, shared);
  EXPECT_EQ(qvCountSurfaces(b), 0);
  qvFreeEntity(a);
  qvFreeEntity(b);
}

TEST_F(FlatMesh, WholeMeshEdits) {
  Mesh* cube = qvCreateCube(nullptr);
  qvScaleMesh(cube, 2, 3, 4);
  EXPECT_NEAR(qvMeshWidth(cube), 4.0f, 1e-5);
  EXPECT_NEAR(qvMeshHeight(cube), 6.0f, 1e-5);
  EXPECT_NEAR(qvMeshDepth(cube), 8.0f, 1e-5);

  qvFitMesh(cube, 0, 0, 0, 2, 2, 2, 256);  // not uniform: every side 2
  EXPECT_NEAR(qvMeshWidth(cube), 2.0f, 1e-5);
  EXPECT_NEAR(qvMeshDepth(cube), 2.0f, 1e-5);
  qvScaleMesh(cube, 1, 2, 1);
  qvFitMesh(cube, 0, 0, 0, 2, 2, 2, 257);  // uniform: the tall side sets the scale
  EXPECT_NEAR(qvMeshHeight(cube), 2.0f, 1e-5);
  EXPECT_NEAR(qvMeshWidth(cube), 1.0f, 1e-5);

  Surface* s = qvGetSurface(cube, 1);
  const float x0 = qvVertexX(s, 0);
  qvPositionMesh(cube, 5, 0, 0);
  EXPECT_NEAR(qvVertexX(s, 0), x0 + 5, 1e-5);
  qvRotateMesh(cube, 0, 180, 0);
  EXPECT_NEAR(qvVertexX(s, 0), -(x0 + 5), 1e-4);

  const int corner = qvTriangleVertex(s, 0, 0);
  qvFlipMesh(cube);
  EXPECT_NE(qvTriangleVertex(s, 0, 0), corner);

  qvUpdateNormals(cube);
  const float len = qvVertexNX(s, 0) * qvVertexNX(s, 0) + qvVertexNY(s, 0) * qvVertexNY(s, 0) +
                    qvVertexNZ(s, 0) * qvVertexNZ(s, 0);
  EXPECT_NEAR(len, 1.0f, 1e-4);

  Brush* green = qvCreateBrush(0, 255, 0);
  qvPaintMesh(cube, green);
  EXPECT_NEAR(s->brush->green, 1.0f, 1e-6);
  EXPECT_EQ(s->brush->red, 0.0f);

  qvLightMesh(cube, 255, 0, 0, 0, 0, 0, 0);
  EXPECT_GT(qvVertexRed(s, 0), 0.0f);

  Mesh* dest = qvCreateMesh(nullptr);
  qvAddMesh(cube, dest);
  EXPECT_EQ(qvCountSurfaces(dest), 1);
  EXPECT_EQ(qvCountTriangles(qvGetSurface(dest, 1)), 12);

  // Skinning writes the bone numbers and weights of an animated surface.
  Surface* anim = qvNewSurface(cube);
  qvMeshListAdd(cube, 3, anim);
  for (auto* a : {&anim->vert_bone1_no, &anim->vert_bone2_no, &anim->vert_bone3_no,
                  &anim->vert_bone4_no})
    a->resize(1);
  for (auto* a : {&anim->vert_weight1, &anim->vert_weight2, &anim->vert_weight3,
                  &anim->vert_weight4})
    a->resize(1);
  qvSkinMesh(cube, 1, 0, 2, 0.75f, 3, 0.25f, 0, 0, 0, 0);
  EXPECT_EQ(anim->vert_bone1_no[0], 2);
  EXPECT_EQ(anim->vert_bone2_no[0], 3);
  EXPECT_EQ(anim->vert_weight1[0], 0.75f);
  EXPECT_EQ(anim->vert_weight2[0], 0.25f);
}

TEST_F(FlatMesh, BooleanOperationsAndOverlap) {
  Mesh* a = qvCreateCube(nullptr);
  Mesh* b = qvCreateCube(nullptr);
  qvPositionEntity(b, 1, 0, 0, 0);
  EXPECT_EQ(qvMeshesIntersect(a, b), 1);
  qvPositionEntity(b, 5, 0, 0, 0);
  EXPECT_EQ(qvMeshesIntersect(a, b), 0);

  qvPositionEntity(b, 1, 0, 0, 0);
  const struct {
    int method;
    float width;
  } cases[] = {{0, 1.0f}, {1, 3.0f}, {2, 1.0f}};  // subtract, union, intersect
  for (const auto& c : cases) {
    Mesh* result = qvMeshCSG(a, b, c.method);
    ASSERT_NE(result, nullptr) << c.method;
    EXPECT_NE(result, a);
    EXPECT_GT(result->surf_list.size(), 0u) << c.method;
    EXPECT_NEAR(qvMeshWidth(result), c.width, 1e-3) << c.method;
  }
}

TEST_F(FlatMesh, SpriteSettings) {
  Sprite* bare = qvNewSprite();
  EXPECT_EQ(qvCountSurfaces(bare), 0);
  EXPECT_FALSE(Listed(bare));
  bare->FreeEntity();

  Pivot* parent = qvCreatePivot(nullptr);
  Sprite* sprite = qvCreateSprite(parent);
  EXPECT_EQ(qvGetParent(sprite), parent);
  EXPECT_STREQ(qvEntityClass(sprite), "Sprite");
  qvRotateSprite(sprite, 30);
  qvScaleSprite(sprite, 2, 3);
  qvHandleSprite(sprite, -1, 1);
  qvSpriteViewMode(sprite, 4);
  qvSpriteRenderMode(sprite, 2);
  EXPECT_EQ(sprite->angle, 30.0f);
  EXPECT_EQ(sprite->scale_x, 2.0f);
  EXPECT_EQ(sprite->scale_y, 3.0f);
  EXPECT_EQ(sprite->handle_x, -1.0f);
  EXPECT_EQ(sprite->handle_y, 1.0f);
  EXPECT_EQ(sprite->view_mode, 4);
  EXPECT_EQ(sprite->render_mode, 2);

  // A texture that does not load leaves the sprite untextured.
  Sprite* loaded = qvLoadSprite("no/such/glow.png", 1, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->brush.tex[0], nullptr);
}

}  // namespace
