// ParticleBatch: finding and making batches, collecting points, and the
// ageing of points after each draw. The draw itself is in
// engine/render/particle_render.cpp.
#include "engine/special/particle_batch.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>

#include "engine/core/global.h"
#include "engine/geometry/surface.h"

TrackedList<ParticleBatch*> ParticleBatch::particle_batch_list;
std::uint32_t ParticleBatch::pass_serial_ = 0;

namespace {

// ---- Finding batches by key ------------------------------------------------------------
//
// The answer must be that of a walk of the list: the first batch whose key
// equals. A hash map gives it in constant time as long as no batch's key has
// changed since the map was built (the keys are entity settings that any
// command may change). So the map keeps the key each batch had, and before it
// is trusted every batch is checked against it: once per camera pass (keys
// do not change during the render walk), and at every search outside a pass.
// Freeing a batch (or clearing the world) drops the map at once.

struct Key {
  Texture* tex;
  int blend;
  int order;
  bool operator==(const Key& o) const { return tex == o.tex && blend == o.blend && order == o.order; }
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>()(k.tex);
    h ^= std::hash<int>()(k.blend) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<int>()(k.order) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

Key KeyOf(const Entity* e) { return Key{e->brush.tex[0], e->brush.blend, e->order}; }

struct BatchIndex {
  std::unordered_map<Key, ParticleBatch*, KeyHash> first;  // key -> first batch with it
  std::vector<std::pair<ParticleBatch*, Key>> keys;        // list order, keys when built
  bool valid = false;
  bool in_pass = false;  // checked for the pass running now

  void Rebuild() {
    first.clear();
    keys.clear();
    for (ParticleBatch* b : ParticleBatch::particle_batch_list) {
      const Key k = KeyOf(b);
      keys.emplace_back(b, k);
      first.emplace(k, b);  // an earlier batch keeps the key
    }
    valid = true;
  }

  // Rebuilds the map when a batch's key is no longer the one it was built with.
  void Check() {
    if (valid) {
      for (const auto& [b, k] : keys) {
        if (!(KeyOf(b) == k)) {
          valid = false;
          break;
        }
      }
    }
    if (!valid) Rebuild();
  }

  void Append(ParticleBatch* b) {
    if (!valid) return;
    const Key k = KeyOf(b);
    keys.emplace_back(b, k);
    first.emplace(k, b);
  }
};

BatchIndex& Index() {
  static BatchIndex index;
  return index;
}

}  // namespace

ParticleBatch* ParticleBatch::FindBatch(Texture* texture, int blend, int order, bool* made) {
  BatchIndex& index = Index();
  // During a pass the keys stand still, but a callback of a draw may still
  // free a batch (or clear the world), which drops the map.
  if (!index.in_pass || !index.valid) index.Check();
  const Key key{texture, blend, order};
  if (made != nullptr) *made = false;
  auto it = index.first.find(key);
  if (it != index.first.end()) return it->second;

  ParticleBatch* b = new ParticleBatch();
  b->trail = 1;
  b->min_x = b->min_y = b->min_z = -1e9f;
  b->max_x = b->max_y = b->max_z = 1e9f;
  b->reset_bounds = 1;
  Surface* s = b->CreateSurface(nullptr);
  s->vbo_enabled = 0;
  s->ShaderMat = Global::ambient_shader;
  s->ClearSurface(1, 1);
  b->AddToEntityList();
  if (Global::root_ent != nullptr) Global::root_ent->child_list.push_back(b);
  if (texture != nullptr) b->brush.BrushTexture(texture, 0, 0);
  b->brush.blend = blend;
  b->order = order;
  particle_batch_list.push_back(b);
  index.Append(b);
  if (made != nullptr) *made = true;
  return b;
}

ParticleBatch* ParticleBatch::BatchOf(const Entity* sprite, bool* made) {
  return FindBatch(sprite->brush.tex[0], sprite->brush.blend, sprite->order, made);
}

void ParticleBatch::FreeEntity() {
  particle_batch_list.remove(this);
  Index().valid = false;
  Entity::FreeEntity();
  ReleaseAndDelete();
}

void ParticleBatch::ClearList() {
  particle_batch_list.clear();
  Index().valid = false;
}

// ---- Points ------------------------------------------------------------------------------

void ParticleBatch::AddPoint(const Entity* sprite) {
  if (surf_list.empty() || surf_list.front() == nullptr) return;
  Surface* s = surf_list.front();
  // The arrays hold exactly the points (anything beyond is cut off first).
  const std::size_t n = static_cast<std::size_t>(PointCount());
  s->vert_coords.resize(n * 3);
  s->vert_col.resize(n * 4);
  point_birth_.resize(n, renders_);
  const auto& m = sprite->mat.grid;
  s->vert_coords.insert(s->vert_coords.end(), {m[3][0], m[3][1], m[3][2]});
  const Brush& c = sprite->brush;
  s->vert_col.insert(s->vert_col.end(), {c.red, c.green, c.blue, c.alpha});
  point_birth_.push_back(renders_);
  s->no_verts = static_cast<int>(n) + 1;
  s->vert_array_size = s->no_verts + 1;
}

int ParticleBatch::PointCount() const {
  if (surf_list.empty() || surf_list.front() == nullptr) return 0;
  const Surface* s = surf_list.front();
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(s->no_verts, 0)),
                                  s->vert_coords.size() / 3, s->vert_col.size() / 4});
  return static_cast<int>(n);
}

void ParticleBatch::ClearPoints() {
  if (surf_list.empty() || surf_list.front() == nullptr) return;
  Surface* s = surf_list.front();
  s->no_verts = 0;
  s->vert_coords.clear();
  s->vert_col.clear();
  s->vert_tex_coords0.clear();
  s->vert_tex_coords1.clear();
  s->vert_array_size = 1;
  point_birth_.clear();
}

void ParticleBatch::AgePoints() {
  renders_ += 1;
  if (surf_list.empty() || surf_list.front() == nullptr) return;
  Surface* s = surf_list.front();
  const int count = PointCount();
  point_birth_.resize(static_cast<std::size_t>(count), renders_ - 1);
  const int c = TrailLength();
  if (c > 1) {
    const float dc[4] = {(brush.red - 2.0f) / static_cast<float>(c),
                         (brush.green - 2.0f) / static_cast<float>(c),
                         (brush.blue - 2.0f) / static_cast<float>(c),
                         (brush.alpha - 2.0f) / static_cast<float>(c)};
    for (int i = 0; i < count; ++i) {
      float* col = &s->vert_col[static_cast<std::size_t>(i) * 4];
      for (int k = 0; k < 4; ++k) col[k] += dc[k];
      float* pos = &s->vert_coords[static_cast<std::size_t>(i) * 3];
      pos[0] += px;
      pos[1] += py;
      pos[2] += pz;
    }
  }
  // The oldest count / c points go, and at least those drawn c times: with
  // fewer than c points the quotient alone would keep them for ever.
  int remove = count / c;
  while (remove < count && renders_ - point_birth_[static_cast<std::size_t>(remove)] >=
                               static_cast<std::uint32_t>(c))
    ++remove;
  if (remove == 0) return;
  s->vert_tex_coords0.clear();
  s->vert_tex_coords1.clear();
  if (remove >= count) {
    ClearPoints();
    return;
  }
  s->vert_coords.erase(s->vert_coords.begin(), s->vert_coords.begin() + remove * 3);
  s->vert_col.erase(s->vert_col.begin(), s->vert_col.begin() + remove * 4);
  s->vert_coords.resize(static_cast<std::size_t>(count - remove) * 3);
  s->vert_col.resize(static_cast<std::size_t>(count - remove) * 4);
  point_birth_.erase(point_birth_.begin(), point_birth_.begin() + remove);
  s->no_verts = count - remove;
  s->vert_array_size = s->no_verts + 1;
}

// ---- Camera passes -------------------------------------------------------------------------

void ParticleBatch::BeginPass() {
  ++pass_serial_;
  BatchIndex& index = Index();
  index.Check();
  index.in_pass = true;
}

void ParticleBatch::EndPass() {
  Index().in_pass = false;
  for (ParticleBatch* b : particle_batch_list)
    if (b->drawn_pass_ != pass_serial_) b->ClearPoints();
}
