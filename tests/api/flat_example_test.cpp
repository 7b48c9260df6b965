// A first Quarvel program, written with nothing but the flat commands of
// engine/api/quarvel.h: a camera, a light, a textured cube, a sphere drawn by
// a GLSL shader and a sprite, rendered for a few frames into a window, and
// the picture checked pixel by pixel.
#include <vector>

#include "engine/api/quarvel.h"
#include "tests/support/gl_harness.h"

namespace {

// GLSL for the sphere: plain transform, one colour from a uniform.
const char* kVertexSource =
    "void main() { gl_Position = ftransform(); }\n";
const char* kFragmentSource =
    "uniform vec3 tint;\n"
    "void main() { gl_FragColor = vec4(tint, 1.0); }\n";

// The window pixel at an entity's position, found by projecting it.
gltest::Rgba PixelOf(Camera* camera, Entity* entity) {
  qvCameraProject(camera, qvEntityX(entity, 1), qvEntityY(entity, 1), qvEntityZ(entity, 1));
  return gltest::ReadPixelTop(static_cast<int>(qvProjectedX()),
                              static_cast<int>(qvProjectedY()));
}

TEST(FlatExample, CameraLightCubeSphereAndSprite) {
  ASSERT_TRUE(gltest::EnsureContext());

  // Start the engine once a GL context is current.
  qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 32, 0, 60);

  // A camera at the origin looking down +z, clearing to dark blue.
  Camera* camera = qvCreateCamera(nullptr);
  qvCameraClsColor(camera, 0, 0, 64);
  qvCameraRange(camera, 0.5f, 100.0f);

  // A white directional light shining along +z, toward what the camera sees.
  Light* light = qvCreateLight(1, nullptr);
  qvLightColor(light, 255, 255, 255);
  qvAmbientLight(0, 0, 0);

  // A 4 x 4 orange texture filled from memory, on a cube to the left.
  Texture* orange = qvCreateTexture(4, 4, 1, 1);
  std::vector<unsigned char> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 255;
    pixels[i + 1] = 128;
    pixels[i + 2] = 0;
    pixels[i + 3] = 255;
  }
  qvBufferToTex(orange, pixels.data(), 0);
  Mesh* cube = qvCreateCube(nullptr);
  qvEntityTexture(cube, orange, 0, 0);
  qvPositionEntity(cube, -2.5f, 0, 8, 0);

  // A sphere to the right, drawn by a shader whose colour comes from a
  // uniform the shader reads at every draw.
  Shader* shader = qvCreateShader("tinted", kVertexSource, kFragmentSource);
  float tint[3] = {0.0f, 1.0f, 0.0f};
  qvUseFloat3(shader, "tint", &tint[0], &tint[1], &tint[2]);
  Mesh* sphere = qvCreateSphere(16, nullptr);
  qvShadeEntity(sphere, shader);
  qvPositionEntity(sphere, 2.5f, 0, 8, 0);

  // A magenta sprite above the middle.
  Sprite* sprite = qvCreateSprite(nullptr);
  qvEntityColor(sprite, 255, 0, 255);
  qvPositionEntity(sprite, 0, 2.5f, 8, 0);

  // A few frames: the cube turns, the sphere's colour goes from green to cyan.
  for (int frame = 0; frame < 4; ++frame) {
    qvTurnEntity(cube, 0, 10, 0, 0);
    tint[2] = frame / 3.0f;
    qvRenderWorld();
    if (frame < 3) gltest::SwapBuffers();
  }

  // The last frame, read back before it is shown.
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(4, 4), 0, 0, 64, 2);   // background
  EXPECT_PIXEL_NEAR(PixelOf(camera, sphere), 0, 255, 255, 2);   // shader, last tint
  EXPECT_PIXEL_NEAR(PixelOf(camera, sprite), 255, 0, 255, 2);   // full-bright sprite
  const gltest::Rgba lit = PixelOf(camera, cube);               // lit orange texture
  EXPECT_GT(lit.r, 150);
  EXPECT_NEAR(lit.g * 2, lit.r, 12);
  EXPECT_LE(lit.b, 4);
  EXPECT_EQ(qvCountRenderedSurfaces(), 3);
  gltest::SaveFrameIfFailed();

  // Free everything: entities, brushes and loaded textures, then what was
  // made by hand.
  qvClearWorld(1, 1, 1);
  qvFreeTexture(orange);
  qvFreeShader(shader);
}

}  // namespace
