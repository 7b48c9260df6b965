#include "wrapper/readers/md2_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/runtime.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/loader_options.h"

namespace quarvel {

namespace {

constexpr std::int64_t kHeaderSize = 68;
constexpr std::int64_t kFrameHead = 40;  // scale, translate, name
constexpr std::int64_t kSkinName = 64;
constexpr std::int64_t kTexPair = 4;
constexpr std::int64_t kTriangle = 12;

// The fifteen header numbers after ident and version, in file order.
struct Header {
  std::int32_t skinwidth = 0, skinheight = 0, framesize = 0, num_skins = 0, num_vertices = 0,
               num_st = 0, num_tris = 0, num_glcmds = 0, num_frames = 0, offset_skins = 0,
               offset_st = 0, offset_tris = 0, offset_frames = 0, offset_glcmds = 0, offset_end = 0;
};

// A file whose content contradicts itself: the load fails with the file line.
struct Damaged {};

int U16At(const std::uint8_t* b) { return b[0] | (b[1] << 8); }
std::int16_t I16At(const std::uint8_t* b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16At(b))); }
float FloatAt(const std::uint8_t* b) {
  const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                             (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Whether count records of `record` bytes at offset lie inside `size`
// bytes (64-bit sums; negative offsets and counts never fit).
bool SectionFits(std::int64_t offset, std::int64_t count, std::int64_t record, std::int64_t size) {
  if (offset < 0 || count < 0 || offset > size) return false;
  return count == 0 || count <= (size - offset) / record;
}

// A frame name: the text before its zero padding, without the blanks and
// control characters at either end.
std::string FrameName(const std::uint8_t* bytes) {
  std::size_t n = 0;
  while (n < 16 && bytes[n] != 0) ++n;
  std::size_t first = 0;
  while (first < n && bytes[first] <= 32) ++first;
  while (n > first && bytes[n - 1] <= 32) --n;
  return std::string(reinterpret_cast<const char*>(bytes) + first, n - first);
}

// A table normal turned from the file's axes by the axis matrix. A normal
// takes the inverse transpose of the matrix's 3x3 part (a direction takes
// no translation), so it stays across its face when the matrix stretches
// one axis more than another; for a turn or an even scale that is the
// matrix itself. With a0, a1, a2 the images of the three axes, the
// cofactor matrix sends n to n.x (a1 x a2) + n.y (a2 x a0) + n.z (a0 x a1):
// the inverse transpose times the determinant, whose sign is taken back so
// that a mirroring matrix keeps normals outward. The result is made unit
// length again unless it already is; a matrix that flattens space leaves
// the normal as the table gives it.
void TurnNormal(const TMatrix& axes, float& x, float& y, float& z) {
  float a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (auto& column : a) axes.TransformVec(column[0], column[1], column[2], 0);
  const auto cross = [](const float* u, const float* v, float* out) {
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
  };
  float c[3][3];
  cross(a[1], a[2], c[0]);
  cross(a[2], a[0], c[1]);
  cross(a[0], a[1], c[2]);
  const float det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
  const float sign = det < 0.0f ? -1.0f : 1.0f;
  float t[3];
  for (int i = 0; i < 3; ++i) t[i] = sign * (x * c[0][i] + y * c[1][i] + z * c[2][i]);
  const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (!(len > 1e-12f) || !std::isfinite(len) || !(std::fabs(det) > 1e-30f)) return;
  // A normal that came out of unit length is kept as it came.
  const float scale = std::fabs(len - 1.0f) > 1e-6f ? 1.0f / len : 1.0f;
  x = t[0] * scale;
  y = t[1] * scale;
  z = t[2] * scale;
}

class Reader {
 public:
  Reader(toolkit::Stream& in, long long base, std::int64_t size)
      : in_(in), base_(base), size_(size) {}

  // Reads the fifteen numbers after ident and version; traces twelve of them.
  void ReadHeader() {
    Header& h = h_;
    std::int32_t* fields[] = {&h.skinwidth,    &h.skinheight,  &h.framesize,     &h.num_skins,
                              &h.num_vertices, &h.num_st,      &h.num_tris,      &h.num_glcmds,
                              &h.num_frames,   &h.offset_skins, &h.offset_st,    &h.offset_tris,
                              &h.offset_frames, &h.offset_glcmds, &h.offset_end};
    for (std::int32_t* f : fields) *f = in_.ReadInt();
    if (log_md2 == 0) return;
    const std::pair<const char*, std::int32_t> lines[] = {
        {"skinwidth", h.skinwidth},     {"skinheight", h.skinheight},   {"framesize", h.framesize},
        {"num_skins", h.num_skins},     {"num_vertices", h.num_vertices}, {"num_st", h.num_st},
        {"num_tris", h.num_tris},       {"num_frames", h.num_frames},   {"offset_skins", h.offset_skins},
        {"offset_st", h.offset_st},     {"offset_tris", h.offset_tris}, {"offset_frames", h.offset_frames}};
    for (const auto& [label, value] : lines) toolkit::DebugLog(" " + std::string(label) + ": " + std::to_string(value));
  }

  // Checks the counts and that every section lies in the stream, then reads
  // the sections and checks every number they give.
  void ReadSections() {
    const Header& h = h_;
    if (h.num_skins < 0 || h.num_vertices < 0 || h.num_st < 0 || h.num_tris < 0 || h.num_frames < 0)
      throw Damaged{};
    if (h.skinwidth <= 0 || h.skinheight <= 0) throw Damaged{};
    if (h.num_vertices > TMD2::kMaxVertices) throw Damaged{};
    // Without a frame the surface would count vertices it has no position for.
    if (h.num_frames == 0) throw Damaged{};
    frame_bytes_ = kFrameHead + 4 * std::int64_t{h.num_vertices};
    if (!SectionFits(h.offset_skins, h.num_skins, kSkinName, size_) ||
        !SectionFits(h.offset_st, h.num_st, kTexPair, size_) ||
        !SectionFits(h.offset_tris, h.num_tris, kTriangle, size_) ||
        !SectionFits(h.offset_frames, h.num_frames, frame_bytes_, size_))
      throw Damaged{};
    // The surface's arrays are counted in 32 bits.
    if (std::int64_t{h.num_frames} * h.num_vertices * 3 > std::numeric_limits<std::int32_t>::max())
      throw Damaged{};

    // Skin names: read, and used by nothing.
    in_.Seek(base_ + h.offset_skins);
    std::vector<std::string> skins;
    for (std::int32_t i = 0; i < h.num_skins; ++i) skins.push_back(in_.ReadString(kSkinName));

    const std::vector<std::uint8_t> st = Bytes(h.offset_st, std::int64_t{h.num_st} * kTexPair);
    tex_.resize(static_cast<std::size_t>(h.num_st));
    const float w = static_cast<float>(h.skinwidth), ht = static_cast<float>(h.skinheight);
    for (std::size_t i = 0; i < tex_.size(); ++i) {
      tex_[i].u = static_cast<float>(I16At(&st[i * 4])) / w;
      tex_[i].v = static_cast<float>(I16At(&st[i * 4 + 2])) / ht;
    }

    const std::vector<std::uint8_t> tris = Bytes(h.offset_tris, std::int64_t{h.num_tris} * kTriangle);
    tris_.resize(static_cast<std::size_t>(h.num_tris));
    for (std::size_t t = 0; t < tris_.size(); ++t) {
      const std::uint8_t* p = &tris[t * 12];
      TMD2Triangle& r = tris_[t];
      std::uint16_t* fields[] = {&r.v0, &r.v1, &r.v2, &r.t0, &r.t1, &r.t2};
      for (int k = 0; k < 6; ++k) *fields[k] = static_cast<std::uint16_t>(U16At(p + 2 * k));
      for (int k = 0; k < 3; ++k) {
        if (*fields[k] >= h.num_vertices) throw Damaged{};
        if (*fields[3 + k] >= h.num_st) throw Damaged{};
      }
    }

    frames_ = Bytes(h.offset_frames, std::int64_t{h.num_frames} * frame_bytes_);
    for (std::int64_t f = 0; f < h.num_frames; ++f) {
      const std::uint8_t* v = &frames_[static_cast<std::size_t>(f * frame_bytes_ + kFrameHead)];
      for (std::int32_t j = 0; j < h.num_vertices; ++j)
        if (v[4 * j + 3] >= kMD2Normals) throw Damaged{};
    }
  }

  // Builds the mesh from the checked sections.
  Ref<TMesh> Build(const Ref<TEntity>& parent) {
    const Header& h = h_;
    const std::int32_t V = h.num_vertices, F = h.num_frames;
    Ref<TMesh> m = TMesh::NewMesh();
    if (m == nullptr || m->no_surfs == nullptr) throw Damaged{};
    made_ = m;
    m->SetString(m->class_name, "Mesh");
    m->AddParent(parent);
    m->EntityListAdd(TEntity::entity_list(), nullptr);

    Ref<TSurface> s = m->CreateSurface(nullptr);
    Ref<TSurface> a = m->NewSurface();
    if (s == nullptr || s->no_verts == nullptr || a == nullptr || a->no_verts == nullptr) throw Damaged{};
    m->MeshListAdd(m->anim_surf_list, a);
    *s->no_verts = V;
    *s->vert_array_size = std::max(V, 1);
    s->vert_tex_coords0 = s->SurfaceFloatArrayResize(qv::Surface::vert_tex_coords0, V * 2);
    s->vert_tex_coords1 = s->SurfaceFloatArrayResize(qv::Surface::vert_tex_coords1, V * 2);
    s->vert_col = s->SurfaceFloatArrayResize(qv::Surface::vert_col, V * 4);
    *a->no_verts = V;
    *a->vert_array_size = std::max(V, 1);
    a->vert_coords = a->SurfaceFloatArrayResize(qv::Surface::vert_coords, V * 3);

    // Corners in reverse file order; each corner's vertex takes its texture
    // pair (the last triangle to name a vertex wins).
    for (const TMD2Triangle& t : tris_) {
      s->AddTriangle(t.v2, t.v1, t.v0);
      s->VertexTexCoords(t.v0, tex_[t.t0].u, tex_[t.t0].v, 0.0f, 0);
      s->VertexTexCoords(t.v1, tex_[t.t1].u, tex_[t.t1].v, 0.0f, 0);
      s->VertexTexCoords(t.v2, tex_[t.t2].u, tex_[t.t2].v, 0.0f, 0);
    }

    // Every frame's vertices, one after the other: positions through the
    // axis matrix, normals from the table turned by the same matrix (else a
    // figure stood upright would be lit as if still lying along the file's
    // axes); both stored with z negated. Key frame f after frame f.
    const std::size_t per_frame = static_cast<std::size_t>(V) * 3;
    s->vert_coords = s->SurfaceFloatArrayResize(qv::Surface::vert_coords, F * V * 3);
    s->vert_norm = s->SurfaceFloatArrayResize(qv::Surface::vert_norm, F * V * 3);
    a->vert_weight4 = a->SurfaceFloatArrayResize(qv::Surface::vert_weight4, F);
    if ((per_frame > 0 && (s->vert_coords == nullptr || s->vert_norm == nullptr)) || a->vert_weight4 == nullptr)
      throw Damaged{};
    const Ref<TMatrix>& axes = loader_matrix();
    TMD2Frame frame;
    frame.verts.resize(static_cast<std::size_t>(V));
    for (std::int32_t f = 0; f < F; ++f) {
      const std::uint8_t* p = &frames_[static_cast<std::size_t>(f * frame_bytes_)];
      frame.sx = FloatAt(p);
      frame.sy = FloatAt(p + 4);
      frame.sz = FloatAt(p + 8);
      frame.tx = FloatAt(p + 12);
      frame.ty = FloatAt(p + 16);
      frame.tz = FloatAt(p + 20);
      frame.name = FrameName(p + 24);
      if (f == 0) m->SetString(m->name, frame.name);
      if (log_md2 != 0) {
        toolkit::DebugLog(" frames[" + std::to_string(f) + "].name: " + frame.name);
        toolkit::DebugLog(" scale: " + Text(frame.sx) + ", " + Text(frame.sy) + ", " + Text(frame.sz));
        toolkit::DebugLog(" trans: " + Text(frame.tx) + ", " + Text(frame.ty) + ", " + Text(frame.tz));
      }
      float* pos = s->vert_coords + static_cast<std::size_t>(f) * per_frame;
      float* nor = s->vert_norm + static_cast<std::size_t>(f) * per_frame;
      const std::uint8_t* b = p + kFrameHead;
      for (std::size_t j = 0; j < frame.verts.size(); ++j, b += 4, pos += 3, nor += 3) {
        TMD2Vertex& v = frame.verts[j];
        v.x = static_cast<float>(b[0]) * frame.sx + frame.tx;
        v.y = static_cast<float>(b[1]) * frame.sy + frame.ty;
        v.z = static_cast<float>(b[2]) * frame.sz + frame.tz;
        v.normalindex = b[3];
        if (axes != nullptr) axes->TransformVec(v.x, v.y, v.z, 1);
        pos[0] = v.x;
        pos[1] = v.y;
        pos[2] = -v.z;
        const float* n = &md2_normals[static_cast<std::size_t>(v.normalindex) * 3];
        float nx = n[0], ny = n[1], nz = n[2];
        if (axes != nullptr) TurnNormal(*axes, nx, ny, nz);
        nor[0] = nx;
        nor[1] = ny;
        nor[2] = -nz;
      }
      a->vert_weight4[f] = static_cast<float>(f);
    }
    *s->reset_vbo = -1;  // every array is new

    if (F > 1) *m->anim = 2;
    m->anim_seqs_first[0] = 0;
    m->anim_seqs_last[0] = F - 1;
    *m->no_surfs = -1;
    // Its bounds will hold nothing: it is culled by where its frames reach.
    if (Mesh* engine = m->mesh()) qvMeshKeepFrameBox(engine);
    made_.reset();
    return m;
  }

  // Frees the mesh a failed build began.
  void Undo() {
    if (made_ != nullptr) made_->FreeEntity();
    made_.reset();
  }

 private:
  static std::string Text(float value) { return toolkit::FloatToString(value); }

  // count bytes at offset from the model's start (checked to lie in the stream).
  std::vector<std::uint8_t> Bytes(std::int64_t offset, std::int64_t count) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
    in_.Seek(base_ + offset);
    if (count > 0) in_.ReadBytes(out.data(), out.size());
    return out;
  }

  toolkit::Stream& in_;
  long long base_;
  std::int64_t size_;
  Header h_;
  std::int64_t frame_bytes_ = 0;
  std::vector<TMD2TexCoords> tex_;
  std::vector<TMD2Triangle> tris_;
  std::vector<std::uint8_t> frames_;
  Ref<TMesh> made_;
};

}  // namespace

Ref<TMesh> TMD2::LoadMD2(const std::string& url, const Ref<TEntity>& parent) {
  toolkit::StreamPtr stream = toolkit::ReadFile(url);
  if (stream == nullptr) {
    toolkit::DebugLog(" Invalid MD2 stream: " + url);
    return nullptr;
  }
  struct Closer {
    toolkit::Stream& s;
    ~Closer() { s.Close(); }
  } closer{*stream};
  return LoadMD2FromStream(*stream, url, parent);
}

Ref<TMesh> TMD2::LoadMD2FromStream(toolkit::Stream& stream, const std::string& url,
                                   const Ref<TEntity>& parent) {
  const std::string invalid = " Invalid MD2 file: " + url;
  const long long base = stream.Pos();
  const std::int64_t size = std::max<std::int64_t>(stream.Size() - base, 0);
  if (size < 4 || stream.ReadInt() != kIdent) {
    toolkit::DebugLog(invalid);
    return nullptr;
  }
  if (size >= 8) {
    const std::int32_t version = stream.ReadInt();
    if (version != kVersion) toolkit::DebugLog(" Invalid MD2 version: " + std::to_string(version));
  }
  if (size < kHeaderSize) {
    toolkit::DebugLog(invalid);
    return nullptr;
  }
  Reader reader(stream, base, size);
  Ref<TMesh> mesh;
  try {
    reader.ReadHeader();
    reader.ReadSections();
    mesh = reader.Build(parent);
  } catch (const Damaged&) {
    reader.Undo();
    toolkit::DebugLog(invalid);
    return nullptr;
  } catch (const toolkit::StreamError&) {
    reader.Undo();
    toolkit::DebugLog(invalid);
    throw;
  }
  if (log_md2 != 0) toolkit::DebugLog("");
  return mesh;
}

}  // namespace quarvel
