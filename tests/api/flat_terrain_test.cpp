// The flat layer of the terrain family: commands, the class-51 statics and
// collection, the member accessors and the exposed internals.
#include <gtest/gtest.h>

#include <vector>

#include "engine/api/quarvel.h"
#include "engine/geometry/col_tree.h"
#include "tests/api/flat_fixture.h"
#include "tests/special/terrain_fixtures.h"

namespace {

class FlatTerrainTest : public ::testing::Test {
 protected:
  // Each terrain is freed from the front; the loop ends only because FreeEntity takes it off
  // terrain_list.
  void TearDown() override {
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    qvClearWorld(1, 1, 0);
  }
};

// Reads the class-51 terrain list through the flat layer: slot 1's size gives the count, then one
// item per call while the cursor advances, so the result is in list order.
std::vector<Terrain*> MirrorTerrains() {
  std::vector<Terrain*> out;
  std::int32_t cursor = 0;
  const int n = qvGlobalListSize(51, 1);
  for (int i = 0; i < n; ++i) out.push_back(qvGlobalTerrainListItem(51, 1, &cursor));
  return out;
}

TEST_F(FlatTerrainTest, TerrainListStaticsAndStreamAreServedByClass51) {
  Terrain* t = qvCreateTerrain(8, nullptr);
  Geosphere* g = qvCreateGeosphere(16, nullptr);
  OcTree* o = qvCreateOcTree(1.0f, 1.0f, 1.0f, nullptr);
  // Geospheres and octrees are listed with plain terrains, in the order they were made.
  EXPECT_EQ(MirrorTerrains(), (std::vector<Terrain*>{t, g, o}));
  // The change count stays while terrains are only appended, and moves when
  // one leaves the list.
  const std::uint64_t changes = qvGlobalListChanges(51, 1);
  // Three terrains were already added, so the count is not 0 before the check.
  EXPECT_NE(changes, 0u);
  Terrain* last = qvCreateTerrain(2, nullptr);
  EXPECT_EQ(qvGlobalListChanges(51, 1), changes);
  qvFreeEntity(last);
  EXPECT_NE(qvGlobalListChanges(51, 1), changes);
  std::int32_t cursor = 0;
  // Slot 2 is not a list, so the item call answers null and leaves the cursor at 0.
  EXPECT_EQ(qvGlobalTerrainListItem(51, 2, &cursor), nullptr);
  EXPECT_EQ(cursor, 0);
  qvFreeEntity(g);
  EXPECT_EQ(MirrorTerrains(), (std::vector<Terrain*>{t, o}));

  // Slot 2 is the int triangle count; slot 3 is neither an int nor a float member.
  EXPECT_EQ(qvGlobalIntPtr(51, 2), &Terrain::triangleindex);
  EXPECT_EQ(qvGlobalIntPtr(51, 3), nullptr);
  EXPECT_EQ(qvGlobalFloatPtr(51, 3), nullptr);

  // The stream's address is fetched again after each build.
  Camera* cam = terraintest::ViewCamera(4.0f, 30.0f, -4.0f, -90.0f, 0.0f);
  t->eyepoint = cam;
  qvTerrainRecreateROAM(t);
  // The build must have emitted triangles, or the stream checks below prove nothing.
  ASSERT_GT(*qvGlobalIntPtr(51, 2), 0);
  float* stream = qvGlobalFloatPtr(51, 4);
  ASSERT_EQ(stream, Terrain::vertices.data());
  EXPECT_EQ(stream[6], stream[0]);  // u is grid x
}

TEST_F(FlatTerrainTest, MemberAccessorsReachTheTerrainsMembers) {
  Terrain* t = qvCreateTerrain(4, nullptr);
  *qvTerrainFloatPtr(t, 6) = 12.0f;
  EXPECT_EQ(t->vsize, 12.0f);
  EXPECT_EQ(qvTerrainFloatPtr(t, 5), &t->size);
  EXPECT_EQ(qvTerrainFloatPtr(t, 7), t->level2dzsize);
  EXPECT_EQ(qvTerrainFloatPtr(t, 8), t->height);
  // Heights are stored row by row with a row length equal to the size: 1 * 4 + 2 = 6 is the cell
  // read back as (1, 2).
  qvTerrainFloatPtr(t, 8)[1 * 4 + 2] = 0.5f;
  EXPECT_EQ(qvTerrainHeight(t, 1, 2), 0.5f);
  // All other member numbers answer null rather than a wrong member.
  for (int m : {1, 2, 3, 4, 9, 10, 11, 12}) EXPECT_EQ(qvTerrainFloatPtr(t, m), nullptr) << m;
  // A terrain of size 0 has no height array, so member 8 answers null.
  EXPECT_EQ(qvTerrainFloatPtr(qvCreateTerrain(0, nullptr), 8), nullptr);

  Camera* cam = qvCreateCamera(nullptr);
  t->eyepoint = cam;
  // Object member 10 is the eyepoint camera and 11 the shader; each accessor answers null for the
  // other's number.
  EXPECT_EQ(qvTerrainCameraObj(t, 10), cam);
  EXPECT_EQ(qvTerrainCameraObj(t, 11), nullptr);
  EXPECT_EQ(qvTerrainShaderObj(t, 11), t->ShaderMat);
  EXPECT_EQ(qvTerrainShaderObj(t, 10), nullptr);
  qvFreeEntity(cam);
  // Freeing the camera clears the terrain's eyepoint, so the accessor answers null afterwards.
  EXPECT_EQ(qvTerrainCameraObj(t, 10), nullptr);
}

TEST_F(FlatTerrainTest, CommandsReachTheirOperations) {
  Pivot* p = qvCreatePivot(nullptr);
  Terrain* t = qvCreateTerrain(8, p);
  EXPECT_EQ(t->parent, p);
  qvModifyTerrain(t, 2, 3, 0.25f);
  EXPECT_EQ(qvTerrainHeight(t, 2, 3), 0.25f);
  // The terrain is 8 wide, so x 9 is off the grid: the write is dropped and reading that cell
  // answers 0.
  qvModifyTerrain(t, 9, 3, 1.0f);  // outside: nothing
  EXPECT_EQ(qvTerrainHeight(t, 9, 3), 0.0f);
  qvPositionEntity(p, 10.0f, 0.0f, 0.0f, 0);
  // The parent pivot is at x 10, so world x 12 is local x 2; z is unaffected because the parent
  // did not move in z.
  EXPECT_FLOAT_EQ(qvTerrainX(t, 12.0f, 0.0f, -3.0f), 2.0f);
  EXPECT_FLOAT_EQ(qvTerrainZ(t, 12.0f, 0.0f, -3.0f), -3.0f);
  // The answer comes from the heights and not from the y given (99): local (2, -3) lands on the
  // cell set to 0.25, scaled by 30.
  EXPECT_FLOAT_EQ(qvTerrainY(t, 12.0f, 99.0f, -3.0f), 0.25f * 30.0f);
  qvTerrainFloatPtr(t, 8)[2 * 8 + 2] = 1.0f;
  qvTerrainUpdateNormals(t);
  // Normals are three floats per cell: cell 2 * 8 + 3 = 19 gives index 57, and its third component
  // is at 59.
  EXPECT_FLOAT_EQ(t->normals[(2 * 8 + 3) * 3 + 2], 1.0f - 0.0f);

  Terrain* missing = qvLoadTerrain("no_such_map.png", nullptr);
  // A missing height map still yields a terrain, of size 128, rather than null.
  EXPECT_EQ(missing->size, 128.0f);

  Geosphere* g = qvCreateGeosphere(64, nullptr);
  qvGeosphereHeight(g, 0.3f);
  // The geosphere height command writes float member 6, vsize.
  EXPECT_EQ(*qvTerrainFloatPtr(g, 6), 0.3f);
  qvModifyGeosphere(g, 0, 0, 0.75f);
  // On a size-64 geosphere, coordinates (0, 0) land on row 16, column 16 of a 32-wide height
  // array.
  EXPECT_EQ(g->height[16 * 32 + 16], 0.75f);
  EXPECT_EQ(qvLoadGeosphere("no_such_planet.png", nullptr)->size, 128.0f);

  OcTree* o = qvCreateOcTree(10.0f, 10.0f, 10.0f, nullptr);
  Mesh* block = qvCreateCube(nullptr);
  Mesh* m = qvCreateCube(nullptr);
  qvOctreeBlock(o, block, 1, 1.0f, 1.0f, 1.0f, 0.0f, 50.0f);
  qvOctreeMesh(o, m, 1, -1.0f, -1.0f, -1.0f, 0.0f, 50.0f);
  // The block at (1, 1, 1) goes into root child 7 and the mesh at (-1, -1, -1) into child 0.
  EXPECT_EQ(o->root.child[7]->mesh, block);
  EXPECT_EQ(o->root.child[0]->mesh, m);
  // Adding a mesh to the octree reparents it to the octree.
  EXPECT_EQ(m->parent, o);

  // Internals forward: the mesh recursion on one triangle at depth 20 emits it.
  Camera* cam = terraintest::ViewCamera(4.0f, 30.0f, -4.0f, -90.0f, 0.0f);
  t->eyepoint = cam;
  // The stream and count are emptied so that only the one call below is counted.
  Terrain::vertices.clear();
  Terrain::triangleindex = 0;
  float a[3] = {0, 0, 8}, b[3] = {8, 0, 8}, c[3] = {8, 0, 0};
  qvTerrainDrawSub(t, 20, a, b, c);
  EXPECT_EQ(Terrain::triangleindex, 1);
  // Outside a collision build the collision recursion adds nothing.
  qvTerrainColTreeSub(t, 20, a, b, c);
  EXPECT_EQ(Terrain::triangleindex, 1);
  // Nothing was added to the collision tree either.
  EXPECT_EQ(t->col_tree->CountTriangles(), 0);
}

// ---- With a GL context -------------------------------------------------------------------

class FlatTerrainGLTest : public flattest::StartedEngineTest {
 protected:
  void TearDown() override {
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    // Terrains are freed before the base teardown runs.
    flattest::StartedEngineTest::TearDown();
  }
};

TEST_F(FlatTerrainGLTest, UpdateTerrainRunsTheKindsOwnBuild) {
  // The camera sits far back with a very large range, so the whole geosphere is in view.
  Camera* cam = terraintest::ViewCamera(0.0f, 0.0f, -100000.0f, 0.0f, 0.0f, 1000000.0f);
  Geosphere* g = qvCreateGeosphere(256, nullptr);
  g->eyepoint = cam;
  qvUpdateTerrain(g);
  EXPECT_EQ(*qvGlobalIntPtr(51, 2), 8);  // the geosphere's eight faces

  OcTree* o = qvCreateOcTree(10.0f, 10.0f, 10.0f, nullptr);
  Mesh* glass = qvCreateCube(nullptr);
  qvEntityAlpha(glass, 0.5f);
  // The far distance 1000000 keeps the block in range of any camera position used here.
  qvOctreeBlock(o, glass, 1, 1.0f, 1.0f, 1.0f, 0.0f, 1000000.0f);
  // Nearer than the root cell's default far distance, 1000.
  o->eyepoint = terraintest::ViewCamera(0.0f, 0.0f, -50.0f, 0.0f, 0.0f);
  qvUpdateTerrain(o);
  // The translucent block (alpha 0.5) is gathered into temp_meshes.
  EXPECT_EQ(o->temp_meshes.size(), 1u);
}

TEST_F(FlatTerrainGLTest, ShadeEntityPutsTheShaderOnTerrainsAndFreeingTakesItOff) {
  Shader* shader = qvCreateShader("s", "void main() { gl_Position = ftransform(); }",
                                  "void main() { gl_FragColor = vec4(1.0); }");
  Terrain* t = qvCreateTerrain(4, nullptr);
  Geosphere* g = qvCreateGeosphere(16, nullptr);
  qvShadeEntity(t, shader);
  qvShadeEntity(g, shader);
  EXPECT_EQ(qvTerrainShaderObj(t, 11), shader);
  EXPECT_EQ(qvTerrainShaderObj(g, 11), shader);
  qvShadeEntity(t, nullptr);
  // A null shader takes the shader off the terrain.
  EXPECT_EQ(t->ShaderMat, nullptr);
  qvShadeEntity(t, shader);
  qvFreeShader(shader);
  // Freeing the shader clears it from every terrain that still uses it, here both t and g.
  EXPECT_EQ(t->ShaderMat, nullptr);
  EXPECT_EQ(g->ShaderMat, nullptr);
}

}  // namespace
