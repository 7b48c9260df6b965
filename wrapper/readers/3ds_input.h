// What the wrapper's two 3DS readers share: the model's bytes with bounded
// little-endian reads, the MAIN and chunk header checks, the record readers
// both use (faces, texture coordinates, matrices, colours), the meshes they
// make and move back through their matrices, and the working directory moved
// for one load.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "toolkit/stream.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"

namespace quarvel::tds {

// A file whose chunks contradict themselves or reach past the bytes there:
// the load gives its failure result.
struct Damaged {};

// The model's bytes. Every read is checked against a limit (the end of the
// chunk being read, never past the bytes there) and throws Damaged beyond it.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::vector<std::uint8_t> data)
      : data_(std::move(data)), limit_(static_cast<std::int64_t>(data_.size())) {}

  std::int64_t Pos() const { return pos_; }
  std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
  bool Eof() const { return pos_ >= Size(); }
  // Moves to pos, kept within 0 .. Size().
  void Seek(std::int64_t pos) { pos_ = pos < 0 ? 0 : (pos > Size() ? Size() : pos); }

  // The limit of reads; the previous one is answered.
  std::int64_t Limit(std::int64_t limit) {
    const std::int64_t old = limit_;
    limit_ = limit < Size() ? limit : Size();
    return old;
  }
  std::int64_t Left() const { return limit_ > pos_ ? limit_ - pos_ : 0; }
  // Throws Damaged unless n records of `size` bytes lie before the limit.
  void Need(std::int64_t n, std::int64_t size) const {
    if (n < 0 || n * size > Left()) throw Damaged{};
  }

  std::uint8_t U8() {
    Need(1, 1);
    return data_[static_cast<std::size_t>(pos_++)];
  }
  std::uint16_t U16() {
    Need(1, 2);
    const std::uint8_t* p = &data_[static_cast<std::size_t>(pos_)];
    pos_ += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint32_t U32() {
    Need(1, 4);
    const std::uint8_t* p = &data_[static_cast<std::size_t>(pos_)];
    pos_ += 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Bytes up to a zero byte (read and dropped) or the limit.
  std::string CString() {
    std::string text;
    while (pos_ < limit_) {
      const std::uint8_t c = data_[static_cast<std::size_t>(pos_++)];
      if (c == 0) break;
      text += static_cast<char>(c);
    }
    return text;
  }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
  std::int64_t limit_ = 0;
};

// The header of the file's MAIN chunk, read from the stream's position: it
// is sound when the rest of the stream holds at least a header, the id is
// the MAIN id and the length is exactly the rest of the stream.
struct MainHeader {
  std::int64_t size = 0;    // the bytes from the stream's position to its end
  bool read = false;        // a header was there to read
  int id = 0;
  std::int64_t length = 0;
  bool ok = false;
};
MainHeader ReadMainHeader(toolkit::Stream& stream, int main_id);

// The rest of the stream behind six zero bytes that stand for the MAIN
// header already read, positioned after them, so that positions are file
// offsets.
Bytes BytesAfterMain(toolkit::Stream& stream);

// A chunk header read at the position inside a parent chunk ending at end.
struct ChunkHeader {
  int id = 0;
  std::int64_t start = 0;
  std::int64_t size = 0;
};

// Reads the chunk header at in's position; false (nothing read) at or past
// end. A header cut short, a length under the header's own 6 bytes (a skip
// would never advance) or one past the parent: Damaged. Reads are then
// limited to the chunk.
inline bool ReadChunkHeader(Bytes& in, std::int64_t end, ChunkHeader& chunk) {
  if (end > in.Size()) end = in.Size();
  const std::int64_t start = in.Pos();
  if (start >= end) return false;
  if (end - start < 6) throw Damaged{};
  in.Limit(end);
  chunk.id = in.U16();
  chunk.size = in.U32();
  chunk.start = start;
  if (chunk.size < 6 || chunk.size > end - start) throw Damaged{};
  in.Limit(start + chunk.size);
  return true;
}

// A colour channel 0.0-1.0 as the byte trunc(f x 255), kept within 0-255.
inline std::uint8_t ChannelByte(float f) {
  const float v = f * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

// A colour record: three floats 0.0-1.0 made bytes, or three bytes.
inline std::array<std::uint8_t, 3> ReadRgb(Bytes& in, bool floats) {
  std::array<std::uint8_t, 3> rgb{};
  if (floats) {
    in.Need(3, 4);
    for (std::uint8_t& c : rgb) c = ChannelByte(in.F32());
  } else {
    in.Need(3, 1);
    for (std::uint8_t& c : rgb) c = in.U8();
  }
  return rgb;
}

// An object matrix: four rows of three floats.
inline Matrix ReadMatrix(Bytes& in) {
  in.Need(12, 4);
  Matrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.grid[r][c] = in.F32();
  return m;
}

// count faces of three 16-bit corners and a flags word, added to the
// surface reversed; a corner at or past verts: Damaged.
void ReadFaces(Bytes& in, TSurface& surface, int count, int verts);

// count texture coordinate pairs for the surface's first vertices, v
// mirrored, in both texture sets.
void ReadTexCoords(Bytes& in, TSurface& surface, int count);

// A mesh named name under parent, in the entity list.
Ref<TMesh> MakeMesh(const std::string& name, const Ref<TEntity>& parent);

// Meshes moved back through the inverse of their matrix (when they have one)
// when "trans" is set; their normals are made and their cull radius is 0.
void MoveToMatrices(const std::vector<Ref<TMesh>>& meshes,
                    const std::unordered_map<const TMesh*, Matrix>& matrices);

// Opens url and hands its stream to load, closing it after; a file that
// cannot be opened gives Null and one line.
template <class Load>
Ref<TMesh> LoadFile(const std::string& url, Load load) {
  toolkit::StreamPtr stream = toolkit::ReadFile(url);
  if (stream == nullptr) {
    toolkit::DebugLog(" Invalid 3DS stream: " + url);
    return nullptr;
  }
  Ref<TMesh> mesh = load(*stream);
  stream->Close();
  return mesh;
}

// Makes a directory the working directory for one load and restores the
// previous one when it goes out of scope, on every exit.
class WorkingDir {
 public:
  WorkingDir() : before_(toolkit::CurrentDir()) {}
  ~WorkingDir() { Restore(); }
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

  const std::string& before() const { return before_; }
  void MoveTo(const std::string& dir) {
    if (!dir.empty() && toolkit::ChangeDir(dir)) moved_ = true;
  }
  void Restore() {
    if (moved_ && !before_.empty()) toolkit::ChangeDir(before_);
    moved_ = false;
  }

 private:
  std::string before_;
  bool moved_ = false;
};

// The url's directory part: the url cut before its last "/" or "\", or the
// whole url when it has neither.
inline std::string UrlDirectoryPart(const std::string& url) {
  const std::size_t cut = url.find_last_of("/\\");
  return cut == std::string::npos ? url : url.substr(0, cut);
}

inline bool PackedUrl(const std::string& text) {
  return text.rfind("incbin::", 0) == 0 || text.rfind("zip::", 0) == 0;
}

}  // namespace quarvel::tds
