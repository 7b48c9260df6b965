// Entity: the animation state and the sequence table. Playback is started
// and positioned here; the world update advances playing meshes
// (Global::UpdateEntityAnim) and the posing code turns key frames into the
// animated surface copies (AnimationEntries).
//
// Every sequence number is checked against the table, and every key frame
// against the key table or key-frame list it would write: out of range does
// nothing (queries answer 0).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/geometry/animation_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

// Whether seq names a sequence that the table holds.
bool HasSeq(const Entity& e, int seq) {
  return seq >= 0 && seq <= e.no_seqs && static_cast<std::size_t>(seq) < e.anim_seqs_first.size() &&
         static_cast<std::size_t>(seq) < e.anim_seqs_last.size();
}

// Key-table entries (tables x frames) a mesh's bones may hold in all after
// AddAnimSeq: as many as one model file may ask for.
constexpr std::size_t kMaxKeyEntries = std::size_t{1} << 24;

// a + b and a - b, held within the range of int.
int SaturatingAdd(int a, int b) {
  const long long r = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(r, INT_MIN, INT_MAX));
}
int SaturatingSub(int a, int b) {
  const long long r = static_cast<long long>(a) - b;
  return static_cast<int>(std::clamp<long long>(r, INT_MIN, INT_MAX));
}

// Makes sure sequence 0 exists in both arrays.
void EnsureSeqZero(Entity& e) {
  if (e.anim_seqs_first.empty()) e.anim_seqs_first.push_back(0);
  if (e.anim_seqs_last.empty()) e.anim_seqs_last.push_back(0);
}

// Appends a sequence running from first to last and answers its number.
// Both arrays end up with no_seqs + 1 entries.
int AppendSeq(Entity& e, int first, int last) {
  e.no_seqs = std::max(e.no_seqs, 0) + 1;
  const std::size_t n = static_cast<std::size_t>(e.no_seqs) + 1;
  e.anim_seqs_first.resize(n, 0);
  e.anim_seqs_last.resize(n, 0);
  e.anim_seqs_first[n - 1] = first;
  e.anim_seqs_last[n - 1] = last;
  return e.no_seqs;
}

// A time taken back into first..last by whole lengths of the sequence: a
// time past the end lands in (first, last], one before the start in
// [first, last). Computed with one division, however far outside it lies.
float WrapIntoSequence(float time, int first, int last) {
  const double length = static_cast<double>(last) - first;
  if (!(length > 0.0)) return time;
  const double t = time;
  if (t > last) {
    const double r = std::fmod(t - last, length);
    return static_cast<float>(r == 0.0 ? last : first + r);
  }
  if (t < first) {
    const double r = std::fmod(first - t, length);
    return static_cast<float>(r == 0.0 ? first : last - r);
  }
  return time;
}

// The rotation of a local rotation matrix as a quaternion (w, x, y, z).
void RotationToQuaternion(const Matrix& m, float& w, float& x, float& y, float& z) {
  const float (*g)[4] = m.grid;
  const float trace = g[0][0] + g[1][1] + g[2][2] + 1.0f;
  if (trace > 0.0001f) {
    const float s = 0.5f / std::sqrt(trace);
    w = 0.25f / s;
    x = (g[1][2] - g[2][1]) * s;
    y = (g[2][0] - g[0][2]) * s;
    z = (g[0][1] - g[1][0]) * s;
  } else if (g[0][0] > g[1][1] && g[0][0] > g[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + g[0][0] - g[1][1] - g[2][2]);
    w = (g[1][2] - g[2][1]) / s;
    x = s / 4.0f;
    y = (g[1][0] + g[0][1]) / s;
    z = (g[2][0] + g[0][2]) / s;
  } else if (g[1][1] > g[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + g[1][1] - g[0][0] - g[2][2]);
    w = (g[2][0] - g[0][2]) / s;
    x = (g[1][0] + g[0][1]) / s;
    y = s / 4.0f;
    z = (g[2][1] + g[1][2]) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + g[2][2] - g[0][0] - g[1][1]);
    w = (g[0][1] - g[1][0]) / s;
    x = (g[2][0] + g[0][2]) / s;
    y = (g[2][1] + g[1][2]) / s;
    z = s / 4.0f;
  }
}

// Records the current pose of every bone of the mesh as its key at frame f.
void SetBoneKeys(Mesh& mesh, float frame, bool pos_key, bool rot_key, bool scale_key) {
  // Truncation toward zero: anything from -1 (exclusive) up names a frame
  // from 0; NaN and times beyond int are outside every table.
  if (!(frame > -1.0f && frame < 2147483647.0f)) return;
  const std::size_t f = static_cast<std::size_t>(static_cast<long long>(frame));
  const int flags = (rot_key ? 4 : 0) + (pos_key ? 1 : 0) + (scale_key ? 2 : 0);
  for (Bone* bone : mesh.bones) {
    if (bone == nullptr || bone->keys == nullptr) continue;
    AnimationKeys& k = *bone->keys;
    if (f >= k.Entries()) continue;
    k.flags[f] = flags;
    if (rot_key) {
      float w = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
      RotationToQuaternion(bone->rotmat, w, x, y, z);
      k.qw[f] = -w;
      k.qx[f] = x;
      k.qy[f] = y;
      k.qz[f] = z;
    }
    if (pos_key) {
      k.px[f] = bone->px;
      k.py[f] = bone->py;
      k.pz[f] = -bone->pz;
    }
    if (scale_key) {
      k.sx[f] = bone->sx;
      k.sy[f] = bone->sy;
      k.sz[f] = bone->sz;
    }
  }
}

// Inserts a vertex key at `frame` into every surface of a vertex-animated
// mesh: the key-frame list of the animated copy gets the frame and the
// surface's position array a block at the matching place, built from its
// first block moved by the entity's position, scale and rotation.
void SetVertexKeys(Mesh& mesh, float frame, bool pos_key, bool rot_key, bool scale_key) {
  const float (*m)[4] = mesh.rotmat.grid;
  const float d = m[0][3] + m[1][3] + m[2][3] + m[3][3];
  std::vector<float> block;
  const bool grow_frame_box = !mesh.frame_box.Empty();
  auto s_it = mesh.surf_list.begin();
  auto a_it = mesh.anim_surf_list.begin();
  for (; s_it != mesh.surf_list.end() && a_it != mesh.anim_surf_list.end(); ++s_it, ++a_it) {
    Surface* s = *s_it;
    Surface* a = *a_it;
    if (s == nullptr || a == nullptr) continue;
    std::vector<float>& keys = a->vert_weight4;
    if (keys.empty() || !(frame >= keys.front() && frame <= keys.back())) continue;
    const std::size_t nv = static_cast<std::size_t>(std::max(a->no_verts, 0));
    const std::size_t block_len = nv * 3;
    // Every block of the list must be there, or the new one would land
    // between the wrong keys.
    if (s->vert_coords.size() < keys.size() * block_len) continue;

    const auto at = std::lower_bound(keys.begin(), keys.end(), frame);
    const std::size_t k = static_cast<std::size_t>(at - keys.begin());

    block.resize(block_len);
    for (std::size_t v = 0; v < nv; ++v) {
      float x = s->vert_coords[v * 3], y = s->vert_coords[v * 3 + 1], z = s->vert_coords[v * 3 + 2];
      if (pos_key) {
        x += mesh.px;
        y += mesh.py;
        z -= mesh.pz;
      }
      if (scale_key) {
        x *= mesh.sx;
        y *= mesh.sy;
        z *= mesh.sz;
      }
      if (rot_key) {
        const float zp = -z;
        const float rx = (m[0][0] * x + m[1][0] * y + m[2][0] * zp) / d;
        const float ry = (m[0][1] * x + m[1][1] * y + m[2][1] * zp) / d;
        const float rz = -(m[0][2] * x + m[1][2] * y + m[2][2] * zp) / d;
        x = rx;
        y = ry;
        z = rz;
      }
      block[v * 3] = x;
      block[v * 3 + 1] = y;
      block[v * 3 + 2] = z;
    }
    keys.insert(at, frame);
    // One range insert moves the later blocks once.
    s->vert_coords.insert(s->vert_coords.begin() + static_cast<std::ptrdiff_t>(k * block_len), block.begin(),
                          block.end());
    // A model culled by where its frames reach takes the new key in.
    if (grow_frame_box) {
      mesh.frame_box.TakeStored(block.data(), nv);
      mesh.reset_bounds = 1;
    }
  }
}

}  // namespace

void Entity::Animate(int mode, float speed, int seq, int trans) {
  if (!HasSeq(*this, seq)) return;
  anim_mode = mode;
  anim_speed = speed;
  anim_seq = seq;
  anim_trans = trans;
  // A transition's blend factor starts at 0; one of a single update blends
  // nothing (its one step is the step that ends it), so it starts the
  // sequence at its first frame as one of none does.
  anim_time = trans > 1 ? 0.0f : static_cast<float>(anim_seqs_first[static_cast<std::size_t>(seq)]);
  anim_update = 1;
  if (anim_list == 0) {
    anim_list = 1;
    if (!animate_list.Contains(this)) animate_list.push_back(this);
  }
}

void Entity::SetAnimTime(float time, int seq) {
  if (!HasSeq(*this, seq)) return;
  anim_mode = -1;
  anim_trans = 0;
  anim_update = 0;
  anim_seq = seq;
  anim_speed = 0.0f;
  const int first = anim_seqs_first[static_cast<std::size_t>(seq)];
  const int last = anim_seqs_last[static_cast<std::size_t>(seq)];
  const float t = WrapIntoSequence(time + static_cast<float>(first), first, last);
  if (Mesh* mesh = dynamic_cast<Mesh*>(this)) AnimationEntries::AnimateMesh(mesh, t, first, last);
  anim_time = t;
}

float Entity::AnimTime() {
  if (anim_trans > 0 || anim_mode == 0) return 0.0f;
  if (!HasSeq(*this, anim_seq)) return 0.0f;
  return anim_time - static_cast<float>(anim_seqs_first[static_cast<std::size_t>(anim_seq)]);
}

int Entity::AnimLength() {
  if (!HasSeq(*this, anim_seq)) return 0;
  const std::size_t s = static_cast<std::size_t>(anim_seq);
  return SaturatingSub(anim_seqs_last[s], anim_seqs_first[s]);
}

int Entity::ExtractAnimSeq(int first, int last, int seq) {
  if (!HasSeq(*this, seq)) return 0;
  const int offset = seq == 0 ? 0 : anim_seqs_first[static_cast<std::size_t>(seq)];
  return AppendSeq(*this, SaturatingAdd(first, offset), SaturatingAdd(last, offset));
}

int Entity::AddAnimSeq(int length) {
  EnsureSeqZero(*this);
  Mesh* mesh = dynamic_cast<Mesh*>(this);
  if (anim == 0) {
    if (mesh == nullptr) return no_seqs;
    // A static mesh becomes vertex-animated: each surface gets an animated
    // copy and two equal key blocks, for frame 0 and frame `length`.
    anim = 2;
    anim_render = 1;
    anim_seqs_first[0] = 0;
    anim_seqs_last[0] = length;
    for (Surface* s : mesh->surf_list) {
      if (s == nullptr) continue;
      const int nv = std::max(s->no_verts, 0);
      s->vert_coords.resize(static_cast<std::size_t>(nv) * 3, 0.0f);  // exactly one block
      Surface* a = new Surface();
      a->no_verts = nv;
      a->vert_coords = s->vert_coords;
      a->vmin = s->vmin;
      a->vmax = s->vmax;
      a->vert_weight4 = {0.0f, static_cast<float>(length)};
      mesh->AttachAnimSurface(a);
      s->vert_coords.insert(s->vert_coords.end(), a->vert_coords.begin(), a->vert_coords.end());
    }
    return no_seqs;
  }

  const int end = anim_seqs_last[0];
  const int new_end = SaturatingAdd(end, length);
  const std::size_t entries = static_cast<std::size_t>(std::max(new_end, -1)) + 1;
  if (mesh != nullptr && anim == 1) {
    // Every keyed bone's table grows to one entry per frame: a timeline
    // whose tables cannot be held is refused before anything changes.
    std::size_t keyed = 0;
    for (const Bone* bone : mesh->bones) keyed += bone != nullptr && bone->keys != nullptr ? 1 : 0;
    if (keyed != 0 && entries > kMaxKeyEntries / keyed) {
      LogError("Error: AddAnimSeq of " + std::to_string(length) + " frames: " + std::to_string(keyed) +
               " key tables of " + std::to_string(entries) + " entries each, more than " +
               std::to_string(kMaxKeyEntries) + " entries in all");
      return 0;
    }
  }
  const int seq = AppendSeq(*this, end, new_end);
  anim_seqs_last[0] = new_end;
  if (mesh == nullptr) return seq;
  if (anim == 1) {
    for (Bone* bone : mesh->bones) {
      if (bone == nullptr || bone->keys == nullptr) continue;
      bone->keys->frames = new_end;
      bone->keys->ResizeAll(entries);
    }
  } else if (anim == 2) {
    for (Surface* a : mesh->anim_surf_list)
      if (a != nullptr && !a->vert_weight4.empty()) a->vert_weight4.back() = static_cast<float>(new_end);
  }
  return seq;
}

void Entity::SetAnimKey(float frame, int pos_key, int rot_key, int scale_key) {
  Mesh* mesh = dynamic_cast<Mesh*>(this);
  if (mesh == nullptr) return;
  if (anim == 1) {
    SetBoneKeys(*mesh, frame, pos_key != 0, rot_key != 0, scale_key != 0);
  } else if (anim == 2) {
    SetVertexKeys(*mesh, frame, pos_key != 0, rot_key != 0, scale_key != 0);
  }
}

int Animation::AppendLoadedSeq(Entity& entity, Mesh& loaded) {
  EnsureSeqZero(entity);
  const int loaded_last = loaded.anim_seqs_last.empty() ? 0 : loaded.anim_seqs_last[0];
  const int end = entity.anim_seqs_last[0];
  const int new_end = SaturatingAdd(end, loaded_last);
  const int seq = AppendSeq(entity, end, new_end);
  entity.anim_seqs_last[0] = new_end;

  // Each bone takes the loaded keys of its namesake, the loaded frame 0
  // replacing this table's final entry.
  if (Mesh* mesh = dynamic_cast<Mesh*>(&entity)) {
    for (Bone* bone : mesh->bones) {
      if (bone == nullptr || bone->keys == nullptr) continue;
      const Bone* from = dynamic_cast<const Bone*>(loaded.FindChild(bone->name));
      if (from == nullptr || from->keys == nullptr) continue;
      AnimationKeys& k = *bone->keys;
      const AnimationKeys& lk = *from->keys;
      if (!k.flags.empty()) k.flags.pop_back();
      k.flags.insert(k.flags.end(), lk.flags.begin(), lk.flags.end());
      const auto dst = k.FloatArrays();
      const auto src = lk.FloatArrays();
      for (std::size_t i = 0; i < dst.size(); ++i) {
        if (!dst[i]->empty()) dst[i]->pop_back();
        dst[i]->insert(dst[i]->end(), src[i]->begin(), src[i]->end());
      }
      k.frames = new_end;
    }
  }
  return seq;
}
