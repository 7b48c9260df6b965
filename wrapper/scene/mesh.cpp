// TMesh: binding, the mesh mirrors and their paired changes, constructors
// and copies, freeing, the forwarders and the dump. The work the wrapper
// does itself is in mesh_build.cpp; surfaces made and freed through the
// wrapper, and what a subtree free releases, in mesh_surfaces.cpp.
#include "wrapper/scene/mesh.h"

#include <string>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/sprite.h"

namespace quarvel {

namespace {

Mesh* AsMesh(void* owner) { return static_cast<Mesh*>(static_cast<Entity*>(owner)); }

Entity* Inst(const Ref<TEntity>& w) { return InstanceAs<Entity>(w); }

// The engine mesh of a mesh wrapper argument (null for Null, for a freed
// wrapper and for one that binds only an entity part).
Mesh* MeshOf(const Ref<TMesh>& w) { return w != nullptr ? w->mesh() : nullptr; }

const MemberTable<TMesh, Mesh>& MeshMembers() {
  static const MemberTable<TMesh, Mesh> table(qvMeshMemberPlace, {
      {&TMesh::no_surfs, qvMeshIntPtr, qv::Mesh::no_surfs},
      {&TMesh::reset_col_tree, qvMeshIntPtr, qv::Mesh::reset_col_tree},
      {&TMesh::reset_bounds, qvMeshIntPtr, qv::Mesh::reset_bounds},
      {&TMesh::min_x, qvMeshFloatPtr, qv::Mesh::min_x},
      {&TMesh::min_y, qvMeshFloatPtr, qv::Mesh::min_y},
      {&TMesh::min_z, qvMeshFloatPtr, qv::Mesh::min_z},
      {&TMesh::max_x, qvMeshFloatPtr, qv::Mesh::max_x},
      {&TMesh::max_y, qvMeshFloatPtr, qv::Mesh::max_y},
      {&TMesh::max_z, qvMeshFloatPtr, qv::Mesh::max_z},
      {&TMesh::shared_surf, qvMeshIntPtr, qv::Mesh::shared_surf},
      {&TMesh::shared_anim_surf, qvMeshIntPtr, qv::Mesh::shared_anim_surf},
  });
  return table;
}

constinit SpecialKindWrap special_kind_wrap = nullptr;

// A live bone of the mesh that has no parent and that no other mesh names:
// nothing but the mesh's free would ever free it.
bool IsLooseBone(const Ref<TBone>& b, Mesh* owner) {
  Bone* bone = b != nullptr && b->exists == 1 ? b->bone() : nullptr;
  return bone != nullptr && qvGetParent(bone) == nullptr && qvBoneNamedByAnotherMesh(bone, owner) == 0;
}

}  // namespace

const EngineCollection kMeshSurfaces = {
    [](void* m) { return qvMeshListSize(AsMesh(m), qv::Mesh::surf_list); },
    [](void* m, std::int32_t* c) -> void* { return qvMeshListItem(AsMesh(m), qv::Mesh::surf_list, c); },
    [](void* m) { return qvMeshListChanges(AsMesh(m), qv::Mesh::surf_list); }};

const EngineCollection kMeshAnimSurfaces = {
    [](void* m) { return qvMeshListSize(AsMesh(m), qv::Mesh::anim_surf_list); },
    [](void* m, std::int32_t* c) -> void* { return qvMeshListItem(AsMesh(m), qv::Mesh::anim_surf_list, c); },
    [](void* m) { return qvMeshListChanges(AsMesh(m), qv::Mesh::anim_surf_list); }};

// Bones arrive as entities: the mirror's family is the entity family.
const EngineCollection kMeshBones = {
    [](void* m) { return qvMeshListSize(AsMesh(m), qv::Mesh::bones); },
    [](void* m, std::int32_t* c) -> void* {
      return static_cast<Entity*>(qvMeshArrayItem(AsMesh(m), qv::Mesh::bones, c));
    },
    [](void* m) { return qvMeshArrayChanges(AsMesh(m), qv::Mesh::bones); }};

TMesh::TMesh() { LogNew("TMesh"); }

TMesh::~TMesh() { LogDel("TMesh"); }

Ref<TMesh> TMesh::CreateObject(Entity* address) { return NewWrapper<TMesh>(address); }

Ref<TMesh> WrapEntityPart(Entity* address) { return TMesh::CreateObject(address); }

bool IsEngineMesh(Entity* entity) { return dynamic_cast<Mesh*>(entity) != nullptr; }

void SetSpecialKindWrap(SpecialKindWrap wrap) { special_kind_wrap = wrap; }

Ref<TMesh> WrapMeshByKind(Entity* address) {
  if (special_kind_wrap != nullptr)
    if (Ref<TMesh> special = special_kind_wrap(address)) return special;
  if (dynamic_cast<Sprite*>(address) != nullptr) return TSprite::CreateObject(address);
  return TMesh::CreateObject(address);
}

Ref<TMesh> TMesh::Copied(Ref<TMesh> copy, std::int32_t pickable_before) {
  // The engine lists copies of pickable entities as pickable: one single
  // append for each element it added.
  TPick::AddListSince(pickable_before);
  return copy;
}

// ---- Binding ----------------------------------------------------------------------

void TMesh::InitFields() {
  // The mesh and the bones wrapped below join entity_list at once, at the end.
  const BindingRun run;
  // The engine object's own type tells whether there is a mesh part to bind
  // (a class name can be rewritten, and bare meshes carry none).
  if (Entity* e = entity()) entity_only_ = dynamic_cast<Mesh*>(e) == nullptr;
  // A mesh the engine built has its surfaces already, wrapped below: in a
  // large scene their map slots are cold, so ask for them first.
  if (!entity_only_) surf_list.FetchAheadNext(4);
  TEntity::InitFields();
  Mesh* m = mesh();
  if (m == nullptr) return;
  MeshMembers().Bind(*this, m);
  mat_sp.Bind(qvMeshMatrixObj(m, qv::Mesh::mat_sp));
  // The mesh's surfaces and bones are wrapped when the mesh is: a mesh the
  // engine built (a cube, a loaded model) answers GetSurface at once.
  CopyList(surf_list);
  CopyList(anim_surf_list);
  CopyList(bones);
}

void TMesh::ReleaseFields() {
  MeshMembers().Clear(*this);
  mat_sp.reset();
  for (MirrorOf<TSurface>* l : {&surf_list, &anim_surf_list}) {
    l->Clear();
    l->cursor = 0;
  }
  bones.Clear();
  bones.cursor = 0;
  TEntity::ReleaseFields();
}

void TMesh::AnimArraysMoved(int anim_before) {
  // Whatever the kind was, the call may have added animated surfaces and
  // moved vertex, weight and key arrays: all are fetched again.
  (void)anim_before;
  FetchArrays();
}

// ---- Mirrors ----------------------------------------------------------------------

void TMesh::CopyList(WrapperList& list) {
  // The mesh's own mirrors are copied as they stand (emptying them first
  // would make every copy read the whole collection again).
  if (mesh() != nullptr) {
    for (MirrorOf<TSurface>* surfaces : {&surf_list, &anim_surf_list})
      if (&list == surfaces) {
        surfaces->CopyAll(Unwrapped::kWrap);
        return;
      }
    if (&list == &bones) {
      bones.CopyAll(Unwrapped::kWrap);
      return;
    }
  }
  TEntity::CopyList(list);
}

void TMesh::AddList(WrapperList& list) {
  TEntity::AddList(list);
  if (mesh() == nullptr) return;
  if (&list == &surf_list)
    surf_list.AddNext(Unwrapped::kWrap);
  else if (&list == &anim_surf_list)
    anim_surf_list.AddNext(Unwrapped::kWrap);
  else if (&list == &bones)
    bones.AddNext(Unwrapped::kWrap);
}

void TMesh::MeshListAdd(WrapperList& list, const Ref<Wrapper>& obj) {
  Mesh* m = mesh();
  if (m == nullptr) return;
  if (&list == &surf_list || &list == &anim_surf_list) {
    const auto s = std::dynamic_pointer_cast<TSurface>(obj);
    Surface* e = InstanceAs<Surface>(s);
    if (e == nullptr) return;
    qvMeshListAdd(m, &list == &surf_list ? qv::Mesh::surf_list : qv::Mesh::anim_surf_list, e);
    AddList(list);
  } else if (&list == &bones) {
    const auto b = std::dynamic_pointer_cast<TBone>(obj);
    Bone* e = b != nullptr ? b->bone() : nullptr;
    if (e == nullptr) return;
    qvMeshArrayAdd(m, qv::Mesh::bones, e);
    AddList(list);
  }
}

void TMesh::MeshListRemove(WrapperList& list, const Ref<Wrapper>& obj) {
  Mesh* m = mesh();
  if (m == nullptr) return;
  if (&list == &surf_list || &list == &anim_surf_list) {
    const auto s = std::dynamic_pointer_cast<TSurface>(obj);
    Surface* e = InstanceAs<Surface>(s);
    if (e == nullptr) return;
    auto& mirror = static_cast<MirrorOf<TSurface>&>(list);
    const int list_no = &list == &surf_list ? qv::Mesh::surf_list : qv::Mesh::anim_surf_list;
    mirror.RemoveWith(s.get(), [&] { qvMeshListRemove(m, list_no, e); });
  } else if (&list == &bones) {
    const auto b = std::dynamic_pointer_cast<TBone>(obj);
    Bone* e = b != nullptr ? b->bone() : nullptr;
    if (e == nullptr) return;
    bones.RemoveWith(b.get(), [&] { qvMeshArrayRemove(m, qv::Mesh::bones, e); });
  }
}

int TMesh::TakeOutSurface(MirrorOf<TSurface>& list, Surface* surface) {
  Mesh* m = mesh();
  if (m == nullptr || surface == nullptr) return 0;
  const bool surfaces = &list == &surf_list;
  // A run of paired removals: when the mirror listed the surface once, as
  // the engine list held it, the mirror stays in step and the next copy
  // reads nothing again.
  list.BeginRemovals();
  const int taken = list.TakeOutAhead(surface, AddressRegistry::Get().WrappersAt(surface));
  const std::int32_t before = list.EngineSize();
  qvMeshListRemove(m, surfaces ? qv::Mesh::surf_list : qv::Mesh::anim_surf_list, surface);
  const int lost = before - list.EngineSize();
  // The cursor goes down by what the engine lost, whatever the mirror listed.
  list.cursor += taken - lost;
  if (list.cursor < 0) list.cursor = 0;
  list.EndRemovals();
  if (surfaces && lost > 0) {
    if (*no_surfs > 0) *no_surfs = *no_surfs > lost ? *no_surfs - lost : 0;
    *reset_bounds = 1;
    *reset_col_tree = 1;
  }
  return lost;
}

void TMesh::MeshArrayResize(int array_no, std::int32_t length) {
  Mesh* m = mesh();
  if (m == nullptr || array_no != qv::Mesh::bones) return;
  qvMeshArrayResize(m, qv::Mesh::bones, length);
  CopyList(bones);
}

void TMesh::MeshArraySet(int array_no, std::int32_t index, const Ref<Wrapper>& obj) {
  Mesh* m = mesh();
  const auto b = std::dynamic_pointer_cast<TBone>(obj);
  Bone* e = b != nullptr ? b->bone() : nullptr;
  if (m == nullptr || array_no != qv::Mesh::bones || e == nullptr) return;
  qvMeshArraySet(m, qv::Mesh::bones, index, e);
}

// ---- Freeing ------------------------------------------------------------------------

void TMesh::FreeEntity() {
  if (exists == 0) return;
  TEntity::FreeEntity();
}

void TMesh::FreeEntityList() {
  const Ref<TEntity> keep = RefTo(static_cast<TEntity*>(this));
  if (Mesh* m = mesh()) {
    TMatrix::FreeObject(qvMeshMatrixObj(m, qv::Mesh::mat_sp));
    mat_sp.reset();
    // The surface wrappers stay in their map with their brushes: a surface
    // that another mesh still holds keeps its one wrapper, and those that go
    // with the freed subtree are released by ReleaseKindParts, which knows
    // the whole subtree.
    for (MirrorOf<TSurface>* l : {&surf_list, &anim_surf_list}) {
      l->Clear();
      l->cursor = 0;
    }
    for (const Ref<TBone>& b : bones.Snapshot()) {
      // A bone made without a parent stands at the top level, where the
      // engine's free of the mesh does not reach it: it goes with the mesh
      // here, engine bone and all. Any other bone is freed with its parent.
      if (IsLooseBone(b, m))
        b->TEntity::FreeEntity();
      else
        b->FreeEntity();
    }
    bones.Clear();
    bones.cursor = 0;
  }
  TEntity::FreeEntityList();
}

// ---- Constructors and copies ----------------------------------------------------------

Ref<TMesh> TMesh::NewMesh() { return CreateObject(qvNewMesh()); }

Ref<TSurface> TMesh::NewSurface() {
  Mesh* m = mesh();
  return m != nullptr ? TSurface::CreateObject(qvNewSurface(m)) : nullptr;
}

Ref<TBone> TMesh::NewBone() {
  Mesh* m = mesh();
  return m != nullptr ? TBone::CreateObject(qvNewBone(m)) : nullptr;
}

Ref<TBone> TMesh::CreateBone(const Ref<TEntity>& parent) {
  Mesh* m = mesh();
  if (m == nullptr) return nullptr;
  // Only the first bone moves arrays: it gives every surface an animated
  // copy with its bone numbers and weights. Later bones leave every array
  // where it was, and fetching all again would read every bone's key table.
  const bool first = is_anim == 0 || anim == nullptr || *anim == 0;
  Bone* b = qvCreateBone(m, Inst(parent));
  if (b == nullptr) return nullptr;
  CopyList(bones);
  if (is_anim == 0) is_anim = 1;
  // The animated surfaces are wrapped and every array fetched again.
  if (first) FetchArrays();
  // A new bone grows the mesh's sequence arrays too.
  anim_seqs_first = qvEntityIntPtr(m, qv::Entity::anim_seqs_first);
  anim_seqs_last = qvEntityIntPtr(m, qv::Entity::anim_seqs_last);
  return TBone::CreateObject(b);
}

Ref<TMesh> TMesh::CreateMesh(const Ref<TEntity>& parent) {
  return CreateObject(qvCreateMesh(Inst(parent)));
}

Ref<TMesh> TMesh::CreateCube(const Ref<TEntity>& parent) {
  return CreateObject(qvCreateCube(Inst(parent)));
}

Ref<TMesh> TMesh::CreateSphere(int segments, const Ref<TEntity>& parent) {
  return CreateObject(qvCreateSphere(segments, Inst(parent)));
}

Ref<TMesh> TMesh::CreateCylinder(int segments, int solid, const Ref<TEntity>& parent) {
  return CreateObject(qvCreateCylinder(segments, solid, Inst(parent)));
}

Ref<TMesh> TMesh::CreateCone(int segments, int solid, const Ref<TEntity>& parent) {
  return CreateObject(qvCreateCone(segments, solid, Inst(parent)));
}

Ref<TMesh> TMesh::CreateQuad(const Ref<TEntity>& parent) {
  return CreateObject(qvCreateQuad(Inst(parent)));
}

Ref<TMesh> TMesh::MeshCSG(const Ref<TMesh>& mesh1, const Ref<TMesh>& mesh2, int method) {
  Mesh* a = MeshOf(mesh1);
  Mesh* b = MeshOf(mesh2);
  if (a == nullptr || b == nullptr) return nullptr;
  return CreateObject(qvMeshCSG(a, b, method));
}

Ref<TMesh> TMesh::RepeatMesh(const Ref<TEntity>& parent) {
  Mesh* m = mesh();
  if (m == nullptr) return nullptr;
  const std::int32_t pickable_before = TPick::EngineSize();
  // An animated mesh has its frames baked: the engine lets go of the
  // animated surfaces it posed, which are destroyed unless another mesh
  // holds them, and lists the baked frames instead.
  const int kind = anim != nullptr ? *anim : 0;
  if (kind != 0 && kind != 64) ReleaseListLetGo(m, qv::Mesh::anim_surf_list);
  Ref<TMesh> repeat = CreateObject(qvRepeatMesh(m, Inst(parent)));
  if (kind != 0 && kind != 64) FetchArrays();
  return Copied(std::move(repeat), pickable_before);
}

Ref<TMesh> TMesh::CopyMesh(const Ref<TEntity>& parent) {
  Mesh* m = mesh();
  if (m == nullptr) return nullptr;
  const std::int32_t pickable_before = TPick::EngineSize();
  return Copied(CreateObject(qvCopyMesh(m, Inst(parent))), pickable_before);
}

Ref<TEntity> TMesh::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  const std::int32_t pickable_before = TPick::EngineSize();
  // The copy is wrapped by its own kind (that of an entity that is no mesh
  // binds only its entity part).
  return Copied(WrapMeshByKind(qvCopyEntity(e, Inst(new_parent))), pickable_before);
}

Ref<TSurface> TMesh::CreateSurface(const Ref<TBrush>& brush) {
  Mesh* m = mesh();
  if (m == nullptr) return nullptr;
  Ref<TSurface> s = TSurface::CreateObject(qvCreateSurface(m, InstanceAs<Brush>(brush)));
  CopyList(surf_list);
  return s;
}

Ref<TSurface> TSurface::CreateSurface(const Ref<TMesh>& mesh, const Ref<TBrush>& new_brush) {
  return mesh != nullptr ? mesh->CreateSurface(new_brush) : nullptr;
}

Ref<TMesh> TMesh::CollapseChildren(const Ref<TEntity>& entity, const Ref<TMesh>& target) {
  Mesh* m = mesh();
  if (m == nullptr) return nullptr;
  Mesh* result = qvCollapseChildren(m, Inst(entity), MeshOf(target));
  if (result == nullptr) return nullptr;
  if (Ref<TMesh> existing = ExistingWrapper<TMesh>(result)) {
    // The children's surfaces were added to it: its surfaces grew.
    existing->FetchArrays();
    if (target != nullptr && target != existing) target->FetchArrays();
    return existing;
  }
  if (target != nullptr) target->FetchArrays();
  return CreateObject(result);
}

void TMesh::CopyBonesList(const Ref<TEntity>& entity) {
  const auto w = std::dynamic_pointer_cast<TMesh>(entity);
  Mesh* m = MeshOf(w);
  if (m == nullptr) return;
  qvCopyBonesList(m, qvMeshArrayPtr(m, qv::Mesh::bones));
}

// ---- Forwarders ---------------------------------------------------------------------------

void TMesh::LightMesh(float red, float green, float blue, float range, float x, float y,
                      float z) {
  if (Mesh* m = mesh()) qvLightMesh(m, red, green, blue, range, x, y, z);
}

int TMesh::MeshesIntersect(const Ref<TMesh>& other) {
  Mesh* m = mesh();
  Mesh* o = MeshOf(other);
  return m != nullptr && o != nullptr ? qvMeshesIntersect(m, o) : 0;
}

void TMesh::SkinMesh(int surface_number, int vertex, int bone1, float weight1, int bone2,
                     float weight2, int bone3, float weight3, int bone4, float weight4) {
  if (Mesh* m = mesh())
    qvSkinMesh(m, surface_number, vertex, bone1, weight1, bone2, weight2, bone3, weight3, bone4,
               weight4);
}

void TMesh::AddMesh(const Ref<TMesh>& destination) {
  Mesh* m = mesh();
  Mesh* d = MeshOf(destination);
  if (m == nullptr || d == nullptr) return;
  qvAddMesh(m, d);
  // The destination's surfaces grew (or were added): their wrappers fetch
  // their arrays anew and the new surfaces are wrapped.
  destination->CopyList(destination->surf_list);
  for (const Ref<TSurface>& s : destination->surf_list.Snapshot()) s->InitFields();
}

void TMesh::FlipMesh() {
  if (Mesh* m = mesh()) qvFlipMesh(m);
}

void TMesh::PaintMesh(const Ref<TBrush>& brush) {
  Mesh* m = mesh();
  if (m == nullptr) return;
  qvPaintMesh(m, InstanceAs<Brush>(brush));
  for (const Ref<TSurface>& s : surf_list.Snapshot())
    if (TBrush* b = s->brush.made()) b->InitFields();
}

void TMesh::FitMesh(float x, float y, float z, float width, float height, float depth,
                    int uniform) {
  if (Mesh* m = mesh()) qvFitMesh(m, x, y, z, width, height, depth, uniform);
}

void TMesh::ScaleMesh(float x, float y, float z) {
  if (Mesh* m = mesh()) qvScaleMesh(m, x, y, z);
}

void TMesh::RotateMesh(float pitch, float yaw, float roll) {
  if (Mesh* m = mesh()) qvRotateMesh(m, pitch, yaw, roll);
}

void TMesh::PositionMesh(float x, float y, float z) {
  if (Mesh* m = mesh()) qvPositionMesh(m, x, y, z);
}

void TMesh::UpdateNormals() {
  Mesh* m = mesh();
  if (m == nullptr) return;
  qvUpdateNormals(m);
  // A normal array shorter than its vertices is grown.
  FetchArrays();
}

float TMesh::MeshWidth() {
  Mesh* m = mesh();
  return m != nullptr ? qvMeshWidth(m) : 0.0f;
}

float TMesh::MeshHeight() {
  Mesh* m = mesh();
  return m != nullptr ? qvMeshHeight(m) : 0.0f;
}

float TMesh::MeshDepth() {
  Mesh* m = mesh();
  return m != nullptr ? qvMeshDepth(m) : 0.0f;
}

int TMesh::CountSurfaces() {
  Mesh* m = mesh();
  return m != nullptr ? qvCountSurfaces(m) : 0;
}

Ref<TSurface> TMesh::GetSurface(int number) {
  Mesh* m = mesh();
  return m != nullptr ? TSurface::GetObject(qvGetSurface(m, number)) : nullptr;
}

void TMesh::TransformMesh(const Ref<TMatrix>& matrix) {
  Mesh* m = mesh();
  Matrix* x = InstanceAs<Matrix>(matrix);
  if (m != nullptr && x != nullptr) qvTransformMesh(m, x);
}

void TMesh::GetBounds() {
  if (Mesh* m = mesh()) qvMeshGetBounds(m);
}

int TMesh::Alpha() {
  Mesh* m = mesh();
  return m != nullptr ? qvMeshCheckAlpha(m) : 0;
}

void TMesh::MeshColor(float red, float green, float blue, float alpha) {
  if (Mesh* m = mesh()) qvMeshColor(m, red, green, blue, alpha);
}

void TMesh::MeshRed(float red) {
  if (Mesh* m = mesh()) qvMeshRed(m, red);
}

void TMesh::MeshGreen(float green) {
  if (Mesh* m = mesh()) qvMeshGreen(m, green);
}

void TMesh::MeshBlue(float blue) {
  if (Mesh* m = mesh()) qvMeshBlue(m, blue);
}

void TMesh::MeshAlpha(float alpha) {
  if (Mesh* m = mesh()) qvMeshAlpha(m, alpha);
}

void TMesh::TreeCheck() {
  if (Mesh* m = mesh()) qvMeshTreeCheck(m);
}

void TMesh::Render() {
  if (Mesh* m = mesh()) qvMeshRender(m);
}

void TMesh::Update() {
  if (Mesh* m = mesh()) qvMeshRender(m);
}

void TMesh::UpdateShadow() {
  if (Mesh* m = mesh()) qvMeshUpdateShadow(m);
}

// ---- Dump ---------------------------------------------------------------------------------

void TMesh::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Mesh instance: ", *this);
  dump.Int("no_surfs", no_surfs);
  dump.Int("reset_col_tree", reset_col_tree);
  dump.Int("reset_bounds", reset_bounds);
  dump.Float("min_x", min_x);
  dump.Float("min_y", min_y);
  dump.Float("min_z", min_z);
  dump.Float("max_x", max_x);
  dump.Float("max_y", max_y);
  dump.Float("max_z", max_z);
  dump.Object("mat_sp", mat_sp.get());
  dump.Objects("surf_list", surf_list);
  dump.Objects("anim_surf_list", anim_surf_list);
  dump.Objects("bones list", bones);
  dump.End();
  if (dump.ContinueToBase()) TEntity::DebugFields(dump.subs(), dump.level());
}

}  // namespace quarvel
