#include "engine/collision/collision_update.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/collision/collision_candidates.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/collision_frames.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/vec3.h"

namespace {

CollisionCandidates candidate_mode = CollisionCandidates::kNearby;

enum PivotSlot { kFrame = 0, kTarget, kContact, kSpare, kOldFrame, kOldPoint };

// Both type lists of the pair hold entities (a type outside 0..99 names none).
bool Active(const CollisionPair& pair, EntityList** src, EntityList** dst) {
  *src = CollisionTypes::List(pair.src_type);
  *dst = CollisionTypes::List(pair.des_type);
  return *src != nullptr && *dst != nullptr && !(*src)->empty() && !(*dst)->empty();
}

std::vector<float>& Scratch() {
  static std::vector<float> scratch;
  return scratch;
}

// Appends a record of the last answered contact to the source.
void AddRecord(Entity* source, Entity* hit, const Vector& contact, const Vector& normal) {
  CollisionRecord* r = new CollisionRecord();
  r->x = contact.x;
  r->y = contact.y;
  r->z = contact.z;
  r->nx = normal.x;
  r->ny = normal.y;
  r->nz = normal.z;
  r->time = col_result.time;
  r->SetEntity(hit);
  Mesh* mesh = dynamic_cast<Mesh*>(hit);
  r->SetSurface(mesh != nullptr ? mesh->GetSurface(col_result.surface) : nullptr);
  r->tri = col_result.triangle;
  source->collision.push_back(r);
  ++source->no_collisions;
}

// Tests one destination on the sweep's current step; true on a hit. A
// sphere destination that the step starts inside (two spheres placed
// overlapping) holds the source rather than letting it through: it may move
// out or along, not deeper.
bool TestDestination(CollisionSweep& sweep, Collision& col, Entity* d, int method) {
  const Transform frame = CollisionFrame(*d);
  if (method != 2)
    sweep.SetTarget(d->radius_x, Box{d->box_x, d->box_y, d->box_z, d->box_x + d->box_w,
                                      d->box_y + d->box_h, d->box_z + d->box_d});
  const ColTree* tree = d->CollisionTree(sweep);
  if (sweep.Detect(col, frame, tree, method) != 0) return true;
  return method == 1 && sweep.DetectStartInside(col, frame) != 0;
}

// The active pairs of one source type, in pair order, each with the grid of
// its destinations (Grids()[grid + i] for the pair i of the group). The grids
// are built when the group's first visible source is swept and kept up to
// date for the rest of the update, so that the second pass can test the
// same destinations.
struct SourceGroup {
  int src_type = 0;
  EntityList* srcs = nullptr;
  std::vector<const CollisionPair*> pairs;
  std::vector<EntityList*> dsts;
  std::size_t grid = 0;
  bool built = false;
};

std::vector<CandidateGrid>& Grids() {
  static std::vector<CandidateGrid> grids;
  return grids;
}

std::vector<SourceGroup>& Groups() {
  static std::vector<SourceGroup> groups;
  return groups;
}

// The active pairs in pair order: the group of each and its place there.
struct ActivePair {
  std::size_t group = 0;
  std::size_t index = 0;
};

std::vector<ActivePair>& ActivePairs() {
  static std::vector<ActivePair> pairs;
  return pairs;
}

// How far an ellipsoid sweep stretches a destination sphere along y, and how
// far a typical sweep of the group's sources reaches.
void SweepReach(EntityList& srcs, float* y_reach, float* hint) {
  *y_reach = 1.0f;
  std::vector<float>& reach = Scratch();
  reach.clear();
  for (Entity* s : srcs) {
    if (s->Hidden() != 0) continue;
    *y_reach = std::fmax(*y_reach, std::fabs(s->radius_y / s->radius_x));
    const Vector move = v3::Sub(GlobalPosition(*s), Vector{s->old_x, s->old_y, s->old_z});
    reach.push_back(4.0f * std::fabs(s->radius_x) * std::fmax(1.0f, std::fabs(s->radius_y / s->radius_x)) +
                    3.0f * v3::Length(move));
  }
  if (!std::isfinite(*y_reach)) *y_reach = std::numeric_limits<float>::infinity();
  *hint = 0.0f;
  if (!reach.empty()) {
    std::nth_element(reach.begin(), reach.begin() + static_cast<long>(reach.size() / 2), reach.end());
    *hint = reach[reach.size() / 2];
  }
}

// An entity placed by the update may be a destination of any pair (a source
// of its own type, or a child of a source): every grid built so far takes
// its bounds again.
void MovedInGrids(Entity* e) {
  std::vector<CandidateGrid>& grids = Grids();
  for (const SourceGroup& g : Groups())
    if (g.built)
      for (std::size_t i = 0; i < g.pairs.size(); ++i) grids[g.grid + i].Moved(e);
}

// Builds the grids of a group's destinations (once per update).
void BuildGrids(SourceGroup& group) {
  if (group.built || candidate_mode != CollisionCandidates::kNearby) return;
  float y_reach = 1.0f, hint = 0.0f;
  SweepReach(*group.srcs, &y_reach, &hint);
  std::vector<CandidateGrid>& grids = Grids();
  for (std::size_t i = 0; i < group.pairs.size(); ++i)
    grids[group.grid + i].Build(*group.dsts[i], group.pairs[i]->col_method, y_reach, hint);
  group.built = true;
}

// Runs the steps of a source's sweep against the destinations of every pair
// of its group, each hit answered by the response of the pair whose
// destination it was and recorded on the source. Destinations that move
// themselves are left out when `fixed_only`.
void SweepSteps(const SourceGroup& group, Entity* e, CollisionSweep& sweep, bool fixed_only) {
  std::vector<CandidateGrid>& grids = Grids();
  for (;;) {
    Collision col;
    Entity* hit = nullptr;
    const CollisionPair* hit_pair = nullptr;
    for (std::size_t i = 0; i < group.pairs.size(); ++i) {
      const int method = group.pairs[i]->col_method;
      const auto test = [&](Entity* d) {
        if (d == e || (fixed_only && d->coll_moving == 1)) return;
        if (TestDestination(sweep, col, d, method)) hit = d, hit_pair = group.pairs[i];
      };
      if (group.built) {
        for (Entity* d : grids[group.grid + i].Candidates(sweep)) test(d);
      } else {
        for (Entity* d : *group.dsts[i])
          if (d->Hidden() == 0) test(d);
      }
    }
    if (hit == nullptr) break;
    const int go_on = sweep.Respond(col, hit_pair->response);
    AddRecord(e, hit, {col_result.hit_x, col_result.hit_y, col_result.hit_z},
              {col_result.nx, col_result.ny, col_result.nz});
    if (go_on == 0) break;
  }
}

// Places a source where its sweep ended.
void Place(Entity* e, const Vector& at) {
  e->final_x = at.x;
  e->final_y = at.y;
  e->final_z = at.z;
  e->PositionEntity(at.x, at.y, at.z, 1);
  MovedInGrids(e);
}

Vector SourceRadii(const Entity& e) { return {e.radius_x, e.radius_y, e.radius_x}; }

// Pass 1 for the sources of one type: each source is swept once, against the
// destinations of every pair it is the source of together, so that what one
// pair's response does is tested against the others' destinations too (a
// slide along a wall cannot push the source into the floor of another pair).
// Each hit is answered by the response of the pair whose destination it was.
void SweepGroupSources(SourceGroup& group) {
  for (Entity* e : *group.srcs) {
    if (e->Hidden() != 0) continue;
    BuildGrids(group);
    // From here on it is met where it is now, or where it is placed.
    UnsweptSources().Take(reinterpret_cast<std::uintptr_t>(e));
    CollisionSweep sweep;
    sweep.Init(GlobalPosition(*e), Vector{e->old_x, e->old_y, e->old_z}, SourceRadii(*e));
    SweepSteps(group, e, sweep, false);
    if (sweep.Finish() != 0) Place(e, {col_result.final_x, col_result.final_y, col_result.final_z});
  }
}

// A moving destination pushes a source from where it stands to `to`: the
// push is swept against the destinations of all the source's pairs that do
// not move themselves, each hit answered by its pair's response, so that no
// moving destination carries a source into or through a wall.
void PushSource(const SourceGroup& group, Entity* e, const Vector& to) {
  CollisionSweep sweep;
  sweep.Init(to, GlobalPosition(*e), SourceRadii(*e));
  SweepSteps(group, e, sweep, true);
  if (sweep.Finish() != 0)
    Place(e, {col_result.final_x, col_result.final_y, col_result.final_z});
  else
    Place(e, to);
}

// The inverse of a frame's 3x3 part (row vectors); false when singular.
bool Invert(const Matrix3& m, Matrix3& out) {
  const float a = m.i.x, b = m.i.y, c = m.i.z, d = m.j.x, e = m.j.y, f = m.j.z, g = m.k.x,
              h = m.k.y, k = m.k.z;
  const float c00 = e * k - f * h, c01 = f * g - d * k, c02 = d * h - e * g;
  const float det = a * c00 + b * c01 + c * c02;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float inv = 1.0f / det;
  out.i = {c00 * inv, (c * h - b * k) * inv, (b * f - c * e) * inv};
  out.j = {c01 * inv, (a * k - c * g) * inv, (c * d - a * f) * inv};
  out.k = {c02 * inv, (b * g - a * h) * inv, (a * e - b * d) * inv};
  return true;
}

// p x m (p as a row vector through the 3x3 part).
Vector Through(const Vector& p, const Matrix3& m) {
  return v3::Add(v3::Add(v3::Scale(m.i, p.x), v3::Scale(m.j, p.y)), v3::Scale(m.k, p.z));
}

// Makes the six pivots when they do not all exist (an application may have
// freed some of them): the remaining ones go first.
void MakePivots() {
  bool all = CollisionPivots::exist != 0;
  for (Entity* p : CollisionPivots::pivot)
    if (p == nullptr) all = false;
  if (all) return;
  if (CollisionPivots::exist != 0) CollisionPivots::Free();
  Entity** p = CollisionPivots::pivot;
  p[kFrame] = Pivot::CreatePivot(nullptr);
  p[kTarget] = Pivot::CreatePivot(p[kFrame]);
  p[kContact] = Pivot::CreatePivot(p[kFrame]);
  p[kSpare] = Pivot::CreatePivot(p[kFrame]);
  p[kOldFrame] = Pivot::CreatePivot(nullptr);
  p[kOldPoint] = Pivot::CreatePivot(p[kOldFrame]);
  CollisionPivots::exist = 1;
}

// Puts the pivots back to their rest state after a use: the two frames at
// the origin, unturned and unscaled, and the others at the origin with them.
void ResetPivots() {
  Entity** p = CollisionPivots::pivot;
  for (int slot : {kFrame, kOldFrame}) {
    p[slot]->PositionEntity(0, 0, 0, 1);
    p[slot]->RotateEntity(0, 0, 0, 1);
    p[slot]->ScaleEntity(1, 1, 1);
  }
  for (int slot : {kOldPoint, kTarget, kContact, kSpare}) {
    p[slot]->PositionEntity(0, 0, 0, 1);
    p[slot]->RotateEntity(0, 0, 0, 1);
  }
}

// Pass 2 for one source against one moving destination; `group` holds the
// pairs of the source's type.
void SweepAgainstMovingDestination(const CollisionPair& pair, const SourceGroup& group, Entity* e,
                                   Entity* d) {
  const Transform now = FrameOf(d->mat);
  const Transform before = FrameOf(d->old_mat);
  Matrix3 inv_now, inv_before;
  // A destination scaled to nothing has no space to sweep in.
  if (!Invert(now.m, inv_now) || !Invert(before.m, inv_before)) return;
  Mesh* mesh = dynamic_cast<Mesh*>(d);
  if (mesh == nullptr) return;
  mesh->TreeCheck();
  const ColTree* tree = mesh->col_tree.get();

  // The source's place now in the destination's space now, and its old
  // place in the destination's old space; its sphere becomes an ellipsoid
  // in the destination's unscaled space.
  const Vector target = Through(v3::Sub(GlobalPosition(*e), now.v), inv_now);
  const Vector start = Through(v3::Sub(Vector{e->old_x, e->old_y, e->old_z}, before.v), inv_before);
  const Vector radii{e->radius_x / v3::Length(now.m.i), e->radius_x / v3::Length(now.m.j),
                     e->radius_x / v3::Length(now.m.k)};

  CollisionSweep sweep;
  sweep.Init(target, start, radii);
  const Transform identity;
  for (;;) {
    Collision col;
    if (sweep.Detect(col, identity, tree, 2) == 0) break;
    if (sweep.Respond(col, pair.response) == 0) break;
  }
  if (sweep.Finish() == 0) return;

  const Vector contact = v3::Add(Through({col_result.hit_x, col_result.hit_y, col_result.hit_z}, now.m), now.v);
  const Vector normal = Through({col_result.nx, col_result.ny, col_result.nz}, now.m);
  AddRecord(e, d, contact, normal);
  PushSource(group, e,
             v3::Add(Through({col_result.final_x, col_result.final_y, col_result.final_z}, now.m), now.v));
}

// The active pairs grouped by source type, the groups in the order of their
// first pair, each with its grids (not yet built).
void GroupPairs() {
  std::vector<SourceGroup>& groups = Groups();
  std::vector<ActivePair>& order = ActivePairs();
  groups.clear();
  order.clear();
  std::size_t grids = 0;
  for (CollisionPair* pair : CollisionPair::cp_list) {
    EntityList *srcs = nullptr, *dsts = nullptr;
    if (!Active(*pair, &srcs, &dsts)) continue;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [pair](const SourceGroup& g) { return g.src_type == pair->src_type; });
    if (it == groups.end()) {
      groups.emplace_back();
      it = std::prev(groups.end());
      it->src_type = pair->src_type;
      it->srcs = srcs;
    }
    order.push_back({static_cast<std::size_t>(it - groups.begin()), it->pairs.size()});
    it->pairs.push_back(pair);
    it->dsts.push_back(dsts);
    ++grids;
  }
  std::size_t next = 0;
  for (SourceGroup& g : groups) {
    g.grid = next;
    next += g.pairs.size();
  }
  if (Grids().size() < grids) Grids().resize(grids);
}

// Whether the entity may stand (or be turned or scaled) otherwise than where
// its sweep starts before it is swept: it has moved, or it hangs below
// another entity, which the placing of a source swept before it may carry.
bool MayLeaveSweepStart(const Entity& e) {
  if (e.parent != nullptr && e.parent != Global::root_ent) return true;
  const Vector at = GlobalPosition(e);
  return std::memcmp(e.mat.grid, e.old_mat.grid, sizeof e.mat.grid) != 0 || e.old_x != at.x ||
         e.old_y != at.y || e.old_z != at.z;
}

// Pass 1. Until its own sweep, every source stands where its sweep starts
// (CollisionFrame): each source is swept against the others' places as
// already settled, by this update or the last, so that two sources moving
// towards each other cannot both take the space between them, nor pass
// through each other. A source that stays where it is stands there anyway.
void SweepSourceMotion() {
  AddressTable<char>& unswept = UnsweptSources();
  unswept.Clear();
  for (const SourceGroup& group : Groups())
    for (Entity* e : *group.srcs)
      if (e->Hidden() == 0 && MayLeaveSweepStart(*e)) unswept[reinterpret_cast<std::uintptr_t>(e)] = 1;
  for (SourceGroup& group : Groups()) SweepGroupSources(group);
  unswept.Clear();
}

void SweepDestinationMotion() {
  MakePivots();
  bool used = false;
  std::vector<Entity*> moving;
  for (const ActivePair& active : ActivePairs()) {
    const SourceGroup& group = Groups()[active.group];
    const std::size_t p = active.index;
    // The pair's visible moving destinations, in list order.
    moving.clear();
    for (Entity* d : *group.dsts[p])
      if (d->coll_moving == 1 && d->Hidden() == 0) moving.push_back(d);
    if (moving.empty()) continue;
    for (Entity* e : *group.srcs) {
      if (e->Hidden() != 0) continue;
      for (Entity* d : moving) {
        if (d == e) continue;
        used = true;
        SweepAgainstMovingDestination(*group.pairs[p], group, e, d);
      }
    }
  }
  if (used) ResetPivots();
}

}  // namespace

void SetCollisionCandidates(CollisionCandidates candidates) { candidate_mode = candidates; }

CollisionCandidates GetCollisionCandidates() { return candidate_mode; }

void UpdateCollisions() {
  for (CollisionPair* pair : CollisionPair::cp_list) {
    EntityList *srcs = nullptr, *dsts = nullptr;
    if (!Active(*pair, &srcs, &dsts)) continue;
    for (Entity* e : *srcs) {
      e->ClearCollisionRecords();
      e->no_collisions = 0;
    }
  }
  GroupPairs();
  SweepSourceMotion();
  SweepDestinationMotion();
  // The next update sweeps every entity that has a collision type from
  // where this one left it, and meets a moving destination at its pose now,
  // whether or not the world is drawn in between.
  for (int type = 1; type < CollisionTypes::kCount; ++type)
    if (EntityList* list = CollisionTypes::List(type))
      for (Entity* e : *list) MarkSweepStart(e);
}
