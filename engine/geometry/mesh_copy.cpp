// Copying, loading of merged meshes, repeats and bones of meshes.
//
// UNFINISHED: these are placeholders so that the engine links. Each answers
// the failure result or does nothing; the copying work replaces them.
#include "engine/geometry/mesh.h"

Entity* Mesh::CopyEntity(Entity* /*parent*/) { return nullptr; }  // unfinished

Mesh* Mesh::LoadMesh(const std::string& /*file*/, Entity* /*parent*/) { return nullptr; }  // unfinished

Mesh* Mesh::CopyMesh(Entity* /*parent*/) { return nullptr; }  // unfinished

Mesh* Mesh::RepeatMesh(Entity* /*parent*/) { return nullptr; }  // unfinished

Mesh* Mesh::CollapseAnimMesh(Mesh* target) { return target; }  // unfinished

Bone* Mesh::NewBone() { return nullptr; }  // unfinished

Bone* Mesh::CreateBone(Entity* /*parent*/) { return nullptr; }  // unfinished

void Mesh::CopyBonesList(Entity* /*entity*/, std::vector<Bone*>& /*list*/) {}  // unfinished
