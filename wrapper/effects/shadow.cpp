/*
 * Binds engine stencil shadows to TShadowObject wrappers and keeps the shadow_list mirror in step
 * with the engine's global list. InitFields binds the counter and flag pointers through a member
 * table, finds or makes wrappers for the caster and the volume mesh, and then copies the whole
 * list. FreeShadow takes every wrapper of the shadow out of the mirror, releases the wrappers of
 * the volume mesh and its parts, frees the engine shadow and marks it freed. The remaining
 * operations call flat engine functions, and the per-shadow ones do so only while shadow() finds a
 * live object.
 */
#include "wrapper/effects/shadow.h"

#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

namespace {

// Holds the three callbacks through which the mirror reads the engine's global shadow list: its
// size, the item at the cursor passed in, and the list's change count.
const EngineCollection kShadowList = {
    [](void*) { return qvGlobalListSize(qv::ShadowObject::kClass, qv::ShadowObject::shadow_list); },
    [](void*, std::int32_t* c) -> void* {
      return qvGlobalShadowListItem(qv::ShadowObject::kClass, qv::ShadowObject::shadow_list, c);
    },
    [](void*) {
      return qvGlobalListChanges(qv::ShadowObject::kClass, qv::ShadowObject::shadow_list);
    }};

// Each row pairs a wrapper pointer field with the engine accessor and member id it is bound
// through; Bind fills these pointers and Clear resets them.
const MemberTable<TShadowObject, ShadowObject>& ShadowMembers() {
  static const MemberTable<TShadowObject, ShadowObject> table = {
      {&TShadowObject::cnt_tris, qvShadowObjectIntPtr, qv::ShadowObject::cnt_tris},
      {&TShadowObject::Render, qvShadowObjectBytePtr, qv::ShadowObject::Render},
      {&TShadowObject::Static, qvShadowObjectBytePtr, qv::ShadowObject::Static},
      {&TShadowObject::VCreated, qvShadowObjectBytePtr, qv::ShadowObject::VCreated},
  };
  return table;
}

// A Null mesh wrapper gives a null engine mesh, so each caller tests a single pointer.
Mesh* MeshOf(const Ref<TMesh>& mesh) { return mesh != nullptr ? mesh->mesh() : nullptr; }

// The wrapper side of the engine freeing a volume mesh with its shadow:
// every wrapper of the mesh leaves its mirrors and maps (the entity_list
// cursor goes down only for occurrences it actually took out), and every
// wrapper of the mesh, its matrices, brush and surfaces is marked freed.
void ReleaseVolumeWrappers(Mesh* volume) {
  // A volume with its own entity wrapper leaves entity_list through FreeEntityList; otherwise
  // every wrapper registered at the volume's address is removed one occurrence at a time.
  if (const Ref<TEntity> w = ExistingWrapper<TEntity>(volume)) {
    w->FreeEntityList();
  } else {
    for (const Ref<Wrapper>& any : AddressRegistry::Get().WrappersAt(volume))
      if (TEntity::entity_list().RemoveFirst(any.get())) --TEntity::entity_list().cursor;
  }
  MarkFreed(qvEntityMatrixObj(volume, qv::Entity::mat));
  MarkFreed(qvEntityMatrixObj(volume, qv::Entity::rotmat));
  MarkFreed(qvEntityBrushObj(volume, qv::Entity::brush));
  MarkFreed(qvMeshMatrixObj(volume, qv::Mesh::mat_sp));
  // The cursor is passed by address and never stepped here, so each read moves it on; the surfaces
  // are collected before any is marked.
  std::int32_t cursor = 0;
  const std::int32_t n = qvMeshListSize(volume, qv::Mesh::surf_list);
  std::vector<Surface*> surfaces;
  for (std::int32_t i = 0; i < n; ++i)
    surfaces.push_back(qvMeshListItem(volume, qv::Mesh::surf_list, &cursor));
  // Each surface's brush is marked before the surface itself.
  for (Surface* s : surfaces) {
    MarkFreed(qvSurfaceBrushObj(s, qv::Surface::brush));
    MarkFreed(s);
  }
  // The mesh is marked last, after every object reached through it.
  MarkFreed(volume);
}

}  // namespace

FamilyMap& TShadowObject::Family() {
  static FamilyMap& map = FamilyMap::Of("shadow_map");
  return map;
}

MirrorOf<TShadowObject>& TShadowObject::shadow_list() {
  // Created and registered with the others mirror group on the first call only.
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TShadowObject>(kShadowList), MirrorGroup::kOthers);
  return *m;
}

// ---- Binding ----------------------------------------------------------------------

void TShadowObject::InitGlobals() {
  // Each pointer aims at a static of the engine's shadow class, so reads and writes through it
  // reach the engine's value; all of them stay null until this runs.
  top_caps = qvGlobalBytePtr(qv::ShadowObject::kClass, qv::ShadowObject::top_caps);
  parallel = qvGlobalIntPtr(qv::ShadowObject::kClass, qv::ShadowObject::parallel);
  midStencilVal = qvGlobalIntPtr(qv::ShadowObject::kClass, qv::ShadowObject::midStencilVal);
  VolumeLength = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::VolumeLength);
  light_x = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::light_x);
  light_y = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::light_y);
  light_z = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::light_z);
  ShadowRed = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::ShadowRed);
  ShadowGreen = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::ShadowGreen);
  ShadowBlue = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::ShadowBlue);
  ShadowAlpha = qvGlobalFloatPtr(qv::ShadowObject::kClass, qv::ShadowObject::ShadowAlpha);
}

void TShadowObject::InitFields() {
  ShadowObject* s = LiveAs<ShadowObject>();
  // A wrapper with no live engine object keeps exists unset and its fields unbound.
  if (s == nullptr) return;
  ShadowMembers().Bind(*this, s);
  // Only an already existing caster wrapper is taken; none is made for the caster.
  Parent = ExistingWrapper<TMesh>(qvShadowObjectMeshObj(s, qv::ShadowObject::Parent));
  Mesh* volume = qvShadowObjectMeshObj(s, qv::ShadowObject::ShadowMesh);
  ShadowMesh = ExistingWrapper<TMesh>(volume);
  // The volume gets a new wrapper when it has none, so ShadowMesh is null only when the engine has
  // no volume.
  if (ShadowMesh == nullptr && volume != nullptr) ShadowMesh = TMesh::CreateObject(volume);
  // The mirror is copied again so that it matches the engine's current list.
  CopyList_(shadow_list());
  exists = 1;
}

void TShadowObject::ReleaseFields() {
  // After the pointers are cleared, the three references are dropped, so this wrapper no longer
  // keeps the caster, volume or surface wrappers alive.
  ShadowMembers().Clear(*this);
  Parent.reset();
  ShadowMesh.reset();
  ShadowVolume.reset();
}

// ---- Dumps --------------------------------------------------------------------------

void TShadowObject::DebugGlobals(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Line(" ShadowObject: ");
  dump.Byte("top_caps", top_caps);
  dump.Int("parallel", parallel);
  dump.Int("midStencilVal", midStencilVal);
  dump.Float("VolumeLength", VolumeLength);
  dump.Float("light_x", light_x);
  dump.Float("light_y", light_y);
  dump.Float("light_z", light_z);
  dump.Float("ShadowRed", ShadowRed);
  dump.Float("ShadowGreen", ShadowGreen);
  dump.Float("ShadowBlue", ShadowBlue);
  dump.Float("ShadowAlpha", ShadowAlpha);
  dump.End();
}

void TShadowObject::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  // Parent and ShadowMesh dump as wrapper pointers, null when unset; ShadowVolume is not dumped.
  dump.Header(" ShadowObject instance: ", *this);
  dump.Byte("Render", Render);
  dump.Byte("Static", Static);
  dump.Byte("VCreated", VCreated);
  dump.Int("cnt_tris", cnt_tris);
  dump.Object("Parent", Parent.get());
  dump.Object("ShadowMesh", ShadowMesh.get());
  dump.End();
}

// ---- The shadow list -----------------------------------------------------------------

void TShadowObject::AddList_(WrapperList& list) {
  // Any list other than shadow_list is left as it is.
  if (&list == &shadow_list()) shadow_list().AddNext();
}

void TShadowObject::CopyList_(WrapperList& list) {
  if (&list == &shadow_list())
    shadow_list().CopyAll();
  else
    list.Clear();
}

// ---- Operations ---------------------------------------------------------------------

int TShadowObject::ResetShadow() {
  // Nothing changes on a freed wrapper or when VCreated was never bound.
  if (shadow() != nullptr && VCreated != nullptr) *VCreated = 0;
  return 0;
}

Ref<TShadowObject> TShadowObject::CreateShadow(const Ref<TMesh>& mesh, int static_flag) {
  Mesh* caster = MeshOf(mesh);
  // A Null mesh returns Null without calling the engine.
  if (caster == nullptr) return nullptr;
  return CreateObject(qvCreateShadow(caster, static_flag));
}

int TShadowObject::FreeShadow() {
  ShadowObject* s = shadow();
  if (s == nullptr) return 0;
  // exists drops to 0 first, so shadow() answers null from here on and a second FreeShadow returns
  // at the check above.
  exists = 0;
  // Keeps this wrapper alive while it leaves the mirror and maps, which may hold the last other
  // references to it.
  const Ref<Wrapper> keep = shared_from_this();
  // Every wrapper of the shadow leaves the mirror; the cursor goes down for
  // each one actually taken out.
  for (const Ref<Wrapper>& w : AddressRegistry::Get().WrappersAt(s))
    if (shadow_list().RemoveFirst(w.get())) --shadow_list().cursor;
  // The volume as the engine holds it now: none once the world was cleared.
  if (Mesh* volume = qvShadowObjectMeshObj(s, qv::ShadowObject::ShadowMesh))
    ReleaseVolumeWrappers(volume);
  // The volume wrapper reference is dropped before the engine frees the shadow.
  ShadowMesh.reset();
  qvFreeShadow(s);
  // The shadow is marked freed only after the engine call.
  MarkFreed(s);
  return 0;
}

int TShadowObject::ShadowInit() {
  qvShadowInit();
  return 0;
}

int TShadowObject::RemoveShadowfromMesh(const Ref<TMesh>& mesh) {
  Mesh* m = MeshOf(mesh);
  // Does nothing on a freed shadow or a Null mesh.
  if (shadow() == nullptr || m == nullptr) return 0;
  qvRemoveShadowfromMesh(shadow(), m);
  // The engine's list may have lost entries, so the whole mirror is copied again.
  CopyList_(shadow_list());
  return 0;
}

int TShadowObject::Update(const Ref<TCamera>& camera) {
  // The update runs only when the camera wrapper has an engine instance.
  if (Camera* c = InstanceAs<Camera>(camera)) qvShadowObjectUpdate(c);
  return 0;
}

int TShadowObject::RenderVolume() {
  qvShadowObjectRenderVolume();
  return 0;
}

int TShadowObject::UpdateAnim() {
  if (ShadowObject* s = shadow()) qvShadowObjectUpdateAnim(s);
  return 0;
}

int TShadowObject::Init() {
  if (ShadowObject* s = shadow()) qvShadowObjectInit(s);
  return 0;
}

int TShadowObject::InitShadow() {
  if (ShadowObject* s = shadow()) qvInitShadow(s);
  return 0;
}

int TShadowObject::UpdateCaster() {
  if (ShadowObject* s = shadow()) qvShadowObjectUpdateCaster(s);
  return 0;
}

int TShadowObject::ShadowRenderWorldZFail() {
  qvShadowRenderWorldZFail();
  return 0;
}

}  // namespace quarvel
