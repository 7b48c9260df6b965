#include "engine/collision/collision_candidates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/collision/collision_frames.h"
#include "engine/core/entity.h"
#include "engine/core/entity_list.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/vec3.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kCellLimit = 1 << 20;      // cell numbers are clamped to +-this
constexpr long long kMaxCellsPerSlot = 64;

bool Finite(const Box& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.min_z) &&
         std::isfinite(b.max_x) && std::isfinite(b.max_y) && std::isfinite(b.max_z);
}

bool Overlap(const Box& a, const Box& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y &&
         a.min_z <= b.max_z && b.min_z <= a.max_z;
}

float Magnitude(const Box& b) {
  return std::max({std::fabs(b.min_x), std::fabs(b.min_y), std::fabs(b.min_z), std::fabs(b.max_x),
                   std::fabs(b.max_y), std::fabs(b.max_z)});
}

// Widens a box by d on every side.
void Widen(Box& b, float d) {
  b.min_x -= d;
  b.min_y -= d;
  b.min_z -= d;
  b.max_x += d;
  b.max_y += d;
  b.max_z += d;
}

// Rounding slack: the hit geometry is computed in single precision, so the
// boxes are widened by far more than its error.
float Slack(const Box& b) { return 1e-4f * Magnitude(b) + 1e-3f; }

void Grow(Box& b, const Vector& p) {
  b.min_x = std::min(b.min_x, p.x);
  b.min_y = std::min(b.min_y, p.y);
  b.min_z = std::min(b.min_z, p.z);
  b.max_x = std::max(b.max_x, p.x);
  b.max_y = std::max(b.max_y, p.y);
  b.max_z = std::max(b.max_z, p.z);
}

// The box of the eight corners of `local` taken through a frame whose axes
// are a, b and c.
Box CornersThrough(const Box& local, const Vector& a, const Vector& b, const Vector& c, const Vector& pos) {
  Box out{kInf, kInf, kInf, -kInf, -kInf, -kInf};
  for (int bits = 0; bits < 8; ++bits) {
    const float x = (bits & 1) != 0 ? local.max_x : local.min_x;
    const float y = (bits & 2) != 0 ? local.max_y : local.min_y;
    const float z = (bits & 4) != 0 ? local.max_z : local.min_z;
    Grow(out, v3::Add(v3::Add(v3::Add(v3::Scale(a, x), v3::Scale(b, y)), v3::Scale(c, z)), pos));
  }
  return out;
}

// How many cells lo..hi spans, or cap + 1 when that is more than cap. Each
// axis spans up to 2 * kCellLimit + 1 cells, so the product of three can
// pass the range of a 64-bit count: it is never formed past the cap.
long long CellsSpanned(const int lo[3], const int hi[3], long long cap) {
  long long n = 1;
  for (int a = 0; a < 3; ++a) {
    const long long span = static_cast<long long>(hi[a]) - lo[a] + 1;
    if (span <= 0) return 0;
    if (span > cap / n) return cap + 1;
    n *= span;
  }
  return n;
}

constexpr std::uint64_t kEmptyKey = ~static_cast<std::uint64_t>(0);

std::size_t Hash(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return static_cast<std::size_t>(key);
}

}  // namespace

void CandidateGrid::Cells::Clear(std::size_t expected_entries) {
  std::size_t cap = 64;
  while (cap < expected_entries * 2) cap *= 2;
  keys_.assign(cap, kEmptyKey);
  heads_.assign(cap, -1);
  entries_.clear();
  used_ = 0;
}

std::size_t CandidateGrid::Cells::Find(std::uint64_t key) const {
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t b = Hash(key) & mask;; b = (b + 1) & mask) {
    if (keys_[b] == key) return b;
    if (keys_[b] == kEmptyKey) return kNone;
  }
}

void CandidateGrid::Cells::Grow() {
  std::vector<std::uint64_t> old_keys;
  std::vector<int> old_heads;
  old_keys.swap(keys_);
  old_heads.swap(heads_);
  keys_.assign(old_keys.size() * 2, kEmptyKey);
  heads_.assign(old_keys.size() * 2, -1);
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t i = 0; i < old_keys.size(); ++i) {
    if (old_keys[i] == kEmptyKey) continue;
    std::size_t b = Hash(old_keys[i]) & mask;
    while (keys_[b] != kEmptyKey) b = (b + 1) & mask;
    keys_[b] = old_keys[i];
    heads_[b] = old_heads[i];
  }
}

void CandidateGrid::Cells::Add(std::uint64_t key, int slot) {
  if ((used_ + 1) * 2 > keys_.size()) Grow();
  const std::size_t mask = keys_.size() - 1;
  std::size_t b = Hash(key) & mask;
  while (keys_[b] != key && keys_[b] != kEmptyKey) b = (b + 1) & mask;
  if (keys_[b] == kEmptyKey) {
    keys_[b] = key;
    ++used_;
  }
  entries_.push_back({slot, heads_[b]});
  heads_[b] = static_cast<int>(entries_.size()) - 1;
}

void CandidateGrid::Cells::Remove(std::uint64_t key, int slot) {
  const std::size_t b = Find(key);
  if (b == kNone) return;
  // Unlinked entries stay in the array until the next build; an emptied
  // cell keeps its key (lookups then find no entries).
  for (int* link = &heads_[b]; *link >= 0; link = &entries_[static_cast<std::size_t>(*link)].next) {
    if (entries_[static_cast<std::size_t>(*link)].slot == slot) {
      *link = entries_[static_cast<std::size_t>(*link)].next;
      return;
    }
  }
}

std::uint64_t CandidateGrid::Key(int x, int y, int z) {
  const auto u = [](int v) { return static_cast<std::uint64_t>(v + kCellLimit); };
  return (u(x) << 42) | (u(y) << 21) | u(z);
}

void CandidateGrid::CellRange(const Box& b, int lo[3], int hi[3]) const {
  const float mins[3] = {b.min_x, b.min_y, b.min_z}, maxs[3] = {b.max_x, b.max_y, b.max_z};
  for (int a = 0; a < 3; ++a) {
    const float l = std::floor(mins[a] / cell_), h = std::floor(maxs[a] / cell_);
    lo[a] = static_cast<int>(std::clamp(l, -static_cast<float>(kCellLimit), static_cast<float>(kCellLimit)));
    hi[a] = static_cast<int>(std::clamp(h, -static_cast<float>(kCellLimit), static_cast<float>(kCellLimit)));
  }
}

namespace {

// The box in world space of what the method can hit of a destination in the
// given frame, or *always when that cannot be known in advance; false when
// it can never be hit.
bool MethodBounds(Entity* d, const Transform& frame, int method, float y_reach, Box* bounds, bool* always) {
  *always = false;
  switch (method) {
    case 1: {
      // In sweep space a sphere of radius_x; an ellipsoid sweep stretches it along y.
      const float r = std::fabs(d->radius_x);
      *bounds = {frame.v.x - r, frame.v.y - r * y_reach, frame.v.z - r,
                 frame.v.x + r, frame.v.y + r * y_reach, frame.v.z + r};
      return true;
    }
    case 2: {
      Mesh* mesh = dynamic_cast<Mesh*>(d);
      if (mesh == nullptr) {
        // Its tree (if any) is built around each sweep: no bounds in advance.
        *always = true;
        return true;
      }
      mesh->TreeCheck();
      const ColTree* tree = mesh->col_tree.get();
      if (tree == nullptr || !tree->root) return false;
      const Box& root = tree->root->box;
      if (!(root.min_x <= root.max_x && root.min_y <= root.max_y && root.min_z <= root.max_z))
        return false;  // no triangle to hit
      *bounds = CornersThrough(root, frame.m.i, frame.m.j, frame.m.k, frame.v);
      return true;
    }
    case 3: {
      // The box in its own frame with unit axes; only a frame whose axes
      // stay square keeps distances, so that a hit lies within the radius.
      const Vector a = v3::Normalized(frame.m.i), b = v3::Normalized(frame.m.j),
                   c = v3::Normalized(frame.m.k);
      const float skew =
          std::max({std::fabs(v3::Dot(a, b)), std::fabs(v3::Dot(b, c)), std::fabs(v3::Dot(a, c))});
      if (!(skew <= 1e-3f)) {
        *always = true;
        return true;
      }
      const Box local{d->box_x, d->box_y, d->box_z, d->box_x + d->box_w, d->box_y + d->box_h,
                      d->box_z + d->box_d};
      *bounds = CornersThrough(local, a, b, c, frame.v);
      // A slightly skewed frame stretches distances by at most a little.
      Widen(*bounds, 2e-3f * (Magnitude(local) + 1.0f));
      return true;
    }
    default:
      return false;  // other methods test nothing
  }
}

}  // namespace

bool CandidateGrid::Bound(Slot& slot) const {
  Entity* d = slot.ent;
  if (!MethodBounds(d, CollisionFrame(*d), method_, y_reach_, &slot.bounds, &slot.always)) return false;
  // A source that the first pass has yet to sweep is met where its sweep
  // starts, and once swept where it ends: a sweep without contact leaves it
  // where it is now without moving it, so its slot holds that place too.
  if (!slot.always && d->coll_moving != 1 && Unswept(*d)) {
    Box now;
    MethodBounds(d, FrameOf(d->mat), method_, y_reach_, &now, &slot.always);
    if (!Finite(now)) slot.always = true;
    slot.bounds = {std::min(slot.bounds.min_x, now.min_x), std::min(slot.bounds.min_y, now.min_y),
                   std::min(slot.bounds.min_z, now.min_z), std::max(slot.bounds.max_x, now.max_x),
                   std::max(slot.bounds.max_y, now.max_y), std::max(slot.bounds.max_z, now.max_z)};
  }
  if (slot.always) return true;
  if (!Finite(slot.bounds)) {
    slot.always = true;
    return true;
  }
  Widen(slot.bounds, Slack(slot.bounds));
  // Bounds near the float range's end overflow when widened.
  if (!Finite(slot.bounds)) slot.always = true;
  return true;
}

void CandidateGrid::Enter(int index) {
  Slot& s = slots_[static_cast<size_t>(index)];
  s.in_cells = false;
  if (!s.always) {
    CellRange(s.bounds, s.lo, s.hi);
    if (CellsSpanned(s.lo, s.hi, kMaxCellsPerSlot) <= kMaxCellsPerSlot) {
      for (int x = s.lo[0]; x <= s.hi[0]; ++x)
        for (int y = s.lo[1]; y <= s.hi[1]; ++y)
          for (int z = s.lo[2]; z <= s.hi[2]; ++z) cells_.Add(Key(x, y, z), index);
      s.in_cells = true;
      return;
    }
  }
  wide_.insert(std::lower_bound(wide_.begin(), wide_.end(), index), index);
}

void CandidateGrid::Leave(int index) {
  Slot& s = slots_[static_cast<size_t>(index)];
  if (!s.in_cells) {
    auto it = std::lower_bound(wide_.begin(), wide_.end(), index);
    if (it != wide_.end() && *it == index) wide_.erase(it);
    return;
  }
  for (int x = s.lo[0]; x <= s.hi[0]; ++x)
    for (int y = s.lo[1]; y <= s.hi[1]; ++y)
      for (int z = s.lo[2]; z <= s.hi[2]; ++z) cells_.Remove(Key(x, y, z), index);
  s.in_cells = false;
}

void CandidateGrid::Build(const EntityList& dests, int method, float y_reach, float cell_hint) {
  method_ = method;
  y_reach_ = y_reach;
  slots_.clear();
  wide_.clear();
  first_slot_.clear();
  for (Entity* d : dests) {
    if (d->Hidden() != 0) continue;
    Slot slot;
    slot.ent = d;
    if (!Bound(slot)) continue;
    slots_.push_back(slot);
  }
  // Link the slots of an entity listed more than once.
  for (int i = static_cast<int>(slots_.size()) - 1; i >= 0; --i) {
    auto [it, fresh] = first_slot_.try_emplace(slots_[static_cast<size_t>(i)].ent, i);
    if (!fresh) {
      slots_[static_cast<size_t>(i)].next_same = it->second;
      it->second = i;
    }
  }

  // Cells about the size of a typical destination, and no smaller than a
  // typical step's reach.
  std::vector<float> sizes;
  for (const Slot& s : slots_)
    if (!s.always)
      sizes.push_back(std::max({s.bounds.max_x - s.bounds.min_x, s.bounds.max_y - s.bounds.min_y,
                                s.bounds.max_z - s.bounds.min_z}));
  cell_ = 1.0f;
  if (!sizes.empty()) {
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
    const float median = sizes[sizes.size() / 2];
    if (median > 0.0f && std::isfinite(median)) cell_ = median;
  }
  if (cell_hint > cell_ && std::isfinite(cell_hint)) cell_ = cell_hint;
  cells_.Clear(slots_.size() * 2);
  for (int i = 0; i < static_cast<int>(slots_.size()); ++i) Enter(i);
}

void CandidateGrid::Moved(Entity* e) {
  const auto retake = [this](Entity* x) {
    auto it = first_slot_.find(x);
    if (it == first_slot_.end()) return;
    for (int i = it->second; i >= 0; i = slots_[static_cast<size_t>(i)].next_same) {
      Leave(i);
      Slot& s = slots_[static_cast<size_t>(i)];
      if (!Bound(s)) {
        // Cannot happen for a destination that could be hit before (its
        // tree and method stay); keep offering it so nothing is missed.
        s.always = true;
      }
      Enter(i);
    }
  };
  if (e->child_list.empty())
    retake(e);
  else
    e->ForSelfAndDescendants(retake);
}

const std::vector<Entity*>& CandidateGrid::Candidates(const CollisionSweep& sweep) {
  out_.clear();
  const Line& l = sweep.line;
  const float r = std::fabs(sweep.radius);
  // How far from the step what is hit can lie: the radius beyond the
  // contact centre, which itself lies on the step or (a hit behind the
  // start) up to the radius plus the step's length plus the plane tolerance
  // back.
  const float step_len = v3::Length(l.d);
  const float reach = 2.0f * r + step_len + Collision::kPlaneTolerance;
  const Vector end = v3::Add(l.o, l.d);
  Box q{std::min(l.o.x, end.x) - reach, std::min(l.o.y, end.y) - reach, std::min(l.o.z, end.z) - reach,
        std::max(l.o.x, end.x) + reach, std::max(l.o.y, end.y) + reach, std::max(l.o.z, end.z) + reach};
  Widen(q, Slack(q));
  // From sweep space back to world space.
  q.min_y *= sweep.y_unscale;
  q.max_y *= sweep.y_unscale;
  if (q.min_y > q.max_y) std::swap(q.min_y, q.max_y);
  Widen(q, Slack(q));

  // Boxes are not tested against a step that cannot be bounded, nor against
  // an ellipsoid sweep under the box method (its frame is skewed in sweep
  // space): every destination is offered then.
  const bool every = !Finite(q) || (method_ == 3 && sweep.y_scale != 1.0f);
  int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  long long cells = 0;
  if (!every) {
    CellRange(q, lo, hi);
    cells = CellsSpanned(lo, hi, static_cast<long long>(slots_.size()));
  }
  if (every || cells > static_cast<long long>(slots_.size())) {
    for (const Slot& s : slots_)
      if (every || s.always || Overlap(s.bounds, q)) out_.push_back(s.ent);
    return out_;
  }

  if (++query_ == 0) {
    for (Slot& s : slots_) s.seen = 0;
    query_ = 1;
  }
  found_.clear();
  for (int x = lo[0]; x <= hi[0]; ++x)
    for (int y = lo[1]; y <= hi[1]; ++y)
      for (int z = lo[2]; z <= hi[2]; ++z)
        cells_.ForEach(Key(x, y, z), [&](int i) {
          Slot& s = slots_[static_cast<size_t>(i)];
          if (s.seen == query_) return;
          s.seen = query_;
          if (Overlap(s.bounds, q)) found_.push_back(i);
        });
  for (int i : wide_) {
    const Slot& s = slots_[static_cast<size_t>(i)];
    if (s.always || Overlap(s.bounds, q)) found_.push_back(i);
  }
  std::sort(found_.begin(), found_.end());
  for (int i : found_) out_.push_back(slots_[static_cast<size_t>(i)].ent);
  return out_;
}
