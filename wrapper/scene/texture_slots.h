// How brushes reach texture wrappers (texture_slots.cpp).
//
// A brush's texture slots hold wrappers of the texture family (tex_map).
// The four functions below are the only places where brush code depends on
// what a texture wrapper is: the slot binding (wrapped on demand), the
// existing-wrapper lookup of GetBrushTexture, the engine address of a
// texture argument, and the free of a slot's texture.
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

}  // namespace quarvel
