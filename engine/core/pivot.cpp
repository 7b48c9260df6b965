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

Entity* Pivot::CopyEntity(Entity* parent) { return CopyTree(parent, false); }

bool Pivot::CopiesInSteps() const { return true; }

void Pivot::CopyStart(CopyJob& job) {
  if (job.parent == nullptr) job.parent = Global::root_ent;
  job.copy = new Pivot();
  job.deep = false;
  job.refreshes_subtree = true;
}

void Pivot::CopyFinish(CopyJob& job) {
  CopyBaseFinish(job.copy, job.parent);
  // The copy keeps the source's local rotation, and its world matrix (and
  // those of the copied children) is rebuilt from its own local values under
  // its new parent. A pivot copied above this one rebuilds them all again
  // when it finishes, from the same local values: only the last rebuild
  // counts, so this one is left to it.
  job.copy->rotmat = rotmat;
  if (!job.refreshed_above) job.copy->MQ_Update();
}

void Pivot::FreeEntity() {
  if (this == Global::root_ent) return;  // the root entity lives for the whole run
  Entity::FreeEntity();
  delete this;
}

void Pivot::Update() {}
