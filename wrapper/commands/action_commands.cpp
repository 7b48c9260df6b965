// The extended commands of scripted actions, distance constraints and rigid
// bodies.
#include "engine/api/quarvel.h"
#include "wrapper/commands.h"
#include "wrapper/commands/dispatch.h"

namespace quarvel {

using dispatch::Do;

namespace {

// An action command: the flat creator with the entity's engine instance and
// the numbers unchanged, its action wrapped. The entity is the receiver: a
// Null or freed one makes no action and answers Null.
template <class F, class... A>
Ref<TAction> MakeAction(const Ref<TEntity>& entity, F creator, A... args) {
  // InstanceAs answers nullptr when the wrapper is Null or its engine entity is gone, and this is
  // the one check this path makes.
  Entity* engine = InstanceAs<Entity>(entity);
  if (engine == nullptr) return nullptr;
  // The creator gets the engine entity first and then the numbers in the order given, and the
  // engine action it returns is what gets wrapped.
  return TAction::Wrap(creator(engine, args...));
}

}  // namespace

// ---- Actions ------------------------------------------------------------------------

Ref<TAction> ActionMoveBy(const Ref<TEntity>& entity, float x, float y, float z, float rate) {
  return MakeAction(entity, qvActionMoveBy, x, y, z, rate);
}

Ref<TAction> ActionTurnBy(const Ref<TEntity>& entity, float pitch, float yaw, float roll,
                          float rate) {
  return MakeAction(entity, qvActionTurnBy, pitch, yaw, roll, rate);
}

Ref<TAction> ActionVector(const Ref<TEntity>& entity, float x, float y, float z) {
  return MakeAction(entity, qvActionVector, x, y, z);
}

Ref<TAction> ActionMoveTo(const Ref<TEntity>& entity, float x, float y, float z, float rate) {
  return MakeAction(entity, qvActionMoveTo, x, y, z, rate);
}

Ref<TAction> ActionTurnTo(const Ref<TEntity>& entity, float pitch, float yaw, float roll,
                          float rate) {
  return MakeAction(entity, qvActionTurnTo, pitch, yaw, roll, rate);
}

Ref<TAction> ActionScaleTo(const Ref<TEntity>& entity, float x, float y, float z, float rate) {
  return MakeAction(entity, qvActionScaleTo, x, y, z, rate);
}

Ref<TAction> ActionFadeTo(const Ref<TEntity>& entity, float alpha, float rate) {
  return MakeAction(entity, qvActionFadeTo, alpha, rate);
}

Ref<TAction> ActionTintTo(const Ref<TEntity>& entity, float red, float green, float blue,
                          float rate) {
  return MakeAction(entity, qvActionTintTo, red, green, blue, rate);
}

Ref<TAction> ActionTrackByPoint(const Ref<TEntity>& entity, const Ref<TEntity>& target, float x,
                                float y, float z, float rate) {
  // Only the receiving entity is checked. The target's engine instance goes to the creator just as
  // InstanceAs gives it, which is nullptr for a Null or freed target.
  return MakeAction(entity, qvActionTrackByPoint, InstanceAs<Entity>(target), x, y, z, rate);
}

Ref<TAction> ActionTrackByDistance(const Ref<TEntity>& entity, const Ref<TEntity>& target,
                                   float distance, float rate) {
  return MakeAction(entity, qvActionTrackByDistance, InstanceAs<Entity>(target), distance, rate);
}

Ref<TAction> ActionNewtonian(const Ref<TEntity>& entity, float rate) {
  return MakeAction(entity, qvActionNewtonian, rate);
}

int AppendAction(const Ref<TAction>& action, const Ref<TAction>& next) {
  // Chaining is the wrapper's own member, reached through Do, so the next action stays a wrapper
  // here rather than an engine instance.
  return Do(action, &TAction::AppendAction, next);
}

int FreeAction(const Ref<TAction>& action) { return Do(action, &TAction::FreeAction); }

// Ending goes through Do like freeing does, on the action's wrapper and with no other argument.
int EndAction(const Ref<TAction>& action) { return Do(action, &TAction::EndAction); }

// ---- Constraints and rigid bodies -----------------------------------------------------

Ref<TConstraint> CreateConstraint(const Ref<TEntity>& ent1, const Ref<TEntity>& ent2,
                                  float length) {
  // Unlike the action commands, no entity is checked here; both wrappers and the length go
  // straight to the static creator.
  return TConstraint::CreateConstraint(ent1, ent2, length);
}

Ref<TRigidBody> CreateRigidBody(const Ref<TEntity>& body, const Ref<TEntity>& p1,
                                const Ref<TEntity>& p2, const Ref<TEntity>& p3,
                                const Ref<TEntity>& p4) {
  // The body and the four point entities go to the static creator in this order, and none of them
  // is checked here either.
  return TRigidBody::CreateRigidBody(body, p1, p2, p3, p4);
}

}  // namespace quarvel
