#include "engine/core/gl_seam.h"

#include <GL/glew.h>

bool ContextCurrent() { return glGetString(GL_VERSION) != nullptr; }
