// The entity collision step of the world update.
//
// For every collision pair whose source and destination type lists both hold
// entities (the active pairs), in pair order:
// - The records of the sources are cleared first (entities that are no
//   active pair's source keep theirs).
// - Pass 1: each visible source is swept as a sphere or ellipsoid (radii
//   radius_x, radius_y) from where it was at the last render (old_x ...) to
//   where it is now, against the visible destinations of the pair by the
//   pair's method, stopping or sliding by its response; every contact is
//   recorded on the source, which is left at its final position before the
//   next source is swept. Destinations that move themselves (a negative
//   collision type) stand at their pose of the last render (old_mat).
// - Pass 2: each visible source is swept against each visible moving mesh
//   destination in that mesh's own frame, from its old place relative to the
//   mesh's old pose to its place relative to the mesh's pose now; a contact
//   gives one record and moves the source with the mesh (a rising platform
//   lifts what stands on it).
// The second pass makes the six collision pivots when they do not exist
// (Global::FreeCollisionPivots frees them) and leaves them reset.
#pragma once

// Runs the step (Global::UpdateWorld's last).
void UpdateCollisions();

// Which destinations the first pass tests at each step of a sweep. Both give
// the same records and positions, bit for bit: a destination the step cannot
// reach gives no hit.
enum class CollisionCandidates {
  kNearby,  // those whose bounds the step can reach, found through a grid (the default)
  kEvery,   // every destination of the pair, in list order
};
void SetCollisionCandidates(CollisionCandidates candidates);
CollisionCandidates GetCollisionCandidates();
