// The texture side of brush slots: a slot binds the existing wrapper of its
// texture (a texture or a material) or wraps it on demand through the texture
// wrapper's hook, and a slot's texture is freed the way the texture wrapper
// frees textures.
#include "wrapper/scene/texture_slots.h"

#include "wrapper/binding/family_map.h"

namespace quarvel {

namespace {

// Filled before main by the texture wrapper (constant-initialized here, so
// the order of static initialization does not matter).
constinit TextureSlotHooks slot_hooks{};

}  // namespace

void SetTextureSlotHooks(const TextureSlotHooks& hooks) { slot_hooks = hooks; }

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
  return slot_hooks.wrap != nullptr ? slot_hooks.wrap(texture) : nullptr;
}

void FreeSlotTexture(const Ref<Wrapper>& texture) {
  if (slot_hooks.free != nullptr && slot_hooks.free(texture)) return;
  if (Texture* t = TextureInstance(texture)) qvFreeTexture(t);
}

}  // namespace quarvel
