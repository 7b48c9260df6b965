// Statics and global collections by class and member number: the tables are
// expanded from the member catalogues (engine/api/members).
#include "engine/api/binding.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <list>

#include "engine/api/binding_cursor.h"
#include "engine/api/member_access.h"
#include "engine/api/member_numbers.h"
#include "engine/collision/action.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"
#include "engine/special/terrain.h"
#include "engine/special/batch_sprite.h"

namespace {

using binding::Address;
using binding::ItemOf;
using binding::StaticKey;

// The case label of a static's (class, member) pair.
#define QV_KEY(cls, number) case StaticKey(qv::cls::kClass, number)

// The global collections by (class, list) number; null where not served.
TrackedList<Action*>* GlobalActionList(int class_no, int list_no) {
  // Expands every class's catalogue (all.inc), so each action-list static becomes a case answering
  // its address. A case matches only when both the class number, through the class's kClass, and
  // the list number agree.
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_ActionList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Brush lists, matched on the same (class, list) pair.
TrackedList<Brush*>* GlobalBrushList(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_BrushList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Camera lists for reading; adding and removing go through EditableCameraList, which is keyed by
// list number alone.
TrackedList<Camera*>* GlobalCameraList(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_CameraList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Entity lists for reading; the editable ones are found by EditableEntityList.
EntityList* GlobalEntityList(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_EntityList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Shadow object lists, matched on class and list number.
TrackedList<ShadowObject*>* GlobalShadowList(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_ShadowList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Terrain lists; a pair not in any catalogue answers null.
TrackedList<Terrain*>* GlobalTerrainList(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_TerrainList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Texture lists for reading; TextureList finds the same statics by list number alone.
TrackedList<Texture*>* GlobalTextureList(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_TextureList(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Light and batch-sprite collections are plain vectors, so they have no change count below.
std::vector<BatchSpriteMesh*>* GlobalBatchSpriteArray(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_BatchSpriteArray(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::vector<Light*>* GlobalLightArray(int class_no, int list_no) {
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_LightArray(cls, number, name) QV_KEY(cls, number): return &cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// The collections that take add and remove calls, by list number.
TrackedList<Texture*>* TextureList(int list_no) {
  // Keyed by list number alone from the texture catalogue, unlike the global lookups above, which
  // also match the class. The add, remove and pointer calls for textures go through it.
  switch (list_no) {
#define QV_STATIC_TextureList(cls, number, name) case number: return &cls::name;
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

EntityList* EditableEntityList(int list_no) {
  // Entity lists from the entity catalogue that take add and remove; any other number answers null
  // and the call does nothing.
  switch (list_no) {
#define QV_STATIC_EntityList(cls, number, name) case number: return &cls::name;
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

TrackedList<Camera*>* EditableCameraList(int list_no) {
  // Camera lists from the camera catalogue that take add and remove, likewise by list number
  // alone.
  switch (list_no) {
#define QV_STATIC_CameraList(cls, number, name) case number: return &cls::name;
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

std::uint8_t* qvGlobalBytePtr(int class_no, int member_no) {
  // Answers the address of a byte static matched on class and member number. A pair not listed as
  // a byte static in any catalogue answers null.
  switch (StaticKey(class_no, member_no)) {
#define QV_STATIC_BytePtr(cls, number, name) QV_KEY(cls, number): return Address(cls::name);
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t* qvGlobalIntPtr(int class_no, int member_no) {
  // Int statics are looked up the same way.
  switch (StaticKey(class_no, member_no)) {
#define QV_STATIC_IntPtr(cls, number, name) QV_KEY(cls, number): return Address(cls::name);
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvGlobalFloatPtr(int class_no, int member_no) {
  // A growable array answers its storage: it moves when the array grows.
  switch (StaticKey(class_no, member_no)) {
#define QV_STATIC_FloatPtr(cls, number, name) QV_KEY(cls, number): return Address(cls::name);
#define QV_STATIC_FloatArray(cls, number, name) QV_KEY(cls, number): return Address(cls::name);
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t qvGlobalArrayLength(int class_no, int member_no) {
  // Only float-array statics have a length here, and every other pair answers 0. A size above
  // INT_MAX is clamped, so the answer is never negative.
  switch (StaticKey(class_no, member_no)) {
#define QV_STATIC_FloatArray(cls, number, name) QV_KEY(cls, number): \
  return static_cast<std::int32_t>(std::min<std::size_t>(cls::name.size(), static_cast<std::size_t>(INT_MAX)));
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return 0;
  }
}

Camera* qvGlobalCameraObj(int class_no, int member_no) {
  switch (StaticKey(class_no, member_no)) {
// Object statics answer the stored pointer itself, not its address. The result is null when the
// static holds none, and the caller cannot write through it to replace the static.
#define QV_STATIC_CameraObj(cls, number, name) QV_KEY(cls, number): return cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Entity* qvGlobalPickedEntityObj(int class_no, int member_no) {
  switch (StaticKey(class_no, member_no)) {
// The picked entity static is answered by value in the same way.
#define QV_STATIC_PickedEntityObj(cls, number, name) QV_KEY(cls, number): return cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Entity* qvGlobalEntityObj(int class_no, int member_no) {
  switch (StaticKey(class_no, member_no)) {
// Entity statics, answered by value.
#define QV_STATIC_EntityObj(cls, number, name) QV_KEY(cls, number): return cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Shader* qvGlobalShaderObj(int class_no, int member_no) {
  switch (StaticKey(class_no, member_no)) {
// Shader statics, answered by value.
#define QV_STATIC_ShaderObj(cls, number, name) QV_KEY(cls, number): return cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Surface* qvGlobalPickedSurfaceObj(int class_no, int member_no) {
  switch (StaticKey(class_no, member_no)) {
// The picked surface static, answered by value; null when nothing is held.
#define QV_STATIC_PickedSurfaceObj(cls, number, name) QV_KEY(cls, number): return cls::name;
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t qvGlobalListSize(int class_no, int list_no) {
// A helper for this function only, undefined after the switch. It answers size() for every list
// and array kind listed below, and an unknown pair answers 0.
#define QV_LIST_SIZE(cls, number, name) \
  QV_KEY(cls, number): return static_cast<std::int32_t>(cls::name.size());
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_EntityList(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_BrushList(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_CameraList(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_ActionList(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_ShadowList(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_TerrainList(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_TextureList(cls, number, name) QV_LIST_SIZE(cls, number, name)
// Light and batch-sprite arrays are counted here too, although they have no change count.
#define QV_STATIC_LightArray(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_STATIC_BatchSpriteArray(cls, number, name) QV_LIST_SIZE(cls, number, name)
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return 0;
  }
#undef QV_LIST_SIZE
}

std::uint64_t qvGlobalListChanges(int class_no, int list_no) {
#define QV_LIST_CHANGES(cls, number, name) QV_KEY(cls, number): return cls::name.changes();
  // Only the tracked lists have a change count. Light and batch-sprite arrays and unknown pairs
  // answer 0, which reads the same as a list that never changed.
  switch (StaticKey(class_no, list_no)) {
#define QV_STATIC_EntityList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_STATIC_BrushList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_STATIC_CameraList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_STATIC_ActionList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_STATIC_ShadowList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_STATIC_TerrainList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_STATIC_TextureList(cls, number, name) QV_LIST_CHANGES(cls, number, name)
#define QV_CATALOGUE "engine/api/members/all.inc"
#include "engine/api/members/expand.inc"
    default:
      return 0;
  }
#undef QV_LIST_CHANGES
}

// Each item call resolves its collection by class and list number and answers null for an unknown
// pair. Otherwise it hands the collection and the cursor to binding::ItemOf and passes its answer
// back.
Action* qvGlobalActionListItem(int class_no, int list_no, std::int32_t* cursor) {
  const TrackedList<Action*>* l = GlobalActionList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

Brush* qvGlobalBrushListItem(int class_no, int list_no, std::int32_t* cursor) {
  const TrackedList<Brush*>* l = GlobalBrushList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

Camera* qvGlobalCameraListItem(int class_no, int list_no, std::int32_t* cursor) {
  const TrackedList<Camera*>* l = GlobalCameraList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

Entity* qvGlobalEntityListItem(int class_no, int list_no, std::int32_t* cursor) {
  const EntityList* l = GlobalEntityList(class_no, list_no);
  if (l == nullptr) return nullptr;
  // Entity lists have their own list type but go through the same ItemOf.
  return ItemOf(*l, cursor);
}

ShadowObject* qvGlobalShadowListItem(int class_no, int list_no, std::int32_t* cursor) {
  const TrackedList<ShadowObject*>* l = GlobalShadowList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

Terrain* qvGlobalTerrainListItem(int class_no, int list_no, std::int32_t* cursor) {
  const TrackedList<Terrain*>* l = GlobalTerrainList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

Texture* qvGlobalTextureListItem(int class_no, int list_no, std::int32_t* cursor) {
  const TrackedList<Texture*>* l = GlobalTextureList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

BatchSpriteMesh* qvGlobalBatchSpriteArrayItem(int class_no, int list_no, std::int32_t* cursor) {
  const std::vector<BatchSpriteMesh*>* l = GlobalBatchSpriteArray(class_no, list_no);
  if (l == nullptr) return nullptr;
  // The vector-backed collections go through ItemOf as well.
  return ItemOf(*l, cursor);
}

Light* qvGlobalLightArrayItem(int class_no, int list_no, std::int32_t* cursor) {
  const std::vector<Light*>* l = GlobalLightArray(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

void qvGlobalCameraListAdd(int list_no, Camera* camera) {
  // Add calls are keyed by list number alone; an unknown number is ignored.
  if (TrackedList<Camera*>* l = EditableCameraList(list_no)) l->push_back(camera);
}

void qvGlobalCameraListRemove(int list_no, Camera* camera) {
  // Any count that remove answers is discarded here.
  if (TrackedList<Camera*>* l = EditableCameraList(list_no)) l->remove(camera);
}

void qvGlobalEntityListAdd(int list_no, Entity* entity) {
  if (EntityList* l = EditableEntityList(list_no)) l->push_back(entity);
}

void qvGlobalEntityListRemove(int list_no, Entity* entity) {
  // Entity lists remove through their own Remove.
  if (EntityList* l = EditableEntityList(list_no)) l->Remove(entity);
}

void qvGlobalTextureListAdd(int list_no, Texture* texture) {
  // Texture lists use the same lookup as qvGlobalTextureListPtr.
  if (TrackedList<Texture*>* l = TextureList(list_no)) l->push_back(texture);
}

void qvGlobalTextureListRemove(int list_no, Texture* texture) {
  if (TrackedList<Texture*>* l = TextureList(list_no)) l->remove(texture);
}

// The texture argument is not read. The answer is the address of the list object itself as void*,
// or null for an unknown number.
void* qvGlobalTextureListPtr(Texture*, int list_no) { return TextureList(list_no); }

}  // extern "C"
