// The demo's logic without a window: pacing, the torch flicker and moving
// light, the key and mouse toggles, walking and mouse look, the frame
// counters and the text panel.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/demo.h"
#include "toolkit/input.h"
#include "toolkit/testing.h"

namespace {

using namespace quarvel;
namespace hooks = toolkit::testhooks;

class DemoLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks::ResetInput();
    hooks::SetFakeClock(100000);
    demo::FOV = 115.0f;
    demo::flagDM = 0;
    demo::flagFG = 1;
    demo::flagPB = 1;
    demo::flagTM = 5;
    demo::flagTL = 0;
    demo::vsync = 1;
    demo::wireframe = 0;
    demo::texAL = demo::texNM = demo::texRO = demo::texME = demo::texHM = demo::texAO =
        demo::texEM = 1;
    demo::mouseDX = demo::mouseDY = demo::yawTarget = demo::pitchTarget = demo::yaw =
        demo::pitch = 0.0f;
    demo::ticker = toolkit::CreateTimer(60);
    demo::logicFPS.New();
    demo::renderFPS.New();
  }
  void TearDown() override {
    demo::playerRoot = nullptr;
    demo::playerBody = nullptr;
    demo::lightPivot = nullptr;
    demo::camera = nullptr;
    demo::sphere = nullptr;
    hooks::ResetInput();
    hooks::UseRealClock();
  }
  static void Press(int key) {
    hooks::InjectKey(key, true);
    hooks::InjectKey(key, false);
  }
};

TEST_F(DemoLogicTest, PacingRunsWholeTicksAndCarriesTheRest) {
  struct Case {
    std::uint32_t last, now;
    int ticks;
  };
  const Case cases[] = {
      {1000, 1040, 2},              // 40 ms: two ticks, 8 ms carried
      {1000, 1015, 0},              // less than a tick: none
      {1000, 1016, 1},
      {0xFFFFFFF0u, 0x18u, 2},      // across the clock's wrap: 40 ms
  };
  for (const Case& c : cases) {
    EXPECT_EQ(demo::TicksDue(c.now, c.last, 16), c.ticks) << c.last << " -> " << c.now;
  }
  // Each tick advances the boundary by 16: 8 ms remain after two.
  demo::lastTick = 1000;
  demo::tickPeriod = 16;
  const int due = demo::TicksDue(1040, demo::lastTick, 16);
  for (int i = 0; i < due; ++i) demo::UpdateGame();
  EXPECT_EQ(demo::ElapsedMs(1040, demo::lastTick), 8);
}

TEST_F(DemoLogicTest, FlickerStaysInItsRangeAndTheMovingLightStartsWhereItShould) {
  for (int t = 0; t < 2000; ++t) {
    const float f = demo::Flicker(t);
    ASSERT_GE(f, 0.0f) << t;
    ASSERT_LE(f, 1.0f) << t;
  }
  float x = 0, y = 0, z = 0;
  demo::MovingLightPosition(0.0, x, y, z);
  EXPECT_NEAR(x, 1088.0f, 1e-3f);
  EXPECT_NEAR(y, 64.0f, 1e-3f);
  EXPECT_NEAR(z, 576.0f, 1e-3f);
  demo::MovingLightPosition(720.0, x, y, z);  // one 12-second cycle
  EXPECT_NEAR(x, 1088.0f, 1e-2f);
  EXPECT_NEAR(y, 64.0f, 1e-2f);
  EXPECT_NEAR(z, 576.0f, 1e-2f);
  demo::MovingLightPosition(360.0, x, y, z);  // half way: cos -1, sin 0
  EXPECT_NEAR(x, 960.0f, 1e-2f);
  EXPECT_NEAR(y, -64.0f, 1e-2f);
  EXPECT_NEAR(z, 448.0f, 1e-2f);
}

TEST_F(DemoLogicTest, KeysToggleTheirSwitches) {
  demo::flagTM = 6;
  Press(toolkit::VK_F1 + 3);
  demo::UpdateInput();
  EXPECT_EQ(demo::flagTM, 0);
  demo::flagTM = 5;
  for (int i = 0; i < 7; ++i) {
    Press(toolkit::VK_F1 + 3);
    demo::UpdateInput();
  }
  EXPECT_EQ(demo::flagTM, 5);

  Press(toolkit::VK_F1);
  Press(toolkit::VK_F1 + 1);
  Press(toolkit::VK_F1 + 2);
  Press(toolkit::VK_TAB);
  Press(toolkit::VK_SPACE);
  demo::UpdateInput();
  EXPECT_EQ(demo::flagDM, 1);
  EXPECT_EQ(demo::flagFG, 0);
  EXPECT_EQ(demo::flagPB, 0);
  EXPECT_EQ(demo::vsync, 0);
  EXPECT_EQ(demo::wireframe, 1);
  EXPECT_EQ(demo::screenshotRequest, 0);

  Press(toolkit::VK_BACK);
  demo::UpdateInput();
  EXPECT_EQ(demo::screenshotRequest, 1);
  demo::UpdateInput();
  EXPECT_EQ(demo::screenshotRequest, 0) << "for one frame only";

  int* const maps[7] = {&demo::texAL, &demo::texNM, &demo::texRO, &demo::texME,
                        &demo::texHM, &demo::texAO, &demo::texEM};
  for (int i = 0; i < 7; ++i) {
    Press('1' + i);
    demo::UpdateInput();
    for (int j = 0; j < 7; ++j) EXPECT_EQ(*maps[j], j <= i ? 0 : 1) << "key " << i + 1;
  }

  // Either mouse button toggles the torch; both in one frame toggle once.
  hooks::InjectMouseButton(toolkit::MOUSE_LEFT, true);
  hooks::InjectMouseButton(toolkit::MOUSE_LEFT, false);
  demo::UpdateInput();
  EXPECT_EQ(demo::flagTL, 1);
  hooks::InjectMouseButton(toolkit::MOUSE_RIGHT, true);
  hooks::InjectMouseButton(toolkit::MOUSE_RIGHT, false);
  demo::UpdateInput();
  EXPECT_EQ(demo::flagTL, 0);
}

TEST_F(DemoLogicTest, EscapeEndsOnATapAsWellAsWhileHeld) {
  EXPECT_FALSE(demo::EscapeRequested()) << "untouched";

  // A tap that starts and ends within one frame, with the frame's own input
  // handling in between, is still seen at the next frame boundary, once.
  Press(toolkit::VK_ESCAPE);
  demo::UpdateInput();
  EXPECT_TRUE(demo::EscapeRequested()) << "tapped during the frame";
  EXPECT_FALSE(demo::EscapeRequested()) << "the tap counts once";

  // Held across frames: every boundary sees it until it is let go.
  hooks::InjectKey(toolkit::VK_ESCAPE, true);
  EXPECT_TRUE(demo::EscapeRequested());
  EXPECT_TRUE(demo::EscapeRequested()) << "still held";
  hooks::InjectKey(toolkit::VK_ESCAPE, false);
  EXPECT_FALSE(demo::EscapeRequested()) << "let go";

  // The window's close button counts as Escape.
  hooks::InjectCloseRequest();
  EXPECT_TRUE(demo::EscapeRequested());
}

TEST_F(DemoLogicTest, F5SwitchesTheFieldOfViewAndTheZoom) {
  demo::camera = CreateCamera();
  Press(toolkit::VK_F1 + 4);
  demo::UpdateInput();
  EXPECT_EQ(demo::FOV, 90.0f);
  EXPECT_NEAR(demo::FovToZoom(demo::FOV), 1.0f, 1e-5f);
  EXPECT_NEAR(*demo::camera->zoom, 1.0f, 1e-5f);
  Press(toolkit::VK_F1 + 4);
  demo::UpdateInput();
  EXPECT_EQ(demo::FOV, 115.0f);
  EXPECT_NEAR(*demo::camera->zoom, 0.6371f, 1e-4f);
  demo::FOV = 100.0f;
  Press(toolkit::VK_F1 + 4);
  demo::UpdateInput();
  EXPECT_EQ(demo::FOV, 100.0f) << "other values stay";
  FreeEntity(demo::camera);
}

TEST_F(DemoLogicTest, WalkingAndMouseLook) {
  demo::playerRoot = CreatePivot();
  demo::playerBody = CreatePivot(demo::playerRoot);
  demo::camera = CreateCamera(demo::playerBody);
  demo::lightPivot = CreatePivot();

  // W and D together: 6.4 forward and 6.4 to the right, not normalised.
  hooks::InjectKey('W', true);
  hooks::InjectKey('D', true);
  demo::UpdateGame();
  hooks::InjectKey('W', false);
  hooks::InjectKey('D', false);
  EXPECT_NEAR(EntityX(demo::playerBody), 6.4f, 1e-4f);
  EXPECT_NEAR(EntityY(demo::playerBody), 0.0f, 1e-4f);
  EXPECT_NEAR(EntityZ(demo::playerBody), 6.4f, 1e-4f);
  EXPECT_NEAR(EntityYaw(demo::lightPivot), 0.5f, 1e-4f);

  // A movement of 100 pixels to the right turns the view by 30 degrees in
  // the tick, then keeps turning by 30% of the rest each tick while the
  // pointer sits at the centre.
  hooks::InjectMousePosition(960 + 100, 540);
  demo::UpdateGame();
  EXPECT_NEAR(demo::yaw, -30.0f, 1e-3f);
  EXPECT_NEAR(EntityYaw(demo::playerBody), -30.0f, 1e-3f);
  hooks::InjectMousePosition(960, 540);
  demo::UpdateGame();
  EXPECT_NEAR(demo::yaw, -39.0f, 1e-3f);
  demo::UpdateGame();
  EXPECT_NEAR(demo::yaw, -41.7f, 1e-3f);

  // Pitch from vertical movement turns the camera only.
  hooks::InjectMousePosition(960, 540 + 10);
  demo::UpdateGame();
  EXPECT_NEAR(EntityPitch(demo::camera), demo::pitch, 1e-3f);
  EXPECT_GT(demo::pitch, 0.0f);
  FreeEntity(demo::playerRoot);
  FreeEntity(demo::lightPivot);
}

TEST_F(DemoLogicTest, FrameCounterAveragesOverIntervals) {
  demo::TFPS fps;
  fps.New();
  EXPECT_EQ(fps.FPS, 999);
  EXPECT_EQ(fps.averagefps, 60);
  for (int i = 0; i < 300; ++i) {
    if (i == 299) hooks::AdvanceFakeClock(999);
    fps.Update();
  }
  EXPECT_EQ(fps.FPS, 300);
  EXPECT_EQ(fps.averagefps, 330);
  for (int i = 0; i < 300; ++i) {
    if (i == 299) hooks::AdvanceFakeClock(999);
    fps.Update();
  }
  EXPECT_EQ(fps.FPS, 300);
  EXPECT_EQ(fps.averagefps, 315);

  // Across the clock's wrap the interval still counts 999 ms.
  demo::TFPS wrapped;
  hooks::SetFakeClock(0xFFFFFF00u);
  demo::ticker = toolkit::CreateTimer(60);  // New starts the count at its ticks
  wrapped.New();
  wrapped.Update();
  hooks::SetFakeClock(0xFFFFFF00u + 999u);
  wrapped.Update();
  EXPECT_EQ(wrapped.FPS, 2);
}

TEST_F(DemoLogicTest, PanelLinesAreExact) {
  demo::renderFPS.FPS = 61;
  demo::logicFPS.FPS = 62;
  demo::renderFPS.averagefps = 59;
  demo::texHM = 0;
  const auto lines = demo::PanelLines();
  const std::pair<int, std::string> expected[] = {
      {0, "F1 Simple Depth Map......: off"},
      {15, "F2 Radial Distance Fog...: on"},
      {30, "F3 PBR Shading...........: on"},
      {45, "F4 Tonemapping Model.....: Uncharted2"},
      {60, "F5 Camera FOV............: 115.000000\u00b0"},
      {75, "MB Torchlight............: off"},
      {100, "1 Albedo Texture........: on"},
      {115, "2 Normal Texture........: on"},
      {130, "3 Roughness Texture.....: on"},
      {145, "4 Metallic Texture......: on"},
      {160, "5 Height Texture........: off"},
      {175, "6 AO Texture............: on"},
      {190, "7 Emission Texture......: on"},
      {210, "FPS: 61 (internal: 62, average: 59)"},
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  demo::FOV = 90.0f;
  EXPECT_EQ(demo::PanelLines()[4].second, "F5 Camera FOV............: 90.0000000\u00b0");
  EXPECT_EQ(demo::ScreenshotName(), "FOV90.png");
}

}  // namespace
