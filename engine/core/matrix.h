// Matrix: a 4x4 float matrix in the row-vector convention.
//
// grid[i][j] is row i, column j. Rows 0, 1 and 2 are the images of the local
// x, y and z axes and row 3 is the translation; column 3 is (0, 0, 0, 1) in
// every matrix the engine builds. A point is a row vector written to the left
// of the matrix, p' = p x M, so M x N applies M first and N second. Angles are
// in degrees. Every operation reads all of its inputs before it writes, so an
// input may be the same matrix as the output.
#pragma once

#include <cmath>

#include "engine/core/maths.h"

class Matrix {
 public:
  // The flat layer numbers these members: engine/api/members/matrix.inc.
  float grid[4][4];

  Matrix() { LoadIdentity(); }

  void LoadIdentity() {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) grid[i][j] = (i == j) ? 1.0f : 0.0f;
  }

  // A new matrix with the same 16 floats; the caller owns it.
  Matrix* Copy() const { return new Matrix(*this); }

  void Overwrite(const Matrix& src) {
    if (&src != this) *this = src;
  }

  // Inverse of a rigid matrix (rotation and translation): the 3x3 is
  // transposed and the translation taken back through it. A scale is not
  // inverted.
  void GetInverse(Matrix& out) const {
    const Matrix m = *this;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out.grid[i][j] = m.grid[j][i];
    for (int c = 0; c < 3; ++c)
      out.grid[3][c] = -(m.grid[c][0] * m.grid[3][0] + m.grid[c][1] * m.grid[3][1] +
                         m.grid[c][2] * m.grid[3][2]);
    out.grid[0][3] = out.grid[1][3] = out.grid[2][3] = 0.0f;
    out.grid[3][3] = 1.0f;
  }

  // this := other x this (other is applied first).
  void Multiply(const Matrix& other) { Product(other, *this, *this); }

  // this := this x other (this is applied first).
  void Multiply2(const Matrix& other) { Product(*this, other, *this); }

  // A move along the matrix's own axes: row 3 += x row 0 + y row 1 + z row 2.
  void Translate(float x, float y, float z) {
    for (int c = 0; c < 3; ++c)
      grid[3][c] += x * grid[0][c] + y * grid[1][c] + z * grid[2][c];
  }

  void Scale(float x, float y, float z) {
    for (int c = 0; c < 3; ++c) {
      grid[0][c] *= x;
      grid[1][c] *= y;
      grid[2][c] *= z;
    }
  }

  // Turns the x and z axis rows about y.
  void RotateYaw(float a) {
    const float c = static_cast<float>(cosdeg(a)), s = static_cast<float>(sindeg(a));
    for (int k = 0; k < 3; ++k) {
      const float r0 = grid[0][k], r2 = grid[2][k];
      grid[0][k] = c * r0 - s * r2;
      grid[2][k] = s * r0 + c * r2;
    }
  }

  // Turns the y and z axis rows about x.
  void RotatePitch(float a) {
    const float c = static_cast<float>(cosdeg(a)), s = static_cast<float>(sindeg(a));
    for (int k = 0; k < 3; ++k) {
      const float r1 = grid[1][k], r2 = grid[2][k];
      grid[1][k] = c * r1 + s * r2;
      grid[2][k] = -s * r1 + c * r2;
    }
  }

  // Turns the x and y axis rows about z.
  void RotateRoll(float a) {
    const float c = static_cast<float>(cosdeg(a)), s = static_cast<float>(sindeg(a));
    for (int k = 0; k < 3; ++k) {
      const float r0 = grid[0][k], r1 = grid[1][k];
      grid[0][k] = c * r0 + s * r1;
      grid[1][k] = -s * r0 + c * r1;
    }
  }

  // Yaw, then pitch, then roll: on the identity Rz(roll) x Rx(pitch) x Ry(yaw),
  // so the roll is applied to a point first and the yaw last.
  void Rotate(float pitch, float yaw, float roll) {
    RotateYaw(yaw);
    RotatePitch(pitch);
    RotateRoll(roll);
  }

  // The whole matrix := the rotation of the unit quaternion (x, y, z, w),
  // with a zero translation.
  void FromQuaternion(float x, float y, float z, float w) {
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    grid[0][0] = 1.0f - 2.0f * (yy + zz);
    grid[0][1] = 2.0f * (xy + wz);
    grid[0][2] = 2.0f * (xz - wy);
    grid[1][0] = 2.0f * (xy - wz);
    grid[1][1] = 1.0f - 2.0f * (xx + zz);
    grid[1][2] = 2.0f * (yz + wx);
    grid[2][0] = 2.0f * (xz + wy);
    grid[2][1] = 2.0f * (yz - wx);
    grid[2][2] = 1.0f - 2.0f * (xx + yy);
    grid[3][0] = grid[3][1] = grid[3][2] = 0.0f;
    grid[0][3] = grid[1][3] = grid[2][3] = 0.0f;
    grid[3][3] = 1.0f;
  }

  // Transforms the public point (x, y, z): z is negated into the stored form,
  // the row (x, y, -z, flag & 1) is multiplied by the matrix, the results are
  // divided by the sum of column 3 (1 for every affine matrix) and z is
  // negated back. Flag bit 0 clear leaves the translation out.
  void TransformVec(float& x, float& y, float& z, int flag) const {
    const float t = static_cast<float>(flag & 1);
    const float px = x, py = y, pz = -z;
    const float k = grid[0][3] + grid[1][3] + grid[2][3] + grid[3][3];
    const float rx = px * grid[0][0] + py * grid[1][0] + pz * grid[2][0] + t * grid[3][0];
    const float ry = px * grid[0][1] + py * grid[1][1] + pz * grid[2][1] + t * grid[3][1];
    const float rz = px * grid[0][2] + py * grid[1][2] + pz * grid[2][2] + t * grid[3][2];
    x = rx / k;
    y = ry / k;
    z = -(rz / k);
  }

  void Transpose() {
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        const float v = grid[i][j];
        grid[i][j] = grid[j][i];
        grid[j][i] = v;
      }
  }

  // Row 3 := (x, y, z); element [3][3] unchanged.
  void SetTranslate(float x, float y, float z) {
    grid[3][0] = x;
    grid[3][1] = y;
    grid[3][2] = z;
  }

  // out's 3x3 := the general inverse of this 3x3 (cofactors over the
  // determinant; a zero determinant gives infinities). The other seven
  // elements of out are left as they were.
  void GetInverse2(Matrix& out) const;

  float GetPitch() const {
    return static_cast<float>(-atan2deg(
        grid[2][1], std::sqrt(grid[2][0] * grid[2][0] + grid[2][2] * grid[2][2])));
  }
  float GetYaw() const { return static_cast<float>(atan2deg(grid[2][0], grid[2][2])); }
  float GetRoll() const { return static_cast<float>(atan2deg(grid[0][1], grid[1][1])); }

  // 3x3 := the rotation turning unit direction a into unit direction b;
  // zero translation, column 3 (0, 0, 0, 1). Neither vector is normalised.
  void FromToRotation(float ax, float ay, float az, float bx, float by, float bz);

  // The quaternion of this 3x3 rotation; the inverse of FromQuaternion.
  void ToQuat(float& x, float& y, float& z, float& w) const;

  // Quaternion (x, y, z, w) of a turn by angle degrees about the axis
  // (ax, ay, az), which is not normalised.
  static void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x,
                                       float& y, float& z, float& w);

  // The Hamilton product q1 q2: the rotation of q2 followed by that of q1, so
  // FromQuaternion(q1 q2) = FromQuaternion(q2) x FromQuaternion(q1).
  static void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2,
                                      float z2, float w2, float& x, float& y, float& z, float& w);

  // out := the fraction t of m's rotation, starting from the identity, with a
  // zero translation; a half turn (quaternion w exactly 0) copies m whole.
  // out may be m itself.
  static void InterpolateMatrix(Matrix& out, const Matrix& m, float t);

 private:
  // out := a x b. The result is gathered apart and stored last, so out may
  // be a, b or both.
  static void Product(const Matrix& a, const Matrix& b, Matrix& out) {
    float r[4][4];
    for (int i = 0; i < 4; ++i) {
      const float a0 = a.grid[i][0], a1 = a.grid[i][1], a2 = a.grid[i][2], a3 = a.grid[i][3];
      // Written out per column so that the four sums become one vector sum.
      r[i][0] = a0 * b.grid[0][0] + a1 * b.grid[1][0] + a2 * b.grid[2][0] + a3 * b.grid[3][0];
      r[i][1] = a0 * b.grid[0][1] + a1 * b.grid[1][1] + a2 * b.grid[2][1] + a3 * b.grid[3][1];
      r[i][2] = a0 * b.grid[0][2] + a1 * b.grid[1][2] + a2 * b.grid[2][2] + a3 * b.grid[3][2];
      r[i][3] = a0 * b.grid[0][3] + a1 * b.grid[1][3] + a2 * b.grid[2][3] + a3 * b.grid[3][3];
    }
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) out.grid[i][j] = r[i][j];
  }
};
