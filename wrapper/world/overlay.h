// The 2D overlay: switching the GL state between the engine's 3D state and
// the toolkit's 2D state, the wrapper's own debug text, and TUtility.
//
// The toolkit's 2D state lives on the GL attribute and matrix stacks while
// the scene renders: the wrapper's GL start pushed it before setting the 3D
// state. Begin2D pops it back for 2D drawing and End2D pushes it again and
// restores the 3D state, so outside a Begin2D/End2D pair the stacks hold
// exactly one saved 2D state. Callers pair the two, once per frame, with no
// 3D rendering in between; an unpaired call unbalances the GL stacks (GL
// errors, no crash).
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

class TKesto2D {
 public:
  TKesto2D() = delete;

  // Mode 0: restores the saved 2D state. Mode 1: the same, then the 2D
  // drawing set-up: lighting, depth test, scissor test, fog and culling off,
  // y-down orthographic projection over the engine's width and height,
  // identity model-view and texture matrices, texturing off on every unit
  // but 2D texturing on unit 0. Other modes do nothing.
  static void Begin2D(int mode);
  // Modes 0 and 1: saves the 2D state again and restores the 3D state (and
  // the fog of the camera in use). Other modes do nothing.
  static void End2D(int mode);
};

class TUtility {
 public:
  TUtility() = delete;
  // current + (target - current) * rate.
  static float UpdateValue(float current, float target, float rate);
};

// The colour of DebugText.
inline std::uint8_t debug_text_color[3] = {255, 255, 255};

int Begin2D(int mode);
int End2D(int mode);
// Draws text with its top-left corner at pixel (x, y) in debug_text_color,
// alpha-blended, with the toolkit's text drawing, and leaves the GL state
// (lighting, blending, colour, texture units) as it found it; 0.
int DebugText(int x, int y, const std::string& text);
// Stores the low byte of each value in debug_text_color; 0.
int DebugTextColor(int red, int green, int blue);

}  // namespace quarvel
