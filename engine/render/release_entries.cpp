// The release news that core, geometry and material send when an object goes
// away: each piece is passed to every subsystem that can still name the
// object, in the order written here (terrains name cameras, passes shaders,
// octrees meshes, voxel sprites textures).
#include "engine/render/release_entries.h"

#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/release_entries.h"
#include "engine/render/post_fx.h"
#include "engine/render/render_list.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/render/world_clear.h"
#include "engine/special/octree.h"
#include "engine/special/particle_emitter.h"
#include "engine/special/terrain.h"
#include "engine/special/voxel_sprite.h"

namespace {

void ForgetEntity(Entity* entity) {
  CollisionForgetEntity(entity);
  // Stencil masks hold meshes out of the tree (and those meshes their parents).
  Stencil::ForgetEntity(entity);
  // A particle leaves its emitter, a template every emitter copying it.
  ParticleEmitter::ForgetEntity(entity);
  // A terrain the render walk met but has not drawn yet.
  render_list::ForgetWalkEntity(entity);
  if (world_clear::unfreed != nullptr) world_clear::unfreed->erase(entity);
}

void ForgetFreedEntities() { CollisionForgetFreedEntities(); }

void ForgetCamera(Camera* camera) {
  PostFX::ForgetCamera(camera);
  Terrain::ForgetCamera(camera);
  render_list::ForgetWalkCamera(camera);
}

void ForgetMesh(Mesh* mesh) {
  render_list::ForgetWalkMesh(mesh);
  ShadowObject::ForgetMesh(mesh);
  OcTree::ForgetMesh(mesh);
}

void ForgetSurface(Surface* surface) {
  // Collision records and the last pick forget it.
  CollisionRecord::ForgetSurface(surface);
  if (Pick::picked_surface == surface) Pick::picked_surface = nullptr;
}

void ForgetShader(Shader* shader) { PostFX::ForgetShader(shader); }

void ForgetTexture(Texture* texture) { VoxelSprite::ForgetTexture(texture); }

}  // namespace

void StartReleaseNews() {
  ReleaseHooks::entity_released = &ForgetEntity;
  ReleaseHooks::entity_freeing_done = &ForgetFreedEntities;
  ReleaseHooks::camera_released = &ForgetCamera;
  ReleaseHooks::mesh_released = &ForgetMesh;
  ReleaseHooks::surface_released = &ForgetSurface;
  ReleaseHooks::shader_released = &ForgetShader;
  ReleaseHooks::texture_released = &ForgetTexture;
}
