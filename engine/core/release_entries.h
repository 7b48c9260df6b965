// Release entries: how the lower folders of the engine tell the folders above
// them that an object is going away, without including them.
//
// Each entry is declared here and called from below (core, geometry,
// material); all are defined in engine/render/release_entries.cpp, which
// passes the news on to every subsystem that can still name such an object
// (collision lists and picking, stencil masks, shadow volumes,
// post-processing chains). Because the library's own code calls them, the
// definitions are always linked in, whichever parts of the engine a program
// uses.
#pragma once

class Camera;
class Entity;
class Mesh;
class Shader;

// Entity::FreeEntity, for the entity and for each entity of its subtree,
// after it left the entity lists and before its children are freed.
void EntityReleased(Entity* entity);
// The outermost Entity::FreeEntity, once the whole subtree is freed.
void EntityFreeingDone();
// Camera::FreeEntity, before the camera is destroyed.
void CameraReleased(Camera* camera);
// The mesh destructor: nothing may keep drawing or casting from the mesh.
void MeshReleased(Mesh* mesh);
// Shader::FreeShader, before the shader is destroyed.
void ShaderReleased(Shader* shader);
