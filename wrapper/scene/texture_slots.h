// How brushes reach texture wrappers (texture_slots.cpp).
//
// A brush's texture slots hold wrappers of the texture family (tex_map).
// The functions below are the only places where brush code depends on what
// a texture wrapper is: the slot binding (wrapped on demand), the
// existing-wrapper lookup of GetBrushTexture, the engine address of a
// texture argument, and the free of a slot's texture.
//
// The texture wrapper sits above the brushes (material/), so wrapping a
// texture and freeing one go through two hooks that it fills when its
// program starts (TextureSlotHooks, set by material/texture.cpp).
#pragma once

#include "engine/api/quarvel.h"
#include "wrapper/binding/object.h"

namespace quarvel {

// The texture family's map.
FamilyMap& TextureFamily();
// The engine texture of a wrapper of the texture family; null for Null, for
// a freed wrapper and for a wrapper of any other family.
Texture* TextureInstance(const Ref<Wrapper>& texture);
// The existing wrapper of an engine texture, or Null.
Ref<Wrapper> ExistingTextureWrapper(Texture* texture);
// The wrapper a brush slot holds for an engine texture: the existing one,
// else a new one once the texture wrapper type can make it.
Ref<Wrapper> TextureSlotWrapper(Texture* texture);
// Frees a slot's texture the way the texture wrapper frees textures.
void FreeSlotTexture(const Ref<Wrapper>& texture);

// What the texture wrapper lends the slots: a new wrapper for an engine
// texture, and the free of a slot's texture when that wrapper is its own
// (answering false leaves the free to the engine call).
struct TextureSlotHooks {
  Ref<Wrapper> (*wrap)(Texture* texture) = nullptr;
  bool (*free)(const Ref<Wrapper>& texture) = nullptr;
};
void SetTextureSlotHooks(const TextureSlotHooks& hooks);

}  // namespace quarvel
