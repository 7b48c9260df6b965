// Making and gathering the bones of a mesh.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/entity.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

// A bare bone, with no key table and no parent, named by no mesh's bones array. Bone's constructor
// is protected, so Mesh, its friend, is where bones get made.
Bone* Mesh::NewBone() { return new Bone(); }

Bone* Mesh::CreateBone(Entity* parent) {
  Bone* bone = NewBone();
  // The bone is appended first, so its number is the new size of bones (bones[i] is number i + 1).
  bones.push_back(bone);
  bone->class_name = "Bone";
  bone->keys = new AnimationKeys();
  bone->AddParent(parent);
  bone->AddToEntityList();
  if (parent != nullptr) {
    bone->mat = parent->mat;
  } else {
    bone->mat.LoadIdentity();
  }

  // Only a mesh with anim 0 is converted; a mesh that is already animated keeps its anim value and
  // surfaces, and the bone is only added.
  if (anim == 0) {
    // The mesh becomes bone-animated: one animated copy per surface, with
    // room for four bone numbers and weights per vertex.
    anim = 1;
    anim_render = 1;
    if (anim_seqs_first.empty()) anim_seqs_first.push_back(0);
    if (anim_seqs_last.empty()) anim_seqs_last.push_back(0);
    anim_seqs_first[0] = 0;
    anim_seqs_last[0] = 0;
    for (const Surface* s : surf_list) {
      if (s == nullptr) continue;
      Surface* a = new Surface();
      a->no_verts = s->no_verts;
      a->vert_coords = s->vert_coords;
      a->vmin = s->vmin;
      a->vmax = s->vmax;
      // Each array has one entry more than there are vertices, all 0. Bone number 0 ends a
      // vertex's pairs, so every vertex starts with no pairs: 3 vertices give 4 entries, and a
      // negative count gives 1.
      const std::size_t n = static_cast<std::size_t>(std::max(s->no_verts, 0)) + 1;
      for (std::vector<int>* b : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no})
        b->assign(n, 0);
      for (std::vector<float>* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4})
        w->assign(n, 0.0f);
      AttachAnimSurface(a);
    }
  }
  return bone;
}

// Appends every Bone that ForDescendants reaches under entity; list is not cleared first, and a
// null entity adds nothing.
void Mesh::CopyBonesList(Entity* entity, std::vector<Bone*>& list) {
  if (entity == nullptr) return;
  entity->ForDescendants([&](Entity* e) {
    if (Bone* bone = dynamic_cast<Bone*>(e)) list.push_back(bone);
  });
}
