// TConstraint and TRigidBody: the wrappers of a distance constraint and of
// a rigid body. Each holds only the engine address: there is no family map,
// so every CreateObject makes a wrapper of its own and nothing finds a
// wrapper again from an engine address.
//
// Freeing an entity that a constraint or rigid body names makes it do
// nothing further; clearing the world's entities then frees every such
// record, and its wrappers answer as freed (GetInstance 0). The wrapper
// offers no free operation of its own.
#pragma once

#include "engine/api/quarvel.h"
#include "wrapper/binding/object.h"
#include "wrapper/scene/entity.h"

namespace quarvel {

class TConstraint : public Wrapper {
 public:
  using Engine = Constraint;

  TConstraint();
  ~TConstraint() override;
  // A new wrapper holding the address; Null for 0.
  static Ref<TConstraint> CreateObject(Constraint* constraint);
  // 0 for Null, else the engine address.
  static Constraint* GetInstance(const Ref<TConstraint>& constraint);
  // Keeps the two entities `length` apart, a little more each world update.
  static Ref<TConstraint> CreateConstraint(const Ref<TEntity>& ent1, const Ref<TEntity>& ent2,
                                           float length);
};

class TRigidBody : public Wrapper {
 public:
  using Engine = RigidBody;

  TRigidBody();
  ~TRigidBody() override;
  // A new wrapper holding the address; Null for 0.
  static Ref<TRigidBody> CreateObject(RigidBody* rigid_body);
  // 0 for Null, else the engine address.
  static RigidBody* GetInstance(const Ref<TRigidBody>& rigid_body);
  // The body's world frame follows the four points at every world update:
  // position p1, axes p2 - p1, p3 - p1 and p4 - p1.
  static Ref<TRigidBody> CreateRigidBody(const Ref<TEntity>& body, const Ref<TEntity>& p1,
                                         const Ref<TEntity>& p2, const Ref<TEntity>& p3,
                                         const Ref<TEntity>& p4);
};

// Frees every constraint and rigid body that acts on nothing any more and
// marks its wrappers freed (the last step of clearing the world's entities).
void FreeIdlePhysics();

}  // namespace quarvel
