#include "engine/core/brush.h"

#include <unordered_set>

#include "engine/material/texture.h"

TrackedList<Brush*> Brush::brush_list;

namespace {

// Every live Brush object (listed, inline and surface brushes), so that a
// texture being destroyed can be taken out of every slot that holds it.
// Never destroyed: entities made during static initialisation hold brushes
// whose destructors may run after any other static would be gone.
std::unordered_set<Brush*>& LiveBrushes() {
  static auto* live = new std::unordered_set<Brush*>();
  return *live;
}

void CopyMaterial(Brush& to, const Brush& from) {
  to.CopyValuesFrom(from);
  to.glblend_src = from.glblend_src;
  to.glblend_dst = from.glblend_dst;
}

Brush* NewListedBrush() {
  Brush* b = new Brush();
  b->listed = 1;
  Brush::brush_list.push_back(b);
  return b;
}

}  // namespace

Brush::Brush() { LiveBrushes().insert(this); }

Brush::Brush(const Brush& other) {
  CopyMaterial(*this, other);
  LiveBrushes().insert(this);
}

Brush& Brush::operator=(const Brush& other) {
  if (this != &other) CopyMaterial(*this, other);
  return *this;
}

Brush::~Brush() {
  // Whoever destroys a brush directly must not leave it behind in the list.
  if (listed) brush_list.remove(this);
  LiveBrushes().erase(this);
}

Brush* Brush::CreateBrush(float red, float green, float blue) {
  Brush* b = NewListedBrush();
  b->BrushColor(red, green, blue);
  return b;
}

Brush* Brush::LoadBrush(std::string file, int flags, float u_scale, float v_scale) {
  Texture* t = Texture::LoadTexture(file, flags);
  // A file that cannot be loaded gives no brush, like every failed load.
  if (t == nullptr) return nullptr;
  Brush* b = NewListedBrush();
  b->tex[0] = t;
  b->no_texs = 1;
  b->cache_frame[0] = static_cast<int>(t->texture);
  // Stored as passed (not as reciprocals); a cached texture is shared, so the
  // scale reaches every user of it.
  t->u_scale = u_scale;
  t->v_scale = v_scale;
  return b;
}

Brush* Brush::Copy() {
  Brush* b = NewListedBrush();
  CopyMaterial(*b, *this);
  return b;
}

void Brush::FreeBrush() {
  // Only a brush the list owns is destroyed here: an inline entity brush or a
  // surface's own brush is not the list's to free, and a brush freed while a
  // surface still draws with it stays alive until that surface lets go.
  if (!listed) return;
  brush_list.remove(this);
  listed = 0;
  if (surface_uses <= 0) delete this;
}

void Brush::BrushColor(float r, float g, float b) {
  red = r * kColorScale;
  green = g * kColorScale;
  blue = b * kColorScale;
}

void Brush::BrushAlpha(float a) { alpha = a; }

void Brush::BrushShininess(float s) { shine = s; }

void Brush::BrushBlend(int b) { blend = b; }

void Brush::BrushFX(int f) { fx = f; }

void Brush::BrushTexture(Texture* texture, int frame, int index) {
  if (texture == nullptr || index < 0 || index >= kMaxTextures) return;
  tex[index] = texture;
  cache_frame[index] = static_cast<int>(texture->FrameName(frame));
  if (index >= no_texs) no_texs = index + 1;
}

Texture* Brush::GetBrushTexture(int index) {
  if (index < 0 || index >= kMaxTextures) return nullptr;
  return tex[index];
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

void Brush::PaintFrom(const Brush& other) {
  if (this != &other) CopyMaterial(*this, other);
}

void Brush::CopyValuesFrom(const Brush& other) {
  no_texs = other.no_texs;
  name = other.name;
  red = other.red;
  green = other.green;
  blue = other.blue;
  alpha = other.alpha;
  shine = other.shine;
  blend = other.blend;
  fx = other.fx;
  for (int i = 0; i < kMaxTextures; ++i) {
    cache_frame[i] = other.cache_frame[i];
    tex[i] = other.tex[i];
  }
}

void Brush::AddUse() { ++surface_uses; }

void Brush::DropUse(Brush* brush) {
  if (brush == nullptr) return;
  if (--brush->surface_uses > 0) return;
  brush->surface_uses = 0;
  if (!brush->listed) delete brush;
}

void Brush::ForgetTexture(Texture* texture) {
  if (texture == nullptr) return;
  for (Brush* b : LiveBrushes()) {
    for (int i = 0; i < kMaxTextures; ++i) {
      if (b->tex[i] == texture) {
        b->tex[i] = nullptr;
        b->cache_frame[i] = 0;
      }
    }
  }
}

int Brush::LiveCount() { return static_cast<int>(LiveBrushes().size()); }
