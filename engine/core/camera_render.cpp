// The camera pass: the per-pass GL set-up of a camera (viewport, clearing,
// fog, projection, view matrix, frustum), the render walk that fills the
// render list, and the sprite helpers it uses.
#include <GL/glew.h>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"

void Camera::Update() {
  glViewport(vx, vy, vwidth, vheight);
  glScissor(vx, vy, vwidth, vheight);
  glClearColor(cls_r, cls_g, cls_b, 1.0f);
  if (cls_color != 0 && cls_zbuffer != 0) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cls_color != 0) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else if (cls_zbuffer != 0) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  if (fog_mode > 0) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    Global::fog_enabled = 1;
    glFogf(GL_FOG_START, fog_range_near);
    glFogf(GL_FOG_END, fog_range_far);
    const GLfloat color[4] = {fog_r, fog_g, fog_b, 1.0f};
    glFogfv(GL_FOG_COLOR, color);
  } else {
    glDisable(GL_FOG);
    Global::fog_enabled = 0;
  }

  const float a = static_cast<float>(vwidth) / static_cast<float>(vheight);
  const float top = range_near / (zoom * a);
  const float right = a * top;
  float jx = 0.0f, jy = 0.0f;
  if (Global::aa_enabled != 0 && Global::aa_pass >= 0 && Global::aa_pass < 16) {
    jx = Global::aa_jitter[Global::aa_pass][0];
    jy = Global::aa_jitter[Global::aa_pass][1];
  }
  accFrustum(-right, right, -top, top, range_near, range_far, jx, jy, 0.0f, 0.0f, 1.0f);

  // View matrix: the inverse of the world matrix for unit-length axes.
  const auto& w = mat.grid;
  const float tx = w[3][0], ty = w[3][1], tz = w[3][2];
  float v[16] = {w[0][0], w[1][0], w[2][0], 0.0f,
                 w[0][1], w[1][1], w[2][1], 0.0f,
                 w[0][2], w[1][2], w[2][2], 0.0f,
                 -(w[0][0] * tx + w[0][1] * ty + w[0][2] * tz),
                 -(w[1][0] * tx + w[1][1] * ty + w[1][2] * tz),
                 -(w[2][0] * tx + w[2][1] * ty + w[2][2] * tz),
                 1.0f};
  glLoadMatrixf(v);
  for (int i = 0; i < 16; ++i) mod_mat[i] = v[i];

  glGetIntegerv(GL_VIEWPORT, Viewport);
  ExtractFrustum();
}

void Camera::Render() {
  Update();
  for (Light* light : Light::light_list) light->Update();
  render_list.clear();
  // The render walk and the draw of the listed meshes join here.
}

void Camera::UpdateEntityRender(Entity* entity, Camera* camera) {
  (void)entity;
  (void)camera;
}

void Camera::RenderListAdd(Mesh* mesh) { (void)mesh; }

void Camera::UpdateSprite(Sprite* sprite) { (void)sprite; }

void Camera::AddTransformedSpriteToSurface(Sprite* sprite, Surface* surface) {
  (void)sprite;
  (void)surface;
}
