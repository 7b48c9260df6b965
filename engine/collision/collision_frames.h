// The frame in which the collision code sees an entity: its world matrix
// converted from the stored form (z negated) into world coordinates, as a
// Transform from the entity's own space into world space.
#pragma once

#include <cstdint>

#include "engine/core/address_table.h"
#include "engine/core/entity.h"
#include "engine/core/matrix.h"
#include "engine/geometry/transform.h"

inline Transform FrameOf(const Matrix& m) {
  Transform t;
  t.m.i = {m.grid[0][0], m.grid[0][1], -m.grid[0][2]};
  t.m.j = {m.grid[1][0], m.grid[1][1], -m.grid[1][2]};
  t.m.k = {-m.grid[2][0], -m.grid[2][1], m.grid[2][2]};
  t.v = {m.grid[3][0], m.grid[3][1], -m.grid[3][2]};
  return t;
}

// The sources that the first pass of the running collision update has still
// to sweep (keyed by address); empty outside that pass.
inline AddressTable<char>& UnsweptSources() {
  static AddressTable<char> unswept;
  return unswept;
}

inline bool Unswept(const Entity& e) {
  const AddressTable<char>& unswept = UnsweptSources();
  return !unswept.empty() && unswept.Contains(reinterpret_cast<std::uintptr_t>(&e));
}

// A destination of the collision update: at its pose of the last update
// (old_mat) when it moves itself, else at its world matrix. A source that the
// first pass has yet to sweep stands where its sweep starts (old_mat, at
// old_x, old_y, old_z): until it is swept, that is the only place known to be
// free, so no source swept before it can take the space it is about to move
// into, nor pass through it.
inline Transform CollisionFrame(const Entity& e) {
  if (e.coll_moving == 1) return FrameOf(e.old_mat);
  if (!Unswept(e)) return FrameOf(e.mat);
  Transform t = FrameOf(e.old_mat);
  t.v = {e.old_x, e.old_y, e.old_z};
  return t;
}

// An entity's global position (the translation of its world matrix).
inline Vector GlobalPosition(const Entity& e) { return {e.mat.grid[3][0], e.mat.grid[3][1], -e.mat.grid[3][2]}; }
