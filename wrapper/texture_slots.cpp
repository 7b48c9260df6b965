// The texture side of brush slots. The texture wrapper type and its
// pipeline are not part of the wrapper yet: until they are, a slot binds
// only a texture that already has a wrapper in tex_map (any type entered
// there), and a slot's texture is freed by the engine call alone. The
// texture type replaces the bodies of TextureSlotWrapper (wrap on demand)
// and FreeSlotTexture (its own FreeTexture); callers need no change.
#include "wrapper/texture_slots.h"

#include "wrapper/family_map.h"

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

Ref<Wrapper> TextureSlotWrapper(Texture* texture) { return ExistingTextureWrapper(texture); }

void FreeSlotTexture(const Ref<Wrapper>& texture) {
  if (Texture* t = TextureInstance(texture)) qvFreeTexture(t);
}

}  // namespace quarvel
