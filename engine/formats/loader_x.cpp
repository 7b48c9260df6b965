// LoaderX: DirectX text models into one engine mesh.
#include "engine/formats/loader_x.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "engine/core/brush.h"
#include "engine/core/file.h"
#include "engine/core/log.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/model_texture.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// ---- Word-at-a-time byte tests ----------------------------------------------------

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Nonzero when some byte of the word is below n (n at most 128).
uint64_t AnyBelow(uint64_t v, uint64_t n) { return (v - kOnes * n) & ~v & kHighs; }

// Nonzero when some byte of the word is a letter A-Z or a-z: the bytes are
// folded to lower case and tested for a-z without carries between bytes.
uint64_t AnyLetter(uint64_t v) {
  const uint64_t x = v | (kOnes * 0x20);
  const uint64_t low7 = x & (kOnes * 0x7F);
  return (kOnes * (127 + 'z' + 1) - low7) & ~x & (low7 + kOnes * (127 - ('a' - 1))) & kHighs;
}

// ---- Number lists --------------------------------------------------------------

bool IsDigitByte(char c) { return static_cast<unsigned char>(c - '0') < 10; }
// Blanks and control bytes: what a template's numbers read without.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text with every blank and control byte dropped, as the numbers of a
// template are read once the text is prepared and its blanks removed: the
// text itself when it has none, else a copy in `scratch`.
std::string_view Compact(std::string_view s, std::string& scratch) {
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p + 8 <= end && AnyBelow(Load8(p), ' ' + 1) == 0) p += 8;
  while (p < end && !IsBlankOrControl(*p)) ++p;
  if (p == end) return s;
  scratch.assign(s.data(), static_cast<size_t>(p - s.data()));
  for (; p < end; ++p)
    if (!IsBlankOrControl(*p)) scratch.push_back(*p);
  return scratch;
}

// The body of a template as the prepared text holds it: the blanks and
// control bytes at either end stand beside its braces and go, and the rest
// is prepared on its own (preparation only looks at a byte's neighbours).
std::string PreparedBody(std::string_view body);

// The prefix of s that reads as a plain decimal ("-12.375", at most 15
// digits, no exponent), commas skipped (the lists drop them): its value,
// exact as strtod's (the digits as an integer divided by a power of ten,
// both exact in a double, so the one division rounds as strtod does), and
// where the prefix ends. Null with more digits or none.
const char* ScanDecimalWithCommas(const char* p, const char* end, double* out) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  while (p < end && *p == ',') ++p;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  uint64_t mant = 0;
  int digits = 0, frac = 0;
  bool dot = false, any = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (IsDigitByte(c)) {
      any = true;
      if (digits == 0 && c == '0' && !dot) continue;  // leading zeros
      if (++digits > 15) return nullptr;
      mant = mant * 10 + static_cast<uint64_t>(c - '0');
      frac += dot;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if (c != ',') {
      break;
    }
  }
  if (!any) return nullptr;
  const double v = static_cast<double>(mant) / kPow10[frac];
  *out = neg ? -v : v;
  return p;
}

// The run of digits at p, appended to *value (*value x 10^length + the
// run; only exact while the result fits 64 bits): where the run ends. Runs
// shorter than eight digits with eight bytes at hand are measured and
// combined a word at a time.
inline __attribute__((always_inline)) const char* DigitRun(const char* p, const char* end,
                                                          uint64_t* value) {
  static constexpr uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  uint64_t v = *value;
  if (end - p >= 8) {
    const uint64_t a = Load8(p) ^ (kOnes * '0');  // digits become 0-9
    // The high bit of each byte that is not a digit (exact, no carries).
    const uint64_t other = (((a & (kOnes * 0x7F)) + kOnes * 0x76) | a) & kHighs;
    if (other != 0) {
      const int len = __builtin_ctzll(other) >> 3;
      if (len < 3) {
        if (len > 0) v = v * 10 + (a & 0xF);
        if (len > 1) v = v * 10 + ((a >> 8) & 0xF);
      } else {
        // The run's bytes at the top, zeros (leading zeros) below; then
        // pairs, fours and eights of digits combined, the first byte the
        // most significant digit.
        uint64_t w = a << (8 * (8 - len));
        w = w * 10 + (w >> 8);
        w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >> 32;
        v = v * kPow10Int[len] + w;
      }
      *value = v;
      return p + len;
    }
  }
  for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p) v = v * 10 + d;
  *value = v;
  return p;
}

// The plain decimal at p (a sign, digits, a point and digits; at most 15
// digits, no exponent, no comma inside) in tight loops: its value as
// ScanDecimalWithCommas gives it, and where it ends. Null when the digits
// are more or none.
inline __attribute__((always_inline)) const char* ScanPlainDecimal(const char* p, const char* end,
                                                                  double* out) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  const char* q = p;
  while (p < end && *p == '0') ++p;  // leading zeros
  const bool zeros = p != q;
  uint64_t mant = 0;
  q = p;
  p = DigitRun(p, end, &mant);
  long digits = p - q;
  long frac = 0;
  if (p < end && *p == '.') {
    q = ++p;
    p = DigitRun(p, end, &mant);
    frac = p - q;
    digits += frac;
  }
  if (digits > 15 || !(zeros || digits > 0)) return nullptr;
  double v = static_cast<double>(mant);
  if (frac > 0) v /= kPow10[frac];
  *out = neg ? -v : v;
  return p;
}

// A number piece of a list whose commas the format drops.
float ListNumber(std::string_view piece, std::string& scratch) {
  double v = 0.0;
  if (ScanDecimalWithCommas(piece.data(), piece.data() + piece.size(), &v) == piece.data() + piece.size())
    return static_cast<float>(v);
  if (piece.find(',') != std::string_view::npos) {
    scratch.clear();
    for (char c : piece)
      if (c != ',') scratch.push_back(c);
    piece = scratch;
  }
  return static_cast<float>(LoaderX::ToDouble(piece));
}

// The integer prefix as atoi reads it (blanks, a sign, digits; saturated to
// int) and where it ends.
const char* ScanInt(const char* p, const char* end, int* out) {
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long v = 0;
  for (; p < end && IsDigitByte(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > kLimit) {
      // atoi's range; the rest of the digits belong to the number.
      while (p < end && IsDigitByte(*p)) ++p;
      *out = neg ? INT_MIN : INT_MAX;
      return p;
    }
  }
  *out = static_cast<int>(std::clamp<long long>(neg ? -v : v, INT_MIN, INT_MAX));
  return p;
}

// The ";"-separated pieces of a list that ends at its first ";;" (or at the
// end of the text), walked in one pass straight over the source: the pieces
// SplitString(Before(Compact(text), ";;"), ';') lists, the last one
// included. Blanks and control bytes count for nothing, so ";" + blanks +
// ";" ends the list too, and a piece that holds some inside is read from a
// compacted copy of itself.
class ListWalk {
 public:
  ListWalk(const char* begin, const char* end) : p_(begin), end_(end) {}
  explicit ListWalk(std::string_view text) : ListWalk(text.data(), text.data() + text.size()) {}

  bool Done() const { return done_; }
  // Where the next piece begins.
  const char* Start() const { return p_; }
  const char* TextEnd() const { return end_; }
  // The end of the piece that contains `from`: its ";" or the end of the text.
  const char* PieceEnd(const char* from) const {
    while (from < end_ && *from != ';') ++from;  // pieces are short
    return from;
  }
  // Ends the current piece at q, its ";" or the end of the text.
  void EndPieceAt(const char* q) {
    if (q >= end_) {
      done_ = true;
      p_ = end_;
      return;
    }
    const char* r = q + 1;
    while (r < end_ && IsBlankOrControl(*r)) ++r;
    if (r < end_ && *r == ';') {
      done_ = true;
      p_ = r + 1;  // after the ";;"
    } else {
      p_ = q + 1;
    }
  }
  // The next piece as a number (commas dropped, atof's prefix rule).
  inline __attribute__((always_inline)) float NextNumber(std::string& scratch) {
    const char* p = p_;
    while (p < end_ && (*p == ',' || IsBlankOrControl(*p))) ++p;
    double v = 0.0;
    const char* stop = ScanPlainDecimal(p, end_, &v);
    if (stop != nullptr) {
      while (stop < end_ && IsBlankOrControl(*stop)) ++stop;
      if (stop == end_ || *stop == ';') {
        EndPieceAt(stop);
        return static_cast<float>(v);
      }
    }
    const char* q = PieceEnd(p_);
    std::string compact;
    const float f = ListNumber(Compact(std::string_view(p_, static_cast<size_t>(q - p_)), compact), scratch);
    EndPieceAt(q);
    return f;
  }
  // The text after the ";;" that ends the list (empty when it has none),
  // also when the walk stopped before the list's end.
  std::string_view After() {
    while (!done_) EndPieceAt(PieceEnd(p_));
    return std::string_view(p_, static_cast<size_t>(end_ - p_));
  }

 private:
  const char* p_;
  const char* end_;
  bool done_ = false;
};

// The count before a list's first ";" (atoi of its compacted text) and the
// text after that ";" (empty when there is none).
int CountBefore(std::string_view text, std::string_view* rest) {
  const size_t semi = text.find(';');
  std::string scratch;
  const int n = LoaderX::ToInt(Compact(text.substr(0, semi), scratch));
  *rest = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
  return n;
}

// One part of a face's index list at *p, up to its "," or ";": atoi of the
// part once compacted. *p moves to the "," or ";" (or the end) after it.
int ReadIndexPart(const char** pp, const char* end) {
  const char* p = *pp;
  while (p < end && IsBlankOrControl(*p)) ++p;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  constexpr uint64_t kLimit = static_cast<uint64_t>(INT_MAX) + 1;
  uint64_t v = 0;
  const char* const digits = p;
  p = DigitRun(p, end, &v);
  if (p - digits > 18) {
    // Past what 64 bits hold exactly: count again, stopping at atoi's range.
    v = 0;
    for (const char* d = digits; d < p && v <= kLimit; ++d) v = v * 10 + static_cast<uint64_t>(*d - '0');
  }
  const bool saturated = v > kLimit;
  const char* q = p;
  while (q < end && IsBlankOrControl(*q)) ++q;
  int out;
  if (q != p && q < end && IsDigitByte(*q)) {
    // Blanks inside the number join its digits: read the compacted part.
    q = *pp;
    while (q < end && *q != ',' && *q != ';') ++q;
    std::string scratch;
    out = LoaderX::ToInt(Compact(std::string_view(*pp, static_cast<size_t>(q - *pp)), scratch));
    p = q;
  } else if (saturated) {
    out = neg ? INT_MIN : INT_MAX;  // atoi's range
  } else {
    const long long s = static_cast<long long>(v);
    out = static_cast<int>(std::clamp<long long>(neg ? -s : s, INT_MIN, INT_MAX));
  }
  while (p < end && *p != ',' && *p != ';') ++p;
  *pp = p;
  return out;
}

// The text up to the first occurrence of `mark` (all of it when absent), and
// the rest after the mark (empty when absent).
std::string_view Before(std::string_view s, std::string_view mark) {
  size_t p = s.find(mark);
  return p == std::string_view::npos ? s : s.substr(0, p);
}
std::string_view After(std::string_view s, std::string_view mark) {
  size_t p = s.find(mark);
  return p == std::string_view::npos ? std::string_view() : s.substr(p + mark.size());
}

std::string Without(std::string_view s, char drop) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != drop) out.push_back(c);
  return out;
}

// A row-major 4 x 4 matrix for row vectors: p' = p x M.
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  void Apply(float x, float y, float z, float* out) const {
    for (int c = 0; c < 3; ++c) out[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
  }
  // this x other
  Mat4 Times(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
        r.m[i][j] = s;
      }
    return r;
  }
};

Mat4 MatrixOf(const LoaderX::Template& ftm) {
  Mat4 r;
  std::string scratch;
  std::string_view text = Compact(ftm.data, scratch);
  std::vector<std::string_view> values = LoaderX::SplitString(text, ',');
  for (int i = 0; i < 16; ++i)
    r.m[i / 4][i % 4] =
        static_cast<float>(i < static_cast<int>(values.size()) ? LoaderX::ToDouble(values[i]) : 0.0);
  return r;
}

// The first FrameTransformMatrix among a frame's own children, if any.
const LoaderX::Template* OwnMatrix(const LoaderX::Template& frame) {
  for (const LoaderX::Template& c : frame.children)
    if (c.type == "frametransformmatrix") return &c;
  return nullptr;
}

struct NamedBrush {
  std::string name;
  Brush* brush;
};

// One brush per Material template, in the order given.
std::vector<NamedBrush> ReadMaterials(const std::vector<const LoaderX::Template*>& materials) {
  std::vector<NamedBrush> out;
  for (const LoaderX::Template* t : materials) {
    const std::string text = PreparedBody(t->data);
    std::vector<std::string_view> rgba = LoaderX::SplitString(Before(text, ";;"), ';');
    auto value = [&](size_t i) { return i < rgba.size() ? LoaderX::ToDouble(rgba[i]) : 0.0; };
    Brush* b = Brush::CreateBrush(static_cast<float>(value(0) * 255.0),
                                  static_cast<float>(value(1) * 255.0),
                                  static_cast<float>(value(2) * 255.0));
    b->BrushAlpha(static_cast<float>(value(3)));
    const size_t q1 = text.find('"');
    const size_t q2 = q1 == std::string::npos ? std::string::npos : text.find('"', q1 + 1);
    if (q2 != std::string::npos) {
      std::string name = text.substr(q1 + 1, q2 - q1 - 1);
      if (Texture* tex = LoadModelTexture(name, 0)) b->BrushTexture(tex, 0, 0);
    }
    out.push_back({t->name, b});
  }
  return out;
}

// Vertices, normals and coordinates of one Mesh template, read before any
// surface is made.
struct MeshData {
  std::vector<float> pos;   // x, y, z per vertex, placed by the frame matrix
  std::vector<float> norm;  // nx, ny, nz per vertex
  std::vector<float> uv;    // u, v per vertex
  bool has_normals = false;
  std::vector<int> faces;   // 3 corners per triangle, all below the vertex count
};

// Triangles of a mesh kept in surfaces of at most Surface::kMaxVerts
// vertices; a triangle's place is its surface and its number there.
struct TriPlace {
  Surface* surface;
  int local;
};

class MeshReader {
 public:
  MeshReader(Mesh* mesh, const std::vector<NamedBrush>& file_materials)
      : mesh_(mesh), file_materials_(file_materials) {}

  void Read(const LoaderX::Template& t, const Mat4& m) {
    MeshData d = Parse(t, m);
    // Normals and coordinates of the first MeshNormals and MeshTextureCoords
    // templates, by vertex number.
    const std::vector<const LoaderX::Template*> normals = LoaderX::FindTemplates(t, "meshnormals");
    const std::vector<const LoaderX::Template*> coords = LoaderX::FindTemplates(t, "meshtexturecoords");
    d.has_normals = !normals.empty();
    const int verts = static_cast<int>(d.pos.size() / 3);
    if (verts <= Surface::kMaxVerts) {
      BuildOne(d, d.has_normals ? normals[0] : nullptr, coords.empty() ? nullptr : coords[0]);
    } else {
      d.norm.assign(d.pos.size(), 0.0f);
      d.uv.assign(static_cast<size_t>(verts) * 2, 0.0f);
      if (d.has_normals)
        ReadPerVertex(*normals[0], 3, verts,
                      [&](int v, const float* g) { std::copy(g, g + 3, &d.norm[static_cast<size_t>(v) * 3]); });
      if (!coords.empty())
        ReadPerVertex(*coords[0], 2, verts,
                      [&](int v, const float* g) { std::copy(g, g + 2, &d.uv[static_cast<size_t>(v) * 2]); });
      BuildBase(d);
    }
    if (!d.has_normals) UpdateNormals();
    ApplyMaterials(t);
  }

 private:
  static MeshData Parse(const LoaderX::Template& t, const Mat4& m) {
    MeshData d;
    // Vertices: "n;x;y;z;,x;y;z;;"
    std::string_view rest;
    const int n_verts = std::max(0, CountBefore(t.data, &rest));
    // The list up to ";;", its commas dropped, split at ";": three numbers a
    // vertex. Every vertex takes at least six bytes ("0;0;0;").
    ListWalk nums(rest);
    {
      std::string scratch;
      float xyz[3];
      int k = 0;
      d.pos.reserve(std::min(static_cast<size_t>(n_verts), rest.size() / 6 + 1) * 3);
      while (static_cast<int>(d.pos.size() / 3) < n_verts && !nums.Done()) {
        xyz[k++] = nums.NextNumber(scratch);
        if (k < 3) continue;
        k = 0;
        float out[3];
        m.Apply(xyz[0], xyz[1], xyz[2], out);
        d.pos.push_back(out[0]);
        d.pos.push_back(out[1]);
        d.pos.push_back(out[2]);
      }
    }
    const int verts = static_cast<int>(d.pos.size() / 3);

    // Faces: "n;3;a,b,c;,4;a,b,c,d;;"
    std::string_view list;
    const int n_faces = std::max(0, CountBefore(nums.After(), &list));
    {
      // The list up to ";;", each ";," read as ";", split at ";": the odd
      // pieces hold the faces' index lists. A face takes at least eight
      // bytes ("3;0,0,0;") and gives at most six corners.
      ListWalk pieces(list);
      d.faces.reserve(std::min(static_cast<size_t>(n_faces), list.size() / 8 + 1) * 6);
      const char* end = pieces.TextEnd();
      int f = 0;
      for (size_t i = 0; f < n_faces && !pieces.Done(); ++i) {
        const char* p = pieces.Start();
        if (i > 0) {
          const char* q = p;
          while (q < end && IsBlankOrControl(*q)) ++q;
          if (q < end && *q == ',') p = q + 1;
        }
        if (i % 2 == 0) {
          pieces.EndPieceAt(pieces.PieceEnd(p));
          continue;
        }
        ++f;
        // The piece split at ",": the integer prefix of each part. Most
        // pieces are plain indices ("12,13,14;"), read at once; any other
        // is read part by part.
        int v[5];
        int n = 0;
        bool more = false;  // a sixth part
        const char* const piece = p;
        bool plain = false;
        for (;;) {
          uint64_t index = 0;
          const char* q = DigitRun(p, end, &index);
          if (q == p || q - p > 9 || q == end || (*q != ',' && *q != ';')) break;
          v[n++] = static_cast<int>(index);
          p = q;
          if (*p == ';') {
            plain = true;
            break;
          }
          if (n == 5) break;
          ++p;
        }
        if (plain) {
          pieces.EndPieceAt(p);
        } else {
          p = piece;
          n = 0;
          for (;;) {
            if (n == 5) {
              more = true;
              p = pieces.PieceEnd(p);
              break;
            }
            v[n++] = ReadIndexPart(&p, end);
            if (p == end || *p == ';') break;
            ++p;  // the next part, possibly empty
          }
          pieces.EndPieceAt(p);
        }
        if (more || (n != 3 && n != 4)) continue;  // other polygons add nothing
        bool ok = true;
        for (int k = 0; k < n; ++k) ok = ok && v[k] >= 0 && v[k] < verts;
        if (!ok) continue;  // a face naming a vertex the mesh does not have
        d.faces.push_back(v[0]);
        d.faces.push_back(v[1]);
        d.faces.push_back(v[2]);
        if (n == 4) {
          d.faces.push_back(v[2]);
          d.faces.push_back(v[3]);
          d.faces.push_back(v[0]);
        }
      }
    }

    return d;
  }

  // "n;a;b;,a;b;;": `width` numbers per vertex, for at most `verts` vertices,
  // each whole group handed to put(vertex, numbers).
  template <class Put>
  static void ReadPerVertex(const LoaderX::Template& t, int width, int verts, Put&& put) {
    std::string_view list;
    const int n = std::max(0, CountBefore(t.data, &list));
    // Whole groups only: a group cut short by the end of the list is not applied.
    const size_t groups_end = static_cast<size_t>(std::min(n, verts)) * static_cast<size_t>(width);
    ListWalk nums(list);
    std::string scratch;
    float group[3];
    size_t i = 0;
    while (i < groups_end && !nums.Done()) {
      group[i % width] = nums.NextNumber(scratch);
      ++i;
      if (i % width == 0) put(static_cast<int>(i / width) - 1, group);
    }
  }

  // The base surface of a mesh that one surface can hold: the vertices in
  // file order with their normals and coordinates, then the triangles, as
  // AddVertex, VertexNormal, VertexTexCoords and AddTriangle would give
  // them one by one.
  void BuildOne(const MeshData& d, const LoaderX::Template* normals, const LoaderX::Template* coords) {
    const int verts = static_cast<int>(d.pos.size() / 3);
    Surface* s = NewSurface();
    base_.assign(1, s);
    s->AddVertices(d.pos.data(), verts);
    if (normals != nullptr && verts > 0) {
      // Every vertex gets a normal, (0, 0, 0) when the list has none for it
      // (stored with z negated, as VertexNormal stores it).
      for (int v = 0; v < verts; ++v) s->vert_norm[static_cast<size_t>(v) * 3 + 2] = -0.0f;
      ReadPerVertex(*normals, 3, verts, [s](int v, const float* g) {
        float* n = &s->vert_norm[static_cast<size_t>(v) * 3];
        n[0] = g[0];
        n[1] = g[1];
        n[2] = -g[2];
      });
      s->reset_vbo |= Surface::kDirtyNormals;
    }
    if (coords != nullptr)
      ReadPerVertex(*coords, 2, verts, [s](int v, const float* g) {
        std::copy(g, g + 2, &s->vert_tex_coords0[static_cast<size_t>(v) * 2]);
      });
    if (verts > 0) s->reset_vbo |= Surface::kDirtyTexCoords;
    s->AddTriangles(d.faces.data(), static_cast<int>(d.faces.size() / 3));
    // Triangle i is triangle i of this surface: the places are listed only
    // when a material list needs them.
    tri_place_.clear();
    places_listed_ = false;
  }

  // The place of every base triangle.
  const std::vector<TriPlace>& Places() {
    if (!places_listed_) {
      Surface* s = base_[0];
      tri_place_.reserve(static_cast<size_t>(std::max(s->no_tris, 0)));
      for (int i = 0; i < s->no_tris; ++i) tri_place_.push_back({s, i});
      places_listed_ = true;
    }
    return tri_place_;
  }

  Surface* NewSurface() {
    Surface* s = mesh_->CreateSurface(nullptr);
    if (s != nullptr) unsmoothed_.insert(s);
    return s;
  }

  // The mesh's normals made from its triangles, as Mesh::UpdateNormals
  // makes them. Each surface's normals come from its own contents alone,
  // and a surface keeps its contents once the template that made it is
  // read, so making them again where they were made before changes
  // nothing: only the surfaces made since the last time are visited.
  void UpdateNormals() {
    if (static_cast<size_t>(std::max(mesh_->no_surfs, 0)) < mesh_->surf_list.size()) {
      // Surfaces past the count are not the mesh's to walk.
      mesh_->UpdateNormals();
    } else {
      for (Surface* s : unsmoothed_) s->UpdateNormals();
    }
    unsmoothed_.clear();
  }

  // The base surfaces of a mesh of more vertices than 16-bit corners
  // address: the triangles in file order go into several surfaces, each
  // holding the vertices its triangles use.
  void BuildBase(const MeshData& d) {
    const int verts = static_cast<int>(d.pos.size() / 3);
    base_.clear();
    tri_place_.clear();
    places_listed_ = true;
    std::vector<int> slot(static_cast<size_t>(verts), -1);
    std::vector<int> used;
    Surface* s = nullptr;
    for (size_t f = 0; f < d.faces.size(); f += 3) {
      int fresh = 0;
      if (s != nullptr)
        for (int k = 0; k < 3; ++k) fresh += slot[d.faces[f + k]] < 0 ? 1 : 0;
      if (s == nullptr || s->no_verts + fresh > Surface::kMaxVerts) {
        for (int v : used) slot[v] = -1;
        used.clear();
        s = NewSurface();
        base_.push_back(s);
      }
      int c[3];
      for (int k = 0; k < 3; ++k) {
        const int v = d.faces[f + k];
        if (slot[v] < 0) {
          slot[v] = AddFileVertex(s, d, v);
          used.push_back(v);
        }
        c[k] = slot[v];
      }
      tri_place_.push_back({s, s->AddTriangle(c[0], c[1], c[2]) - 1});
    }
  }

  static int AddFileVertex(Surface* s, const MeshData& d, int i) {
    const int v = s->AddVertex(d.pos[i * 3], d.pos[i * 3 + 1], d.pos[i * 3 + 2], 0, 0, 0);
    if (d.has_normals) s->VertexNormal(v, d.norm[i * 3], d.norm[i * 3 + 1], d.norm[i * 3 + 2]);
    s->VertexTexCoords(v, d.uv[i * 2], d.uv[i * 2 + 1], 0, 0);
    return v;
  }

  // The material list: triangles of material m move from the base into a
  // surface of their own, painted with the inline material m or the file's
  // material the list names.
  void ApplyMaterials(const LoaderX::Template& t) {
    std::vector<const LoaderX::Template*> lists = LoaderX::FindTemplates(t, "meshmateriallist");
    if (lists.empty()) return;
    Places();
    std::string blanks;
    const std::string_view text = Compact(lists[0]->data, blanks);
    const int n_materials = std::max(0, LoaderX::ToInt(Before(text, ";")));
    std::string_view rest = After(text, ";");
    const int n_entries = std::max(0, LoaderX::ToInt(Before(rest, ";")));
    rest = After(rest, ";");
    std::vector<std::string_view> entry_text = LoaderX::SplitString(Before(rest, ";;"), ',');
    std::vector<int> entries;
    for (size_t i = 0; i < entry_text.size() && i < static_cast<size_t>(n_entries); ++i)
      entries.push_back(LoaderX::ToInt(entry_text[i]));
    // Material entries past the triangles there are name nothing.
    if (entries.size() > tri_place_.size()) entries.resize(tri_place_.size());

    std::string_view names_text = After(rest, ";;");
    if (!names_text.empty()) names_text.remove_prefix(1);
    const std::string names_joined = Without(names_text, '{');
    std::vector<std::string_view> names = LoaderX::SplitString(names_joined, '}');

    std::vector<NamedBrush> inline_materials = ReadMaterials(LoaderX::FindTemplates(t, "material"));

    // The material numbers that get a surface: every number a named or
    // inline material can paint, then those past them that entries use. A
    // count far beyond both makes no run of empty unpainted surfaces.
    const int painted = static_cast<int>(std::min<size_t>(
        static_cast<size_t>(n_materials), std::max(names.size(), inline_materials.size())));
    // Triangles grouped by material once, in list order.
    std::vector<std::pair<int, int>> by_material;  // (material, triangle)
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] >= 0 && entries[i] < n_materials) by_material.push_back({entries[i], static_cast<int>(i)});
    std::sort(by_material.begin(), by_material.end());

    std::vector<char> moved(tri_place_.size(), 0);
    auto next_entry = by_material.begin();
    for (int m = 0; m < n_materials; ++m) {
      if (m >= painted) {
        if (next_entry == by_material.end()) break;
        m = next_entry->first;
      }
      std::vector<Surface*> made{NewSurface()};
      for (; next_entry != by_material.end() && next_entry->first == m; ++next_entry) {
        const int tri = next_entry->second;
        const TriPlace& p = tri_place_[tri];
        Surface* dst = made.back();
        if (dst->no_verts + 3 > Surface::kMaxVerts) made.push_back(dst = NewSurface());
        int c[3];
        for (int k = 0; k < 3; ++k) {
          const int v = p.surface->TriangleVertex(p.local, k);
          c[k] = dst->AddVertex(p.surface->VertexX(v), p.surface->VertexY(v), p.surface->VertexZ(v),
                                p.surface->VertexU(v, 0), p.surface->VertexV(v, 0), 0);
          dst->VertexNormal(c[k], p.surface->VertexNX(v), p.surface->VertexNY(v),
                            p.surface->VertexNZ(v));
        }
        dst->AddTriangle(c[0], c[1], c[2]);
        moved[tri] = 1;
      }
      Brush* paint = nullptr;
      if (!inline_materials.empty()) {
        if (m < static_cast<int>(inline_materials.size())) paint = inline_materials[m].brush;
      } else if (m < static_cast<int>(names.size())) {
        for (const NamedBrush& b : file_materials_)
          if (b.name == names[m]) paint = b.brush;  // the last match wins
      }
      if (paint != nullptr)
        for (Surface* s : made) s->PaintSurface(paint);
    }
    RemoveMoved(moved);
  }

  // Drops the moved triangles from the base surfaces in one order-keeping
  // pass each; a base surface left without triangles leaves the mesh.
  void RemoveMoved(const std::vector<char>& moved) {
    for (Surface* s : base_) {
      std::vector<char> gone(static_cast<size_t>(s->no_tris), 0);
      bool any = false;
      for (size_t i = 0; i < tri_place_.size(); ++i)
        if (moved[i] && tri_place_[i].surface == s) gone[tri_place_[i].local] = 1, any = true;
      if (any) {
        size_t w = 0;
        for (int t = 0; t < s->no_tris; ++t) {
          if (gone[t]) continue;
          for (int k = 0; k < 3; ++k) s->tris[w * 3 + k] = s->tris[static_cast<size_t>(t) * 3 + k];
          ++w;
        }
        s->no_tris = static_cast<int>(w);
        s->reset_vbo |= Surface::kDirtyTris;
      }
      if (any && s->no_tris == 0) {
        mesh_->surf_list.remove(s);
        unsmoothed_.erase(s);
        --mesh_->no_surfs;
        if (s->Release() == 0) Surface::Destroy(s);
      }
    }
  }

  Mesh* mesh_;
  const std::vector<NamedBrush>& file_materials_;
  std::vector<Surface*> base_;
  std::vector<TriPlace> tri_place_;
  bool places_listed_ = true;  // tri_place_ holds every base triangle
  // Surfaces made since the mesh's normals were last made.
  std::unordered_set<Surface*> unsmoothed_;
};

// Every frame enclosing each template, found in one walk.
void CollectFrames(const LoaderX::Template& t, std::vector<const LoaderX::Template*>& chain,
                   std::vector<std::pair<const LoaderX::Template*, std::vector<const LoaderX::Template*>>>& meshes) {
  const bool frame = t.type == "frame";
  if (frame) chain.push_back(&t);
  for (const LoaderX::Template& c : t.children) {
    if (c.type == "mesh") meshes.push_back({&c, chain});
    else CollectFrames(c, chain, meshes);
  }
  if (frame) chain.pop_back();
}

}  // namespace

// ---- Text steps -----------------------------------------------------------------

namespace {

// The next "{" or "}" at or after p, or end.
class BraceFinder {
 public:
  BraceFinder(const char* end) : end_(end) {}
  const char* Next(const char* p) {
    if (open_ < p) open_ = Find(p, '{');
    if (close_ < p) close_ = Find(p, '}');
    return std::min(open_, close_);
  }

 private:
  const char* Find(const char* p, char c) const {
    const void* hit = std::memchr(p, c, static_cast<size_t>(end_ - p));
    return hit == nullptr ? end_ : static_cast<const char*>(hit);
  }
  const char* end_;
  const char* open_ = nullptr;
  const char* close_ = nullptr;
};

}  // namespace

// One pass: control bytes vanish where they stand, so the blanks beside a
// brace are the run of blanks and control bytes next to it in the source;
// those before it are taken back from the output when the brace comes,
// those after it are skipped until the next other byte.
std::string LoaderX::PrepareText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool after_brace = false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32) continue;
    if (c == '{' || c == '}') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out.push_back(c);
      after_brace = true;
    } else if (c != ' ' || !after_brace) {
      out.push_back(c);
      after_brace = false;
    }
  }
  return out;
}

namespace {

std::string PreparedBody(std::string_view body) { return LoaderX::PrepareText(TrimView(body)); }

}  // namespace

long LoaderX::FindBlockEnd(std::string_view text) {
  long depth = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return static_cast<long>(i);
  }
  return -1;
}

long LoaderX::FirstLetter(std::string_view text) {
  const char* s = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Eight bytes at a time past the numbers and separators.
    while (i + 8 <= n && AnyLetter(Load8(s + i)) == 0) i += 8;
    for (const size_t stop = std::min(n, i + 8); i < stop; ++i) {
      const char c = s[i];
      if (!IsLetter(c)) continue;
      if (c == 'e' || c == 'E') {
        // 1.5e-3: the exponent mark belongs to the number. Its neighbours are
        // those of the prepared text, past any control bytes.
        size_t before = i, after = i + 1;
        while (before > 0 && static_cast<unsigned char>(s[before - 1]) < 32) --before;
        while (after < n && static_cast<unsigned char>(s[after]) < 32) ++after;
        if (before > 0 && (IsDigit(s[before - 1]) || s[before - 1] == '.') && after < n &&
            (IsDigit(s[after]) || s[after] == '+' || s[after] == '-'))
          continue;
      }
      return static_cast<long>(i);
    }
  }
  return -1;
}

std::vector<std::string_view> LoaderX::SplitString(std::string_view text, char delimiter) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == delimiter) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

double LoaderX::ToDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0.0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: atof gives +-HUGE_VAL or 0.
    const bool neg = i < text.size() && text[i] == '-';
    std::string_view digits = text.substr(i + (neg ? 1 : 0));
    const bool tiny = digits.find_first_of("eE") != std::string_view::npos &&
                      digits.substr(digits.find_first_of("eE") + 1).find('-') == 0;
    return tiny ? 0.0 : (neg ? -HUGE_VAL : HUGE_VAL);
  }
  return r.ec == std::errc() ? v : 0.0;
}

int LoaderX::ToInt(std::string_view text) {
  int v;
  ScanInt(text.data(), text.data() + text.size(), &v);
  return v;
}

// ---- Template tree ----------------------------------------------------------------

namespace {

// Every brace pair of the text, found in one pass: the position of each "{"
// (in order) and of the "}" that closes it, or -1 when none does.
struct BlockEnds {
  const char* base;
  std::vector<std::pair<size_t, long>> pairs;

  explicit BlockEnds(std::string_view text) : base(text.data()) {
    std::vector<size_t> open;
    const char* end = text.data() + text.size();
    BraceFinder braces(end);
    for (const char* p = braces.Next(text.data()); p < end; p = braces.Next(p + 1)) {
      const size_t i = static_cast<size_t>(p - text.data());
      if (*p == '{') {
        open.push_back(pairs.size());
        pairs.push_back({i, -1});
      } else if (!open.empty()) {
        pairs[open.back()].second = static_cast<long>(i);
        open.pop_back();
      }
    }
  }
  // The closing position, absolute, of the "{" at `at`.
  long CloseOf(const char* at) const {
    const size_t pos = static_cast<size_t>(at - base);
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(pos, -2L));
    return it != pairs.end() && it->first == pos ? it->second : -1;
  }
};

bool ParseLevel(std::string_view text, const BlockEnds& ends, std::vector<LoaderX::Template>& out,
                int depth) {
  if (depth > LoaderX::kMaxDepth) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t brace = text.find('{', pos);
    if (brace == std::string_view::npos) break;
    LoaderX::Template t;
    // The header as the prepared text holds it (a header split over lines
    // reads as one joined word).
    std::string_view header = text.substr(pos, brace - pos);
    std::string prepared_header;
    if (std::any_of(header.begin(), header.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32 || c == '}'; }))
      header = prepared_header = LoaderX::PrepareText(header);
    header = TrimView(header);
    {
      size_t sp = header.find(' ');
      t.type = Lower(header.substr(0, sp));
      if (sp != std::string_view::npos) {
        std::string_view second = TrimView(header.substr(sp + 1));
        t.name = std::string(second.substr(0, second.find(' ')));
      }
    }
    // The body runs to the matching "}" (within this text), else to its end.
    const long close_abs = ends.CloseOf(text.data() + brace);
    const long text_start = static_cast<long>(text.data() - ends.base);
    const long close = close_abs < 0 || close_abs >= text_start + static_cast<long>(text.size())
                           ? -1
                           : close_abs - text_start;
    std::string_view body = close < 0 ? text.substr(brace + 1)
                                      : text.substr(brace + 1, static_cast<size_t>(close) - brace - 1);
    pos = close < 0 ? text.size() : static_cast<size_t>(close) + 1;

    if (t.type == "frame" || t.type == "mesh") {
      const long first = LoaderX::FirstLetter(body);
      t.data = first < 0 ? body : body.substr(0, static_cast<size_t>(first));
      if (first >= 0 &&
          !ParseLevel(body.substr(static_cast<size_t>(first)), ends, t.children, depth + 1))
        return false;
    } else if (t.type == "meshmateriallist") {
      t.data = body;
      const long first = LoaderX::FirstLetter(body);
      if (first >= 0 &&
          !ParseLevel(body.substr(static_cast<size_t>(first)), ends, t.children, depth + 1))
        return false;
    } else {
      t.data = body;
    }
    out.push_back(std::move(t));
  }
  return true;
}

void Find(const LoaderX::Template& t, std::string_view type, bool is_start,
          std::vector<const LoaderX::Template*>& out) {
  if (t.type == type) out.push_back(&t);
  if (!is_start && t.type == "mesh" && type != "mesh") return;
  for (const LoaderX::Template& c : t.children) Find(c, type, false, out);
}

}  // namespace

bool LoaderX::ParseTemplates(std::string_view text, Template& root) {
  root.type.clear();
  root.name.clear();
  root.data = std::string_view();
  root.children.clear();
  const std::string_view trimmed = TrimView(text);
  const BlockEnds ends(trimmed);
  return ParseLevel(trimmed, ends, root.children, 1);
}

std::vector<const LoaderX::Template*> LoaderX::FindTemplates(const Template& t, std::string_view type) {
  std::vector<const Template*> out;
  Find(t, type, true, out);
  return out;
}

// ---- Loading -----------------------------------------------------------------------

Mesh* LoaderX::LoadX(const std::string& file, Entity* parent) {
  File* f = File::ReadResourceFile(file);
  if (f == nullptr) return nullptr;
  const int size = f->FileSize();
  // The bytes as read (the buffer is not cleared first: only what was read
  // is looked at).
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(std::max(size, 0))]);
  const int got = size > 0 ? f->Read(buffer.get(), 1, size) : 0;
  f->CloseFile();
  const std::string_view bytes(buffer.get(), static_cast<size_t>(std::max(got, 0)));

  if (bytes.size() < 16 || bytes.compare(0, 4, "xof ") != 0) {
    LogError("Error: Not a DirectX file: " + file);
    return nullptr;
  }
  const std::string version(bytes.substr(4, 4)), form(bytes.substr(8, 4));
  if (form != "txt ") {
    LogError("Error: DirectX file form '" + form + "' is not read, only 'txt ': " + file);
    return nullptr;
  }
  if (version != "0302" && version != "0303") {
    LogError("Error: DirectX file version '" + version + "' is not read: " + file);
    return nullptr;
  }

  // Comment lines and blanks up to the first template.
  size_t pos = 16;
  while (pos < bytes.size()) {
    const signed char c = static_cast<signed char>(bytes[pos]);
    if (c >= '!' && c != '/' && c != '#') break;
    if (c == '/' || c == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
    } else {
      ++pos;
    }
  }
  // The templates are read straight from the bytes: every step reads them
  // as the prepared text would hold them.
  const std::string_view text = bytes.substr(pos);
  Template root;
  if (!ParseTemplates(text, root)) {
    LogError("Error: DirectX templates nested too deeply: " + file);
    return nullptr;
  }

  Mesh* mesh = Mesh::CreateMesh(parent);
  std::vector<NamedBrush> file_materials = ReadMaterials(FindTemplates(root, "material"));
  MeshReader reader(mesh, file_materials);

  std::vector<const Template*> frames = FindTemplates(root, "frame");
  if (frames.empty()) {
    // No frame: the meshes in file order, mesh k placed by matrix k when the
    // file has one, else by the last matrix used.
    std::vector<const Template*> matrices = FindTemplates(root, "frametransformmatrix");
    std::vector<const Template*> meshes = FindTemplates(root, "mesh");
    Mat4 m;
    for (size_t k = 0; k < meshes.size(); ++k) {
      if (k < matrices.size()) m = MatrixOf(*matrices[k]);
      reader.Read(*meshes[k], m);
    }
    return mesh;
  }

  // Each mesh once, placed by the matrices of every frame around it that is
  // not a World frame, innermost first; a mesh only under World frames, or
  // under none, is not read.
  std::vector<const Template*> chain;
  std::vector<std::pair<const Template*, std::vector<const Template*>>> meshes;
  CollectFrames(root, chain, meshes);
  for (const auto& [t, enclosing] : meshes) {
    Mat4 m;
    bool placed = false;
    for (auto it = enclosing.rbegin(); it != enclosing.rend(); ++it) {
      if (Lower((*it)->name) == "world") continue;
      placed = true;
      if (const Template* own = OwnMatrix(**it)) m = m.Times(MatrixOf(*own));
    }
    if (placed) reader.Read(*t, m);
  }
  return mesh;
}
