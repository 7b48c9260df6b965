// TPick: the picking commands and the results of the last pick. It has no
// instances; its globals point at the engine's pick statics once
// InitGlobals has bound them, and pick_list mirrors the engine's list of
// pickable entities.
#pragma once

#include <cstdint>

#include "wrapper/scene/entity.h"

namespace quarvel {

class TSurface;

class TPick {
 public:
  TPick() = delete;

  static inline float* picked_x = nullptr;   // 2
  static inline float* picked_y = nullptr;   // 3
  static inline float* picked_z = nullptr;   // 4
  static inline float* picked_nx = nullptr;  // 5
  static inline float* picked_ny = nullptr;  // 6
  static inline float* picked_nz = nullptr;  // 7
  static inline float* picked_time = nullptr;  // 8
  // The existing wrappers of the last picked entity and surface, as the
  // last PickedEntity and PickedSurface found them.
  static Ref<TEntity>& picked_ent();
  static Ref<TSurface>& picked_surface();
  static inline std::int32_t* picked_triangle = nullptr;  // 11
  // Mirror of the engine's pickable entities (cursor pick_list().cursor).
  static MirrorOf<TEntity>& pick_list();

  static void InitGlobals();
  static void DebugGlobals(int debug_subs, int debug_level);
  // The single append to pick_list (skipped for a wrapper listed already).
  static void AddList_(WrapperList& list);
  // pick_list's full copy; any other list is emptied.
  static void CopyList_(WrapperList& list);
  static Ref<TEntity> CameraPick(const Ref<TEntity>& camera, float x, float y);
  static Ref<TEntity> EntityPick(const Ref<TEntity>& ent, float range);
  static Ref<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz,
                               float radius);
  static int EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& destination);
  static float PickedX();
  static float PickedY();
  static float PickedZ();
  static float PickedNX();
  static float PickedNY();
  static float PickedNZ();
  static float PickedTime();
  // Refreshes picked_ent and answers the existing wrapper of the picked entity.
  static Ref<TEntity> PickedEntity();
  // Refreshes picked_surface and answers the existing wrapper of the picked surface.
  static Ref<TSurface> PickedSurface();
  static int PickedTriangle();
  static Ref<TEntity> Pick(float x, float y, float z, float dx, float dy, float dz,
                           float radius);

  // The engine's list of pickable entities had `size_before` elements: one
  // single append to pick_list for each element appended since.
  static void AddListSince(std::int32_t size_before);
  static std::int32_t EngineSize() {
    return qvGlobalListSize(qv::Pick::kClass, qv::Pick::pick_list);
  }
};

}  // namespace quarvel
