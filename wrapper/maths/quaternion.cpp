/*
 * Wraps an engine quaternion and provides static rotation helpers. InitFields binds the x, y, z
 * and w pointers to the engine object's storage through a member table, and ReleaseFields clears
 * them. Each wrapper is kept in the quat_map family. QuatToEuler2 and Slerp2 do their own
 * arithmetic on the four floats, while QuatToMat, QuatToEuler and Slerp pass their arguments
 * straight to the engine's flat calls.
 */
#include "wrapper/maths/quaternion.h"

#include <cmath>

#include "wrapper/maths/maths_helpers.h"

namespace quarvel {

namespace {

// Pairs each float pointer field with the engine member it should point at; Bind and Clear walk
// these four rows.
const MemberTable<TQuaternion, Quaternion> kQuaternionMembers = {
    {&TQuaternion::x, qvQuaternionFloatPtr, qv::Quaternion::x},
    {&TQuaternion::y, qvQuaternionFloatPtr, qv::Quaternion::y},
    {&TQuaternion::z, qvQuaternionFloatPtr, qv::Quaternion::z},
    {&TQuaternion::w, qvQuaternionFloatPtr, qv::Quaternion::w},
};

// Zeroes values strictly inside (-0.0001, 0.0001): 0.00005 becomes 0, while -0.0001 itself is
// kept.
float Flushed(float v) { return (v > -0.0001f && v < 0.0001f) ? 0.0f : v; }

}  // namespace

TQuaternion::TQuaternion() { LogNew("TQuaternion"); }

TQuaternion::~TQuaternion() { LogDel("TQuaternion"); }

FamilyMap& TQuaternion::Family() {
  static FamilyMap& map = FamilyMap::Of("quat_map");
  return map;
}

void TQuaternion::InitFields() { kQuaternionMembers.Bind(*this, quat()); }

void TQuaternion::ReleaseFields() { kQuaternionMembers.Clear(*this); }

Ref<TQuaternion> TQuaternion::NewQuaternion() { return WrapperFor<TQuaternion>(qvNewQuaternion()); }

void TQuaternion::QuatToEuler2(float q0, float q1, float q2, float q3, float& pitch, float& yaw,
                               float& roll) {
  const float w = q0, x = q1, y = q2, z = q3;
  // The rotation matrix's 3x3 part, on the stack.
  float m[3][3];
  m[0][0] = 1 - 2 * (y * y + z * z);
  m[0][1] = 2 * (x * y - w * z);
  m[0][2] = 2 * (x * z + w * y);
  m[1][0] = 2 * (x * y + w * z);
  m[1][1] = 1 - 2 * (x * x + z * z);
  m[1][2] = 2 * (y * z - w * x);
  m[2][0] = 2 * (x * z - w * y);
  m[2][1] = 2 * (y * z + w * x);
  m[2][2] = 1 - 2 * (x * x + y * y);
  // Rounding residue near zero is flushed so atan2 does not flip sign: atan2(-0.00001, -1) is
  // about -180 degrees, but atan2(0, -1) is 180.
  for (auto& row : m)
    for (float& v : row) v = Flushed(v);
  // For the identity (1, 0, 0, 0) the matrix is the identity, so pitch is atan2(0, 1) = 0, and yaw
  // and roll are 0 as well.
  pitch = Atan2Degrees(m[2][1], std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]));
  yaw = Atan2Degrees(m[2][0], m[2][2]);
  roll = Atan2Degrees(m[0][1], m[1][1]);
}

int TQuaternion::Slerp2(float a0, float a1, float a2, float a3, float b0, float b1, float b2,
                        float b3, float& r0, float& r1, float& r2, float& r3, float t) {
  const float a[4] = {a0, a1, a2, a3};
  float b[4] = {b0, b1, b2, b3};
  float* r[4] = {&r0, &r1, &r2, &r3};
  bool same = true;
  // The equality test runs before any sign flip, so a and -a do not count as equal here.
  for (int i = 0; i < 4; ++i) same = same && std::fabs(a[i] - b[i]) < 0.001f;
  if (same) {
    for (int i = 0; i < 4; ++i) *r[i] = a[i];
    return 1;
  }
  float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // A dot product at or below 0 means b lies on the far arc, and negating b reaches the same
  // rotation along the shorter one. With a = (1,0,0,0), b = (0,1,0,0) and t = 0.5, c is 0, so b
  // flips, theta is pi/2, both weights are 0.7071, and r is (0.7071, -0.7071, 0, 0).
  if (c <= 0.0f) {
    for (float& v : b) v = -v;
    c = -c;
  }
  double s0, s1;
  // When c is within 0.0001 of 1, sin(theta) is near 0, so plain linear weights replace the
  // division.
  if (1.0f - c > 0.0001f) {
    const double theta = std::acos(static_cast<double>(c));
    const double sin_theta = std::sin(theta);
    s0 = std::sin((1.0 - t) * theta) / sin_theta;
    s1 = std::sin(t * theta) / sin_theta;
  } else {
    s0 = 1.0 - t;
    s1 = t;
  }
  for (int i = 0; i < 4; ++i) *r[i] = static_cast<float>(a[i] * s0 + b[i] * s1);
  return 0;
}

void TQuaternion::QuatToMat(float w, float x, float y, float z, const Ref<TMatrix>& matrix) {
  // Does nothing when the reference yields no engine Matrix.
  if (Matrix* m = InstanceAs<Matrix>(matrix)) qvQuatToMat(w, x, y, z, m);
}

void TQuaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw,
                              float& roll) {
  qvQuatToEuler(w, x, y, z, &pitch, &yaw, &roll);
}

int TQuaternion::Slerp(float a0, float a1, float a2, float a3, float b0, float b1, float b2,
                       float b3, float& r0, float& r1, float& r2, float& r3, float t) {
  // Answers 0 whatever the engine computed.
  qvQuaternionSlerp(a0, a1, a2, a3, b0, b1, b2, b3, &r0, &r1, &r2, &r3, t);
  return 0;
}

}  // namespace quarvel
