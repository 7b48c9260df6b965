// Light::Update, the per-pass GL update of a light: each pass hands the
// lights the GL lights in turn and sends each its position and settings.
#include <GL/glew.h>

#include <iterator>

#include "engine/core/light.h"

namespace {

constexpr int kGLLights = static_cast<int>(std::size(Light::gl_light));

}  // namespace

void Light::Update() {
  int k = light_no;
  light_no += 1;
  if (light_no > no_lights) {
    light_no = 1;
    k = 0;
  }
  if (k < 0 || k >= kGLLights) k = 0;
  pass_slot = k;
  const GLenum l = static_cast<GLenum>(gl_light[k]);

  if (hide == 1) {
    glDisable(l);
    return;
  }
  glEnable(l);
  glPushMatrix();
  glMultMatrixf(&mat.grid[0][0]);

  const GLfloat direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const GLfloat origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glLightfv(l, GL_POSITION, light_type <= 1 ? direction : origin);

  const GLfloat diffuse[4] = {red, green, blue, 1.0f};
  glLightfv(l, GL_DIFFUSE, diffuse);
  // The settings made at creation go with the light to whichever GL light
  // this pass gave it.
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(l, GL_SPECULAR, white);

  if (light_type > 1) {
    glLightf(l, GL_CONSTANT_ATTENUATION, 0.0f);
    glLightf(l, GL_LINEAR_ATTENUATION, Range);
  }
  if (light_type == 3) {
    const GLfloat axis[3] = {0.0f, 0.0f, -1.0f};
    glLightfv(l, GL_SPOT_DIRECTION, axis);
    glLightf(l, GL_SPOT_CUTOFF, outer_ang);
    glLightf(l, GL_SPOT_EXPONENT, 10.0f);
  } else {
    // No cone left over from a spot that used this GL light before.
    glLightf(l, GL_SPOT_CUTOFF, 180.0f);
  }
  glPopMatrix();
}
