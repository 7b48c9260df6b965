#include "wrapper/scene/world_state.h"

#include "engine/api/quarvel.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/pivot.h"

namespace quarvel {

Ref<TPivot>& TWorldState::root_ent() {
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

  root_ent() = TPivot::CreateObject(qvGlobalEntityObj(21, 15));
}

}  // namespace quarvel
