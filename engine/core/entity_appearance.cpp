// Entity appearance: the colour, alpha, shininess, blend, effects and texture
// layers of the entity's own brush, painting and copying that brush, render
// order, visibility, name and class name. These only store values; the
// render walk and the mesh renderer read them. EntityBlend, which a mesh
// passes on to its surfaces, is with the meshes in engine/geometry/mesh.cpp.
#include <string>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/maths.h"

namespace {

// Applies f to the entity alone, or to it and every descendant (descendant
// order) when recursive is exactly 1.
template <class F>
void ApplyTo(Entity* e, int recursive, F&& f) {
  if (recursive == 1) {
    e->ForSelfAndDescendants(f);
  } else {
    f(e);
  }
}

}  // namespace

void Entity::EntityColor(float red, float green, float blue, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.BrushColor(red, green, blue); });
}

void Entity::EntityColor(float red, float green, float blue, float alpha, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) {
    e->brush.BrushColor(red, green, blue);
    e->brush.alpha = alpha;
  });
}

void Entity::EntityRed(float red, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.red = red * kColorScale; });
}

void Entity::EntityGreen(float green, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.green = green * kColorScale; });
}

void Entity::EntityBlue(float blue, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.blue = blue * kColorScale; });
}

void Entity::EntityAlpha(float alpha, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.alpha = alpha; });
}

void Entity::EntityShininess(float shine, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.shine = shine; });
}

void Entity::EntityFX(int fx, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.fx = fx; });
}

void Entity::EntityTexture(Texture* texture, int frame, int index, int recursive) {
  // No texture or a slot outside 0-7: nothing to do.
  if (texture == nullptr || index < 0 || index >= Brush::kMaxTextures) return;
  ApplyTo(this, recursive, [&](Entity* e) { e->brush.BrushTexture(texture, frame, index); });
}

void Entity::PaintEntity(Brush* paint) {
  if (paint == nullptr) return;
  brush.PaintFrom(*paint);
}

Brush* Entity::GetEntityBrush() { return brush.Copy(); }

void Entity::EntityOrder(int render_order, int recursive) {
  ApplyTo(this, recursive, [&](Entity* e) { e->order = render_order; });
}

void Entity::ShowEntity() { hide = 0; }

void Entity::HideEntity() { hide = 1; }

int Entity::Hidden() {
  for (Entity* e = this; e != nullptr; e = e->parent) {
    if (e->hide == 1) return 1;
  }
  return 0;
}

void Entity::NameEntity(const std::string& entity_name) { name = entity_name; }

std::string Entity::EntityName() { return name; }

std::string Entity::EntityClass() { return class_name; }
