// LoaderX: DirectX text models into one engine mesh.
#include "engine/formats/loader_x.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "engine/core/brush.h"
#include "engine/core/file.h"
#include "engine/core/log.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/model_readers.h"
#include "engine/geometry/surface.h"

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

// The text with every blank removed (a template's numbers never need them):
// the text itself when it has none, else a copy without them in `scratch`.
std::string_view NoBlanks(std::string_view s, std::string& scratch) {
  const char* p = static_cast<const char*>(std::memchr(s.data(), ' ', s.size()));
  if (p == nullptr) return s;
  scratch.assign(s.data(), static_cast<size_t>(p - s.data()));
  const char* end = s.data() + s.size();
  while (p < end) {
    const char* next = static_cast<const char*>(std::memchr(p + 1, ' ', static_cast<size_t>(end - p - 1)));
    if (next == nullptr) next = end;
    scratch.append(p + 1, static_cast<size_t>(next - p - 1));
    p = next;
  }
  return scratch;
}

// Walks the pieces of a text between one delimiter, the last piece included,
// as SplitString would list them, without making the list.
class Pieces {
 public:
  Pieces(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}
  bool Next(std::string_view* piece) {
    if (done_) return false;
    const size_t end = text_.find(delimiter_, pos_);
    if (end == std::string_view::npos) {
      *piece = text_.substr(pos_);
      done_ = true;
    } else {
      *piece = text_.substr(pos_, end - pos_);
      pos_ = end + 1;
    }
    return true;
  }

 private:
  std::string_view text_;
  char delimiter_;
  size_t pos_ = 0;
  bool done_ = false;
};

// Plain decimals ("-12.375", at most 15 digits, no exponent) converted
// exactly: the digits as an integer divided by a power of ten, both exact in
// a double, so the one division rounds as strtod does. Commas are skipped, as
// the lists drop them. False for anything else.
bool FastDecimal(std::string_view s, double* out) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  while (i < s.size() && s[i] == ',') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  uint64_t mant = 0;
  int digits = 0, frac = 0;
  bool dot = false, any = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (digits == 0 && c == '0' && !dot) {
        any = true;
        continue;  // leading zeros
      }
      if (++digits > 15) return false;
      mant = mant * 10 + static_cast<uint64_t>(c - '0');
      frac += dot;
      any = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if (c == ',') {
      continue;
    } else {
      break;
    }
  }
  if (i < s.size() || !any) return false;  // trailing text, an exponent, or no digits
  const double v = static_cast<double>(mant) / kPow10[frac];
  *out = neg ? -v : v;
  return true;
}

// A number piece of a list whose commas the format drops.
float ListNumber(std::string_view piece, std::string& scratch) {
  double v;
  if (FastDecimal(piece, &v)) return static_cast<float>(v);
  if (piece.find(',') != std::string_view::npos) {
    scratch.clear();
    for (char c : piece)
      if (c != ',') scratch.push_back(c);
    piece = scratch;
  }
  return static_cast<float>(LoaderX::ToDouble(piece));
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
  std::string_view text = NoBlanks(ftm.data, scratch);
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
    const std::string text(t->data);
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
    BuildBase(d);
    if (!d.has_normals) mesh_->UpdateNormals();
    ApplyMaterials(t);
  }

 private:
  static MeshData Parse(const LoaderX::Template& t, const Mat4& m) {
    MeshData d;
    std::string blanks;
    const std::string_view text = NoBlanks(TrimView(t.data), blanks);
    std::string_view rest = text;

    // Vertices: "n;x;y;z;,x;y;z;;"
    const int n_verts = std::max(0, LoaderX::ToInt(Before(rest, ";")));
    rest = After(rest, ";");
    {
      // The list up to ";;", its commas dropped, split at ";": three numbers a vertex.
      Pieces nums(Before(rest, ";;"), ';');
      std::string scratch;
      std::string_view piece;
      float xyz[3];
      int k = 0;
      d.pos.reserve(static_cast<size_t>(std::min(n_verts, 1 << 24)) * 3);
      while (static_cast<int>(d.pos.size() / 3) < n_verts && nums.Next(&piece)) {
        xyz[k++] = ListNumber(piece, scratch);
        if (k < 3) continue;
        k = 0;
        float out[3];
        m.Apply(xyz[0], xyz[1], xyz[2], out);
        d.pos.insert(d.pos.end(), out, out + 3);
      }
    }
    const int verts = static_cast<int>(d.pos.size() / 3);
    d.norm.assign(d.pos.size(), 0.0f);
    d.uv.assign(static_cast<size_t>(verts) * 2, 0.0f);

    // Faces: "n;3;a,b,c;,4;a,b,c,d;;"
    rest = After(rest, ";;");
    const int n_faces = std::max(0, LoaderX::ToInt(Before(rest, ";")));
    {
      // The list up to ";;", each ";," read as ";", split at ";": the odd
      // pieces hold the faces' index lists.
      Pieces pieces(Before(After(rest, ";"), ";;"), ';');
      std::string_view piece;
      int f = 0;
      for (size_t i = 0; f < n_faces && pieces.Next(&piece); ++i) {
        if (i > 0 && !piece.empty() && piece[0] == ',') piece.remove_prefix(1);
        if (i % 2 == 0) continue;
        ++f;
        int v[5];
        int n = 0;
        Pieces idx(piece, ',');
        std::string_view one;
        while (n < 5 && idx.Next(&one)) v[n++] = LoaderX::ToInt(one);
        if (idx.Next(&one) || (n != 3 && n != 4)) continue;  // other polygons add nothing
        bool ok = true;
        for (int k = 0; k < n; ++k) ok = ok && v[k] >= 0 && v[k] < verts;
        if (!ok) continue;  // a face naming a vertex the mesh does not have
        d.faces.insert(d.faces.end(), {v[0], v[1], v[2]});
        if (n == 4) d.faces.insert(d.faces.end(), {v[2], v[3], v[0]});
      }
    }

    // Normals of the first MeshNormals template, by vertex number.
    std::vector<const LoaderX::Template*> normals = LoaderX::FindTemplates(t, "meshnormals");
    if (!normals.empty()) {
      d.has_normals = true;
      ReadPerVertex(*normals[0], 3, verts, &d.norm);
    }
    std::vector<const LoaderX::Template*> coords = LoaderX::FindTemplates(t, "meshtexturecoords");
    if (!coords.empty()) ReadPerVertex(*coords[0], 2, verts, &d.uv);
    return d;
  }

  // "n;a;b;,a;b;;" into `width` floats per vertex, for at most `verts` vertices.
  static void ReadPerVertex(const LoaderX::Template& t, int width, int verts, std::vector<float>* out) {
    std::string blanks;
    const std::string_view text = NoBlanks(TrimView(t.data), blanks);
    const int n = std::max(0, LoaderX::ToInt(Before(text, ";")));
    // Whole groups only: a group cut short by the end of the list is not applied.
    const size_t groups_end = static_cast<size_t>(std::min(n, verts)) * static_cast<size_t>(width);
    Pieces nums(Before(After(text, ";"), ";;"), ';');
    std::string scratch;
    std::string_view piece;
    float group[3];
    size_t i = 0;
    while (i < groups_end && nums.Next(&piece)) {
      group[i % width] = ListNumber(piece, scratch);
      ++i;
      if (i % width == 0)
        for (int k = 0; k < width; ++k) (*out)[i - width + k] = group[k];
    }
  }

  Surface* NewSurface() {
    Surface* s = mesh_->CreateSurface(nullptr);
    return s;
  }

  // The base surface: every vertex in file order, then the triangles. A mesh
  // of more vertices than 16-bit corners address goes into several surfaces
  // holding the vertices their triangles use.
  void BuildBase(const MeshData& d) {
    const int verts = static_cast<int>(d.pos.size() / 3);
    base_.clear();
    tri_place_.clear();
    if (verts <= Surface::kMaxVerts) {
      Surface* s = NewSurface();
      base_.push_back(s);
      for (int i = 0; i < verts; ++i) AddFileVertex(s, d, i);
      for (size_t f = 0; f < d.faces.size(); f += 3) {
        // AddTriangle answers the new triangle count.
        const int local = s->AddTriangle(d.faces[f], d.faces[f + 1], d.faces[f + 2]) - 1;
        tri_place_.push_back({s, local});
      }
      return;
    }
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
    std::string blanks;
    const std::string_view text = NoBlanks(TrimView(lists[0]->data), blanks);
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

    // Triangles grouped by material once, in list order.
    std::vector<std::vector<int>> by_material(static_cast<size_t>(n_materials));
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] >= 0 && entries[i] < n_materials) by_material[entries[i]].push_back(static_cast<int>(i));

    std::vector<char> moved(tri_place_.size(), 0);
    for (int m = 0; m < n_materials; ++m) {
      std::vector<Surface*> made{NewSurface()};
      for (int tri : by_material[m]) {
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
        --mesh_->no_surfs;
        if (s->Release() == 0) delete s;
      }
    }
  }

  Mesh* mesh_;
  const std::vector<NamedBrush>& file_materials_;
  std::vector<Surface*> base_;
  std::vector<TriPlace> tri_place_;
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

// PrepareText over a text of our own, without a second buffer.
void PrepareInPlace(std::string& s) {
  // Control bytes go where they stand, so blanks on either side of one join
  // into one run.
  char* w = s.data();
  for (char c : s) {
    *w = c;
    w += static_cast<unsigned char>(c) > 31;
  }
  s.resize(static_cast<size_t>(w - s.data()));

  // Then each run of blanks beside a brace. Braces are few: find them with
  // memchr and move the text between them down.
  char* data = s.data();
  const char* end = data + s.size();
  BraceFinder braces(end);
  const char* r = data;
  w = data;
  while (r < end) {
    const char* b = braces.Next(r);
    const char* keep_end = b;
    if (b < end)
      while (keep_end > r && keep_end[-1] == ' ') --keep_end;
    std::memmove(w, r, static_cast<size_t>(keep_end - r));
    w += keep_end - r;
    if (b == end) break;
    *w++ = *b;
    r = b + 1;
    while (r < end && *r == ' ') ++r;
  }
  s.resize(static_cast<size_t>(w - data));
}

}  // namespace

std::string LoaderX::PrepareText(std::string_view text) {
  std::string out(text);
  PrepareInPlace(out);
  return out;
}

long LoaderX::FindBlockEnd(std::string_view text) {
  long depth = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return static_cast<long>(i);
  }
  return -1;
}

long LoaderX::FirstLetter(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsLetter(c)) continue;
    // 1.5e-3: the exponent mark belongs to the number.
    if ((c == 'e' || c == 'E') && i > 0 && (IsDigit(text[i - 1]) || text[i - 1] == '.') &&
        i + 1 < text.size() && (IsDigit(text[i + 1]) || text[i + 1] == '+' || text[i + 1] == '-'))
      continue;
    return static_cast<long>(i);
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
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return neg ? INT_MIN : INT_MAX;  // atoi's range
  }
  return static_cast<int>(std::clamp<long long>(neg ? -v : v, INT_MIN, INT_MAX));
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
    std::string_view header = TrimView(text.substr(pos, brace - pos));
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
  std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
  const int got = size > 0 ? f->Read(bytes.data(), 1, size) : 0;
  f->CloseFile();
  bytes.resize(static_cast<size_t>(std::max(got, 0)));

  if (bytes.size() < 16 || bytes.compare(0, 4, "xof ") != 0) {
    LogError("Error: Not a DirectX file: " + file);
    return nullptr;
  }
  const std::string version = bytes.substr(4, 4), form = bytes.substr(8, 4);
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
  std::string text = std::move(bytes);
  text.erase(0, std::min(pos, text.size()));
  PrepareInPlace(text);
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
