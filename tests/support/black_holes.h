// The black-hole measure of a picture: among the bright places (pixels whose
// eight neighbours have a median luminance over 40), the pixels far darker
// than their surroundings (under a quarter of that median). A shading error
// that yields NaN or a negative colour shows as such holes; texture detail
// gives only a few.
#pragma once

#include <string>

namespace blackholes {

struct Count {
  long long bright = 0;  // pixels whose neighbourhood is bright
  long long holes = 0;   // of those, the ones under a quarter of it
  double Share() const { return bright > 0 ? static_cast<double>(holes) / bright : 0.0; }
};

// Measures RGB bytes, rows of width * 3 bytes, over the rectangle x0 <= x < x1,
// y0 <= y < y1 (clipped to the picture; the one-pixel border has no eight
// neighbours and is skipped).
Count Measure(const unsigned char* rgb, int width, int height, int x0, int y0, int x1, int y1);

// The same over a whole picture.
inline Count Measure(const unsigned char* rgb, int width, int height) {
  return Measure(rgb, width, height, 0, 0, width, height);
}

// "holes / bright = share %", for failure messages.
std::string Describe(const Count& count);

}  // namespace blackholes
