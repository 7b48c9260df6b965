// The entries through which the mesh code reaches the animation code above
// it (engine/animation): Mesh::RepeatMesh poses a mesh to bake its frames,
// and Mesh::CopyFinish gathers the bones of a copied subtree.
//
// This table is the one registration point for them. They start out null;
// StartAnimation (engine/animation/animation.h) sets them to the posing code
// of Animation and to Mesh::CopyBonesList when the engine starts (see
// StartEngine). The world update and Entity::SetAnimTime pose through them
// too, so a test may put something else in their place. An entry set to null
// does nothing: a pose leaves the animated surface copies as they are, a
// gathering finds no bones.
#pragma once

#include <vector>

class Bone;
class Entity;

class AnimationEntries {
 public:
  // (entity, frame or blend weight, first frame, last frame)
  using PoseFn = void (*)(Entity* entity, float frame, int first, int last);
  using PoseNowFn = void (*)(Entity* entity);
  using GatherBonesFn = void (*)(Entity* entity, std::vector<Bone*>& list);

  static PoseFn animate_mesh;      // pose at a frame of first..last
  static PoseFn animate_mesh2;     // blend the current pose toward first's keys
  static PoseNowFn animate_mesh3;  // pose from the bones' current matrices
  static GatherBonesFn copy_bones_list;  // append the bones of a subtree

  // Call the entry when it is set.
  static void AnimateMesh(Entity* entity, float frame, int first, int last);
  static void AnimateMesh2(Entity* entity, float weight, int first, int last);
  static void AnimateMesh3(Entity* entity);
  static void CopyBonesList(Entity* entity, std::vector<Bone*>& list);
};
