// A short program on the command set alone, on the toolkit's hidden canvas:
// one picture loaded as a terrain's height map and as its texture, seen from
// straight above. LoadTerrain lays image rows along x and columns along -z,
// while the texture runs u along +x and v along -z, so the picture's white
// block is drawn on flat ground away from its own hill unless the texture is
// turned as wrapper/commands.h says at LoadTerrain.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/command_program.h"
#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"
#include "toolkit/image_io.h"
#include "toolkit/pixmap.h"
#include "wrapper/commands.h"

namespace {

using namespace quarvel;

constexpr int kSide = 64;

class TerrainTextureTest : public gltest::CommandProgramTest {
 protected:
  // A black kSide x kSide picture with a white block over columns 8-12 and
  // rows 40-44: as a height map, a hill 30 high around x 42, z -10.
  static std::string WriteHillPicture() {
    const std::filesystem::path dir = testfs::FreshScratchDir("lb_terrain_texture_", false);
    toolkit::PixmapPtr picture = toolkit::CreatePixmap(kSide, kSide, toolkit::PF_RGBA8888);
    picture->Clear(0xFF000000u);
    for (int row = 40; row <= 44; ++row)
      for (int column = 8; column <= 12; ++column) picture->WritePixel(column, row, 0xFFFFFFFFu);
    const std::string path = (dir / "hill.png").string();
    EXPECT_TRUE(toolkit::SavePixmapPNG(*picture, path, 6));
    return path;
  }
};

TEST_F(TerrainTextureTest, TurnedTextureLiesOverTheHillsOfItsOwnPicture) {
  Start();
  const std::string picture = WriteHillPicture();
  struct Case {
    const char* what;
    bool turned;
  };
  for (const Case& c : {Case{"scaled only", false}, Case{"scaled by (S, -S) and turned by 90", true}}) {
    SCOPED_TRACE(c.what);
    Ref<TTerrain> terrain = LoadTerrain(picture);
    ASSERT_NE(terrain, nullptr);
    ASSERT_FLOAT_EQ(TerrainY(terrain, 42, 0, -10), 30.0f);  // the hill: row 42, column 10
    ASSERT_FLOAT_EQ(TerrainY(terrain, 10, 0, -42), 0.0f);   // flat where the block is drawn
    // Every grid cell drawn, so the hill stands as sharp as its picture.
    for (int depth = 0; depth < 21; ++depth) terrain->level2dzsize[depth] = depth < 13 ? 1e30f : 0.0f;
    EntityFX(terrain, 1);  // the texture's own colours

    Ref<TTexture> texture = LoadTexture(picture, 1);
    ASSERT_NE(texture, nullptr);
    if (c.turned) {
      ScaleTexture(texture, kSide, -kSide);
      RotateTexture(texture, 90);
    } else {
      ScaleTexture(texture, kSide, kSide);
    }
    EntityTexture(terrain, texture);

    Ref<TCamera> camera = CreateCamera();
    CameraClsColor(camera, 0, 0, 255);
    PositionEntity(camera, 32, 100, -32);
    RotateEntity(camera, -90, 0, 0);  // straight down
    RenderWorld();

    // The white texels: on the hill's top when turned, else on the flat
    // ground at column 10, row 42 of the picture read as (x, -z).
    const int hill = c.turned ? 255 : 0, flat = c.turned ? 0 : 255;
    for (const float dx : {-1.0f, 0.0f, 1.0f})
      for (const float dz : {-1.0f, 0.0f, 1.0f}) {
        SCOPED_TRACE("offset " + std::to_string(dx) + ", " + std::to_string(dz));
        EXPECT_PIXEL_NEAR(At(camera, 42 + dx, 30, -10 + dz), hill, hill, hill, 24);  // hill top
        EXPECT_PIXEL_NEAR(At(camera, 10 + dx, 0, -42 + dz), flat, flat, flat, 24);   // ground
      }
    EXPECT_PIXEL_NEAR(At(camera, 20, 0, -20), 0, 0, 0, 24);  // away from both
    gltest::SaveFrameIfFailed();
    ClearWorld(1, 1, 1);
  }
}

}  // namespace
