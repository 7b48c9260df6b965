// Vector: three floats, zero when made. The operations that answer a vector
// return a new heap object that the caller owns; Normalize and Clear work in
// place.
#pragma once

#include <cmath>

class Vector {
 public:
  // The flat layer numbers these members: engine/api/members/vector.inc.
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector() = default;
  constexpr Vector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

  Vector* Copy() const { return new Vector(x, y, z); }
  Vector* Negate() const { return new Vector(-x, -y, -z); }
  Vector* Add(const Vector& b) const { return new Vector(x + b.x, y + b.y, z + b.z); }
  Vector* Subtract(const Vector& b) const { return new Vector(x - b.x, y - b.y, z - b.z); }
  Vector* Multiply(float s) const { return new Vector(x * s, y * s, z * s); }
  Vector* Multiply2(const Vector& b) const { return new Vector(x * b.x, y * b.y, z * b.z); }
  Vector* Divide(float s) const {
    const float inv = 1.0f / s;
    return new Vector(x * inv, y * inv, z * inv);
  }
  Vector* Divide2(const Vector& b) const { return new Vector(x / b.x, y / b.y, z / b.z); }
  float Dot(const Vector& b) const { return x * b.x + y * b.y + z * b.z; }
  Vector* Cross(const Vector& b) const {
    return new Vector(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  float Distance(const Vector& b) const {
    const float dx = x - b.x, dy = y - b.y, dz = z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  Vector* Normalized() const {
    const float inv = 1.0f / Length();
    return new Vector(x * inv, y * inv, z * inv);
  }
  void Normalize() {
    const float inv = 1.0f / Length();
    x *= inv;
    y *= inv;
    z *= inv;
  }
  void Clear() { x = y = z = 0.0f; }
};
