// A fresh wrapper world over a fresh engine world, for tests of the scene
// wrappers: every wrapper of the old world is marked freed, the mirrors and
// maps are emptied, the engine world is cleared and the globals are bound
// again (with a new root pivot wrapper).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/api/quarvel.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/world/world.h"

namespace scene {

using namespace quarvel;

inline void MarkEntityFreed(Entity* e, std::unordered_set<Entity*>& seen) {
  if (e == nullptr || !seen.insert(e).second) return;
  const std::int32_t n = qvEntityListSize(e, 2);
  std::int32_t cursor = 0;
  std::vector<Entity*> children;
  for (std::int32_t i = 0; i < n; ++i) children.push_back(qvEntityListItem(e, 2, &cursor));
  for (Entity* c : children) MarkEntityFreed(c, seen);
  MarkFreed(qvEntityMatrixObj(e, 4));
  MarkFreed(qvEntityMatrixObj(e, 5));
  MarkFreed(qvEntityBrushObj(e, 19));
  MarkFreed(e);
}

inline void ResetWorld() {
  if (Entity* root = qvGlobalEntityObj(21, 15)) {
    std::unordered_set<Entity*> seen = {root};
    const std::int32_t n = qvEntityListSize(root, 2);
    std::int32_t cursor = 0;
    std::vector<Entity*> top;
    for (std::int32_t i = 0; i < n; ++i) top.push_back(qvEntityListItem(root, 2, &cursor));
    const std::int32_t all = qvGlobalListSize(12, 1);
    cursor = 0;
    for (std::int32_t i = 0; i < all; ++i) top.push_back(qvGlobalEntityListItem(12, 1, &cursor));
    for (Entity* e : top) MarkEntityFreed(e, seen);
  }
  for (MirrorOf<TEntity>* m : {&TEntity::entity_list(), &TEntity::animate_list(), &TPick::pick_list()}) {
    m->Clear();
    m->cursor = 0;
  }
  TCamera::camera_list().Clear();
  TCamera::camera_list().cursor = 0;
  TLight::light_list().Clear();
  TLight::light_list().cursor = 0;
  TEntity::pending_list().Clear();
  TGlobal::root_ent().reset();
  TGlobal::camera_in_use().reset();
  TPick::picked_ent().reset();
  TEntity::Family().Clear();
  TMatrix::Family().Clear();
  qvClearWorld(1, 1, 1);
  TGlobal::InitGlobals();
}

}  // namespace scene
