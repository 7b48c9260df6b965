// TPivot: the wrapper of an engine Pivot, an entity with no members of its
// own. The root entity's wrapper (TWorldState's root_ent) is a TPivot too.
#pragma once

#include "wrapper/scene/entity.h"

namespace quarvel {

class TPivot : public TEntity {
 public:
  TPivot();
  ~TPivot() override;

  // Methods after those of TEntity.
  // Always a new pivot wrapper for the address (Null for 0).
  static Ref<TPivot> CreateObject(Entity* address);
  // A new engine pivot under the parent (the root entity when Null), wrapped.
  static Ref<TPivot> CreatePivot(const Ref<TEntity>& parent);

  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  void FreeEntity() override;
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  // Pivots have nothing to update.
  void Update() override;
};

}  // namespace quarvel
