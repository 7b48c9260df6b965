// Members of meshes, surfaces, sprites, textures, bones and key tables by
// member number, the mesh's surface lists and bones array, and the growable
// arrays handed out by address.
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
#include "engine/formats/animation_keys.h"
#include "engine/formats/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"

namespace {

// Resizes an array to n entries, new ones `fill`; answers its storage, or
// null (nothing changed) for a negative or unaffordable size.
template <class T>
T* ResizeArray(std::vector<T>& v, std::int64_t n, const T& fill) {
  if (n < 0) return nullptr;
  try {
    v.resize(static_cast<std::size_t>(n), fill);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  return v.data();
}

TrackedList<Surface*>* SurfaceList(Mesh* m, int list_no) {
  if (list_no == 2) return &m->surf_list;
  if (list_no == 3) return &m->anim_surf_list;
  return nullptr;
}

// Surface float arrays: 3-7 (vertex data) and 13-16 (bone weights).
std::vector<float>* SurfaceFloatArray(Surface* s, int array_no) {
  switch (array_no) {
    case 3: return &s->vert_coords;
    case 4: return &s->vert_norm;
    case 5: return &s->vert_tex_coords0;
    case 6: return &s->vert_tex_coords1;
    case 7: return &s->vert_col;
    case 13: return &s->vert_weight1;
    case 14: return &s->vert_weight2;
    case 15: return &s->vert_weight3;
    case 16: return &s->vert_weight4;
    default: return nullptr;
  }
}

std::vector<int>* SurfaceBoneArray(Surface* s, int array_no) {
  switch (array_no) {
    case 9: return &s->vert_bone1_no;
    case 10: return &s->vert_bone2_no;
    case 11: return &s->vert_bone3_no;
    case 12: return &s->vert_bone4_no;
    default: return nullptr;
  }
}

std::vector<float>* KeyArray(AnimationKeys* k, int member_no) {
  if (member_no < 3 || member_no > 12) return nullptr;
  return k->FloatArrays()[static_cast<std::size_t>(member_no - 3)];
}

std::vector<unsigned int>* TextureNameArray(Texture* t, int member_no) {
  if (member_no == 4) return &t->frames;
  if (member_no == 17) return &t->framebuffer;
  return nullptr;
}

// Key tables that a bone held before it was given a new one. Callers may
// still hold their addresses, so they are kept until the program ends.
std::vector<std::unique_ptr<AnimationKeys>>& ReplacedKeyTables() {
  static std::vector<std::unique_ptr<AnimationKeys>> tables;
  return tables;
}

}  // namespace

extern "C" {

// ---- Mesh --------------------------------------------------------------------

std::int32_t* qvMeshIntPtr(Mesh* m, int member_no) {
  switch (member_no) {
    case 1: return &m->no_surfs;
    case 7: return &m->reset_col_tree;
    case 8: return &m->reset_bounds;
    case 15: return &m->shared_surf;
    case 16: return &m->shared_anim_surf;
    default: return nullptr;
  }
}

float* qvMeshFloatPtr(Mesh* m, int member_no) {
  switch (member_no) {
    case 9: return &m->min_x;
    case 10: return &m->min_y;
    case 11: return &m->min_z;
    case 12: return &m->max_x;
    case 13: return &m->max_y;
    case 14: return &m->max_z;
    default: return nullptr;
  }
}

Matrix* qvMeshMatrixObj(Mesh* m, int member_no) { return member_no == 5 ? &m->mat_sp : nullptr; }

std::int32_t qvMeshListSize(Mesh* m, int list_no) {
  if (list_no == 4) return static_cast<std::int32_t>(m->bones.size());
  if (const TrackedList<Surface*>* l = SurfaceList(m, list_no))
    return static_cast<std::int32_t>(l->size());
  return 0;
}

Surface* qvMeshListItem(Mesh* m, int list_no, std::int32_t* cursor) {
  const TrackedList<Surface*>* l = SurfaceList(m, list_no);
  if (l == nullptr) return nullptr;
  return binding::ItemOf(*l, cursor);
}

std::uint64_t qvMeshListChanges(Mesh* m, int list_no) {
  const TrackedList<Surface*>* l = SurfaceList(m, list_no);
  return l != nullptr ? l->changes() : 0;
}

void qvMeshListAdd(Mesh* m, int list_no, Surface* s) {
  if (s == nullptr) return;
  if (list_no == 2) m->AttachSurface(s);
  if (list_no == 3) m->AttachAnimSurface(s);
}

void qvMeshListRemove(Mesh* m, int list_no, Surface* s) {
  TrackedList<Surface*>* l = SurfaceList(m, list_no);
  if (l == nullptr) return;
  // Each entry's hold goes with it; the surface itself stays for the caller,
  // who may put it into another list or free it, unless it was freed
  // already and this was its last hold.
  const std::size_t entries = l->remove(s);
  for (std::size_t i = 0; i < entries; ++i)
    if (s != nullptr && s->use_count > 0 && s->Release() == 0 && s->freed) {
      delete s;
      return;
    }
}

Bone* qvMeshArrayItem(Mesh* m, int array_no, std::int32_t* cursor) {
  if (array_no != 4) return nullptr;
  return binding::ItemOf(m->bones, cursor);
}

void* qvMeshArrayPtr(Mesh* m, int array_no) { return array_no == 4 ? &m->bones : nullptr; }

void qvMeshArrayAdd(Mesh* m, int array_no, Bone* bone) {
  if (array_no == 4) m->bones.push_back(bone);
}

void qvMeshArrayRemove(Mesh* m, int array_no, Bone* bone) {
  if (array_no != 4) return;
  m->bones.erase(std::remove(m->bones.begin(), m->bones.end(), bone), m->bones.end());
}

void qvMeshArraySet(Mesh* m, int array_no, std::int32_t index, Bone* bone) {
  if (array_no != 4 || index < 0 || static_cast<std::size_t>(index) >= m->bones.size()) return;
  m->bones[static_cast<std::size_t>(index)] = bone;
}

void* qvMeshArrayResize(Mesh* m, int array_no, std::int32_t n) {
  if (array_no != 4) return nullptr;
  if (ResizeArray<Bone*>(m->bones, n, nullptr) == nullptr && n != 0) return nullptr;
  return &m->bones;
}

// ---- Surface -----------------------------------------------------------------

std::uint16_t* qvSurfaceShortPtr(Surface* s, int member_no) {
  return member_no == 8 ? s->tris.data() : nullptr;
}

std::int32_t* qvSurfaceIntPtr(Surface* s, int member_no) {
  switch (member_no) {
    case 1: return &s->no_verts;
    case 2: return &s->no_tris;
    case 9: return s->vert_bone1_no.data();
    case 10: return s->vert_bone2_no.data();
    case 11: return s->vert_bone3_no.data();
    case 12: return s->vert_bone4_no.data();
    case 20: return &s->vert_array_size;
    case 21: return &s->tri_array_size;
    case 22: return &s->vmin;
    case 23: return &s->vmax;
    case 24: return &s->vbo_enabled;
    case 25: return &s->reset_vbo;
    case 26: return &s->alpha_enable;
    default: return nullptr;
  }
}

std::int32_t* qvSurfaceIntArrayPtr(Surface* s, int member_no) {
  return member_no == 19 ? s->vbo_id : nullptr;
}

float* qvSurfaceFloatPtr(Surface* s, int member_no) {
  std::vector<float>* v = SurfaceFloatArray(s, member_no);
  return v != nullptr ? v->data() : nullptr;
}

Brush* qvSurfaceBrushObj(Surface* s, int member_no) { return member_no == 17 ? s->brush : nullptr; }

Shader* qvSurfaceShaderObj(Surface* s, int member_no) {
  return member_no == 18 ? s->ShaderMat : nullptr;
}

void qvSurfaceFloatArrayAdd(Surface* s, int array_no, float value) {
  if (std::vector<float>* v = SurfaceFloatArray(s, array_no)) v->push_back(value);
}

float* qvSurfaceFloatArrayResize(Surface* s, int array_no, std::int32_t n) {
  std::vector<float>* v = SurfaceFloatArray(s, array_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0.0f);
}

std::int32_t* qvSurfaceIntArrayResize(Surface* s, int array_no, std::int32_t n) {
  std::vector<int>* v = SurfaceBoneArray(s, array_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0);
}

float* qvSurfaceFloatArrayCopy(Surface* dest, int array_no, Surface* source) {
  if (array_no < 3 || array_no > 7) return nullptr;
  std::vector<float>* d = SurfaceFloatArray(dest, array_no);
  const std::vector<float>* src = SurfaceFloatArray(source, array_no);
  if (d == src) {
    // Appending an array to itself: the source range must not move while it
    // is read, so the storage is made large enough first.
    const std::size_t n = d->size();
    d->reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) d->push_back((*d)[i]);
  } else {
    d->insert(d->end(), src->begin(), src->end());
  }
  return d->data();
}

std::int32_t qvSurfaceArrayLength(Surface* s, int array_no) {
  std::size_t n = 0;
  if (array_no == 8)
    n = s->tris.size();
  else if (const std::vector<float>* f = SurfaceFloatArray(s, array_no))
    n = f->size();
  else if (const std::vector<int>* b = SurfaceBoneArray(s, array_no))
    n = b->size();
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

std::int32_t qvSurfaceUseCount(Surface* s) { return s->use_count; }

// ---- Sprite ------------------------------------------------------------------

std::int32_t* qvSpriteIntPtr(Sprite* s, int member_no) {
  switch (member_no) {
    case 6: return &s->view_mode;
    case 7: return &s->render_mode;
    default: return nullptr;
  }
}

float* qvSpriteFloatPtr(Sprite* s, int member_no) {
  switch (member_no) {
    case 1: return &s->angle;
    case 2: return &s->scale_x;
    case 3: return &s->scale_y;
    case 4: return &s->handle_x;
    case 5: return &s->handle_y;
    default: return nullptr;
  }
}

// ---- Texture -----------------------------------------------------------------

std::int32_t* qvTextureIntPtr(Texture* t, int member_no) {
  switch (member_no) {
    case 5: return &t->flags;
    case 6: return &t->blend;
    case 7: return &t->coords;
    case 14: return &t->width;
    case 15: return &t->height;
    case 16: return &t->no_frames;
    case 18: return &t->cube_face;
    case 19: return &t->cube_mode;
    case 21: return &t->format;
    default: return nullptr;
  }
}

float* qvTextureFloatPtr(Texture* t, int member_no) {
  switch (member_no) {
    case 8: return &t->u_scale;
    case 9: return &t->v_scale;
    case 10: return &t->u_pos;
    case 11: return &t->v_pos;
    case 12: return &t->angle;
    default: return nullptr;
  }
}

std::uint32_t* qvTextureGLNamePtr(Texture* t, int member_no) {
  if (member_no == 1) return &t->texture;
  std::vector<unsigned int>* names = TextureNameArray(t, member_no);
  if (names == nullptr || names->empty()) return nullptr;
  return names->data();
}

std::int32_t qvTextureArrayLength(Texture* t, int member_no) {
  if (t == nullptr) return 0;
  const std::vector<unsigned int>* names = TextureNameArray(t, member_no);
  return names != nullptr ? static_cast<std::int32_t>(names->size()) : 0;
}

std::uint32_t* qvTextureArrayResize(Texture* t, int member_no, std::uint32_t n) {
  std::vector<unsigned int>* names = TextureNameArray(t, member_no);
  if (names == nullptr) return nullptr;
  // A fresh array: every name 0 (no GL object) until the caller fills it.
  try {
    std::vector<unsigned int> fresh(n, 0u);
    names->swap(fresh);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  return names->empty() ? nullptr : names->data();
}

const char* qvTextureString(Texture* t, int member_no) {
  switch (member_no) {
    case 3: return t->file.c_str();
    case 13: return t->file_abs.c_str();
    default: return nullptr;
  }
}

void qvTextureSetString(Texture* t, int member_no, const char* text) {
  if (text == nullptr) return;
  std::string value(text);
  switch (member_no) {
    case 3: t->file = std::move(value); break;
    case 13: t->file_abs = std::move(value); break;
    default: break;
  }
}

// ---- ShadowObject ------------------------------------------------------------

std::uint8_t* qvShadowObjectBytePtr(ShadowObject* s, int member_no) {
  switch (member_no) {
    case 6: return &s->Render;
    case 7: return &s->Static;
    case 8: return &s->VCreated;
    default: return nullptr;
  }
}

std::int32_t* qvShadowObjectIntPtr(ShadowObject* s, int member_no) {
  return member_no == 3 ? &s->cnt_tris : nullptr;
}

Mesh* qvShadowObjectMeshObj(ShadowObject* s, int member_no) {
  switch (member_no) {
    case 2: return s->Parent;
    case 4: return s->ShadowMesh;
    default: return nullptr;
  }
}

Surface* qvShadowObjectSurfaceObj(ShadowObject* s, int member_no) {
  return member_no == 5 ? s->ShadowVolume : nullptr;
}

// ---- Bone --------------------------------------------------------------------

float* qvBoneFloatPtr(Bone* b, int member_no) {
  switch (member_no) {
    case 1: return &b->n_px;
    case 2: return &b->n_py;
    case 3: return &b->n_pz;
    case 4: return &b->n_sx;
    case 5: return &b->n_sy;
    case 6: return &b->n_sz;
    case 7: return &b->n_rx;
    case 8: return &b->n_ry;
    case 9: return &b->n_rz;
    case 10: return &b->n_qw;
    case 11: return &b->n_qx;
    case 12: return &b->n_qy;
    case 13: return &b->n_qz;
    case 18: return &b->kx;
    case 19: return &b->ky;
    case 20: return &b->kz;
    case 21: return &b->kqw;
    case 22: return &b->kqx;
    case 23: return &b->kqy;
    case 24: return &b->kqz;
    default: return nullptr;
  }
}

AnimationKeys* qvBoneKeysObj(Bone* b, int member_no) { return member_no == 14 ? b->keys : nullptr; }

Matrix* qvBoneMatrixObj(Bone* b, int member_no) {
  switch (member_no) {
    case 15: return &b->mat2;
    case 16: return &b->inv_mat;
    case 17: return &b->tform_mat;
    default: return nullptr;
  }
}

// ---- AnimationKeys ---------------------------------------------------------

std::int32_t* qvAnimationKeysIntPtr(AnimationKeys* k, int member_no) {
  switch (member_no) {
    case 1: return &k->frames;
    case 2: return k->flags.data();
    default: return nullptr;
  }
}

float* qvAnimationKeysFloatPtr(AnimationKeys* k, int member_no) {
  std::vector<float>* v = KeyArray(k, member_no);
  return v != nullptr ? v->data() : nullptr;
}

std::int32_t* qvAnimationKeysIntArrayResize(AnimationKeys* k, int member_no, std::int32_t n) {
  if (member_no != 2) return nullptr;
  return ResizeArray(k->flags, n, 0);
}

float* qvAnimationKeysFloatArrayResize(AnimationKeys* k, int member_no, std::int32_t n) {
  std::vector<float>* v = KeyArray(k, member_no);
  if (v == nullptr) return nullptr;
  return ResizeArray(*v, n, 0.0f);
}

std::int32_t qvAnimationKeysArrayLength(AnimationKeys* k, int member_no) {
  std::size_t n = 0;
  if (member_no == 2)
    n = k->flags.size();
  else if (const std::vector<float>* v = KeyArray(k, member_no))
    n = v->size();
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

AnimationKeys* qvNewAnimationKeys(Bone* bone) {
  AnimationKeys* keys = new AnimationKeys();
  if (bone != nullptr) {
    if (bone->keys != nullptr) ReplacedKeyTables().emplace_back(bone->keys);
    bone->keys = keys;
  }
  return keys;
}

}  // extern "C"
