// Small image files written by tests of the texture pipeline: TGA by its
// header layout, and file helpers.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace texfiles {

// A TGA of the given type (2 true colour, 3 grey) with top-left origin;
// true-colour pixels are stored B, G, R (and A).
inline std::vector<std::uint8_t> MakeTga(int type, int w, int h, int bits,
                                         const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> b(18, 0);
  b[2] = static_cast<std::uint8_t>(type);
  b[12] = static_cast<std::uint8_t>(w);
  b[13] = static_cast<std::uint8_t>(w >> 8);
  b[14] = static_cast<std::uint8_t>(h);
  b[15] = static_cast<std::uint8_t>(h >> 8);
  b[16] = static_cast<std::uint8_t>(bits);
  b[17] = 0x20;
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace texfiles
