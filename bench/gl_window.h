// A hidden GLFW window with a GL 2.1 context and a depth buffer, made
// current and handed to the engine (GLEW, Global's size, GraphicsInit):
// what the frame benchmarks draw into. Needs an X display.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "engine/core/global.h"

namespace benchgl {

// The window, or null when GLFW, the window or GLEW fails. `after_glew`
// runs once GLEW has its function pointers, before the engine starts.
// `stencil_bits`: GLFW's default gives a stencil buffer, which a benchmark
// that sets the engine beside a device without one turns off.
template <class AfterGlew>
GLFWwindow* OpenWindow(int width, int height, const char* title, AfterGlew after_glew,
                       int stencil_bits = 8) {
  if (!glfwInit()) return nullptr;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, stencil_bits);
  GLFWwindow* w = glfwCreateWindow(width, height, title, nullptr, nullptr);
  if (w == nullptr) return nullptr;
  glfwMakeContextCurrent(w);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) return nullptr;
  after_glew();
  glGetError();
  Global::width = width;
  Global::height = height;
  Global::GraphicsInit();
  return w;
}

}  // namespace benchgl
