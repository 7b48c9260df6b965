// The entries through which the world update and entity freeing reach the
// scripted actions, distance constraints and rigid bodies of the collision
// code.
//
// They are defined, already set, beside those (engine/collision/
// physics_entries.cpp): every program whose world update or entity freeing
// is linked refers to them, so the linker always takes them in.
#pragma once

#include <cstddef>
#include <unordered_set>

class Entity;

class PhysicsEntries {
 public:
  using StepFn = void (*)();
  using ForgetFn = void (*)(const std::unordered_set<Entity*>& freed);

  static StepFn update_actions;       // Action::UpdateActions
  static StepFn update_constraints;   // Constraint::UpdateConstraints
  static StepFn update_rigid_bodies;  // RigidBody::UpdateRigidBodies
  // Neutralises every action, constraint and rigid body that names one of
  // the freed entities. Only their addresses are compared.
  static ForgetFn forget_entities;
  // Frees every constraint and rigid body that acts on nothing any more
  // (clearing the world's entities leaves such records behind).
  static StepFn free_idle_records;
  // How many references from those records to entities exist now: while 0,
  // freeing an entity has nothing to tell them.
  static std::size_t entity_holds;
};
