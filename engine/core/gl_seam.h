// The engine's one seam in front of OpenGL: whether a context is current,
// and the facts and objects that belong to the context in use.
// Everything that may run with no context (creating, editing, copying and
// freeing objects) asks here before it touches GL.
#pragma once

#include <cstddef>

// True when a GL context is current on this thread. Asks GL itself, so it
// holds whatever made the context (GLX or EGL): with no context current the
// GL library answers no version string.
bool ContextCurrent();

// What the engine keeps about the GL context it draws with: limits read on
// first use and the program it left current. GraphicsInit forgets it all, so
// that a second window starts clean.
struct GLContextState {
  float max_anisotropy = -1.0f;  // largest anisotropy level; < 0 not read yet
  int image_units = -1;          // texture units a program can sample; < 0 not read yet
  int coord_units = -1;          // units with texture-coordinate arrays and matrices
  int fixed_units = -1;          // units with fixed-function enables and environments
  unsigned int ambient_program = 0;  // the program the ambient shader last made current
};

// Loads the GL entry points beyond GL 1.1 (buffers, shaders, framebuffers)
// for the current context when they are not loaded yet; loaded once, they
// serve every later context. False, with an error line, when no context is
// current or the loading fails. A program that made its context itself
// needs nothing more: the flat start command calls this.
bool LoadEntryPoints();

GLContextState& ContextState();
// Back to the state of a context the engine has not used yet.
void ResetContextState();

// The context's limits, read once per context. Before a context exists the
// unit limits answer 0 and are read again next time.
float MaxAnisotropy();
int ImageUnits();
int CoordUnits();
int FixedUnits();

// ---- Buffer objects (the vertex and index buffers of surfaces) ----------

// True when a context is current and the buffer-object entry points are
// loaded.
bool BuffersReady();
// Makes `count` new buffer names into `names`.
void GenBuffers(int count, int* names);
// Which binding a buffer is sent through.
enum class BufferKind { kVertices, kIndices };
// Sends `need` bytes of `data` to buffer `name`; when the array holds fewer
// bytes than that (`avail`), the rest is sent as zeros, so a draw never
// reads past the data. Leaves the buffer bound.
void UploadBuffer(BufferKind kind, int name, const void* data, std::size_t avail, std::size_t need);
// Deletes `count` buffers by name.
void DeleteBuffers(int count, const int* names);

// ---- Texture images ----------------------------------------------------------

// Specifies `target` of the bound texture (GL_TEXTURE_2D or one cube face)
// from w x h RGBA bytes in packed rows, at that very size, whether or not its
// sides are powers of two, with every smaller mip level down to 1 x 1 (GL
// takes textures of any size since 2.0; nothing is scaled). Each level halves
// the one above it, rounding down, and each of its pixels is the mean of a
// 2 x 2 block there (2 x 1 or 1 x 2 where a side is already 1; an odd last
// row or column joins the block beside it). An image with a side past GL's
// largest texture is halved so until it fits, and the first level that fits
// is level 0. The pixel-store state for unpacking is left as it was.
// Nothing for a side below 1 or no pixels.
void UploadMipmappedRGBA(unsigned target, int w, int h, const unsigned char* rgba);

// ---- Fixed-function lights ------------------------------------------------

// Switches on GL light `gl_light` (GL_LIGHT0 + i) and gives it the settings
// that do not change from pass to pass: white specular, no constant
// attenuation for positioned lights (type > 1), the spot exponent for spots
// (type 3). Nothing without a context.
void SetUpFixedLight(int gl_light, int type);
// Switches GL light `gl_light` off.
void SwitchOffFixedLight(int gl_light);
