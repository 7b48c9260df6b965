// ShaderSlot: a member that names the shader an object is drawn with (a
// surface's or a terrain's ShaderMat). It reads as a Shader* does; every
// write enters the slot under its shader in one index, linked through the
// slot itself (KeyedLists), so that freeing a shader clears the slots that
// name it without a walk over the scene. A slot leaves the index when it
// is cleared or destroyed.
//
// The index links the slot by its address: a slot is never moved or copied
// into being, only assigned (which copies the shader it names).
#pragma once

#include "engine/core/keyed_lists.h"

class Shader;

class ShaderSlot {
 public:
  ShaderSlot() = default;
  ShaderSlot(Shader* shader) { Set(shader); }  // NOLINT: reads as a Shader*
  ShaderSlot(const ShaderSlot&) = delete;
  ~ShaderSlot() { Set(nullptr); }

  ShaderSlot& operator=(Shader* shader) {
    Set(shader);
    return *this;
  }
  ShaderSlot& operator=(const ShaderSlot& other) {
    Set(other.shader_);
    return *this;
  }

  operator Shader*() const { return shader_; }  // NOLINT: reads as a Shader*
  Shader* operator->() const { return shader_; }
  Shader* get() const { return shader_; }

  // Clears every slot that names the shader.
  static void ClearAll(const Shader* shader);

 private:
  void Set(Shader* shader);

  Shader* shader_ = nullptr;
  KeyedLink<ShaderSlot> link_;

  using Index = KeyedLists<ShaderSlot, &ShaderSlot::link_>;
  static Index& Users();
};
