// Statics and global collections by class and member number.
#include "engine/api/binding.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <list>

#include "engine/api/binding_cursor.h"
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

using binding::ItemOf;

// The global collections by (class, list) number; null where not served.
EntityList* GlobalEntityList(int class_no, int list_no) {
  if (class_no == 12 && list_no == 1) return &Entity::entity_list;
  if (class_no == 12 && list_no == 26) return &Entity::animate_list;
  if (class_no == 35 && list_no == 1) return &Pick::pick_list;
  return nullptr;
}

TrackedList<Texture*>* TextureList(int list_no) {
  if (list_no == 2) return &Texture::tex_list_loaded;
  if (list_no == 20) return &Texture::tex_list;
  return nullptr;
}

// The entity lists that take add and remove calls.
EntityList* EditableEntityList(int list_no) {
  if (list_no == 1) return &Entity::entity_list;
  if (list_no == 26) return &Entity::animate_list;
  return nullptr;
}

}  // namespace

extern "C" {

std::uint8_t* qvGlobalBytePtr(int class_no, int member_no) {
  if (class_no == 46 && member_no == 10) return &ShadowObject::top_caps;
  return nullptr;
}

std::int32_t* qvGlobalIntPtr(int class_no, int member_no) {
  switch (class_no) {
    case 9:
      if (member_no == 7) return &CollisionPivots::exist;
      return nullptr;
    case 21:
      switch (member_no) {
        case 1: return &Global::width;
        case 2: return &Global::height;
        case 3: return &Global::Mode;
        case 4: return &Global::depth;
        case 5: return &Global::rate;
        case 10: return &Global::vbo_enabled;
        case 11: return &Global::vbo_min_tris;
        case 12: return &Global::Shadows_enabled;
        case 14: return &Global::fog_enabled;
        case 17: return &Global::alpha_enable;
        case 18: return &Global::blend_mode;
        case 19: return &Global::fx1;
        case 20: return &Global::fx2;
        default: return nullptr;
      }
    case 25:
      switch (member_no) {
        case 1: return &Light::light_no;
        case 2: return &Light::no_lights;
        case 3: return &Light::max_lights;
        case 4: return Light::gl_light;
        default: return nullptr;
      }
    case 35:
      if (member_no == 11) return &Pick::picked_triangle;
      return nullptr;
    case 46:
      if (member_no == 11) return &ShadowObject::parallel;
      if (member_no == 15) return &ShadowObject::midStencilVal;
      return nullptr;
    case 51:
      if (member_no == 2) return &Terrain::triangleindex;
      return nullptr;
    case 52:
      if (member_no == 22) return &Texture::anisotropy_supported;
      return nullptr;
    case 59:
      if (member_no == 10) return &BatchSprite::current_batch;
      return nullptr;
    default:
      return nullptr;
  }
}

float* qvGlobalFloatPtr(int class_no, int member_no) {
  switch (class_no) {
    case 6:
      switch (member_no) {
        case 26: return &Camera::projected_x;
        case 27: return &Camera::projected_y;
        case 28: return &Camera::projected_z;
        default: return nullptr;
      }
    case 12:
      switch (member_no) {
        case 71: return &Entity::tformed_x;
        case 72: return &Entity::tformed_y;
        case 73: return &Entity::tformed_z;
        default: return nullptr;
      }
    case 21:
      switch (member_no) {
        case 6: return &Global::ambient_red;
        case 7: return &Global::ambient_green;
        case 8: return &Global::ambient_blue;
        case 13: return &Global::anim_speed;
        default: return nullptr;
      }
    case 35:
      switch (member_no) {
        case 2: return &Pick::picked_x;
        case 3: return &Pick::picked_y;
        case 4: return &Pick::picked_z;
        case 5: return &Pick::picked_nx;
        case 6: return &Pick::picked_ny;
        case 7: return &Pick::picked_nz;
        case 8: return &Pick::picked_time;
        default: return nullptr;
      }
    case 46:
      switch (member_no) {
        case 9: return &ShadowObject::VolumeLength;
        case 12: return &ShadowObject::light_x;
        case 13: return &ShadowObject::light_y;
        case 14: return &ShadowObject::light_z;
        case 16: return &ShadowObject::ShadowRed;
        case 17: return &ShadowObject::ShadowGreen;
        case 18: return &ShadowObject::ShadowBlue;
        case 19: return &ShadowObject::ShadowAlpha;
        default: return nullptr;
      }
    case 51:
      // The stream's storage: it moves when the stream grows.
      if (member_no == 4) return Terrain::vertices.data();
      return nullptr;
    case 52:
      if (member_no == 23) return &Texture::anisotropy;
      return nullptr;
    default:
      return nullptr;
  }
}

std::int32_t qvGlobalArrayLength(int class_no, int member_no) {
  if (class_no == 51 && member_no == 4)
    return static_cast<std::int32_t>(
        std::min<std::size_t>(Terrain::vertices.size(), static_cast<std::size_t>(INT_MAX)));
  return 0;
}

Camera* qvGlobalCameraObj(int class_no, int member_no) {
  if (class_no == 21 && member_no == 16) return Global::camera_in_use;
  return nullptr;
}

Entity* qvGlobalPickedEntityObj(int class_no, int member_no) {
  if (class_no == 35 && member_no == 9) return Pick::picked_ent;
  return nullptr;
}

Entity* qvGlobalEntityObj(int class_no, int member_no) {
  if (class_no == 21 && member_no == 15) return Global::root_ent;
  if (class_no == 9 && member_no >= 8 && member_no <= 13) return CollisionPivots::pivot[member_no - 8];
  return nullptr;
}

Shader* qvGlobalShaderObj(int class_no, int member_no) {
  if (class_no == 21 && member_no == 9) return Global::ambient_shader;
  return nullptr;
}

Surface* qvGlobalPickedSurfaceObj(int class_no, int member_no) {
  if (class_no == 35 && member_no == 10) return Pick::picked_surface;
  return nullptr;
}

std::int32_t qvGlobalListSize(int class_no, int list_no) {
  if (const EntityList* l = GlobalEntityList(class_no, list_no))
    return static_cast<std::int32_t>(l->size());
  if (class_no == 5 && list_no == 12) return static_cast<std::int32_t>(Brush::brush_list.size());
  if (class_no == 6 && list_no == 1) return static_cast<std::int32_t>(Camera::cam_list.size());
  if (class_no == 25 && list_no == 5) return static_cast<std::int32_t>(Light::light_list.size());
  if (class_no == 46 && list_no == 1)
    return static_cast<std::int32_t>(ShadowObject::shadow_list.size());
  if (class_no == 52)
    if (const TrackedList<Texture*>* l = TextureList(list_no))
      return static_cast<std::int32_t>(l->size());
  if (class_no == 59 && list_no == 9)
    return static_cast<std::int32_t>(BatchSprite::batch_list.size());
  if (class_no == 1 && list_no == 1) return static_cast<std::int32_t>(Action::action_list.size());
  if (class_no == 51 && list_no == 1)
    return static_cast<std::int32_t>(Terrain::terrain_list.size());
  return 0;
}

std::uint64_t qvGlobalListChanges(int class_no, int list_no) {
  if (const EntityList* l = GlobalEntityList(class_no, list_no)) return l->changes();
  if (class_no == 5 && list_no == 12) return Brush::brush_list.changes();
  if (class_no == 6 && list_no == 1) return Camera::cam_list.changes();
  if (class_no == 1 && list_no == 1) return Action::action_list.changes();
  if (class_no == 51 && list_no == 1) return Terrain::terrain_list.changes();
  if (class_no == 46 && list_no == 1) return ShadowObject::shadow_list.changes();
  if (class_no == 52)
    if (const TrackedList<Texture*>* l = TextureList(list_no)) return l->changes();
  return 0;
}

Action* qvGlobalActionListItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 1 || list_no != 1) return nullptr;
  return ItemOf(Action::action_list, cursor);
}

Brush* qvGlobalBrushListItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 5 || list_no != 12) return nullptr;
  return ItemOf(Brush::brush_list, cursor);
}

std::int32_t qvGlobalBrushListCount(int class_no, int list_no, Brush* brush) {
  if (class_no != 5 || list_no != 12) return 0;
  return static_cast<std::int32_t>(Brush::brush_list.count(brush));
}

Camera* qvGlobalCameraListItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 6 || list_no != 1) return nullptr;
  return ItemOf(Camera::cam_list, cursor);
}

Entity* qvGlobalEntityListItem(int class_no, int list_no, std::int32_t* cursor) {
  const EntityList* l = GlobalEntityList(class_no, list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

ShadowObject* qvGlobalShadowListItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 46 || list_no != 1) return nullptr;
  return ItemOf(ShadowObject::shadow_list, cursor);
}

Terrain* qvGlobalTerrainListItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 51 || list_no != 1) return nullptr;
  return ItemOf(Terrain::terrain_list, cursor);
}

Texture* qvGlobalTextureListItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 52) return nullptr;
  const TrackedList<Texture*>* l = TextureList(list_no);
  if (l == nullptr) return nullptr;
  return ItemOf(*l, cursor);
}

BatchSpriteMesh* qvGlobalBatchSpriteArrayItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 59 || list_no != 9) return nullptr;
  return ItemOf(BatchSprite::batch_list, cursor);
}

Light* qvGlobalLightArrayItem(int class_no, int list_no, std::int32_t* cursor) {
  if (class_no != 25 || list_no != 5) return nullptr;
  return ItemOf(Light::light_list, cursor);
}

void qvGlobalCameraListAdd(int list_no, Camera* camera) {
  if (list_no == 1) Camera::cam_list.push_back(camera);
}

void qvGlobalCameraListRemove(int list_no, Camera* camera) {
  if (list_no == 1) Camera::cam_list.remove(camera);
}

void qvGlobalEntityListAdd(int list_no, Entity* entity) {
  if (EntityList* l = EditableEntityList(list_no)) l->push_back(entity);
}

void qvGlobalEntityListRemove(int list_no, Entity* entity) {
  if (EntityList* l = EditableEntityList(list_no)) l->Remove(entity);
}

void qvGlobalTextureListAdd(int list_no, Texture* texture) {
  if (TrackedList<Texture*>* l = TextureList(list_no)) l->push_back(texture);
}

void qvGlobalTextureListRemove(int list_no, Texture* texture) {
  if (TrackedList<Texture*>* l = TextureList(list_no)) l->remove(texture);
}

void* qvGlobalTextureListPtr(Texture*, int list_no) { return TextureList(list_no); }

}  // extern "C"
