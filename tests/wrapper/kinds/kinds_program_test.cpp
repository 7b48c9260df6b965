// Short programs written on the command set alone. One draws a terrain, an
// emitter of render-mode-3 sprites driven by UpdateWorld, a metaball fluid and
// a voxel sprite, each checked where it lands on screen, and frees everything
// it made through the commands, so the run ends without leaks; another runs
// collisions over a terrain for hundreds of frames.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/toolkit_canvas.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;

// A strip of two 2 x 2 frames, all yellow: a 2 x 2 x 2 volume.
std::string WriteYellowStrip(const std::filesystem::path& dir) {
  const std::string path = (dir / "kinds_program_strip.png").string();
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
    dir_ = testfs::FreshScratchDir("lb_kinds_program_", true);
  }
  void TearDown() override {
    gl_seam::PopStateStacks();
    gltest::ToolkitCanvasTest::TearDown();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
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
  const std::string strip = WriteYellowStrip(dir_);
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


// A sphere pushed forward and pulled down every frame on a rolling terrain,
// turned into a row of cubes so that it slides along the middle one, wedged
// between the cube's side and the slope below it. What it hits must not
// depend on whether the world is drawn between the updates, and it must
// never sink into the ground it rests on.
struct SlideRun {
  float least_clearance = 1e9f;  // of the centre above the ground
  int frame_of_least = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;  // where it ends
};

SlideRun SlideAlongCubes(bool draw) {
  const Ref<TCamera> camera = CreateCamera();
  PositionEntity(camera, 0, 14, -20);
  RotateEntity(camera, -25, 0, 0);
  const Ref<TTerrain> terrain = CreateTerrain(64);
  for (int x = 0; x <= 64; ++x)
    for (int z = 0; z <= 64; ++z)
      ModifyTerrain(terrain, x, z, 0.15f + 0.12f * std::sin(0.2f * x) * std::cos(0.17f * z));
  PositionEntity(terrain, -32, 0, 32);
  EntityType(terrain, 2);
  for (int i = 0; i < 3; ++i) {
    const float x = -6.0f + 6.0f * i, z = 8.0f + 2.0f * i;
    const Ref<TMesh> cube = CreateCube();
    ScaleEntity(cube, 1.5f, 1.5f, 1.5f);
    PositionEntity(cube, x, TerrainY(terrain, x, 0, z) + 1, z);
    EntityType(cube, 3);
  }
  const Ref<TMesh> sphere = CreateSphere(12);
  EntityRadius(sphere, 1);
  EntityType(sphere, 1);
  PositionEntity(sphere, 0, TerrainY(terrain, 0, 0, -10) + 3, -10);
  ResetEntity(sphere);
  Collisions(1, 2, 2, 2);
  Collisions(1, 3, 2, 2);

  SlideRun run;
  for (int frame = 1; frame <= 400; ++frame) {
    if (frame >= 121 && frame <= 199) TurnEntity(sphere, 0, -1, 0);
    MoveEntity(sphere, 0, 0, 0.15f);
    TranslateEntity(sphere, 0, -0.1f, 0, 1);
    UpdateWorld(1);
    if (draw) RenderWorld();
    run.x = EntityX(sphere, 1), run.y = EntityY(sphere, 1), run.z = EntityZ(sphere, 1);
    const float clearance = run.y - TerrainY(terrain, run.x, 0, run.z);
    if (clearance < run.least_clearance) {
      run.least_clearance = clearance;
      run.frame_of_least = frame;
    }
  }
  ClearWorld(1, 1, 1);
  return run;
}

TEST_F(KindsProgramTest, ASphereSlidingAlongACubeStaysOnTheTerrainDrawnOrNot) {
  const SlideRun drawn = SlideAlongCubes(true);
  const SlideRun undrawn = SlideAlongCubes(false);
  for (const SlideRun& run : {drawn, undrawn})
    EXPECT_GE(run.least_clearance, 0.5f) << "at frame " << run.frame_of_least << ", ending at y " << run.y;
  EXPECT_FLOAT_EQ(drawn.x, undrawn.x);
  EXPECT_FLOAT_EQ(drawn.y, undrawn.y);
  EXPECT_FLOAT_EQ(drawn.z, undrawn.z);
  // It went past the cubes rather than being stopped in front of them.
  EXPECT_GT(drawn.x, 6.0f);
}


}  // namespace

namespace {

// A rigid body as the commands make it: four pivots (the centre and the tips
// of the box's x, y and z axes) moved by damped Newtonian actions, held by
// six distance constraints, colliding with the terrain. Dropped, it settles
// on three of its pivots (the upper tip touches nothing) and then stays put:
// a constraint's correction must not be undone by the pivot's next move.
TEST_F(KindsProgramTest, ARigidBodyOnItsPivotsSettlesAndStaysAtRest) {
  const Ref<TCamera> camera = CreateCamera();
  const Ref<TTerrain> terrain = CreateTerrain(32);
  for (int x = 0; x <= 32; ++x)
    for (int z = 0; z <= 32; ++z) ModifyTerrain(terrain, x, z, 0.1f);
  PositionEntity(terrain, -16, 0, 16);
  EntityType(terrain, 2);
  const Ref<TMesh> box = CreateCube();
  const float tips[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Ref<TPivot> p[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = CreatePivot();
    PositionEntity(p[i], tips[i][0], 6 + tips[i][1], tips[i][2]);
    EntityRadius(p[i], 1);
    EntityType(p[i], 1);
    ActionNewtonian(p[i], 0.9f);
  }
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) CreateConstraint(p[i], p[j], EntityDistance(p[i], p[j]));
  CreateRigidBody(box, p[0], p[1], p[2], p[3]);
  Collisions(1, 2, 2, 2);

  float rest[4][3] = {};
  float most_moved = 0.0f;
  for (int frame = 1; frame <= 1200; ++frame) {
    for (const Ref<TPivot>& pivot : p) TranslateEntity(pivot, 0, -0.01f, 0, 1);  // gravity
    UpdateWorld(1);
    RenderWorld();
    for (int i = 0; i < 4; ++i) {
      const float at[3] = {EntityX(p[i], 1), EntityY(p[i], 1), EntityZ(p[i], 1)};
      for (int k = 0; k < 3; ++k) {
        if (frame == 200) rest[i][k] = at[k];
        if (frame > 200) most_moved = std::fmax(most_moved, std::fabs(at[k] - rest[i][k]));
      }
    }
  }
  // It lies on the ground (3 units high) upright as it was made, and has not
  // moved in the last 1,000 frames.
  EXPECT_NEAR(EntityY(box, 1), 4.0f, 0.05f);
  EXPECT_NEAR(EntityY(p[2], 1) - EntityY(p[0], 1), 1.0f, 0.05f);
  EXPECT_LT(most_moved, 0.01f);
  ClearWorld(1, 1, 1);
}

}  // namespace
