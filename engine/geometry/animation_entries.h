// The entries through which the engine core reaches the posing routines of
// the key-frame animation code: the world update, Entity::SetAnimTime and
// Mesh::RepeatMesh pose meshes through them.
//
// They start out as the posing code of Animation (engine/animation/animation.h);
// a test may put something else in their place. An entry set to null poses
// nothing (the animated surface copies keep what they hold).
#pragma once

class Entity;

class AnimationEntries {
 public:
  // (entity, frame or blend weight, first frame, last frame)
  using PoseFn = void (*)(Entity* entity, float frame, int first, int last);
  using PoseNowFn = void (*)(Entity* entity);

  static PoseFn animate_mesh;      // pose at a frame of first..last
  static PoseFn animate_mesh2;     // blend the current pose toward first's keys
  static PoseNowFn animate_mesh3;  // pose from the bones' current matrices

  // Call the entry when it is set.
  static void AnimateMesh(Entity* entity, float frame, int first, int last);
  static void AnimateMesh2(Entity* entity, float weight, int first, int last);
  static void AnimateMesh3(Entity* entity);
};
