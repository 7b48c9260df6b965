// Starting the wrapper: the module initialisers that an application runs
// before it touches the engine, and StartEngineGraphics, which starts the
// engine on a graphics context and binds the wrapper's globals to it.
#pragma once

// StartEngineGraphics saves the GL state on the attribute and matrix stacks
// (the 2D overlay's Begin2D takes it back); a program that ends without
// Begin2D takes it back with gl_seam::PopStateStacks.
#include "wrapper/gl/gl_seam.h"

namespace quarvel {

// The top module's start-up: the toolkit's JPEG and PNG image loaders, the
// wrapper module (with the DDS image loader), the stb_image loader, and the
// debug view's type (TDebug). The pixmap-loader chain then asks stb_image
// first, then the DDS, PNG and JPEG loaders. Runs once; later calls do
// nothing. Returns 0.
int InitEngineModule();

// The wrapper module's start-up: the DDS image loader, the wrapper lists and
// family maps, the desktop metrics of the hardware report and the mesh
// loaders. It binds nothing to the engine. Runs once; returns 0.
int InitWrapperModule();

// Starts the engine on a graphics context:
//   flags      the toolkit's buffer bits (2 back, 4 alpha, 8 depth, 16 stencil,
//              32 accumulation), or -1 for all of them (62), -2 for all but
//              the accumulation buffer (30);
//   depth      kept for modes 0 and 1 (0 there means the desktop's colour
//              depth), 0 for any other mode;
//   usecanvas  0 opens a graphics window of its own (kept in gfx_context);
//              non-zero draws on the context the caller made current.
// Binds the wrapper's globals, records size, depth, mode and rate, loads the
// GL entry points, sets the wrapper's and then the engine's GL start state,
// reads the hardware report, and sets the engine's buffer-object and
// anisotropy switches and gl_version from it.
// Returns 0; -1 (with one debug-log line, and no GL state set) when no
// window could be opened or the GL entry points could not be loaded.
int StartEngineGraphics(int width, int height, int depth, int mode, int rate, int flags,
                        int usecanvas);

// The buffer flags StartEngineGraphics uses for `flags`.
int StartFlags(int flags);
// The colour depth StartEngineGraphics records for (depth, mode).
int StartDepth(int depth, int mode, int desktop_depth);
// The leading decimal number of a GL version text, read in the C locale
// whatever the process locale is ("2.1.2 Mesa" gives 2.1); 0 for none.
float ParseGLVersion(const char* text);

}  // namespace quarvel
