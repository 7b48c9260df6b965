#include "engine/animation/bone.h"

#include "engine/animation/animation_keys.h"
#include "engine/geometry/mesh.h"

// However the bone went, no mesh's array may keep naming it.
Bone::~Bone() {
  delete keys;
  keys = nullptr;
  Mesh::ForgetBone(this);
}

Entity* Bone::CopyEntity(Entity* parent) { return CopyTree(parent, false); }

bool Bone::CopiesInSteps() const { return true; }

// The subtree is copied between the steps, while the copy still has no parent.
void Bone::CopyStart(CopyJob& job) {
  job.copy = new Bone();
  job.deep = false;
  job.bones = 1;
}

void Bone::CopyFinish(CopyJob& job) {
  Bone* copy = static_cast<Bone*>(job.copy);
  Entity* parent = job.parent;
  copy->AddParent(parent);
  copy->AddToEntityList();

  copy->mat = mat;
  if (parent != nullptr) copy->mat.Multiply2(parent->mat);

  copy->CopyLocalTransformFrom(*this);
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->cull_radius = 0.0f;
  copy->rotmat = rotmat;

  copy->n_px = n_px;
  copy->n_py = n_py;
  copy->n_pz = n_pz;
  copy->n_sx = n_sx;
  copy->n_sy = n_sy;
  copy->n_sz = n_sz;
  copy->n_rx = n_rx;
  copy->n_ry = n_ry;
  copy->n_rz = n_rz;
  copy->n_qw = n_qw;
  copy->n_qx = n_qx;
  copy->n_qy = n_qy;
  copy->n_qz = n_qz;
  copy->kx = kx;
  copy->ky = ky;
  copy->kz = kz;
  copy->kqw = kqw;
  copy->kqx = kqx;
  copy->kqy = kqy;
  copy->kqz = kqz;
  copy->mat2 = mat2;
  copy->inv_mat = inv_mat;
  copy->tform_mat = tform_mat;

  // A table of its own, so that keys set on the copy leave the source alone
  // (a bare bone has none, and neither has its copy).
  if (keys != nullptr) copy->keys = new AnimationKeys(*keys);
}

void Bone::FreeEntity() {
  delete keys;
  keys = nullptr;
  // Out of every array that names it: meshes name bones anywhere in the
  // scene, not only below themselves.
  Mesh::ForgetBone(this);
  Entity::FreeEntity();
  delete this;
}
