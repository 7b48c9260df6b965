// Animation: skeletal poses from key-frame tables, baked frames, vertex
// animation, transitions, poses from bone transforms set by hand, and the
// skinning that moves the vertices after the bones.
#include "engine/animation/animation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <list>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/entity.h"
#include "engine/core/fetch_ahead.h"
#include "engine/core/kind_of.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

constexpr int kPositionKey = 1;
constexpr int kRotationKey = 4;

// ---- Key searches -------------------------------------------------------------

// The pair of keys around a frame: the value is p's + (q's - p's) * t, or p's
// alone when `span_zero` (one key, or two keys at the same instant).
struct KeyPair {
  std::size_t p = 0;
  std::size_t q = 0;
  float t = 0.0f;
  bool span_zero = true;
};

// Finds the keys carrying `bit` around frame f (n = f truncated) of the
// sequence first..last.
//
// Previous key: the nearest keyed frame at n or before it, down to first;
// failing that, the last keyed frame of the sequence (the search wraps).
// Next key: the nearest keyed frame after n, up to last; failing that, the
// first keyed frame of the sequence. Only frames that the table really holds
// can carry keys: the table's arrays are handed out by address and may be
// shorter than its frame count says, or than the sequence.
//
// A loop joins last to first as one instant, so a pair that straddles the
// seam (the next key lies before the previous one) is interpolated over
// (last - p) + (q - first) frames. False when the range holds no key.
bool FindKeys(const AnimationKeys& keys, int bit, float f, long long n, int first, int last,
              KeyPair& out) {
  const long long table = std::min(static_cast<long long>(keys.frames) + 1,
                                   static_cast<long long>(keys.Entries()));
  const long long lo = std::max<long long>(first, 0);
  const long long hi = std::min<long long>(last, table - 1);
  if (lo > hi) return false;
  const int* flags = keys.flags.data();

  long long p = -1;
  for (long long fr = std::min(n, hi); fr >= lo; --fr)
    if ((flags[fr] & bit) != 0) {
      p = fr;
      break;
    }
  // Wrapped: only the frames after n are still unseen.
  if (p < 0)
    for (long long fr = hi; fr > n && fr >= lo; --fr)
      if ((flags[fr] & bit) != 0) {
        p = fr;
        break;
      }
  if (p < 0) return false;

  long long q = -1;
  for (long long fr = std::max(n + 1, lo); fr <= hi; ++fr)
    if ((flags[fr] & bit) != 0) {
      q = fr;
      break;
    }
  if (q < 0)
    for (long long fr = lo; fr <= std::min(n, hi); ++fr)
      if ((flags[fr] & bit) != 0) {
        q = fr;
        break;
      }
  // p is a key of the range, so the second pass found one at the latest.

  out.p = static_cast<std::size_t>(p);
  out.q = static_cast<std::size_t>(q);
  out.t = 0.0f;
  out.span_zero = true;
  if (q > p) {
    out.t = (f - static_cast<float>(p)) / static_cast<float>(q - p);
    out.span_zero = false;
  } else if (q < p) {
    const float span = static_cast<float>(last - p) + static_cast<float>(q - first);
    // f lies after p when p was found at or before n, else before it (the
    // previous key was found by wrapping, beyond f).
    const float d = p <= n ? f - static_cast<float>(p)
                           : static_cast<float>(last - p) + (f - static_cast<float>(first));
    if (span > 0.0f) {
      out.t = d / span;
      out.span_zero = false;
    }
  }
  return true;
}

// Whether frame `frame` of the table really exists and carries `bit`.
bool KeyedAt(const AnimationKeys& keys, int bit, int frame) {
  const long long table = std::min(static_cast<long long>(keys.frames) + 1,
                                   static_cast<long long>(keys.Entries()));
  return frame >= 0 && frame < table && (keys.flags[static_cast<std::size_t>(frame)] & bit) != 0;
}

// ---- Bone poses -----------------------------------------------------------------

// A key pose: position and quaternion (w, x, y, z), stored form.
struct Pose {
  float x, y, z;
  float qw, qx, qy, qz;
};

// A bone's rest pose in the stored form that keys use: the rest quaternion
// is kept as read (w, x, y, z of the file), so its w and z are negated like
// every key's; otherwise a bone without rotation keys would turn mirrored.
Pose RestPose(const Bone& b) { return {b.n_px, b.n_py, b.n_pz, -b.n_qw, b.n_qx, b.n_qy, -b.n_qz}; }

// mat2 := the bone's rotmat with (x, y, z) as its translation, chained
// through the parent bone (posed earlier in the same pass); tform_mat :=
// inv_mat x mat2, which takes a vertex from the bind pose to this pose.
void ChainBone(Bone& b, float x, float y, float z) {
  b.mat2 = b.rotmat;
  b.mat2.grid[3][0] = x;
  b.mat2.grid[3][1] = y;
  b.mat2.grid[3][2] = z;
  if (const Bone* parent = b.parent != nullptr ? KindOf<const Bone>(b.parent) : nullptr)
    b.mat2.Multiply2(parent->mat2);
  b.tform_mat = b.inv_mat;
  b.tform_mat.Multiply2(b.mat2);
}

// The bone entity takes the pose as its local rotation and position (so
// that entities attached to it follow), then its pose matrices are built.
void PlaceBone(Bone& b, const Pose& pose) {
  Quaternion::QuatToMat(pose.qw, pose.qx, pose.qy, pose.qz, b.rotmat);
  b.px = pose.x;
  b.py = pose.y;
  b.pz = -pose.z;
  ChainBone(b, pose.x, pose.y, pose.z);
}

// The pose of a bone at frame f of first..last from its key table; the rest
// pose for whatever has no key in range.
Pose KeyPose(const Bone& b, float f, long long n, int first, int last) {
  Pose pose = RestPose(b);
  if (b.keys == nullptr) return pose;
  const AnimationKeys& k = *b.keys;
  KeyPair kp;
  if (FindKeys(k, kPositionKey, f, n, first, last, kp)) {
    pose.x = k.px[kp.p];
    pose.y = k.py[kp.p];
    pose.z = k.pz[kp.p];
    if (!kp.span_zero) {
      pose.x += (k.px[kp.q] - pose.x) * kp.t;
      pose.y += (k.py[kp.q] - pose.y) * kp.t;
      pose.z += (k.pz[kp.q] - pose.z) * kp.t;
    }
  }
  if (FindKeys(k, kRotationKey, f, n, first, last, kp)) {
    if (kp.span_zero) {
      pose.qw = k.qw[kp.p];
      pose.qx = k.qx[kp.p];
      pose.qy = k.qy[kp.p];
      pose.qz = k.qz[kp.p];
    } else {
      Quaternion::Slerp(k.qw[kp.p], k.qx[kp.p], k.qy[kp.p], k.qz[kp.p], k.qw[kp.q], k.qx[kp.q],
                        k.qy[kp.q], k.qz[kp.q], pose.qw, pose.qx, pose.qy, pose.qz, kp.t);
    }
  }
  return pose;
}

// Calls f(source surface, anim surface) for each pair of the two lists
// walked together (up to the shorter), skipping empty entries.
template <class M, class F>
void ForSurfacePairs(M& m, F&& f) {
  auto s_it = m.surf_list.begin();
  auto a_it = m.anim_surf_list.begin();
  for (; s_it != m.surf_list.end() && a_it != m.anim_surf_list.end(); ++s_it, ++a_it)
    if (*s_it != nullptr && *a_it != nullptr) f(**s_it, **a_it);
}

// ---- Fetching ahead ---------------------------------------------------------------
//
// Posing a copy of a crowd reads its bones, then their tables, then the
// tables' arrays: asked for ahead stage by stage, the reads of all bones of
// the mesh are under way together instead of one after another.

// The entries of frames n and n + 1 of every array of the table that the
// pose reads, when the table holds them.
void FetchKeysAt(const AnimationKeys& k, long long n) {
  if (n < 0) return;
  const std::size_t i = static_cast<std::size_t>(n);
  auto ahead = [i](const auto& a) {
    if (i + 1 < a.size()) fetch_ahead::Range(a.data() + i, a.data() + i + 2);
  };
  ahead(k.flags);
  ahead(k.px);
  ahead(k.py);
  ahead(k.pz);
  ahead(k.qw);
  ahead(k.qx);
  ahead(k.qy);
  ahead(k.qz);
}

// What the pose of the mesh's bones at frame n reads and writes, in the
// order each step needs the one before: the bones' own members, their key
// tables, and the tables' entries at n.
void FetchBones(const Mesh& m) {
  for (const Bone* b : m.bones) {
    if (b == nullptr) continue;
    fetch_ahead::Range(b, &b->sz + 1);
    fetch_ahead::Range(&b->n_px, &b->kqz + 1);
  }
}
void FetchKeyTables(const Mesh& m) {
  for (const Bone* b : m.bones)
    if (b != nullptr && b->keys != nullptr) fetch_ahead::Range(b->keys, b->keys + 1);
}
void FetchKeysAtFrame(const Mesh& m, long long n) {
  for (const Bone* b : m.bones)
    if (b != nullptr && b->keys != nullptr) FetchKeysAt(*b->keys, n);
}
void FetchSkeleton(const Mesh& m, long long n) {
  FetchBones(m);
  FetchKeyTables(m);
  FetchKeysAtFrame(m, n);
}

// The surfaces that the skin reads and writes: first the surface records,
// then, once those are in, the first lines of each array the skin walks
// (the processor follows a steady walk along an array by itself).
void FetchSkinSurfaces(const Mesh& m) {
  ForSurfacePairs(m, [](const Surface& rest, Surface& shown) {
    fetch_ahead::Range(&rest, &rest.vert_coords + 1);
    fetch_ahead::Range(&shown, &shown.vert_weight4 + 1);
  });
}
void FetchSkinArrays(const Mesh& m) {
  auto start = [](const auto& a) {
    if (!a.empty()) fetch_ahead::Range(a.data(), a.data() + std::min<std::size_t>(a.size(), 32));
  };
  ForSurfacePairs(m, [&start](const Surface& rest, Surface& shown) {
    start(rest.vert_coords);
    start(shown.vert_coords);
    for (const std::vector<int>* b :
         {&shown.vert_bone1_no, &shown.vert_bone2_no, &shown.vert_bone3_no, &shown.vert_bone4_no})
      start(*b);
    for (const std::vector<float>* w :
         {&shown.vert_weight1, &shown.vert_weight2, &shown.vert_weight3, &shown.vert_weight4})
      start(*w);
  });
}

// The frame held within first..last (a NaN frame counts as first).
double HeldFrame(float frame, int first, int last) {
  const double fd = std::isnan(frame) ? static_cast<double>(first) : std::min<double>(frame, last);
  return std::max<double>(fd, first);
}

void PoseSkeleton(Mesh& m, float frame, int first, int last) {
  const double fd = HeldFrame(frame, first, last);
  const long long n = static_cast<long long>(fd);  // toward zero
  const float f = static_cast<float>(fd);
  FetchSkinSurfaces(m);
  FetchSkeleton(m, n);
  for (Bone* b : m.bones) {
    if (b == nullptr) continue;
    const Pose pose = KeyPose(*b, f, n, first, last);
    b->kx = pose.x;
    b->ky = pose.y;
    b->kz = pose.z;
    b->kqw = pose.qw;
    b->kqx = pose.qx;
    b->kqy = pose.qy;
    b->kqz = pose.qz;
    PlaceBone(*b, pose);
  }
  FetchSkinArrays(m);
  m.MQ_Update();
  Animation::VertexDeform(&m);
}

void BlendSkeleton(Mesh& m, float t, int first) {
  for (Bone* b : m.bones) {
    if (b == nullptr) continue;
    Pose pose = RestPose(*b);
    if (const AnimationKeys* k = b->keys) {
      const std::size_t fr = static_cast<std::size_t>(first);  // checked by KeyedAt
      if (KeyedAt(*k, kPositionKey, first)) {
        pose.x = b->kx + (k->px[fr] - b->kx) * t;
        pose.y = b->ky + (k->py[fr] - b->ky) * t;
        pose.z = b->kz + (k->pz[fr] - b->kz) * t;
      }
      if (KeyedAt(*k, kRotationKey, first))
        Quaternion::Slerp(b->kqw, b->kqx, b->kqy, b->kqz, k->qw[fr], k->qx[fr], k->qy[fr], k->qz[fr],
                          pose.qw, pose.qx, pose.qy, pose.qz, t);
    }
    // The key pose stays: every step of a transition blends from the pose
    // that the last AnimateMesh left.
    PlaceBone(*b, pose);
  }
  m.MQ_Update();
  Animation::VertexDeform(&m);
}

// ---- Baked frames -------------------------------------------------------------

// Shows baked block n (frame truncated, held within the blocks there are).
// The shown block stands first in the mesh's own list, swapped with block
// 0; it goes back to its place before another is shown, so the list stays
// the baked blocks in order but for that one swap, and every surface stays
// in it exactly once. A mesh and its repeats hold lists of their own.
void ShowBakedFrame(Mesh& m, float frame) {
  const std::size_t per_block = m.surf_list.size();
  if (per_block == 0) return;
  const std::size_t blocks = m.anim_surf_list.size() / per_block;
  if (blocks == 0) return;
  std::size_t n = 0;
  if (frame >= static_cast<float>(blocks - 1)) {
    n = blocks - 1;
  } else if (frame >= 1.0f) {
    n = static_cast<std::size_t>(frame);
  }
  const std::size_t shown = static_cast<std::size_t>(std::clamp<long long>(m.baked_shown, 0, blocks - 1));
  if (n != shown) {
    TrackedList<Surface*>& list = m.anim_surf_list;
    const auto block = [&](std::size_t k) { return std::next(list.begin(), static_cast<std::ptrdiff_t>(k * per_block)); };
    if (shown != 0) list.swap_blocks(list.begin(), block(shown), per_block);
    if (n != 0) list.swap_blocks(list.begin(), block(n), per_block);
  }
  m.baked_shown = static_cast<int>(n);
}

// ---- Vertex animation ---------------------------------------------------------

// Vertex blocks of a vertex-animated surface pair: `source` holds one block
// of `stride` floats per key frame, `shown` the positions drawn.
struct VertexBlocks {
  const float* source;
  float* shown;
  std::size_t stride;
  std::size_t count;  // floats of a block that the shown surface holds
};

// The blocks of the pair, or false when the source does not hold every
// block up to `max_block`.
bool BlocksOf(const Surface& source, Surface& shown, std::size_t max_block, VertexBlocks& out) {
  out.stride = static_cast<std::size_t>(std::max(shown.no_verts, 0)) * 3;
  out.count = std::min(out.stride, shown.vert_coords.size());
  if (source.vert_coords.size() < max_block * out.stride + out.count) return false;
  out.source = source.vert_coords.data();
  out.shown = shown.vert_coords.data();
  return true;
}

void InterpolateVertices(Mesh& m, float frame) {
  if (std::isnan(frame)) return;
  ForSurfacePairs(m, [frame](const Surface& source, Surface& shown) {
    const std::vector<float>& times = shown.vert_weight4;
    const std::size_t c = times.size();
    if (c == 0) return;
    std::size_t p = c - 1, q = 0;
    float t;
    if (frame > times[0]) {
      std::size_t j = 1;
      while (j < c && !(frame <= times[j])) ++j;
      if (j < c) {
        p = j - 1;
        q = j;
      } else {
        q = c - 1;  // past the last time: the last frame
      }
    }
    if (p == q) {
      t = 0.0f;
    } else {
      const float span = times[q] - times[p];
      t = (frame - times[p]) / (span == 0.0f ? 1.0f : span);
    }
    VertexBlocks vb;
    if (!BlocksOf(source, shown, std::max(p, q), vb)) return;
    shown.reset_vbo |= Surface::kDirtyCoords;
    const float* a = vb.source + p * vb.stride;
    const float* b = vb.source + q * vb.stride;
    for (std::size_t i = 0; i < vb.count; ++i) vb.shown[i] = a[i] * (1.0f - t) + b[i] * t;
  });
}

void BlendVertices(Mesh& m, int first) {
  const float a = m.anim_trans > 0 ? 1.0f / static_cast<float>(m.anim_trans) : 1.0f;
  const float target = static_cast<float>(first);
  ForSurfacePairs(m, [a, target](const Surface& source, Surface& shown) {
    const std::vector<float>& times = shown.vert_weight4;
    const std::size_t c = times.size();
    if (c == 0) return;
    std::size_t j = 0;
    if (target > times[0]) {
      j = 1;
      while (j < c && !(target <= times[j])) ++j;
      if (j == c) j = 0;
    }
    VertexBlocks vb;
    if (!BlocksOf(source, shown, j, vb)) return;
    shown.reset_vbo |= Surface::kDirtyCoords;
    const float* to = vb.source + j * vb.stride;
    for (std::size_t i = 0; i < vb.count; ++i) vb.shown[i] = vb.shown[i] * (1.0f - a) + to[i] * a;
  });
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------

void Animation::FetchPoseAhead(const Mesh& m, int stage) {
  switch (stage) {
    case 5:
      // The mesh record: kind, children, transform, animation state, lists.
      fetch_ahead::Range(&m, &m.sz + 1);
      fetch_ahead::Range(&m.anim, &m.anim_seqs_last + 1);
      fetch_ahead::Range(&m.surf_list, &m.bones + 1);
      return;
    case 4: {
      // The bone array, the sequence's frame range and the surface lists' first nodes.
      if (m.anim != 1) return;
      if (!m.bones.empty()) fetch_ahead::Range(m.bones.data(), m.bones.data() + m.bones.size());
      const auto seq = static_cast<std::size_t>(m.anim_seq);
      if (seq < m.anim_seqs_first.size()) fetch_ahead::Line(&m.anim_seqs_first[seq]);
      if (seq < m.anim_seqs_last.size()) fetch_ahead::Line(&m.anim_seqs_last[seq]);
      if (!m.surf_list.empty()) fetch_ahead::Line(&*m.surf_list.begin());
      if (!m.anim_surf_list.empty()) fetch_ahead::Line(&*m.anim_surf_list.begin());
      return;
    }
    case 3:
      // The bones and the surface records.
      if (m.anim != 1) return;
      FetchBones(m);
      FetchSkinSurfaces(m);
      return;
    case 2:
      // The key tables and the heads of the arrays the skin walks.
      if (m.anim != 1) return;
      FetchKeyTables(m);
      FetchSkinArrays(m);
      return;
    case 1: {
      // The keys at the frame the mesh stands at.
      if (m.anim != 1) return;
      const auto seq = static_cast<std::size_t>(m.anim_seq);
      if (seq >= m.anim_seqs_first.size() || seq >= m.anim_seqs_last.size()) return;
      FetchKeysAtFrame(
          m, static_cast<long long>(HeldFrame(m.anim_time, m.anim_seqs_first[seq], m.anim_seqs_last[seq])));
      return;
    }
    default:
      return;
  }
}

void Animation::AnimateMesh(Entity* entity, float frame, int first, int last) {
  Mesh* m = entity != nullptr ? KindOf<Mesh>(entity) : nullptr;
  if (m == nullptr || m->anim <= 0) return;
  m->anim_render = 1;
  if (m->anim == 1) {
    PoseSkeleton(*m, frame, first, last);
  } else if (m->anim == 64) {
    ShowBakedFrame(*m, frame);
  } else {
    InterpolateVertices(*m, frame);
  }
}

void Animation::AnimateMesh2(Entity* entity, float t, int first, int /*last*/) {
  Mesh* m = entity != nullptr ? KindOf<Mesh>(entity) : nullptr;
  if (m == nullptr) return;
  if (m->anim == 1) {
    m->anim_render = 1;
    BlendSkeleton(*m, t, first);
  } else if (m->anim == 2) {
    m->anim_render = 1;
    BlendVertices(*m, first);
  }
}

void Animation::AnimateMesh3(Entity* entity) {
  Mesh* m = entity != nullptr ? KindOf<Mesh>(entity) : nullptr;
  if (m == nullptr || m->anim != 1) return;
  m->anim_render = 1;
  for (Bone* b : m->bones) {
    if (b == nullptr) continue;
    b->kx = b->px;
    b->ky = b->py;
    b->kz = -b->pz;
    // The quaternion that Quaternion::QuatToMat turns back into rotmat.
    float x, y, z, w;
    b->rotmat.ToQuat(x, y, z, w);
    b->kqw = -w;
    b->kqx = x;
    b->kqy = y;
    b->kqz = z;
    ChainBone(*b, b->kx, b->ky, b->kz);
  }
  m->MQ_Update();
  VertexDeform(m);
}

void Animation::VertexDeform(Mesh* mesh) {
  if (mesh == nullptr) return;
  Bone* const* bones = mesh->bones.data();
  const std::size_t bone_count = mesh->bones.size();
  // The transform of bone number b (from 1), or null when b names none.
  auto transform = [bones, bone_count](int b) -> const float(*)[4] {
    const std::size_t i = static_cast<std::size_t>(b) - 1;  // 0 and negatives wrap past the end
    if (i >= bone_count || bones[i] == nullptr) return nullptr;
    return bones[i]->tform_mat.grid;
  };

  ForSurfacePairs(*mesh, [&transform](const Surface& rest, Surface& shown) {
    shown.reset_vbo |= Surface::kDirtyCoords;
    // Only vertices that every array read or written holds.
    std::size_t n = static_cast<std::size_t>(std::max(std::min(shown.no_verts, rest.no_verts), 0));
    n = std::min({n, rest.vert_coords.size() / 3, shown.vert_coords.size() / 3});
    for (const std::vector<int>* b :
         {&shown.vert_bone1_no, &shown.vert_bone2_no, &shown.vert_bone3_no, &shown.vert_bone4_no})
      n = std::min(n, b->size());
    for (const std::vector<float>* w :
         {&shown.vert_weight1, &shown.vert_weight2, &shown.vert_weight3, &shown.vert_weight4})
      n = std::min(n, w->size());

    const int* bone_no[4] = {shown.vert_bone1_no.data(), shown.vert_bone2_no.data(),
                             shown.vert_bone3_no.data(), shown.vert_bone4_no.data()};
    const float* weight[4] = {shown.vert_weight1.data(), shown.vert_weight2.data(),
                              shown.vert_weight3.data(), shown.vert_weight4.data()};
    const float* in = rest.vert_coords.data();
    float* out = shown.vert_coords.data();
    for (std::size_t i = 0; i < n; ++i) {
      const float vx = in[i * 3], vy = in[i * 3 + 1], vz = in[i * 3 + 2];
      float x = 0.0f, y = 0.0f, z = 0.0f;
      bool moved = false;
      for (int k = 0; k < 4; ++k) {
        const int b = bone_no[k][i];
        if (b == 0) break;  // the end of this vertex's pairs
        const float(*m)[4] = transform(b);
        if (m == nullptr) continue;  // names no bone: skipped
        const float w = weight[k][i];
        x += w * (vx * m[0][0] + vy * m[1][0] + vz * m[2][0] + m[3][0]);
        y += w * (vx * m[0][1] + vy * m[1][1] + vz * m[2][1] + m[3][1]);
        z += w * (vx * m[0][2] + vy * m[1][2] + vz * m[2][2] + m[3][2]);
        moved = true;
      }
      // A vertex without pairs (or whose pairs name no bone) keeps its position.
      if (!moved) continue;
      out[i * 3] = x;
      out[i * 3 + 1] = y;
      out[i * 3 + 2] = z;
    }
  });
}
