// TBone: the wrapper of an engine Bone. Besides the entity's members it
// binds the rest pose and the current key pose, and holds the bone's key
// table and its three pose matrices as object fields.
//
// A mesh's bones mirror (TMesh::bones) wraps each bone it meets; CreateBone
// then makes a second wrapper for the new bone, which entity_map keeps.
// FreeEntity releases the wrapper side only (every wrapper of the bone,
// its key table and its matrices); the engine bone goes with its mesh or
// its parent.
#pragma once

#include <cstdint>

#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/entity.h"

namespace quarvel {

class TMesh;

class TBone : public TEntity {
 public:
  // ---- Fields after TEntity's, in declaration order ---------------------------
  float* n_px = nullptr;
  float* n_py = nullptr;
  float* n_pz = nullptr;
  float* n_sx = nullptr;
  float* n_sy = nullptr;
  float* n_sz = nullptr;
  float* n_rx = nullptr;
  float* n_ry = nullptr;
  float* n_rz = nullptr;
  float* n_qx = nullptr;
  float* n_qy = nullptr;
  float* n_qz = nullptr;
  float* n_qw = nullptr;
  Ref<TAnimationKeys> keys;  // the bone's key table, wrapped on demand
  Ref<TMatrix> mat2;
  Ref<TMatrix> inv_mat;
  Ref<TMatrix> tform_mat;
  float* kx = nullptr;
  float* ky = nullptr;
  float* kz = nullptr;
  float* kqx = nullptr;
  float* kqy = nullptr;
  float* kqz = nullptr;
  float* kqw = nullptr;

  // The engine bone; null once freed and for a wrapper of an entity that is
  // no bone (whose bone members stay unbound).
  Bone* bone() const { return dynamic_cast<Bone*>(entity()); }

  // ---- Methods --------------------------------------------------------------------
  TBone();
  ~TBone() override;
  // Always a new bone wrapper for the address (Null for 0).
  static Ref<TBone> CreateObject(Entity* address);
  // The mesh's CreateBone.
  static Ref<TBone> CreateBone(const Ref<TMesh>& mesh, const Ref<TEntity>& parent);
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // Releases every wrapper of the bone with its key table and matrices,
  // and takes them out of entity_map and entity_list; the engine bone stays.
  void FreeEntity() override;
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  // Bones have nothing to update.
  void Update() override;

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
