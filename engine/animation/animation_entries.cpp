#include "engine/geometry/animation_entries.h"

#include "engine/animation/animation.h"

// Set here, where the world update, Entity::SetAnimTime and Mesh::RepeatMesh
// reach them: the posing code is linked in with the entries themselves.
AnimationEntries::PoseFn AnimationEntries::animate_mesh = &Animation::AnimateMesh;
AnimationEntries::PoseFn AnimationEntries::animate_mesh2 = &Animation::AnimateMesh2;
AnimationEntries::PoseNowFn AnimationEntries::animate_mesh3 = &Animation::AnimateMesh3;

void AnimationEntries::AnimateMesh(Entity* entity, float frame, int first, int last) {
  if (animate_mesh != nullptr) animate_mesh(entity, frame, first, last);
}

void AnimationEntries::AnimateMesh2(Entity* entity, float weight, int first, int last) {
  if (animate_mesh2 != nullptr) animate_mesh2(entity, weight, first, last);
}

void AnimationEntries::AnimateMesh3(Entity* entity) {
  if (animate_mesh3 != nullptr) animate_mesh3(entity);
}
