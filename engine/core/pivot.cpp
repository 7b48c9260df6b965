#include "engine/core/pivot.h"

#include "engine/core/global.h"

Pivot* Pivot::CreatePivot(Entity* parent) {
  if (parent == nullptr) parent = Global::root_ent;
  Pivot* pivot = new Pivot();
  pivot->class_name = "Pivot";
  pivot->EnterScene(parent);
  return pivot;
}

Pivot* Pivot::CreateRootEntity() { return new Pivot(); }

Entity* Pivot::CopyEntity(Entity* parent) {
  if (parent == nullptr) parent = Global::root_ent;
  Pivot* copy = new Pivot();
  CopyBaseInto(copy, parent);

  // The copy keeps the source's local rotation, and its world matrix (and
  // those of the copied children) is rebuilt from its own local values under
  // its new parent.
  copy->rotmat = rotmat;
  copy->MQ_Update();
  return copy;
}

void Pivot::FreeEntity() {
  if (this == Global::root_ent) return;  // the root entity lives for the whole run
  Entity::FreeEntity();
  delete this;
}

void Pivot::Update() {}
