/*
 * Puts the raw OpenGL calls the wrapper needs behind plain functions that take unsigned and int
 * values instead of GL types. It starts GLEW, saves and restores the fixed-function state around
 * 2D drawing, sets the 3D defaults, lights and fog, and creates, fills and reads textures. The
 * render-to-texture part builds EXT framebuffer objects with colour or depth targets, and
 * FinishTarget builds the mipmaps and unbinds the framebuffer. Every function acts on the current
 * context, and several leave a texture or framebuffer bound, so callers depend on the order in
 * which they call them.
 */
#include "wrapper/gl/gl_seam.h"

#include <GL/glew.h>

#include <cstdint>
#include <cstring>

#include "engine/api/binding.h"
#include "toolkit/draw2d.h"

namespace quarvel::gl_seam {

// The seam's own constants must equal the GL values, because the functions here hand the unsigned
// targets and formats they are given to GL unchanged.
static_assert(kTexture2D == GL_TEXTURE_2D && kTextureCubeMap == GL_TEXTURE_CUBE_MAP);
static_assert(kCubeMapPositiveX == GL_TEXTURE_CUBE_MAP_POSITIVE_X &&
              kCubeMapNegativeX == GL_TEXTURE_CUBE_MAP_NEGATIVE_X &&
              kCubeMapPositiveY == GL_TEXTURE_CUBE_MAP_POSITIVE_Y &&
              kCubeMapNegativeY == GL_TEXTURE_CUBE_MAP_NEGATIVE_Y &&
              kCubeMapPositiveZ == GL_TEXTURE_CUBE_MAP_POSITIVE_Z &&
              kCubeMapNegativeZ == GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
static_assert(kRGB == GL_RGB && kRGBA == GL_RGBA);

bool StartGLEW(std::string& error) {
  // Set before glewInit so that GLEW tries to load every entry point, including ones the driver
  // does not advertise.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  if (glew != GLEW_OK) {
    // GLEW's error text is copied into error, and the caller gets false.
    error = reinterpret_cast<const char*>(glewGetErrorString(glew));
    return false;
  }
  glGetError();  // GLEW may leave an error behind
  return true;
}

// A non-null version string is taken to mean that a context is current.
bool ContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

// ---- The saved 2D state ---------------------------------------------------------------

bool HasColorMatrix() {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (list == nullptr) return false;
  // A whole name of the blank-separated list, not a prefix of a longer one.
  static constexpr char kName[] = "GL_ARB_imaging";
  // n leaves out the terminating zero: 14 characters for this name.
  const std::size_t n = sizeof(kName) - 1;
  // Each search starts just past the previous hit; in "GL_ARB_imaging_x GL_ARB_imaging" the first
  // hit fails the end test and the second passes both tests.
  for (const char* p = std::strstr(list, kName); p != nullptr; p = std::strstr(p + n, kName)) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

void PushStateStacks() {
  // The caller's matrix mode is saved here and set again at the end, because pushing each stack
  // changes the mode.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glPushAttrib(0xFFFFF);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  // The colour matrix stack exists only with the imaging extension; PopStateStacks makes the same
  // test, so pushes and pops pair up.
  if (HasColorMatrix()) {
    glMatrixMode(GL_COLOR);
    glPushMatrix();
  }
  glMatrixMode(static_cast<GLenum>(mode));
}

void PopStateStacks() {
  glPopClientAttrib();
  glPopAttrib();
  // The matrix mode of the state just restored is kept.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // Pops the same stacks that PushStateStacks pushed, each one in its own mode.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  if (HasColorMatrix()) {
    glMatrixMode(GL_COLOR);
    glPopMatrix();
  }
  glMatrixMode(static_cast<GLenum>(mode));
}

// ---- The 3D state -----------------------------------------------------------------------

namespace {

void SetLightModelExtras() {
  // Specular light is added after texturing, and highlights are computed from the eye position
  // instead of a fixed viewing direction.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}

}  // namespace

void SetStartStateExtras() {
  // The depth buffer clears to 1.0, the far end of the default depth range.
  glClearDepth(1.0);
  glEnable(GL_BLEND);
  SetLightModelExtras();
}

void EnableStates() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);
  // Only the vertex and normal arrays are switched on; the other client arrays are left as they
  // are.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
}

void Restore3DState() {
  // Undoes the 2D state's texture enable and sets the 3D defaults again: depth passes on equal as
  // well as nearer, and the alpha test, which is not enabled here, would keep alpha 0.5 and up.
  glDisable(GL_TEXTURE_2D);
  SetLightModelExtras();
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
}

// ---- The 2D drawing state ------------------------------------------------------------------

void Set2DState(int width, int height) {
  int vx = 0, vy = 0, vw = 0, vh = 0;
  // The toolkit viewport is saved here and set back once the matrices are reset.
  toolkit::GetViewport(vx, vy, vw, vh);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // With top 0 and bottom at height, a point at y = 10 lands 10 pixels below the top edge.
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);  // y grows downwards
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  toolkit::SetViewport(vx, vy, vw, vh);
  GLint units = 1;
  // Each fixed-function texture unit has texturing and coordinate generation switched off, and
  // unit 0 is left active.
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
  // Only 2D texturing on unit 0 is switched back on, for the images drawn next.
  glEnable(GL_TEXTURE_2D);
}

void BeginText(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Saves the current colour, the enables and the blend state, so the single pop in EndText undoes
  // everything set here.
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glColor3ub(red, green, blue);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void EndText() { glPopAttrib(); }

// ---- Lights and fog --------------------------------------------------------------------

void GetLightParam(int light, unsigned param, float* values) {
  // light counts from GL_LIGHT0, so 2 means GL_LIGHT2; values must have room for as many floats as
  // param returns.
  glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(light), param, values);
}

void SetLightParam(int light, unsigned param, const float* values) {
  glLightfv(GL_LIGHT0 + static_cast<GLenum>(light), param, values);
}

void SetLinearFog(float near_distance, float far_distance, float red, float green, float blue) {
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, near_distance);
  glFogf(GL_FOG_END, far_distance);
  // The fog colour's alpha is fixed at 1.
  const GLfloat colour[4] = {red, green, blue, 1.0f};
  glFogfv(GL_FOG_COLOR, colour);
}

void DisableFog() { glDisable(GL_FOG); }

// ---- Textures -------------------------------------------------------------------------

unsigned NewTexture(unsigned target) {
  GLuint name = 0;
  glGenTextures(1, &name);
  // The new texture is left bound to target, so the uploads that follow go to it.
  glBindTexture(target, name);
  return name;
}

void BindTexture(unsigned target, unsigned name) { glBindTexture(target, name); }

void DeleteTexture(unsigned name) {
  const GLuint n = name;
  glDeleteTextures(1, &n);
}

void PlainUnpack() {
  // Rows are read tightly from the first pixel, with GL's default 4-byte alignment.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void UploadMipmapped(unsigned target, int w, int h, const void* rgba) {
  // The engine's upload, so that both layers make the same levels.
  qvUploadMipmappedRGBA(target, w, h, static_cast<const std::uint8_t*>(rgba));
}

void ReadTexture2D(unsigned format, void* pixels) {
  // The caller's pack alignment is saved and set back after the read.
  GLint pack = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  // Rows of three-byte pixels are packed: GL must not pad them.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads level 0 of the texture bound to GL_TEXTURE_2D, so pixels must hold width times height
  // pixels of format.
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_PACK_ALIGNMENT, pack);
}

void SetImageParameters(bool filtered, bool mipmapped) {
  // Both directions clamp to the edge, whatever the filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (filtered) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Filtered mipmaps blend between levels, while unfiltered ones take the nearest texel of the
    // nearest level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  }
}

// ---- Render to texture (EXT framebuffer objects) -------------------------------------------

void AllocateColorTexture(bool cube, int w, int h) {
  if (cube) {
    // Allocates level 0 of all six faces without data.
    for (GLenum face : {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                        GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                        GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y})
      glTexImage2D(face, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
}

unsigned NewFramebuffer() {
  GLuint name = 0;
  glGenFramebuffersEXT(1, &name);
  return name;
}

unsigned NewRenderbuffer() {
  GLuint name = 0;
  glGenRenderbuffersEXT(1, &name);
  return name;
}

void AttachColorTarget(unsigned framebuffer, unsigned face_target, unsigned name,
                       unsigned renderbuffer, int w, int h, bool packed) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  // With a face_target of 0, no colour texture is attached here.
  if (face_target != 0)
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, face_target, name, 0);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  // When packed, depth and stencil share one renderbuffer, which is attached as both; otherwise
  // the renderbuffer holds depth only.
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, packed ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT,
                           w, h);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                               renderbuffer);
  if (packed)
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 renderbuffer);
}

void AllocateDepthTexture(int w, int h) {
  // A 24-bit depth texture without data, attached by AttachDepthTarget in place of a colour
  // target.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_BYTE, nullptr);
}

void AttachDepthTarget(unsigned framebuffer, unsigned name) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
  // Depth only: the framebuffer object draws and reads no colour buffer
  // (its own state, so the window's buffers are untouched).
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
}

void CopyDepthToTexture(int screen_height, int w, int h) {
  // Window coordinates start at the bottom left, so y = screen_height - h takes the top w by h
  // region: for a 256-high copy on a 600-high screen, y is 344.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, screen_height - h, w, h, 0);
  // Mipmap generation is switched on after the copy, so only later changes to level 0 rebuild the
  // levels.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
}

void FinishTarget(unsigned target, unsigned name, bool unbind_renderbuffer) {
  glBindTexture(target, name);
  // The mipmaps are built from what was rendered, and then the window framebuffer is bound again.
  glGenerateMipmapEXT(target);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  if (unbind_renderbuffer) glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

// ---- Framebuffers ----------------------------------------------------------------------

unsigned FramebufferStatus(unsigned target) {
  // Without framebuffer objects there is no entry point to ask.
  return glCheckFramebufferStatusEXT != nullptr ? glCheckFramebufferStatusEXT(target) : 0;
}

}  // namespace quarvel::gl_seam
