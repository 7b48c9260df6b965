// Writing small MD2 files for the reader's tests: header fields counted
// from the sections, with any field forced to another value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace md2test {

// An MD2 file under construction.
struct Md2File {
  struct Vert {
    std::uint8_t x, y, z, n;
  };
  struct Frame {
    float scale[3] = {1, 1, 1};
    float move[3] = {0, 0, 0};
    std::string name;
    std::vector<Vert> verts;
  };
  std::int32_t ident = 0x32504449, version = 8, skinwidth = 64, skinheight = 32;
  std::vector<std::int16_t> st;                       // s, t pairs
  std::vector<std::array<std::uint16_t, 6>> tris;     // v0 v1 v2 t0 t1 t2
  std::vector<Frame> frames;
  // Header fields written instead of the counted ones, by field number.
  std::map<int, std::int32_t> forced;

  std::string Bytes() const {
    const std::int32_t nv = frames.empty() ? 0 : static_cast<std::int32_t>(frames[0].verts.size());
    const std::int32_t off_st = 68;
    const std::int32_t off_tris = off_st + static_cast<std::int32_t>(st.size()) * 2;
    const std::int32_t off_frames = off_tris + static_cast<std::int32_t>(tris.size()) * 12;
    const std::int32_t frame_size = 40 + 4 * nv;
    const std::int32_t end = off_frames + frame_size * static_cast<std::int32_t>(frames.size());
    std::int32_t h[17] = {ident, version, skinwidth, skinheight, frame_size, 0, nv,
                          static_cast<std::int32_t>(st.size() / 2), static_cast<std::int32_t>(tris.size()),
                          0, static_cast<std::int32_t>(frames.size()), end, off_st, off_tris,
                          off_frames, end, end};
    for (const auto& [field, value] : forced) h[field] = value;
    std::string out;
    for (std::int32_t v : h) Put(out, v);
    for (std::int16_t v : st) Put(out, v);
    for (const auto& t : tris)
      for (std::uint16_t v : t) Put(out, v);
    for (const Frame& f : frames) {
      for (float v : f.scale) Put(out, v);
      for (float v : f.move) Put(out, v);
      std::string name = f.name;
      name.resize(16, '\0');
      out += name;
      for (const Vert& v : f.verts) out += std::string{char(v.x), char(v.y), char(v.z), char(v.n)};
    }
    return out;
  }

  template <class T>
  static void Put(std::string& out, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
  }
};

// F frames of V vertices: vertex j of frame f at (j, f, 2), normal number
// j % 162 (the format's normal table); triangles (0,1,2), (1,2,3) ... with
// texture pair = vertex.
inline Md2File Grid(int frames, int verts) {
  constexpr int kNormals = 162;
  Md2File m;
  for (int j = 0; j < verts; ++j) {
    m.st.push_back(static_cast<std::int16_t>(j * 2));
    m.st.push_back(static_cast<std::int16_t>(j));
  }
  for (int t = 0; t + 2 < verts; ++t) {
    const auto v = static_cast<std::uint16_t>(t);
    m.tris.push_back({v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2), v,
                      static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2)});
  }
  for (int f = 0; f < frames; ++f) {
    Md2File::Frame fr;
    fr.name = "stand";
    for (int j = 0; j < verts; ++j)
      fr.verts.push_back({static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(f), 2,
                          static_cast<std::uint8_t>(j % kNormals)});
    m.frames.push_back(fr);
  }
  return m;
}

// Where the frames of a model reach: the box of every position of a
// surface's position array (all frames, stored with z negated), in the
// public frame.
struct Reach {
  float min[3] = {1e30f, 1e30f, 1e30f};
  float max[3] = {-1e30f, -1e30f, -1e30f};
  float Centre(int axis) const { return (min[axis] + max[axis]) / 2.0f; }
  float Size() const { return std::max({max[0] - min[0], max[1] - min[1], max[2] - min[2]}); }
};
inline Reach ReachOf(const std::vector<float>& stored) {
  Reach r;
  for (std::size_t i = 0; i + 2 < stored.size(); i += 3) {
    const float p[3] = {stored[i], stored[i + 1], -stored[i + 2]};
    for (int k = 0; k < 3; ++k) {
      r.min[k] = std::min(r.min[k], p[k]);
      r.max[k] = std::max(r.max[k], p[k]);
    }
  }
  return r;
}

}  // namespace md2test
