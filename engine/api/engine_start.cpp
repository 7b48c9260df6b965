#include "engine/api/engine_start.h"

#include "engine/animation/animation.h"
#include "engine/render/release_entries.h"

void StartEngine() {
  StartAnimation();
  StartReleaseNews();
}
