// Degree trigonometry.
//
// Every angle that crosses an engine interface is in degrees; these wrappers
// convert with pi/180 and 180/pi in double precision.
#pragma once

#include <cmath>

inline constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
inline constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Colour components given as 0-255 become 0-1 through this factor (1/255).
inline constexpr float kColorScale = 0.00392156862745098f;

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
