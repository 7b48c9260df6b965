#include "engine/core/gl_seam.h"

#include <GL/glew.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"

bool ContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

bool LoadEntryPoints() {
  // glGenBuffers and glUseProgram: the first entry points the draws go through.
  if (glGenBuffers != nullptr && glUseProgram != nullptr) return true;
  if (!ContextCurrent()) {
    LogError("Error: GL entry points not loaded: no GL context is current");
    return false;
  }
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  glGetError();  // GLEW may leave an error behind
  if (result != GLEW_OK) {
    LogError(std::string("Error: GL entry points not loaded: ") +
             reinterpret_cast<const char*>(glewGetErrorString(result)));
    return false;
  }
  return true;
}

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

// ---- Buffer objects -------------------------------------------------------

bool BuffersReady() {
  return glGenBuffers != nullptr && glBindBuffer != nullptr && glBufferData != nullptr &&
         glDeleteBuffers != nullptr && ContextCurrent();
}

void GenBuffers(int count, int* names) {
  std::vector<GLuint> made(static_cast<std::size_t>(count), 0);
  glGenBuffers(count, made.data());
  for (int i = 0; i < count; ++i) names[i] = static_cast<int>(made[static_cast<std::size_t>(i)]);
}

void UploadBuffer(BufferKind kind, int name, const void* data, std::size_t avail, std::size_t need) {
  const GLenum target = kind == BufferKind::kIndices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
  glBindBuffer(target, static_cast<GLuint>(name));
  if (avail >= need) {
    glBufferData(target, static_cast<GLsizeiptr>(need), need ? data : nullptr, GL_STATIC_DRAW);
    return;
  }
  std::vector<unsigned char> padded(need, 0);
  if (avail > 0) std::memcpy(padded.data(), data, avail);
  glBufferData(target, static_cast<GLsizeiptr>(need), padded.data(), GL_STATIC_DRAW);
}

void DeleteBuffers(int count, const int* names) {
  std::vector<GLuint> gone(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) gone[static_cast<std::size_t>(i)] = static_cast<GLuint>(names[i]);
  glDeleteBuffers(count, gone.data());
}

// ---- Fixed-function lights --------------------------------------------------

void SetUpFixedLight(int gl_light, int type) {
  if (!ContextCurrent()) return;
  const GLenum l = static_cast<GLenum>(gl_light);
  glEnable(l);
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(l, GL_SPECULAR, white);
  if (type > 1) glLightf(l, GL_CONSTANT_ATTENUATION, 0.0f);
  if (type == 3) glLightf(l, GL_SPOT_EXPONENT, 10.0f);
}

void SwitchOffFixedLight(int gl_light) { glDisable(static_cast<GLenum>(gl_light)); }
