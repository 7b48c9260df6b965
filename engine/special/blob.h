// Blob: a point charge of a fluid's field. Its field at a point is its charge
// over the squared distance to its world position; the fluid sums those of
// all its blobs.
//
// Members are declared in binding order.
#pragma once

#include "engine/core/entity.h"

class Fluid;

class Blob : public Entity {
 public:
  float charge = 0.0f;    // 1
  Fluid* fluid = nullptr; // 2 the owning fluid (null once it is freed)

  Entity* CopyEntity(Entity* parent) override;  // 0: a blob of the same fluid and charge
  void FreeEntity() override;                   // 1: leaves its fluid's blob list

  // A blob of `owner` (joins its blob list) under parent (top level when null).
  static Blob* CreateBlob(Fluid* owner, float charge, Entity* parent = nullptr);

 protected:
  Blob() = default;
  ~Blob() override = default;
};
