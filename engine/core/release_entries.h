// Release entries: how the lower folders of the engine tell the folders above
// them that an object is going away, without including them.
//
// Each entry is called from below (core, geometry, material) at the moment
// written beside it. The folders above hear it through the one table of
// hooks here, ReleaseHooks, which this folder owns: StartReleaseNews
// (engine/render/release_entries.h) fills every hook when the engine starts
// (see StartEngine), and passes the news on to every subsystem that can still
// name such an object (collision lists and picking, stencil masks, particle
// emitters, voxel sprites, shadow volumes, octrees, terrains,
// post-processing chains), in a fixed order. Before that, or with a hook set
// to null, the news reaches nobody.
#pragma once

class Camera;
class Entity;
class Mesh;
class Shader;
class Surface;
class Texture;

struct ReleaseHooks {
  static void (*entity_released)(Entity* entity);
  static void (*entity_freeing_done)();
  static void (*camera_released)(Camera* camera);
  static void (*mesh_released)(Mesh* mesh);
  static void (*surface_released)(Surface* surface);
  static void (*shader_released)(Shader* shader);
  static void (*texture_released)(Texture* texture);
};

// Entity::FreeEntity, for the entity and for each entity of its subtree,
// after it left the entity lists and before its children are freed.
inline void EntityReleased(Entity* entity) {
  if (ReleaseHooks::entity_released != nullptr) ReleaseHooks::entity_released(entity);
}
// The outermost Entity::FreeEntity, once the whole subtree is freed.
inline void EntityFreeingDone() {
  if (ReleaseHooks::entity_freeing_done != nullptr) ReleaseHooks::entity_freeing_done();
}
// Camera::FreeEntity, before the camera is destroyed.
inline void CameraReleased(Camera* camera) {
  if (ReleaseHooks::camera_released != nullptr) ReleaseHooks::camera_released(camera);
}
// The mesh destructor: nothing may keep drawing or casting from the mesh.
inline void MeshReleased(Mesh* mesh) {
  if (ReleaseHooks::mesh_released != nullptr) ReleaseHooks::mesh_released(mesh);
}
// The surface destructor: no collision record nor the last pick may keep
// naming the surface.
inline void SurfaceReleased(Surface* surface) {
  if (ReleaseHooks::surface_released != nullptr) ReleaseHooks::surface_released(surface);
}
// Shader::FreeShader, before the shader is destroyed.
inline void ShaderReleased(Shader* shader) {
  if (ReleaseHooks::shader_released != nullptr) ReleaseHooks::shader_released(shader);
}
// The texture destructor, after the brushes and shaders forgot the texture.
inline void TextureReleased(Texture* texture) {
  if (ReleaseHooks::texture_released != nullptr) ReleaseHooks::texture_released(texture);
}
