#include "wrapper/world/overlay.h"

#include <cstdint>
#include <initializer_list>

#include "toolkit/draw2d.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/scene/camera.h"
#include "wrapper/world/world.h"

namespace quarvel {

namespace {

int EngineInt(const std::int32_t* value) { return value != nullptr ? *value : 0; }

}  // namespace

void TKesto2D::Begin2D(int mode) {
  if (mode != 0 && mode != 1) return;
  // The attributes first, then the matrices they were saved with.
  gl_seam::PopStateStacks();
  if (mode == 0) return;
  gl_seam::Set2DState(EngineInt(TGlobal::width), EngineInt(TGlobal::height));
}

void TKesto2D::End2D(int mode) {
  if (mode != 0 && mode != 1) return;
  gl_seam::PushStateStacks();
  gl_seam::EnableStates();
  gl_seam::Restore3DState();
  // The renderer's state caches no longer match GL (2D drawing leaves
  // blending on, lighting was switched back on): "unknown" makes the next
  // draw set every one of those states afresh.
  for (std::int32_t* cache : {TGlobal::alpha_enable, TGlobal::blend_mode, TGlobal::fx1,
                              TGlobal::fx2}) {
    if (cache != nullptr) *cache = -1;
  }

  // The fog of the camera in use, while that camera is still bound and listed.
  const Ref<TCamera>& camera = TGlobal::camera_in_use();
  if (camera != nullptr && camera->camera() != nullptr &&
      TCamera::camera_list().Contains(camera.get())) {
    camera->UpdateFog();
  }
}

float TUtility::UpdateValue(float current, float target, float rate) {
  return current + (target - current) * rate;
}

int Begin2D(int mode) {
  TKesto2D::Begin2D(mode);
  return 0;
}

int End2D(int mode) {
  TKesto2D::End2D(mode);
  return 0;
}

int DebugText(int x, int y, const std::string& text) {
  // Everything the text is drawn in goes back as it was: inside a 2D block
  // the drawing after it keeps the 2D state (unlit, blended, textured), and
  // outside one the renderer's state caches still describe GL.
  gl_seam::BeginText(debug_text_color[0], debug_text_color[1], debug_text_color[2]);
  toolkit::DrawText(text, x, y);
  gl_seam::EndText();
  return 0;
}

int DebugTextColor(int red, int green, int blue) {
  debug_text_color[0] = static_cast<std::uint8_t>(red & 0xFF);
  debug_text_color[1] = static_cast<std::uint8_t>(green & 0xFF);
  debug_text_color[2] = static_cast<std::uint8_t>(blue & 0xFF);
  return 0;
}

}  // namespace quarvel
