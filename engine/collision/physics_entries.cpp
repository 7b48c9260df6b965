// The world update's and entity freeing's entries into the actions,
// constraints and rigid bodies (declared in engine/core/physics_entries.h).
#include "engine/core/physics_entries.h"

#include "engine/collision/action.h"
#include "engine/collision/constraint.h"
#include "engine/collision/entity_hold.h"
#include "engine/collision/rigid_body.h"

PhysicsEntries::StepFn PhysicsEntries::update_actions = &Action::UpdateActions;
PhysicsEntries::StepFn PhysicsEntries::update_constraints = &Constraint::UpdateConstraints;
PhysicsEntries::StepFn PhysicsEntries::update_rigid_bodies = &RigidBody::UpdateRigidBodies;
PhysicsEntries::ForgetFn PhysicsEntries::forget_entities = &EntityHold::ForgetFreed;
PhysicsEntries::StepFn PhysicsEntries::free_idle_records = [] {
  Constraint::FreeIdle(nullptr);
  RigidBody::FreeIdle(nullptr);
};
std::size_t PhysicsEntries::entity_holds = 0;
