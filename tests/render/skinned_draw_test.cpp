// A skinned mesh drawn after the world update has moved its bone: the
// pixels show the quad where the bone took it.
#include <gtest/gtest.h>

#include "engine/animation/bone.h"
#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "tests/render/render_fixture.h"

namespace {

class SkinnedDrawTest : public rendertest::RenderTest {};

TEST_F(SkinnedDrawTest, AQuadFollowsItsKeyedBoneThroughTheWorldUpdate) {
  cam->CameraClsColor(0, 0, 64);
  Mesh* quad = FlatQuad(0.0f, 0.0f, 5.0f, 255, 160, 0);
  Bone* bone = quad->CreateBone(quad);
  for (int v = 0; v < 4; ++v) quad->SkinMesh(1, v, 1, 1.0f);
  quad->AddAnimSeq(10);
  quad->SetAnimKey(0.0f, 1, 1, 0);
  bone->PositionEntity(3.0f, 0.0f, 0.0f);
  quad->SetAnimKey(10.0f, 1, 1, 0);
  bone->PositionEntity(0.0f, 0.0f, 0.0f);

  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 160, 0, 3);
  const auto moved_to = Project(3.0f, 0.0f, 5.0f);
  EXPECT_PIXEL_NEAR(PixelAt(moved_to), 0, 0, 64, 3);

  quad->Animate(3, 10.0f, 0, 0);  // once through, ten frames a step
  Global::UpdateWorld(1.0f);      // poses frame 0
  Global::UpdateWorld(1.0f);      // poses frame 10
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(moved_to), 255, 160, 0, 3);

  // Half-way back: a frame set directly.
  quad->SetAnimTime(5.0f, 0);
  RenderFrame();
  const auto half = Project(1.5f, 0.0f, 5.0f);
  EXPECT_PIXEL_NEAR(PixelAt(half), 255, 160, 0, 3);
  EXPECT_PIXEL_NEAR(PixelAt(moved_to), 0, 0, 64, 3);
}

}  // namespace
