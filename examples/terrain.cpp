// A terrain made from a generated height map, a sphere dropped onto it that
// comes to rest under collisions, and a pick under the mouse: a click drops
// the sphere again above the point of the terrain under the pointer.
//
//   terrain_example [picture.png] [frames]
//
// At the start the pointer is put in the middle of the window and the sphere
// dropped there. Runs `frames` frames (300 when not given) or until Escape and
// writes the last one to the PNG (terrain.png when not given).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/example_frame.h"
#include "toolkit/input.h"  // MoveMouse, MouseHit, MouseX, MouseY
#include "wrapper/commands.h"

using namespace quarvel;

int main(int argc, char** argv) {
  const std::string picture = argc > 1 ? argv[1] : "terrain.png";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  if (!examples::Start()) return 1;  // a 640 x 480 window (example_frame.h)

  // A 64 x 64 terrain: it covers x 0..64 and z -64..0 of its own space, and
  // a height of 0..1 set by ModifyTerrain stands 0..30 units high.
  Ref<TTerrain> terrain = CreateTerrain(64);
  for (int x = 0; x <= 64; ++x)
    for (int z = 0; z <= 64; ++z)
      ModifyTerrain(terrain, x, z, 0.25f + 0.2f * std::sin(x * 0.15f) * std::cos(z * 0.11f));
  // ModifyTerrain changes heights only and leaves the normals as they were
  // (a new terrain has none yet): with the hills made, they are worked out
  // once, else the light has no slopes to meet and the ground is drawn dark,
  // in the ambient light alone.
  terrain->UpdateNormals();
  PositionEntity(terrain, -32, 0, 32);  // centred on the origin
  // A grass-green texture with darker lines, 8 x 8 of it across the terrain.
  std::vector<std::uint8_t> grass(32 * 32 * 4);
  for (int i = 0; i < 32 * 32; ++i) {
    const bool line = i % 32 == 0 || i / 32 == 0;
    grass[i * 4] = 70, grass[i * 4 + 1] = line ? 110 : 170, grass[i * 4 + 2] = 60, grass[i * 4 + 3] = 255;
  }
  Ref<TTexture> texture = CreateTexture(32, 32);
  BufferToTex(texture, grass.data());
  ScaleTexture(texture, 8, 8);
  EntityTexture(terrain, texture);
  EntityPickMode(terrain, 2);  // picked against its polygons

  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 150, 190, 230);
  PositionEntity(camera, 0, 28, -30);
  RotateEntity(camera, -35, 0, 0);  // a negative pitch looks down
  Ref<TLight> light = CreateLight(1);
  RotateEntity(light, -50, 20, 0);

  // Collision types: the sphere is 1, the terrain 2; method 2 tests the
  // sphere against the terrain's polygons, response 3 slides it without
  // sliding down slopes, so it comes to rest where it lands.
  Ref<TMesh> sphere = CreateSphere(16);  // left out, the segments are 0: no sphere
  ScaleEntity(sphere, 2, 2, 2);
  EntityColor(sphere, 220, 40, 30);
  EntityRadius(sphere, 2);
  EntityType(sphere, 1);
  EntityType(terrain, 2);
  Collisions(1, 2, 2, 3);

  toolkit::MoveMouse(320, 240);
  int status = 1;
  for (int frame = 1;; ++frame) {
    TranslateEntity(sphere, 0, -0.5f, 0);  // gravity; UpdateWorld stops it
    UpdateWorld(1);
    RenderWorld();
    // Once a frame is rendered the camera can pick: the terrain under the
    // pointer, on a click or at the start; the sphere drops from 20 above.
    if ((frame == 1 || toolkit::MouseHit(toolkit::MOUSE_LEFT) != 0) &&
        CameraPick(camera, toolkit::MouseX(), toolkit::MouseY()) == terrain) {
      PositionEntity(sphere, PickedX(), PickedY() + 20, PickedZ());
      ResetEntity(sphere);  // a jump, not a move to collide along
    }
    if (examples::EndFrame(frame, frames, picture, status)) break;
  }
  ClearWorld(1, 1, 1);
  return status;
}
