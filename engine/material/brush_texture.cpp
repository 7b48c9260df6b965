// The brush operations that load or read textures: loading a brush from an
// image file, putting a texture into a slot, and comparing the layers of two
// brushes. The rest of Brush is in engine/core/brush.cpp.
#include "engine/core/brush.h"

#include "engine/material/texture.h"

Brush* Brush::LoadBrush(std::string file, int flags, float u_scale, float v_scale) {
  Texture* t = Texture::LoadTexture(file, flags);
  // A file that cannot be loaded gives no brush, like every failed load.
  if (t == nullptr) return nullptr;
  Brush* b = NewListed();
  b->tex[0] = t;
  b->no_texs = 1;
  b->cache_frame[0] = static_cast<int>(t->texture);
  // Stored as passed (not as reciprocals); a cached texture is shared, so the
  // scale reaches every user of it.
  t->u_scale = u_scale;
  t->v_scale = v_scale;
  return b;
}

void Brush::BrushTexture(Texture* texture, int frame, int index) {
  if (texture == nullptr || index < 0 || index >= kMaxTextures) return;
  tex[index] = texture;
  cache_frame[index] = static_cast<int>(texture->FrameName(frame));
  if (index >= no_texs) no_texs = index + 1;
}

int Brush::CompareBrushes(Brush* a, Brush* b) {
  if (a == nullptr || b == nullptr) return (a == nullptr && b == nullptr) ? 1 : 0;
  if (a->no_texs != b->no_texs) return 0;
  if (a->red != b->red || a->green != b->green || a->blue != b->blue || a->alpha != b->alpha ||
      a->shine != b->shine)
    return 0;
  if (a->blend != b->blend || a->fx != b->fx) return 0;
  for (int i = 0; i < kMaxTextures; ++i) {
    const Texture* ta = a->tex[i];
    const Texture* tb = b->tex[i];
    if (ta == nullptr && tb == nullptr) continue;
    if (ta == nullptr || tb == nullptr) return 0;
    if (ta->texture != tb->texture || ta->blend != tb->blend || ta->coords != tb->coords) return 0;
  }
  return 1;
}
