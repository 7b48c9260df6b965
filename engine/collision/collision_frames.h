// The frame in which the collision code sees an entity: its world matrix
// converted from the stored form (z negated) into world coordinates, as a
// Transform from the entity's own space into world space.
#pragma once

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

// A destination of the collision update: at its pose of the last update
// (old_mat) when it moves itself, else at its world matrix.
inline Transform CollisionFrame(const Entity& e) { return FrameOf(e.coll_moving == 1 ? e.old_mat : e.mat); }

// An entity's global position (the translation of its world matrix).
inline Vector GlobalPosition(const Entity& e) { return {e.mat.grid[3][0], e.mat.grid[3][1], -e.mat.grid[3][2]}; }
