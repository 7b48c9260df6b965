// World, camera and light commands of the flat layer: the state each one
// reaches, the inline bodies (GL switches, vector angles, placeholders) and
// the low-byte reading of flags.
#include <GL/glew.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/api/quarvel.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/core/release_entries.h"
#include "engine/geometry/animation_entries.h"
#include "tests/api/flat_fixture.h"
#include "tests/support/gl_harness.h"

namespace {

class FlatWorld : public flattest::StartedEngineTest {
 protected:
  void TearDown() override {
    // Collision pairs are cleared after the base teardown, since some tests add them.
    flattest::StartedEngineTest::TearDown();
    qvClearCollisions();
  }
};

TEST_F(FlatWorld, StartStoresTheSizeAfterTheStartState) {
  // A different size is stored first, so the test can see the start command overwrite it.
  Global::width = 640;
  Global::height = 480;
  qvStartEngineGraphics(1920, 1080, 32, 1, 60);
  EXPECT_EQ(Global::width, 1920);
  EXPECT_EQ(Global::height, 1080);
  // The start state is the engine's: depth test on, GL_LEQUAL.
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LEQUAL);
  // The harness size is restored so later tests see the usual viewport.
  qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 0, 0);
}

// The start command starts the engine: with the hooks of the lower folders
// emptied first, a freed entity still leaves the pick list, and meshes are
// posed by the animation code again.
TEST_F(FlatWorld, StartWiresTheReleaseNewsAndTheAnimationEntries) {
  ReleaseHooks::entity_released = nullptr;
  ReleaseHooks::entity_freeing_done = nullptr;
  AnimationEntries::animate_mesh = nullptr;
  qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 0, 0);

  const std::size_t listed = Pick::pick_list.size();
  Pivot* p = Pivot::CreatePivot();
  p->EntityPickMode(1, 1);
  ASSERT_EQ(Pick::pick_list.size(), listed + 1);
  // The pivot was put on the pick list above; freeing it must take it off again.
  p->FreeEntity();
  EXPECT_EQ(Pick::pick_list.size(), listed);
  EXPECT_EQ(AnimationEntries::animate_mesh, &Animation::AnimateMesh);
}

TEST_F(FlatWorld, WireframeChangesFrontFacesOnly) {
  // Back faces are set to points first, so a change to them would show.
  glPolygonMode(GL_BACK, GL_POINT);
  GLint modes[2] = {0, 0};
  qvWireframe(1);
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  EXPECT_EQ(modes[1], GL_POINT);
  qvWireframe(0);
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_POINT);
  // Both faces are put back to fill for later tests.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(FlatWorld, MultisampleSwitchTakesAnyNonZeroValue) {
  const struct {
    int value;
    bool on;
  } cases[] = {{1, true}, {0, false}, {256, true}, {0, false}, {-1, true}};
  for (const auto& c : cases) {
    qvMSAntiAlias(c.value);
    EXPECT_EQ(glIsEnabled(GL_MULTISAMPLE) == GL_TRUE, c.on) << c.value;
  }
  // Multisampling is left off.
  qvMSAntiAlias(0);
}

TEST_F(FlatWorld, VectorAngles) {
  const struct {
    float x, y, z, yaw, pitch;
  } cases[] = {
      {0, 0, 1, 0, 0},   {1, 0, 0, -90, 0},  {-1, 0, 0, 90, 0},  {0, 1, 0, 0, 90},
      {0, -1, 0, 0, -90}, {0, 1, 1, 0, 45},  {1, 0, 1, -45, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(qvVectorYaw(c.x, c.y, c.z), c.yaw, 1e-3) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(qvVectorPitch(c.x, c.y, c.z), c.pitch, 1e-3) << c.x << " " << c.y << " " << c.z;
  }
  // A pitch within 0.0001 of 0 is exactly 0, never -0 or a rounding residue.
  EXPECT_EQ(qvVectorPitch(1, 1e-7f, 0), 0.0f);
}

TEST_F(FlatWorld, WorldSettingsReachTheGlobals) {
  // Channels are divided by 255: 51 gives 0.2.
  qvAmbientLight(255, 51, 0);
  EXPECT_NEAR(Global::ambient_red, 1.0f, 1e-6);
  EXPECT_NEAR(Global::ambient_green, 0.2f, 1e-6);
  EXPECT_NEAR(Global::ambient_blue, 0.0f, 1e-6);

  // A non-zero sample count turns anti-aliasing on and stores the count; 0 turns it off.
  qvAntiAlias(4);
  EXPECT_EQ(Global::aa_enabled, 1);
  EXPECT_EQ(Global::aa_samples, 4);
  qvAntiAlias(0);
  EXPECT_EQ(Global::aa_enabled, 0);

  qvCollisions(1, 2, 3, 2);
  qvCollisions(1, 2, 1, 1);  // the same pair is updated, not added
  ASSERT_EQ(CollisionPair::cp_list.size(), 1u);
  const CollisionPair* pair = CollisionPair::cp_list.front();
  // The pair is found by its source and destination types; the second call replaced the method and
  // response (3 and 2 became 1 and 1).
  EXPECT_EQ(pair->src_type, 1);
  EXPECT_EQ(pair->des_type, 2);
  EXPECT_EQ(pair->col_method, 1);
  EXPECT_EQ(pair->response, 1);
  qvClearCollisions();
  EXPECT_TRUE(CollisionPair::cp_list.empty());

  // Null inputs answer null and 0 without touching anything.
  EXPECT_EQ(qvFindSurface(nullptr, nullptr), nullptr);
  EXPECT_EQ(qvGetMatElement(nullptr, 1, 2), 0.0f);
}

TEST_F(FlatWorld, TextureLoaderKeywordIsCopiedText) {
  char keyword[16];
  std::strcpy(keyword, "frames");
  // The "frames" keyword stores its six numbers as the cube face order.
  qvTextureLoader(keyword, 5, 4, 3, 2, 1, 0);
  std::strcpy(keyword, "garbage");  // the engine kept nothing of the caller's text
  const int expected[6] = {5, 4, 3, 2, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_frame_order[i], expected[i]) << i;

  qvTextureLoader("flipcubemap", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Global::flip_cube_map, 1);
  qvTextureLoader("noflipcubemap", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Global::flip_cube_map, 0);
  qvTextureLoader("", 9, 9, 9, 9, 9, 9);  // nothing to do
  EXPECT_EQ(Global::flip_cube_map, 0);
  // A different order is set before the test ends, so the reversed one does not stay in Global for
  // later tests.
  qvTextureLoader("frames", 1, 3, 0, 2, 5, 4);
}

TEST_F(FlatWorld, ClearWorldReadsTheLowByteOfEachFlag) {
  Pivot* pivot = qvCreatePivot(nullptr);
  qvNameEntity(pivot, "kept");
  ASSERT_NE(qvCreateBrush(10, 20, 30), nullptr);
  // The child count is taken before the clear, to show that the entity clear was skipped.
  const int children = qvCountChildren(Global::root_ent);
  qvClearWorld(256, 1, 1);  // entities: low byte 0
  EXPECT_EQ(qvCountChildren(Global::root_ent), children);
  EXPECT_EQ(qvFindChild(Global::root_ent, "kept"), pivot);
  // The second flag of 1 still cleared the brushes.
  EXPECT_TRUE(Brush::brush_list.empty());
  qvClearWorld(257, 0, 0);  // low byte 1
  // A low byte of 1 removes every child of the root.
  EXPECT_EQ(qvCountChildren(Global::root_ent), 0);
}

TEST_F(FlatWorld, CameraCommandsReachTheCamera) {
  Pivot* parent = qvCreatePivot(nullptr);
  Camera* cam = qvCreateCamera(parent);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(qvGetParent(cam), parent);
  // A new camera's viewport is as wide as the harness window.
  EXPECT_EQ(cam->vwidth, gltest::kWidth);

  qvCameraViewport(cam, 10, 20, 100, 50);
  EXPECT_EQ(cam->vx, 10);
  EXPECT_EQ(cam->vy, gltest::kHeight - 20 - 50);  // y counted from the top
  EXPECT_EQ(cam->vwidth, 100);
  EXPECT_EQ(cam->vheight, 50);
  qvCameraClsColor(cam, 255, 0, 51);
  EXPECT_NEAR(cam->cls_r, 1.0f, 1e-6);
  EXPECT_NEAR(cam->cls_b, 0.2f, 1e-6);
  qvCameraClsMode(cam, 0, 1);
  EXPECT_EQ(cam->cls_color, 0);
  EXPECT_EQ(cam->cls_zbuffer, 1);
  qvCameraRange(cam, 0.25f, 500);
  EXPECT_EQ(cam->range_near, 0.25f);
  // The far range is given as an int and stored as a float.
  EXPECT_EQ(cam->range_far, 500.0f);
  qvCameraZoom(cam, 2);
  EXPECT_EQ(cam->zoom, 2.0f);
  qvCameraProjMode(cam, 2);
  EXPECT_EQ(cam->proj_mode, 2);
  qvCameraFogMode(cam, 1);
  qvCameraFogColor(cam, 0, 255, 0);
  qvCameraFogRange(cam, 3, 30);
  EXPECT_EQ(cam->fog_mode, 1);
  EXPECT_NEAR(cam->fog_g, 1.0f, 1e-6);
  EXPECT_EQ(cam->fog_range_near, 3.0f);
  EXPECT_EQ(cam->fog_range_far, 30.0f);
  // The command answers the address of the camera's own matrix, not a copy.
  EXPECT_EQ(qvCameraProjMatrixPtr(cam), cam->proj_mat);
}

TEST_F(FlatWorld, RenderedCountsProjectionAndViewTest) {
  Camera* cam = qvCreateCamera(nullptr);
  Mesh* cube = qvCreateCube(nullptr);
  qvPositionEntity(cube, 0, 0, 10, 0);
  Mesh* behind = qvCreateCube(nullptr);
  qvPositionEntity(behind, 0, 0, -10, 0);
  // Only the cube in front (z 10) is drawn; the one at z -10 is behind the camera.
  qvRenderWorld();

  // One cube: 1 surface, 6 faces x 2 = 12 triangles, and 6 x 4 = 24 vertices.
  EXPECT_EQ(qvCountRenderedSurfaces(), 1);
  EXPECT_EQ(qvCountRenderedTriangles(), 12);
  EXPECT_EQ(qvCountRenderedVertices(), 24);

  // A point straight ahead lands in the middle of the viewport.
  qvCameraProject(cam, 0, 0, 10);
  EXPECT_NEAR(qvProjectedX(), gltest::kWidth / 2.0f, 0.5f);
  EXPECT_NEAR(qvProjectedY(), gltest::kHeight / 2.0f, 0.5f);
  // The projected depth lies strictly between 0 and 1.
  EXPECT_GT(qvProjectedZ(), 0.0f);
  EXPECT_LT(qvProjectedZ(), 1.0f);

  // The engine's view test answers a distance; the command answers it
  // truncated toward zero, and 0 for what is behind the camera.
  qvPositionEntity(cube, 0, 0, 10.7f, 0);
  const float distance = cam->EntityInView(cube);
  ASSERT_GT(distance, 1.0f);
  ASSERT_NE(distance, std::trunc(distance));
  EXPECT_EQ(qvEntityInView(cube, cam), static_cast<int>(std::trunc(distance)));
  EXPECT_EQ(qvEntityInView(behind, cam), 0);

  // Distances beyond the int range answer the int limit; not-a-number 0.
  Pivot* far = Pivot::CreatePivot();
  qvPositionEntity(far, 0, 0, 10, 0);
  // A cull radius of 3e30 pushes the distance past INT_MAX.
  far->cull_radius = 3e30f;
  EXPECT_EQ(qvEntityInView(far, cam), INT_MAX);
  far->cull_radius = std::numeric_limits<float>::infinity();
  EXPECT_EQ(qvEntityInView(far, cam), INT_MAX);
  far->cull_radius = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(qvEntityInView(far, cam), 0);
}

TEST_F(FlatWorld, LightCommandsAndTheLightLimit) {
  Light* spot = qvCreateLight(3, nullptr);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->light_type, 3);
  // 127.5 / 255 gives 0.5, so fractional channel values are kept.
  qvLightColor(spot, 255, 127.5f, 0);
  EXPECT_NEAR(spot->red, 1.0f, 1e-6);
  EXPECT_NEAR(spot->green, 0.5f, 1e-6);
  qvLightRange(spot, 50);
  // The range is stored as its reciprocal: 1 / 50 = 0.02.
  EXPECT_NEAR(spot->Range, 0.02f, 1e-7);
  qvLightConeAngles(spot, 20, 60);
  // Cone angles are stored halved: 20 and 60 give 10 and 30.
  EXPECT_EQ(spot->inner_ang, 10.0f);
  EXPECT_EQ(spot->outer_ang, 30.0f);

  std::vector<Light*> more;
  while (Light::no_lights < Light::max_lights) more.push_back(qvCreateLight(2, spot));
  EXPECT_EQ(qvCreateLight(1, nullptr), nullptr);
  EXPECT_EQ(qvCountChildren(spot), static_cast<int>(more.size()));
}

}  // namespace
