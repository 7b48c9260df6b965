// Writes 3DS files chunk by chunk for the tests of the wrapper's 3DS readers.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tdstest {

// Copies the value's bytes as they sit in memory, so multi-byte numbers come out in the host's
// byte order.
template <class T>
std::string Raw(T v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}
// The int is cut to 16 bits: 0xFFFF stays 0xFFFF, while 65536 would become 0.
inline std::string U16(int v) { return Raw(static_cast<std::uint16_t>(v)); }
inline std::string U32(std::uint32_t v) { return Raw(v); }
inline std::string I32(std::int32_t v) { return Raw(v); }
inline std::string F32(float v) { return Raw(v); }
// Appends the terminating NUL the chunk strings carry, so "Red" takes 4 bytes.
inline std::string Str(const std::string& s) { return s + std::string(1, '\0'); }

inline std::string Chunk(unsigned id, const std::string& body) {
  // The header is a 2-byte id and a 4-byte length that counts the 6 header bytes as well as the
  // body; for example, Chunk(0x0002, U32(3)) has length 10.
  return U16(static_cast<int>(id)) + U32(static_cast<std::uint32_t>(body.size() + 6)) + body;
}
// MAIN with a version chunk, main_extra and the editor chunk, then after_editor.
inline std::string File3DS(const std::string& editor, const std::string& after_editor = "",
                           const std::string& main_extra = "") {
  // The version chunk comes first and holds 3. The editor chunk follows any main_extra chunks, and
  // after_editor chunks come after the editor chunk.
  return Chunk(0x4D4D, Chunk(0x0002, U32(3)) + main_extra + Chunk(0x3D3D, editor) + after_editor);
}

inline std::string Vertices(const std::vector<std::array<float, 3>>& v) {
  // The vertex count is written as 16 bits, so it wraps above 65535 vertices.
  std::string b = U16(static_cast<int>(v.size()));
  for (const auto& p : v) b += F32(p[0]) + F32(p[1]) + F32(p[2]);
  return Chunk(0x4110, b);
}
inline std::string Faces(const std::vector<std::array<int, 3>>& f, const std::string& children = "") {
  std::string b = U16(static_cast<int>(f.size()));
  // Each face is three 16-bit indices plus a zero flags word, which makes 8 bytes. The children,
  // such as FaceMat lists, go inside the face chunk after the last face.
  for (const auto& t : f) b += U16(t[0]) + U16(t[1]) + U16(t[2]) + U16(0);
  return Chunk(0x4120, b + children);
}
inline std::string FaceMat(const std::string& name, const std::vector<int>& faces) {
  // Layout: the material name, a 16-bit face count, then one 16-bit index per face.
  std::string b = Str(name) + U16(static_cast<int>(faces.size()));
  for (int f : faces) b += U16(f);
  return Chunk(0x4130, b);
}
inline std::string MapList(const std::vector<std::array<float, 2>>& uv) {
  std::string b = U16(static_cast<int>(uv.size()));
  for (const auto& p : uv) b += F32(p[0]) + F32(p[1]);
  return Chunk(0x4140, b);
}
// An object matrix: the identity axes and a translation.
inline std::string Translation(float x, float y, float z) {
  std::string b;
  // There are four rows of three floats: the x, y and z axes, then the translation, which makes 48
  // bytes in the body.
  const float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {x, y, z}};
  for (const auto& r : rows) b += F32(r[0]) + F32(r[1]) + F32(r[2]);
  return Chunk(0x4160, b);
}
inline std::string Object(const std::string& name, const std::string& trimesh) {
  // The name precedes the trimesh chunk, which wraps whatever vertex, face and matrix chunks the
  // caller passes.
  return Chunk(0x4000, Str(name) + Chunk(0x4100, trimesh));
}
inline std::string Material(const std::string& name, const std::string& rest = "") {
  // The name chunk always comes first; the colour and map chunks follow it.
  return Chunk(0xAFFF, Chunk(0xA000, Str(name)) + rest);
}
inline std::string DiffuseF(float r, float g, float b) {
  return Chunk(0xA020, Chunk(0x0010, F32(r) + F32(g) + F32(b)));
}
inline std::string DiffuseB(int r, int g, int b) {
  // char() keeps only the low 8 bits of each component.
  return Chunk(0xA020, Chunk(0x0011, std::string{char(r), char(g), char(b)}));
}
inline std::string ShininessI(int percent) { return Chunk(0xA040, Chunk(0x0030, U16(percent))); }
inline std::string Map(unsigned id, const std::string& file, const std::string& params = "") {
  // A 100 percent amount chunk leads. An empty file name leaves out the file-name chunk, and
  // params, such as a scale chunk, follow it.
  return Chunk(id, Chunk(0x0030, U16(100)) + (file.empty() ? std::string() : Chunk(0xA300, Str(file))) + params);
}

// Keyframer: one node with a name, an instance name and tracks.
inline std::string HierInfo(const std::string& name, int parent = 0xFFFF) {
  // The body is the name, two zero words, and the parent index; 0xFFFF is the default.
  return Chunk(0xB010, Str(name) + U16(0) + U16(0) + U16(parent));
}
struct Key {
  std::int32_t frame = 0;
  int flags = 0;  // bits 1, 2, 4, 8, 16: one float each before the value
  std::vector<float> value;
};
inline std::string Track(unsigned id, const std::vector<Key>& keys) {
  // The track header is a zero flags word, 8 zero bytes, and a 32-bit key count.
  std::string b = U16(0) + std::string(8, '\0') + U32(static_cast<std::uint32_t>(keys.size()));
  for (const Key& k : keys) {
    b += I32(k.frame) + U16(k.flags);
    // Each set flag bit adds a filler 99.0f before the value; for example, flags 5 writes two
    // fillers.
    for (int bit = 1; bit <= 16; bit <<= 1)
      if ((k.flags & bit) != 0) b += F32(99.0f);
    for (float v : k.value) b += F32(v);
  }
  return Chunk(id, b);
}
inline std::string MeshInfo(const std::string& children) { return Chunk(0xB002, children); }
inline std::string KeyFramer(const std::string& nodes) { return Chunk(0xB000, nodes); }

// A cube: 8 corners, 12 faces.
inline const std::vector<std::array<float, 3>> kCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
inline const std::vector<std::array<int, 3>> kCubeFaces = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7},
                                                           {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                                           {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// The range is half-open, so Range(0, 3) gives 0, 1, 2, and from >= to gives an empty vector.
inline std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteAll(const std::string& path, const std::string& bytes) {
  // The temporary stream writes and closes at the end of the statement; if it fails to open,
  // nothing is written and no error is reported.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tdstest
