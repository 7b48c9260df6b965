// A short program on the command set alone, on the toolkit's hidden canvas:
// a red cube moved across the view by a scripted action, seen where the
// action left it, then the action freed once it has finished.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tests/support/command_program.h"
#include "tests/support/gl_harness.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;

class ActionProgramTest : public gltest::CommandProgramTest {};

TEST_F(ActionProgramTest, AnActionMovesACubeAcrossTheViewAndIsFreedOnceFinished) {
  Start();
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 0);
  Ref<TMesh> cube = CreateCube();
  EntityColor(cube, 255, 0, 0);
  EntityFX(cube, 1);
  PositionEntity(cube, -2, 0, 6);
  Ref<TAction> move = ActionMoveBy(cube, 4, 0, 0, 1);
  ASSERT_NE(move, nullptr);

  RenderWorld();
  EXPECT_PIXEL_NEAR(At(camera, -2, 0, 6), 255, 0, 0, 8);
  EXPECT_PIXEL_NEAR(At(camera, 2, 0, 6), 0, 0, 0, 8);

  // Four whole steps of 1, then the action has reached its goal.
  for (int update = 1; update <= 4; ++update) {
    UpdateWorld();
    EXPECT_FLOAT_EQ(EntityX(cube), -2.0f + static_cast<float>(update));
    FreeAction(move);  // still running: spared
    ASSERT_EQ(move->exists, 1);
  }
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityX(cube), 2.0f);
  FreeAction(move);
  EXPECT_EQ(move->exists, 0);

  RenderWorld();
  EXPECT_PIXEL_NEAR(At(camera, 2, 0, 6), 255, 0, 0, 8);
  EXPECT_PIXEL_NEAR(At(camera, -2, 0, 6), 0, 0, 0, 8);

  // The freed action moves nothing any more.
  UpdateWorld();
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityX(cube), 2.0f);
}

}  // namespace
