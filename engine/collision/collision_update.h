// The entity collision step of the world update.
//
// For every collision pair whose source and destination type lists both hold
// entities (the active pairs), in pair order:
// - The records of the sources are cleared first (entities that are no
//   active pair's source keep theirs).
// - Pass 1: each visible source is swept once as a sphere or ellipsoid
//   (radii radius_x, radius_y) from the start of its sweep (old_x ...) to
//   where it is now, against the visible destinations of every active pair
//   it is the source of together (each by its pair's method; a hit is
//   answered by its pair's response, stopping or sliding), so that no pair's
//   response can push it into another pair's destination. Sources are taken
//   by type, the types in the order of their first pair. Every contact is
//   recorded on the source, which is left at its final position before the
//   next source is swept. Destinations that move themselves (a negative
//   collision type) stand at their pose of the last update (old_mat), and
//   so do sources not yet swept (at the start of their sweep): each source
//   meets the others where they are known to stand, so that two sources
//   moving into each other in one update neither pass through each other
//   nor both take the space between them. A sphere destination (method 1)
//   that a sweep starts inside (placed overlapping) holds the source: it
//   may move out or along, never deeper in.
// - Pass 2: each visible source is swept against each visible moving mesh
//   destination in that mesh's own frame, from its old place relative to the
//   mesh's old pose to its place relative to the mesh's pose now; a contact
//   gives one record and moves the source with the mesh (a rising platform
//   lifts what stands on it). That push is itself swept from where the
//   source stands against the destinations of all its pairs that do not move
//   themselves, as in pass 1 (each hit recorded and answered by its pair's
//   response): a moving mesh cannot carry a source into or through a wall.
// The second pass makes the six collision pivots when they do not exist
// (Global::FreeCollisionPivots frees them) and leaves them reset.
// Last, every entity with a collision type gets its place and pose now as the
// start of its next sweep (MarkSweepStart): the next update sweeps from
// here, whether or not the world is drawn in between.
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
