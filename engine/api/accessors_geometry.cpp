// Members of meshes, surfaces, sprites, textures, bones and key tables by
// member number, the mesh's surface lists and bones array, and the growable
// arrays handed out by address. The tables are expanded from the member
// catalogues (engine/api/members).
#include <algorithm>
#include <cstddef>
#include <list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/api/binding.h"
#include "engine/api/binding_cursor.h"
#include "engine/api/member_access.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"

namespace {

using binding::Address;

// Resizes an array to n entries, new ones `fill`; answers its storage, or
// null (nothing changed) for a negative or unaffordable size.
template <class T>
T* ResizeArray(std::vector<T>& v, std::int64_t n, const T& fill) {
  // A negative count is turned away before the cast, where it would become an enormous unsigned
  // size; -1, for example, would ask for SIZE_MAX entries.
  if (n < 0) return nullptr;
  try {
    // Growing keeps the existing entries and appends copies of fill; shrinking drops the tail, so
    // n = 2 on a five-entry array keeps entries 0 and 1.
    v.resize(static_cast<std::size_t>(n), fill);
  } catch (const std::bad_alloc&) {
    // Both failures answer null just as a negative count does, so callers cannot tell the three
    // cases apart.
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  // The storage moves whenever the array grows past its capacity, so earlier answers go stale. An
  // empty array may answer null here, which qvMeshArrayResize has to tell apart from failure.
  return v.data();
}

// Maps a list number to one of the mesh's surface lists and answers null for any other number.
// Every qvMeshList call resolves its number through this.
TrackedList<Surface*>* SurfaceList(Mesh* m, int list_no) {
  switch (list_no) {
#define QV_SurfaceList(cls, number, name) case number: return &m->name;
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Maps an array number to the mesh's bone array. The qvMeshArray calls and qvMeshListSize go
// through it, and any other number answers null.
MeshBones* BoneArray(Mesh* m, int array_no) {
  switch (array_no) {
#define QV_BoneArray(cls, number, name) case number: return &m->name;
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Surface float arrays: vertex data and bone weights.
std::vector<float>* SurfaceFloatArray(Surface* s, int array_no) {
  // The float pointer, add, resize and length calls share this lookup, so vertex and weight arrays
  // behave alike there.
  switch (array_no) {
#define QV_VertexFloats(cls, number, name) case number: return &s->name;
#define QV_WeightFloats(cls, number, name) case number: return &s->name;
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// The vertex-data arrays alone (the ones that are copied).
std::vector<float>* SurfaceVertexArray(Surface* s, int array_no) {
  // Only qvSurfaceFloatArrayCopy uses this, so for a weight array's number the copy answers null
  // and copies nothing.
  switch (array_no) {
#define QV_VertexFloats(cls, number, name) case number: return &s->name;
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Bone-number arrays, as resized by qvSurfaceIntArrayResize and measured by qvSurfaceArrayLength.
std::vector<int>* SurfaceBoneArray(Surface* s, int array_no) {
  switch (array_no) {
#define QV_BoneNumbers(cls, number, name) case number: return &s->name;
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Used only to measure triangle arrays; qvSurfaceShortPtr answers their address through its own
// switch.
std::vector<unsigned short>* SurfaceTriangles(Surface* s, int array_no) {
  switch (array_no) {
#define QV_Triangles(cls, number, name) case number: return &s->name;
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::vector<int>* KeyFlagArray(AnimationKeys* k, int member_no) {
  switch (member_no) {
#define QV_KeyFlags(cls, number, name) case number: return &k->name;
#define QV_CATALOGUE "engine/api/members/animation_keys.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::vector<float>* KeyArray(AnimationKeys* k, int member_no) {
  switch (member_no) {
#define QV_KeyFloats(cls, number, name) case number: return &k->name;
#define QV_CATALOGUE "engine/api/members/animation_keys.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Arrays of GL texture names. Single-name members are answered separately in qvTextureGLNamePtr.
std::vector<unsigned int>* TextureNameArray(Texture* t, int member_no) {
  switch (member_no) {
#define QV_GLNames(cls, number, name) case number: return &t->name;
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Key tables that a bone held before it was given a new one. Callers may
// still hold their addresses, so they are kept until the program ends.
std::vector<std::unique_ptr<AnimationKeys>>& ReplacedKeyTables() {
  // A function-local static is built on its first call, so the list exists before the first
  // replaced table arrives. Its unique_ptrs delete the tables when static objects are destroyed at
  // exit.
  static std::vector<std::unique_ptr<AnimationKeys>> tables;
  return tables;
}

}  // namespace

extern "C" {

// ---- Mesh --------------------------------------------------------------------

std::int32_t* qvMeshIntPtr(Mesh* m, int member_no) {
  // Answers the address of a mesh int member by catalogue number, and null for any other number.
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(m->name);
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvMeshFloatPtr(Mesh* m, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(m->name);
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Matrix* qvMeshMatrixObj(Mesh* m, int member_no) {
  switch (member_no) {
#define QV_MatrixObj(cls, number, name) case number: return Address(m->name);
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t qvMeshListSize(Mesh* m, int list_no) {
  // Bone array numbers are tried before surface list numbers. A number that is neither answers 0,
  // the same as an empty list.
  if (const MeshBones* bones = BoneArray(m, list_no))
    return static_cast<std::int32_t>(bones->size());
  if (const TrackedList<Surface*>* l = SurfaceList(m, list_no))
    return static_cast<std::int32_t>(l->size());
  return 0;
}

// Only surface lists are walked here; bone arrays are walked by qvMeshArrayItem. The cursor goes
// to binding::ItemOf unchanged, and its answer is passed back as is.
Surface* qvMeshListItem(Mesh* m, int list_no, std::int32_t* cursor) {
  const TrackedList<Surface*>* l = SurfaceList(m, list_no);
  if (l == nullptr) return nullptr;
  return binding::ItemOf(*l, cursor);
}

std::uint64_t qvMeshListChanges(Mesh* m, int list_no) {
  // An unknown number answers 0, which reads the same as a list that never changed.
  const TrackedList<Surface*>* l = SurfaceList(m, list_no);
  return l != nullptr ? l->changes() : 0;
}

void qvMeshListAdd(Mesh* m, int list_no, Surface* s) {
  if (s == nullptr) return;
  // The list is never pushed to directly: the mesh's own attach call does the insertion. That call
  // is chosen by comparing the looked-up list with each of the two lists, so an unknown number
  // (null) matches neither and nothing happens.
  const TrackedList<Surface*>* l = SurfaceList(m, list_no);
  if (l == &m->surf_list) m->AttachSurface(s);
  if (l == &m->anim_surf_list) m->AttachAnimSurface(s);
}

void qvMeshListRemove(Mesh* m, int list_no, Surface* s) {
  TrackedList<Surface*>* l = SurfaceList(m, list_no);
  if (l == nullptr) return;
  // Each entry's hold goes with it; the surface itself stays for the caller,
  // who may put it into another list or free it, unless it was freed
  // already and this was its last hold.
  const std::size_t entries = l->remove(s);
  // Each pass gives up one hold, and the use_count check skips Release once no holds are left. A
  // release that reaches 0 on a surface already marked freed destroys it and returns at once, so s
  // is never touched afterwards. For example, listed twice with use_count 2 and freed set, the
  // first release leaves 1 and the second destroys it.
  for (std::size_t i = 0; i < entries; ++i)
    if (s != nullptr && s->use_count > 0 && s->Release() == 0 && s->freed) {
      Surface::Destroy(s);
      return;
    }
}

Bone* qvMeshArrayItem(Mesh* m, int array_no, std::int32_t* cursor) {
  const MeshBones* bones = BoneArray(m, array_no);
  if (bones == nullptr) return nullptr;
  // Entries come from the bone array's items(), and the cursor is handled by binding::ItemOf as it
  // is for surface lists.
  return binding::ItemOf(bones->items(), cursor);
}

void* qvMeshArrayPtr(Mesh* m, int array_no) {
  MeshBones* bones = BoneArray(m, array_no);
  if (bones == nullptr) return nullptr;
  // Whoever holds the array may change it unseen: its changes are no longer
  // counted, and every bone's free searches it.
  m->bones_changes = 0;
  // The answer is the address of the std::vector object itself, not of its entries;
  // qvMeshArrayResize answers the same kind of address.
  return &bones->HandOut();
}

std::uint64_t qvMeshArrayChanges(Mesh* m, int array_no) {
  // The count is the mesh's bones_changes, shared by the whole mesh rather than kept per array.
  // qvMeshArrayPtr sets it back to 0.
  return BoneArray(m, array_no) != nullptr ? m->bones_changes : 0;
}

void qvMeshArrayAdd(Mesh* m, int array_no, Bone* bone) {
  // Adding only appends; unlike remove, set and resize, it does not call BonesChanged.
  if (MeshBones* bones = BoneArray(m, array_no)) bones->push_back(bone);
}

void qvMeshArrayRemove(Mesh* m, int array_no, Bone* bone) {
  MeshBones* bones = BoneArray(m, array_no);
  if (bones == nullptr) return;
  // Every entry equal to bone is removed, not just the first, and the mesh is told afterwards.
  bones->RemoveAll(bone);
  m->BonesChanged();
}

void qvMeshArraySet(Mesh* m, int array_no, std::int32_t index, Bone* bone) {
  MeshBones* bones = BoneArray(m, array_no);
  // An index outside 0..size-1 is ignored without a signal: with three bones, index 3 or -1
  // changes nothing.
  if (bones == nullptr || index < 0 || static_cast<std::size_t>(index) >= bones->size()) return;
  bones->set(static_cast<std::size_t>(index), bone);
  m->BonesChanged();
}

void* qvMeshArrayResize(Mesh* m, int array_no, std::int32_t n) {
  MeshBones* bones = BoneArray(m, array_no);
  if (bones == nullptr) return nullptr;
  // The mesh is told of the change before the resize is tried, so a failed resize has still called
  // BonesChanged.
  m->BonesChanged();
  // The array goes out by address, as qvMeshArrayPtr hands it out.
  std::vector<Bone*>& items = bones->HandOut();
  // ResizeArray answers data(), which can be null for an empty array. Null with n == 0 is
  // therefore a success and the array is answered, while null with any other n means a negative or
  // unaffordable size. With n = 0 the bones are cleared and &items comes back; with n = -1 the
  // array stays as it was and null comes back.
  if (ResizeArray<Bone*>(items, n, nullptr) == nullptr && n != 0) return nullptr;
  return &items;
}

std::int32_t qvBoneNamedByAnotherMesh(Bone* bone, Mesh* mesh) {
  // The bool is turned into 1 or 0 for the C side.
  return Mesh::BoneNamedByAnother(bone, mesh) ? 1 : 0;
}

// ---- Surface -----------------------------------------------------------------

std::uint16_t* qvSurfaceShortPtr(Surface* s, int member_no) {
  switch (member_no) {
#define QV_Triangles(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Plain int members and bone-number arrays share this lookup.
std::int32_t* qvSurfaceIntPtr(Surface* s, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(s->name);
#define QV_BoneNumbers(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t* qvSurfaceIntArrayPtr(Surface* s, int member_no) {
  switch (member_no) {
#define QV_IntArrayPtr(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvSurfaceFloatPtr(Surface* s, int member_no) {
  // A vector's storage moves when it grows, so a pointer answered here goes stale after an add,
  // resize or copy on the same array. An empty array may answer null.
  std::vector<float>* v = SurfaceFloatArray(s, member_no);
  return v != nullptr ? v->data() : nullptr;
}

Brush* qvSurfaceBrushObj(Surface* s, int member_no) {
  switch (member_no) {
#define QV_BrushObj(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Shader* qvSurfaceShaderObj(Surface* s, int member_no) {
  switch (member_no) {
#define QV_ShaderObj(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

void qvSurfaceFloatArrayAdd(Surface* s, int array_no, float value) {
  // Unknown numbers are ignored, and the push may move the array's storage.
  if (std::vector<float>* v = SurfaceFloatArray(s, array_no)) v->push_back(value);
}

float* qvSurfaceFloatArrayResize(Surface* s, int array_no, std::int32_t n) {
  std::vector<float>* v = SurfaceFloatArray(s, array_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0.0f);
}

std::int32_t* qvSurfaceIntArrayResize(Surface* s, int array_no, std::int32_t n) {
  // Only bone-number arrays can be resized here; new entries start at 0.
  std::vector<int>* v = SurfaceBoneArray(s, array_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0);
}

// Appends the source surface's array of the same number onto the end of dest's, and the source
// keeps its data. Weight arrays and unknown numbers answer null and copy nothing.
float* qvSurfaceFloatArrayCopy(Surface* dest, int array_no, Surface* source) {
  std::vector<float>* d = SurfaceVertexArray(dest, array_no);
  if (d == nullptr) return nullptr;
  const std::vector<float>* src = SurfaceVertexArray(source, array_no);
  // Both lookups answer the same vector only when dest and source are the same surface.
  if (d == src) {
    // Appending an array to itself: the source range must not move while it
    // is read, so the storage is made large enough first.
    const std::size_t n = d->size();
    // With n = 3, reserving 6 means the three push_backs never reallocate. (*d)[i] therefore keeps
    // reading the original entries, and the array ends with six.
    d->reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) d->push_back((*d)[i]);
  } else {
    // insert copies the whole source range onto the end. Growth may move dest's storage, so the
    // data pointer is fetched only afterwards.
    d->insert(d->end(), src->begin(), src->end());
  }
  return d->data();
}

std::int32_t qvSurfaceArrayLength(Surface* s, int array_no) {
  // Triangle arrays are checked first, then float arrays, then bone-number arrays, and the first
  // match gives the length. An unknown number gives 0, and a length past INT32_MAX is clamped to
  // it.
  std::size_t n = 0;
  if (const std::vector<unsigned short>* t = SurfaceTriangles(s, array_no))
    n = t->size();
  else if (const std::vector<float>* f = SurfaceFloatArray(s, array_no))
    n = f->size();
  else if (const std::vector<int>* b = SurfaceBoneArray(s, array_no))
    n = b->size();
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

std::int32_t qvSurfaceUseCount(Surface* s) { return s->use_count; }

std::int32_t qvSurfaceMeshes(Surface* s, Mesh** out, std::int32_t capacity) {
  const std::vector<Mesh*> meshes = Mesh::MeshesHolding(s);
  const std::size_t n = std::min<std::size_t>(meshes.size(), INT32_MAX);
  // At most capacity entries are written, but the full count is answered, so a caller can ask with
  // a null buffer for the size and then ask again. With five meshes and capacity 2, out receives
  // two and 5 comes back; a capacity of 0 or less writes nothing.
  if (out != nullptr)
    for (std::size_t i = 0; i < n && static_cast<std::int64_t>(i) < capacity; ++i) out[i] = meshes[i];
  return static_cast<std::int32_t>(n);
}

// ---- Sprite ------------------------------------------------------------------

std::int32_t* qvSpriteIntPtr(Sprite* s, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvSpriteFloatPtr(Sprite* s, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// ---- Texture -----------------------------------------------------------------

std::int32_t* qvTextureIntPtr(Texture* t, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(t->name);
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvTextureFloatPtr(Texture* t, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(t->name);
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::uint32_t* qvTextureGLNamePtr(Texture* t, int member_no) {
  // A name array answers null while it is empty.
  switch (member_no) {
// Single GL names answer their own address first. A number that is not one of them breaks out to
// the array lookup below.
#define QV_GLName(cls, number, name) case number: return &t->name;
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      break;
  }
  std::vector<unsigned int>* names = TextureNameArray(t, member_no);
  if (names == nullptr || names->empty()) return nullptr;
  return names->data();
}

std::int32_t qvTextureArrayLength(Texture* t, int member_no) {
  // A null texture answers 0 before any member is read.
  if (t == nullptr) return 0;
  const std::vector<unsigned int>* names = TextureNameArray(t, member_no);
  return names != nullptr ? static_cast<std::int32_t>(names->size()) : 0;
}

std::uint32_t* qvTextureArrayResize(Texture* t, int member_no, std::uint32_t n) {
  std::vector<unsigned int>* names = TextureNameArray(t, member_no);
  if (names == nullptr) return nullptr;
  // A fresh array: every name 0 (no GL object) until the caller fills it.
  try {
    // The new array is built before the swap, so if it cannot be allocated the old names stay as
    // they were. On success the old names are discarded rather than kept, unlike a ResizeArray
    // resize.
    std::vector<unsigned int> fresh(n, 0u);
    names->swap(fresh);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  // n = 0 answers null, the same as a failed allocation.
  return names->empty() ? nullptr : names->data();
}

const char* qvTextureString(Texture* t, int member_no) {
  switch (member_no) {
// The pointer is the std::string's own buffer, so it stays valid only until qvTextureSetString or
// anything else changes that string.
#define QV_String(cls, number, name) case number: return t->name.c_str();
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

void qvTextureSetString(Texture* t, int member_no, const char* text) {
  if (text == nullptr) return;
  // The copy is made before the switch; a null text has already been turned away, and for an
  // unknown number the copy is simply dropped.
  std::string value(text);
  switch (member_no) {
#define QV_String(cls, number, name) case number: t->name = std::move(value); break;
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      break;
  }
}

// ---- ShadowObject ------------------------------------------------------------

std::uint8_t* qvShadowObjectBytePtr(ShadowObject* s, int member_no) {
  switch (member_no) {
#define QV_BytePtr(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t* qvShadowObjectIntPtr(ShadowObject* s, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Mesh* qvShadowObjectMeshObj(ShadowObject* s, int member_no) {
  switch (member_no) {
#define QV_MeshObj(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Surface* qvShadowObjectSurfaceObj(ShadowObject* s, int member_no) {
  switch (member_no) {
#define QV_SurfaceObj(cls, number, name) case number: return Address(s->name);
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// ---- Bone --------------------------------------------------------------------

float* qvBoneFloatPtr(Bone* b, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(b->name);
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

AnimationKeys* qvBoneKeysObj(Bone* b, int member_no) {
  switch (member_no) {
#define QV_KeysObj(cls, number, name) case number: return Address(b->name);
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Matrix* qvBoneMatrixObj(Bone* b, int member_no) {
  switch (member_no) {
#define QV_MatrixObj(cls, number, name) case number: return Address(b->name);
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// ---- AnimationKeys ---------------------------------------------------------

std::int32_t* qvAnimationKeysIntPtr(AnimationKeys* k, int member_no) {
  // Plain int members and key flag arrays share this lookup. For an array the answer is its
  // current storage, which moves when the array is resized.
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(k->name);
#define QV_KeyFlags(cls, number, name) case number: return Address(k->name);
#define QV_CATALOGUE "engine/api/members/animation_keys.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvAnimationKeysFloatPtr(AnimationKeys* k, int member_no) {
  // Answers the storage of a key float array, or null for an unknown number or an empty array.
  std::vector<float>* v = KeyArray(k, member_no);
  return v != nullptr ? v->data() : nullptr;
}

std::int32_t* qvAnimationKeysIntArrayResize(AnimationKeys* k, int member_no, std::int32_t n) {
  std::vector<int>* v = KeyFlagArray(k, member_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0);
}

float* qvAnimationKeysFloatArrayResize(AnimationKeys* k, int member_no, std::int32_t n) {
  std::vector<float>* v = KeyArray(k, member_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0.0f);
}

// Flag arrays are tried before float arrays. An unknown number answers 0, and lengths past
// INT32_MAX are clamped.
std::int32_t qvAnimationKeysArrayLength(AnimationKeys* k, int member_no) {
  std::size_t n = 0;
  if (const std::vector<int>* f = KeyFlagArray(k, member_no))
    n = f->size();
  else if (const std::vector<float>* v = KeyArray(k, member_no))
    n = v->size();
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

AnimationKeys* qvNewAnimationKeys(Bone* bone) {
  // The new table is answered whether or not a bone is given; with a null bone it is attached to
  // nothing.
  AnimationKeys* keys = new AnimationKeys();
  if (bone != nullptr) {
    // Ownership of the bone's old table passes to ReplacedKeyTables before the bone points at the
    // new one. A bone with no table adds nothing to that list.
    if (bone->keys != nullptr) ReplacedKeyTables().emplace_back(bone->keys);
    bone->keys = keys;
  }
  return keys;
}

}  // extern "C"
