/*
 * Wraps terrains and their geosphere and octree variants. TTerrain binds four engine floats
 * through one member table, holds the eyepoint camera and shader wrappers, and mirrors the
 * engine's terrain list in terrain_list, a global mirror registered in the entity group.
 * InitFields binds and then rebuilds that mirror, ReleaseFields drops the terrain bindings before
 * the entity base's, and FreeEntityList takes the wrapper out of the mirror before the base frees
 * it. TGeosphere and TOcTree reuse all of this and add engine forwarders; OctreeMesh also
 * re-parents a mesh and rebuilds both child mirrors.
 */
#include "wrapper/special/terrain.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/dump_elements.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/material/shader.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/pick.h"

namespace quarvel {

namespace {

// The engine's terrain list, answered as entities.
const EngineCollection kTerrainList = {
    [](void*) { return qvGlobalListSize(qv::Terrain::kClass, qv::Terrain::terrain_list); },
    [](void*, std::int32_t* c) -> void* {
      // The engine answers terrain objects; the cast to Entity* lets the mirror handle them as
      // plain entities.
      return static_cast<Entity*>(
          qvGlobalTerrainListItem(qv::Terrain::kClass, qv::Terrain::terrain_list, c));
    },
    [](void*) { return qvGlobalListChanges(qv::Terrain::kClass, qv::Terrain::terrain_list); }};

const MemberTable<TTerrain, Terrain>& TerrainMembers() {
  // Each row pairs a TTerrain field with its engine accessor and field id; Bind fills the fields
  // from it and Clear empties them, so one new row covers both.
  static const MemberTable<TTerrain, Terrain> table = {
      {&TTerrain::size, qvTerrainFloatPtr, qv::Terrain::size},
      {&TTerrain::vsize, qvTerrainFloatPtr, qv::Terrain::vsize},
      {&TTerrain::level2dzsize, qvTerrainFloatPtr, qv::Terrain::level2dzsize},
      {&TTerrain::height, qvTerrainFloatPtr, qv::Terrain::height},
  };
  return table;
}

Entity* Inst(const Ref<TEntity>& e) { return InstanceAs<Entity>(e); }

}  // namespace

// ---- TTerrain --------------------------------------------------------------------

TTerrain::TTerrain() { LogNew("TTerrain"); }

TTerrain::~TTerrain() { LogDel("TTerrain"); }

MirrorOf<TTerrain>& TTerrain::terrain_list() {
  // Made on first use, registered once with the entity mirror group and never deleted, so the
  // reference stays valid for the rest of the run.
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TTerrain>(kTerrainList), MirrorGroup::kEntities);
  return *m;
}

Ref<TTerrain> TTerrain::CreateObject(Entity* address) { return NewWrapper<TTerrain>(address); }

void TTerrain::InitGlobals() {
  // Bound once to the engine's static; DebugGlobals reads it through this pointer.
  triangleindex = qvGlobalIntPtr(qv::Terrain::kClass, qv::Terrain::triangleindex);
}

void TTerrain::InitFields() {
  // The entity base is bound first; a wrapper with no terrain underneath then stops with only its
  // entity fields set.
  TEntity::InitFields();
  Terrain* t = terrain();
  if (t == nullptr) return;
  TerrainMembers().Bind(*this, t);
  // The eyepoint takes only a camera wrapper that already exists and makes none; the shader is
  // found through TShader::GetObject.
  eyepoint = ExistingWrapper<TCamera>(qvTerrainCameraObj(t, qv::Terrain::eyepoint));
  ShaderMat = TShader::GetObject(qvTerrainShaderObj(t, qv::Terrain::ShaderMat));
  // Each newly bound terrain rebuilds the whole terrain mirror, so terrain_list matches the
  // engine's list as it stands at that moment.
  CopyList_(terrain_list());
}

void TTerrain::ReleaseFields() {
  // Teardown runs in reverse: the terrain bindings and held wrappers are dropped before the entity
  // base releases its own fields.
  TerrainMembers().Clear(*this);
  eyepoint.reset();
  ShaderMat.reset();
  TEntity::ReleaseFields();
}

Ref<TEntity> TTerrain::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // The engine lists the copies of pickable entities (the receiver and its
  // descendants) as pickable too: one single append for each.
  const std::int32_t pickable_before = TPick::EngineSize();
  // The copy's wrapper comes from TTerrain::CreateObject, so it is a TTerrain.
  Ref<TTerrain> copy = CreateObject(qvCopyEntity(e, Inst(new_parent)));
  TPick::AddListSince(pickable_before);
  return copy;
}

void TTerrain::Update() {}

void TTerrain::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Terrain instance: ", *this);
  dump.Float("size", size);
  dump.Float("vsize", vsize);
  dump.Float("level2dzsize", level2dzsize);
  dump.Float("height", height);
  dump.Object("eyepoint", eyepoint.get());
  dump.Object("ShaderMat", ShaderMat.get());
  dump.End();
  if (dump.ContinueToBase()) TEntity::DebugFields(dump.subs(), dump.level());
}

void TTerrain::DebugGlobals(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Line(" Terrain: ");
  // The dump reads triangleindex through the pointer bound in InitGlobals.
  dump.Int("triangleindex", triangleindex);
  // The stream moves as it grows: its storage and length as they are now.
  float* const current = qvGlobalFloatPtr(qv::Terrain::kClass, qv::Terrain::vertices);
  vertices = current;
  DumpArrayHead<float>(dump, "vertices", vertices, current, 3,
                       qvGlobalArrayLength(qv::Terrain::kClass, qv::Terrain::vertices));
  dump.End();
}

void TTerrain::AddList_(WrapperList& list) {
  // The base handles every list first; only terrain_list also takes its single append.
  TEntity::AddList_(list);
  if (&list == &terrain_list()) terrain_list().AddNext();
}

void TTerrain::CopyList_(WrapperList& list) {
  // terrain_list is rebuilt in full; any other list goes to the entity base unchanged.
  if (&list == &terrain_list())
    terrain_list().CopyAll();
  else
    TEntity::CopyList_(list);
}

void TTerrain::FreeEntity() {
  // A wrapper whose exists is not 1 returns before the base is called, so a freed or unbound
  // terrain frees nothing.
  if (exists != 1) return;
  TEntity::FreeEntity();
}

void TTerrain::FreeEntityList() {
  // keep holds this wrapper alive while it is taken out of the mirrors, until the base's free has
  // finished.
  const Ref<TEntity> keep = RefTo(this);
  MirrorOf<TTerrain>& terrains = terrain_list();
  // The cursor steps back by the number of entries taken out: cursor 5 with two removed becomes 3,
  // and cursor 1 with two would be -1, which is clamped to 0.
  terrains.cursor -= TakeOutWrappersOf(terrains, instance);
  if (terrains.cursor < 0) terrains.cursor = 0;
  TEntity::FreeEntityList();
}

Ref<TTerrain> TTerrain::CreateTerrain(int grid_size, const Ref<TEntity>& parent) {
  return CreateObject(qvCreateTerrain(grid_size, Inst(parent)));
}

Ref<TTerrain> TTerrain::LoadTerrain(const std::string& file, const Ref<TEntity>& parent) {
  return CreateObject(qvLoadTerrain(file.c_str(), Inst(parent)));
}

void TTerrain::ModifyTerrain(int x, int z, float new_height) {
  if (Terrain* t = terrain()) qvModifyTerrain(t, x, z, new_height);
}

float TTerrain::TerrainHeight(int x, int z) {
  Terrain* t = terrain();
  // Each query answers 0 on a freed or unbound wrapper instead of calling the engine.
  return t != nullptr ? qvTerrainHeight(t, x, z) : 0.0f;
}

float TTerrain::TerrainX(float x, float y, float z) {
  Terrain* t = terrain();
  return t != nullptr ? qvTerrainX(t, x, y, z) : 0.0f;
}

float TTerrain::TerrainY(float x, float y, float z) {
  Terrain* t = terrain();
  return t != nullptr ? qvTerrainY(t, x, y, z) : 0.0f;
}

float TTerrain::TerrainZ(float x, float y, float z) {
  Terrain* t = terrain();
  return t != nullptr ? qvTerrainZ(t, x, y, z) : 0.0f;
}

void TTerrain::UpdateTerrain() {
  Terrain* t = terrain();
  if (t == nullptr) return;
  qvUpdateTerrain(t);
  // vertices is read again after the update, since the engine's vertex stream can have moved.
  vertices = qvGlobalFloatPtr(qv::Terrain::kClass, qv::Terrain::vertices);
}

void TTerrain::RecreateROAM() {
  if (Terrain* t = terrain()) qvTerrainRecreateROAM(t);
}

void TTerrain::drawsub(int level, std::array<float, 3>& p1, std::array<float, 3>& p2,
                       std::array<float, 3>& p3) {
  if (Terrain* t = terrain()) qvTerrainDrawSub(t, level, p1.data(), p2.data(), p3.data());
}

void TTerrain::UpdateNormals() {
  if (Terrain* t = terrain()) qvTerrainUpdateNormals(t);
}

void TTerrain::col_tree_sub(int level, std::array<float, 3>& p1, std::array<float, 3>& p2,
                            std::array<float, 3>& p3) {
  if (Terrain* t = terrain()) qvTerrainColTreeSub(t, level, p1.data(), p2.data(), p3.data());
}

// ---- TGeosphere ------------------------------------------------------------------

TGeosphere::TGeosphere() { LogNew("TGeosphere"); }

TGeosphere::~TGeosphere() { LogDel("TGeosphere"); }

Ref<TGeosphere> TGeosphere::CreateObject(Entity* address) {
  return NewWrapper<TGeosphere>(address);
}

// Binds exactly as a terrain, so a geosphere also rebuilds terrain_list. TOcTree::InitFields does
// the same.
void TGeosphere::InitFields() { TTerrain::InitFields(); }

Ref<TGeosphere> TGeosphere::CreateGeosphere(int grid_size, const Ref<TEntity>& parent) {
  return CreateObject(qvCreateGeosphere(grid_size, Inst(parent)));
}

Ref<TGeosphere> TGeosphere::LoadGeosphere(const std::string& file, const Ref<TEntity>& parent) {
  return CreateObject(qvLoadGeosphere(file.c_str(), Inst(parent)));
}

void TGeosphere::ModifyGeosphere(int x, int z, float new_height) {
  if (Geosphere* g = geosphere()) qvModifyGeosphere(g, x, z, new_height);
}

void TGeosphere::GeosphereHeight(float new_height) {
  if (Geosphere* g = geosphere()) qvGeosphereHeight(g, new_height);
}

// ---- TOcTree ---------------------------------------------------------------------

TOcTree::TOcTree() { LogNew("TOcTree"); }

TOcTree::~TOcTree() { LogDel("TOcTree"); }

Ref<TOcTree> TOcTree::CreateObject(Entity* address) { return NewWrapper<TOcTree>(address); }

void TOcTree::InitFields() { TTerrain::InitFields(); }

Ref<TOcTree> TOcTree::CreateOcTree(float width, float height_value, float depth,
                                   const Ref<TEntity>& parent) {
  return CreateObject(qvCreateOcTree(width, height_value, depth, Inst(parent)));
}

void TOcTree::OctreeBlock(const Ref<TMesh>& mesh, int level, float x, float y, float z,
                          float near_dist, float far_dist) {
  OcTree* o = octree();
  // A Null mesh, or one that is not a Mesh underneath, makes this do nothing, and so does a freed
  // octree.
  Mesh* m = mesh != nullptr ? mesh->mesh() : nullptr;
  if (o != nullptr && m != nullptr) qvOctreeBlock(o, m, level, x, y, z, near_dist, far_dist);
}

void TOcTree::OctreeMesh(const Ref<TMesh>& mesh, int level, float x, float y, float z,
                         float near_dist, float far_dist) {
  OcTree* o = octree();
  Mesh* m = mesh != nullptr ? mesh->mesh() : nullptr;
  if (o == nullptr || m == nullptr) return;
  // The engine makes the mesh a child of the octree: both child mirrors
  // (the old parent's or the root's, and the octree's) are built again.
  const Ref<TEntity> old_parent = mesh->parent.lock();
  // The old parent was read before this call because the call replaces it.
  qvOctreeMesh(o, m, level, x, y, z, near_dist, far_dist);
  // The new parent is looked up as an existing wrapper only; one with no wrapper leaves
  // mesh->parent empty.
  mesh->parent = ExistingWrapper<TEntity>(qvEntityParentObj(m, qv::Entity::parent));
  if (old_parent != nullptr)
    old_parent->CopyList(old_parent->child_list);
  else if (MirrorOf<TEntity>* root = RootChildList())
    CopyList_(*root);
  // This octree's own child mirror is rebuilt last, so it now lists the mesh.
  CopyList(child_list);
}

}  // namespace quarvel
