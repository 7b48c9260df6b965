/*
 * Binds TGlobal's pointer fields to the engine's statics and wraps the engine's root entity anew,
 * then lets the camera, entity, light and pick types bind their own globals. The root-entity and
 * camera slots are heap objects that are never deleted, so references to them stay valid for the
 * whole run, including during exit.
 */
#include "wrapper/global.h"

#include "wrapper/camera.h"
#include "wrapper/light.h"
#include "wrapper/pick.h"
#include "wrapper/pivot.h"

namespace quarvel {

Ref<TPivot>& TGlobal::root_ent() {
  static auto* w = new Ref<TPivot>();  // lives for the whole run
  return *w;
}

Ref<TCamera>& TGlobal::camera_in_use() {
  static auto* w = new Ref<TCamera>();
  return *w;
}

void TGlobal::InitGlobals() {
  width = qvGlobalIntPtr(21, 1);
  height = qvGlobalIntPtr(21, 2);
  Mode = qvGlobalIntPtr(21, 3);
  depth = qvGlobalIntPtr(21, 4);
  rate = qvGlobalIntPtr(21, 5);
  vbo_enabled = qvGlobalIntPtr(21, 10);
  vbo_min_tris = qvGlobalIntPtr(21, 11);
  Shadows_enabled = qvGlobalIntPtr(21, 12);
  fog_enabled = qvGlobalIntPtr(21, 14);
  alpha_enable = qvGlobalIntPtr(21, 17);
  blend_mode = qvGlobalIntPtr(21, 18);
  fx1 = qvGlobalIntPtr(21, 19);
  fx2 = qvGlobalIntPtr(21, 20);
  ambient_red = qvGlobalFloatPtr(21, 6);
  ambient_green = qvGlobalFloatPtr(21, 7);
  ambient_blue = qvGlobalFloatPtr(21, 8);
  anim_speed = qvGlobalFloatPtr(21, 13);

  // Each call replaces whatever wrapper root_ent held before.
  root_ent() = TPivot::CreateObject(qvGlobalEntityObj(21, 15));

  // Runs after TGlobal's own pointers and root wrapper are set.
  TCamera::InitGlobals();
  TEntity::InitGlobals();
  TLight::InitGlobals();
  TPick::InitGlobals();
}

}  // namespace quarvel
