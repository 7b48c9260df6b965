#include "engine/core/brush.h"

#include "engine/core/live_registry.h"
#include "engine/core/maths.h"

TrackedList<Brush*> Brush::brush_list;

namespace {

// Every live Brush object (listed, inline and surface brushes), so that a
// texture being destroyed can be taken out of every slot that holds it.
// Never destroyed: entities made during static initialisation hold brushes
// whose destructors may run after any other static would be gone.
PlacedRegistry<Brush, &Brush::live_place>& LiveBrushes() {
  static auto* live = new PlacedRegistry<Brush, &Brush::live_place>();
  return *live;
}

void CopyMaterial(Brush& to, const Brush& from) {
  to.CopyValuesFrom(from);
  to.glblend_src = from.glblend_src;
  to.glblend_dst = from.glblend_dst;
}

}  // namespace

Brush::Brush() { LiveBrushes().Enter(this); }

Brush::Brush(const Brush& other) {
  CopyMaterial(*this, other);
  LiveBrushes().Enter(this);
}

Brush& Brush::operator=(const Brush& other) {
  if (this != &other) CopyMaterial(*this, other);
  return *this;
}

Brush* Brush::NewListed() {
  Brush* b = new Brush();
  b->listed = 1;
  brush_list.push_back(b);
  return b;
}

Brush::~Brush() {
  // Whoever destroys a brush directly must not leave it behind in the list.
  if (listed) brush_list.remove(this);
  LiveBrushes().Leave(this);
}

Brush* Brush::CreateBrush(float red, float green, float blue) {
  Brush* b = NewListed();
  b->BrushColor(red, green, blue);
  return b;
}

Brush* Brush::Copy() {
  Brush* b = NewListed();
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

Texture* Brush::GetBrushTexture(int index) {
  if (index < 0 || index >= kMaxTextures) return nullptr;
  return tex[index];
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
  // Every brush a surface holds was made for that surface (its own, or a
  // copy that also stands in the list): it goes with the surface, leaving
  // the list when it is listed.
  delete brush;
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
