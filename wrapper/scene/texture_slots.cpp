// The texture side of brush slots: a slot binds the existing wrapper of its
// texture (a texture or a material) or wraps it on demand as a TTexture, and
// a slot's texture is freed the way the texture wrapper frees textures.
#include "wrapper/scene/texture_slots.h"

#include "wrapper/binding/family_map.h"
#include "wrapper/material/texture.h"

namespace quarvel {

FamilyMap& TextureFamily() {
  static FamilyMap& map = FamilyMap::Of("tex_map");
  return map;
}

Texture* TextureInstance(const Ref<Wrapper>& texture) {
  if (texture == nullptr || texture->family() != &TextureFamily()) return nullptr;
  return static_cast<Texture*>(texture->Live());
}

Ref<Wrapper> ExistingTextureWrapper(Texture* texture) {
  if (texture == nullptr) return nullptr;
  return TextureFamily().Find(texture);
}

Ref<Wrapper> TextureSlotWrapper(Texture* texture) {
  if (texture == nullptr) return nullptr;
  if (Ref<Wrapper> w = ExistingTextureWrapper(texture)) return w;
  return TTexture::CreateObject(texture);
}

void FreeSlotTexture(const Ref<Wrapper>& texture) {
  if (auto t = std::dynamic_pointer_cast<TTexture>(texture)) {
    t->FreeTexture();
    return;
  }
  if (Texture* t = TextureInstance(texture)) qvFreeTexture(t);
}

}  // namespace quarvel
