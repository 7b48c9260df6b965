/*
 * Keeps one hidden GLFW window for the whole process, created by EnsureContext on its first call
 * and made current again on later calls. The read-back and PNG helpers read from whatever context
 * is current, so GLTest::SetUp must have succeeded before they are used. GLTest::TearDown dumps
 * the frame when the running test has failed.
 */
#include "tests/support/gl_harness.h"

#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

namespace gltest {
namespace {

GLFWwindow* g_window = nullptr;
// Set on the first attempt, so a failed creation is never retried: later calls return false at
// once.
bool g_tried = false;

void OnGlfwError(int code, const char* text) {
  std::fprintf(stderr, "GLFW error %d: %s\n", code, text);
}

}  // namespace

bool EnsureContext() {
  if (g_window) {
    // Another context, such as a toolkit canvas, may have been made current since, so the window's
    // context is made current again.
    if (glfwGetCurrentContext() != g_window) glfwMakeContextCurrent(g_window);
    return true;
  }
  if (g_tried) return false;
  g_tried = true;
  glfwSetErrorCallback(OnGlfwError);
  if (!glfwInit()) return false;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  glfwWindowHint(GLFW_ACCUM_RED_BITS, 16);
  glfwWindowHint(GLFW_ACCUM_GREEN_BITS, 16);
  glfwWindowHint(GLFW_ACCUM_BLUE_BITS, 16);
  glfwWindowHint(GLFW_ACCUM_ALPHA_BITS, 16);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  g_window = glfwCreateWindow(kWidth, kHeight, "lumenbench tests", nullptr, nullptr);
  if (!g_window) {
    glfwTerminate();
    return false;
  }
  glfwMakeContextCurrent(g_window);
  // Lets GLEW look up entry points even when the driver's extension string does not list them.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    // GLFW stays initialised here, and g_tried keeps later calls from trying again.
    glfwDestroyWindow(g_window);
    g_window = nullptr;
    return false;
  }
  glGetError();  // GLEW may leave an error behind on some contexts
  // The window lives until the process ends. Tearing the context down at exit
  // would unload the driver, and leak reports from inside it could then no
  // longer be attributed to it.
  glViewport(0, 0, kWidth, kHeight);
  return true;
}

void SwapBuffers() {
  if (g_window) glfwSwapBuffers(g_window);
}

Rgba ReadPixel(int x, int y) {
  unsigned char px[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return Rgba{px[0], px[1], px[2], px[3]};
}

// Flips y: with kHeight 240, row 0 at the top is GL row 239.
Rgba ReadPixelTop(int x, int y) { return ReadPixel(x, kHeight - 1 - y); }

bool PixelNear(const Rgba& got, int r, int g, int b, int tol, int a) {
  // The bounds are inclusive: with tol 4 and an expected 255, values from 251 to 259 pass.
  auto near = [tol](int x, int y) { return x >= y - tol && x <= y + tol; };
  return near(got.r, r) && near(got.g, g) && near(got.b, b) && (a < 0 || near(got.a, a));
}

std::string ToString(const Rgba& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", p.r, p.g, p.b, p.a);
  return buf;
}

int CountPixelsAwayFrom(int r, int g, int b, int tol) {
  std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int n = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    n += PixelNear(Rgba{pixels[i], pixels[i + 1], pixels[i + 2], 0}, r, g, b, tol) ? 0 : 1;
  return n;
}

bool SaveFramebufferPNG(const std::string& path) {
  const int w = kWidth, h = kHeight;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom-up; PNG rows top-down.
  std::vector<unsigned char> flipped(pixels.size());
  const size_t row = static_cast<size_t>(w) * 4;
  // GL row y becomes PNG row h - 1 - y: with h 240, GL's bottom row 0 is written as PNG row 239.
  for (int y = 0; y < h; ++y)
    std::copy(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
              flipped.begin() + (h - 1 - y) * row);
  return stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row)) != 0;
}

void SaveFrameIfFailed() {
  // Nothing is written outside a running test, without a current context, or when the test has not
  // failed.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Whatever context is current: the engine tests' window or a toolkit canvas.
  if (!info || !glfwGetCurrentContext() || !::testing::Test::HasFailure()) return;
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
  // Parameterised test names contain '/', which would otherwise be read as a directory in the file
  // name.
  for (char& c : name)
    if (c == '/') c = '_';
  if (SaveFramebufferPNG(name))
    std::fprintf(stderr, "frame written to %s\n", name.c_str());
}

void GLTest::SetUp() {
  ASSERT_TRUE(EnsureContext()) << "no OpenGL context could be made";
}

void GLTest::TearDown() { SaveFrameIfFailed(); }

}  // namespace gltest
