// What the toolkit's own files share between them; not for applications.
#pragma once

struct GLFWwindow;

namespace toolkit::detail {

// Starts GLFW once; false (with a debug-log line) when there is no display.
bool EnsureGlfw();
// True once GLFW has started.
bool GlfwStarted();
// The window whose OpenGL context is current, whoever made it current (null
// when none is, or GLFW has not been started by anyone).
GLFWwindow* CurrentGLContext();

// Input: hooks a new window's callbacks to the polled-input state.
void AttachInput(GLFWwindow* window);
// The virtual-key code of a GLFW key token (0 for keys without one).
int VirtualKeyOf(int glfw_key);
// The window whose canvas is current (for MoveMouse), or null.
GLFWwindow* CurrentWindow();

// The 2D module: sets the 2D state for a context of this size just made current.
void Reset2DState(int width, int height);
// The 2D module: forgets what it made in a window's context, as the window goes.
void ForgetContext(GLFWwindow* window);

}  // namespace toolkit::detail
