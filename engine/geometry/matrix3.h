// Matrix3: a 3x3 rotation/scale of the collision geometry as three row
// vectors i, j and k (9 floats). Made as the identity.
#pragma once

#include "engine/core/vector.h"

class Matrix3 {
 public:
  Vector i{1.0f, 0.0f, 0.0f};
  Vector j{0.0f, 1.0f, 0.0f};
  Vector k{0.0f, 0.0f, 1.0f};

  constexpr Matrix3() = default;
};
