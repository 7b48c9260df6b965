// RigidBody: sets an entity's whole world frame from four point entities.
//
// Every world update, after the constraints, each body's world matrix gets
// its position from p1 and its x, y and z axes from p2 - p1, p3 - p1 and
// p4 - p1 (world positions; the axes keep their lengths, so the points'
// distances act as the body's scale), and the world matrices of the body's
// children follow. The body's local position, rotation and scale stay.
#pragma once

#include <list>
#include <unordered_set>

#include "engine/collision/entity_hold.h"
#include "engine/core/live_registry.h"

class Entity;

class RigidBody final : private EntityHolder {
 public:
  Entity* body = nullptr;
  Entity* p1 = nullptr;
  Entity* p2 = nullptr;
  Entity* p3 = nullptr;
  Entity* p4 = nullptr;

  // Every live rigid body, in order of creation.
  static std::list<RigidBody*> rigid_body_list;

  static RigidBody* CreateRigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3,
                                    Entity* p4);
  // Deletes a live rigid body; any other address is ignored.
  static void FreeRigidBody(RigidBody* rigid_body);
  // Sets every body's frame from its points, in list order.
  static void UpdateRigidBodies();
  static bool IsLive(const RigidBody* rigid_body);
  // Frees, in list order, every rigid body that acts on nothing any more:
  // the body or a point was freed (or it was made without one). `freeing`,
  // when set, is told each address before its record goes.
  static void FreeIdle(void (*freeing)(const void* address));

 private:
  RigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4);
  ~RigidBody();

  // Once the body or a point is freed the record names no entity and does
  // nothing.
  void ForgetEntities() override;
  void SetFrame();

  std::list<RigidBody*>::iterator where_{};
  EntityHold holds_[5] = {EntityHold{this}, EntityHold{this}, EntityHold{this}, EntityHold{this},
                          EntityHold{this}};

  static LiveRegistry<const RigidBody>& Live();
};
