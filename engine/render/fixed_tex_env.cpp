/*
 * Builds a texture layer's GL texture matrix, adding the inverse camera rotation for cube maps.
 */
#include "engine/render/fixed_tex_env.h"

#include <GL/glew.h>

#include "engine/material/texture.h"

void LoadTextureMatrix(const Texture& t, bool cube) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (t.u_pos != 0.0f || t.v_pos != 0.0f) glTranslatef(t.u_pos, t.v_pos, 0.0f);
  if (t.angle != 0.0f) glRotatef(t.angle, 0.0f, 0.0f, 1.0f);
  if (t.u_scale != 1.0f || t.v_scale != 1.0f) glScalef(t.u_scale, t.v_scale, 1.0f);
  if ((t.flags & TEX_SPHEREMAP) != 0) glScalef(1.0f, -1.0f, -1.0f);
  if (cube) {
    glScalef(1.0f, -1.0f, -1.0f);
    GLfloat mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    // In column-major order these columns are the rows of the modelview's upper 3x3 (its
    // transpose), with translation dropped.
    const GLfloat inv[16] = {mv[0], mv[4], mv[8], 0.0f, mv[1], mv[5], mv[9], 0.0f,
                             mv[2], mv[6], mv[10], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    glMultMatrixf(inv);
  }
  glMatrixMode(GL_MODELVIEW);
}
