// One frame of a red cube lit from the front: exits 0 when the middle of
// the frame shows it, 1 (with a line saying why) otherwise.
#include <cstdint>
#include <cstdio>

#include "toolkit/draw2d.h"
#include "toolkit/graphics.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

using namespace quarvel;

int main() {
  InitEngineModule();
  if (StartEngineGraphics(160, 120, 0, 2, 60, -1, 0) != 0) {
    std::fprintf(stderr, "the engine did not start\n");
    return 1;
  }
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 255);
  PositionEntity(camera, 0, 0, -4);
  CreateLight(1);
  Ref<TMesh> cube = CreateCube();
  EntityColor(cube, 255, 0, 0);
  RenderWorld();
  toolkit::PixmapPtr frame = toolkit::GrabPixmap(0, 0, 160, 120);
  toolkit::Flip(0);
  const std::uint32_t middle = frame != nullptr ? frame->ReadPixel(80, 60) : 0;
  ClearWorld(1, 1, 1);
  const int red = (middle >> 16) & 255, blue = middle & 255;
  if (red < 128 || blue > 64) {
    std::fprintf(stderr, "the middle of the frame is %06x, not the red cube\n", middle & 0xffffffu);
    return 1;
  }
  return 0;
}
