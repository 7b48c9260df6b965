// The longer Matrix operations: the general 3x3 inverse, the from-to rotation,
// matrix to quaternion, the quaternion helpers and rotation interpolation.
#include "engine/core/matrix.h"

#include <cmath>

void Matrix::GetInverse2(Matrix& out) const {
  const float a = grid[0][0], b = grid[0][1], c = grid[0][2];
  const float d = grid[1][0], e = grid[1][1], f = grid[1][2];
  const float g = grid[2][0], h = grid[2][1], i = grid[2][2];
  // Cofactors of the first row give the determinant.
  const float c00 = e * i - f * h;
  const float c01 = f * g - d * i;
  const float c02 = d * h - e * g;
  const float inv_det = 1.0f / (a * c00 + b * c01 + c * c02);
  // Inverse = transposed cofactor matrix / determinant.
  out.grid[0][0] = c00 * inv_det;
  out.grid[0][1] = (c * h - b * i) * inv_det;
  out.grid[0][2] = (b * f - c * e) * inv_det;
  out.grid[1][0] = c01 * inv_det;
  out.grid[1][1] = (a * i - c * g) * inv_det;
  out.grid[1][2] = (c * d - a * f) * inv_det;
  out.grid[2][0] = c02 * inv_det;
  out.grid[2][1] = (b * g - a * h) * inv_det;
  out.grid[2][2] = (a * e - b * d) * inv_det;
}

// The construction of Moller and Hughes, transposed for row vectors.
void Matrix::FromToRotation(float ax, float ay, float az, float bx, float by, float bz) {
  const float e = ax * bx + ay * by + az * bz;
  const float vx = ay * bz - az * by;
  const float vy = az * bx - ax * bz;
  const float vz = ax * by - ay * bx;

  if (std::fabs(e) <= 0.999999f) {
    const float h = 1.0f / (1.0f + e);
    grid[0][0] = e + h * vx * vx;
    grid[0][1] = h * vx * vy + vz;
    grid[0][2] = h * vx * vz - vy;
    grid[1][0] = h * vx * vy - vz;
    grid[1][1] = e + h * vy * vy;
    grid[1][2] = h * vy * vz + vx;
    grid[2][0] = h * vx * vz + vy;
    grid[2][1] = h * vy * vz - vx;
    grid[2][2] = e + h * vz * vz;
  } else {
    // Nearly parallel or opposite: reflect twice through the coordinate axis
    // least aligned with a.
    float p[3] = {0.0f, 0.0f, 0.0f};
    const float fx = std::fabs(ax), fy = std::fabs(ay), fz = std::fabs(az);
    if (fy <= fx)
      p[fz <= fy ? 2 : 1] = 1.0f;
    else
      p[fx < fz ? 0 : 2] = 1.0f;
    const float u[3] = {p[0] - ax, p[1] - ay, p[2] - az};
    const float q[3] = {p[0] - bx, p[1] - by, p[2] - bz};
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const float qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    const float uq = u[0] * q[0] + u[1] * q[1] + u[2] * q[2];
    const float c1 = uu == 0.0f ? 10000.0f : 2.0f / uu;
    const float c2 = qq == 0.0f ? 10000.0f : 2.0f / qq;
    const float c3 = c1 * c2 * uq;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        grid[i][j] = (i == j ? 1.0f : 0.0f) - c1 * u[i] * u[j] - c2 * q[i] * q[j] +
                     c3 * u[i] * q[j];
  }
  grid[3][0] = grid[3][1] = grid[3][2] = 0.0f;
  grid[0][3] = grid[1][3] = grid[2][3] = 0.0f;
  grid[3][3] = 1.0f;
}

void Matrix::ToQuat(float& x, float& y, float& z, float& w) const {
  const float (&m)[4][4] = grid;
  const float t = m[0][0] + m[1][1] + m[2][2] + 1.0f;
  float qx, qy, qz, qw;
  if (t > 0.0001f) {
    const float s = 0.5f / std::sqrt(t);
    qw = 0.25f / s;
    qx = (m[1][2] - m[2][1]) * s;
    qy = (m[2][0] - m[0][2]) * s;
    qz = (m[0][1] - m[1][0]) * s;
  } else if (m[0][0] > m[2][2] && m[0][0] > m[1][1]) {
    const float r = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
    qx = r / 4.0f;
    qy = (m[0][1] + m[1][0]) / r;
    qz = (m[0][2] + m[2][0]) / r;
    qw = (m[1][2] - m[2][1]) / r;
  } else if (m[1][1] > m[2][2]) {
    const float r = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
    qy = r / 4.0f;
    qx = (m[0][1] + m[1][0]) / r;
    qz = (m[1][2] + m[2][1]) / r;
    qw = (m[2][0] - m[0][2]) / r;
  } else {
    const float r = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
    qz = r / 4.0f;
    qx = (m[0][2] + m[2][0]) / r;
    qy = (m[1][2] + m[2][1]) / r;
    qw = (m[0][1] - m[1][0]) / r;
  }
  // Written last, so the outputs may alias each other or the matrix.
  x = qx;
  y = qy;
  z = qz;
  w = qw;
}

void Matrix::Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x,
                                      float& y, float& z, float& w) {
  const double h = angle / 2.0;
  const float s = static_cast<float>(sindeg(h));
  const float c = static_cast<float>(cosdeg(h));
  x = ax * s;
  y = ay * s;
  z = az * s;
  w = c;
}

void Matrix::Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2,
                                     float z2, float w2, float& x, float& y, float& z, float& w) {
  const float rx = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
  const float ry = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
  const float rz = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
  const float rw = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
  x = rx;
  y = ry;
  z = rz;
  w = rw;
}

void Matrix::InterpolateMatrix(Matrix& out, const Matrix& m, float t) {
  const Matrix src = m;  // out may be m
  out.LoadIdentity();

  float x, y, z, w;
  src.ToQuat(x, y, z, w);

  if (w == 0.0f) {  // a half turn: no axis to scale along
    out = src;
    return;
  }

  // Kept as the engine has always done it: a w above 1 is divided by the sum
  // of the squares (not by the norm), which pulls it back under 1.
  if (w > 1.0f) {
    const float n = x * x + y * y + z * z + w * w;
    if (n != 0.0f) {
      x /= n;
      y /= n;
      z /= n;
      w /= n;
    }
  }

  const double angle = 2.0 * acosdeg(w);
  const float s = std::sqrt(1.0f - w * w);
  if (s >= 0.001f) {
    x /= s;
    y /= s;
    z /= s;
  }

  const double h = t * angle / 2.0;
  const float sh = static_cast<float>(sindeg(h));
  out.FromQuaternion(x * sh, y * sh, z * sh, static_cast<float>(cosdeg(h)));
}
