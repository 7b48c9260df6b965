// A short program written on the command set alone: a terrain, an emitter of
// render-mode-3 sprites driven by UpdateWorld, a metaball fluid and a voxel
// sprite, each checked where it lands on screen; everything it made is freed
// again through the commands, so the run ends without leaks.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/toolkit_canvas.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;

// A strip of two 2 x 2 frames, all yellow: a 2 x 2 x 2 volume.
std::string WriteYellowStrip() {
  const std::string path = ::testing::TempDir() + "kinds_program_strip.png";
  std::vector<unsigned char> px(4 * 2 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = 255;
    px[i + 1] = 255;
    px[i + 2] = 0;
    px[i + 3] = 255;
  }
  EXPECT_NE(stbi_write_png(path.c_str(), 4, 2, 4, px.data(), 16), 0);
  return path;
}

// The reddest pixel within two pixels of where a world point projects
// (untextured particles are points of one pixel).
gltest::Rgba ReddestNear(const Ref<TCamera>& camera, float x, float y, float z) {
  CameraProject(camera, x, y, z);
  const int cx = static_cast<int>(std::lround(ProjectedX()));
  const int cy = static_cast<int>(std::lround(ProjectedY()));
  gltest::Rgba best;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const gltest::Rgba p = gltest::ReadPixelTop(cx + dx, cy + dy);
      if (p.r - p.g - p.b > best.r - best.g - best.b) best = p;
    }
  return best;
}

// The pixel under a world point, as the camera projects it.
gltest::Rgba PixelAt(const Ref<TCamera>& camera, float x, float y, float z) {
  CameraProject(camera, x, y, z);
  return gltest::ReadPixelTop(static_cast<int>(std::lround(ProjectedX())),
                              static_cast<int>(std::lround(ProjectedY())));
}

class KindsProgramTest : public gltest::ToolkitCanvasTest {
 protected:
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    InitEngineModule();
    ASSERT_EQ(StartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 2, 60, -1, 1), 0);
  }
  void TearDown() override {
    gl_seam::PopStateStacks();
    gltest::ToolkitCanvasTest::TearDown();
  }
};

TEST_F(KindsProgramTest, TerrainParticlesFluidAndVoxelSpriteShowOnScreen) {
  const Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 0);
  AmbientLight(255, 255, 255);

  // A flat green terrain below the eye, 16 x 16 cells from x -8 to 8 and
  // from z 4 to 20.
  const Ref<TTerrain> terrain = CreateTerrain(16);
  ASSERT_NE(terrain, nullptr);
  PositionEntity(terrain, -8, -3, 20);
  EntityColor(terrain, 0, 255, 0);
  EntityFX(terrain, 1);

  // Red render-mode-3 particles rising from an emitter up and to the right.
  const Ref<TSprite> particle = CreateSprite();
  SpriteRenderMode(particle, 3);
  EntityColor(particle, 255, 0, 0);
  HideEntity(particle);
  const Ref<TParticleEmitter> emitter = CreateParticleEmitter(particle);
  ASSERT_NE(emitter, nullptr);
  PositionEntity(emitter, 3, 1.5f, 10);
  EmitterRate(emitter, 1.0f);
  EmitterParticleLife(emitter, 200);
  EmitterParticleSpeed(emitter, 0.0f);
  EmitterVariance(emitter, 0.0f);
  EmitterVector(emitter, 0, 0, 0);
  for (int i = 0; i < 5; ++i) UpdateWorld(1);

  // A blue metaball up and to the left.
  const Ref<TFluid> fluid = CreateFluid();
  ASSERT_NE(fluid, nullptr);
  EntityColor(fluid, 0, 0, 255);
  EntityFX(fluid, 1);
  FluidThreshold(fluid, 0.5f);
  const Ref<TBlob> blob = CreateBlob(fluid, 1.0f);
  ASSERT_NE(blob, nullptr);
  PositionEntity(blob, -3, 1.5f, 10);

  // A yellow voxel cube in the middle, a little higher.
  const std::string strip = WriteYellowStrip();
  const Ref<TMaterial> material = LoadMaterial(strip, 1, 2, 2, 0, 2);
  ASSERT_NE(material, nullptr);
  TextureBlend(material, 0);
  const Ref<TVoxelSprite> voxel = CreateVoxelSprite(4);
  ASSERT_NE(voxel, nullptr);
  VoxelSpriteMaterial(voxel, material);
  PositionEntity(voxel, 0, 2.5f, 12);

  RenderWorld();
  glFinish();

  const gltest::Rgba ground = PixelAt(camera, 0, -3, 12);
  EXPECT_GT(ground.g, 200) << gltest::ToString(ground);
  EXPECT_LT(ground.r + ground.b, 40) << gltest::ToString(ground);
  const gltest::Rgba spark = ReddestNear(camera, 3, 1.5f, 10);
  EXPECT_GT(spark.r, 150) << gltest::ToString(spark);
  EXPECT_LT(spark.g + spark.b, 60) << gltest::ToString(spark);
  // Below the emitter there are none.
  const gltest::Rgba no_spark = ReddestNear(camera, 3, -1.5f, 10);
  EXPECT_LT(no_spark.r, 30) << gltest::ToString(no_spark);
  const gltest::Rgba ball = PixelAt(camera, -3, 1.5f, 10);
  EXPECT_GT(ball.b, 150) << gltest::ToString(ball);
  EXPECT_LT(ball.r + ball.g, 60) << gltest::ToString(ball);
  const gltest::Rgba cube = PixelAt(camera, 0, 2.5f, 12);
  EXPECT_GT(cube.r, 150) << gltest::ToString(cube);
  EXPECT_GT(cube.g, 150) << gltest::ToString(cube);
  EXPECT_LT(cube.b, 60) << gltest::ToString(cube);
  // The sky between them stays clear.
  const gltest::Rgba sky = PixelAt(camera, 0, 6, 12);
  EXPECT_LT(sky.r + sky.g + sky.b, 30) << gltest::ToString(sky);
  if (HasFailure()) gltest::SaveFramebufferPNG("kinds_program.png");

  // Everything goes again through the commands.
  FreeEntity(emitter);
  FreeEntity(particle);
  FreeEntity(blob);
  FreeEntity(fluid);
  FreeEntity(voxel);
  FreeEntity(terrain);
  FreeTexture(material);
  FreeEntity(camera);
  ClearWorld(1, 1, 1);
  EXPECT_EQ(terrain->exists, 0);
  EXPECT_TRUE(TTerrain::terrain_list().empty());
  std::remove(strip.c_str());
}

}  // namespace
