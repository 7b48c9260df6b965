// TQuaternion: the wrapper of an engine Quaternion (x, y, z, w in storage
// order), in quat_map, with the quaternion helpers of the model readers.
#pragma once

#include "engine/api/quarvel.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/wrap_forms.h"
#include "wrapper/maths/matrix.h"

namespace quarvel {

class TQuaternion : public Wrapper, public FamilyOps<TQuaternion, Quaternion> {
 public:
  using Engine = Quaternion;

  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  float* w = nullptr;

  TQuaternion();
  ~TQuaternion() override;
  static FamilyMap& Family();

  void InitFields() override;

  // A new zeroed engine quaternion, wrapped.
  static Ref<TQuaternion> NewQuaternion();
  // Pitch, yaw and roll in degrees of the quaternion (w = q0, x = q1,
  // y = q2, z = q3), through its rotation matrix.
  static void QuatToEuler2(float q0, float q1, float q2, float q3, float& pitch, float& yaw,
                           float& roll);
  // Spherical interpolation along the shorter arc; answers 1 (and copies a)
  // when a and b are equal within 0.001 per component, else 0.
  static int Slerp2(float a0, float a1, float a2, float a3, float b0, float b1, float b2,
                    float b3, float& r0, float& r1, float& r2, float& r3, float t);
  // The engine's forms: the rotation into the matrix (w first), the angles,
  // and the interpolation (answers 0).
  static void QuatToMat(float w, float x, float y, float z, const Ref<TMatrix>& matrix);
  static void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw,
                          float& roll);
  static int Slerp(float a0, float a1, float a2, float a3, float b0, float b1, float b2,
                   float b3, float& r0, float& r1, float& r2, float& r3, float t);

 protected:
  void ReleaseFields() override;

 private:
  Quaternion* quat() const { return LiveAs<Quaternion>(); }
};

}  // namespace quarvel
