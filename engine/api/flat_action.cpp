// Flat commands of scripted actions, distance constraints and rigid bodies.
#include "engine/api/quarvel.h"
#include "engine/collision/action.h"
#include "engine/collision/constraint.h"
#include "engine/collision/rigid_body.h"

extern "C" {

// ---- Action creators: (entity, kind, target, a, b, c, rate) ------------------

Action* qvActionMoveBy(Entity* entity, float x, float y, float z, float rate) {
  // Each creator calls Action::AddAction with a fixed kind number, here 1, and puts its three
  // values in the a, b, c slots; only kinds 9 and 10 pass a target entity, and every other creator
  // passes null.
  return Action::AddAction(entity, 1, nullptr, x, y, z, rate);
}

Action* qvActionTurnBy(Entity* entity, float pitch, float yaw, float roll, float rate) {
  return Action::AddAction(entity, 2, nullptr, pitch, yaw, roll, rate);
}

Action* qvActionVector(Entity* entity, float x, float y, float z) {
  // Kind 3 has no rate parameter, so zero fills the rate slot.
  return Action::AddAction(entity, 3, nullptr, x, y, z, 0.0f);
}

Action* qvActionMoveTo(Entity* entity, float x, float y, float z, float rate) {
  return Action::AddAction(entity, 4, nullptr, x, y, z, rate);
}

Action* qvActionTurnTo(Entity* entity, float pitch, float yaw, float roll, float rate) {
  return Action::AddAction(entity, 5, nullptr, pitch, yaw, roll, rate);
}

Action* qvActionScaleTo(Entity* entity, float x, float y, float z, float rate) {
  return Action::AddAction(entity, 6, nullptr, x, y, z, rate);
}

Action* qvActionFadeTo(Entity* entity, float alpha, float rate) {
  // Fade has a single value: alpha goes in a, and b and c are zero.
  return Action::AddAction(entity, 7, nullptr, alpha, 0.0f, 0.0f, rate);
}

Action* qvActionTintTo(Entity* entity, float red, float green, float blue, float rate) {
  return Action::AddAction(entity, 8, nullptr, red, green, blue, rate);
}

Action* qvActionTrackByPoint(Entity* entity, Entity* target, float x, float y, float z,
                             float rate) {
  // The target is the second entity the action refers to; x, y, z fill a, b, c as they do for the
  // other kinds.
  return Action::AddAction(entity, 9, target, x, y, z, rate);
}

Action* qvActionTrackByDistance(Entity* entity, Entity* target, float distance, float rate) {
  // Only the distance is passed, in a; b and c are zero.
  return Action::AddAction(entity, 10, target, distance, 0.0f, 0.0f, rate);
}

// Starts from the world position in the entity's world matrix.
Action* qvActionNewtonian(Entity* entity, float rate) {
  const Matrix& m = entity->mat;
  // The three values come from row 3 of the grid, with z negated on the way in, so a row of (1, 2,
  // 3) starts the action with a=1, b=2, c=-3.
  return Action::AddAction(entity, 11, nullptr, m.grid[3][0], m.grid[3][1], -m.grid[3][2], rate);
}

// These four hand the action straight to the static Action call of the same name.
void qvAppendAction(Action* action, Action* next) { Action::AppendAction(action, next); }

void qvEndAction(Action* action) { Action::EndAction(action); }

void qvFreeAction(Action* action) { Action::FreeAction(action); }

void qvReleaseAction(Action* action) { Action::ReleaseAction(action); }

// ---- Distance constraints and rigid bodies -------------------------------------

Constraint* qvCreateConstraint(Entity* ent1, Entity* ent2, float length) {
  return Constraint::CreateConstraint(ent1, ent2, length);
}

void qvFreeConstraint(Constraint* constraint) { Constraint::FreeConstraint(constraint); }

RigidBody* qvCreateRigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4) {
  return RigidBody::CreateRigidBody(body, p1, p2, p3, p4);
}

void qvFreeRigidBody(RigidBody* rigid_body) { RigidBody::FreeRigidBody(rigid_body); }

void qvFreeIdlePhysics(void (*freeing)(const void* address)) {
  // The same callback goes to both kinds of physics object, constraints first and then rigid
  // bodies.
  Constraint::FreeIdle(freeing);
  RigidBody::FreeIdle(freeing);
}

}  // extern "C"
