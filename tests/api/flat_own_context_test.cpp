// A flat-layer program that makes its GL context itself, as one written
// against GLFW alone would: it never loads the GL entry points, and the flat
// start command must do that for it before the first draw. Kept a program of
// its own, so that nothing else in the process has loaded them first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/api/quarvel.h"

#include <GLFW/glfw3.h>

namespace {

constexpr int kWidth = 160, kHeight = 120;

struct Pixel {
  int r = 0, g = 0, b = 0;
};

Pixel ReadPixelTop(int x, int y) {
  unsigned char px[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return Pixel{px[0], px[1], px[2]};
}

TEST(FlatOwnContext, StartLoadsTheEntryPointsAndDrawsALitCube) {
  ASSERT_TRUE(glfwInit());
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "own context", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  glfwMakeContextCurrent(window);

  qvStartEngineGraphics(kWidth, kHeight, 0, 2, 60);
  Camera* camera = qvCreateCamera(nullptr);
  qvCameraClsColor(camera, 0, 0, 0);
  qvPositionEntity(camera, 0, 0, -5, 0);
  qvAmbientLight(40, 40, 40);
  // The light comes from above, the right and behind the camera, so each
  // face in view meets it at its own angle.
  Light* light = qvCreateLight(1, nullptr);
  qvRotateEntity(light, 40, -30, 0, 0);
  Mesh* cube = qvCreateCube(nullptr);
  qvEntityColor(cube, 255, 255, 255);
  qvRotateEntity(cube, 30, 40, 0, 0);  // top, front and a side in view
  qvRenderWorld();
  glFinish();

  // The cube's pixels (not the black clear colour) fall into three shades
  // of grey, one per face in view: lit and drawn, not a flat square. The
  // shades are counted in bands of 16 grey levels.
  int drawn = 0;
  std::vector<int> bands(16, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = ReadPixelTop(x, y);
      if (p.r + p.g + p.b == 0) continue;
      EXPECT_NEAR(p.r, p.b, 4) << x << "," << y;  // white under white light: grey
      ++drawn;
      ++bands[p.g / 16];
    }
  EXPECT_GT(drawn, 600);
  const Pixel middle = ReadPixelTop(kWidth / 2, kHeight / 2);
  EXPECT_GT(middle.r, 30);
  std::vector<int> faces;
  for (int band = 0; band < 16; ++band)
    if (bands[band] > drawn / 8) faces.push_back(band);
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_GE(faces.back() - faces.front(), 4);
  EXPECT_GE(faces.back(), 10);

  qvClearWorld(1, 1, 1);
  // The window lives until the process ends, as the other GL tests' does.
}

}  // namespace
