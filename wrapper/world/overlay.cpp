#include "wrapper/world/overlay.h"

#include <GL/glew.h>

#include <cstdint>
#include <initializer_list>

#include "toolkit/draw2d.h"
#include "wrapper/scene/camera.h"
#include "wrapper/world/world.h"

namespace quarvel {

namespace {

int EngineInt(const std::int32_t* value) { return value != nullptr ? *value : 0; }

}  // namespace

void TKesto2D::Begin2D(int mode) {
  if (mode != 0 && mode != 1) return;
  // The attributes first, then the matrices they were saved with.
  TGlobal::PopStateStacks();
  if (mode == 0) return;

  int vx = 0, vy = 0, vw = 0, vh = 0;
  toolkit::GetViewport(vx, vy, vw, vh);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  const int width = EngineInt(TGlobal::width);
  const int height = EngineInt(TGlobal::height);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);  // y grows downwards
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  toolkit::SetViewport(vx, vy, vw, vh);
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
  }
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  glEnable(GL_TEXTURE_2D);
}

void TKesto2D::End2D(int mode) {
  if (mode != 0 && mode != 1) return;
  TGlobal::PushStateStacks();

  TGlobal::EnableStates();
  glDisable(GL_TEXTURE_2D);
  // The renderer's state caches no longer match GL (2D drawing leaves
  // blending on, lighting was switched back on): "unknown" makes the next
  // draw set every one of those states afresh.
  for (std::int32_t* cache : {TGlobal::alpha_enable, TGlobal::blend_mode, TGlobal::fx1,
                              TGlobal::fx2}) {
    if (cache != nullptr) *cache = -1;
  }

  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);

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
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  glDisable(GL_LIGHTING);
  glColor3ub(debug_text_color[0], debug_text_color[1], debug_text_color[2]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  toolkit::DrawText(text, x, y);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  return 0;
}

int DebugTextColor(int red, int green, int blue) {
  debug_text_color[0] = static_cast<std::uint8_t>(red & 0xFF);
  debug_text_color[1] = static_cast<std::uint8_t>(green & 0xFF);
  debug_text_color[2] = static_cast<std::uint8_t>(blue & 0xFF);
  return 0;
}

}  // namespace quarvel
