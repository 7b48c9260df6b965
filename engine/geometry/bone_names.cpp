// Which meshes name a bone in their `bones` arrays, so that freeing a bone
// visits only those meshes and freeing a mesh only its own bones, and asking
// whether another mesh names a bone reads only those meshes' arrays.
//
// Every write that puts a bone into a mesh's array enters the pair here
// (MeshBones, mesh_bone_array.h). The index may hold pairs whose bone has
// since left the array (a remove, an overwrite, a shrink): those cost a look
// at the array when the bone goes and nothing else, and go with the first
// of the two to be freed. Both sides leave the index when they go, so it
// never holds an address that is no longer alive.
//
// An array handed out by address may be written unseen: such a mesh is
// searched at every bone free for as long as it lives.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/address_table.h"
#include "engine/geometry/mesh.h"

namespace {

struct BoneNames {
  AddressTable<std::vector<Mesh*>> meshes_of;      // by bone
  AddressTable<std::vector<const Bone*>> bones_of;  // by mesh
  AddressTable<char> handed_out;                  // meshes whose array was handed out
};

// Never destroyed: a mesh or bone may be deleted while statics are torn down.
BoneNames& Names() {
  static BoneNames* names = new BoneNames();
  return *names;
}

std::uintptr_t Key(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Takes one entry out of one side's list; an emptied list leaves the table.
template <class V, class T>
void Unpair(AddressTable<std::vector<V>>& table, const void* key, T* entry) {
  std::vector<V>* list = table.Find(Key(key));
  if (list == nullptr) return;
  const auto at = std::find(list->begin(), list->end(), entry);
  if (at != list->end()) list->erase(at);
  if (list->empty()) table.Take(Key(key));
}

// Takes every occurrence of the bone out of the mesh's array.
void Scrub(Mesh* mesh, const Bone* bone) {
  if (mesh->bones.RemoveAll(bone) != 0) mesh->BonesChanged();
}

// Whether the mesh, other than `except` and in the entity list, still names
// the bone.
bool ListedNamer(const Mesh* mesh, const Bone* bone, const Mesh* except) {
  return mesh != except && Entity::entity_list.Contains(mesh) &&
         std::find(mesh->bones.begin(), mesh->bones.end(), bone) != mesh->bones.end();
}

}  // namespace

void NoteBoneNamed(Mesh* mesh, Bone* bone) {
  if (mesh == nullptr || bone == nullptr) return;
  BoneNames& names = Names();
  std::vector<Mesh*>& meshes = names.meshes_of[Key(bone)];
  if (std::find(meshes.begin(), meshes.end(), mesh) != meshes.end()) return;
  meshes.push_back(mesh);
  names.bones_of[Key(mesh)].push_back(bone);
}

void NoteBonesHandedOut(Mesh* mesh) {
  if (mesh != nullptr) Names().handed_out[Key(mesh)] = 1;
}

void Mesh::ForgetBone(const Bone* bone) {
  BoneNames& names = Names();
  for (Mesh* mesh : names.meshes_of.Take(Key(bone))) {
    Scrub(mesh, bone);
    Unpair(names.bones_of, mesh, bone);
  }
  names.handed_out.ForEach(
      [&](std::uintptr_t mesh, char) { Scrub(reinterpret_cast<Mesh*>(mesh), bone); });
}

bool Mesh::BoneNamedByAnother(const Bone* bone, const Mesh* except) {
  if (bone == nullptr) return false;
  const BoneNames& names = Names();
  if (const std::vector<Mesh*>* meshes = names.meshes_of.Find(Key(bone)))
    for (const Mesh* mesh : *meshes)
      if (ListedNamer(mesh, bone, except)) return true;
  bool named = false;
  names.handed_out.ForEach([&](std::uintptr_t mesh, char) {
    named = named || ListedNamer(reinterpret_cast<const Mesh*>(mesh), bone, except);
  });
  return named;
}

void Mesh::ForgetBoneNames() {
  BoneNames& names = Names();
  names.handed_out.Erase(Key(this));
  for (const Bone* bone : names.bones_of.Take(Key(this))) Unpair(names.meshes_of, bone, this);
}
