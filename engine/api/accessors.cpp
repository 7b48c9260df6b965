// Members of entities, cameras, lights and brushes by member number, the
// entity's child list, strings in and out, and the small value objects.
#include <string>

#include "engine/api/binding.h"
#include "engine/api/binding_cursor.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/light.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"

extern "C" {

// ---- Entity ------------------------------------------------------------------

std::int32_t* qvEntityIntPtr(Entity* e, int member_no) {
  switch (member_no) {
    case 20: return &e->order;
    case 22: return &e->hide;
    case 27: return &e->anim;
    case 28: return &e->anim_render;
    case 29: return &e->anim_mode;
    case 32: return &e->anim_seq;
    case 33: return &e->anim_trans;
    case 34: return &e->anim_dir;
    case 35: return e->anim_seqs_first.data();
    case 36: return e->anim_seqs_last.data();
    case 37: return &e->no_seqs;
    case 38: return &e->anim_update;
    case 39: return &e->anim_list;
    case 40: return &e->collision_type;
    case 49: return &e->no_collisions;
    case 60: return &e->spare_flag;
    case 62: return &e->coll_moving;
    case 69: return &e->pick_mode;
    case 70: return &e->obscurer;
    default: return nullptr;
  }
}

float* qvEntityFloatPtr(Entity* e, int member_no) {
  switch (member_no) {
    case 6: return &e->px;
    case 7: return &e->py;
    case 8: return &e->pz;
    case 9: return &e->sx;
    case 10: return &e->sy;
    case 11: return &e->sz;
    case 12: return &e->rx;
    case 13: return &e->ry;
    case 14: return &e->rz;
    case 15: return &e->qw;
    case 16: return &e->qx;
    case 17: return &e->qy;
    case 18: return &e->qz;
    case 21: return &e->alpha_order;
    case 23: return &e->cull_radius;
    case 30: return &e->anim_time;
    case 31: return &e->anim_speed;
    case 41: return &e->radius_x;
    case 42: return &e->radius_y;
    case 43: return &e->box_x;
    case 44: return &e->box_y;
    case 45: return &e->box_z;
    case 46: return &e->box_w;
    case 47: return &e->box_h;
    case 48: return &e->box_d;
    case 51: return &e->old_x;
    case 52: return &e->old_y;
    case 53: return &e->old_z;
    case 54: return &e->spare_x;
    case 55: return &e->spare_y;
    case 56: return &e->spare_z;
    case 57: return &e->final_x;
    case 58: return &e->final_y;
    case 59: return &e->final_z;
    case 63: return &e->spare_1;
    case 64: return &e->spare_2;
    case 65: return &e->spare_3;
    case 66: return &e->spare_4;
    case 67: return &e->spare_5;
    case 68: return &e->spare_6;
    default: return nullptr;
  }
}

Matrix* qvEntityMatrixObj(Entity* e, int member_no) {
  switch (member_no) {
    case 4: return &e->mat;
    case 5: return &e->rotmat;
    case 61: return &e->old_mat;
    default: return nullptr;
  }
}

Brush* qvEntityBrushObj(Entity* e, int member_no) { return member_no == 19 ? &e->brush : nullptr; }

Entity* qvEntityParentObj(Entity* e, int member_no) { return member_no == 3 ? e->parent : nullptr; }

const char* qvEntityString(Entity* e, int member_no) {
  switch (member_no) {
    case 24: return e->name.c_str();
    case 25: return e->class_name.c_str();
    default: return nullptr;
  }
}

void qvEntitySetString(Entity* e, int member_no, const char* text) {
  if (text == nullptr) return;
  std::string value(text);
  switch (member_no) {
    case 24: e->name = std::move(value); break;
    case 25: e->class_name = std::move(value); break;
    default: break;
  }
}

std::int32_t qvEntityListSize(Entity* e, int list_no) {
  return list_no == 2 ? static_cast<std::int32_t>(e->child_list.size()) : 0;
}

std::uint64_t qvEntityListChanges(Entity* e, int list_no) {
  return list_no == 2 ? e->child_list.changes() : 0;
}

Entity* qvEntityListItem(Entity* e, int list_no, std::int32_t* cursor) {
  if (list_no != 2) return nullptr;
  return binding::ItemOf(e->child_list, cursor);
}

void qvEntityListAdd(Entity* e, int list_no, Entity* child) {
  if (list_no == 2) e->child_list.push_back(child);
}

void qvEntityListRemove(Entity* e, int list_no, Entity* child) {
  if (list_no != 2) return;
  e->child_list.Remove(child);
  // An own child taken out is no longer freed with its parent: it must not
  // keep pointing at it.
  if (child != nullptr && child->parent == e) child->parent = nullptr;
}

// ---- Camera ------------------------------------------------------------------

std::uint8_t* qvCameraBytePtr(Camera* c, int member_no) {
  switch (member_no) {
    case 10: return &c->cls_color;
    case 11: return &c->cls_zbuffer;
    default: return nullptr;
  }
}

std::int32_t* qvCameraIntPtr(Camera* c, int member_no) {
  switch (member_no) {
    case 3: return &c->vx;
    case 4: return &c->vy;
    case 5: return &c->vwidth;
    case 6: return &c->vheight;
    case 15: return &c->proj_mode;
    case 16: return &c->fog_mode;
    case 22: return &c->project_enabled;
    case 25: return c->Viewport;
    default: return nullptr;
  }
}

float* qvCameraFloatPtr(Camera* c, int member_no) {
  switch (member_no) {
    case 7: return &c->cls_r;
    case 8: return &c->cls_g;
    case 9: return &c->cls_b;
    case 12: return &c->range_near;
    case 13: return &c->range_far;
    case 14: return &c->zoom;
    case 17: return &c->fog_r;
    case 18: return &c->fog_g;
    case 19: return &c->fog_b;
    case 20: return &c->fog_range_near;
    case 21: return &c->fog_range_far;
    case 23: return c->mod_mat;
    case 24: return c->proj_mat;
    case 29: return &c->frustum[0][0];
    default: return nullptr;
  }
}

// ---- Light -------------------------------------------------------------------

std::uint8_t* qvLightBytePtr(Light* l, int member_no) {
  switch (member_no) {
    case 6: return &l->cast_shadow;
    case 7: return &l->light_type;
    default: return nullptr;
  }
}

float* qvLightFloatPtr(Light* l, int member_no) {
  switch (member_no) {
    case 8: return &l->Range;
    case 9: return &l->red;
    case 10: return &l->green;
    case 11: return &l->blue;
    case 12: return &l->inner_ang;
    case 13: return &l->outer_ang;
    default: return nullptr;
  }
}

// ---- Brush -------------------------------------------------------------------

std::int32_t* qvBrushIntPtr(Brush* b, int member_no) {
  switch (member_no) {
    case 1: return &b->no_texs;
    case 8: return &b->blend;
    case 9: return &b->fx;
    default: return nullptr;
  }
}

std::int32_t* qvBrushIntArrayPtr(Brush* b, int member_no) {
  return member_no == 10 ? b->cache_frame : nullptr;
}

float* qvBrushFloatPtr(Brush* b, int member_no) {
  switch (member_no) {
    case 3: return &b->red;
    case 4: return &b->green;
    case 5: return &b->blue;
    case 6: return &b->alpha;
    case 7: return &b->shine;
    default: return nullptr;
  }
}

Texture* qvBrushTextureObj(Brush* b, int member_no, int index) {
  if (member_no != 11 || index < 0 || index >= Brush::kMaxTextures) return nullptr;
  return b->tex[index];
}

const char* qvBrushString(Brush* b, int member_no) {
  return member_no == 2 ? b->name.c_str() : nullptr;
}

void qvBrushSetString(Brush* b, int member_no, const char* text) {
  if (text == nullptr || member_no != 2) return;
  b->name = text;
}

// ---- Value objects -----------------------------------------------------------

float* qvMatrixFloatPtr(Matrix* m, int member_no) {
  return member_no == 1 ? &m->grid[0][0] : nullptr;
}

float* qvVectorFloatPtr(Vector* v, int member_no) {
  switch (member_no) {
    case 1: return &v->x;
    case 2: return &v->y;
    case 3: return &v->z;
    default: return nullptr;
  }
}

float* qvQuaternionFloatPtr(Quaternion* q, int member_no) {
  switch (member_no) {
    case 1: return &q->x;
    case 2: return &q->y;
    case 3: return &q->z;
    case 4: return &q->w;
    default: return nullptr;
  }
}

Matrix* qvNewMatrix() { return new Matrix(); }

Vector* qvNewVector() { return new Vector(); }

Quaternion* qvNewQuaternion() { return new Quaternion(); }

}  // extern "C"
