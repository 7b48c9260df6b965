// B3D: reading a B3D model file into meshes, surfaces, bones and key tables.
#include "engine/formats/b3d.h"

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/file.h"
#include "engine/core/log.h"
#include "engine/core/maths.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/model_texture.h"

namespace {

constexpr std::uint32_t TagCode(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}

// The chunk number of four bytes, or -1 when they are not a chunk tag.
int ChunkOf(std::uint32_t code) {
  switch (code) {
    case TagCode("PHYS"): return B3D::kPHYS;
    case TagCode("TEXS"): return B3D::kTEXS;
    case TagCode("BRUS"): return B3D::kBRUS;
    case TagCode("NODE"): return B3D::kNODE;
    case TagCode("ANIM"): return B3D::kANIM;
    case TagCode("MESH"): return B3D::kMESH;
    case TagCode("VRTS"): return B3D::kVRTS;
    case TagCode("TRIS"): return B3D::kTRIS;
    case TagCode("BONE"): return B3D::kBONE;
    case TagCode("KEYS"): return B3D::kKEYS;
    default: return -1;
  }
}

int ChunkOfText(const std::string& tag) {
  if (tag.size() != 4) return -1;
  return ChunkOf(ByteCursor::Le32(reinterpret_cast<const unsigned char*>(tag.data())));
}

const char* ChunkName(int chunk) {
  static const char* const kNames[] = {"PHYS", "TEXS", "BRUS", "NODE", "ANIM",
                                       "MESH", "VRTS", "TRIS", "BONE", "KEYS"};
  return chunk >= 0 && chunk <= 9 ? kNames[chunk] : "unknown";
}

// 180 / pi in single precision.
constexpr float kDegreesPerRadian = 57.29577791868205f;

// No chunk (bytes that spell no tag are being skipped).
constexpr int kNoChunk = -1;

// Key-table entries (bones x frames) one file may ask for in all.
constexpr std::int64_t kMaxKeyEntries = std::int64_t{1} << 24;

float FloatAt(const unsigned char* p) {
  const std::uint32_t bits = ByteCursor::Le32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The vertex records of the last VRTS chunk. They stay in the file's bytes
// and are decoded straight into the surfaces that need them: each record
// gives its vertex on its own, with the normal, colour and texture values
// carried in from before the chunk where the record has none.
struct VertexSource {
  const unsigned char* base = nullptr;  // the first record
  std::size_t stride = 0;               // bytes per record
  int count = 0;
  std::int32_t flags = 0, sets = 0, set_size = 0;
  float normal[3] = {0, 0, 0};
  float colour[4] = {0, 0, 0, 0};  // red, green, blue x 255, alpha
  float uvw[3] = {0, 0, 0};

  // Writes vertex i at index k of the five arrays, in the stored form.
  void Decode(std::size_t i, Surface& s, std::size_t k) const {
    const unsigned char* p = base + i * stride;
    float* pos = &s.vert_coords[k * 3];
    pos[0] = FloatAt(p);
    pos[1] = FloatAt(p + 4);
    pos[2] = -FloatAt(p + 8);
    p += 12;
    float n[3] = {normal[0], normal[1], normal[2]};
    if (flags & 1) {
      for (float& v : n) v = FloatAt(p), p += 4;
    }
    float c[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (flags & 2) {
      for (int j = 0; j < 3; ++j) c[j] = FloatAt(p) * 255.0f, p += 4;
      c[3] = FloatAt(p), p += 4;
    }
    float t[3] = {uvw[0], uvw[1], uvw[2]};
    float uv[2][2] = {{0, 0}, {0, 0}};
    const int per = std::min(set_size, 3);
    for (int set = 0; set < std::min(sets, 2); ++set) {
      for (int j = 0; j < per; ++j) t[j] = FloatAt(p + 4 * static_cast<std::size_t>(j));
      p += 4 * static_cast<std::size_t>(set_size);
      uv[set][0] = t[0];
      uv[set][1] = t[1];
    }
    float* nm = &s.vert_norm[k * 3];
    nm[0] = n[0];
    nm[1] = n[1];
    nm[2] = -n[2];
    float* col = &s.vert_col[k * 4];
    for (int j = 0; j < 3; ++j) col[j] = c[j] * kColorScale;
    col[3] = c[3];
    s.vert_tex_coords0[k * 2] = uv[0][0];
    s.vert_tex_coords0[k * 2 + 1] = uv[0][1];
    s.vert_tex_coords1[k * 2] = uv[1][0];
    s.vert_tex_coords1[k * 2 + 1] = uv[1][1];
  }
};

// The records of one TRIS chunk, left in the file's bytes.
struct TriSpan {
  const unsigned char* at;
  std::size_t count;
};

// The triangle capacity AddTriangle leaves after n triangles: the smallest
// power of two above n.
int TriangleCapacity(int n) {
  int cap = 1;
  while (cap <= n) cap *= 2;
  return cap;
}

// Inserts (bone, weight) among the four pairs of vertex i, which stay in
// order of decreasing weight; a weight no greater than the fourth is dropped.
void InsertWeight(Surface& a, std::size_t i, int bone, float w) {
  int* b[4] = {&a.vert_bone1_no[i], &a.vert_bone2_no[i], &a.vert_bone3_no[i], &a.vert_bone4_no[i]};
  float* wt[4] = {&a.vert_weight1[i], &a.vert_weight2[i], &a.vert_weight3[i], &a.vert_weight4[i]};
  int slot = 0;
  while (slot < 4 && !(w > *wt[slot])) ++slot;
  if (slot == 4) return;
  for (int k = 3; k > slot; --k) {
    *b[k] = *b[k - 1];
    *wt[k] = *wt[k - 1];
  }
  *b[slot] = bone;
  *wt[slot] = w;
}

class Reader {
 public:
  Reader(std::string file, ByteCursor cursor, Entity* parent)
      : file_(std::move(file)), cur_(cursor), caller_parent_(parent) {}

  Mesh* Run() {
    // Header: tag, length and version, none of them tested.
    cur_.Skip(12);
    if (cur_.Short()) return Abandon("the header is cut short");

    while (!failed_ && !cur_.AtEnd()) {
      const int next = NextChunk();
      if (next >= 0) {
        prev_chunk_ = chunk_;
        chunk_ = next;
        cur_.Skip(4);
        const std::int32_t length = cur_.I32();
        if (cur_.Short()) {
          Fail(std::string("the header of a ") + ChunkName(next) + " chunk is cut short");
          break;
        }
        if (next == B3D::kNODE) Nest(length);
      } else {
        chunk_ = kNoChunk;
      }
      if (failed_) break;

      switch (chunk_) {
        case B3D::kTEXS: ReadTEXS(); break;
        case B3D::kBRUS: ReadBRUS(); break;
        case B3D::kNODE: ReadNODE(); break;
        case B3D::kANIM: ReadANIM(); break;
        case B3D::kMESH: ReadMESH(); break;
        case B3D::kVRTS: ReadVRTS(); break;
        case B3D::kTRIS: ReadTRIS(); break;
        case B3D::kBONE: ReadBONE(); break;
        case B3D::kKEYS: ReadKEYS(); break;
        default:  // PHYS, or bytes that spell no tag
          if (!cur_.AtEnd()) cur_.Skip(1);
          break;
      }
      if (!failed_ && cur_.Short())
        Fail(std::string("a record of a ") + ChunkName(chunk_) + " chunk is cut short");
    }
    if (failed_) return Abandon(fault_);
    if (root_ == nullptr) return Abandon("it holds no mesh");
    return Finish();
  }

 private:
  // ---- Cursor helpers -----------------------------------------------------

  // The chunk number of the next four bytes, or -1.
  int NextChunk() const {
    std::uint32_t code;
    return cur_.PeekU32(code) ? ChunkOf(code) : -1;
  }
  // Whether a record list goes on: bytes are left and they spell no tag.
  bool MoreRecords() const { return !cur_.AtEnd() && NextChunk() < 0; }

  // The number of records of `size` bytes the list from here holds: each
  // begins where the one before ended, and the list ends at a tag.
  std::size_t CountRecords(std::size_t size) const {
    std::size_t n = 0;
    for (std::size_t at = 0; at < cur_.Left(); at += size) {
      std::uint32_t code;
      if (cur_.PeekU32(code, at) && ChunkOf(code) >= 0) break;
      ++n;
    }
    return n;
  }

  void Fail(const std::string& fault) {
    if (failed_) return;
    failed_ = true;
    fault_ = fault;
  }

  // ---- NODE nesting -------------------------------------------------------

  // Finds the level of a NODE whose header was just read and the parent for
  // its entities.
  void Nest(std::int32_t length) {
    const std::int64_t pos = static_cast<std::int64_t>(cur_.Pos());
    int level = level_ + 1;
    // A NODE that begins at or after the end of the enclosing one is not
    // inside it.
    while (level > 0 && pos - ends_[level - 1] > 7) --level;
    if (level >= B3D::kMaxNesting) {
      Fail("NODE chunks nest deeper than " + std::to_string(B3D::kMaxNesting) + " levels");
      return;
    }
    ends_[level] = pos + length;

    if (level == 0) {
      node_parent_ = nullptr;
      // A later top-level node: its entities hang under the root, and its
      // own tree is found from them.
      if (root_ != nullptr) top_ = nullptr;
    } else if (level == level_ + 1) {
      node_parent_ = last_entity_;
    } else if (level < level_) {
      Entity* e = top_ != nullptr ? top_ : root_;
      for (int k = 1; k < level && e != nullptr; ++k) {
        const int n = e->CountChildren();
        e = n > 0 ? e->GetChild(n) : nullptr;
      }
      if (e == nullptr && level >= 2) {
        Fail("a NODE at level " + std::to_string(level) + " has no parent");
        return;
      }
      node_parent_ = e;
    }
    // The same level as before keeps the parent of the previous sibling.
    level_ = level;
  }

  // ---- Entities -------------------------------------------------------------

  // The local transform of the node on an entity: position with pz = z (the
  // engine's public form), scale, angles, the quaternion as read, and the
  // local rotation built from it, so that recomputing the world matrix from
  // these gives the matrix the reader builds.
  void SetNodeTransform(Entity& e) const {
    e.name = node_name_;
    e.px = node_pos_[0];
    e.py = node_pos_[1];
    e.pz = node_pos_[2];
    e.sx = node_scale_[0];
    e.sy = node_scale_[1];
    e.sz = node_scale_[2];
    e.rx = node_angles_[0];
    e.ry = node_angles_[1];
    e.rz = node_angles_[2];
    e.qw = node_quat_[0];
    e.qx = node_quat_[1];
    e.qy = node_quat_[2];
    e.qz = node_quat_[3];
    e.rotmat.LoadIdentity();
    Quaternion::QuatToMat(-node_quat_[0], node_quat_[1], node_quat_[2], -node_quat_[3], e.rotmat);
  }

  Mesh* MakeNodeMesh() {
    Mesh* m = Mesh::NewMesh();
    m->class_name = "Mesh";
    SetNodeTransform(*m);
    m->AddToEntityList();
    Place(*m, false);
    return m;
  }

  // Hangs a new entity in the tree and builds its world matrix. The first
  // entity made is the root, under the caller's parent; a bone cannot be.
  bool Place(Entity& e, bool bone) {
    if (root_ == nullptr) {
      if (bone) {
        Fail("its first node with content is a bone, not a mesh");
        return false;
      }
      e.AddParent(caller_parent_);
      root_ = static_cast<Mesh*>(&e);
    } else {
      // Entities of top-level nodes after the first, and of nodes whose
      // parent made none, hang under the root.
      Entity* p = level_ > 0 && node_parent_ != nullptr ? node_parent_ : root_;
      e.AddParent(p);
    }
    if (level_ == 0 && top_ == nullptr) top_ = &e;

    Matrix& m = e.mat;
    m.LoadIdentity();
    if (!bone) {
      Quaternion::QuatToMat(-node_quat_[0], node_quat_[1], node_quat_[2], -node_quat_[3], m);
      m.grid[3][0] = node_pos_[0];
      m.grid[3][1] = node_pos_[1];
      m.grid[3][2] = -node_pos_[2];
      for (int c = 0; c < 3; ++c) {
        m.grid[0][c] *= node_scale_[0];
        m.grid[1][c] *= node_scale_[1];
        m.grid[2][c] *= node_scale_[2];
      }
      if (e.parent != nullptr) m.Multiply2(e.parent->mat);
    } else {
      const Bone& b = static_cast<const Bone&>(e);
      Quaternion::QuatToMat(-b.n_qw, b.n_qx, b.n_qy, -b.n_qz, m);
      m.grid[3][0] = b.n_px;
      m.grid[3][1] = b.n_py;
      m.grid[3][2] = b.n_pz;
      // Bones are placed relative to the mesh that holds the skeleton.
      if (dynamic_cast<const Bone*>(e.parent) != nullptr) m.Multiply2(e.parent->mat);
    }
    return true;
  }

  // ---- Chunks ---------------------------------------------------------------

  void ReadTEXS() {
    while (MoreRecords()) {
      const std::string name = cur_.CString();
      int flags = cur_.I32();
      ModelTextureSettings set;
      set.blend = cur_.I32();
      set.u_pos = cur_.F32();
      set.v_pos = cur_.F32();
      set.u_scale = cur_.F32();
      set.v_scale = cur_.F32();
      const float radians = cur_.F32();
      if (cur_.Short()) return;
      // Flag 65536 selects the second texture-coordinate set.
      if ((flags & 0x10000) != 0) {
        flags &= ~0x10000;
        set.coords = 1;
      }
      set.flags = flags;
      set.angle = radians * kDegreesPerRadian;
      textures_.push_back(LoadModelTexture(name, set));
    }
  }

  void ReadBRUS() {
    const std::int32_t n_texs = cur_.I32();
    if (cur_.Short()) return;
    if (n_texs < 0 || !cur_.Fits(n_texs, 4)) {
      Fail("a BRUS chunk names " + std::to_string(n_texs) +
           " textures per brush, more than the file holds");
      return;
    }
    const int slots = std::min(n_texs, Brush::kMaxTextures);
    while (MoreRecords()) {
      const std::string name = cur_.CString();
      float colour[5];
      for (float& c : colour) c = cur_.F32();
      const int blend = cur_.I32();
      const int fx = cur_.I32();
      int ids[Brush::kMaxTextures];
      for (int i = 0; i < slots; ++i) ids[i] = cur_.I32();
      cur_.Skip(static_cast<std::size_t>(n_texs - slots) * 4);  // a brush has eight slots
      if (cur_.Short()) return;

      Brush* b = Brush::CreateBrush(255.0f, 255.0f, 255.0f);
      brushes_.push_back(b);
      b->no_texs = slots;
      b->name = name;
      b->red = colour[0];
      b->green = colour[1];
      b->blue = colour[2];
      b->alpha = colour[3];
      b->shine = colour[4];
      b->blend = blend;
      b->fx = fx;
      for (int i = 0; i < slots; ++i) {
        if (ids[i] < 0 || static_cast<std::size_t>(ids[i]) >= textures_.size()) continue;
        const ModelTexture& t = textures_[static_cast<std::size_t>(ids[i])];
        b->tex[i] = t.texture;
        b->cache_frame[i] = static_cast<int>(t.gl_name);
        if ((t.flags & 2) != 0 && b->blend == 1) b->fx |= 32;
      }
    }
  }

  void ReadNODE() {
    node_name_ = cur_.CString();
    for (float& v : node_pos_) v = cur_.F32();
    for (float& v : node_scale_) v = cur_.F32();
    for (float& v : node_quat_) v = cur_.F32();
    if (cur_.Short()) return;
    float pitch, yaw, roll;
    Quaternion::QuatToEuler(node_quat_[0], node_quat_[1], node_quat_[2], -node_quat_[3], pitch,
                            yaw, roll);
    node_angles_[0] = -pitch;
    node_angles_[1] = yaw;
    node_angles_[2] = roll;
    bone_ = nullptr;
    // A node with no content of its own becomes an empty mesh.
    const int next = NextChunk();
    if (next == B3D::kNODE || next == B3D::kANIM) last_entity_ = MakeNodeMesh();
  }

  void ReadMESH() {
    mesh_brush_ = cur_.I32();
    if (cur_.Short()) return;
    Mesh* m = MakeNodeMesh();
    if (failed_) return;
    mesh_ = m;
    last_entity_ = m;
    unsmoothed_.clear();
    ClearBoneIndex();
  }

  void ReadVRTS() {
    const std::int32_t flags = cur_.I32();
    const std::int32_t sets = cur_.I32();
    const std::int32_t set_size = cur_.I32();
    if (cur_.Short()) return;
    const std::int64_t tex_floats = static_cast<std::int64_t>(sets) * set_size;
    if (sets < 0 || set_size < 0 || !cur_.Fits(tex_floats, 4)) {
      Fail("a VRTS chunk gives " + std::to_string(sets) + " x " + std::to_string(set_size) +
           " texture coordinates per vertex, more than the file holds");
      return;
    }
    vrts_flags_ = flags;
    VertexSource src;
    src.flags = flags;
    src.sets = sets;
    src.set_size = set_size;
    src.stride = static_cast<std::size_t>(
        4 * (3 + ((flags & 1) ? 3 : 0) + ((flags & 2) ? 4 : 0) + tex_floats));
    std::copy(last_normal_, last_normal_ + 3, src.normal);
    std::copy(last_colour_, last_colour_ + 4, src.colour);
    std::copy(last_uvw_, last_uvw_ + 3, src.uvw);
    const std::size_t count = CountRecords(src.stride);
    src.base = cur_.Here();
    if (!cur_.Fits(static_cast<std::int64_t>(count), static_cast<std::int64_t>(src.stride))) {
      Fail("the last record of a VRTS chunk is cut short");
      return;
    }
    if (count > static_cast<std::size_t>(INT32_MAX)) {
      Fail("a VRTS chunk holds more vertices than can be counted");
      return;
    }
    src.count = static_cast<int>(count);
    cur_.Skip(count * src.stride);

    // What the last record leaves for the records of later chunks.
    if (count != 0) {
      const unsigned char* p = src.base + (count - 1) * src.stride + 12;
      if (flags & 1) {
        for (float& v : last_normal_) v = FloatAt(p), p += 4;
      }
      if (flags & 2) {
        for (int c = 0; c < 3; ++c) last_colour_[c] = FloatAt(p) * 255.0f, p += 4;
        last_colour_[3] = FloatAt(p), p += 4;
      }
      if (sets > 0) {
        p += 4 * static_cast<std::size_t>(sets - 1) * static_cast<std::size_t>(set_size);
        for (int k = 0; k < std::min(set_size, 3); ++k) last_uvw_[k] = FloatAt(p + 4 * static_cast<std::size_t>(k));
      }
    }
    if (mesh_ != nullptr) {
      verts_ = src;
      vrts_total_ += src.count;
      local_of_.assign(count, -1);
    }
  }

  void ReadTRIS() {
    const std::int32_t brush = cur_.I32();
    if (cur_.Short()) return;
    const bool goes_on = prev_chunk_ == B3D::kTRIS && group_open_ && brush == group_brush_;
    if (!goes_on && group_open_) CloseGroup(false);
    if (failed_) return;

    if (mesh_ == nullptr) {  // no mesh yet: read and dropped
      while (MoreRecords()) cur_.Skip(12);
      return;
    }
    if (!goes_on) {
      group_open_ = true;
      group_brush_ = brush;
      group_spans_.clear();
      group_tris_ = 0;
      group_lo_ = verts_.count;
      group_hi_ = -1;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(verts_.count);
    const std::size_t records = CountRecords(12);
    if (!cur_.Fits(static_cast<std::int64_t>(records), 12)) {
      Fail("the last record of a TRIS chunk is cut short");
      return;
    }
    const unsigned char* at = cur_.Here();
    std::int32_t lo = group_lo_, hi = group_hi_;
    for (std::size_t i = 0; i < records * 3; ++i) {
      const std::uint32_t v = ByteCursor::Le32(at + 4 * i);
      if (v >= count) {  // negative numbers too, read as unsigned
        Fail("a TRIS chunk names vertex " + std::to_string(static_cast<std::int32_t>(v)) + " of " +
             std::to_string(count));
        return;
      }
      lo = std::min(lo, static_cast<std::int32_t>(v));
      hi = std::max(hi, static_cast<std::int32_t>(v));
    }
    cur_.Skip(records * 12);
    group_lo_ = lo;
    group_hi_ = hi;
    if (records != 0) group_spans_.push_back({at, records});
    group_tris_ += records;
    if (NextChunk() != B3D::kTRIS) CloseGroup(true);
  }

  void ReadANIM() {
    cur_.I32();  // flags, not used
    const std::int32_t frames = cur_.I32();
    cur_.F32();  // frames per second, not used
    if (cur_.Short()) return;
    if (frames < 0 || frames > B3D::kMaxFrames) {
      Fail("an ANIM chunk gives " + std::to_string(frames) + " frames (0 to " +
           std::to_string(B3D::kMaxFrames) + " allowed)");
      return;
    }
    frames_ = frames;
    if (mesh_ == nullptr) return;
    mesh_->anim = 1;
    mesh_->anim_seqs_first.at(0) = 0;
    mesh_->anim_seqs_last.at(0) = frames;
    // One animated copy per surface, paired by position: surfaces that have
    // a copy already (an earlier ANIM) keep it.
    std::size_t k = 0;
    const std::size_t have = mesh_->anim_surf_list.size();
    for (Surface* s : mesh_->surf_list) {
      if (k++ < have) continue;
      MakeAnimSurface(*s);
    }
  }

  void ReadBONE() {
    if (mesh_ == nullptr) {  // no mesh to deform: read and dropped
      while (MoreRecords()) cur_.Skip(8);
      return;
    }
    const std::int64_t entries = static_cast<std::int64_t>(frames_) + 1;
    if (key_entries_ + entries > kMaxKeyEntries) {
      Fail("its key tables would hold more than " + std::to_string(kMaxKeyEntries) + " frames");
      return;
    }
    key_entries_ += entries;

    Bone* b = Mesh::NewBone();
    b->class_name = "Bone";
    SetNodeTransform(*b);
    b->n_px = node_pos_[0];
    b->n_py = node_pos_[1];
    b->n_pz = -node_pos_[2];
    b->n_sx = node_scale_[0];
    b->n_sy = node_scale_[1];
    b->n_sz = node_scale_[2];
    b->n_rx = node_angles_[0];
    b->n_ry = node_angles_[1];
    b->n_rz = node_angles_[2];
    b->n_qw = node_quat_[0];
    b->n_qx = node_quat_[1];
    b->n_qy = node_quat_[2];
    b->n_qz = node_quat_[3];
    b->keys = new AnimationKeys();
    b->keys->frames = frames_;
    b->keys->ResizeAll(static_cast<std::size_t>(entries));
    if (!Place(*b, true)) {
      b->FreeEntity();
      return;
    }
    b->mat.GetInverse(b->inv_mat);

    const int number = bone_count_ + 1;
    while (MoreRecords()) {
      const std::int32_t id = cur_.I32();
      const float weight = cur_.F32();
      if (cur_.Short()) break;
      AddWeight(id, number, weight);
    }
    ++bone_count_;
    bone_ = b;
    bone_registered_ = false;
    if (NextChunk() != B3D::kKEYS) RegisterBone();
  }

  void ReadKEYS() {
    const std::int32_t flags = cur_.I32();
    if (cur_.Short()) return;
    AnimationKeys* k = bone_ != nullptr ? bone_->keys : nullptr;
    while (MoreRecords()) {
      const std::int32_t frame = cur_.I32();
      float p[3] = {0, 0, 0}, s[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0};
      if (flags & 1)
        for (float& v : p) v = cur_.F32();
      if (flags & 2)
        for (float& v : s) v = cur_.F32();
      if (flags & 4)
        for (float& v : q) v = cur_.F32();
      if (cur_.Short()) return;
      // Keys of frames the table does not hold are dropped.
      if (k == nullptr || frame < 0 || frame > k->frames ||
          static_cast<std::size_t>(frame) >= k->Entries())
        continue;
      const std::size_t f = static_cast<std::size_t>(frame);
      // Flags are added, as the format has them (two position keys at one
      // frame read as a scale key).
      k->flags[f] = static_cast<int>(static_cast<unsigned>(k->flags[f]) + static_cast<unsigned>(flags));
      if (flags & 1) {
        k->px[f] = p[0];
        k->py[f] = p[1];
        k->pz[f] = -p[2];
      }
      if (flags & 2) {
        k->sx[f] = s[0];
        k->sy[f] = s[1];
        k->sz[f] = s[2];
      }
      if (flags & 4) {
        k->qw[f] = -q[0];
        k->qx[f] = q[1];
        k->qy[f] = q[2];
        k->qz[f] = -q[3];
      }
    }
    if (bone_ != nullptr && NextChunk() != B3D::kKEYS) RegisterBone();
  }

  void RegisterBone() {
    if (bone_registered_ || bone_ == nullptr || mesh_ == nullptr) return;
    bone_registered_ = true;
    bone_->AddToEntityList();
    mesh_->bones.resize(static_cast<std::size_t>(bone_count_));
    mesh_->bones.set(mesh_->bones.size() - 1, bone_);
    mesh_->BonesChanged();
    last_entity_ = bone_;
  }

  // ---- Triangle surfaces ----------------------------------------------------

  // Builds the surfaces of the triangles gathered for one brush. `run_ends`:
  // the next chunk is not TRIS.
  void CloseGroup(bool run_ends) {
    group_open_ = false;
    std::vector<Surface*> made;
    if (group_tris_ == 0) {
      // No triangles: the surface keeps every vertex.
      const std::int64_t n = verts_.count;
      made.push_back(RangeSurface(0, WithinBudget(n) ? n : 0));
    } else {
      const std::int64_t lo = group_lo_, hi = group_hi_;
      if (hi - lo + 1 <= Surface::kMaxVerts && WithinBudget(hi - lo + 1)) {
        made.push_back(RangeSurface(lo, hi - lo + 1));
      } else {
        GatheredSurfaces(made);
      }
    }
    group_spans_.clear();
    group_tris_ = 0;

    if (mesh_brush_ >= 0 && static_cast<std::size_t>(mesh_brush_) < brushes_.size())
      mesh_->PaintEntity(brushes_[static_cast<std::size_t>(mesh_brush_)]);
    if (group_brush_ >= 0 && static_cast<std::size_t>(group_brush_) < brushes_.size())
      for (Surface* s : made) s->PaintSurface(brushes_[static_cast<std::size_t>(group_brush_)]);
    unsmoothed_.insert(unsmoothed_.end(), made.begin(), made.end());
    if (run_ends && (vrts_flags_ & 1) == 0) {
      // Smooth normals of every surface of the mesh that has not had them
      // yet (smoothing one again would give the same normals).
      for (Surface* s : unsmoothed_) s->UpdateNormals();
      unsmoothed_.clear();
    }
  }

  // Whether copying n more vertices keeps within what the file's vertices
  // can reasonably fill: a file cannot make the reader copy its vertex list
  // over and over.
  bool WithinBudget(std::int64_t n) const {
    return copied_ + n <= 16 * vrts_total_ + (std::int64_t{1} << 20);
  }

  Surface* NewSurface() { return mesh_->CreateSurface(nullptr); }

  // A surface holding vertices first..first + n - 1 and the group's
  // triangles (n = 0 with no triangles: an empty surface).
  Surface* RangeSurface(std::int64_t first, std::int64_t n) {
    Surface* s = NewSurface();
    const std::size_t f = static_cast<std::size_t>(first), c = static_cast<std::size_t>(n);
    SizeVertexArrays(*s, c);
    for (std::size_t k = 0; k < c; ++k) verts_.Decode(f + k, *s, k);
    copied_ += n;
    if (group_tris_ != 0) {
      s->vmin = static_cast<int>(first);
      s->vmax = static_cast<int>(first + n - 1);
      const int base = static_cast<int>(first);
      s->no_tris = static_cast<int>(group_tris_);
      s->tri_array_size = TriangleCapacity(s->no_tris);
      s->tris.resize(group_tris_ * 3);
      std::size_t t = 0;
      ForEachTriangle([&](const int* v) {
        // Corners are stored in reverse order.
        s->tris[t++] = static_cast<unsigned short>(v[2] - base);
        s->tris[t++] = static_cast<unsigned short>(v[1] - base);
        s->tris[t++] = static_cast<unsigned short>(v[0] - base);
      });
    }
    return s;
  }

  // Sizes the five vertex arrays of a new surface for n vertices, its
  // capacity n (at least 1).
  static void SizeVertexArrays(Surface& s, std::size_t n) {
    s.vert_coords.resize(n * 3);
    s.vert_norm.resize(n * 3);
    s.vert_col.resize(n * 4);
    s.vert_tex_coords0.resize(n * 2);
    s.vert_tex_coords1.resize(n * 2);
    s.no_verts = static_cast<int>(n);
    s.vert_array_size = std::max(1, static_cast<int>(n));
  }

  // Calls f(ids) for every triangle of the group, in file order.
  template <class F>
  void ForEachTriangle(F&& f) const {
    for (const TriSpan& span : group_spans_)
      for (std::size_t r = 0; r < span.count; ++r) {
        const unsigned char* p = span.at + r * 12;
        const int v[3] = {static_cast<int>(ByteCursor::Le32(p)), static_cast<int>(ByteCursor::Le32(p + 4)),
                          static_cast<int>(ByteCursor::Le32(p + 8))};
        f(v);
      }
  }

  // Surfaces holding only the vertices their triangles use, each as many as
  // 16-bit corners address, filled in triangle order.
  void GatheredSurfaces(std::vector<Surface*>& made) {
    std::vector<int> ids;  // file numbers of the current surface's vertices
    std::vector<unsigned short> tris;
    ids.reserve(std::min<std::size_t>(Surface::kMaxVerts, static_cast<std::size_t>(verts_.count)));
    auto flush = [&]() {
      if (tris.empty()) return;
      Surface* s = NewSurface();
      const std::size_t n = ids.size();
      SizeVertexArrays(*s, n);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(ids[k]);
        verts_.Decode(i, *s, k);
        local_of_[i] = -1;
      }
      s->vmin = *std::min_element(ids.begin(), ids.end());
      s->vmax = *std::max_element(ids.begin(), ids.end());
      s->no_tris = static_cast<int>(tris.size() / 3);
      s->tri_array_size = TriangleCapacity(s->no_tris);
      s->tris = std::move(tris);
      copied_ += static_cast<std::int64_t>(n);
      gathered_ids_[s] = std::move(ids);
      made.push_back(s);
      ids.clear();
      ids.reserve(std::min<std::size_t>(Surface::kMaxVerts, static_cast<std::size_t>(verts_.count)));
      tris.clear();
    };

    ForEachTriangle([&](const int* v) {
      int fresh = 0;
      for (int c = 0; c < 3; ++c) {
        bool seen = local_of_[static_cast<std::size_t>(v[c])] >= 0;
        for (int d = 0; d < c; ++d) seen = seen || v[d] == v[c];
        if (!seen) ++fresh;
      }
      if (ids.size() + static_cast<std::size_t>(fresh) > static_cast<std::size_t>(Surface::kMaxVerts))
        flush();
      unsigned short local[3];
      for (int c = 0; c < 3; ++c) {
        int& l = local_of_[static_cast<std::size_t>(v[c])];
        if (l < 0) {
          l = static_cast<int>(ids.size());
          ids.push_back(v[c]);
        }
        local[c] = static_cast<unsigned short>(l);
      }
      tris.insert(tris.end(), {local[2], local[1], local[0]});
    });
    flush();
  }

  // ---- Animated surfaces and vertex weights ---------------------------------

  void MakeAnimSurface(const Surface& s) {
    Surface* a = new Surface();
    a->no_verts = s.no_verts;
    a->vert_coords = s.vert_coords;
    const std::size_t n = static_cast<std::size_t>(std::max(s.no_verts, 0)) + 1;
    for (std::vector<int>* b : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no,
                                &a->vert_bone4_no})
      b->assign(n, 0);
    for (std::vector<float>* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3,
                                  &a->vert_weight4})
      w->assign(n, 0.0f);
    a->vmin = s.vmin;
    a->vmax = s.vmax;
    mesh_->AttachAnimSurface(a);

    // Index the file's vertex numbers this copy holds, for BONE records.
    const auto gathered = gathered_ids_.find(&s);
    if (gathered != gathered_ids_.end()) {
      const std::vector<int>& ids = gathered->second;
      for (std::size_t i = 0; i < ids.size() && i < n - 1; ++i) IndexVertex(ids[i], a, i);
    } else if (s.vmin >= 0 && s.vmin <= s.vmax) {
      for (std::int64_t id = s.vmin; id <= s.vmax; ++id) {
        const std::size_t i = static_cast<std::size_t>(id - s.vmin);
        if (i >= n - 1) break;
        IndexVertex(static_cast<int>(id), a, i);
      }
    }
  }

  void IndexVertex(int id, Surface* a, std::size_t local) {
    const std::size_t i = static_cast<std::size_t>(id);
    if (i >= head_.size()) head_.resize(std::max(i + 1, head_.size() * 2), -1);
    index_.push_back({a, local, head_[i], id});
    head_[i] = static_cast<int>(index_.size() - 1);
  }

  void ClearBoneIndex() {
    for (const IndexEntry& e : index_) head_[static_cast<std::size_t>(e.id)] = -1;
    index_.clear();
  }

  // Gives vertex `id` of every animated copy that holds it the weight of
  // bone `number`.
  void AddWeight(std::int32_t id, int number, float weight) {
    if (id < 0 || static_cast<std::size_t>(id) >= head_.size()) return;
    for (int e = head_[static_cast<std::size_t>(id)]; e >= 0; e = index_[static_cast<std::size_t>(e)].next) {
      const IndexEntry& entry = index_[static_cast<std::size_t>(e)];
      InsertWeight(*entry.surface, entry.local, number, weight);
    }
  }

  // ---- Ends -------------------------------------------------------------------

  Mesh* Finish() {
    for (Brush* b : brushes_) b->FreeBrush();
    brushes_.clear();
    // Placeholder textures that the model names stay until the world is
    // cleared; the others go now.
    std::unordered_set<const Texture*> named;
    auto note = [&named](const Brush& b) {
      for (Texture* t : b.tex)
        if (t != nullptr) named.insert(t);
    };
    root_->ForSelfAndDescendants([&](Entity* e) {
      note(e->brush);
      if (Mesh* m = dynamic_cast<Mesh*>(e))
        for (Surface* s : m->surf_list)
          if (s->brush != nullptr) note(*s->brush);
    });
    for (const ModelTexture& t : textures_) SettleModelTexture(t, named.count(t.texture) != 0);
    return root_;
  }

  Mesh* Abandon(const std::string& fault) {
    LogError("Error: Can't Load B3D File '" + file_ + "': " + fault);
    if (root_ != nullptr) root_->FreeEntity();
    root_ = nullptr;
    for (Brush* b : brushes_) b->FreeBrush();
    brushes_.clear();
    for (auto it = textures_.rbegin(); it != textures_.rend(); ++it) DropModelTexture(*it);
    textures_.clear();
    return nullptr;
  }

  struct IndexEntry {
    Surface* surface;
    std::size_t local;
    int next;
    int id;
  };

  const std::string file_;
  ByteCursor cur_;
  Entity* const caller_parent_;
  bool failed_ = false;
  std::string fault_;

  int chunk_ = kNoChunk;
  int prev_chunk_ = kNoChunk;

  // Nesting.
  int level_ = -1;
  std::int64_t ends_[B3D::kMaxNesting] = {};
  Entity* node_parent_ = nullptr;
  Entity* last_entity_ = nullptr;
  Mesh* root_ = nullptr;
  Entity* top_ = nullptr;  // the first entity of the current top-level node

  // The last NODE.
  std::string node_name_;
  float node_pos_[3] = {0, 0, 0};
  float node_scale_[3] = {0, 0, 0};
  float node_quat_[4] = {0, 0, 0, 0};
  float node_angles_[3] = {0, 0, 0};

  // Meshes and vertices.
  Mesh* mesh_ = nullptr;
  std::int32_t mesh_brush_ = -1;
  std::int32_t vrts_flags_ = 0;
  VertexSource verts_;
  float last_normal_[3] = {0, 0, 0};
  float last_colour_[4] = {0, 0, 0, 0};
  float last_uvw_[3] = {0, 0, 0};
  std::vector<int> local_of_;  // per vertex: its number in the surface being gathered, or -1
  std::unordered_map<const Surface*, std::vector<int>> gathered_ids_;
  std::vector<Surface*> unsmoothed_;
  std::int64_t vrts_total_ = 0;
  std::int64_t copied_ = 0;

  // The triangle group (consecutive TRIS chunks of one brush).
  bool group_open_ = false;
  std::int32_t group_brush_ = -1;
  std::vector<TriSpan> group_spans_;
  std::size_t group_tris_ = 0;
  std::int32_t group_lo_ = 0, group_hi_ = -1;  // the vertex range the triangles use

  // Animation and bones.
  int frames_ = 0;
  int bone_count_ = 0;
  Bone* bone_ = nullptr;
  bool bone_registered_ = false;
  std::int64_t key_entries_ = 0;
  std::vector<int> head_;  // per file vertex number: first index entry, or -1
  std::vector<IndexEntry> index_;

  // Tables of the TEXS and BRUS records.
  std::vector<ModelTexture> textures_;
  std::vector<Brush*> brushes_;
};

}  // namespace

Mesh* B3D::LoadAnimB3D(const std::string& file, Entity* parent) {
  File* f = File::ReadResourceFile(file);
  if (f == nullptr) return nullptr;
  FileBytes bytes;
  const bool read = bytes.Read(*f);
  f->CloseFile();
  if (!read) {
    LogError("Error: Can't Load B3D File '" + file + "': it cannot be read");
    return nullptr;
  }
  return Reader(file, bytes.Cursor(), parent).Run();
}

Surface* B3D::TrimVerts(Surface* s) {
  if (s == nullptr || s->no_tris <= 0) return s;
  const int lo = s->vmin;
  const int hi = s->vmax;
  if (lo < 0 || hi < lo || hi >= s->no_verts) return s;
  const std::size_t corners = static_cast<std::size_t>(s->no_tris) * 3;
  if (s->tris.size() < corners) return s;
  for (std::size_t i = 0; i < corners; ++i)
    if (s->tris[i] < lo || s->tris[i] > hi) return s;

  const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
  auto keep = [lo, n](std::vector<float>& v, std::size_t stride) {
    const std::size_t from = static_cast<std::size_t>(lo) * stride;
    if (from >= v.size()) {
      v.clear();
    } else {
      v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(from));
    }
    v.resize(n * stride, 0.0f);
  };
  keep(s->vert_coords, 3);
  keep(s->vert_norm, 3);
  keep(s->vert_col, 4);
  keep(s->vert_tex_coords0, 2);
  keep(s->vert_tex_coords1, static_cast<std::size_t>(std::max(s->tex_coords1_size, 2)));
  for (std::size_t i = 0; i < corners; ++i)
    s->tris[i] = static_cast<unsigned short>(s->tris[i] - lo);
  s->no_verts = static_cast<int>(n);
  s->vert_array_size = static_cast<int>(n);
  s->reset_vbo = Surface::kDirtyAll;
  return s;
}

std::string B3D::ReadString(ByteCursor& cursor) { return cursor.CString(); }

std::string B3D::PeekTag(const ByteCursor& cursor) {
  char tag[4];
  const std::size_t n = std::min<std::size_t>(4, cursor.Left());
  cursor.Peek(tag, n);
  return std::string(tag, n);
}

int B3D::IsChunkTag(const std::string& tag) { return ChunkOfText(tag) >= 0 ? 1 : 0; }

int B3D::ChunkId(const std::string& tag) { return std::max(ChunkOfText(tag), 0); }
