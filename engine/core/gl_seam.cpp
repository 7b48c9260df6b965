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

namespace {

// The source span [first, end) that destination index i of `to` covers in a
// side of `from` pixels (to = max(1, from / 2)): two pixels, one where the
// side is 1, three for the last index of an odd side.
struct Span {
  int first, end;
};
Span HalfSpan(int i, int from, int to) {
  return {static_cast<int>(static_cast<long long>(i) * from / to),
          static_cast<int>(static_cast<long long>(i + 1) * from / to)};
}

// The next mip level of a w x h RGBA image into `out` (nw x nh): the mean of
// each block, truncated for a pair and rounded otherwise, which gives the
// very levels images of power-of-two sides have always had here.
void HalveRGBA(const unsigned char* in, int w, int h, unsigned char* out, int nw, int nh) {
  std::vector<Span> cols(static_cast<std::size_t>(nw));
  for (int x = 0; x < nw; ++x) cols[static_cast<std::size_t>(x)] = HalfSpan(x, w, nw);
  const std::size_t pitch = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < nh; ++y) {
    const Span rows = HalfSpan(y, h, nh);
    unsigned char* px = out + static_cast<std::size_t>(y) * nw * 4;
    for (const Span& c : cols) {
      if (rows.end - rows.first == 2 && c.end - c.first == 2) {
        // The usual block, 2 x 2, spelt out.
        const unsigned char* a = in + static_cast<std::size_t>(rows.first) * pitch +
                                 static_cast<std::size_t>(c.first) * 4;
        const unsigned char* b = a + pitch;
        for (int ch = 0; ch < 4; ++ch)
          px[ch] = static_cast<unsigned char>((a[ch] + a[ch + 4] + b[ch] + b[ch + 4] + 2) >> 2);
        px += 4;
        continue;
      }
      unsigned sum[4] = {0, 0, 0, 0};
      const std::size_t first = static_cast<std::size_t>(c.first) * 4;
      const std::size_t bytes = static_cast<std::size_t>(c.end - c.first) * 4;
      for (int sy = rows.first; sy < rows.end; ++sy) {
        const unsigned char* p = in + static_cast<std::size_t>(sy) * pitch + first;
        for (std::size_t k = 0; k < bytes; k += 4)
          for (int ch = 0; ch < 4; ++ch) sum[ch] += p[k + ch];
      }
      const unsigned n = static_cast<unsigned>((rows.end - rows.first) * (c.end - c.first));
      const unsigned half = n == 2 ? 0 : n / 2;
      for (int ch = 0; ch < 4; ++ch) px[ch] = static_cast<unsigned char>((sum[ch] + half) / n);
      px += 4;
    }
  }
}

}  // namespace

void UploadMipmappedRGBA(unsigned target, int w, int h, const unsigned char* rgba) {
  if (rgba == nullptr || w < 1 || h < 1) return;
  // Packed rows, whatever the caller left set; put back at the end.
  GLint unpack[4] = {};
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack[0]);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack[1]);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpack[2]);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpack[3]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);

  // An image wider or taller than GL takes is halved until it fits, and
  // its first level that fits becomes level 0.
  const GLenum image = static_cast<GLenum>(target);
  GLint max_side = 0;
  glGetIntegerv(image == GL_TEXTURE_2D ? GL_MAX_TEXTURE_SIZE : GL_MAX_CUBE_MAP_TEXTURE_SIZE, &max_side);
  std::vector<unsigned char> above, level;
  const unsigned char* src = rgba;
  for (int n = 0;;) {
    if (max_side <= 0 || (w <= max_side && h <= max_side))
      glTexImage2D(image, n++, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, src);
    if (w == 1 && h == 1) break;
    const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    level.resize(static_cast<std::size_t>(nw) * nh * 4);
    HalveRGBA(src, w, h, level.data(), nw, nh);
    above.swap(level);
    src = above.data();
    w = nw;
    h = nh;
  }

  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack[0]);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack[1]);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, unpack[2]);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpack[3]);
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
