// The full-screen quad shared by the shadow pass, stencil masks and
// post-processing, and the renderer-cache hand-over around it.
#include "engine/render/screen_quad.h"

#include <GL/glew.h>

#include "engine/core/global.h"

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
  if (Global::fx1 != 1) {
    Global::fx1 = 1;
    for (int l = 0; l < 8; ++l) glDisable(GL_LIGHT0 + l);
  }
  if (Global::fx2 != 0) {
    Global::fx2 = 0;
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
  }
}

void AlphaBlend() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Global::alpha_enable = 1;
  // Blend modes 0 and 1 both name this function.
  if (Global::blend_mode != 0) Global::blend_mode = 1;
}

void NoBlend() {
  if (Global::alpha_enable != 0) {
    glDisable(GL_BLEND);
    Global::alpha_enable = 0;
  }
}

}  // namespace screen_quad
