#include "toolkit/draw2d.h"    // GrabPixmap
#include "toolkit/graphics.h"  // Flip
#include "toolkit/image_io.h"  // SavePixmapPNG
#include "wrapper/commands.h"
#include "wrapper/startup.h"

using namespace quarvel;

int main() {
  InitEngineModule();  // once, first
  if (StartEngineGraphics(640, 480, 0, 2, 60, -1, 0) != 0) return 1;  // a window
  Ref<TCamera> camera = CreateCamera();
  PositionEntity(camera, 0, 2.5f, -5);  // cameras look along +z
  RotateEntity(camera, -25, 0, 0);      // a negative pitch looks down
  Ref<TLight> light = CreateLight(1);   // it shines along its own +z:
  RotateEntity(light, -50, -30, 0);     // down onto the cube, from the left
  AmbientLight(40, 40, 40);             // dim where the light does not reach
  Ref<TMesh> cube = CreateCube();
  for (int frame = 1; frame <= 100; ++frame) {
    TurnEntity(cube, 0, 0.5f, 0);
    UpdateWorld(1);
    RenderWorld();
    if (frame == 100)  // before the flip, the back buffer holds the frame
      if (toolkit::PixmapPtr shot = toolkit::GrabPixmap(0, 0, 640, 480))
        toolkit::SavePixmapPNG(*shot, "shot.png", 6);
    toolkit::Flip(1);
  }
  ClearWorld(1, 1, 1);
}
