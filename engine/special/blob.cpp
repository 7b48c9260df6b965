// Blob: making, copying and freeing blobs.
#include "engine/special/blob.h"

#include <algorithm>
#include <cmath>

#include "engine/special/fluid.h"

Blob* Blob::CreateBlob(Fluid* owner, float charge, Entity* parent) {
  Blob* b = new Blob();
  b->class_name = "Blob";
  b->EnterScene(parent);
  b->fluid = owner;
  b->charge = charge;
  b->cull_radius = std::sqrt(3.0f * charge * charge);
  if (owner != nullptr) owner->blob_list.push_back(b);
  return b;
}

Entity* Blob::CopyEntity(Entity* new_parent) {
  Blob* b = new Blob();
  CopyBaseInto(b, new_parent);
  b->brush = brush;
  b->fluid = fluid;
  b->charge = charge;
  if (fluid != nullptr) fluid->blob_list.push_back(b);
  return b;
}

void Blob::FreeEntity() {
  if (fluid != nullptr) fluid->blob_list.remove(this);
  // The copy the last render took of the blob list forgets it too.
  Fluid::render_blobs.remove(this);
  Entity::FreeEntity();
  delete this;
}
