// An MD2 model drawn: the mesh (whose surface count reads -1) shows frame 0
// until it is animated, then the positions its animation surface holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/formats/md2.h"
#include "engine/geometry/mesh.h"
#include "tests/formats/md2_writer.h"
#include "tests/render/render_fixture.h"

namespace {

class MD2DrawTest : public rendertest::RenderTest {};

// A square two units wide in the file's x-y plane: frame 0 around x = 0,
// frame 1 around x = 3.
md2test::Md2File TwoFrameSquare() {
  md2test::Md2File f;
  f.st = {0, 0, 64, 0, 64, 32, 0, 32};
  f.tris = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
  for (float x : {-1.0f, 2.0f}) {
    md2test::Md2File::Frame fr;
    fr.move[0] = x;
    fr.move[1] = -1.0f;
    fr.verts = {{0, 0, 0, 5}, {2, 0, 0, 5}, {2, 2, 0, 5}, {0, 2, 0, 5}};
    f.frames.push_back(fr);
  }
  return f;
}

TEST_F(MD2DrawTest, FrameZeroThenTheAnimatedFrame) {
  cam->CameraClsColor(0, 0, 64);
  const std::string path = ::testing::TempDir() + "md2_draw_" + std::to_string(getpid()) + ".md2";
  std::ofstream(path, std::ios::binary) << TwoFrameSquare().Bytes();
  Mesh* m = MD2::LoadMD2(path);
  std::remove(path.c_str());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), -1);
  m->PositionEntity(0.0f, 0.0f, 5.0f);
  m->EntityColor(255, 160, 0, 0);
  m->EntityFX(1 | 16);  // full-bright, both sides

  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 160, 0, 3);
  const auto frame1 = Project(3.0f, 0.0f, 5.0f);
  EXPECT_PIXEL_NEAR(PixelAt(frame1), 0, 0, 64, 3);

  m->SetAnimTime(1.0f, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(frame1), 255, 160, 0, 3);

  // Half-way: the square around x = 1.5.
  m->SetAnimTime(0.5f, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(1.5f, 0.0f, 5.0f)), 255, 160, 0, 3);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-0.8f, 0.0f, 5.0f)), 0, 0, 64, 3);
}

}  // namespace
