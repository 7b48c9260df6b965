// Degree-based helpers of the wrapper's maths types.
#pragma once

#include <cmath>

namespace quarvel {

inline constexpr double kDegreesPerRadian = 57.29577951308232;

inline float Atan2Degrees(double y, double x) {
  return static_cast<float>(std::atan2(y, x) * kDegreesPerRadian);
}

}  // namespace quarvel
