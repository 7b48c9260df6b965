// How every example starts and ends its frames: a window with the engine on
// it, and the flip, with the last frame saved as a PNG before it.
#pragma once

#include <string>

#include "toolkit/draw2d.h"    // GrabPixmap
#include "toolkit/graphics.h"  // Flip
#include "toolkit/image_io.h"  // SavePixmapPNG
#include "toolkit/input.h"     // EnablePolledInput, KeyDown
#include "wrapper/startup.h"   // InitEngineModule, StartEngineGraphics

namespace examples {

constexpr int kWidth = 640, kHeight = 480;

// The wrapper's modules first, then the engine in a window of its own:
// mode 2 is a window (mode 0 would be full screen), flags -1 asks for every
// buffer, and the last 0 opens the window rather than drawing on a canvas
// the caller made. Then the keyboard and mouse are listened to.
inline bool Start() {
  quarvel::InitEngineModule();
  if (quarvel::StartEngineGraphics(kWidth, kHeight, 0, 2, 60, -1, 0) != 0) return false;
  toolkit::EnablePolledInput();
  return true;
}

// Ends a drawn frame: the flip, waiting for the screen's refresh. The last
// frame (number `frames`, or the one drawn while Escape is held) is read
// back first, while the back buffer still holds it, and saved as the PNG.
// True when the program should stop, with status 0 once the PNG is written.
inline bool EndFrame(int frame, int frames, const std::string& picture, int& status) {
  const bool last = frame >= frames || toolkit::KeyDown(toolkit::VK_ESCAPE) != 0;
  if (last) {
    toolkit::PixmapPtr shot = toolkit::GrabPixmap(0, 0, kWidth, kHeight);
    status = shot != nullptr && toolkit::SavePixmapPNG(*shot, picture, 6) ? 0 : 1;
  }
  toolkit::Flip(1);
  return last;
}

}  // namespace examples
