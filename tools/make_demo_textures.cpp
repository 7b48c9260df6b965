// Writes the demo's material textures and its light sprite:
//   <out>/textures/test.emissive/test{,_Normal,_Roughness,_Metallic,_Height,
//       _Ambient_Occlusion,_Emissive}.tga
//   <out>/textures/test.metal/...   (the same seven maps, a metal material)
//   <out>/textures/fx/light.tga     (32-bit, white with a radial alpha fall-off)
// Every map is 512 x 512 and tiles seamlessly; the patterns are procedural
// and deterministic, so a build always writes the same bytes.
#include <stb_image_write.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every map is kSize pixels square, and Noise, Layout and HeightAt all wrap on this size, which is
// what makes the maps tile.
constexpr int kSize = 512;

// Integer hash of a lattice point, 0..1.
float Hash(int x, int y, int seed) {
  // The mixing is done in uint32_t, so overflow wraps instead of being undefined, and negative
  // coordinates become large unsigned values. Keeping the low 24 bits and dividing by 0xffffff
  // gives a value from 0 to 1 inclusive.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

// Smooth value noise with a period of `cells` lattice cells across the map.
float Noise(float x, float y, int cells, int seed) {
  // `cells` lattice cells span the kSize pixels. For example, with cells 8 each cell is 64 pixels
  // wide, so x = 100 gives fx = 1.5625, x0 = 1 and tx = 0.5625 before the fade.
  float fx = x / kSize * cells, fy = y / kSize * cells;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  // The fade 3t² − 2t³ has zero slope at the lattice points, so the interpolated noise shows no
  // creases along cell borders.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int ix, int iy) {
    // The double modulo keeps negative indices in 0..cells-1. At the right edge, x0 + 1 = cells
    // reads column 0 again, so the noise repeats every kSize pixels.
    return Hash(((ix % cells) + cells) % cells, ((iy % cells) + cells) % cells, seed);
  };
  float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  // This is a bilinear blend: it interpolates along x on the upper and lower rows, then between
  // the two rows by ty, so the result stays in 0..1.
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Three octaves of 8, 32 and 128 cells, all with a period of kSize. Their weights sum to 1, so the
// result stays in 0..1, and the seed offsets keep the octaves from repeating each other.
float Fbm(float x, float y, int seed) {
  return 0.5f * Noise(x, y, 8, seed) + 0.3f * Noise(x, y, 32, seed + 1) +
         0.2f * Noise(x, y, 128, seed + 2);
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The layout both materials share: a running bond of 128 x 64 tiles with
// 6-pixel joints. Answers the distance in pixels from the nearest joint
// (0 inside a joint) and an id per tile.
struct Cell {
  float edge;
  int id;
};

// Trace for x = 10, y = 70: row 1 is shifted by 64, so sx = 74, col = 0, lx = 74 and ly = 6. Then
// dx = 53 − 3 = 50, dy = 6 − 3 = 3 and edge = 3. The id row*16+col is unique because a row has
// only 4 columns.
Cell Layout(int x, int y) {
  const int w = 128, h = 64, joint = 6;
  int row = y / h;
  int sx = (x + (row % 2) * (w / 2)) % kSize;
  int col = sx / w;
  int lx = sx % w, ly = y % h;
  // This is the distance to the nearer vertical border minus half a joint. The 3 pixels on each
  // side of a seam, 6 in all, go to 0 or below and clamp to edge 0.
  float dx = std::min(lx, w - 1 - lx) - joint * 0.5f;
  float dy = std::min(ly, h - 1 - ly) - joint * 0.5f;
  float edge = std::max(0.0f, std::min(dx, dy));
  return {edge, row * 16 + col};
}

struct Material {
  bool metal;
  std::vector<float> height;  // 0..1
};

float HeightAt(const Material& m, int x, int y) {
  // Wrapping lets the filters read neighbours at −1 or kSize from the opposite side, so the normal
  // and occlusion maps tile as well.
  x = ((x % kSize) + kSize) % kSize;
  y = ((y % kSize) + kSize) % kSize;
  return m.height[static_cast<size_t>(y) * kSize + x];
}

Material Make(bool metal) {
  Material m{metal, std::vector<float>(static_cast<size_t>(kSize) * kSize)};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Cell c = Layout(x, y);
      // The bevel ramps from 0 at the joint to 1 over 3 pixels on metal and 8 otherwise. Height
      // 0.1 at the joints then rises to the surface value.
      float bevel = Clamp01(c.edge / (metal ? 3.0f : 8.0f));
      float surface = metal ? 0.75f + 0.05f * Fbm(x, y, 7) : 0.55f + 0.3f * Fbm(x, y, 3);
      float h = 0.1f + (surface - 0.1f) * bevel;
      if (metal) {  // rivets in the plate corners
        // This repeats Layout's running-bond offset (half a tile on odd rows). Because kSize is a
        // multiple of 128, the local x matches Layout's. Rivet centres sit 14 pixels in from each
        // tile border, since 127 − 14 = 113 and 63 − 14 = 49.
        int lx = (x + ((y / 64) % 2) * 64) % 128, ly = y % 64;
        for (int cx : {14, 113})
          for (int cy : {14, 49}) {
            float r = std::hypot(static_cast<float>(lx - cx), static_cast<float>(ly - cy));
            // The rivet dome is 0.95 at its centre and falls by 0.02·r², reaching 0.45 at r = 5.
            // Taking the max keeps whichever is higher, plate or rivet.
            if (r < 5) h = std::max(h, 0.95f - 0.02f * r * r);
          }
      }
      m.height[static_cast<size_t>(y) * kSize + x] = Clamp01(h);
    }
  return m;
}

using Pixel = std::function<void(int x, int y, uint8_t* rgb)>;

// Calls `pixel` once per pixel in row-major order into a packed RGB buffer, then writes one
// uncompressed 24-bit TGA. It reports and returns false when writing fails.
bool WriteMap(const std::string& path, const Pixel& pixel) {
  std::vector<uint8_t> data(static_cast<size_t>(kSize) * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) pixel(x, y, &data[(static_cast<size_t>(y) * kSize + x) * 3]);
  if (!stbi_write_tga(path.c_str(), kSize, kSize, 3, data.data())) {
    std::fprintf(stderr, "make_demo_textures: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Clamps, then rounds to the nearest byte, so 0.5 becomes 128 and 1.2 becomes 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

void Grey(uint8_t* rgb, float v) { rgb[0] = rgb[1] = rgb[2] = Byte(v); }

// The height field is built once and shared by the normal, height and occlusion maps. `ok &=` lets
// the remaining maps still be written after one fails, while the result still reports the failure.
bool WriteSet(const std::string& dir, bool metal) {
  const Material m = Make(metal);
  const std::string base = dir + "/test";
  bool ok = true;

  ok &= WriteMap(base + ".tga", [&](int x, int y, uint8_t* rgb) {
    Cell c = Layout(x, y);
    float n = Fbm(x, y, 11);
    // The tint is hashed from the tile id alone, so each tile gets one uniform tint.
    float tint = Hash(c.id, 0, 5);
    float r, g, b;
    if (c.edge <= 0) {
      r = g = b = 0.35f + 0.1f * n;  // joints
    } else if (metal) {
      float v = 0.55f + 0.15f * n + 0.1f * tint;
      r = v * 0.92f, g = v * 0.95f, b = v;
    } else {
      float v = 0.45f + 0.25f * n;
      r = v * (0.85f + 0.3f * tint), g = v * 0.45f, b = v * 0.3f;
    }
    rgb[0] = Byte(r), rgb[1] = Byte(g), rgb[2] = Byte(b);
  });

  ok &= WriteMap(base + "_Normal.tga", [&](int x, int y, uint8_t* rgb) {
    const float strength = 6.0f;
    // Central differences of the wrapped height field, scaled up so that the 0..1 heights give
    // visible slopes.
    float dx = (HeightAt(m, x + 1, y) - HeightAt(m, x - 1, y)) * strength;
    float dy = (HeightAt(m, x, y + 1) - HeightAt(m, x, y - 1)) * strength;
    // The vector (−dx, dy, 1) is normalised, then mapped from −1..1 to bytes. A flat spot gives
    // (0, 0, 1), which becomes (128, 128, 255).
    float len = std::sqrt(dx * dx + dy * dy + 1.0f);
    rgb[0] = Byte((-dx / len) * 0.5f + 0.5f);
    rgb[1] = Byte((dy / len) * 0.5f + 0.5f);
    rgb[2] = Byte((1.0f / len) * 0.5f + 0.5f);
  });

  ok &= WriteMap(base + "_Roughness.tga", [&](int x, int y, uint8_t* rgb) {
    Cell c = Layout(x, y);
    float n = Fbm(x, y, 21);
    // The absolute sine of a diagonal ramp, bent by noise. On metal, only the narrow crests above
    // 0.97 add 0.15 roughness, which produces thin scratches.
    float scratch = std::fabs(std::sin((x * 0.9f + y * 0.35f) * 0.21f + 6.0f * Noise(x, y, 16, 4)));
    float v = c.edge <= 0 ? 0.95f
              : metal     ? 0.18f + 0.25f * n + 0.15f * (scratch > 0.97f)
                          : 0.65f + 0.3f * n;
    Grey(rgb, v);
  });

  ok &= WriteMap(base + "_Metallic.tga", [&](int x, int y, uint8_t* rgb) {
    Cell c = Layout(x, y);
    float v;
    if (metal) {
      v = c.edge <= 0 ? 0.0f : 0.85f + 0.15f * Fbm(x, y, 31);
    } else {  // a metal stud in the middle of every third brick
      // The stud has radius 10 at the tile centre (64, 32) and appears only on tiles whose id is
      // divisible by 3. Everything else is almost non-metal.
      int lx = (x + ((y / 64) % 2) * 64) % 128, ly = y % 64;
      float r = std::hypot(static_cast<float>(lx - 64), static_cast<float>(ly - 32));
      v = (c.id % 3 == 0 && r < 10) ? 1.0f : 0.05f * Fbm(x, y, 33);
    }
    Grey(rgb, v);
  });

  ok &= WriteMap(base + "_Height.tga",
                 [&](int x, int y, uint8_t* rgb) { Grey(rgb, HeightAt(m, x, y)); });

  ok &= WriteMap(base + "_Ambient_Occlusion.tga", [&](int x, int y, uint8_t* rgb) {
    // Occlusion from how far the neighbourhood rises above the point.
    float h = HeightAt(m, x, y), above = 0;
    // Sixteen samples are taken: four directions at distances 2, 4, 6 and 8. The summed rise is
    // clamped to 1, so occlusion darkens by at most 0.35, and a flat spot stays at 255.
    for (int d = 2; d <= 8; d += 2)
      above += std::max(0.0f, HeightAt(m, x + d, y) - h) + std::max(0.0f, HeightAt(m, x - d, y) - h) +
               std::max(0.0f, HeightAt(m, x, y + d) - h) + std::max(0.0f, HeightAt(m, x, y - d) - h);
    Grey(rgb, 1.0f - 0.35f * Clamp01(above));
  });

  ok &= WriteMap(base + "_Emissive.tga", [&](int x, int y, uint8_t* rgb) {
    Cell c = Layout(x, y);
    float r = 0, g = 0, b = 0;
    if (!metal) {  // glowing cyan joints in every other course
      // The joints glow only in even rows, with brightness varying between 0.6 and 1 by noise.
      if (c.edge <= 0 && (y / 64) % 2 == 0) {
        float pulse = 0.6f + 0.4f * Noise(x, y, 16, 9);
        r = 0.1f * pulse, g = 0.8f * pulse, b = 0.9f * pulse;
      }
    } else {  // orange-hot rivets
      int lx = (x + ((y / 64) % 2) * 64) % 128, ly = y % 64;
      for (int cx : {14, 113})
        for (int cy : {14, 49}) {
          float d = std::hypot(static_cast<float>(lx - cx), static_cast<float>(ly - cy));
          // Only even-id tiles light their rivets, with radius 3.5, inside the rivet's physical
          // radius of 5.
          if (d < 3.5f && c.id % 2 == 0) r = 1.0f, g = 0.45f, b = 0.1f;
        }
    }
    rgb[0] = Byte(r), rgb[1] = Byte(g), rgb[2] = Byte(b);
  });
  return ok;
}

// Pixel centres map to −1..1, and alpha is the square of (1 − distance), clamped. Corners get 0; a
// centre pixel at distance about 0.022 gets 0.978² ≈ 0.956, which is alpha 244.
bool WriteLightSprite(const std::string& path) {
  const int n = 64;
  std::vector<uint8_t> data(static_cast<size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float fall = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &data[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = Byte(fall * fall);
    }
  if (!stbi_write_tga(path.c_str(), n, n, 4, data.data())) {
    std::fprintf(stderr, "make_demo_textures: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool MakeDirs(const std::string& path) {
  // Makes each prefix ending just before a '/', then the whole path, so "a/b" makes "a" and then
  // "a/b". Starting at 1 avoids an empty prefix for a leading '/', and EEXIST is accepted.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_demo_textures: cannot make %s\n", part.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Exits with 2 on bad usage and 1 on any failure. Here `&&` stops at the first failed step, unlike
// the `&=` inside WriteSet.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_textures <data folder>\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/textures";
  bool ok = MakeDirs(out + "/test.emissive") && MakeDirs(out + "/test.metal") && MakeDirs(out + "/fx");
  ok = ok && WriteSet(out + "/test.emissive", false);
  ok = ok && WriteSet(out + "/test.metal", true);
  ok = ok && WriteLightSprite(out + "/fx/light.tga");
  return ok ? 0 : 1;
}
