// Transform: a Matrix3 followed by a position (12 floats). Made as the
// identity at the origin.
#pragma once

#include "engine/core/vector.h"
#include "engine/geometry/matrix3.h"

class Transform {
 public:
  Matrix3 m;
  Vector v;

  constexpr Transform() = default;
};
