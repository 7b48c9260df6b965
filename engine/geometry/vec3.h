// Value arithmetic on Vector for the collision code: every result lives on
// the stack (Vector's own operations answer heap objects), so the geometric
// tests allocate nothing. Single precision throughout.
#pragma once

#include <cmath>

#include "engine/core/vector.h"

namespace v3 {

inline Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector Scale(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// a + s * b
inline Vector AddScaled(const Vector& a, const Vector& b, float s) {
  return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}
inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector& a) { return std::sqrt(Dot(a, a)); }
// a scaled to unit length; a zero vector gives non-finite components.
inline Vector Normalized(const Vector& a) { return Scale(a, 1.0f / Length(a)); }

}  // namespace v3
