// The geometric tests of the swept sphere: a sphere of some radius moving
// along a straight step (a Line, t = 0 at its start and 1 at its end) against
// a sphere, a box or one triangle. A Collision holds the earliest hit found so
// far for one step; every test keeps it unless it finds a hit that is not
// later, and answers 1 when it replaced it.
//
// Acceptance: a candidate at parameter t with unit normal n (pointing from
// what was hit towards the moving centre) is taken only when t is not later
// than the best hit, the step moves against n (n.d < 0), and the start lies
// at most 0.001 behind the plane through the contact centre. So a step that
// starts touching a surface, or up to 0.001 inside it, still collides, while a
// surface the centre starts clearly behind is ignored. Quadratics take their
// smaller root even when it is negative; this rule then decides. A candidate
// behind the start counts only while its contact centre lies within the
// radius plus the step's length (plus the 0.001) of the start: a step that
// merely grazes the plane of something far behind it does not touch it.
//
// Everything is single precision and lives on the stack: no test allocates.
#pragma once

#include "engine/core/vector.h"

// A step: the point at parameter t is o + t * d.
struct Line {
  Vector o;  // origin
  Vector d;  // direction
};

// An axis-aligned box, min corner then max corner.
struct Box {
  float min_x = 0.0f, min_y = 0.0f, min_z = 0.0f;
  float max_x = 0.0f, max_y = 0.0f, max_z = 0.0f;
};

class Collision {
 public:
  static constexpr float kPlaneTolerance = 0.001f;

  float time = 1.0f;                      // best hit so far; 1 = the end of the step
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;  // its normal
  int surface = 0;                        // written by the collision tree's leaves only
  int triangle = 0;

  // A sphere of `radius` moving along line against a sphere of dest_radius.
  int SphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius);
  // A step that starts inside a sphere of dest_radius (closer to its centre
  // than radius + dest_radius) and moves further in: a hit at time 0 with the
  // normal from the centre towards the start, taken unless the best hit is
  // earlier. SphereCollide ignores such a start, as it ignores any surface
  // the step starts behind; this is for sweeps that must not let two
  // spheres that already overlap move deeper into each other.
  int SphereStartInside(const Line& line, float radius, const Vector& centre, float dest_radius);
  // Against one triangle; its front is the side from which the corners run
  // clockwise ((c1 - c0) x (c2 - c0) points out of it). A ray (radius 0)
  // hits the face only; a sphere also its rounded edges and corners.
  int TriangleCollide(const Line& line, float radius, const Vector& c0, const Vector& c1,
                      const Vector& c2);
  // Against a box given in the line's own frame, faces and rounded edges.
  int BoxCollide(const Line& line, float radius, const Box& box);
  // The rounded edge from c0 to c1 of a face with normal n, whose edge plane
  // has normal m (in the face's plane, pointing into the face), or its near
  // corner c0 when the sphere reaches that first.
  int EdgeTest(const Vector& c0, const Vector& c1, const Vector& n, const Vector& m,
               const Line& line, float radius);

 private:
  // The facing and plane-tolerance parts of the acceptance rule (the time
  // was checked by the caller); on success the hit becomes the best one.
  int Accept(const Line& line, float t, const Vector& n, float radius);
};
