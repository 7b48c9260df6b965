/*
 * Records GLFW keyboard, mouse, wheel and close events into one process-wide InputState and
 * answers polled queries from it. AttachInput installs the callbacks on a window, but they record
 * nothing until EnablePolledInput sets enabled. Each query first calls Pump, so pending events
 * reach the callbacks inside the query, before its answer is read. Hit counts are cleared by the
 * query that reads them, while down flags, position and the wheel total persist; the speed queries
 * keep their own last-read values. The test hooks feed the same state through the same event
 * functions, without the enabled check.
 */
#include "toolkit/input.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "toolkit/detail.h"
#include "toolkit/testing.h"

namespace toolkit {

namespace {

// Key and button arrays are indexed directly by code; slot 0 stays unused because the event
// functions reject it. wheel is the running total of scroll offsets, wheel_read the whole notches
// already handed out by MouseZSpeed.
struct InputState {
  bool enabled = false;
  int key_hits[256] = {};
  bool key_down[256] = {};
  bool close_requested = false;
  int mouse_hits[4] = {};
  bool mouse_down[4] = {};
  int mouse_x = 0, mouse_y = 0;
  int speed_x = 0, speed_y = 0;  // positions at the last speed queries
  double wheel = 0, wheel_read = 0;
};

InputState& In() {
  static InputState* state = new InputState();  // lives as long as the process
  return *state;
}

// Codes outside 1..255 are dropped, so the 0 that VirtualKeyOf gives for an unmapped key records
// nothing. A press adds a hit; a release only clears the down flag.
void KeyEvent(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  InputState& in = In();
  if (down) ++in.key_hits[vk];
  in.key_down[vk] = down;
}

void ButtonEvent(int button, bool down) {
  if (button < 1 || button > 3) return;
  InputState& in = In();
  if (down) ++in.mouse_hits[button];
  in.mouse_down[button] = down;
}

// Only the first close request adds an Escape hit, because close_requested stays set until
// ResetInput; key_down for Escape itself is left untouched.
void CloseEvent() {
  InputState& in = In();
  if (!in.close_requested) ++in.key_hits[VK_ESCAPE];
  in.close_requested = true;
}

}  // namespace

// GLFW key tokens to virtual-key codes.
int detail::VirtualKeyOf(int key) {
  if ((key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) ||
      key == GLFW_KEY_SPACE)
    return key;  // the same numbers
  // Both numberings are contiguous here, so an offset maps them: F3 gives VK_F1 + 2 = 114.
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return VK_F1 + (key - GLFW_KEY_F1);
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return VK_NUMPAD0 + (key - GLFW_KEY_KP_0);
  switch (key) {
    case GLFW_KEY_ESCAPE: return VK_ESCAPE;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return VK_RETURN;
    case GLFW_KEY_TAB: return VK_TAB;
    case GLFW_KEY_BACKSPACE: return VK_BACK;
    case GLFW_KEY_INSERT: return VK_INSERT;
    case GLFW_KEY_DELETE: return VK_DELETE;
    case GLFW_KEY_RIGHT: return VK_RIGHT;
    case GLFW_KEY_LEFT: return VK_LEFT;
    case GLFW_KEY_DOWN: return VK_DOWN;
    case GLFW_KEY_UP: return VK_UP;
    case GLFW_KEY_PAGE_UP: return VK_PRIOR;
    case GLFW_KEY_PAGE_DOWN: return VK_NEXT;
    case GLFW_KEY_HOME: return VK_HOME;
    case GLFW_KEY_END: return VK_END;
    case GLFW_KEY_CAPS_LOCK: return VK_CAPITAL;
    case GLFW_KEY_SCROLL_LOCK: return VK_SCROLL;
    case GLFW_KEY_NUM_LOCK: return VK_NUMLOCK;
    case GLFW_KEY_PAUSE: return VK_PAUSE;
    case GLFW_KEY_KP_DECIMAL: return VK_DECIMAL;
    case GLFW_KEY_KP_DIVIDE: return VK_DIVIDE;
    case GLFW_KEY_KP_MULTIPLY: return VK_MULTIPLY;
    case GLFW_KEY_KP_SUBTRACT: return VK_SUBTRACT;
    case GLFW_KEY_KP_ADD: return VK_ADD;
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT: return VK_SHIFT;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL: return VK_CONTROL;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT: return VK_MENU;
    case GLFW_KEY_SEMICOLON: return VK_OEM_1;
    case GLFW_KEY_EQUAL: return VK_OEM_PLUS;
    case GLFW_KEY_COMMA: return VK_OEM_COMMA;
    case GLFW_KEY_MINUS: return VK_OEM_MINUS;
    case GLFW_KEY_PERIOD: return VK_OEM_PERIOD;
    case GLFW_KEY_SLASH: return VK_OEM_2;
    case GLFW_KEY_GRAVE_ACCENT: return VK_OEM_3;
    case GLFW_KEY_LEFT_BRACKET: return VK_OEM_4;
    case GLFW_KEY_BACKSLASH: return VK_OEM_5;
    case GLFW_KEY_RIGHT_BRACKET: return VK_OEM_6;
    case GLFW_KEY_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

namespace {

void OnKey(GLFWwindow*, int key, int, int action, int) {
  if (!In().enabled || action == GLFW_REPEAT) return;  // auto-repeat is not a press
  KeyEvent(detail::VirtualKeyOf(key), action == GLFW_PRESS);
}

void OnButton(GLFWwindow*, int button, int action, int) {
  if (!In().enabled) return;
  // Any other button maps to 0, which ButtonEvent ignores.
  const int b = button == GLFW_MOUSE_BUTTON_LEFT     ? MOUSE_LEFT
                : button == GLFW_MOUSE_BUTTON_RIGHT  ? MOUSE_RIGHT
                : button == GLFW_MOUSE_BUTTON_MIDDLE ? MOUSE_MIDDLE
                                                     : 0;
  ButtonEvent(b, action == GLFW_PRESS);
}

// Window coordinates to canvas pixels (they differ on scaled displays).
void ToPixels(GLFWwindow* window, double& x, double& y) {
  // Scales by the framebuffer-to-window ratio: window 800 wide, framebuffer 1600, x 10.5 becomes
  // 21. A zero-sized window leaves the coordinates unscaled.
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  if (ww > 0 && wh > 0) {
    x = x * fw / ww;
    y = y * fh / wh;
  }
}

void OnCursor(GLFWwindow* window, double x, double y) {
  if (!In().enabled) return;
  ToPixels(window, x, y);
  // floor, not truncation, so a position just left of or above the window gives -1 rather than 0.
  In().mouse_x = static_cast<int>(std::floor(x));
  In().mouse_y = static_cast<int>(std::floor(y));
}

void OnScroll(GLFWwindow*, double, double y) {
  if (In().enabled) In().wheel += y;
}

void OnClose(GLFWwindow* window) {
  glfwSetWindowShouldClose(window, GLFW_FALSE);  // the application decides
  if (In().enabled) CloseEvent();
}

// Polls only once GLFW has been started; the events go to the callbacks above.
void Pump() {
  if (detail::GlfwStarted()) glfwPollEvents();
}

}  // namespace

namespace detail {
// Replaces any callbacks the window had for these events.
void AttachInput(GLFWwindow* window) {
  glfwSetKeyCallback(window, OnKey);
  glfwSetMouseButtonCallback(window, OnButton);
  glfwSetCursorPosCallback(window, OnCursor);
  glfwSetScrollCallback(window, OnScroll);
  glfwSetWindowCloseCallback(window, OnClose);
}
}  // namespace detail

void EnablePolledInput() { In().enabled = true; }

int KeyHit(int key) {
  Pump();
  if (key <= 0 || key > 255) return 0;
  // Read and clear: two presses between queries give 2, the next query 0.
  const int hits = In().key_hits[key];
  In().key_hits[key] = 0;
  return hits;
}

int KeyDown(int key) {
  Pump();
  if (key <= 0 || key > 255) return 0;
  if (key == VK_ESCAPE && In().close_requested) return 1;
  return In().key_down[key] ? 1 : 0;
}

int MouseHit(int button) {
  Pump();
  if (button < 1 || button > 3) return 0;
  const int hits = In().mouse_hits[button];
  In().mouse_hits[button] = 0;
  return hits;
}

int MouseDown(int button) {
  Pump();
  if (button < 1 || button > 3) return 0;
  return In().mouse_down[button] ? 1 : 0;
}

int MouseX() {
  Pump();
  return In().mouse_x;
}

int MouseY() {
  Pump();
  return In().mouse_y;
}

// The movement from `from` to `to`, held to the int range: a pointer moved
// from one end of the int range to the other would overflow a plain int.
int Movement(int from, int to) {
  // From INT_MIN to INT_MAX the 64-bit difference is 2^32 - 1, which is clamped to INT_MAX.
  const int64_t d = int64_t{to} - from;
  return static_cast<int>(std::clamp<int64_t>(d, INT_MIN, INT_MAX));
}

int MouseXSpeed() {
  Pump();
  // speed_x starts at 0, so the first call returns the position itself: a pointer at 300 gives
  // 300.
  const int d = Movement(In().speed_x, In().mouse_x);
  In().speed_x = In().mouse_x;
  return d;
}

int MouseYSpeed() {
  Pump();
  const int d = Movement(In().speed_y, In().mouse_y);
  In().speed_y = In().mouse_y;
  return d;
}

int MouseZSpeed() {
  Pump();
  // Whole notches; a fraction (from a smooth wheel) waits for the rest.
  const double d = std::trunc(In().wheel - In().wheel_read);
  // Only the whole notches count as read: a total of 2.5 gives 2, and after 0.75 more the
  // remaining 1.25 gives 1. trunc rounds toward zero, so downward scrolling works the same way.
  In().wheel_read += d;
  return static_cast<int>(d);
}

void MoveMouse(int x, int y) {
  // Events still queued from before the move would put the old position back.
  Pump();
  // Stored before the conversion, so MouseX returns the requested pixel at once, even with no
  // current window.
  In().mouse_x = x;
  In().mouse_y = y;
  GLFWwindow* window = detail::CurrentWindow();
  if (!window) return;
  double wx = x, wy = y;
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  // The inverse of ToPixels: with framebuffer 1600 and window 800, pixel 21 becomes 10.5.
  if (fw > 0 && fh > 0) {
    wx = wx * ww / fw;
    wy = wy * wh / fh;
  }
  glfwSetCursorPos(window, wx, wy);
}

namespace testhooks {
void InjectKey(int key, bool down) { KeyEvent(key, down); }
void InjectMouseButton(int button, bool down) { ButtonEvent(button, down); }
// Stored as given, with no pixel scaling.
void InjectMousePosition(int x, int y) {
  In().mouse_x = x;
  In().mouse_y = y;
}
void InjectMouseWheel(int notches) { In().wheel += notches; }
void InjectCloseRequest() { CloseEvent(); }
// Replaces the whole state, which also turns enabled back off.
void ResetInput() { In() = InputState(); }
}  // namespace testhooks

}  // namespace toolkit
