/*
 * Loads a B3D model as a tree of meshes and bones under the caller's parent. LoadAnimB3DFromStream
 * checks the BB3D header and version, moves the working directory, and runs a Reader. Reader::Run
 * scans the data for known four-byte tags. Each tagged chunk is nested by its NODE lengths and
 * read by Dispatch, and a byte that starts no known tag is passed by. A chunk's records are read
 * for as long as the next four bytes spell no known tag. Consecutive TRIS chunks with one brush
 * form a group, which FlushTris turns into surfaces of the current mesh. A Damaged thrown anywhere
 * makes the load free all it made and return Null.
 */
#include "wrapper/readers/b3d_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/api/binding.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "wrapper/material/texture.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/maths/quaternion.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/bone.h"
#include "wrapper/scene/brush.h"

namespace quarvel {

namespace {

constexpr int kLevels = 100;               // nesting depth of NODE chunks
constexpr std::int32_t kMaxFrames = 100000;  // frames of one ANIM chunk
constexpr std::int64_t kMaxKeyEntries = std::int64_t{1} << 24;  // key-table entries per file
constexpr int kCornerRange = 65536;        // vertices one surface's 16-bit corners address
// 180 / pi: the factor that turns radians into degrees.
constexpr double kDegrees = 57.29577951308232;

// A file whose content contradicts itself: the load fails with the file line.
struct Damaged {};

// One vertex of a VRTS chunk, as the surfaces receive it.
struct Vertex {
  float pos[3];
  float norm[3];
  float col[4];  // red, green, blue 0-255, alpha as read
  // Two texture-coordinate sets of up to three values each.
  float tex[2][3];
};

// The arrays of an animated surface that BONE records fill.
struct AnimSurface {
  Ref<TSurface> surf;
  // vmin..vmax is the vertex range of the surface the copy was made from, and count is its vertex
  // count. A vmax of -1 marks an empty range.
  std::int32_t vmin = 0, vmax = -1, count = 0;
  // These point into the copy's four bone and four weight arrays, each sized count + 1.
  std::array<std::int32_t*, 4> bone{};
  std::array<float*, 4> weight{};
};

std::string Text(float value) { return toolkit::FloatToString(value); }

class Reader {
 public:
  Reader(toolkit::Stream& stream, const std::string& url, const Ref<TEntity>& parent)
      : in_(stream), parent_(parent), dir_text_(B3DUrlDirectory(url)) {}

  // Reads the chunks after the header; the root mesh or Null.
  Ref<TMesh> Run() {
    while (true) {
      const std::string tag = TB3D::ReadTag(in_);
      if (TB3D::NewTag(tag) != 0) {
        prev_tag_ = tag_;
        tag_ = tag;
        // ReadTag only peeked, so this read takes the tag's four bytes; the next read is the chunk
        // length.
        in_.ReadInt();
        const std::int32_t length = in_.ReadInt();
        // The length is used only for NODE chunks, to find where each node ends.
        if (tag_ == "NODE") Nest(length);
        indent_ = Repeat(level_ + 1);
        Dispatch();
        // last_tag_ names the chunk kind in the TRIS trace.
        if (tag_ == "TEXS" || tag_ == "BRUS" || tag_ == "NODE" || tag_ == "TRIS") last_tag_ = tag_;
      } else {
        // A byte that starts no known tag is passed by alone, so the scan can find a tag at any
        // offset.
        tag_.clear();
        in_.ReadByte();
      }
      if (in_.Eof()) break;
    }
    // A triangle group still open at the end becomes surfaces, with normals made where the
    // vertices had none.
    FlushTris(true);
    // A file that made no mesh is damaged.
    if (root_ == nullptr || root_mesh_ == nullptr) throw Damaged{};
    FreeUnusedRecords();
    if (log_b3d != 0) TraceMeshes();
    return root_mesh_;
  }

  // Frees everything this load made (a failed load leaves nothing).
  void Undo() {
    // Entities that hang under root_ go with it. loose_ holds those made but not yet hung.
    if (root_ != nullptr) root_->FreeEntity();
    for (const Ref<TEntity>& e : loose_) e->FreeEntity();
    for (const Ref<TBrush>& b : brushes_)
      if (b != nullptr) b->FreeBrush();
    for (const Ref<TTexture>& t : textures_)
      if (t != nullptr) t->FreeTexture();
    root_.reset();
  }

 private:
  // ---- Reading ------------------------------------------------------------------------

  bool MoreRecords() { return !in_.Eof() && TB3D::NewTag(TB3D::ReadTag(in_)) == 0; }
  std::string Peek() { return TB3D::ReadTag(in_); }
  // Bytes left in the stream, used to bound counts before anything is sized by them.
  long long Left() const { return in_.Size() - in_.Pos(); }
  void ReadFloats(float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = in_.ReadFloat();
  }
  static std::string Repeat(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "- ";
    return s;
  }
  void Trace(const std::string& line) {
    if (log_b3d != 0) toolkit::DebugLog(line);
  }

  void Dispatch() {
    // Any other chunk ends an open triangle group, so a group spans only consecutive TRIS chunks.
    if (tag_ != "TRIS") FlushTris(true);
    if (tag_ == "TEXS") ReadTEXS();
    else if (tag_ == "BRUS") ReadBRUS();
    else if (tag_ == "NODE") ReadNODE();
    else if (tag_ == "ANIM") ReadANIM();
    else if (tag_ == "MESH") ReadMESH();
    else if (tag_ == "VRTS") ReadVRTS();
    else if (tag_ == "TRIS") ReadTRIS();
    else if (tag_ == "BONE") ReadBONE();
    else if (tag_ == "KEYS") ReadKEYS();
  }

  // ---- Nesting ---------------------------------------------------------------------------

  void Nest(std::int32_t length) {
    // pos is where this node's content begins, just after its length.
    const long long pos = in_.Pos();
    int level = level_ + 1;
    while (level > 0 && pos - ends_[level - 1] >= 8) --level;
    // Nesting of 100 levels or more makes the file damaged.
    if (level >= kLevels) throw Damaged{};
    ends_[level] = pos + length;
    // A top-level node has no node parent; Place hangs it under the root.
    if (level == 0) {
      node_parent_.reset();
    } else if (level == level_ + 1) {
      node_parent_ = last_node_;
    } else if (level < level_) {
      Ref<TEntity> p = root_;
      for (int k = 1; k < level && p != nullptr; ++k) {
        const int n = p->CountChildren();
        p = n > 0 ? p->GetChild(n) : nullptr;
      }
      if (p == nullptr) throw Damaged{};
      node_parent_ = p;
    }
    level_ = level;
  }

  // ---- Chunks ------------------------------------------------------------------------------

  void ReadTEXS() {
    while (MoreRecords()) {
      // The peeked bytes appear only in the trace.
      const std::string peeked = Peek();
      const std::string file = TB3D::b3dReadString(in_);
      std::int32_t flags = in_.ReadInt();
      const std::int32_t blend = in_.ReadInt();
      float f[5];
      ReadFloats(f, 5);
      Trace(" " + indent_ + "TEXS file=" + file + " flags=" + std::to_string(flags) +
            " blend=" + std::to_string(blend) + " tex_no=" + std::to_string(textures_.size()));
      // Flag 65536 selects coordinate set 1 and is taken out of the flags before the texture
      // loads.
      const int coords = (flags & 65536) != 0 ? 1 : 0;
      flags &= ~65536;
      Ref<TTexture> tex = TTexture::NewTexture();
      if (tex == nullptr || tex->blend == nullptr) {
        // A null entry keeps positions in textures_ equal to the file's texture ids.
        textures_.push_back(nullptr);
        continue;
      }
      *tex->blend = blend;
      *tex->coords = coords;
      *tex->u_pos = f[0];
      *tex->v_pos = f[1];
      *tex->u_scale = f[2];
      *tex->v_scale = f[3];
      *tex->angle = static_cast<float>(static_cast<double>(f[4]) * kDegrees);
      // A record with no file name keeps its parameters unloaded; it is freed at the end unless a
      // brush uses it.
      if (file.empty()) {
        unloaded_.push_back(tex);
        textures_.push_back(tex);
        continue;
      }
      std::string name = toolkit::StripDir(file);
      // For packed urls, the name is joined to TB3D::dir.
      if (dir_text_.rfind("incbin::", 0) == 0 || dir_text_.rfind("zip::", 0) == 0)
        name = TB3D::dir + "/" + name;
      Ref<TTexture> loaded = TTexture::LoadIntoRecord(name, flags, tex);
      // Each handle handed out by the load is given back by FreeUnusedRecords.
      if (loaded != nullptr) handed_out_.push_back(loaded);
      if (loaded != nullptr && loaded->flags != nullptr)
        Trace(" " + indent_ + peeked + " tex_name=" + name + " flags=" + std::to_string(*loaded->flags));
      // A failed load still takes its id's place, as null.
      textures_.push_back(loaded);
    }
  }

  void ReadBRUS() {
    const std::int32_t n_texs = in_.ReadInt();
    // One record's texture ids (4 bytes each) must fit in the bytes left.
    if (n_texs < 0 || static_cast<long long>(n_texs) * 4 > Left()) throw Damaged{};
    while (MoreRecords()) {
      const std::string name = TB3D::b3dReadString(in_);
      float c[5];
      ReadFloats(c, 5);
      const std::int32_t blend = in_.ReadInt();
      const std::int32_t fx = in_.ReadInt();
      // All ids of the record are read, even those beyond the brush's slots, so the next record
      // starts in the right place.
      std::vector<std::int32_t> ids(static_cast<std::size_t>(n_texs));
      for (std::int32_t& id : ids) id = in_.ReadInt();
      Trace(" " + indent_ + "BRUS name=" + name + " blend=" + std::to_string(blend) +
            " fx=" + std::to_string(fx) + " b_no_texs=" + std::to_string(n_texs));
      Ref<TBrush> b = TBrush::CreateBrush(255, 255, 255);
      // Pushed even when null, so brush ids stay equal to positions.
      brushes_.push_back(b);
      if (b == nullptr || b->no_texs == nullptr) continue;
      *b->no_texs = std::min<std::int32_t>(n_texs, TBrush::kSlots);
      *b->red = c[0];
      *b->green = c[1];
      *b->blue = c[2];
      *b->alpha = c[3];
      *b->shine = c[4];
      *b->blend = blend;
      *b->fx = fx;
      b->SetString(b->name, name);
      // Ids past the kept slots are dropped, and an id outside textures_ leaves its slot empty.
      for (int i = 0; i < std::min<std::int32_t>(n_texs, TBrush::kSlots); ++i) {
        const std::int32_t id = ids[static_cast<std::size_t>(i)];
        const Ref<TTexture> t = id >= 0 && static_cast<std::size_t>(id) < textures_.size()
                                    ? textures_[static_cast<std::size_t>(id)]
                                    : nullptr;
        if (t == nullptr) {
          b->tex[static_cast<std::size_t>(i)].reset();
          continue;
        }
        b->BrushTexture(t, 0, i);
        // A texture recorded here is not freed as unused.
        used_.push_back(t.get());
        const std::int32_t tflags = t->flags != nullptr ? *t->flags : 0;
        // When the texture has flag 2 and the brush has fx 16, fx 32 is added to the brush.
        if ((tflags & 2) != 0 && (*b->fx & 16) != 0) b->BrushFX(*b->fx | 32);
        Trace(" " + indent_ + "BRUS brush_no=" + std::to_string(brushes_.size() - 1) +
              " b_tex_id=" + std::to_string(id) + " ix=" + std::to_string(i) +
              " flags=" + std::to_string(tflags));
      }
    }
  }

  void ReadNODE() {
    // The node's name, position, scale and rotation wait for the MESH or BONE chunk that gives the
    // node its entity.
    node_name_ = TB3D::b3dReadString(in_);
    ReadFloats(node_pos_, 3);
    ReadFloats(node_scale_, 3);
    ReadFloats(node_quat_, 4);
    bone_.reset();
    Trace(" " + indent_ + "NODE name=" + node_name_ +
          (node_parent_ != nullptr ? " (parent=" + node_parent_->GetString(node_parent_->name) + ")"
                                   : std::string()));
    const std::string next = Peek();
    // A node followed directly by a NODE or ANIM has no MESH of its own, so an empty mesh is made
    // for it here.
    if (next == "NODE" || next == "ANIM") {
      mesh_ = MakeMesh();
      anim_.clear();
      indexed_ = false;
      // Nodes nested deeper hang under this mesh.
      last_node_ = mesh_;
    }
  }

  void ReadMESH() {
    // The mesh brush is painted over the whole mesh each time a triangle group of it ends.
    mesh_brush_ = in_.ReadInt();
    Trace(" " + indent_ + "MESH brush_id=" + std::to_string(mesh_brush_));
    mesh_ = MakeMesh();
    anim_.clear();
    indexed_ = false;
    last_node_ = mesh_;
  }

  void ReadVRTS() {
    // Flag 1: each vertex carries a normal; flag 2: each vertex carries a colour.
    vrts_flags_ = in_.ReadInt();
    const std::int32_t sets = in_.ReadInt();
    const std::int32_t size = in_.ReadInt();
    // The texture values of one record must fit in the bytes left (counted
    // without overflow: both numbers may be near the int range).
    if (sets < 0 || size < 0 || static_cast<long long>(sets) * size > Left() / 4) throw Damaged{};
    Trace(" " + indent_ + "VRTS flags=" + std::to_string(vrts_flags_) + " tc_sets=" + std::to_string(sets) +
          " tc_size=" + std::to_string(size));
    verts_.clear();
    while (MoreRecords()) {
      Vertex v{};
      ReadFloats(v.pos, 3);
      // Without flag 1, a vertex takes the last normal read, even one from an earlier VRTS chunk.
      // Colours work the same way.
      if ((vrts_flags_ & 1) != 0) ReadFloats(last_norm_, 3);
      if ((vrts_flags_ & 2) != 0) {
        float c[4];
        ReadFloats(c, 4);
        // Red, green and blue are scaled from 0-1 to 0-255; alpha is kept as read.
        last_col_[0] = c[0] * 255.0f;
        last_col_[1] = c[1] * 255.0f;
        last_col_[2] = c[2] * 255.0f;
        last_col_[3] = c[3];
      }
      std::copy(last_norm_, last_norm_ + 3, v.norm);
      std::copy(last_col_, last_col_ + 4, v.col);
      // Sets of no values change nothing past the two kept: they are not
      // walked one by one (a file may give billions of them).
      const std::int32_t walked = size > 0 ? sets : std::min<std::int32_t>(sets, 2);
      for (std::int32_t s = 0; s < walked; ++s) {
        for (std::int32_t k = 0; k < size; ++k) {
          const float value = in_.ReadFloat();
          // Only the first three values of each set are kept. For example, with size 2,
          // last_tex_[2] keeps its earlier value.
          if (k < 3) last_tex_[k] = value;
        }
        // Only the first two sets reach the vertex. With one set, the second stays 0.
        if (s < 2) std::copy(last_tex_, last_tex_ + 3, v.tex[s]);
        if (verts_.empty() && s < 2 && log_b3d != 0)
          Trace(" VRTS[0]: u=" + Text(last_tex_[0]) + " v=" + Text(last_tex_[1]) + " cset=" + std::to_string(s) +
                " nsets=" + std::to_string(sets));
      }
      verts_.push_back(v);
    }
  }

  void ReadTRIS() {
    const std::int32_t brush_id = in_.ReadInt();
    Trace(" " + indent_ + last_tag_ + " tr_brush_id=" + std::to_string(brush_id));
    // A new brush id ends the previous group without making normals, since the run of TRIS chunks
    // goes on.
    if (group_open_ && brush_id != group_brush_) FlushTris(false);
    group_open_ = true;
    group_brush_ = brush_id;
    while (MoreRecords()) {
      std::int32_t ids[3];
      for (std::int32_t& id : ids) {
        id = in_.ReadInt();
        // A corner outside the current VRTS vertices makes the file damaged.
        if (id < 0 || static_cast<std::size_t>(id) >= verts_.size()) throw Damaged{};
      }
      group_tris_.insert(group_tris_.end(), ids, ids + 3);
    }
    // When the next chunk is not TRIS, the run ends here and the group is flushed with normals.
    if (Peek() != "TRIS") FlushTris(true);
  }

  void ReadANIM() {
    const std::int32_t anim_flags = in_.ReadInt();
    const std::int32_t frames = in_.ReadInt();
    const float fps = in_.ReadFloat();
    // Frame counts below 0 or above 100000 make the file damaged.
    if (frames < 0 || frames > kMaxFrames) throw Damaged{};
    frames_ = frames;
    Trace(" " + indent_ + "ANIM flags=" + std::to_string(anim_flags) + " frames=" + std::to_string(frames) +
          " fps=" + std::to_string(static_cast<long long>(fps)));
    // Without a mesh, only the frame count is kept, for later BONE and KEYS chunks.
    if (mesh_ == nullptr) return;
    if (mesh_->anim != nullptr) *mesh_->anim = 1;
    if (mesh_->anim_seqs_first != nullptr) mesh_->anim_seqs_first[0] = 0;
    if (mesh_->anim_seqs_last != nullptr) mesh_->anim_seqs_last[0] = frames;
    if (!anim_.empty()) return;  // a second ANIM of one mesh makes no second set of copies
    // Each surface of the mesh gets an animated copy with the same coordinates and vertex range,
    // and with bone and weight arrays for BONE records to fill.
    for (const Ref<TSurface>& s : mesh_->surf_list.Snapshot()) {
      Ref<TSurface> a = mesh_->NewSurface();
      if (a == nullptr || a->no_verts == nullptr) continue;
      mesh_->MeshListAdd(mesh_->anim_surf_list, a);
      a->SurfaceFloatArrayCopy(qv::Surface::vert_coords, s);
      AnimSurface as;
      as.surf = a;
      as.count = *s->no_verts;
      *a->no_verts = as.count;
      as.vmin = *a->vmin = *s->vmin;
      as.vmax = *a->vmax = *s->vmax;
      constexpr int kBones[] = {qv::Surface::vert_bone1_no, qv::Surface::vert_bone2_no,
                                qv::Surface::vert_bone3_no, qv::Surface::vert_bone4_no};
      constexpr int kWeights[] = {qv::Surface::vert_weight1, qv::Surface::vert_weight2,
                                  qv::Surface::vert_weight3, qv::Surface::vert_weight4};
      for (int k = 0; k < 4; ++k) {
        as.bone[k] = a->SurfaceIntArrayResize(kBones[k], as.count + 1);
        as.weight[k] = a->SurfaceFloatArrayResize(kWeights[k], as.count + 1);
      }
      anim_.push_back(as);
    }
    // The copies changed, so the next BONE chunk builds the index again.
    indexed_ = false;
  }

  void ReadBONE() {
    if (mesh_ == nullptr) {
      // A bone with no mesh to weight: its id and weight records are read and dropped.
      while (MoreRecords()) {
        in_.ReadInt();
        in_.ReadFloat();
      }
      return;
    }
    // Each bone costs frames + 1 key entries. Over 2^24 entries in one file makes the file
    // damaged.
    const std::int64_t entries = static_cast<std::int64_t>(frames_) + 1;
    if (key_entries_ + entries > kMaxKeyEntries) throw Damaged{};
    key_entries_ += entries;
    if (!indexed_) IndexAnimSurfaces();
    Ref<TBone> b = mesh_->NewBone();
    if (b == nullptr) throw Damaged{};
    // The bone stays in loose_ until Place hangs it, so Undo frees it if Place throws.
    loose_.push_back(b);
    ++bone_count_;
    // Bones are numbered from 1 within the load.
    const std::int32_t number = bone_count_;
    while (MoreRecords()) {
      const std::int32_t id = in_.ReadInt();
      const float w = in_.ReadFloat();
      // Ids with no animated copy are passed by.
      if (id < 0 || static_cast<std::size_t>(id) + 1 >= index_start_.size()) continue;
      for (std::size_t k = index_start_[static_cast<std::size_t>(id)];
           k < index_start_[static_cast<std::size_t>(id) + 1]; ++k) {
        AnimSurface& a = anim_[index_[k]];
        // Each copy that holds the vertex gets the weight at the vertex's place within the copy's
        // range.
        InsertWeight(a, id - a.vmin, number, w);
      }
    }
    b->SetString(b->class_name, "Bone");
    SetNodeFields(*b);
    *b->n_px = node_pos_[0];
    *b->n_py = node_pos_[1];
    *b->n_pz = -node_pos_[2];
    *b->n_sx = node_scale_[0];
    *b->n_sy = node_scale_[1];
    *b->n_sz = node_scale_[2];
    *b->n_qw = node_quat_[0];
    *b->n_qx = node_quat_[1];
    *b->n_qy = node_quat_[2];
    *b->n_qz = node_quat_[3];
    Ref<TAnimationKeys> keys = TAnimationKeys::NewAnimationKeys(b);
    if (keys == nullptr || keys->frames == nullptr) throw Damaged{};
    *keys->frames = frames_;
    // Arrays of frames + 1 entries so that frames 0 through frames can be addressed.
    keys->AnimationKeysIntArrayResize(qv::AnimationKeys::flags, frames_ + 1);
    for (int n : {qv::AnimationKeys::px, qv::AnimationKeys::py, qv::AnimationKeys::pz,
                  qv::AnimationKeys::sx, qv::AnimationKeys::sy, qv::AnimationKeys::sz,
                  qv::AnimationKeys::qw, qv::AnimationKeys::qx, qv::AnimationKeys::qy,
                  qv::AnimationKeys::qz})
      keys->AnimationKeysFloatArrayResize(n, frames_ + 1);
    keys->InitFields();
    keys_ = keys;
    Place(b, true);
    // Once Place has hung the bone, it leaves loose_; the tree frees it from then on.
    loose_.pop_back();
    b->mat->GetInverse(b->inv_mat);
    bone_ = b;
    // When KEYS chunks follow, the bone is registered after the last of them.
    if (Peek() != "KEYS") Register();
  }

  void ReadKEYS() {
    // Flag 1: a position follows; flag 2: a scale; flag 4: a rotation.
    const std::int32_t flags = in_.ReadInt();
    while (MoreRecords()) {
      const std::int32_t frame = in_.ReadInt();
      float p[3] = {}, s[3] = {}, q[4] = {};
      if ((flags & 1) != 0) ReadFloats(p, 3);
      if ((flags & 2) != 0) ReadFloats(s, 3);
      if ((flags & 4) != 0) ReadFloats(q, 4);
      // Records for another bone or for frames outside 0..frames are still read, so the position
      // stays right, and then dropped.
      if (bone_ == nullptr || keys_ == nullptr || frame < 0 || frame > frames_) continue;
      TAnimationKeys& k = *keys_;
      const std::size_t f = static_cast<std::size_t>(frame);
      // Flags are added, not or-ed; the sum wraps round as the engine
      // reader's does, so both readers give one table for any file.
      k.flags[f] = static_cast<std::int32_t>(static_cast<std::uint32_t>(k.flags[f]) +
                                             static_cast<std::uint32_t>(flags));
      if ((flags & 1) != 0) {
        k.px[f] = p[0];
        k.py[f] = p[1];
        // Positions and rotations take the same sign changes as the matrices Place builds.
        k.pz[f] = -p[2];
      }
      if ((flags & 2) != 0) {
        k.sx[f] = s[0];
        k.sy[f] = s[1];
        k.sz[f] = s[2];
      }
      if ((flags & 4) != 0) {
        k.qw[f] = -q[0];
        k.qx[f] = q[1];
        k.qy[f] = q[2];
        k.qz[f] = -q[3];
      }
    }
    // The last KEYS chunk of a bone registers it.
    if (bone_ != nullptr && Peek() != "KEYS") Register();
  }

  // ---- Entities -----------------------------------------------------------------------------

  void SetNodeFields(TEntity& e) {
    // The local fields take the file's values as they are; pz is not mirrored here, unlike the
    // matrices.
    e.SetString(e.name, node_name_);
    *e.px = node_pos_[0];
    *e.py = node_pos_[1];
    *e.pz = node_pos_[2];
    *e.sx = node_scale_[0];
    *e.sy = node_scale_[1];
    *e.sz = node_scale_[2];
    *e.qw = node_quat_[0];
    *e.qx = node_quat_[1];
    *e.qy = node_quat_[2];
    *e.qz = node_quat_[3];
    // The local rotation agrees with the matrix built below, so a later
    // update from the local fields keeps it.
    e.rotmat->LoadIdentity();
    TQuaternion::QuatToMat(-node_quat_[0], node_quat_[1], node_quat_[2], -node_quat_[3], e.rotmat);
  }

  Ref<TMesh> MakeMesh() {
    Ref<TMesh> m = TMesh::NewMesh();
    // A mesh without its fields makes the file damaged.
    if (m == nullptr || m->px == nullptr) throw Damaged{};
    loose_.push_back(m);
    m->SetString(m->class_name, "Mesh");
    SetNodeFields(*m);
    m->EntityListAdd(TEntity::entity_list(), nullptr);
    // Place can throw, so the mesh sits in loose_ until it is hung.
    Place(m, false);
    loose_.pop_back();
    return m;
  }

  // Hangs a new entity in the tree and builds its world matrix. The first
  // entity made is the root, under the caller's parent; a bone cannot be.
  void Place(const Ref<TEntity>& e, bool bone) {
    if (root_ == nullptr) {
      // A bone as the first entity has no mesh to belong to, so the file is damaged.
      if (bone) throw Damaged{};
      e->AddParent(parent_);
      root_ = e;
      root_mesh_ = std::static_pointer_cast<TMesh>(e);
    } else {
      // Later top-level nodes, and nodes whose parent made no entity, hang under the root.
      e->AddParent(level_ > 0 && node_parent_ != nullptr ? node_parent_ : root_);
    }
    float* g = e->mat->grid;
    // Rotation first, then the translation with z mirrored, then each of the first three rows
    // scaled by one axis.
    e->mat->LoadIdentity();
    if (!bone) {
      TQuaternion::QuatToMat(-node_quat_[0], node_quat_[1], node_quat_[2], -node_quat_[3], e->mat);
      g[12] = node_pos_[0];
      g[13] = node_pos_[1];
      g[14] = -node_pos_[2];
      for (int c = 0; c < 3; ++c) {
        g[c] *= node_scale_[0];
        g[4 + c] *= node_scale_[1];
        g[8 + c] *= node_scale_[2];
      }
      const Ref<TEntity> p = e->GetParent();
      // Multiplied by the parent's matrix, so a mesh's matrix is a world matrix.
      if (p != nullptr && p->mat != nullptr) e->mat->Multiply2(p->mat);
    } else {
      // A bone's matrix takes no scale, and only a parent bone's matrix is applied to it.
      TQuaternion::QuatToMat(-node_quat_[0], node_quat_[1], node_quat_[2], -node_quat_[3], e->mat);
      g[12] = node_pos_[0];
      g[13] = node_pos_[1];
      g[14] = -node_pos_[2];
      const Ref<TEntity> p = e->GetParent();
      if (p != nullptr && p->mat != nullptr && dynamic_cast<TBone*>(p.get()) != nullptr)
        e->mat->Multiply2(p->mat);
    }
  }

  void Register() {
    bone_->EntityListAdd(TEntity::entity_list(), nullptr);
    // The fast path is taken when the engine array's size, the cursor and the mirror's size all
    // equal the number of earlier bones.
    if (mesh_->bones.EngineSize() == bone_count_ - 1 && mesh_->bones.cursor == bone_count_ - 1 &&
        mesh_->bones.size() == static_cast<std::size_t>(bone_count_ - 1)) {
      // The bone array and its mirror hold the bones before this one: the
      // bone is appended to both, as growing the array by one and setting
      // its last element would leave them, without reading the others again.
      mesh_->MeshListAdd(mesh_->bones, bone_);
    } else {
      // Otherwise the engine array is grown to bone_count_, the bone is set last, and the mirror
      // is copied again.
      mesh_->MeshArrayResize(qv::Mesh::bones, bone_count_);
      mesh_->MeshArraySet(qv::Mesh::bones, bone_count_ - 1, bone_);
      mesh_->CopyList(mesh_->bones);  // the set element joins the mirror too
    }
    // Nodes nested under the bone hang under it.
    last_node_ = bone_;
    bone_.reset();
    keys_.reset();
  }

  // For each vertex number of the file, the animated copies that hold it
  // (counts, then offsets, then the copies): BONE records find them without
  // looking at every copy.
  void IndexAnimSurfaces() {
    // A counting sort. For example, copies A (0..2) and B (2..4) give index_start_ = 0,1,2,4,5,6
    // and index_ = A,A,A,B,B,B, so id 2 finds A and B at entries 2 and 3.
    indexed_ = true;
    std::size_t ids = 0;
    for (const AnimSurface& a : anim_)
      if (a.count > 0 && a.vmin >= 0 && a.vmax >= a.vmin) ids = std::max(ids, static_cast<std::size_t>(a.vmax) + 1);
    index_start_.assign(ids + 1, 0);
    auto covered = [](const AnimSurface& a, std::int32_t& lo, std::int32_t& hi) {
      if (a.count <= 0 || a.vmin < 0 || a.vmax < a.vmin) return false;
      lo = a.vmin;
      // The range is clipped to count - 1, so no id reaches past the copy's arrays.
      hi = std::min(a.vmax, a.vmin + a.count - 1);
      return true;
    };
    std::int32_t lo = 0, hi = -1;
    for (const AnimSurface& a : anim_)
      if (covered(a, lo, hi))
        for (std::int32_t id = lo; id <= hi; ++id) ++index_start_[static_cast<std::size_t>(id) + 1];
    for (std::size_t i = 1; i < index_start_.size(); ++i) index_start_[i] += index_start_[i - 1];
    index_.assign(index_start_.back(), 0);
    std::vector<std::size_t> fill(index_start_.begin(), index_start_.end() - 1);
    for (std::size_t n = 0; n < anim_.size(); ++n)
      if (covered(anim_[n], lo, hi))
        for (std::int32_t id = lo; id <= hi; ++id) index_[fill[static_cast<std::size_t>(id)]++] = n;
  }

  // Keeps each vertex's four largest weights in falling order. For example, 0.5, 0.3 with 0.4
  // inserted becomes 0.5, 0.4, 0.3. A weight above none of the four is dropped, and an equal
  // weight goes after the bones already there.
  static void InsertWeight(AnimSurface& a, std::int32_t i, std::int32_t bone, float w) {
    int slot = 4;
    for (int k = 0; k < 4; ++k) {
      if (w > a.weight[k][i]) {
        slot = k;
        break;
      }
    }
    if (slot == 4) return;
    for (int k = 3; k > slot; --k) {
      a.bone[k][i] = a.bone[k - 1][i];
      a.weight[k][i] = a.weight[k - 1][i];
    }
    a.bone[slot][i] = bone;
    a.weight[slot][i] = w;
  }

  // ---- Triangle groups --------------------------------------------------------------------

  // Ends the open group of TRIS chunks: its triangles go into surfaces of the
  // current mesh that hold only the vertices they use, a further surface
  // beginning wherever 16-bit corners could not address the range. When the
  // run of TRIS chunks ends there, a mesh without file normals gets its own.
  void FlushTris(bool run_ends) {
    if (!group_open_) return;
    group_open_ = false;
    // The group is moved out so the chunks that follow start a fresh one.
    const std::vector<std::int32_t> tris = std::move(group_tris_);
    group_tris_.clear();
    if (mesh_ == nullptr) return;  // triangles before any MESH are read and dropped
    const Ref<TBrush> brush = BrushAt(group_brush_);
    const Ref<TBrush> mesh_brush = BrushAt(mesh_brush_);
    if (tris.empty()) {
      // An empty group makes one surface with every vertex and no triangles, and no vertex range
      // set.
      MakeSurface(0, static_cast<std::int32_t>(verts_.size()) - 1, tris, 0, 0, brush, false);
    } else {
      std::size_t first = 0;
      std::int32_t lo = tris[0], hi = tris[0];
      for (std::size_t t = 0; t < tris.size(); t += 3) {
        const std::int32_t tlo = std::min({tris[t], tris[t + 1], tris[t + 2]});
        const std::int32_t thi = std::max({tris[t], tris[t + 1], tris[t + 2]});
        const std::int32_t nlo = std::min(lo, tlo), nhi = std::max(hi, thi);
        // A surface ends once its corners would span 65536 vertices. For example, a range of
        // 0..65000 followed by a triangle on 65530..65536 gives a surface for 0..65000 and starts
        // the range 65530..65536.
        if (nhi - nlo >= kCornerRange) {
          MakeSurface(lo, hi, tris, first, t, brush, true);
          first = t;
          lo = tlo;
          hi = thi;
        } else {
          lo = nlo;
          hi = nhi;
        }
      }
      MakeSurface(lo, hi, tris, first, tris.size(), brush, true);
    }
    // The mesh brush is painted after the surfaces, over the group brush.
    if (mesh_brush != nullptr) mesh_->PaintEntity(mesh_brush);
    // Normals are made only when the run ends and the VRTS chunk gave none.
    if (run_ends && (vrts_flags_ & 1) == 0) mesh_->UpdateNormals();
  }

  void MakeSurface(std::int32_t lo, std::int32_t hi, const std::vector<std::int32_t>& tris, std::size_t first,
                   std::size_t end, const Ref<TBrush>& brush, bool ranged) {
    Ref<TSurface> s = mesh_->CreateSurface(nullptr);
    if (s == nullptr) return;
    // Only vertices lo..hi are copied, so corners are rebased by lo.
    for (std::int32_t i = lo; i <= hi; ++i) {
      const Vertex& v = verts_[static_cast<std::size_t>(i)];
      const int n = s->AddVertex(v.pos[0], v.pos[1], v.pos[2]);
      s->VertexNormal(n, v.norm[0], v.norm[1], v.norm[2]);
      s->VertexColor(n, v.col[0], v.col[1], v.col[2], v.col[3]);
      s->VertexTexCoords(n, v.tex[0][0], v.tex[0][1], v.tex[0][2], 0);
      s->VertexTexCoords(n, v.tex[1][0], v.tex[1][1], v.tex[1][2], 1);
    }
    for (std::size_t t = first; t < end; t += 3) s->AddTriangle(tris[t] - lo, tris[t + 1] - lo, tris[t + 2] - lo);
    // Grouped surfaces record their file vertex range, which ANIM copies and BONE records rely on.
    if (ranged && s->vmin != nullptr) {
      *s->vmin = lo;
      *s->vmax = hi;
    }
    if (brush != nullptr) s->PaintSurface(brush);
  }

  Ref<TBrush> BrushAt(std::int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < brushes_.size() ? brushes_[static_cast<std::size_t>(id)]
                                                                      : nullptr;
  }

  // Texture records that never loaded and that no brush names hold nothing.
  // The BRUS brushes only carried their values to the surfaces painted with
  // them: they go, so a model freed again leaves none behind.
  // Each texture load handed out a handle, which the load gives back: the
  // textures stay in the cache and with the surfaces painted with them.
  void FreeUnusedRecords() {
    // A record that a brush uses is kept.
    const std::unordered_set<const Wrapper*> used(used_.begin(), used_.end());
    for (const Ref<TTexture>& t : unloaded_)
      if (used.count(t.get()) == 0) t->FreeTexture();
    unloaded_.clear();
    for (const Ref<TTexture>& t : handed_out_) t->GiveBackHandle();
    handed_out_.clear();
    textures_.clear();  // the rest belong to the surfaces and the cache now
    for (const Ref<TBrush>& b : brushes_)
      if (b != nullptr) b->FreeBrush();
    brushes_.clear();
  }

  void TraceMeshes() {
    // Depth first. Children are pushed last to first, so they are visited in tree order.
    std::vector<Ref<TEntity>> todo = {root_};
    while (!todo.empty()) {
      Ref<TEntity> e = todo.back();
      todo.pop_back();
      // Bones are left out of the trace; their children are still visited.
      if (auto m = std::dynamic_pointer_cast<TMesh>(e); m != nullptr && dynamic_cast<TBone*>(e.get()) == nullptr) {
        Trace(" MESH name=" + m->GetString(m->name));
        for (const Ref<TSurface>& s : m->surf_list.Snapshot())
          Trace(" TRIS no_verts=" + std::to_string(s->CountVertices()) +
                " no_tris=" + std::to_string(s->CountTriangles()));
      }
      for (int i = e->CountChildren(); i >= 1; --i)
        if (Ref<TEntity> c = e->GetChild(i)) todo.push_back(c);
    }
  }

  // in_ refers to the caller's stream; closing it is left to the caller.
  toolkit::Stream& in_;
  Ref<TEntity> parent_;
  std::string dir_text_;
  std::string tag_, prev_tag_, indent_;
  std::string last_tag_ = "";
  // -1 before the first NODE, so the first NODE gets level 0.
  int level_ = -1;
  // The end position of the node chunk open at each level.
  long long ends_[kLevels] = {};
  Ref<TEntity> root_, last_node_, node_parent_;
  Ref<TMesh> root_mesh_, mesh_;
  Ref<TBone> bone_;
  Ref<TAnimationKeys> keys_;
  std::vector<Ref<TEntity>> loose_;  // made and not yet hung in the tree
  std::vector<Ref<TTexture>> textures_, unloaded_, handed_out_;
  std::vector<const Wrapper*> used_;
  std::vector<Ref<TBrush>> brushes_;
  std::vector<AnimSurface> anim_;
  bool indexed_ = false;  // index_ matches anim_
  std::vector<std::size_t> index_start_, index_;
  std::vector<Vertex> verts_;
  std::vector<std::int32_t> group_tris_;
  bool group_open_ = false;
  std::int32_t group_brush_ = -1, mesh_brush_ = -1, vrts_flags_ = 0, frames_ = 0, bone_count_ = 0;
  std::int64_t key_entries_ = 0;
  std::string node_name_;
  float node_pos_[3] = {}, node_scale_[3] = {}, node_quat_[4] = {};
  float last_norm_[3] = {}, last_col_[4] = {}, last_tex_[3] = {};
};

// Moves the working directory for one load and back on every exit.
class WorkingDir {
 public:
  explicit WorkingDir(const std::string& to) : before_(toolkit::CurrentDir()) {
    // An empty directory leaves the working directory where it is; the destructor moves it back.
    if (!to.empty()) toolkit::ChangeDir(to);
  }
  ~WorkingDir() {
    if (!before_.empty()) toolkit::ChangeDir(before_);
  }
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

 private:
  std::string before_;
};

}  // namespace

std::string B3DUrlDirectory(const std::string& url) {
  // For example, "a/b/c.b3d" gives "a/b", and a url with no separator is returned whole.
  const std::size_t cut = url.find_last_of("/\\");
  return cut == std::string::npos ? url : url.substr(0, cut);
}

Ref<TMesh> TB3D::LoadAnimB3D(const std::string& url, const Ref<TEntity>& parent) {
  toolkit::StreamPtr stream = toolkit::ReadFile(url);
  if (stream == nullptr) {
    toolkit::DebugLog(" Invalid B3D stream: " + url);
    return nullptr;
  }
  Ref<TMesh> mesh = LoadAnimB3DFromStream(*stream, url, parent);
  // The stream is closed here; LoadAnimB3DFromStream leaves it open.
  stream->Close();
  return mesh;
}

Ref<TMesh> TB3D::LoadAnimB3DFromStream(toolkit::Stream& stream, const std::string& url,
                                       const Ref<TEntity>& parent) {
  // TB3D::dir is also what ReadTEXS puts in front of names for packed urls.
  dir = toolkit::ExtractDir(url);
  WorkingDir moved(dir);
  const std::string dir_text = B3DUrlDirectory(url);
  const std::string tag = ReadTag(stream);
  stream.ReadLong();
  const std::int32_t version = stream.ReadInt();
  if (tag != "BB3D") {
    toolkit::DebugLog(" Invalid B3D file: " + dir_text);
    return nullptr;
  }
  // Versions of 100 and above are refused; for example, 1 loads and 100 does not.
  if (version / 100 > 0) {
    toolkit::DebugLog(" Invalid B3D version: " + std::to_string(version));
    return nullptr;
  }
  if (log_b3d != 0) toolkit::DebugLog(" Dir=" + dir_text + " file.size=" + std::to_string(stream.Size()));
  Reader reader(stream, url, parent);
  Ref<TMesh> mesh;
  try {
    mesh = reader.Run();
  } catch (const Damaged&) {
    reader.Undo();
    toolkit::DebugLog(" Invalid B3D file: " + dir_text);
    return nullptr;
  } catch (const toolkit::StreamError&) {
    reader.Undo();
    toolkit::DebugLog(" Invalid B3D file: " + dir_text);
    throw;
  }
  if (log_b3d != 0) toolkit::DebugLog("");
  return mesh;
}

int TB3D::TrimVerts(const Ref<TSurface>& surface) {
  Surface* s = InstanceAs<Surface>(surface);
  if (s == nullptr) return 0;
  // The cached array pointers are read again after trimming, so they match the surface's arrays.
  qvTrimVerts(s);
  surface->vert_coords = qvSurfaceFloatPtr(s, qv::Surface::vert_coords);
  surface->vert_norm = qvSurfaceFloatPtr(s, qv::Surface::vert_norm);
  surface->vert_tex_coords0 = qvSurfaceFloatPtr(s, qv::Surface::vert_tex_coords0);
  surface->vert_tex_coords1 = qvSurfaceFloatPtr(s, qv::Surface::vert_tex_coords1);
  surface->vert_col = qvSurfaceFloatPtr(s, qv::Surface::vert_col);
  surface->tris = qvSurfaceShortPtr(s, qv::Surface::tris);
  return 0;
}

std::string TB3D::b3dReadString(toolkit::Stream& stream) {
  // Bytes up to the first zero byte, which is consumed but not kept.
  std::string text;
  while (true) {
    const std::uint8_t c = stream.ReadByte();
    if (c == 0) return text;
    text += static_cast<char>(c);
  }
}

std::string TB3D::ReadTag(toolkit::Stream& stream) {
  const long long pos = stream.Pos();
  std::string tag;
  while (tag.size() < 4 && stream.Pos() < stream.Size()) tag += static_cast<char>(stream.ReadByte());
  stream.Seek(pos);
  return tag;
}

int TB3D::NewTag(const std::string& tag) {
  // Gives 1 only for the nine tags Dispatch reads.
  static const char* const kTags[] = {"TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"};
  for (const char* t : kTags)
    if (tag == t) return 1;
  return 0;
}

}  // namespace quarvel
