// Quaternion: four floats, all 0 when made (not the identity rotation), and
// the quaternion helpers of the model readers and the animation. The helpers
// take loose floats; QuatToMat and QuatToEuler take w first.
#pragma once

class Matrix;

class Quaternion {
 public:
  // The flat layer numbers these members: engine/api/members/quaternion.inc.
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  // Writes the 3x3 of the rotation matrix of (w, x, y, z) in the transposed
  // layout of Matrix::FromQuaternion, flushing magnitudes below 0.0001 to 0,
  // and sets element [3][3] to 1; the translation row and elements [0..2][3]
  // keep their values.
  static void QuatToMat(float w, float x, float y, float z, Matrix& mat);

  // Pitch, yaw and roll in degrees of the quaternion (w, x, y, z).
  static void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw,
                          float& roll);

  // Spherical interpolation from (a1..a4) at t = 0 to (b1..b4) at t = 1 along
  // the shorter arc; the result has the same component order as the inputs.
  static void Slerp(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                    float b4, float& c1, float& c2, float& c3, float& c4, float t);
};
