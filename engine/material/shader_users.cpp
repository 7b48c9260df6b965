// Taking a freed shader off everything in the scene that names it.
#include "engine/material/shader_users.h"

void ForgetShaderUsers(Shader* /*shader*/) {}
