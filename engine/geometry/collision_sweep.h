// One moving sphere or ellipsoid during one move, and the process-wide record
// of results that detection, response and finishing leave behind.
//
// A move runs: Init (start, target, radii); then repeatedly a fresh Collision,
// SetTarget and Detect for each destination (the collision keeps the earliest
// hit over all of them), and Respond when something was hit; the loop ends
// when nothing is hit or Respond answers 0; then Finish.
//
// Sweep space: the space the move is given in, with every y multiplied by
// y_scale, which turns an ellipsoid with radii (rx, ry, rx) into a sphere of
// radius rx. Destinations are handed in as Transforms from their own space
// into the given space; Detect brings them into sweep space.
//
// Destination methods: 1 sphere (dest_radius around the transform's
// position), 2 polygons (a collision tree), 3 box (dest_box in the
// destination's own frame, scale dropped); any other value tests nothing.
// Responses: 1 stop, 2 slide, 3 slide limited by the horizontal length of the
// move; any other value slides without a limit.
#pragma once

#include "engine/core/vector.h"
#include "engine/geometry/collision.h"
#include "engine/geometry/transform.h"

class ColTree;

class CollisionSweep {
 public:
  static constexpr float kBackOff = 0.001f;        // the contact plane moves this far out
  static constexpr float kParallel = 0.999999f;    // |n.g| at which two planes count as parallel
  static constexpr float kLeastSlide = 1e-6f;      // shorter slides end the move
  static constexpr int kMaxHits = 10;              // the 10th contact ends the move at its start

  Vector dst;                    // 1  target of the current step (sweep space)
  Vector src;                    // 2  start of the current step (sweep space)
  Vector radii;                  // 3  as given; x and y are used
  Vector src0;                   // 4  start of the whole move, as given (never scaled)
  Transform space;               // 5  identity with y_scale in the middle element
  float radius = 0.0f;           // 6  radii.x: the sphere's radius in sweep space
  float y_unscale = 1.0f;        // 7  radii.y / radii.x
  float y_scale = 1.0f;          // 8  radii.x / radii.y
  int no_planes = 0;             // 9  contact planes remembered, 0 to 2
  float plane[2][4] = {};        // 10 nx, ny, nz, d: p is in front when n.p + d >= 0
  Line line;                     // 11 the current step: src, dst - src
  Vector dir0;                   // 12 direction of the first step (the whole move)
  float length = 0.0f;           // 13 length of dir0, used up as the move goes on
  float length_xz = 0.0f;        // 14 the same in the x-z plane
  int no_hits = 0;               // 15 contacts answered in this move
  float dest_radius = 1.0f;      // 16 radius of the destination under test (method 1)
  Box dest_box{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // 17 its box (method 3)

  // A move from start to target of an ellipsoid with radii (x, y; z unused).
  void Init(const Vector& target, const Vector& start, const Vector& radii_xyz);
  // The destination's radius and box for the next detection.
  void SetTarget(float radius_of_dest, const Box& box);
  // Tests one destination (its frame, its tree, the method) on the current
  // step; on a hit not later than the collision's, the collision and the
  // result record take it and the answer is 1.
  int Detect(Collision& collision, const Transform& frame, const ColTree* tree, int method);
  // Method 1 only: a destination sphere that the current step starts inside
  // and moves further into holds the sweep where it is (a hit at time 0,
  // Collision::SphereStartInside), recorded as Detect records a hit. Detect
  // ignores such a start.
  int DetectStartInside(Collision& collision, const Transform& frame);
  // The picking variant: the given line and radius, the frame unchanged (no
  // y scale); on a hit the result record also takes the contact point.
  int Pick(const Line& pick_line, float pick_radius, Collision& collision, const Transform& frame,
           const ColTree* tree, int mode) const;
  // Answers the hit held in the collision: moves the sweep up to it, records
  // the contact point, and either sets up the next step (1) or ends the move (0).
  int Respond(Collision& collision, int response);
  // 0 when the move had no contact; else the final position goes to the
  // result record and the answer is 1.
  int Finish();

 private:
  // The destination's frame in sweep space (every y scaled); the frame
  // itself when there is no y scale.
  const Transform& InSweepSpace(const Transform& frame) const;
  // The method's test on a line and radius against a frame in that line's space.
  static int Test(const Line& l, float r, Collision& collision, const Transform& frame,
                  const ColTree* tree, int method, float sphere_radius, const Box& box);
};

// What the last detection, response, pick and finish left; all 0 at start-up.
struct CollisionResult {
  float final_x = 0.0f, final_y = 0.0f, final_z = 0.0f;  // Finish
  float hit_x = 0.0f, hit_y = 0.0f, hit_z = 0.0f;        // Respond, Pick
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;                 // Detect, Pick
  float time = 0.0f;                                     // Detect, Pick
  int surface = 0;                                       // Detect, Pick
  int triangle = 0;                                      // Detect, Pick
};

extern CollisionResult col_result;
