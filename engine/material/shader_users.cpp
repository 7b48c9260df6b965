// Taking a freed shader off everything that names it: the slots of surfaces
// and terrains are found through their index, whatever holds them (a mesh
// in the scene or outside it, the shared sprite mesh, a terrain); what
// stands above hears the news (post-processing passes).
#include "engine/material/shader_users.h"

#include "engine/core/release_entries.h"
#include "engine/core/shader_slot.h"

void ForgetShaderUsers(Shader* shader) {
  if (shader == nullptr) return;
  ShaderSlot::ClearAll(shader);
  ShaderReleased(shader);
}
