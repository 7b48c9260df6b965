#include "engine/collision/collision_update.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/collision/collision_candidates.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/collision_frames.h"
#include "engine/core/entity.h"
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

// Tests one destination on the sweep's current step; true on a hit.
bool TestDestination(CollisionSweep& sweep, Collision& col, Entity* d, int method) {
  const Transform frame = CollisionFrame(*d);
  if (method != 2)
    sweep.SetTarget(d->radius_x, Box{d->box_x, d->box_y, d->box_z, d->box_x + d->box_w,
                                      d->box_y + d->box_h, d->box_z + d->box_d});
  const ColTree* tree = d->CollisionTree(sweep);
  return sweep.Detect(col, frame, tree, method) != 0;
}

// The active pairs of one source type, in pair order, each with the grid of
// its destinations.
struct SourceGroup {
  int src_type = 0;
  EntityList* srcs = nullptr;
  std::vector<const CollisionPair*> pairs;
  std::vector<EntityList*> dsts;
};

std::vector<CandidateGrid>& Grids() {
  static std::vector<CandidateGrid> grids;
  return grids;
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

// Pass 1 for the sources of one type: each source is swept once, against the
// destinations of every pair it is the source of together, so that what one
// pair's response does is tested against the others' destinations too (a
// slide along a wall cannot push the source into the floor of another pair).
// Each hit is answered by the response of the pair whose destination it was.
void SweepGroupSources(const SourceGroup& group) {
  const bool nearby = candidate_mode == CollisionCandidates::kNearby;
  std::vector<CandidateGrid>& grids = Grids();
  if (grids.size() < group.pairs.size()) grids.resize(group.pairs.size());
  bool built = false;
  for (Entity* e : *group.srcs) {
    if (e->Hidden() != 0) continue;
    if (nearby && !built) {
      float y_reach = 1.0f, hint = 0.0f;
      SweepReach(*group.srcs, &y_reach, &hint);
      for (std::size_t i = 0; i < group.pairs.size(); ++i)
        grids[i].Build(*group.dsts[i], group.pairs[i]->col_method, y_reach, hint);
      built = true;
    }

    CollisionSweep sweep;
    sweep.Init(GlobalPosition(*e), Vector{e->old_x, e->old_y, e->old_z},
               Vector{e->radius_x, e->radius_y, e->radius_x});
    for (;;) {
      Collision col;
      Entity* hit = nullptr;
      const CollisionPair* hit_pair = nullptr;
      for (std::size_t i = 0; i < group.pairs.size(); ++i) {
        const int method = group.pairs[i]->col_method;
        if (nearby) {
          for (Entity* d : grids[i].Candidates(sweep))
            if (d != e && TestDestination(sweep, col, d, method)) hit = d, hit_pair = group.pairs[i];
        } else {
          for (Entity* d : *group.dsts[i])
            if (d != e && d->Hidden() == 0 && TestDestination(sweep, col, d, method))
              hit = d, hit_pair = group.pairs[i];
        }
      }
      if (hit == nullptr) break;
      const int go_on = sweep.Respond(col, hit_pair->response);
      AddRecord(e, hit, {col_result.hit_x, col_result.hit_y, col_result.hit_z},
                {col_result.nx, col_result.ny, col_result.nz});
      if (go_on == 0) break;
    }
    if (sweep.Finish() != 0) {
      e->final_x = col_result.final_x;
      e->final_y = col_result.final_y;
      e->final_z = col_result.final_z;
      e->PositionEntity(e->final_x, e->final_y, e->final_z, 1);
      if (built)
        for (std::size_t i = 0; i < group.pairs.size(); ++i) grids[i].Moved(e);
    }
  }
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

// Pass 2 for one source against one moving destination.
void SweepAgainstMovingDestination(const CollisionPair& pair, Entity* e, Entity* d) {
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
  const Vector final_pos =
      v3::Add(Through({col_result.final_x, col_result.final_y, col_result.final_z}, now.m), now.v);
  e->final_x = final_pos.x;
  e->final_y = final_pos.y;
  e->final_z = final_pos.z;
  e->PositionEntity(final_pos.x, final_pos.y, final_pos.z, 1);
}

void SweepSourceMotion() {
  // The active pairs grouped by source type, the groups in the order of
  // their first pair.
  static std::vector<SourceGroup> groups;
  groups.clear();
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
    it->pairs.push_back(pair);
    it->dsts.push_back(dsts);
  }
  for (const SourceGroup& group : groups) SweepGroupSources(group);
}

void SweepDestinationMotion() {
  MakePivots();
  bool used = false;
  std::vector<Entity*> moving;
  for (CollisionPair* pair : CollisionPair::cp_list) {
    EntityList *srcs = nullptr, *dsts = nullptr;
    if (!Active(*pair, &srcs, &dsts)) continue;
    // The pair's visible moving destinations, in list order.
    moving.clear();
    for (Entity* d : *dsts)
      if (d->coll_moving == 1 && d->Hidden() == 0) moving.push_back(d);
    if (moving.empty()) continue;
    for (Entity* e : *srcs) {
      if (e->Hidden() != 0) continue;
      for (Entity* d : moving) {
        if (d == e) continue;
        used = true;
        SweepAgainstMovingDestination(*pair, e, d);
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
  SweepSourceMotion();
  SweepDestinationMotion();
  // The next update sweeps every entity that has a collision type from
  // where this one left it, and meets a moving destination at its pose now,
  // whether or not the world is drawn in between.
  for (int type = 1; type < CollisionTypes::kCount; ++type)
    if (EntityList* list = CollisionTypes::List(type))
      for (Entity* e : *list) MarkSweepStart(e);
}
