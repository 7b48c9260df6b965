// The full-screen quad shared by the shadow pass, stencil masks and
// post-processing, and the renderer-cache hand-over around it.
#include "engine/render/screen_quad.h"

#include <GL/glew.h>

#include "engine/core/global.h"
#include "engine/render/draw_state.h"

namespace screen_quad {

namespace {

// Corners in a 0-to-1 space with y growing downward, and the texture
// coordinates that show a framebuffer image the right way up.
constexpr GLfloat kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
constexpr GLfloat kTexCoords[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
constexpr GLfloat kNormals[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};

}  // namespace

void Begin() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, 1.0, 1.0, 0.0, 0.0, 1.0);
}

void End() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void PointArrays(bool tex_coords) {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexPointer(2, GL_FLOAT, 0, kCorners);
  glNormalPointer(GL_FLOAT, 0, kNormals);
  if (tex_coords) {
    glClientActiveTexture(GL_TEXTURE0);
    glTexCoordPointer(2, GL_FLOAT, 0, kTexCoords);
  }
}

void Draw() { glDrawArrays(GL_TRIANGLE_FAN, 0, 4); }

void FullBright() {
  draw_state::SetFullBright(true);
  draw_state::SetVertexColors(false);
}

void AlphaBlend() {
  draw_state::SetAlphaEnable(true);
  // Blend modes 0 and 1 both name this function.
  draw_state::SetBlend(Global::blend_mode == 0 ? 0 : 1);
}

void NoBlend() { draw_state::SetAlphaEnable(false); }

}  // namespace screen_quad
