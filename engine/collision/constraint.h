// Constraint: a distance constraint between two entities.
//
// Every world update, after animation, relaxes each constraint once, in list
// order: the two ends move along the line between them towards the rest
// length (together when too far apart, apart when too close). Each end is
// placed at its corrected world position (its local position follows, and
// its children with it), so the next move starts from the corrected place.
#pragma once

#include <list>
#include <unordered_set>

#include "engine/collision/entity_hold.h"
#include "engine/core/live_registry.h"

class Entity;

class Constraint final : private EntityHolder {
 public:
  Entity* ent1 = nullptr;
  Entity* ent2 = nullptr;
  float length_sq = 0.0f;  // the rest length, squared

  // Every live constraint, in order of creation.
  static std::list<Constraint*> constraint_list;

  static Constraint* CreateConstraint(Entity* ent1, Entity* ent2, float length);
  // Deletes a live constraint; any other address is ignored.
  static void FreeConstraint(Constraint* constraint);
  // One relaxation step over every constraint.
  static void UpdateConstraints();
  static bool IsLive(const Constraint* constraint);
  // Frees, in list order, every constraint that acts on nothing any more: an
  // end was freed (or it was made without one). `freeing`, when set, is told
  // each address before its record goes.
  static void FreeIdle(void (*freeing)(const void* address));

 private:
  Constraint(Entity* ent1, Entity* ent2);
  ~Constraint();

  // Once an end is freed the constraint names no entity and does nothing.
  void ForgetEntities() override;
  void Relax();

  std::list<Constraint*>::iterator where_{};
  EntityHold hold1_{this};
  EntityHold hold2_{this};

  static LiveRegistry<const Constraint>& Live();
};
