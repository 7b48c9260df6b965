// Set-up shared by the wrapper's GL tests: the engine's graphics started
// once a program on the harness's window, and the wrapper's texture modules
// with them.
#pragma once

#include "engine/api/quarvel.h"
#include "tests/support/gl_harness.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"
#include "wrapper/startup.h"
#include "wrapper/world/world.h"

namespace gltest {

// Starts the engine's graphics on the harness's window the first time it
// is called in a program (the window and its context stay for the whole
// program). Answers whether this call started them, so a fixture starts
// the modules it needs once as well.
inline bool StartEngineGraphicsOnce() {
  static bool started = false;
  if (started) return false;
  qvStartEngineGraphics(kWidth, kHeight, 0, 2, 60);
  started = true;
  return true;
}

// The engine's graphics with the wrapper's globals, its texture globals,
// the pixmap loader list and the wrapper module, started once.
inline void StartWrapperTextures() {
  if (!StartEngineGraphicsOnce()) return;
  quarvel::TGlobal::InitGlobals();
  quarvel::TTexture::InitGlobals();
  quarvel::InitPixmapLoaderModule();
  quarvel::InitWrapperModule();
}

}  // namespace gltest
