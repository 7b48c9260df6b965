// FieldArray: a float grid that a fluid samples as its field. The grid is the
// caller's (referenced, not copied: changes show at the next render); grid
// point (i, j, k) holds data[i + width * (j + height * k)]. It derives from
// Entity for its world matrix only: it is neither parented nor listed, and
// its fluid frees it.
//
// Members are declared in binding order.
#pragma once

#include "engine/core/entity.h"

class FieldArray : public Entity {
 public:
  const float* data = nullptr;  // 1
  int width = 0;                // 2
  int height = 0;               // 3
  int depth = 0;                // 4

  Entity* CopyEntity(Entity* parent) override;  // 0: none (null)
  void FreeEntity() override;                   // 1: releases the object

  static FieldArray* Create(const float* grid, int width, int height, int depth);

  // The field at a public world point: the point taken into grid space by
  // the world matrix, then the trilinear interpolation of the eight grid
  // points around it (along x, then y, then z). A point whose grid
  // coordinates truncate below zero or at or past a size gives 0, and so
  // does any of the eight grid points that lies off the grid.
  float Sample(float x, float y, float z) const;

 protected:
  FieldArray() = default;
  ~FieldArray() override = default;

 private:
  float At(int i, int j, int k) const;
};
