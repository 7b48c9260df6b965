/*
 * Runs the animation, collision and render start-up registrations, in that order.
 */
#include "engine/api/engine_start.h"

#include "engine/animation/animation.h"
#include "engine/collision/collision_entries.h"
#include "engine/render/release_entries.h"

void StartEngine() {
  StartAnimation();
  StartCollisionEntries();
  StartReleaseNews();
}
