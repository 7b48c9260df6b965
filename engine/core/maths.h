// Degree trigonometry and the two pools of temporary collision geometry.
//
// Every angle that crosses an engine interface is in degrees; these wrappers
// convert with pi/180 and 180/pi in double precision.
//
// The pools hand out Matrix3 and Transform scratch values in turn so that the
// collision sweeps allocate nothing. A slot stays the taker's until 64 more
// slots of the same pool have been taken; nothing is ever given back.
#pragma once

#include <cmath>

#include "engine/collision/matrix3.h"
#include "engine/collision/transform.h"

inline constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
inline constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

inline double cosdeg(double a) { return std::cos(a * kDegToRad); }
inline double sindeg(double a) { return std::sin(a * kDegToRad); }
inline double tandeg(double a) { return std::tan(a * kDegToRad); }
// Arc cosine in degrees, 0 to 180 (not-a-number outside -1 to 1).
inline double acosdeg(double x) { return std::atan2(std::sqrt(1.0 - x * x), x) * kRadToDeg; }
// Arc sine in degrees, -90 to 90 (not-a-number outside -1 to 1).
inline double asindeg(double x) { return std::atan2(x, std::sqrt(1.0 - x * x)) * kRadToDeg; }
inline double atandeg(double x) { return std::atan(x) * kRadToDeg; }
// Full-circle angle of (x, y) in degrees, -180 to 180; y comes first.
inline double atan2deg(double y, double x) { return std::atan2(y, x) * kRadToDeg; }

inline constexpr unsigned int kTmpPoolSize = 64;  // a power of two: slots are counter & 63

extern Matrix3 tmp_mat3_pool[kTmpPoolSize];
extern Transform tmp_tform_pool[kTmpPoolSize];
// Hand-out counters. Unsigned, so they wrap round from the largest value to 0
// without overflow; 2^32 is a multiple of 64, so the slot order never jumps.
extern unsigned int tmp_mat3_next;
extern unsigned int tmp_tform_next;

// Takes the next Matrix3 slot; the caller writes it before reading it.
inline Matrix3& TakeTmpMat3() {
  Matrix3& slot = tmp_mat3_pool[tmp_mat3_next & (kTmpPoolSize - 1)];
  ++tmp_mat3_next;
  return slot;
}

// Takes the next Transform slot; the caller writes it before reading it.
inline Transform& TakeTmpTform() {
  Transform& slot = tmp_tform_pool[tmp_tform_next & (kTmpPoolSize - 1)];
  ++tmp_tform_next;
  return slot;
}
