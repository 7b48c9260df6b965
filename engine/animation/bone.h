// Bone: the entity kind that deforms the vertices of a mesh. A bone carries
// its rest pose, its key-frame table, the matrices of its current pose and
// the key pose that the animation last computed; the posing code reads and
// writes them. A mesh names the bones that deform it in its `bones` array
// (bone number i + 1 is bones[i]).
//
// Bones are made by Mesh::NewBone (bare) and Mesh::CreateBone, and copied
// with the meshes they belong to. A bone owns its key table: it is freed
// with the bone and every copy gets a table of its own.
//
// Freeing a bone also takes it out of the `bones` array of every mesh that
// names it, so no mesh is left pointing at a freed bone; the meshes are
// found through their index of named bones (Mesh::ForgetBone).
//
// Members are declared in binding order: numbers continue behind the Entity
// part, counting from 1 (engine/api/members/bone.inc).
#pragma once

#include "engine/core/entity.h"
#include "engine/core/matrix.h"

class AnimationKeys;
class Mesh;

class Bone : public Entity {
 public:
  float n_px = 0.0f, n_py = 0.0f, n_pz = 0.0f;   // rest position (stored form)
  float n_sx = 0.0f, n_sy = 0.0f, n_sz = 0.0f;   // rest scale
  float n_rx = 0.0f, n_ry = 0.0f, n_rz = 0.0f;   // rest rotation, degrees
  float n_qw = 0.0f;                             // rest quaternion w
  float n_qx = 0.0f, n_qy = 0.0f, n_qz = 0.0f;   // rest quaternion x, y, z
  AnimationKeys* keys = nullptr;                 // key-frame table, owned; none on a bare bone
  Matrix mat2;                                   // current pose in the mesh's space
  Matrix inv_mat;                                // inverse of the bind matrix
  Matrix tform_mat;                              // bind pose -> current pose
  float kx = 0.0f, ky = 0.0f, kz = 0.0f;         // current key position
  float kqw = 0.0f;                              // current key quaternion w
  float kqx = 0.0f, kqy = 0.0f, kqz = 0.0f;      // current key quaternion x, y, z

  // ---- Virtual operations (slots as in entity.h) -------------------------
  // 0: a copy of the bone and its subtree under parent (null: top level),
  // with its own copy of the key table.
  Entity* CopyEntity(Entity* parent) override;
  bool CopiesInSteps() const override;
  void CopyStart(CopyJob& job) override;
  void CopyFinish(CopyJob& job) override;
  // 1: frees the key table, then the entity and its subtree.
  void FreeEntity() override;

 protected:
  // Bones are made through Mesh::NewBone / Mesh::CreateBone.
  Bone() = default;
  ~Bone() override;
  friend class Mesh;
};
