// Flat picking commands: a camera pick through the matrices of a real pass,
// line and entity picks, visibility and the picked results, and the segment
// pick of the engine internals.
#include <gtest/gtest.h>

#include "engine/api/quarvel.h"
#include "tests/api/flat_fixture.h"

using flattest::StartedEngineTest;

using FlatPick = StartedEngineTest;

TEST_F(FlatPick, CameraPickAtTheViewportCentrePicksTheMeshAhead) {
  Camera* cam = qvCreateCamera(nullptr);
  Mesh* cube = qvCreateCube(nullptr);
  qvPositionEntity(cube, 0, 0, 5, 0);
  qvEntityPickMode(cube, 2, 0);
  Mesh* off = qvCreateCube(nullptr);
  qvPositionEntity(off, 4, 0, 5, 0);
  qvEntityPickMode(off, 2, 0);
  qvRenderWorld();

  const float cx = gltest::kWidth / 2.0f, cy = gltest::kHeight / 2.0f;
  EXPECT_EQ(qvCameraPick(cam, cx, cy), cube);
  EXPECT_EQ(cam->project_enabled, 1);
  EXPECT_EQ(qvPickedEntity(), cube);
  EXPECT_NEAR(qvPickedZ(), 4.0f, 1e-3f) << "the cube's near face";
  EXPECT_NEAR(qvPickedNZ(), -1.0f, 1e-4f);
  EXPECT_NE(qvPickedSurface(), nullptr);
  EXPECT_GT(qvPickedTime(), 0.0f);
  EXPECT_LT(qvPickedTime(), 1.0f);

  // y counts from the top: a point in the upper part of the view looks up.
  EXPECT_EQ(qvCameraPick(cam, cx, 5), nullptr);
  EXPECT_EQ(qvPickedEntity(), nullptr);
  EXPECT_EQ(qvPickedTime(), 1.0f);
  // Where the other cube's near face shows (pixels from the viewport's
  // left and top), that cube.
  qvCameraProject(cam, 3.5f, 0.5f, 4.0f);
  EXPECT_EQ(qvCameraPick(cam, qvProjectedX(), qvProjectedY()), off);
  EXPECT_NEAR(qvPickedX(), 3.5f, 1e-2f);
  EXPECT_NEAR(qvPickedY(), 0.5f, 1e-2f);
}

TEST_F(FlatPick, LineEntityAndSegmentPicksAndVisibility) {
  Pivot* ball = qvCreatePivot(nullptr);
  qvPositionEntity(ball, 0, 0, 5, 0);
  qvEntityRadius(ball, 1, 0);
  qvEntityPickMode(ball, 1, 0);
  Pivot* eye = qvCreatePivot(nullptr);
  Pivot* far_one = qvCreatePivot(nullptr);
  qvPositionEntity(far_one, 0, 0, 20, 0);

  EXPECT_EQ(qvLinePick(0, 0, 0, 0, 0, 10, 0), ball);
  EXPECT_NEAR(qvPickedTime(), 0.4f, 1e-5f);
  EXPECT_NEAR(qvPickedX(), 0.0f, 1e-5f);
  EXPECT_NEAR(qvPickedY(), 0.0f, 1e-5f);
  EXPECT_NEAR(qvPickedNX(), 0.0f, 1e-5f);
  EXPECT_NEAR(qvPickedNY(), 0.0f, 1e-5f);
  EXPECT_EQ(qvPickedTriangle(), 0);
  EXPECT_EQ(qvEntityPick(eye, 10), ball);
  EXPECT_EQ(qvPick(0, 0, 0, 0, 0, 2, 0), nullptr);
  EXPECT_EQ(qvPick(0, 0, 0, 0, 0, 10, 0), ball);
  EXPECT_EQ(qvEntityVisible(eye, far_one), 0);
  EXPECT_EQ(qvEntityVisible(eye, ball), 1);
  EXPECT_EQ(qvPickedEntity(), ball) << "left as the last pick made it";
}
