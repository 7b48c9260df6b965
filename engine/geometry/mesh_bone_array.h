// MeshBones: a mesh's `bones`, the bones that deform it (bone number i + 1
// is element i, null where a bone is missing). It reads as a vector does;
// every write that puts a bone in also enters it into the index of which
// meshes name which bone (bone_names.cpp), so that freeing a bone finds the
// arrays that name it without searching every mesh. Writes that take bones
// out need not tell the index: a bone that goes looks at the arrays it was
// entered for and takes itself out of those that still name it.
//
// HandOut gives the vector itself to a caller that writes it unseen (the
// flat layer's array pointer): from then on every bone's free searches this
// mesh's array as well.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class Bone;
class Mesh;

// Enters that the mesh names the bone (null: nothing), and that the mesh's
// array was handed out by address (bone_names.cpp).
void NoteBoneNamed(Mesh* mesh, Bone* bone);
void NoteBonesHandedOut(Mesh* mesh);

class MeshBones {
 public:
  using value_type = Bone*;
  using const_iterator = std::vector<Bone*>::const_iterator;
  using iterator = const_iterator;

  explicit MeshBones(Mesh* owner) : owner_(owner) {}
  MeshBones(const MeshBones&) = delete;
  MeshBones& operator=(const MeshBones&) = delete;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  Bone* operator[](std::size_t i) const { return items_[i]; }
  Bone* front() const { return items_.front(); }
  Bone* back() const { return items_.back(); }
  Bone* const* data() const { return items_.data(); }
  const std::vector<Bone*>& items() const { return items_; }

  void push_back(Bone* bone) {
    items_.push_back(bone);
    NoteBoneNamed(owner_, bone);
  }
  void set(std::size_t i, Bone* bone) {
    items_[i] = bone;
    NoteBoneNamed(owner_, bone);
  }
  // Grows with null elements, or drops the last ones.
  void resize(std::size_t n) { items_.resize(n, nullptr); }
  void clear() { items_.clear(); }
  // Takes every occurrence of the bone out; answers how many there were.
  std::size_t RemoveAll(const Bone* bone) {
    const auto gone = std::remove(items_.begin(), items_.end(), bone);
    const auto n = static_cast<std::size_t>(items_.end() - gone);
    items_.erase(gone, items_.end());
    return n;
  }
  std::vector<Bone*>& HandOut() {
    NoteBonesHandedOut(owner_);
    return items_;
  }

  friend bool operator==(const MeshBones& a, const std::vector<Bone*>& b) { return a.items_ == b; }

 private:
  // First, so that the array handed out stands at the address of `bones`.
  std::vector<Bone*> items_;
  Mesh* owner_;
};
