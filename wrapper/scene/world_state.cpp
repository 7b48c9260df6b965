/*
 * Keeps world-level wrapper state as statics: three references that live for the whole run, and
 * pointers into the engine's Global members. BindStatics points each int and float pointer at its
 * engine static, then wraps the engine's root entity as a new TPivot in root_ent. The references
 * are reached through accessor functions, so each exists from its first use.
 */
#include "wrapper/scene/world_state.h"

#include "engine/api/quarvel.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/pivot.h"

namespace quarvel {

Ref<TPivot>& TWorldState::root_ent() {
  // Never deleted, so no destructor runs for it at exit; camera_in_use and ambient_shader follow
  // the same pattern.
  static auto* w = new Ref<TPivot>();  // lives for the whole run
  return *w;
}

Ref<TCamera>& TWorldState::camera_in_use() {
  static auto* w = new Ref<TCamera>();
  return *w;
}

Ref<TShader>& TWorldState::ambient_shader() {
  static auto* w = new Ref<TShader>();
  return *w;
}

void TWorldState::BindStatics() {
  width = qvGlobalIntPtr(qv::Global::kClass, qv::Global::width);
  height = qvGlobalIntPtr(qv::Global::kClass, qv::Global::height);
  Mode = qvGlobalIntPtr(qv::Global::kClass, qv::Global::Mode);
  depth = qvGlobalIntPtr(qv::Global::kClass, qv::Global::depth);
  rate = qvGlobalIntPtr(qv::Global::kClass, qv::Global::rate);
  vbo_enabled = qvGlobalIntPtr(qv::Global::kClass, qv::Global::vbo_enabled);
  vbo_min_tris = qvGlobalIntPtr(qv::Global::kClass, qv::Global::vbo_min_tris);
  Shadows_enabled = qvGlobalIntPtr(qv::Global::kClass, qv::Global::Shadows_enabled);
  fog_enabled = qvGlobalIntPtr(qv::Global::kClass, qv::Global::fog_enabled);
  alpha_enable = qvGlobalIntPtr(qv::Global::kClass, qv::Global::alpha_enable);
  blend_mode = qvGlobalIntPtr(qv::Global::kClass, qv::Global::blend_mode);
  fx1 = qvGlobalIntPtr(qv::Global::kClass, qv::Global::fx1);
  fx2 = qvGlobalIntPtr(qv::Global::kClass, qv::Global::fx2);
  ambient_red = qvGlobalFloatPtr(qv::Global::kClass, qv::Global::ambient_red);
  ambient_green = qvGlobalFloatPtr(qv::Global::kClass, qv::Global::ambient_green);
  ambient_blue = qvGlobalFloatPtr(qv::Global::kClass, qv::Global::ambient_blue);
  anim_speed = qvGlobalFloatPtr(qv::Global::kClass, qv::Global::anim_speed);

  // Each call stores a new wrapper of the root entity, replacing the one from the previous call.
  root_ent() = TPivot::CreateObject(qvGlobalEntityObj(qv::Global::kClass, qv::Global::root_ent));
}

}  // namespace quarvel
