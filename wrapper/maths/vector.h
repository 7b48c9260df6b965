// TVector: the wrapper of an engine Vector (three floats), in vector_map.
#pragma once

#include "engine/api/quarvel.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TVector : public Wrapper, public FamilyOps<TVector, Vector> {
 public:
  using Engine = Vector;
  static constexpr float EPSILON = 0.0001f;

  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;

  TVector();
  ~TVector() override;
  static FamilyMap& Family();

  void InitFields() override;

  // A new zeroed engine vector, wrapped.
  static Ref<TVector> NewVector();
  // atan2(-x, z) in degrees.
  static float VectorYaw(float x, float y, float z);
  // atan2(sqrt(x^2 + z^2), y) - 90 in degrees; within 0.0001 of 0 it is 0.
  static float VectorPitch(float x, float y, float z);
  // NewVector with the three values written in.
  static Ref<TVector> Create(float x, float y, float z);
  static float Magnitude(float x, float y, float z);

  // The engine's vector operations; those answering a vector answer a new one.
  // On a freed or unbound vector (or with a Null argument) they answer Null or 0.
  Ref<TVector> Copy() const;
  Ref<TVector> Negate() const;
  Ref<TVector> Add(const Ref<TVector>& other) const;
  Ref<TVector> Subtract(const Ref<TVector>& other) const;
  Ref<TVector> Multiply(float s) const;
  Ref<TVector> Multiply2(const Ref<TVector>& other) const;
  Ref<TVector> Divide(float s) const;
  Ref<TVector> Divide2(const Ref<TVector>& other) const;
  float Dot(const Ref<TVector>& other) const;
  Ref<TVector> Cross(const Ref<TVector>& other) const;
  float Length() const;
  float Distance(const Ref<TVector>& other) const;
  Ref<TVector> Normalized() const;
  void Normalize();
  // The engine's yaw of the three values, and minus the engine's pitch.
  float Yaw() const;
  float Pitch() const;
  void Clear();

 protected:
  void ReleaseFields() override;

 private:
  Vector* vec() const { return LiveAs<Vector>(); }
};

}  // namespace quarvel
