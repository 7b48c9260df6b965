// A short program on the commands alone: a sprite batch made, textured,
// coloured, moved and freed through the command set after the engine was
// started on the toolkit's canvas, checked by reading pixels back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/toolkit_canvas.h"
#include "tests/wrapper/texture_files.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;

class BatchSpriteProgramTest : public gltest::ToolkitCanvasTest {
 protected:
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    if (HasFatalFailure()) return;
    InitEngineModule();
    ASSERT_EQ(StartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 2, 60, -1, 1), 0);
    dir_ = std::filesystem::temp_directory_path() /
           ("lb_batch_program_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ClearWorld(1, 1, 1);
    gl_seam::PopStateStacks();
    std::filesystem::remove_all(dir_);
    gltest::ToolkitCanvasTest::TearDown();
  }

  // The pixel where a world point lands.
  static gltest::Rgba PixelAt(const Ref<TCamera>& camera, float x, float y, float z) {
    CameraProject(camera, x, y, z);
    return gltest::ReadPixelTop(static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY()));
  }

  std::filesystem::path dir_;
};

TEST_F(BatchSpriteProgramTest, ASpriteBatchDrawsMovesAndFreesThroughTheCommands) {
  const std::string white = (dir_ / "white.tga").string();
  texfiles::WriteAll(white, texfiles::MakeTga(2, 4, 4, 24, std::vector<std::uint8_t>(48, 255)));

  const Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 64);
  CameraRange(camera, 0.5f, 100.0f);
  // Flags 1: the batch blends additively over the background.
  const Ref<TBatchSpriteMesh> batch = LoadBatchTexture(white, 1, 0);
  ASSERT_NE(batch, nullptr);
  const Ref<TBatchSprite> red = CreateBatchSprite();
  const Ref<TBatchSprite> green = CreateBatchSprite();
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  EntityColor(red, 255, 0, 0);
  EntityColor(green, 0, 255, 0);
  PositionEntity(red, -2.5f, 0, 8);
  PositionEntity(green, 2.5f, 0, 8);
  EXPECT_EQ(BatchSpriteEntity(red), batch);
  EXPECT_EQ(BatchSpriteEntity(), batch);

  RenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(camera, -2.5f, 0, 8), 255, 0, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(camera, 2.5f, 0, 8), 0, 255, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(camera, 0, 0, 8), 0, 0, 64, 3);

  // The batch origin carries quads of view mode 2 only.
  SpriteViewMode(green, 2);
  BatchSpriteOrigin(green, 0, 2.5f, 0);
  RenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(camera, -2.5f, 0, 8), 255, 0, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(camera, 2.5f, 2.5f, 8), 0, 255, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(camera, 2.5f, 0, 8), 0, 0, 64, 3);

  // Flags 2 keep the additive blend set above (the mesh comes back in a
  // new wrapper); a freed sprite leaves its quad transparent.
  const Ref<TBatchSpriteMesh> again = LoadBatchTexture(white, 2, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->instance, batch->instance);
  FreeEntity(red);
  EXPECT_EQ(BatchSpriteEntity(red), again);  // passes as Null: the newest batch
  EXPECT_EQ(BatchSpriteOrigin(red, 1, 1, 1), 0);
  RenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(camera, -2.5f, 0, 8), 0, 0, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(camera, 2.5f, 2.5f, 8), 0, 255, 64, 3);

  // Freeing the batch mesh takes the last sprite along.
  FreeEntity(batch);
  EXPECT_EQ(green->exists, 0);
  EXPECT_EQ(BatchSpriteOrigin(green, 0, 0, 0), 0);
  RenderWorld();
  EXPECT_PIXEL_NEAR(PixelAt(camera, 2.5f, 2.5f, 8), 0, 0, 64, 3);
}

}  // namespace
