// The engine's one seam in front of OpenGL: whether a context is current.
// Everything that may run with no context (creating, editing, copying and
// freeing objects) asks here before it touches GL.
#pragma once

// True when a GL context is current on this thread. Asks GL itself, so it
// holds whatever made the context (GLX or EGL): with no context current the
// GL library answers no version string.
bool ContextCurrent();
