// Shared pieces of the collision tests: trees made from quads and triangles,
// transforms, and a move run the way the world update runs one (detect over
// every destination, respond, repeat, finish).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/geometry/col_functions.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision_sweep.h"

namespace coltest {

inline Transform Identity() { return Transform(); }

inline Transform Translated(float x, float y, float z) {
  Transform t;
  t.v = {x, y, z};
  return t;
}

inline Transform Scaled(float s) {
  Transform t;
  t.m.i = {s, 0, 0};
  t.m.j = {0, s, 0};
  t.m.k = {0, 0, s};
  return t;
}

using TreePtr = std::unique_ptr<ColTree, void (*)(ColTree*)>;

// Builds a tree from triangles given as corner triples (each its own three
// vertices), all on one surface unless `surfaces` says otherwise.
inline TreePtr TreeOf(const std::vector<std::array<Vector, 3>>& tris,
                      const std::vector<int>& surfaces = {}) {
  ColTreeInput* in = colCreateColTreeInput();
  int n = 0;
  for (size_t t = 0; t < tris.size(); ++t) {
    for (const Vector& c : tris[t]) colAddVertex(in, c.x, c.y, c.z);
    const int surf = surfaces.empty() ? 1 : surfaces[t];
    colAddTriangle(in, static_cast<int>(t), n, n + 1, n + 2, surf);
    n += 3;
  }
  TreePtr tree(colCreateColTree(in), colDeleteColTree);
  colDeleteColTreeInput(in);
  return tree;
}

// The two triangles of a quad with corners a, b, c, d running clockwise
// seen from its front (the side it faces).
inline void AddQuad(std::vector<std::array<Vector, 3>>& tris, Vector a, Vector b, Vector c, Vector d) {
  tris.push_back({a, b, c});
  tris.push_back({a, c, d});
}

// The same quad, its corners put in the order that makes it face `normal`.
inline void AddQuadFacing(std::vector<std::array<Vector, 3>>& tris, Vector a, Vector b, Vector c,
                          Vector d, Vector normal) {
  const Vector u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
  const Vector n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  if (n.x * normal.x + n.y * normal.y + n.z * normal.z >= 0)
    AddQuad(tris, a, b, c, d);
  else
    AddQuad(tris, a, d, c, b);
}

// A square floor at height y facing up, half-size h.
inline std::vector<std::array<Vector, 3>> Floor(float y, float h) {
  std::vector<std::array<Vector, 3>> tris;
  AddQuad(tris, {-h, y, h}, {h, y, h}, {h, y, -h}, {-h, y, -h});
  return tris;
}

// A wall in the plane z = z0 facing -z (towards smaller z), half-size h.
inline std::vector<std::array<Vector, 3>> WallFacingMinusZ(float z0, float h) {
  std::vector<std::array<Vector, 3>> tris;
  AddQuad(tris, {-h, h, z0}, {h, h, z0}, {h, -h, z0}, {-h, -h, z0});
  return tris;
}

// One destination of a move: a frame, a tree (method 2) or a sphere/box.
struct Dest {
  Transform frame;
  const ColTree* tree = nullptr;
  int method = 2;
  float radius = 1.0f;
  Box box{-1, -1, -1, 1, 1, 1};
};

struct MoveResult {
  int finished = 0;   // colFinish's answer
  Vector final_pos;   // the result record's final position when finished
  int contacts = 0;   // responses answered
  std::vector<Vector> hits;     // contact point of each response
  std::vector<Vector> normals;  // normal of each response
  std::vector<float> times;
};

// Runs one move the way the world update's first pass does.
inline MoveResult Move(Vector start, Vector target, Vector radii, int response,
                       const std::vector<Dest>& dests) {
  CollisionSweep sweep;
  sweep.Init(target, start, radii);
  MoveResult r;
  for (;;) {
    Collision c;
    bool hit = false;
    for (const Dest& d : dests) {
      if (d.method != 2) sweep.SetTarget(d.radius, d.box);
      if (sweep.Detect(c, d.frame, d.tree, d.method) != 0) hit = true;
    }
    if (!hit) break;
    const int go_on = sweep.Respond(c, response);
    ++r.contacts;
    r.hits.push_back({colHitX(), colHitY(), colHitZ()});
    r.normals.push_back({colHitNX(), colHitNY(), colHitNZ()});
    r.times.push_back(colHitTime());
    if (go_on == 0) break;
  }
  r.finished = sweep.Finish();
  if (r.finished != 0) r.final_pos = {colFinalX(), colFinalY(), colFinalZ()};
  return r;
}

}  // namespace coltest
