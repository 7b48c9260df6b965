// An animated character read from a B3D file, with a camera placed to
// frame it, lit from the front.
//
//   character_example [model.b3d] [picture.png] [frames]
//
// The model defaults to Debian's minetest-data player, its skin to the PNG
// beside it. Runs `frames` frames (300 when not given) or until
// Escape and writes the last one to the PNG (character.png when not given).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "examples/example_frame.h"
#include "toolkit/runtime.h"  // SetDebugLogSink
#include "wrapper/commands.h"

using namespace quarvel;

int main(int argc, char** argv) {
  const std::string model_path =
      argc > 1 ? argv[1]
               : "/usr/share/games/minetest/games/minetest_game/mods/player_api/models/character.b3d";
  const std::string picture = argc > 2 ? argv[2] : "character.png";
  const int frames = argc > 3 ? std::atoi(argv[3]) : 300;

  // The engine's and the readers' messages go to the debug log, which
  // prints nothing until a sink is set.
  toolkit::SetDebugLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  if (!examples::Start()) return 1;  // a 640 x 480 window (example_frame.h)

  // LoadAnimMesh keeps the bones and keys; the extension picks the reader
  // and is compared as written (".b3d", not ".B3D").
  Ref<TMesh> model = LoadAnimMesh(model_path);
  if (model == nullptr) {
    std::fprintf(stderr, "%s could not be read\n", model_path.c_str());
    return 1;
  }
  // This model names no texture file: its skin is the PNG of the same name.
  // Flags 1 + 4: colour, masked (see-through texels are not drawn).
  Ref<TTexture> skin = LoadTexture(model_path.substr(0, model_path.rfind('.')) + ".png", 1 + 4);
  if (skin != nullptr) EntityTexture(model, skin);
  TurnEntity(model, 0, 180, 0);  // it faces +z: turned to face the camera
  // Mode 1 loops every key frame; speed 1 is one key frame per update.
  Animate(model, 1, 1.0f);

  // The model's size in its own space, its feet at y 0. The camera stands
  // in front of it, at -z, at the distance where it fills about 80 % of the
  // view: at zoom 1 the view spans 90 degrees across, so at distance d it
  // shows d on each side and d * 480 / 640 above and below the middle.
  const float width = MeshWidth(model), height = MeshHeight(model), depth = MeshDepth(model);
  const float fit = std::fmax(height, width * 480.0f / 640.0f) / 2.0f / 0.8f;
  const float distance = fit / (480.0f / 640.0f) + depth / 2.0f;
  Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 40, 60, 90);
  CameraRange(camera, 0.1f, distance * 4.0f);
  PositionEntity(camera, 0, height / 2.0f, -distance);

  // A light at the camera's place, pointing where it looks.
  CreateLight(1, camera);
  AmbientLight(90, 90, 90);

  int status = 1;
  for (int frame = 1;; ++frame) {
    UpdateWorld(1);  // advances the animation
    RenderWorld();
    if (examples::EndFrame(frame, frames, picture, status)) break;
  }
  ClearWorld(1, 1, 1);
  return status;
}
