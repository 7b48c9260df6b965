// MD2: reading an MD2 model file into one vertex-animated mesh.
#include "engine/formats/md2.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/log.h"
#include "engine/formats/byte_cursor.h"
#include "engine/formats/md2_normals.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

// Bytes of one frame: scale, translate, name, then four per vertex.
constexpr std::int64_t kFrameHead = 40;

struct Header {
  std::int32_t skinwidth, skinheight, framesize, num_skins, num_vertices, num_st, num_tris,
      num_glcmds, num_frames, offset_skins, offset_st, offset_tris, offset_frames, offset_glcmds,
      offset_end;
};

// Whether count records of size bytes at offset lie inside a file of
// `size` bytes (in 64 bits; negative offsets and counts never fit).
bool SectionFits(std::int64_t offset, std::int64_t count, std::int64_t record, std::size_t size) {
  if (offset < 0 || count < 0) return false;
  const std::int64_t total = static_cast<std::int64_t>(size);
  if (offset > total) return false;
  return count == 0 || count <= (total - offset) / record;
}

class Reader {
 public:
  explicit Reader(ByteCursor cursor) : cur_(cursor), base_(cursor.Here() - cursor.Pos()) {}

  // The fault of the file, or "" when it is sound; fills the header.
  std::string Check() {
    Header& h = h_;
    std::int32_t* fields[] = {&h.skinwidth,     &h.skinheight,  &h.framesize,     &h.num_skins,
                              &h.num_vertices,  &h.num_st,      &h.num_tris,      &h.num_glcmds,
                              &h.num_frames,    &h.offset_skins, &h.offset_st,    &h.offset_tris,
                              &h.offset_frames, &h.offset_glcmds, &h.offset_end};
    for (std::int32_t* f : fields) *f = cur_.I32();
    if (cur_.Short()) return "the header is cut short";
    if (h.num_vertices < 0 || h.num_st < 0 || h.num_tris < 0 || h.num_frames < 0)
      return "it gives a negative count (" + std::to_string(h.num_vertices) + " vertices, " +
             std::to_string(h.num_st) + " texture pairs, " + std::to_string(h.num_tris) +
             " triangles, " + std::to_string(h.num_frames) + " frames)";
    if (h.skinwidth <= 0 || h.skinheight <= 0)
      return "its skin is " + std::to_string(h.skinwidth) + " x " + std::to_string(h.skinheight);
    if (h.num_vertices > MD2::kMaxVertices)
      return "its frames have " + std::to_string(h.num_vertices) + " vertices (at most " +
             std::to_string(MD2::kMaxVertices) + ")";
    if (h.num_frames == 0) return "it has no frame";
    const std::size_t size = cur_.Size();
    if (!SectionFits(h.offset_st, h.num_st, 4, size))
      return "its texture coordinates lie past the end of the file";
    if (!SectionFits(h.offset_tris, h.num_tris, 12, size))
      return "its triangles lie past the end of the file";
    if (!SectionFits(h.offset_frames, h.num_frames, kFrameHead + 4 * std::int64_t{h.num_vertices}, size))
      return "its frames lie past the end of the file";

    // Triangles: every vertex and texture number names something there.
    const unsigned char* tri = base_ + h.offset_tris;
    for (std::int32_t t = 0; t < h.num_tris; ++t, tri += 12) {
      for (int k = 0; k < 3; ++k) {
        const int v = U16At(tri + 2 * k), st = U16At(tri + 6 + 2 * k);
        if (v >= h.num_vertices)
          return "triangle " + std::to_string(t) + " names vertex " + std::to_string(v) + " of " +
                 std::to_string(h.num_vertices);
        if (st >= h.num_st)
          return "triangle " + std::to_string(t) + " names texture pair " + std::to_string(st) +
                 " of " + std::to_string(h.num_st);
      }
    }
    // Normal numbers inside the table.
    const std::size_t stride = static_cast<std::size_t>(kFrameHead + 4 * std::int64_t{h.num_vertices});
    const unsigned char* frame = base_ + h.offset_frames;
    for (std::int32_t f = 0; f < h.num_frames; ++f, frame += stride) {
      const unsigned char* v = frame + kFrameHead;
      for (std::int32_t j = 0; j < h.num_vertices; ++j, v += 4) {
        if (v[3] >= kMD2NormalCount)
          return "frame " + std::to_string(f) + " gives vertex " + std::to_string(j) +
                 " normal number " + std::to_string(v[3]) + " (at most " +
                 std::to_string(kMD2NormalCount - 1) + ")";
      }
    }
    return "";
  }

  Mesh* Build(Entity* parent) {
    const Header& h = h_;
    const std::size_t V = static_cast<std::size_t>(h.num_vertices);
    const std::size_t F = static_cast<std::size_t>(h.num_frames);
    const unsigned char* base = base_;

    Mesh* mesh = Mesh::CreateMesh(parent);
    Surface* s = mesh->CreateSurface(nullptr);
    s->no_verts = h.num_vertices;
    s->vert_array_size = h.num_vertices > 0 ? h.num_vertices : 1;
    s->vert_tex_coords0.assign(V * 2, 0.0f);
    Surface* a = Mesh::NewSurface();
    mesh->AttachAnimSurface(a);
    a->no_verts = h.num_vertices;
    a->vert_array_size = s->vert_array_size;
    a->vert_coords.assign(V * 3, 0.0f);

    // Texture pairs, scaled by reciprocals taken once in single precision.
    const float ru = 1.0f / static_cast<float>(h.skinwidth);
    const float rv = 1.0f / static_cast<float>(h.skinheight);
    std::vector<float> st(static_cast<std::size_t>(h.num_st) * 2);
    const unsigned char* p = base + h.offset_st;
    for (std::size_t i = 0; i < static_cast<std::size_t>(h.num_st); ++i, p += 4) {
      st[i * 2] = static_cast<float>(static_cast<std::int16_t>(U16At(p))) * ru;
      st[i * 2 + 1] = static_cast<float>(static_cast<std::int16_t>(U16At(p + 2))) * rv;
    }

    // Triangles, corners given in reverse file order; each corner's vertex
    // takes its texture pair (the last triangle to name a vertex wins).
    p = base + h.offset_tris;
    for (std::int32_t t = 0; t < h.num_tris; ++t, p += 12) {
      const int v0 = U16At(p), v1 = U16At(p + 2), v2 = U16At(p + 4);
      s->AddTriangle(v2, v1, v0);
      for (int k = 0; k < 3; ++k) {
        const std::size_t pair = U16At(p + 6 + 2 * k);
        s->VertexTexCoords(U16At(p + 2 * k), st[pair * 2], st[pair * 2 + 1], 0.0f, 0);
      }
    }

    // Frames: every vertex of every frame, positions and normals stored with
    // z negated; key frame f after frame f. Each frame is decoded into a
    // small buffer and appended, so the big arrays are written once (not
    // zero-filled first).
    s->vert_coords.clear();
    s->vert_norm.clear();
    s->vert_coords.reserve(F * V * 3);
    s->vert_norm.reserve(F * V * 3);
    s->vert_col.assign(F * V * 4, 1.0f);
    s->vert_tex_coords1.assign(F * V * 2, 0.0f);
    a->vert_weight4.resize(F);
    std::vector<float> frame_pos(V * 3), frame_nor(V * 3);
    const std::size_t stride = static_cast<std::size_t>(kFrameHead) + 4 * V;
    p = base + h.offset_frames;
    for (std::size_t f = 0; f < F; ++f, p += stride) {
      float scale[3], move[3];
      for (int k = 0; k < 3; ++k) {
        scale[k] = FloatAt(p + 4 * k);
        move[k] = FloatAt(p + 12 + 4 * k);
      }
      const unsigned char* v = p + kFrameHead;
      float* pos = frame_pos.data();
      float* nor = frame_nor.data();
      for (std::size_t j = 0; j < V; ++j, v += 4, pos += 3, nor += 3) {
        pos[0] = static_cast<float>(v[0]) * scale[0] + move[0];
        pos[1] = static_cast<float>(v[1]) * scale[1] + move[1];
        pos[2] = -(static_cast<float>(v[2]) * scale[2] + move[2]);
        const float* n = kMD2Normals[v[3]];
        nor[0] = n[0];
        nor[1] = n[1];
        nor[2] = -n[2];
      }
      s->vert_coords.insert(s->vert_coords.end(), frame_pos.begin(), frame_pos.end());
      s->vert_norm.insert(s->vert_norm.end(), frame_nor.begin(), frame_nor.end());
      a->vert_weight4[f] = static_cast<float>(f);
    }
    s->reset_vbo = Surface::kDirtyAll;

    if (F > 1) mesh->anim = 2;
    mesh->anim_seqs_first[0] = 0;
    mesh->anim_seqs_last[0] = h.num_frames - 1;
    mesh->no_surfs = -1;
    // Its bounds will hold nothing: it is culled by where its frames reach.
    mesh->KeepFrameBox();
    return mesh;
  }

 private:
  static int U16At(const unsigned char* b) { return b[0] | (b[1] << 8); }
  static float FloatAt(const unsigned char* b) {
    const std::uint32_t bits = ByteCursor::Le32(b);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  ByteCursor cur_;
  const unsigned char* base_;
  Header h_{};
};

}  // namespace

Mesh* MD2::LoadMD2(const std::string& file, Entity* parent) {
  const std::string path = File::ResourceFilePath(file);
  if (path.empty()) return nullptr;
  File* f = File::ReadFile(path);
  if (f == nullptr) return nullptr;
  FileBytes bytes;
  const bool read = bytes.Read(*f);
  f->CloseFile();
  if (!read) {
    LogError("Error: Can't Load MD2 File '" + file + "': it cannot be read");
    return nullptr;
  }
  ByteCursor cur = bytes.Cursor();
  // Not an MD2 file of the version read: no model, no message.
  if (cur.U32() != kIdent || cur.I32() != kVersion || cur.Short()) return nullptr;

  Reader reader(cur);
  const std::string fault = reader.Check();
  if (!fault.empty()) {
    LogError("Error: Can't Load MD2 File '" + file + "': " + fault);
    return nullptr;
  }
  return reader.Build(parent);
}
