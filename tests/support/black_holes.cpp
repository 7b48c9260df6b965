/*
 * Counts, over a rectangle clipped to the picture's interior, the pixels whose eight neighbours
 * have a median luminance above kBright, and among them those darker than kHoleShare of that
 * median; Describe turns the count into a failure message.
 */
#include "tests/support/black_holes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace blackholes {

namespace {

constexpr float kBright = 40.0f;   // median neighbour luminance of a bright place
constexpr float kHoleShare = 0.25f;  // a hole is darker than this share of it

float Luminance(const unsigned char* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

}  // namespace

Count Measure(const unsigned char* rgb, int width, int height, int x0, int y0, int x1, int y1) {
  Count count;
  // Pictures narrower or shorter than three pixels have no interior pixel, so an empty count is
  // returned; clipping to 1..width-1 and 1..height-1 keeps every neighbour read inside the
  // picture.
  if (rgb == nullptr || width < 3 || height < 3) return count;
  x0 = std::max(x0, 1);
  y0 = std::max(y0, 1);
  x1 = std::min(x1, width - 1);
  y1 = std::min(y1, height - 1);
  std::vector<float> luma(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = Luminance(rgb + i * 3);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float around[8];
      int k = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx != 0 || dy != 0) around[k++] = luma[static_cast<size_t>(y + dy) * width + x + dx];
        }
      }
      std::sort(around, around + 8);
      // With eight neighbours the median is the mean of the fourth and fifth sorted values:
      // neighbours 0, 0, 0, 50, 60, 80, 90, 100 give 55, so the pixel is a hole below 13.75.
      const float median = 0.5f * (around[3] + around[4]);
      if (median <= kBright) continue;
      ++count.bright;
      if (luma[static_cast<size_t>(y) * width + x] < kHoleShare * median) ++count.holes;
    }
  }
  return count;
}

std::string Describe(const Count& count) {
  char text[96];
  std::snprintf(text, sizeof text, "%lld holes / %lld bright = %.2f %%", count.holes, count.bright,
                100.0 * count.Share());
  return text;
}

}  // namespace blackholes
