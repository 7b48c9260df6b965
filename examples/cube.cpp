// A lit, textured cube turning in front of the camera, with a line of text
// drawn over the scene: start-up, a 3D scene, the 2D overlay, the frame loop
// and a screenshot.
//
//   cube_example [picture.png] [frames]
//
// Runs `frames` frames (300 when not given) or until Escape and writes the
// last one to the PNG (cube.png when not given).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/example_frame.h"  // Start, EndFrame
#include "wrapper/commands.h"          // the command set

using namespace quarvel;

int main(int argc, char** argv) {
  const std::string picture = argc > 1 ? argv[1] : "cube.png";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;

  if (!examples::Start()) return 1;  // a 640 x 480 window (example_frame.h)

  // The camera looks along +z from 4 units before the origin.
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 20, 24, 48);
  PositionEntity(camera, 0, 0, -4);

  // A directional light shines along its own +z: turned to point down
  // (a negative pitch) and a little to the right.
  Ref<TLight> light = CreateLight(1);
  RotateEntity(light, -40, -30, 0);
  AmbientLight(50, 50, 50);

  // A 64 x 64 orange-and-white checkerboard made in memory, RGBA bytes.
  const int size = 64;
  std::vector<std::uint8_t> pixels(size * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t white = ((x / 16) + (y / 16)) % 2 == 0 ? 255 : 0;
      std::uint8_t* p = &pixels[(y * size + x) * 4];
      p[0] = 255, p[1] = white | 140, p[2] = white, p[3] = 255;
    }
  }
  Ref<TTexture> texture = CreateTexture(size, size);
  BufferToTex(texture, pixels.data());

  // A cube of side 2 at the origin, textured on every face.
  Ref<TMesh> cube = CreateCube();
  EntityTexture(cube, texture);

  int status = 1;
  for (int frame = 1;; ++frame) {
    TurnEntity(cube, 0.6f, 1.0f, 0);
    UpdateWorld(1);  // 1 is the normal speed: left out it would be 0
    RenderWorld();

    // The overlay: Begin2D(1) sets up pixel coordinates from the top left.
    Begin2D(1);
    DebugText(10, 10, "Lumenbench: a lit, textured cube");
    End2D(1);

    // The back buffer holds the finished frame until the flip: the last
    // one is read back and saved before it.
    if (examples::EndFrame(frame, frames, picture, status)) break;
  }
  ClearWorld(1, 1, 1);
  return status;
}
