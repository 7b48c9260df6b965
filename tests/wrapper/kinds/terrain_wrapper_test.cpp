// The wrappers of terrains and the entity kinds beside them on the engine's
// test window: the bound terrain members, the terrain-list mirror through
// creations, copies and frees, the wrapper kind of copies, the eye point and
// shader fields, the vertex stream fetched after each build, the dumps as
// golden text, and callbacks and grids passed to the engine unchanged.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/special/field_array.h"
#include "tests/support/gl_harness.h"
#include "tests/wrapper/geometry_world.h"
#include "tests/wrapper/scene_world.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/commands.h"

namespace {

using namespace quarvel;

// Every terrain-family object the engine holds is freed: through its
// wrapper while it has a live one, else directly.
void FreeAllTerrains() {
  for (const Ref<TTerrain>& t : TTerrain::terrain_list().Snapshot())
    if (t->exists == 1) t->FreeEntity();
  while (qvGlobalListSize(51, 1) > 0) {
    std::int32_t cursor = 0;
    Terrain* t = qvGlobalTerrainListItem(51, 1, &cursor);
    MarkFreed(t);
    qvFreeEntity(t);
  }
  TTerrain::terrain_list().Clear();
  TTerrain::terrain_list().cursor = 0;
}

class TerrainWrapperTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 0, 0);
    Reset();
  }
  void TearDown() override {
    Reset();
    gltest::GLTest::TearDown();
  }
  static void Reset() {
    FreeAllTerrains();
    scene::ResetWorld();
    geometry::ResetWorld();
  }

  // The mirror holds the engine's terrain list, in order, with its cursor
  // at the end.
  static void ExpectMirrorInStep() {
    const std::vector<Ref<TTerrain>> mirror = TTerrain::terrain_list().Snapshot();
    ASSERT_EQ(static_cast<int>(mirror.size()), qvGlobalListSize(51, 1));
    std::int32_t cursor = 0;
    for (const Ref<TTerrain>& w : mirror) {
      EXPECT_EQ(w->instance, static_cast<Entity*>(qvGlobalTerrainListItem(51, 1, &cursor)));
      EXPECT_EQ(w->exists, 1);
    }
    EXPECT_EQ(TTerrain::terrain_list().cursor, qvGlobalListSize(51, 1));
  }

  // A camera over the middle of a 32-cell terrain, looking straight down:
  // a render makes it the terrain's eye point.
  static Ref<TCamera> CameraOverTerrain() {
    const Ref<TCamera> camera = CreateCamera();
    PositionEntity(camera, 16, 40, -16);
    RotateEntity(camera, -90, 0, 0);
    return camera;
  }
};

TEST_F(TerrainWrapperTest, TerrainMembersAreBoundToTheEngineTerrain) {
  const Ref<TTerrain> t = CreateTerrain(8);
  ASSERT_NE(t, nullptr);
  Terrain* engine = t->terrain();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(typeid(*t), typeid(TTerrain));
  EXPECT_EQ(t->size, &engine->size);
  EXPECT_EQ(t->vsize, &engine->vsize);
  EXPECT_EQ(t->level2dzsize, &engine->level2dzsize[0]);
  EXPECT_EQ(t->height, engine->height);
  EXPECT_FLOAT_EQ(*t->size, 8.0f);
  // Writes through the fields reach the engine and its answers.
  ModifyTerrain(t, 1, 2, 0.5f);
  EXPECT_FLOAT_EQ(t->height[1 * 8 + 2], 0.5f);
  t->height[3 * 8 + 4] = 0.25f;
  EXPECT_FLOAT_EQ(TerrainHeight(t, 3, 4), 0.25f);
  *t->vsize = 10.0f;
  EXPECT_FLOAT_EQ(engine->vsize, 10.0f);
  EXPECT_EQ(t->eyepoint, nullptr);
  EXPECT_EQ(t->ShaderMat, nullptr);
  // A terrain without heights leaves its height field unbound.
  const Ref<TTerrain> bare = CreateTerrain(0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->height, nullptr);
  EXPECT_NE(bare->size, nullptr);
  ExpectMirrorInStep();
}

TEST_F(TerrainWrapperTest, ConstructorsWrapTheirKindsAndListThemInOrder) {
  const struct {
    const char* name;
    std::function<Ref<TEntity>()> make;
    const std::type_info& kind;
    bool listed;  // in the terrain list
  } cases[] = {
      {"terrain", [] { return CreateTerrain(4); }, typeid(TTerrain), true},
      {"loaded terrain", [] { return LoadTerrain("no-such-map.png"); }, typeid(TTerrain), true},
      {"geosphere", [] { return CreateGeosphere(16); }, typeid(TGeosphere), true},
      {"loaded geosphere", [] { return LoadGeosphere("no-such-map.png"); }, typeid(TGeosphere), true},
      {"octree", [] { return CreateOcTree(10, 10, 10); }, typeid(TOcTree), true},
      {"fluid", [] { return CreateFluid(); }, typeid(TFluid), false},
      {"blob", [] { return CreateBlob(CreateFluid(), 1.0f); }, typeid(TBlob), false},
      {"voxel sprite", [] { return CreateVoxelSprite(4); }, typeid(TVoxelSprite), false},
      {"emitter", [] { return CreateParticleEmitter(CreateSprite()); }, typeid(TParticleEmitter), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = TTerrain::terrain_list().size();
    const Ref<TEntity> w = c.make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(typeid(*w), c.kind);
    EXPECT_EQ(w->exists, 1);
    EXPECT_EQ(TEntity::GetObject(w->entity()), w);
    EXPECT_EQ(TTerrain::terrain_list().size(), before + (c.listed ? 1 : 0));
    if (c.listed) {
      EXPECT_EQ(TTerrain::terrain_list().back(), w);
    }
    ExpectMirrorInStep();
  }
}

TEST_F(TerrainWrapperTest, TerrainListFollowsFreesAndCopies) {
  const Ref<TPivot> pivot = CreatePivot();
  const Ref<TTerrain> a = CreateTerrain(4);
  const Ref<TTerrain> b = CreateTerrain(4);
  const Ref<TTerrain> c = CreateTerrain(4, pivot);
  const Ref<TGeosphere> g = CreateGeosphere(8);
  ExpectMirrorInStep();

  // Freed twice: the terrain leaves the mirror once and the cursor goes
  // down once.
  FreeEntity(b);
  FreeEntity(b);
  EXPECT_EQ(b->exists, 0);
  EXPECT_FALSE(TTerrain::terrain_list().Contains(b.get()));
  ExpectMirrorInStep();

  // Freed with its parent.
  FreeEntity(pivot);
  EXPECT_EQ(c->exists, 0);
  EXPECT_FALSE(TTerrain::terrain_list().Contains(c.get()));
  ExpectMirrorInStep();

  // A geosphere's copy is wrapped as a terrain, listed as one, and enters
  // the entity list.
  const Ref<TEntity> copy = CopyEntity(g);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(typeid(*copy), typeid(TTerrain));
  EXPECT_EQ(TTerrain::terrain_list().back(), copy);
  EXPECT_EQ(TEntity::entity_list().back(), copy);
  ExpectMirrorInStep();

  // Clearing the world frees the copies (they stand in the entity list);
  // created terrains stay listed.
  ClearWorld(1, 0, 0);
  EXPECT_EQ(copy->exists, 0);
  EXPECT_TRUE(TTerrain::terrain_list().Contains(a.get()));
  EXPECT_TRUE(TTerrain::terrain_list().Contains(g.get()));
  ExpectMirrorInStep();

  // A copied subtree's terrain has no wrapper: the mirror leaves it out but
  // its cursor counts it, and freeing the subtree takes it off again.
  const Ref<TPivot> holder = CreatePivot();
  CreateTerrain(4, holder);
  const Ref<TEntity> holder_copy = CopyEntity(holder);
  const Ref<TTerrain> later = CreateTerrain(4);
  EXPECT_EQ(static_cast<int>(TTerrain::terrain_list().size()), qvGlobalListSize(51, 1) - 1);
  EXPECT_EQ(TTerrain::terrain_list().cursor, qvGlobalListSize(51, 1));
  FreeEntity(holder_copy);
  FreeEntity(holder);
  ExpectMirrorInStep();

  // The world's refresh of a global list copies the terrain list too.
  TTerrain::terrain_list().Clear();
  TTerrain::terrain_list().cursor = 0;
  CopyGlobalList(TTerrain::terrain_list());
  ExpectMirrorInStep();
  EXPECT_EQ(TTerrain::terrain_list().back(), later);

  // Null and freed receivers change nothing.
  EXPECT_EQ(FreeEntity(Ref<TTerrain>()), 0);
  EXPECT_EQ(ModifyTerrain(b, 1, 1, 1.0f), 0);
  EXPECT_EQ(TerrainHeight(b, 1, 1), 0.0f);
  EXPECT_EQ(TerrainX(nullptr, 1, 2, 3), 0.0f);
  EXPECT_EQ(CopyEntity(b), nullptr);
  ExpectMirrorInStep();
}

TEST_F(TerrainWrapperTest, CopiesKeepTheirKindAndPickableCopiesReachThePickList) {
  // A copy is wrapped by the kind of the engine object the copy is: fluids
  // and voxel sprites copy as plain meshes, batch sprites as plain sprites
  // that belong to no batch.
  const struct {
    const char* name;
    std::function<Ref<TEntity>()> make;
    const std::type_info& copy_kind;
    const std::type_info* engine_kind = nullptr;  // the engine copy's type, where it tells
  } cases[] = {
      {"terrain", [] { return CreateTerrain(4); }, typeid(TTerrain)},
      {"octree", [] { return CreateOcTree(4, 4, 4); }, typeid(TTerrain)},
      {"blob", [] { return CreateBlob(CreateFluid(), 2.0f); }, typeid(TBlob)},
      {"emitter", [] { return CreateParticleEmitter(CreateCube()); }, typeid(TParticleEmitter)},
      {"fluid", [] { return CreateFluid(); }, typeid(TMesh), &typeid(Mesh)},
      {"voxel sprite", [] { return CreateVoxelSprite(2); }, typeid(TMesh), &typeid(Mesh)},
      {"batch sprite", [] { return CreateBatchSprite(); }, typeid(TSprite), &typeid(Sprite)},
  };
  for (const auto& c : cases) {
    for (const int pick_mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " pick " << pick_mode);
      const Ref<TEntity> source = c.make();
      ASSERT_NE(source, nullptr);
      EntityPickMode(source, pick_mode);
      const std::size_t picks = TPick::pick_list().size();
      const Ref<TEntity> copy = CopyEntity(source);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(typeid(*copy), c.copy_kind);
      if (c.engine_kind != nullptr) {
        ASSERT_NE(copy->entity(), nullptr);
        EXPECT_EQ(typeid(*copy->entity()), *c.engine_kind);
      }
      EXPECT_NE(copy->instance, source->instance);
      EXPECT_EQ(TPick::pick_list().size(), picks + static_cast<std::size_t>(pick_mode));
      if (pick_mode != 0) {
        EXPECT_EQ(TPick::pick_list().back(), copy);
      }
      EXPECT_EQ(static_cast<int>(TPick::pick_list().size()), qvGlobalListSize(35, 1));
      // Update of these kinds does nothing.
      copy->Update();
    }
  }
  ExpectMirrorInStep();
}

TEST_F(TerrainWrapperTest, EyepointAndShaderAreTheExistingWrappers) {
  const Ref<TCamera> camera = CameraOverTerrain();
  const Ref<TTerrain> t = CreateTerrain(32);
  ASSERT_NE(t, nullptr);
  RenderWorld();
  ASSERT_EQ(t->terrain()->eyepoint, camera->camera());
  EXPECT_EQ(t->eyepoint, nullptr);  // bound when the fields are bound
  t->InitFields();
  EXPECT_EQ(t->eyepoint, camera);

  const Ref<TShader> shader = CreateShader(
      "flat", "void main() { gl_Position = ftransform(); }",
      "void main() { gl_FragColor = vec4(1.0); }");
  ASSERT_NE(shader, nullptr);
  ShadeEntity(t, shader);
  t->InitFields();
  EXPECT_EQ(t->ShaderMat, shader);
  {
    // Both object fields in the dump, and with debug_subs the camera's own
    // dump after its line.
    geometry::LogCapture log;
    t->DebugFields(0, 0);
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], " eyepoint: " + AddressText(camera->instance));
    EXPECT_EQ(lines[6], " ShaderMat: " + AddressText(shader->instance));
    t->DebugFields(1, 0);
    const std::vector<std::string> nested = log.Take();
    ASSERT_GT(nested.size(), 7u);
    EXPECT_EQ(nested[5], " eyepoint: " + AddressText(camera->instance));
    EXPECT_EQ(nested[6], "   Camera instance: " + AddressText(camera->instance));
  }
  // A shader without a wrapper binds Null.
  TShader::FreeObject(shader->shader());
  t->InitFields();
  EXPECT_EQ(t->ShaderMat, nullptr);
  // A freed camera is no eye point.
  FreeEntity(camera);
  t->InitFields();
  EXPECT_EQ(t->eyepoint, nullptr);
}

TEST_F(TerrainWrapperTest, UpdateTerrainFetchesTheVertexStreamAndTheDumpShowsItsHead) {
  const Ref<TCamera> camera = CameraOverTerrain();
  const Ref<TTerrain> t = CreateTerrain(32);
  ASSERT_NE(t, nullptr);
  for (int x = 0; x <= 32; ++x)
    for (int z = 0; z <= 32; ++z) ModifyTerrain(t, x, z, 0.01f * static_cast<float>(x + z));
  RenderWorld();

  // An address the stream does not have: a build replaces it.
  float stale = 0.0f;
  TTerrain::vertices = &stale;
  t->UpdateTerrain();
  ASSERT_NE(TTerrain::vertices, &stale);
  ASSERT_EQ(TTerrain::vertices, qvGlobalFloatPtr(51, 4));
  ASSERT_NE(TTerrain::vertices, nullptr);
  ASSERT_GT(*TTerrain::triangleindex, 0);
  const float* v = TTerrain::vertices;

  geometry::LogCapture log;
  TTerrain::DebugGlobals(0, 0);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{
                " Terrain: ", " triangleindex: " + toolkit::IntToString(*TTerrain::triangleindex),
                " vertices: " + AddressText(v),
                " vertices[0] = " + toolkit::FloatToString(v[0]) + " [1] = " +
                    toolkit::FloatToString(v[1]) + " [2] = " + toolkit::FloatToString(v[2]) +
                    " ...",
                ""}));

  // The dump fetches the stream itself: a stale field is never read, and
  // an empty stream shows no elements.
  TTerrain::vertices = &stale;
  Terrain::vertices.clear();
  Terrain::vertices.shrink_to_fit();
  TTerrain::DebugGlobals(0, 0);
  const std::vector<std::string> empty = log.Take();
  ASSERT_EQ(empty.size(), 4u);
  EXPECT_EQ(empty[2], " vertices: Null");
  EXPECT_EQ(TTerrain::vertices, nullptr);
}

TEST_F(TerrainWrapperTest, TerrainDumpIsGoldenText) {
  const Ref<TTerrain> t = CreateTerrain(4);
  ASSERT_NE(t, nullptr);
  geometry::LogCapture log;
  t->DebugFields(0, 0);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            " Terrain instance: " + AddressText(t->instance),
                            " size: 4.00000000",
                            " vsize: 30.0000000",
                            " level2dzsize: 3.81469727e-06",
                            " height: 0.00000000",
                            " eyepoint: 0",
                            " ShaderMat: 0",
                            "",
                        }));
  // With debug_level the entity's own dump follows, one level in.
  t->DebugFields(0, 1);
  const std::vector<std::string> lines = log.Take();
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[0], " Terrain instance: " + AddressText(t->instance));
  EXPECT_EQ(lines[8], "   Entity instance: " + AddressText(t->instance));

  // A freed terrain dumps Null members.
  FreeEntity(t);
  t->DebugFields(0, 0);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            " Terrain instance: " + AddressText(t->instance),
                            " size: Null", " vsize: Null", " level2dzsize: Null",
                            " height: Null", " eyepoint: 0", " ShaderMat: 0", ""}));
}

// ---- Callbacks and grids ----------------------------------------------------------

std::vector<Entity*>& SeenParticles() {
  static std::vector<Entity*> seen;
  return seen;
}
int RecordParticle(Entity* particle, int life) {
  SeenParticles().push_back(particle);
  return life;
}
int field_calls = 0;
float Sphere(float x, float y, float z) {
  ++field_calls;
  return 1.0f / (x * x + y * y + z * z + 0.01f);
}

TEST_F(TerrainWrapperTest, CallbacksAndGridsReachTheEngineUnchanged) {
  const Ref<TFluid> fluid = CreateFluid();
  ASSERT_NE(fluid, nullptr);
  EXPECT_EQ(FluidFunction(fluid, &Sphere), 0);
  EXPECT_EQ(fluid->fluid()->field_function, &Sphere);
  static float grid[2 * 3 * 4] = {};
  EXPECT_EQ(FluidArray(fluid, grid, 2, 3, 4), 0);
  ASSERT_NE(fluid->fluid()->field_array, nullptr);
  EXPECT_EQ(fluid->fluid()->field_array->data, grid);
  EXPECT_EQ(FluidThreshold(fluid, 0.75f), 0);
  EXPECT_FLOAT_EQ(fluid->fluid()->threshold, 0.75f);

  const Ref<TSprite> particle = CreateSprite();
  HideEntity(particle);
  const Ref<TParticleEmitter> emitter = CreateParticleEmitter(particle);
  ASSERT_NE(emitter, nullptr);
  EmitterRate(emitter, 1.0f);
  EmitterParticleLife(emitter, 10);
  EmitterParticleSpeed(emitter, 0.5f);
  EmitterVector(emitter, 0, -0.1f, 0);
  EmitterVariance(emitter, 0.0f);
  EmitterParticleFunction(emitter, &RecordParticle);
  ParticleEmitter* engine = emitter->emitter();
  EXPECT_EQ(engine->particle_function, &RecordParticle);
  EXPECT_EQ(engine->particle_life, 10);
  EXPECT_FLOAT_EQ(engine->particle_speed, 0.5f);
  EXPECT_FLOAT_EQ(engine->vector_y, -0.1f);
  SeenParticles().clear();
  for (int i = 0; i < 6; ++i) UpdateWorld(1);
  ASSERT_FALSE(SeenParticles().empty());
  // Each call got one of the emitter's engine particles: copies of the
  // template, not the template itself.
  for (Entity* p : SeenParticles()) EXPECT_NE(p, particle->entity());
  bool live_one = false;
  for (const Particle& rec : engine->particle_list)
    if (rec.ent == SeenParticles().back()) live_one = true;
  EXPECT_TRUE(live_one);
  EXPECT_EQ(EmitterParticleFunction(nullptr, &RecordParticle), 0);
  EXPECT_EQ(FluidFunction(nullptr, &Sphere), 0);
  EXPECT_EQ(FluidThreshold(nullptr, 1.0f), 0);
}

TEST_F(TerrainWrapperTest, ParticleSettingsOnSpritesOfOneKeyChangeOneBatch) {
  const Ref<TSprite> s1 = CreateSprite();
  const Ref<TSprite> s2 = CreateSprite();
  const Ref<TSprite> s3 = CreateSprite();
  const Ref<TSprite> other = CreateSprite();
  EntityBlend(other, 3);  // another key
  const std::size_t before = ParticleBatch::particle_batch_list.size();
  EXPECT_EQ(ParticleColor(s1, 255, 0, 51, 0.5f), 0);
  EXPECT_EQ(ParticleVector(s2, 1, 2, 3), 0);
  EXPECT_EQ(ParticleTrail(s3, 4), 0);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), before + 1);
  ParticleBatch* batch = ParticleBatch::particle_batch_list.back();
  EXPECT_EQ(batch->trail, 4);
  EXPECT_FLOAT_EQ(batch->px, 1.0f);
  EXPECT_FLOAT_EQ(batch->pz, 3.0f);
  EXPECT_FLOAT_EQ(batch->brush.red, 3.0f);
  EXPECT_FLOAT_EQ(batch->brush.blue, 2.2f);
  EXPECT_FLOAT_EQ(batch->brush.alpha, 2.5f);
  EXPECT_EQ(ParticleTrail(other, 2), 0);
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), before + 2);
  EXPECT_EQ(batch->trail, 4);
  // Null and freed sprites reach no batch.
  FreeEntity(s3);
  EXPECT_EQ(ParticleTrail(s3, 9), 0);
  EXPECT_EQ(ParticleColor(nullptr, 1, 1, 1), 0);
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), before + 2);
  EXPECT_EQ(batch->trail, 4);
}

TEST_F(TerrainWrapperTest, OctreeMeshMovesTheMeshUnderTheOctreeInBothMirrors) {
  const Ref<TOcTree> octree = CreateOcTree(100, 100, 100);
  const Ref<TPivot> holder = CreatePivot();
  const Ref<TMesh> cube = CreateCube(holder);
  const Ref<TMesh> block = CreateCube();
  ASSERT_TRUE(holder->child_list.Contains(cube.get()));
  EXPECT_EQ(OctreeMesh(octree, cube, 1, 0, 0, 0, 0, 100), 0);
  EXPECT_EQ(cube->GetParent(), octree);
  EXPECT_FALSE(holder->child_list.Contains(cube.get()));
  EXPECT_TRUE(octree->child_list.Contains(cube.get()));
  EXPECT_EQ(octree->CountChildren(), 1);
  // A block stays where it is.
  EXPECT_EQ(OctreeBlock(octree, block, 1, 10, 10, 10, 0, 100), 0);
  EXPECT_EQ(block->GetParent(), nullptr);
  // Freeing the octree frees the mesh it holds as a child.
  FreeEntity(octree);
  EXPECT_EQ(cube->exists, 0);
  EXPECT_EQ(OctreeMesh(octree, block, 1, 0, 0, 0, 0, 1), 0);
  EXPECT_EQ(OctreeMesh(nullptr, block, 1, 0, 0, 0, 0, 1), 0);
}

TEST_F(TerrainWrapperTest, FreedArgumentsReachTheEngineAsNull) {
  const Ref<TFluid> gone_fluid = CreateFluid();
  const Ref<TSprite> gone_sprite = CreateSprite();
  const Ref<TMesh> gone_mesh = CreateCube();
  const Ref<TPivot> gone_parent = CreatePivot();
  for (const Ref<TEntity>& e : std::vector<Ref<TEntity>>{gone_fluid, gone_sprite, gone_mesh, gone_parent})
    FreeEntity(e);

  // A blob of a freed fluid belongs to none.
  const Ref<TBlob> blob = CreateBlob(gone_fluid, 1.0f);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->blob()->fluid, nullptr);
  // An emitter of a freed template emits nothing.
  const Ref<TParticleEmitter> emitter = CreateParticleEmitter(gone_sprite);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->emitter()->particle, nullptr);
  UpdateWorld(1);  // the first update also makes the collision pivots
  const std::int32_t entities = qvGlobalListSize(12, 1);
  for (int i = 0; i < 4; ++i) UpdateWorld(1);
  EXPECT_TRUE(emitter->emitter()->particle_list.empty());
  EXPECT_EQ(qvGlobalListSize(12, 1), entities);
  // A terrain under a freed parent stands at the top.
  const Ref<TTerrain> terrain = CreateTerrain(4, gone_parent);
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(terrain->GetParent(), nullptr);
  // A freed mesh goes into no octree cell.
  const Ref<TOcTree> octree = CreateOcTree(10, 10, 10);
  EXPECT_EQ(OctreeMesh(octree, gone_mesh, 1, 0, 0, 0, 0, 10), 0);
  EXPECT_EQ(OctreeBlock(octree, gone_mesh, 1, 0, 0, 0, 0, 10), 0);
  EXPECT_EQ(octree->CountChildren(), 0);
  EXPECT_EQ(octree->octree()->root.mesh, nullptr);
  // A fluid over no grid reads a field of 0.
  const Ref<TFluid> fluid = CreateFluid();
  EXPECT_EQ(FluidArray(fluid, nullptr, 2, 2, 2), 0);
  EXPECT_EQ(fluid->fluid()->field_mode, 2);
  ExpectMirrorInStep();
}

TEST_F(TerrainWrapperTest, AVoxelSpriteForgetsAFreedMaterial) {
  const Ref<TVoxelSprite> voxel = CreateVoxelSprite(2);
  const Ref<TMaterial> material = TMaterial::CreateObject(qvCreateTexture(2, 2, 1, 1));
  ASSERT_NE(material, nullptr);
  VoxelSpriteMaterial(voxel, material);
  VoxelSpriteMaterial(voxel, material);
  ASSERT_EQ(voxel->voxel_sprite()->no_materials, 2);
  EXPECT_EQ(voxel->voxel_sprite()->materials[1], material->engine());
  // Destroyed whatever holds it.
  Texture* engine_material = material->engine();
  MarkFreed(engine_material);
  qvDestroyTexture(engine_material, 0);
  // The slots stay counted but hold nothing: the draw skips them.
  EXPECT_EQ(voxel->voxel_sprite()->no_materials, 2);
  EXPECT_EQ(voxel->voxel_sprite()->materials[0], nullptr);
  EXPECT_EQ(voxel->voxel_sprite()->materials[1], nullptr);
  // A freed material passes as none.
  VoxelSpriteMaterial(voxel, material);
  EXPECT_EQ(voxel->voxel_sprite()->materials[2], nullptr);
  const Ref<TCamera> camera = CreateCamera();
  PositionEntity(voxel, 0, 0, 5);
  RenderWorld();
}

TEST_F(TerrainWrapperTest, RecursionsTakeTheirCornersFromThreeFloatArrays) {
  const Ref<TCamera> camera = CameraOverTerrain();
  const Ref<TTerrain> t = CreateTerrain(32);
  ASSERT_NE(t, nullptr);
  RenderWorld();  // the terrain takes the camera as its eye point
  t->RecreateROAM();
  const int built = *TTerrain::triangleindex;
  ASSERT_GT(built, 0);
  // One half of the grid square once more, corners in grid space.
  std::array<float, 3> p1 = {0, 0, 0}, p2 = {0, 0, 32}, p3 = {32, 0, 32};
  t->drawsub(0, p1, p2, p3);
  const int drawn = *TTerrain::triangleindex;
  EXPECT_GT(drawn, built);
  EXPECT_LE(drawn, 2 * built);
  EXPECT_EQ(p2, (std::array<float, 3>{0, 0, 32}));
  // Outside a collision build the collision recursion adds nothing.
  t->col_tree_sub(0, p1, p2, p3);
  EXPECT_EQ(*TTerrain::triangleindex, drawn);
  // Heights change the normals the next build reads; a freed terrain does nothing.
  ModifyTerrain(t, 16, 16, 1.0f);
  t->UpdateNormals();
  FreeEntity(t);
  t->drawsub(0, p1, p2, p3);
  t->RecreateROAM();
  EXPECT_EQ(*TTerrain::triangleindex, drawn);
}

// The terrain list's positions of the mirror's wrappers (-1 for one the
// engine list does not hold), then the cursor: the same for two runs of the
// same steps whatever the engine addresses.
std::vector<int> TerrainMirrorState() {
  std::vector<const void*> engine;
  std::int32_t cursor = 0;
  for (std::int32_t i = 0; i < qvGlobalListSize(51, 1); ++i)
    engine.push_back(static_cast<Entity*>(qvGlobalTerrainListItem(51, 1, &cursor)));
  std::vector<int> out;
  for (const Ref<TTerrain>& w : TTerrain::terrain_list().Snapshot()) {
    int at = -1;
    for (std::size_t i = 0; i < engine.size(); ++i)
      if (engine[i] == w->Live()) at = static_cast<int>(i);
    out.push_back(at);
  }
  out.push_back(TTerrain::terrain_list().cursor);
  return out;
}

TEST_F(TerrainWrapperTest, TailOnlyCopiesOfTheTerrainListMatchFullCopies) {
  const auto run = [](unsigned seed, bool shortcut) {
    SetMirrorShortcut(shortcut);
    std::mt19937 rng(seed);
    std::vector<Ref<TTerrain>> made;
    std::vector<Ref<TPivot>> holders;
    std::vector<std::vector<int>> trace;
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    for (int step = 0; step < 150; ++step) {
      switch (rng() % 8) {
        case 0:
          made.push_back(CreateTerrain(2, holders.empty() || rng() % 2 == 0
                                              ? nullptr
                                              : holders[pick(holders.size())]));
          break;
        case 1: made.push_back(CreateGeosphere(4)); break;
        case 2: qvCreateTerrain(2, nullptr); break;  // no wrapper
        case 3:
          if (!made.empty())
            if (auto c = std::dynamic_pointer_cast<TTerrain>(CopyEntity(made[pick(made.size())])))
              made.push_back(c);
          break;
        case 4:
          if (!made.empty()) FreeEntity(made[pick(made.size())]);
          break;
        case 5:  // a second wrapper replaces the map's entry
          if (!made.empty())
            if (Entity* e = made[pick(made.size())]->entity())
              made.push_back(TTerrain::CreateObject(e));
          break;
        case 6: holders.push_back(CreatePivot()); break;
        case 7:
          if (!holders.empty()) FreeEntity(holders[pick(holders.size())]);
          break;
      }
      trace.push_back(TerrainMirrorState());
    }
    SetMirrorShortcut(true);
    Reset();
    return trace;
  };
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<std::vector<int>> with = run(seed, true);
    const std::vector<std::vector<int>> without = run(seed, false);
    ASSERT_EQ(with.size(), without.size());
    for (std::size_t i = 0; i < with.size(); ++i) ASSERT_EQ(with[i], without[i]) << "step " << i;
  }
}

}  // namespace
