// Writing DDS files in memory by the documented header layout, for tests of
// the DDS reader and of the wrapper's DDS module.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace ddswriter {

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A DDS header by the documented layout, followed by `data`.
struct Header {
  uint32_t width = 4, height = 4, depth = 0, mips = 0;
  uint32_t pf_flags = 0x4;
  const char* fourcc = "DXT1";
  uint32_t bits = 0, rmask = 0, gmask = 0, bmask = 0, amask = 0;
  uint32_t caps2 = 0;
  const char* magic = "DDS ";
};

inline Bytes MakeDDS(const Header& h, const Bytes& data) {
  Bytes b(128, 0);
  std::memcpy(b.data(), h.magic, 4);
  Put32(b, 4, 124);
  Put32(b, 12, h.height);
  Put32(b, 16, h.width);
  Put32(b, 24, h.depth);
  Put32(b, 28, h.mips);
  Put32(b, 76, 32);
  Put32(b, 80, h.pf_flags);
  if (h.fourcc) std::memcpy(&b[84], h.fourcc, 4);
  Put32(b, 88, h.bits);
  Put32(b, 92, h.rmask);
  Put32(b, 96, h.gmask);
  Put32(b, 100, h.bmask);
  Put32(b, 104, h.amask);
  Put32(b, 112, h.caps2);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Header Bgra32(uint32_t w, uint32_t h) {
  Header hd;
  hd.width = w;
  hd.height = h;
  hd.pf_flags = 0x41;
  hd.fourcc = nullptr;
  hd.bits = 32;
  hd.rmask = 0xff0000;
  hd.gmask = 0xff00;
  hd.bmask = 0xff;
  hd.amask = 0xff000000u;
  return hd;
}

// Six 4x4 BGRA faces, face i filled with colour i, each followed by one 2x2
// level in a darker shade: a cube file in the documented face order.
inline const unsigned char kFaceBgr[6][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0},
                                      {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
inline Bytes MakeCubeBgra() {
  Header h = Bgra32(4, 4);
  h.mips = 2;
  h.caps2 = 0x200 | 0xFC00;
  Bytes data;
  for (int f = 0; f < 6; ++f) {
    for (int level = 0; level < 2; ++level) {
      const int n = level == 0 ? 16 : 4;
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) data.push_back(static_cast<unsigned char>(kFaceBgr[f][c] >> level));
        data.push_back(255);
      }
    }
  }
  return MakeDDS(h, data);
}

}  // namespace ddswriter
