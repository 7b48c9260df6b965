// Clearing the world frees every listed entity exactly once, although one
// free may free others that are not its descendants (an emitter frees its
// particles, which stand at the top level). While ClearWorld runs, `unfreed`
// holds the entities it still has to free, and every entity freed by any
// route leaves it (EntityReleased).
#pragma once

#include <unordered_set>

class Entity;

namespace world_clear {

inline std::unordered_set<Entity*>* unfreed = nullptr;

}  // namespace world_clear
