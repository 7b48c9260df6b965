/*
 * Keeps the four animation entries as static function pointers, each starting null. Each wrapper
 * forwards its arguments to its pointer, so an entry left null turns the call into a no-op instead
 * of a crash.
 */
#include "engine/geometry/animation_entries.h"

// Null until StartAnimation fills them.
AnimationEntries::PoseFn AnimationEntries::animate_mesh = nullptr;
AnimationEntries::PoseFn AnimationEntries::animate_mesh2 = nullptr;
AnimationEntries::PoseNowFn AnimationEntries::animate_mesh3 = nullptr;
AnimationEntries::GatherBonesFn AnimationEntries::copy_bones_list = nullptr;

// All four arguments pass through unchanged. While animate_mesh is null, the entity keeps whatever
// pose it had.
void AnimationEntries::AnimateMesh(Entity* entity, float frame, int first, int last) {
  if (animate_mesh != nullptr) animate_mesh(entity, frame, first, last);
}

void AnimationEntries::AnimateMesh2(Entity* entity, float weight, int first, int last) {
  if (animate_mesh2 != nullptr) animate_mesh2(entity, weight, first, last);
}

void AnimationEntries::AnimateMesh3(Entity* entity) {
  if (animate_mesh3 != nullptr) animate_mesh3(entity);
}

void AnimationEntries::CopyBonesList(Entity* entity, std::vector<Bone*>& list) {
  if (copy_bones_list != nullptr) copy_bones_list(entity, list);
}
