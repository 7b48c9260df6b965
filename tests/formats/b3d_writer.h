// A small writer of B3D files for tests: chunks nest by Begin/End (End
// patches the length), fields are written little-endian, and helpers write
// the records of each chunk kind as the format lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace b3dtest {

struct Vertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;      // written when the VRTS flags have 1
  float r = 1, g = 1, b = 1, a = 1;  // written when the VRTS flags have 2
  std::vector<float> tex;            // sets x set size floats
};

struct Key {
  int frame = 0;
  float px = 0, py = 0, pz = 0;
  float sx = 1, sy = 1, sz = 1;
  float qw = 1, qx = 0, qy = 0, qz = 0;
};

class Writer {
 public:
  // Starts a file: the BB3D chunk with version 1.
  Writer() {
    Begin("BB3D");
    Int(1);
  }

  Writer& Begin(const char* tag) {
    Raw(tag, 4);
    open_.push_back(bytes_.size());
    Int(0);  // the length, patched by End
    return *this;
  }
  Writer& End() {
    const std::size_t at = open_.back();
    open_.pop_back();
    const std::uint32_t length = static_cast<std::uint32_t>(bytes_.size() - at - 4);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<unsigned char>(length >> (8 * i));
    return *this;
  }

  Writer& Int(std::int32_t v) {
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(u >> (8 * i)));
    return *this;
  }
  Writer& Float(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return Int(static_cast<std::int32_t>(u));
  }
  Writer& Floats(std::initializer_list<float> fs) {
    for (float f : fs) Float(f);
    return *this;
  }
  Writer& String(const std::string& s) {
    Raw(s.data(), s.size());
    bytes_.push_back(0);
    return *this;
  }
  Writer& Raw(const void* p, std::size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), c, c + n);
    return *this;
  }

  // ---- Chunks ----------------------------------------------------------------

  // One TEXS record: file, flags, blend, position, scale, rotation (radians).
  Writer& TexRecord(const std::string& file, int flags = 1, int blend = 2, float x = 0, float y = 0,
                    float sx = 1, float sy = 1, float rot = 0) {
    String(file).Int(flags).Int(blend);
    return Floats({x, y, sx, sy, rot});
  }
  // One BRUS record (the chunk's n_texs comes first, written by the caller).
  Writer& BrushRecord(const std::string& name, std::vector<int> texs, float r = 1, float g = 1,
                      float b = 1, float a = 1, float shine = 0, int blend = 1, int fx = 0) {
    String(name).Floats({r, g, b, a, shine}).Int(blend).Int(fx);
    for (int t : texs) Int(t);
    return *this;
  }
  // Opens a NODE: name, position, scale, rotation (w, x, y, z).
  Writer& Node(const std::string& name, std::array<float, 3> pos = {0, 0, 0},
               std::array<float, 3> scale = {1, 1, 1}, std::array<float, 4> rot = {1, 0, 0, 0}) {
    Begin("NODE").String(name);
    for (float f : pos) Float(f);
    for (float f : scale) Float(f);
    for (float f : rot) Float(f);
    return *this;
  }
  // Opens a MESH with its brush id.
  Writer& MeshChunk(int brush = -1) { return Begin("MESH").Int(brush); }
  Writer& Vrts(int flags, int sets, int set_size, const std::vector<Vertex>& verts) {
    Begin("VRTS").Int(flags).Int(sets).Int(set_size);
    for (const Vertex& v : verts) {
      Floats({v.x, v.y, v.z});
      if (flags & 1) Floats({v.nx, v.ny, v.nz});
      if (flags & 2) Floats({v.r, v.g, v.b, v.a});
      for (int i = 0; i < sets * set_size; ++i)
        Float(static_cast<std::size_t>(i) < v.tex.size() ? v.tex[static_cast<std::size_t>(i)] : 0.0f);
    }
    return End();
  }
  Writer& Tris(int brush, const std::vector<std::array<int, 3>>& tris) {
    Begin("TRIS").Int(brush);
    for (const auto& t : tris) Int(t[0]).Int(t[1]).Int(t[2]);
    return End();
  }
  Writer& Anim(int frames, float fps = 60) { return Begin("ANIM").Int(0).Int(frames).Float(fps).End(); }
  Writer& BoneChunk(const std::vector<std::pair<int, float>>& weights) {
    Begin("BONE");
    for (const auto& w : weights) Int(w.first).Float(w.second);
    return End();
  }
  Writer& Keys(int flags, const std::vector<Key>& keys) {
    Begin("KEYS").Int(flags);
    for (const Key& k : keys) {
      Int(k.frame);
      if (flags & 1) Floats({k.px, k.py, k.pz});
      if (flags & 2) Floats({k.sx, k.sy, k.sz});
      if (flags & 4) Floats({k.qw, k.qx, k.qy, k.qz});
    }
    return End();
  }

  // Closes every open chunk (the file's too) and answers the bytes.
  std::vector<unsigned char> Finish() {
    while (!open_.empty()) End();
    return bytes_;
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
  std::vector<std::size_t> open_;
};

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A quad of four vertices (two triangles), x and y from 0 to 1 at z.
inline std::vector<Vertex> Quad(float z = 0) {
  std::vector<Vertex> v(4);
  for (int i = 0; i < 4; ++i) {
    v[static_cast<std::size_t>(i)].x = static_cast<float>(i & 1);
    v[static_cast<std::size_t>(i)].y = static_cast<float>(i >> 1);
    v[static_cast<std::size_t>(i)].z = z;
  }
  return v;
}

}  // namespace b3dtest
