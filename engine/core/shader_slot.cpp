// The index of which shader slots name which shader (shader_slot.h).
#include "engine/core/shader_slot.h"

ShaderSlot::Index& ShaderSlot::Users() {
  // Never destroyed: a surface may be deleted while statics are torn down.
  static Index* users = new Index();
  return *users;
}

void ShaderSlot::Set(Shader* shader) {
  if (shader == shader_) return;
  shader_ = shader;
  Users().Enter(shader, this);
}

void ShaderSlot::ClearAll(const Shader* shader) {
  if (shader == nullptr) return;
  Users().TakeAll(shader, [](ShaderSlot* slot) { slot->shader_ = nullptr; });
}
