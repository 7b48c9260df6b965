/*
 * Axis-aligned box tests on loose float coordinates: two corners sorted into per-axis minima and
 * maxima, a triangle's bounds gathered, and box-box or sphere-box contact answered as 1 or 0.
 * Every function takes and returns plain floats, so the two overlap tests expect boxes already in
 * the min/max form that the first two functions produce.
 */
#include "wrapper/maths/box_helpers.h"

#include <algorithm>

namespace quarvel {

void SortBoxCorners(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x,
                    float& min_y, float& min_z, float& max_x, float& max_y, float& max_z) {
  min_x = std::min(x1, x2);
  min_y = std::min(y1, y2);
  min_z = std::min(z1, z2);
  max_x = std::max(x1, x2);
  max_y = std::max(y1, y2);
  max_z = std::max(z1, z2);
}

void TriangleBounds(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                    float y2, float z2, float& min_x, float& min_y, float& min_z, float& max_x,
                    float& max_y, float& max_z) {
  min_x = min_y = min_z = 1000000.0f;
  max_x = max_y = max_z = -1000000.0f;
  const float v[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
  for (const auto& p : v) {
    min_x = std::min(min_x, p[0]);
    min_y = std::min(min_y, p[1]);
    min_z = std::min(min_z, p[2]);
    max_x = std::max(max_x, p[0]);
    max_y = std::max(max_y, p[1]);
    max_z = std::max(max_z, p[2]);
  }
}

int BoxesOverlap(float a_min_x, float a_min_y, float a_min_z, float a_max_x, float a_max_y,
                 float a_max_z, float b_min_x, float b_min_y, float b_min_z, float b_max_x,
                 float b_max_y, float b_max_z) {
  // Intervals overlap when they share even one point, so a box ending at 2 and one starting at 2
  // count as meeting.
  const bool x = a_max_x >= b_min_x && b_max_x >= a_min_x;
  const bool y = a_max_y >= b_min_y && b_max_y >= a_min_y;
  const bool z = a_max_z >= b_min_z && b_max_z >= a_min_z;
  return (x && y && z) ? 1 : 0;
}

int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y,
                     float max_z, float cx, float cy, float cz, float radius) {
  const float c[3] = {cx, cy, cz};
  const float lo[3] = {min_x, min_y, min_z};
  const float hi[3] = {max_x, max_y, max_z};
  float d = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Per axis, only the distance past the nearer face adds; a centre lying within the box's span
    // on that axis adds nothing. Example: centre x 5 with box x 0 to 3 adds (5 - 3)^2 = 4.
    if (c[i] < lo[i])
      d += (c[i] - lo[i]) * (c[i] - lo[i]);
    else if (c[i] > hi[i])
      d += (c[i] - hi[i]) * (c[i] - hi[i]);
  }
  return d <= radius * radius ? 1 : 0;
}

}  // namespace quarvel
