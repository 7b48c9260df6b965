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

const EngineCollection kShadowList = {
    [](void*) { return qvGlobalListSize(46, 1); },
    [](void*, std::int32_t* c) -> void* { return qvGlobalShadowListItem(46, 1, c); },
    [](void*) { return qvGlobalListChanges(46, 1); }};

const MemberTable<TShadowObject, ShadowObject>& ShadowMembers() {
  static const MemberTable<TShadowObject, ShadowObject> table = {
      {&TShadowObject::cnt_tris, qvShadowObjectIntPtr, 3},
      {&TShadowObject::Render, qvShadowObjectBytePtr, 6},
      {&TShadowObject::Static, qvShadowObjectBytePtr, 7},
      {&TShadowObject::VCreated, qvShadowObjectBytePtr, 8},
  };
  return table;
}

Mesh* MeshOf(const Ref<TMesh>& mesh) { return mesh != nullptr ? mesh->mesh() : nullptr; }

// The wrapper side of the engine freeing a volume mesh with its shadow:
// every wrapper of the mesh leaves its mirrors and maps (the entity_list
// cursor goes down only for occurrences it actually took out), and every
// wrapper of the mesh, its matrices, brush and surfaces is marked freed.
void ReleaseVolumeWrappers(Mesh* volume) {
  if (const Ref<TEntity> w = ExistingWrapper<TEntity>(volume)) {
    w->FreeEntityList();
  } else {
    for (const Ref<Wrapper>& any : AddressRegistry::Get().WrappersAt(volume))
      if (TEntity::entity_list().RemoveFirst(any.get())) --TEntity::entity_list().cursor;
  }
  MarkFreed(qvEntityMatrixObj(volume, 4));
  MarkFreed(qvEntityMatrixObj(volume, 5));
  MarkFreed(qvEntityBrushObj(volume, 19));
  MarkFreed(qvMeshMatrixObj(volume, 5));
  std::int32_t cursor = 0;
  const std::int32_t n = qvMeshListSize(volume, 2);
  std::vector<Surface*> surfaces;
  for (std::int32_t i = 0; i < n; ++i) surfaces.push_back(qvMeshListItem(volume, 2, &cursor));
  for (Surface* s : surfaces) {
    MarkFreed(qvSurfaceBrushObj(s, 17));
    MarkFreed(s);
  }
  MarkFreed(volume);
}

}  // namespace

FamilyMap& TShadowObject::Family() {
  static FamilyMap& map = FamilyMap::Of("shadow_map");
  return map;
}

MirrorOf<TShadowObject>& TShadowObject::shadow_list() {
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TShadowObject>(kShadowList), MirrorGroup::kOthers);
  return *m;
}

// ---- Binding ----------------------------------------------------------------------

void TShadowObject::InitGlobals() {
  top_caps = qvGlobalBytePtr(46, 10);
  parallel = qvGlobalIntPtr(46, 11);
  midStencilVal = qvGlobalIntPtr(46, 15);
  VolumeLength = qvGlobalFloatPtr(46, 9);
  light_x = qvGlobalFloatPtr(46, 12);
  light_y = qvGlobalFloatPtr(46, 13);
  light_z = qvGlobalFloatPtr(46, 14);
  ShadowRed = qvGlobalFloatPtr(46, 16);
  ShadowGreen = qvGlobalFloatPtr(46, 17);
  ShadowBlue = qvGlobalFloatPtr(46, 18);
  ShadowAlpha = qvGlobalFloatPtr(46, 19);
}

void TShadowObject::InitFields() {
  ShadowObject* s = LiveAs<ShadowObject>();
  if (s == nullptr) return;
  ShadowMembers().Bind(*this, s);
  Parent = ExistingWrapper<TMesh>(qvShadowObjectMeshObj(s, 2));
  Mesh* volume = qvShadowObjectMeshObj(s, 4);
  ShadowMesh = ExistingWrapper<TMesh>(volume);
  if (ShadowMesh == nullptr && volume != nullptr) ShadowMesh = TMesh::CreateObject(volume);
  CopyList_(shadow_list());
  exists = 1;
}

void TShadowObject::ReleaseFields() {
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
  if (shadow() != nullptr && VCreated != nullptr) *VCreated = 0;
  return 0;
}

Ref<TShadowObject> TShadowObject::CreateShadow(const Ref<TMesh>& mesh, int static_flag) {
  Mesh* caster = MeshOf(mesh);
  if (caster == nullptr) return nullptr;
  return CreateObject(qvCreateShadow(caster, static_flag));
}

int TShadowObject::FreeShadow() {
  ShadowObject* s = shadow();
  if (s == nullptr) return 0;
  exists = 0;
  const Ref<Wrapper> keep = shared_from_this();
  // Every wrapper of the shadow leaves the mirror; the cursor goes down for
  // each one actually taken out.
  for (const Ref<Wrapper>& w : AddressRegistry::Get().WrappersAt(s))
    if (shadow_list().RemoveFirst(w.get())) --shadow_list().cursor;
  // The volume as the engine holds it now: none once the world was cleared.
  if (Mesh* volume = qvShadowObjectMeshObj(s, 4)) ReleaseVolumeWrappers(volume);
  ShadowMesh.reset();
  qvFreeShadow(s);
  MarkFreed(s);
  return 0;
}

int TShadowObject::ShadowInit() {
  qvShadowInit();
  return 0;
}

int TShadowObject::RemoveShadowfromMesh(const Ref<TMesh>& mesh) {
  Mesh* m = MeshOf(mesh);
  if (shadow() == nullptr || m == nullptr) return 0;
  qvRemoveShadowfromMesh(shadow(), m);
  CopyList_(shadow_list());
  return 0;
}

int TShadowObject::Update(const Ref<TCamera>& camera) {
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
