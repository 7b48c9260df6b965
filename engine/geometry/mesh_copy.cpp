// Copying, repeats and collapsing of meshes. Loading merged meshes is the
// readers' part (engine/formats/model_readers.cpp), making bones the
// animation code's (engine/animation/mesh_bones.cpp).
//
// Sharing: an instance (CopyEntity) and a repeat (RepeatMesh) name their
// source's surfaces in their own lists and take a hold on each (see
// mesh.h), so source and instances may be freed in any order; shared_surf
// and shared_anim_surf still say who lent and who borrowed. The collision
// tree is shared the same way through its shared pointer.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/geometry/animation_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

// The state every copy takes from its source: names, order, the whole
// inline brush, the animation state, the collision shape and the bounds
// (with the box of the frames).
// Collision type and pick mode come with their lists (TakeCollisionListsFrom).
void CopyState(Mesh& copy, const Mesh& src) {
  copy.name = src.name;
  copy.class_name = src.class_name;
  copy.order = src.order;
  copy.hide = 0;
  copy.brush = src.brush;  // members 1-11 and the custom blend factors
  copy.anim = src.anim;
  copy.anim_render = src.anim_render;
  copy.anim_mode = src.anim_mode;
  copy.anim_time = src.anim_time;
  copy.anim_speed = src.anim_speed;
  copy.anim_seq = src.anim_seq;
  copy.anim_trans = src.anim_trans;
  copy.anim_dir = src.anim_dir;
  copy.anim_seqs_first = src.anim_seqs_first;
  copy.anim_seqs_last = src.anim_seqs_last;
  copy.no_seqs = src.no_seqs;
  copy.anim_update = src.anim_update;
  copy.anim_list = src.anim_list;
  copy.baked_shown = src.baked_shown;  // the order of the anim list, which copies keep
  copy.CopyShapeFrom(src);
  copy.min_x = src.min_x;
  copy.min_y = src.min_y;
  copy.min_z = src.min_z;
  copy.max_x = src.max_x;
  copy.max_y = src.max_y;
  copy.max_z = src.max_z;
  copy.reset_bounds = src.reset_bounds;
  copy.frame_box = src.frame_box;
}

// The local transform: position, scale, angles, quaternion and rotmat.
void CopyTransform(Mesh& copy, const Mesh& src) {
  copy.CopyLocalTransformFrom(src);
  copy.rotmat = src.rotmat;
}

// A new surface with the source's positions, array sizes and bounds, and
// every buffer marked for upload: the part that all surface copies share.
Surface* NewSurfaceWithPositions(const Surface& s) {
  Surface* c = new Surface();
  c->no_verts = s.no_verts;
  c->vert_coords = s.vert_coords;
  c->vert_array_size = s.vert_array_size;
  c->tri_array_size = s.tri_array_size;
  c->vmin = s.vmin;
  c->vmax = s.vmax;
  c->vbo_enabled = s.vbo_enabled;
  c->reset_vbo = Surface::kDirtyAll;
  return c;
}

// A surface of its own with the source's geometry and a copy of its brush.
Surface* DeepCopySurface(const Surface& s) {
  Surface* c = NewSurfaceWithPositions(s);
  c->no_tris = s.no_tris;
  c->vert_norm = s.vert_norm;
  c->vert_tex_coords0 = s.vert_tex_coords0;
  c->vert_tex_coords1 = s.vert_tex_coords1;
  c->tex_coords1_size = s.tex_coords1_size;
  c->vert_col = s.vert_col;
  c->tris = s.tris;
  if (s.brush != nullptr) c->SetBrush(s.brush->Copy());
  return c;
}

// An animated surface of its own: positions, bone numbers and weights.
Surface* DeepCopyAnimSurface(const Surface& s) {
  Surface* c = NewSurfaceWithPositions(s);
  c->vert_bone1_no = s.vert_bone1_no;
  c->vert_bone2_no = s.vert_bone2_no;
  c->vert_bone3_no = s.vert_bone3_no;
  c->vert_bone4_no = s.vert_bone4_no;
  c->vert_weight1 = s.vert_weight1;
  c->vert_weight2 = s.vert_weight2;
  c->vert_weight3 = s.vert_weight3;
  c->vert_weight4 = s.vert_weight4;
  return c;
}

// One posed frame of an animated surface, as a repeat keeps it.
Surface* FrameCopy(const Surface& s) { return NewSurfaceWithPositions(s); }

}  // namespace

bool Mesh::CopiesInSteps() const { return true; }

void Mesh::CopyStart(CopyJob& job) { job.copy = Mesh::NewMesh(); }

void Mesh::CopyFinish(CopyJob& job) {
  Mesh* copy = static_cast<Mesh*>(job.copy);
  Entity* parent = job.parent;
  copy->AddParent(parent);
  copy->AddToEntityList();
  if (anim_list != 0) Entity::animate_list.push_back(copy);
  copy->TakeCollisionListsFrom(this);

  copy->mat = mat;
  if (parent != nullptr) copy->mat.Multiply2(parent->mat);
  CopyTransform(*copy, *this);
  CopyState(*copy, *this);

  copy->no_surfs = no_surfs;
  if (job.deep) {
    for (const Surface* s : surf_list)
      if (s != nullptr) copy->AttachSurface(DeepCopySurface(*s));
    copy->shared_surf = 0;
  } else {
    for (Surface* s : surf_list) copy->AttachSurface(s);
    copy->shared_surf = 1;
    shared_surf = 2;
  }
  for (const Surface* s : anim_surf_list)
    if (s != nullptr) copy->AttachAnimSurface(DeepCopyAnimSurface(*s));
  copy->shared_anim_surf = 0;

  copy->col_tree = col_tree;
  copy->reset_bounds = reset_bounds;
  // Only a subtree with bones has any to gather.
  if (job.bones != 0) {
    std::vector<Bone*> gathered;
    AnimationEntries::CopyBonesList(copy, gathered);
    for (Bone* bone : gathered) copy->bones.push_back(bone);
  }
}

Entity* Mesh::CopyEntity(Entity* parent) { return CopyTree(parent, false); }

Mesh* Mesh::CopyMesh(Entity* parent) {
  // Every kind of mesh copies deep as a plain mesh.
  return static_cast<Mesh*>(CopyTree(parent, true));
}

Mesh* Mesh::RepeatMesh(Entity* parent) {
  Mesh* repeat = Mesh::CreateMesh(parent);
  repeat->TakeCollisionListsFrom(this);
  CopyState(*repeat, *this);
  repeat->anim_render = anim_mode != 0 ? 1 : 0;
  // The repeat is never entered in the animated list, and its flag says so.
  repeat->anim_list = 0;

  repeat->no_surfs = -1;
  for (Surface* s : surf_list) repeat->AttachSurface(s);
  repeat->shared_surf = 1;
  shared_surf = 2;

  if (anim != 0 && anim != 64) {
    // Bake the whole timeline: one copy of every animated surface per frame.
    const int first = anim_seqs_first.empty() ? 0 : anim_seqs_first[0];
    const int last = anim_seqs_last.empty() ? 0 : anim_seqs_last[0];
    for (long long k = first; k <= last; ++k) {
      AnimationEntries::AnimateMesh(this, static_cast<float>(k), first, last);
      for (const Surface* a : anim_surf_list)
        if (a != nullptr) repeat->AttachAnimSurface(FrameCopy(*a));
    }
    // The source draws the baked frames too; the copies it animated before
    // are let go (and freed unless another mesh still holds them).
    ReleaseSurfaces(anim_surf_list, shared_anim_surf);
    for (Surface* a : repeat->anim_surf_list) AttachAnimSurface(a);
    anim = 64;
    repeat->anim = 64;
    baked_shown = repeat->baked_shown = 0;  // the blocks stand in frame order
    repeat->shared_anim_surf = 1;
    shared_anim_surf = 2;
  } else {
    for (Surface* a : anim_surf_list) repeat->AttachAnimSurface(a);
    repeat->shared_anim_surf = 1;
    repeat->anim = anim;
  }

  TreeCheck();
  repeat->col_tree = col_tree;
  repeat->reset_bounds = reset_bounds;
  return repeat;
}

Mesh* Mesh::CollapseAnimMesh(Mesh* target) {
  if (target == nullptr) target = Mesh::NewMesh();
  if (target == this) return target;  // a mesh cannot be added to itself
  TransformGeometry(mat);  // into world space
  AddMesh(target);
  return Mesh::CollapseChildren(this, target);
}
