/*
 * Wraps an engine vector whose x, y and z fields point into engine storage once InitFields has
 * bound them through the member table. Static helpers work on plain floats. Each instance method
 * first checks that this wrapper still has a live engine Vector, and for a second operand that it
 * has one too. It then calls the engine and wraps any vector that comes back, reusing that
 * vector's existing wrapper when there is one. A failed check answers Null or 0 without calling
 * the engine.
 */
#include "wrapper/maths/vector.h"

#include <cmath>

#include "wrapper/maths/maths_helpers.h"

namespace quarvel {

namespace {

const MemberTable<TVector, Vector> kVectorMembers = {
    {&TVector::x, qvVectorFloatPtr, qv::Vector::x},
    {&TVector::y, qvVectorFloatPtr, qv::Vector::y},
    {&TVector::z, qvVectorFloatPtr, qv::Vector::z},
};

// A vector the engine has just made: its existing wrapper, else a new one.
Ref<TVector> Wrapped(Vector* v) { return WrapperFor<TVector>(v); }

}  // namespace

TVector::TVector() { LogNew("TVector"); }

TVector::~TVector() { LogDel("TVector"); }

FamilyMap& TVector::Family() {
  static FamilyMap& map = FamilyMap::Of("vector_map");
  return map;
}

void TVector::InitFields() { kVectorMembers.Bind(*this, vec()); }

void TVector::ReleaseFields() { kVectorMembers.Clear(*this); }

Ref<TVector> TVector::NewVector() { return Wrapped(qvNewVector()); }

// Example: (0, 0, 1) gives 0 and (1, 0, 0) gives atan2(-1, 0) = -90 degrees; y plays no part.
float TVector::VectorYaw(float x, float, float z) { return Atan2Degrees(-x, z); }

float TVector::VectorPitch(float x, float y, float z) {
  // Example: straight up (0, 1, 0) gives atan2(0, 1) - 90 = -90, and level (1, 0, 0) gives 90 - 90
  // = 0. Results within EPSILON of 0 come back as exactly 0.
  const float pitch = Atan2Degrees(std::sqrt(x * x + z * z), y) - 90.0f;
  return (pitch >= -EPSILON && pitch <= EPSILON) ? 0.0f : pitch;
}

Ref<TVector> TVector::Create(float x, float y, float z) {
  Ref<TVector> v = NewVector();
  *v->x = x;
  *v->y = y;
  *v->z = z;
  return v;
}

float TVector::Magnitude(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Every vector-returning method answers a fresh engine vector, so the receiver is left unchanged;
// only Normalize and Clear alter it in place.
Ref<TVector> TVector::Copy() const { return vec() ? Wrapped(qvVectorCopy(vec())) : nullptr; }

Ref<TVector> TVector::Negate() const { return vec() ? Wrapped(qvVectorNegate(vec())) : nullptr; }

Ref<TVector> TVector::Add(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? Wrapped(qvVectorAdd(vec(), o)) : nullptr;
}

Ref<TVector> TVector::Subtract(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? Wrapped(qvVectorSubtract(vec(), o)) : nullptr;
}

Ref<TVector> TVector::Multiply(float s) const {
  return vec() ? Wrapped(qvVectorMultiply(vec(), s)) : nullptr;
}

Ref<TVector> TVector::Multiply2(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? Wrapped(qvVectorMultiply2(vec(), o)) : nullptr;
}

Ref<TVector> TVector::Divide(float s) const {
  return vec() ? Wrapped(qvVectorDivide(vec(), s)) : nullptr;
}

Ref<TVector> TVector::Divide2(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? Wrapped(qvVectorDivide2(vec(), o)) : nullptr;
}

float TVector::Dot(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? qvVectorDot(vec(), o) : 0.0f;
}

Ref<TVector> TVector::Cross(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? Wrapped(qvVectorCross(vec(), o)) : nullptr;
}

float TVector::Length() const { return vec() ? qvVectorLength(vec()) : 0.0f; }

float TVector::Distance(const Ref<TVector>& other) const {
  Vector* o = InstanceAs<Vector>(other);
  return vec() && o ? qvVectorDistance(vec(), o) : 0.0f;
}

Ref<TVector> TVector::Normalized() const {
  return vec() ? Wrapped(qvVectorNormalized(vec())) : nullptr;
}

void TVector::Normalize() {
  if (vec()) qvVectorNormalize(vec());
}

// Passes the bound field values rather than the engine Vector itself.
float TVector::Yaw() const { return vec() ? qvVectorYaw(*x, *y, *z) : 0.0f; }

// The sign is the opposite of what qvVectorPitch answers.
float TVector::Pitch() const { return vec() ? -qvVectorPitch(*x, *y, *z) : 0.0f; }

void TVector::Clear() {
  if (vec()) qvVectorClear(vec());
}

}  // namespace quarvel
