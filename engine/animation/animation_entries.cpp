// The animation code's side of the mesh code's animation entries.
#include "engine/geometry/animation_entries.h"

#include "engine/animation/animation.h"
#include "engine/geometry/mesh.h"

void StartAnimation() {
  AnimationEntries::animate_mesh = &Animation::AnimateMesh;
  AnimationEntries::animate_mesh2 = &Animation::AnimateMesh2;
  AnimationEntries::animate_mesh3 = &Animation::AnimateMesh3;
  AnimationEntries::copy_bones_list = &Mesh::CopyBonesList;
}
