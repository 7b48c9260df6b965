// Polled input fed through the test hooks, the key table from the window
// system's keys, and the clock and timers across the 32-bit wrap.
#include <gtest/gtest.h>

#include <climits>

#include <GLFW/glfw3.h>

#include "toolkit/detail.h"
#include "toolkit/input.h"
#include "toolkit/testing.h"
#include "toolkit/timer.h"

namespace {

using namespace toolkit;
namespace hooks = toolkit::testhooks;

// Injected keys, pending hits, mouse state and the close request are global, so they are cleared
// before and after each test to keep tests from affecting each other.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { hooks::ResetInput(); }
  void TearDown() override { hooks::ResetInput(); }
};

// Three press and release pairs leave three hits; reading the hits returns them and clears them,
// and the key reads as up because the last event was a release.
TEST_F(InputTest, HitsCountPressesAndAreConsumed) {
  for (int i = 0; i < 3; ++i) {
    hooks::InjectKey(VK_TAB, true);
    hooks::InjectKey(VK_TAB, false);
  }
  EXPECT_EQ(KeyHit(VK_TAB), 3);
  EXPECT_EQ(KeyHit(VK_TAB), 0);
  EXPECT_EQ(KeyDown(VK_TAB), 0);

  hooks::InjectKey('W', true);
  EXPECT_EQ(KeyDown('W'), 1);
  EXPECT_EQ(KeyDown('W'), 1) << "held stays held while asked";
  EXPECT_EQ(KeyHit('W'), 1);
  EXPECT_EQ(KeyDown('W'), 1) << "reading hits does not release";
  hooks::InjectKey('W', false);
  EXPECT_EQ(KeyDown('W'), 0);
  // Codes outside the table (0, 300, -1) read 0.
  EXPECT_EQ(KeyHit('S'), 0);
  EXPECT_EQ(KeyHit(0), 0);
  EXPECT_EQ(KeyDown(300), 0);
  EXPECT_EQ(KeyHit(-1), 0);
}

TEST_F(InputTest, MouseButtonsPositionSpeedsAndWheel) {
  hooks::InjectMouseButton(MOUSE_LEFT, true);
  hooks::InjectMouseButton(MOUSE_LEFT, false);
  hooks::InjectMouseButton(MOUSE_RIGHT, true);
  // The left button was pressed and released, so it has a hit but is up; the right button is still
  // held.
  EXPECT_EQ(MouseHit(MOUSE_LEFT), 1);
  EXPECT_EQ(MouseHit(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseDown(MOUSE_RIGHT), 1);
  EXPECT_EQ(MouseHit(MOUSE_MIDDLE), 0);
  EXPECT_EQ(MouseHit(4), 0);

  hooks::InjectMousePosition(100, 50);
  EXPECT_EQ(MouseX(), 100);
  EXPECT_EQ(MouseY(), 50);
  // Right after the reset, the first speed query measures from 0, so the speeds equal the
  // position.
  EXPECT_EQ(MouseXSpeed(), 100);
  EXPECT_EQ(MouseYSpeed(), 50);
  hooks::InjectMousePosition(90, 70);
  // 90 - 100 = -10; X is then asked again, and Y's speed is measured from its own last query, 50
  // to 70.
  EXPECT_EQ(MouseXSpeed(), -10);
  EXPECT_EQ(MouseXSpeed(), 0) << "speed is movement since the last speed query";
  EXPECT_EQ(MouseYSpeed(), 20);

  // Wheel steps add up, 2 + (-3) = -1, and a query clears them.
  hooks::InjectMouseWheel(2);
  hooks::InjectMouseWheel(-3);
  EXPECT_EQ(MouseZSpeed(), -1);
  EXPECT_EQ(MouseZSpeed(), 0);

  MoveMouse(960, 540);  // no window current: the position still follows
  EXPECT_EQ(MouseX(), 960);
  EXPECT_EQ(MouseY(), 540);
}

// A pointer moved from one end of the int range to the other reads the
// largest speed an int holds, in the direction it moved.
TEST_F(InputTest, MouseSpeedsAcrossTheIntRangeHoldToTheLimits) {
  // Setting a position and querying both speeds sets the point the next speeds are measured from.
  hooks::InjectMousePosition(INT_MAX, INT_MIN);
  MouseXSpeed();
  MouseYSpeed();
  hooks::InjectMousePosition(INT_MIN, INT_MAX);
  // INT_MIN - INT_MAX does not fit in an int; the test expects it to read as INT_MIN, and the
  // opposite move as INT_MAX.
  EXPECT_EQ(MouseXSpeed(), INT_MIN);
  EXPECT_EQ(MouseYSpeed(), INT_MAX);
  hooks::InjectMousePosition(INT_MAX, INT_MIN);
  EXPECT_EQ(MouseXSpeed(), INT_MAX);
  EXPECT_EQ(MouseYSpeed(), INT_MIN);
  // Moves next to the limits still come out exact: (INT_MAX - 5) - INT_MAX = -5.
  hooks::InjectMousePosition(INT_MAX - 5, INT_MIN + 7);
  EXPECT_EQ(MouseXSpeed(), -5);
  EXPECT_EQ(MouseYSpeed(), 7);
}

// The close request holds Escape down regardless of Escape's own key events, until ResetInput.
TEST_F(InputTest, CloseButtonCountsAsEscapeHeld) {
  EXPECT_EQ(KeyDown(VK_ESCAPE), 0);
  hooks::InjectCloseRequest();
  EXPECT_EQ(KeyDown(VK_ESCAPE), 1);
  hooks::InjectKey(VK_ESCAPE, true);
  hooks::InjectKey(VK_ESCAPE, false);
  EXPECT_EQ(KeyDown(VK_ESCAPE), 1) << "releasing Escape does not undo the close request";
  hooks::ResetInput();
  EXPECT_EQ(KeyDown(VK_ESCAPE), 0);
}

TEST(KeyTableTest, WindowSystemKeysBecomeVirtualKeyCodes) {
  // Keypad Enter shares 13 with Enter, left and right modifiers map to the shared Shift (16) and
  // Control (17) codes, and keys without an entry, such as F13, map to 0.
  const std::pair<int, int> table[] = {
      {GLFW_KEY_ESCAPE, 27},    {GLFW_KEY_BACKSPACE, 8}, {GLFW_KEY_TAB, 9},
      {GLFW_KEY_SPACE, 32},     {GLFW_KEY_ENTER, 13},    {GLFW_KEY_KP_ENTER, 13},
      {GLFW_KEY_0, 48},         {GLFW_KEY_9, 57},        {GLFW_KEY_A, 65},
      {GLFW_KEY_W, 87},         {GLFW_KEY_Z, 90},        {GLFW_KEY_F1, 112},
      {GLFW_KEY_F5, 116},       {GLFW_KEY_F12, 123},     {GLFW_KEY_KP_0, 96},
      {GLFW_KEY_KP_5, 101},     {GLFW_KEY_KP_9, 105},    {GLFW_KEY_KP_MULTIPLY, 106},
      {GLFW_KEY_KP_ADD, 107},   {GLFW_KEY_KP_SUBTRACT, 109}, {GLFW_KEY_KP_DIVIDE, 111},
      {GLFW_KEY_LEFT, 37},      {GLFW_KEY_UP, 38},       {GLFW_KEY_RIGHT, 39},
      {GLFW_KEY_DOWN, 40},      {GLFW_KEY_LEFT_SHIFT, 16}, {GLFW_KEY_RIGHT_CONTROL, 17},
      {GLFW_KEY_F13, 0},        {GLFW_KEY_UNKNOWN, 0},
  };
  for (const auto& [glfw, vk] : table) EXPECT_EQ(detail::VirtualKeyOf(glfw), vk) << glfw;
}

class ClockTest : public ::testing::Test {
 protected:
  // Tests may switch to the fake clock, so the real one is restored after each.
  void TearDown() override { hooks::UseRealClock(); }
};

TEST_F(ClockTest, RealClockIsMonotonicMilliseconds) {
  const uint32_t a = MilliSecs();
  const uint32_t b = MilliSecs();
  // The unsigned 32-bit difference stays small even if the count wraps between the two reads.
  EXPECT_LT(static_cast<uint32_t>(b - a), 1000u);
}

// The clock starts 500 ms before the 32-bit count wraps. One 60 Hz tick lasts 16.67 ms: 16 ms
// gives 0 ticks and 17 ms gives 1. Ticks counts from creation, so 1000 ms gives 60 and 13000 ms
// gives 780.
TEST_F(ClockTest, ElapsedTimeAndTicksSurviveTheWrap) {
  hooks::SetFakeClock(0xFFFFFFFFu - 499);  // half a second before the wrap
  const uint32_t start = MilliSecs();
  TimerPtr timer = CreateTimer(60);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Ticks(), 0);
  hooks::AdvanceFakeClock(16);
  EXPECT_EQ(timer->Ticks(), 0) << "16 ms is less than one 60 Hz period";
  hooks::AdvanceFakeClock(1);
  EXPECT_EQ(timer->Ticks(), 1);
  hooks::AdvanceFakeClock(983);  // one second in all, across the wrap
  EXPECT_LT(MilliSecs(), start) << "the count wrapped";
  EXPECT_EQ(static_cast<uint32_t>(MilliSecs() - start), 1000u);
  EXPECT_EQ(timer->Ticks(), 60);
  hooks::AdvanceFakeClock(12000);
  EXPECT_EQ(timer->Ticks(), 780);

  // At 2.5 Hz a tick lasts 400 ms, so 1199 ms gives 2 ticks and 1200 ms gives 3.
  TimerPtr slow = CreateTimer(2.5);  // a rate that is not whole
  hooks::AdvanceFakeClock(1199);
  EXPECT_EQ(slow->Ticks(), 2);
  hooks::AdvanceFakeClock(1);
  EXPECT_EQ(slow->Ticks(), 3);

  // A rate of zero or below gives no timer.
  EXPECT_EQ(CreateTimer(0), nullptr);
  EXPECT_EQ(CreateTimer(-5), nullptr);
}

}  // namespace
