#include "engine/core/pivot.h"

#include "engine/core/global.h"

Pivot* Pivot::CreatePivot(Entity* parent) {
  if (parent == nullptr) parent = Global::root_ent;
  Pivot* pivot = new Pivot();
  pivot->class_name = "Pivot";
  pivot->AddParent(parent);
  pivot->AddToEntityList();
  if (pivot->parent != nullptr) {
    pivot->mat = pivot->parent->mat;
    pivot->UpdateMat(false);
  } else {
    pivot->UpdateMat(true);
  }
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

  copy->px = px;
  copy->py = py;
  copy->pz = pz;
  copy->sx = sx;
  copy->sy = sy;
  copy->sz = sz;
  copy->rx = rx;
  copy->ry = ry;
  copy->rz = rz;
  copy->qw = qw;
  copy->qx = qx;
  copy->qy = qy;
  copy->qz = qz;
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->cull_radius = cull_radius;
  copy->radius_x = radius_x;
  copy->radius_y = radius_y;
  copy->box_x = box_x;
  copy->box_y = box_y;
  copy->box_z = box_z;
  copy->box_w = box_w;
  copy->box_h = box_h;
  copy->box_d = box_d;
  copy->obscurer = obscurer;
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
