// Taking a freed shader off everything in the scene that names it: the
// surfaces (and animated surfaces) of every mesh in the entity list, and of
// the shared sprite mesh.
#include "engine/material/shader_users.h"

#include <list>

#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/release_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

void ClearSurfaces(const std::list<Surface*>& list, const Shader* shader) {
  for (Surface* s : list)
    if (s != nullptr && s->ShaderMat == shader) s->ShaderMat = nullptr;
}

void ClearMesh(const Mesh* mesh, const Shader* shader) {
  if (mesh == nullptr) return;
  ClearSurfaces(mesh->surf_list, shader);
  ClearSurfaces(mesh->anim_surf_list, shader);
}

}  // namespace

void ForgetShaderUsers(Shader* shader) {
  if (shader == nullptr) return;
  for (Entity* e : Entity::entity_list) ClearMesh(dynamic_cast<const Mesh*>(e), shader);
  ClearMesh(Global::sprite_mesh, shader);
  ShaderReleased(shader);
}
