/*
 * Moves a sphere, or an ellipsoid made into one by scaling y, from start to target in steps. Init
 * sets up the first step in sweep space; Detect and DetectStartInside test destinations through
 * Test and copy each accepted hit into the global col_result. Respond backs the sphere off the hit
 * and aims the next step along the hit plane, remembering up to two planes so a later step can
 * follow their crease or stop. Finish writes the end position back with y unscaled.
 */
#include "engine/geometry/collision_sweep.h"

#include <cmath>

#include "engine/geometry/col_tree.h"
#include "engine/geometry/pools.h"
#include "engine/geometry/vec3.h"

// Each call sets only its own fields, so fields it does not set keep the values of earlier calls.
CollisionResult col_result;

void CollisionSweep::Init(const Vector& target, const Vector& start, const Vector& radii_xyz) {
  *this = CollisionSweep();
  dst = target;
  src = start;
  radii = radii_xyz;
  src0 = start;
  radius = radii.x;
  // With radii (2, 1, 2), y_scale is 2: start and target y double and the ellipsoid becomes a
  // sphere of radius 2. Finish later halves y again through y_unscale.
  if (radii.x != radii.y) {
    y_scale = radii.x / radii.y;
    y_unscale = radii.y / radii.x;
    space.m.j.y = y_scale;
    dst.y *= y_scale;
    src.y *= y_scale;
  }
  line.o = src;
  line.d = v3::Sub(dst, src);
  dir0 = line.d;
  length = v3::Length(dir0);
  length_xz = std::sqrt(dir0.x * dir0.x + dir0.z * dir0.z);
}

void CollisionSweep::SetTarget(float radius_of_dest, const Box& box) {
  dest_radius = radius_of_dest;
  dest_box = box;
}

int CollisionSweep::Test(const Line& l, float r, Collision& collision, const Transform& frame,
                         const ColTree* tree, int method, float sphere_radius, const Box& box) {
  switch (method) {
    case 1:
      return collision.SphereCollide(l, r, frame.v, sphere_radius);
    case 2:
      return tree != nullptr ? tree->Collide(l, r, frame, collision) : 0;
    case 3: {
      // The line in the box's frame: unit axes (scale dropped), origin at
      // the frame's position.
      Matrix3& axes = TakeTmpMat3();
      axes.i = v3::Normalized(frame.m.i);
      axes.j = v3::Normalized(frame.m.j);
      axes.k = v3::Normalized(frame.m.k);
      const Vector rel = v3::Sub(l.o, frame.v);
      const Line local{{v3::Dot(rel, axes.i), v3::Dot(rel, axes.j), v3::Dot(rel, axes.k)},
                       {v3::Dot(l.d, axes.i), v3::Dot(l.d, axes.j), v3::Dot(l.d, axes.k)}};
      if (collision.BoxCollide(local, r, box) == 0) return 0;
      // The normal back into the line's space.
      const Vector n{collision.nx, collision.ny, collision.nz};
      const Vector back =
          v3::Add(v3::Add(v3::Scale(axes.i, n.x), v3::Scale(axes.j, n.y)), v3::Scale(axes.k, n.z));
      collision.nx = back.x;
      collision.ny = back.y;
      collision.nz = back.z;
      return 1;
    }
    default:
      return 0;
  }
}

namespace {

void RecordHit(const Collision& collision) {
  col_result.nx = collision.nx;
  col_result.ny = collision.ny;
  col_result.nz = collision.nz;
  col_result.time = collision.time;
  col_result.surface = collision.surface;
  col_result.triangle = collision.triangle;
}

}  // namespace

const Transform& CollisionSweep::InSweepSpace(const Transform& frame) const {
  if (y_scale == 1.0f) return frame;
  // The destination's frame times `space`: every y of its axes and of its
  // position scaled.
  Transform& scaled = TakeTmpTform();
  scaled = frame;
  scaled.m.i.y *= y_scale;
  scaled.m.j.y *= y_scale;
  scaled.m.k.y *= y_scale;
  scaled.v.y *= y_scale;
  return scaled;
}

int CollisionSweep::Detect(Collision& collision, const Transform& frame, const ColTree* tree,
                           int method) {
  if (Test(line, radius, collision, InSweepSpace(frame), tree, method, dest_radius, dest_box) == 0) return 0;
  RecordHit(collision);
  return 1;
}

int CollisionSweep::DetectStartInside(Collision& collision, const Transform& frame) {
  if (collision.SphereStartInside(line, radius, InSweepSpace(frame).v, dest_radius) == 0) return 0;
  RecordHit(collision);
  return 1;
}

int CollisionSweep::Pick(const Line& pick_line, float pick_radius, Collision& collision,
                         const Transform& frame, const ColTree* tree, int mode) const {
  if (Test(pick_line, pick_radius, collision, frame, tree, mode, dest_radius, dest_box) == 0)
    return 0;
  RecordHit(collision);
  const Vector n{collision.nx, collision.ny, collision.nz};
  // The contact point lies pick_radius back along the normal from the centre at the hit time; y is
  // not unscaled, since Pick works in the frame it is given.
  const Vector hit =
      v3::AddScaled(v3::AddScaled(pick_line.o, pick_line.d, collision.time), n, -pick_radius);
  col_result.hit_x = hit.x;
  col_result.hit_y = hit.y;
  col_result.hit_z = hit.z;
  return 1;
}

int CollisionSweep::Respond(Collision& collision, int response) {
  const float t = collision.time;
  const Vector n{collision.nx, collision.ny, collision.nz};
  const Vector o = line.o;
  const Vector d = line.d;

  ++no_hits;
  const Vector centre = v3::AddScaled(o, d, t);
  const Vector contact = v3::AddScaled(centre, n, -radius);
  col_result.hit_x = contact.x;
  col_result.hit_y = contact.y * y_unscale;
  col_result.hit_z = contact.z;
  // The contact point is recorded even for the hit that ends the move; with no_hits at kMaxHits,
  // Finish reports src0.
  if (no_hits >= kMaxHits) return 0;

  // Back off: the plane through the hit centre, moved out along n.
  const float plane_d = v3::Dot(n, centre) + kBackOff;
  // The centre lies at t on the line, so this is t + kBackOff / n.d: with t = 0.5 and n.d = -0.1,
  // back is 0.49, a centre 0.001 out from the contact plane.
  const float back = (plane_d - v3::Dot(n, o)) / v3::Dot(n, d);
  collision.time = back;
  // A hit at the very start gives back at or below zero: src stays and the lengths are not
  // shortened.
  if (back > 0.0f) {
    src = v3::AddScaled(o, d, back);
    length *= 1.0f - back;
    length_xz *= 1.0f - back;
  }
  if (response == 1) {
    dst = src;
    return 0;
  }

  // The target projected onto the back-off plane, then checked against the
  // planes already touched in this move.
  const Vector projected = v3::AddScaled(dst, n, -(v3::Dot(n, dst) - plane_d));
  Vector target = projected;
  if (no_planes == 1) {
    const Vector g{plane[0][0], plane[0][1], plane[0][2]};
    const float e = plane[0][3];
    // A target in front of the earlier plane no longer needs it, so that plane is forgotten.
    if (v3::Dot(g, projected) + e >= 0.0f) {
      no_planes = 0;
    } else if (std::fabs(v3::Dot(n, g)) >= kParallel) {
      // Pinned between two planes facing each other: the move ends where it began.
      no_hits = kMaxHits;
      return 0;
    } else {
      // Slide along the crease of the two planes.
      const Vector crease = v3::Normalized(v3::Cross(n, g));
      const Vector x0 = v3::Sub(v3::Scale(n, plane_d), v3::Scale(n, plane_d * v3::Dot(n, n) - plane_d));
      const Vector w = v3::Cross(n, crease);
      const Vector x1 = v3::AddScaled(x0, w, -((v3::Dot(g, x0) + e) / v3::Dot(g, w)));
      target = v3::AddScaled(x1, crease, v3::Dot(v3::Sub(dst, x1), crease) / v3::Dot(crease, crease));
    }
  } else if (no_planes == 2) {
    // With two planes held, a target behind either ends the move; one in front of both clears
    // them, and the new plane is then stored alone.
    for (const auto& p : plane) {
      if (p[0] * projected.x + p[1] * projected.y + p[2] * projected.z + p[3] < 0.0f) {
        dst = src;
        return 0;
      }
    }
    no_planes = 0;
  }

  Vector v = v3::Sub(target, src);
  if (v3::Dot(v, dir0) <= 0.0f) {
    dst = src;  // the slide would turn back against the move
    return 0;
  }
  if (response == 2 || response == 3) {
    const float len = response == 2 ? v3::Length(v) : std::sqrt(v.x * v.x + v.z * v.z);
    const float limit = response == 2 ? length : length_xz;
    // Slides no longer than kLeastSlide end the move. Longer ones are cut to the length left,
    // measured in 3D for response 2 and in x-z for response 3.
    if (len <= kLeastSlide) {
      dst = src;
      return 0;
    }
    if (len > limit) v = v3::Scale(v, limit / len);
  }

  line.o = src;
  line.d = v;
  if (no_planes < 2) {
    plane[no_planes][0] = n.x;
    plane[no_planes][1] = n.y;
    plane[no_planes][2] = n.z;
    // Stored as (n, -plane_d), so a later target p lies in front when n.p - plane_d >= 0.
    plane[no_planes][3] = -plane_d;
    ++no_planes;
  }
  dst = v3::Add(src, v);
  return 1;
}

int CollisionSweep::Finish() {
  // A move without contact leaves col_result's final fields as they were.
  if (no_hits == 0) return 0;
  if (no_hits >= kMaxHits) {
    col_result.final_x = src0.x;
    col_result.final_y = src0.y;
    col_result.final_z = src0.z;
  } else {
    // dst is in sweep space and y_unscale returns it to the given space; src0 was never scaled.
    dst.y *= y_unscale;
    col_result.final_x = dst.x;
    col_result.final_y = dst.y;
    col_result.final_z = dst.z;
  }
  return 1;
}
