#include "engine/collision/constraint.h"

#include <iterator>

#include "engine/core/entity.h"

std::list<Constraint*> Constraint::constraint_list;

LiveRegistry<const Constraint>& Constraint::Live() {
  static LiveRegistry<const Constraint> live;
  return live;
}

bool Constraint::IsLive(const Constraint* constraint) {
  return constraint != nullptr && Live().Contains(constraint);
}

Constraint::Constraint(Entity* e1, Entity* e2) : ent1(e1), ent2(e2) {
  hold1_.Hold(e1);
  hold2_.Hold(e2);
  Live().Enter(this);
}

Constraint::~Constraint() { Live().Leave(this); }

Constraint* Constraint::CreateConstraint(Entity* ent1, Entity* ent2, float length) {
  Constraint* constraint = new Constraint(ent1, ent2);
  constraint->length_sq = length * length;
  constraint_list.push_back(constraint);
  constraint->where_ = std::prev(constraint_list.end());
  return constraint;
}

void Constraint::FreeConstraint(Constraint* constraint) {
  if (!IsLive(constraint)) return;
  constraint_list.erase(constraint->where_);
  delete constraint;
}

void Constraint::FreeIdle(void (*freeing)(const void* address)) {
  for (auto it = constraint_list.begin(); it != constraint_list.end();) {
    Constraint* c = *it++;
    if (c->ent1 != nullptr && c->ent2 != nullptr) continue;
    if (freeing != nullptr) freeing(c);
    FreeConstraint(c);
  }
}

void Constraint::UpdateConstraints() {
  for (Constraint* constraint : constraint_list) constraint->Relax();
}

void Constraint::Relax() {
  if (ent1 == nullptr || ent2 == nullptr) return;
  float* t1 = ent1->mat.grid[3];
  float* t2 = ent2->mat.grid[3];
  const float dx = t1[0] - t2[0], dy = t1[1] - t2[1], dz = t1[2] - t2[2];
  const float q = dx * dx + dy * dy + dz * dz;
  // Ends at the same place: no direction to push along.
  if (q == 0.0f) return;
  // Each end moves a quarter of the relative excess of the squared distance
  // times the separation.
  const float k = (q - length_sq) / q * 0.25f;
  // Each end is placed at its corrected world position (the matrix keeps z
  // negated), so that its own position moves too: correcting the matrix
  // alone would be undone by the end's next move, which starts from its
  // position, and a body held by constraints would drift apart.
  const float x1 = t1[0] - dx * k, y1 = t1[1] - dy * k, z1 = t1[2] - dz * k;
  const float x2 = t2[0] + dx * k, y2 = t2[1] + dy * k, z2 = t2[2] + dz * k;
  ent1->PositionEntity(x1, y1, -z1, 1);
  ent2->PositionEntity(x2, y2, -z2, 1);
}

void Constraint::ForgetEntities() {
  hold1_.Release();
  hold2_.Release();
  ent1 = nullptr;
  ent2 = nullptr;
}
