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

  // The subtree first, while the copy still has no parent.
  for (Entity* child : child_list) child->CopyEntity(copy);

  copy->AddParent(parent);
  copy->AddToEntityList();
  copy->TakeCollisionListsFrom(this);

  copy->CopyLocalTransformFrom(*this);
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->CopyShapeFrom(*this);
  copy->hide = 0;

  // The copy keeps the source's local rotation, and its world matrix (and
  // those of the copied children) is built from its own local values under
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
