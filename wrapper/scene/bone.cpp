/*
 * Wraps engine bones on top of the entity wrapper. InitFields binds the entity members first, then
 * the twenty bone float members through one static member table, and wraps the key table and the
 * three pose matrices as object fields; ReleaseFields undoes this in reverse before the entity's
 * own release. FreeEntity gathers every wrapper that the address registry holds at the bone's
 * instance, frees each one's key table and matrices, and takes them out of entity_list and the
 * family map, while the engine bone stays. The key-table constructor lives here so that it can set
 * the bone wrapper's keys field.
 */
#include "wrapper/scene/bone.h"

#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/scene/mesh.h"

namespace quarvel {

namespace {

// Each entry pairs a float-pointer field with its engine member number; the function-local static
// builds the table once, so Bind in InitFields and Clear in ReleaseFields walk the same list.
const MemberTable<TBone, Bone>& BoneMembers() {
  static const MemberTable<TBone, Bone> table(qvBoneMemberPlace, {
      {&TBone::n_px, qvBoneFloatPtr, qv::Bone::n_px},
      {&TBone::n_py, qvBoneFloatPtr, qv::Bone::n_py},
      {&TBone::n_pz, qvBoneFloatPtr, qv::Bone::n_pz},
      {&TBone::n_sx, qvBoneFloatPtr, qv::Bone::n_sx},
      {&TBone::n_sy, qvBoneFloatPtr, qv::Bone::n_sy},
      {&TBone::n_sz, qvBoneFloatPtr, qv::Bone::n_sz},
      {&TBone::n_rx, qvBoneFloatPtr, qv::Bone::n_rx},
      {&TBone::n_ry, qvBoneFloatPtr, qv::Bone::n_ry},
      {&TBone::n_rz, qvBoneFloatPtr, qv::Bone::n_rz},
      {&TBone::n_qx, qvBoneFloatPtr, qv::Bone::n_qx},
      {&TBone::n_qy, qvBoneFloatPtr, qv::Bone::n_qy},
      {&TBone::n_qz, qvBoneFloatPtr, qv::Bone::n_qz},
      {&TBone::n_qw, qvBoneFloatPtr, qv::Bone::n_qw},
      {&TBone::kx, qvBoneFloatPtr, qv::Bone::kx},
      {&TBone::ky, qvBoneFloatPtr, qv::Bone::ky},
      {&TBone::kz, qvBoneFloatPtr, qv::Bone::kz},
      {&TBone::kqx, qvBoneFloatPtr, qv::Bone::kqx},
      {&TBone::kqy, qvBoneFloatPtr, qv::Bone::kqy},
      {&TBone::kqz, qvBoneFloatPtr, qv::Bone::kqz},
      {&TBone::kqw, qvBoneFloatPtr, qv::Bone::kqw},
  });
  return table;
}

}  // namespace

TBone::TBone() { LogNew("TBone"); }

TBone::~TBone() { LogDel("TBone"); }

Ref<TBone> TBone::CreateObject(Entity* address) { return NewWrapper<TBone>(address); }

Ref<TBone> TBone::CreateBone(const Ref<TMesh>& mesh, const Ref<TEntity>& parent) {
  // A Null mesh answers Null without reaching the engine; otherwise the mesh wrapper makes both
  // the bone and its wrapper.
  return mesh != nullptr ? mesh->CreateBone(parent) : nullptr;
}

void TBone::InitFields() {
  // The entity members are bound before the bone check, so a wrapper whose entity is no bone still
  // gets its entity fields and leaves its bone fields null.
  TEntity::InitFields();
  Bone* b = bone();
  if (b == nullptr) return;
  BoneMembers().Bind(*this, b);
  // The object members are read from the engine bone after the float members; each field takes the
  // wrapper that WrapperFor answers for that address.
  keys = WrapperFor<TAnimationKeys>(qvBoneKeysObj(b, qv::Bone::keys));
  mat2 = WrapperFor<TMatrix>(qvBoneMatrixObj(b, qv::Bone::mat2));
  inv_mat = WrapperFor<TMatrix>(qvBoneMatrixObj(b, qv::Bone::inv_mat));
  tform_mat = WrapperFor<TMatrix>(qvBoneMatrixObj(b, qv::Bone::tform_mat));
}

void TBone::ReleaseFields() {
  // The bone fields are released first and TEntity's last, the reverse of the order in InitFields.
  BoneMembers().Clear(*this);
  keys.reset();
  mat2.reset();
  inv_mat.reset();
  tform_mat.reset();
  TEntity::ReleaseFields();
}

void TBone::FreeEntity() {
  // Only a live wrapper proceeds; the loop below sets exists to 0 on each bone wrapper it reaches,
  // so a second call on any of them returns here.
  if (exists != 1) return;
  // This reference holds the object while its own entries are dropped from entity_list and the
  // family map below.
  const Ref<TEntity> keep = RefTo(static_cast<TEntity*>(this));
  // Every wrapper of the bone is released: the one the mesh's bones mirror
  // made and the one CreateBone answered.
  const std::vector<Ref<Wrapper>> same = AddressRegistry::Get().WrappersAt(instance);
  // The registry snapshot lists every wrapper at this address; a wrapper that is no TBone is
  // skipped.
  for (const Ref<Wrapper>& w : same) {
    auto* b = dynamic_cast<TBone*>(w.get());
    if (b == nullptr) continue;
    b->exists = 0;
    // The key table and the matrices are freed by their engine addresses, before the fields that
    // reach them are reset.
    if (b->keys != nullptr) TAnimationKeys::FreeObject(static_cast<AnimationKeys*>(b->keys->instance));
    for (Ref<TMatrix>* m : {&b->mat2, &b->inv_mat, &b->tform_mat})
      if (*m != nullptr) TMatrix::FreeObject(static_cast<Matrix*>((*m)->instance));
    b->keys.reset();
    b->mat2.reset();
    b->inv_mat.reset();
    b->tform_mat.reset();
  }
  // The engine bone stays in the engine's entity list: the mirror leaves
  // out the bone (it has no wrapper in the map any more) and its cursor
  // keeps counting it.
  for (const Ref<Wrapper>& w : same)
    while (entity_list().RemoveFirst(w.get())) {
    }
  // Each wrapper in the snapshot is erased from the family map under the bone's instance.
  for (const Ref<Wrapper>& w : same) Family().EraseIf(instance, w.get());
}

Ref<TEntity> TBone::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // A freed or unbound wrapper answers Null; otherwise the engine copy gets a brand-new bone
  // wrapper from CreateObject.
  return CreateObject(qvCopyEntity(e, InstanceAs<Entity>(new_parent)));
}

void TBone::Update() {}

void TBone::DebugFields(int debug_subs, int debug_level) {
  // The dump stops after the bone's own fields and does not continue into TEntity's.
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Bone instance: ", *this);
  dump.Float("n_px", n_px);
  dump.Float("n_py", n_py);
  dump.Float("n_pz", n_pz);
  dump.Float("n_sx", n_sx);
  dump.Float("n_sy", n_sy);
  dump.Float("n_sz", n_sz);
  dump.Float("n_rx", n_rx);
  dump.Float("n_ry", n_ry);
  dump.Float("n_rz", n_rz);
  dump.Float("n_qx", n_qx);
  dump.Float("n_qy", n_qy);
  dump.Float("n_qz", n_qz);
  dump.Float("n_qw", n_qw);
  dump.Float("kx", kx);
  dump.Float("ky", ky);
  dump.Float("kz", kz);
  dump.Float("kqx", kqx);
  dump.Float("kqy", kqy);
  dump.Float("kqz", kqz);
  dump.Float("kqw", kqw);
  dump.Object("keys", keys.get());
  dump.Object("mat2", mat2.get());
  dump.Object("inv_mat", inv_mat.get());
  dump.Object("tform_mat", tform_mat.get());
  dump.End();
}

// ---- Key tables of bones ----------------------------------------------------------

Ref<TAnimationKeys> TAnimationKeys::NewAnimationKeys(const Ref<TBone>& bone) {
  // A Null bone wrapper gives a null engine bone, so the new table is made and wrapped but
  // attached to nothing.
  Bone* b = bone != nullptr ? bone->bone() : nullptr;
  Ref<TAnimationKeys> keys = CreateObject(qvNewAnimationKeys(b));
  // Only for a real bone is the bone wrapper's keys field read back from the engine bone, so that
  // it names the table just made.
  if (b != nullptr) bone->keys = GetObject(qvBoneKeysObj(b, qv::Bone::keys));
  return keys;
}

}  // namespace quarvel
