// The release entries that core, geometry and material call when an object
// goes away: each passes the news to every subsystem that can still name it
// (terrains name cameras and shaders, octrees meshes).
#include "engine/core/release_entries.h"

#include "engine/collision/collision_data.h"
#include "engine/render/post_fx.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/render/world_clear.h"
#include "engine/special/particle_emitter.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"

void EntityReleased(Entity* entity) {
  CollisionForgetEntity(entity);
  // Stencil masks hold meshes out of the tree (and those meshes their parents).
  Stencil::ForgetEntity(entity);
  // A particle leaves its emitter, a template every emitter copying it.
  ParticleEmitter::ForgetEntity(entity);
  if (world_clear::unfreed != nullptr) world_clear::unfreed->erase(entity);
}

void EntityFreeingDone() { CollisionForgetFreedEntities(); }

void CameraReleased(Camera* camera) {
  PostFX::ForgetCamera(camera);
  Terrain::ForgetCamera(camera);
}

void MeshReleased(Mesh* mesh) {
  ShadowObject::ForgetMesh(mesh);
  OcTree::ForgetMesh(mesh);
}

void ShaderReleased(Shader* shader) {
  PostFX::ForgetShader(shader);
  Terrain::ForgetShader(shader);
}
