// Pivot: the plain entity kind, nothing to draw; a handle to gather and move
// other entities. The engine's root entity (Global::root_ent) is a pivot too.
#pragma once

#include "engine/core/entity.h"

class Pivot : public Entity {
 public:
  // A new pivot under parent; a null parent means the root entity, so a
  // pivot always has a parent.
  static Pivot* CreatePivot(Entity* parent = nullptr);
  // Makes the root entity: every Entity default, empty class name, no
  // parent, in no list. Called once, by the static initialisation of the
  // world's statics.
  static Pivot* CreateRootEntity();

  Entity* CopyEntity(Entity* parent) override;  // slot 0
  bool CopiesInSteps() const override;
  void CopyStart(CopyJob& job) override;
  void CopyFinish(CopyJob& job) override;
  void FreeEntity() override;                   // slot 1
  void Update() override;                       // slot 2: nothing

 protected:
  Pivot() = default;
  ~Pivot() override = default;
};
