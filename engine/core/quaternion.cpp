// Quaternion helpers: quaternion to matrix and to Euler angles, and slerp.
#include "engine/core/quaternion.h"

#include <cmath>

#include "engine/core/maths.h"
#include "engine/core/matrix.h"

namespace {

// Values this close to 0 are rounding noise of exact right angles.
float Flush(float v) { return (v > -0.0001f && v < 0.0001f) ? 0.0f : v; }

}  // namespace

// Nothing here normalises the input; for the identity (1, 0, 0, 0) every product term is 0, giving
// 1 on the diagonal and 0 elsewhere.
void Quaternion::QuatToMat(float w, float x, float y, float z, Matrix& mat) {
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  float (&m)[4][4] = mat.grid;
  m[0][0] = Flush(1.0f - 2.0f * (yy + zz));
  m[0][1] = Flush(2.0f * (xy - wz));
  m[0][2] = Flush(2.0f * (xz + wy));
  m[1][0] = Flush(2.0f * (xy + wz));
  m[1][1] = Flush(1.0f - 2.0f * (xx + zz));
  m[1][2] = Flush(2.0f * (yz - wx));
  m[2][0] = Flush(2.0f * (xz - wy));
  m[2][1] = Flush(2.0f * (yz + wx));
  m[2][2] = Flush(1.0f - 2.0f * (xx + yy));
  m[3][3] = 1.0f;
}

void Quaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw,
                             float& roll) {
  // Flush turns rounding noise such as -0.00001 into +0, so a near-zero term cannot tip atan2 to
  // the opposite side of 180 degrees.
  const float a = Flush(2.0f * (x * z - w * y));
  const float b = Flush(1.0f - 2.0f * (x * x + y * y));
  const float c = Flush(2.0f * (w * x + y * z));
  const float d = Flush(2.0f * (x * y - w * z));
  const float e = Flush(1.0f - 2.0f * (x * x + z * z));
  // The second argument is never negative, so pitch stays within -90 to 90 degrees.
  pitch = static_cast<float>(atan2deg(c, std::sqrt(a * a + b * b)));
  yaw = static_cast<float>(atan2deg(a, b));
  roll = static_cast<float>(atan2deg(d, e));
}

void Quaternion::Slerp(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                       float b4, float& c1, float& c2, float& c3, float& c4, float t) {
  // Inputs within 0.001 of each other on every component come back as a, for any t.
  if (std::fabs(a1 - b1) < 0.001f && std::fabs(a2 - b2) < 0.001f &&
      std::fabs(a3 - b3) < 0.001f && std::fabs(a4 - b4) < 0.001f) {
    c1 = a1;
    c2 = a2;
    c3 = a3;
    c4 = a4;
    return;
  }

  // q and -q name one rotation, so flipping b when d is not positive changes neither endpoint.
  float d = a1 * b1 + a2 * b2 + a3 * b3 + a4 * b4;
  if (d <= 0.0f) {  // take the shorter arc
    d = -d;
    b1 = -b1;
    b2 = -b2;
    b3 = -b3;
    b4 = -b4;
  }

  float k1, k2;
  // Near d = 1 the sine of the angle nears 0, so plain linear weights replace the division.
  if (d < 0.9999f) {
    // For d = 0.5, theta is 60 degrees, and at t = 0.5 both weights are sin 30 / sin 60, about
    // 0.577.
    const double theta = acosdeg(d);
    const double st = sindeg(theta);
    k1 = static_cast<float>(sindeg((1.0 - t) * theta) / st);
    k2 = static_cast<float>(sindeg(t * theta) / st);
  } else {
    k1 = 1.0f - t;
    k2 = t;
  }

  c1 = k1 * a1 + k2 * b1;
  c2 = k1 * a2 + k2 * b2;
  c3 = k1 * a3 + k2 * b3;
  c4 = k1 * a4 + k2 * b4;
}
