/*
 * Wraps the engine's constraint and rigid-body records. Each create call asks the engine for a
 * record, and HoldAddress gives it a fresh wrapper that is entered only in the per-address
 * registry. FreeIdlePhysics hands the engine a callback for every record it frees, and the
 * registry is how that callback reaches the wrappers holding the address.
 */
#include "wrapper/special/physics.h"

#include <memory>

#include "wrapper/binding/address_registry.h"

namespace quarvel {

namespace {

// A new wrapper of the address, entered in the per-address registry (in no
// family map), so that a free of the record reaches it.
template <class W>
Ref<W> HoldAddress(typename W::Engine* address) {
  // A null address yields Null and registers nothing, so a record the engine did not make leaves
  // no trace in the registry.
  if (address == nullptr) return nullptr;
  Ref<W> w = std::make_shared<W>();
  // The wrapper is fully set (address stored and exists = 1) before Register runs, so the registry
  // never holds a half-made entry.
  w->instance = address;
  w->exists = 1;
  AddressRegistry::Get().Register(*w);
  return w;
}

}  // namespace

void FreeIdlePhysics() {
  // The engine calls the lambda once per record it frees, with that record's address; MarkFreed
  // puts the registered wrappers of the address into their freed state.
  qvFreeIdlePhysics([](const void* address) { MarkFreed(address); });
}

// ---- TConstraint ----------------------------------------------------------------------

TConstraint::TConstraint() { LogNew("TConstraint"); }

TConstraint::~TConstraint() { LogDel("TConstraint"); }

Ref<TConstraint> TConstraint::CreateObject(Constraint* constraint) {
  return HoldAddress<TConstraint>(constraint);
}

Constraint* TConstraint::GetInstance(const Ref<TConstraint>& constraint) {
  return InstanceAs<Constraint>(constraint);
}

Ref<TConstraint> TConstraint::CreateConstraint(const Ref<TEntity>& ent1, const Ref<TEntity>& ent2,
                                               float length) {
  // InstanceAs turns each entity wrapper into its engine address, and a Null wrapper passes as 0;
  // the engine's answer, even a null one, goes through CreateObject.
  return CreateObject(
      qvCreateConstraint(InstanceAs<Entity>(ent1), InstanceAs<Entity>(ent2), length));
}

// ---- TRigidBody ------------------------------------------------------------------------

TRigidBody::TRigidBody() { LogNew("TRigidBody"); }

TRigidBody::~TRigidBody() { LogDel("TRigidBody"); }

Ref<TRigidBody> TRigidBody::CreateObject(RigidBody* rigid_body) {
  return HoldAddress<TRigidBody>(rigid_body);
}

RigidBody* TRigidBody::GetInstance(const Ref<TRigidBody>& rigid_body) {
  return InstanceAs<RigidBody>(rigid_body);
}

Ref<TRigidBody> TRigidBody::CreateRigidBody(const Ref<TEntity>& body, const Ref<TEntity>& p1,
                                            const Ref<TEntity>& p2, const Ref<TEntity>& p3,
                                            const Ref<TEntity>& p4) {
  // All five entity wrappers go through InstanceAs the same way, and the engine record that comes
  // back is wrapped by CreateObject.
  return CreateObject(qvCreateRigidBody(InstanceAs<Entity>(body), InstanceAs<Entity>(p1),
                                        InstanceAs<Entity>(p2), InstanceAs<Entity>(p3),
                                        InstanceAs<Entity>(p4)));
}

}  // namespace quarvel
