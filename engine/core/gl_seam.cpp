#include "engine/core/gl_seam.h"

#include <GL/glew.h>

bool ContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

GLContextState& ContextState() {
  static GLContextState state;
  return state;
}

void ResetContextState() { ContextState() = GLContextState(); }

float MaxAnisotropy() {
  GLContextState& c = ContextState();
  if (c.max_anisotropy < 0.0f) {
    GLfloat v = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    glGetError();  // without the extension the query fails and v stays 1
    c.max_anisotropy = v;
  }
  return c.max_anisotropy;
}

namespace {

void ReadUnits() {
  GLContextState& c = ContextState();
  if (c.image_units > 0) return;
  GLint v = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &v);
  const int image = v;
  v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_COORDS, &v);
  const int coords = v;
  v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &v);
  const int fixed = v;
  // Before a context exists every query answers 0: nothing is kept.
  if (image <= 0) return;
  c.image_units = image;
  c.coord_units = coords;
  c.fixed_units = fixed;
}

}  // namespace

int ImageUnits() {
  ReadUnits();
  return ContextState().image_units > 0 ? ContextState().image_units : 0;
}

int CoordUnits() {
  ReadUnits();
  return ContextState().image_units > 0 ? ContextState().coord_units : 0;
}

int FixedUnits() {
  ReadUnits();
  return ContextState().image_units > 0 ? ContextState().fixed_units : 0;
}
