// The engine's one seam in front of OpenGL: whether a context is current,
// and the facts and objects that belong to the context in use.
// Everything that may run with no context (creating, editing, copying and
// freeing objects) asks here before it touches GL.
#pragma once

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

GLContextState& ContextState();
// Back to the state of a context the engine has not used yet.
void ResetContextState();

// The context's limits, read once per context. Before a context exists the
// unit limits answer 0 and are read again next time.
float MaxAnisotropy();
int ImageUnits();
int CoordUnits();
int FixedUnits();
