// Shared pieces of the scene-graph tests: a minimal entity kind that, like a
// mesh, stays parentless when made without a parent and records the order in
// which entities are freed; a fixture that frees everything a test made; and
// a consistency check that walks every list.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"

namespace scenetest {

inline std::vector<std::string>& FreeLog() {
  static std::vector<std::string> log;
  return log;
}

// An entity kind made the way every creator makes one; a null parent leaves
// it parentless (listed among the root entity's children).
class Probe : public Entity {
 public:
  static Probe* Create(Entity* parent, const std::string& entity_name = "") {
    Probe* p = new Probe();
    p->class_name = "Probe";
    p->name = entity_name;
    p->AddParent(parent);
    p->AddToEntityList();
    if (p->parent != nullptr) {
      p->mat = p->parent->mat;
      p->UpdateMat(false);
    } else {
      p->UpdateMat(true);
    }
    return p;
  }

  Entity* CopyEntity(Entity* new_parent) override {
    Probe* copy = Create(new_parent, name);
    copy->TakeCollisionListsFrom(this);
    for (Entity* child : child_list) child->CopyEntity(copy);
    return copy;
  }

  void FreeEntity() override {
    FreeLog().push_back(name);
    Entity::FreeEntity();
    delete this;
  }

 protected:
  Probe() = default;
};

inline Pivot* NamedPivot(Entity* parent, const std::string& entity_name) {
  Pivot* p = Pivot::CreatePivot(parent);
  p->name = entity_name;
  return p;
}

// Everything reachable from the lists that name entities agrees with the
// parent links: each list entry is live, every child names its parent,
// every listed entity sits once in its parent's child list, and the links
// count what the lists hold.
inline void ExpectListsConsistent() {
  std::set<Entity*> live(Entity::entity_list.begin(), Entity::entity_list.end());
  EXPECT_EQ(live.size(), Entity::entity_list.size()) << "an entity is listed twice";
  EXPECT_EQ(live.count(Global::root_ent), 0u) << "the root entity is never listed";

  // Walk the tree from the root: every entity reached is live, once.
  std::set<Entity*> reached;
  std::vector<Entity*> stack(Global::root_ent->child_list.begin(),
                             Global::root_ent->child_list.end());
  for (Entity* top : Global::root_ent->child_list)
    EXPECT_TRUE(top->parent == nullptr || top->parent == Global::root_ent);
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    EXPECT_TRUE(live.count(e)) << "a child list names an entity that is not live";
    EXPECT_TRUE(reached.insert(e).second) << "an entity stands in two child lists";
    for (Entity* c : e->child_list) {
      EXPECT_EQ(c->parent, e);
      stack.push_back(c);
    }
  }
  EXPECT_EQ(reached, live) << "the tree and the entity list disagree";

  for (Entity* e : Pick::pick_list) {
    EXPECT_TRUE(live.count(e));
    EXPECT_NE(e->pick_mode, 0);
  }
  for (int t = 0; t < CollisionTypes::kCount; ++t)
    for (Entity* e : *CollisionTypes::List(t)) {
      EXPECT_TRUE(live.count(e));
      EXPECT_EQ(e->collision_type, t);
    }
  for (Entity* e : live) {
    EXPECT_EQ(Pick::pick_list.Contains(e), e->pick_mode != 0);
    if (e->collision_type != 0) {
      EXPECT_TRUE(CollisionTypes::List(e->collision_type)->Contains(e));
    }
  }
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { FreeLog().clear(); }
  void TearDown() override {
    while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
    EXPECT_TRUE(Global::root_ent->child_list.empty());
    EXPECT_TRUE(Entity::animate_list.empty());
    EXPECT_TRUE(Pick::pick_list.empty());
    for (int t = 0; t < CollisionTypes::kCount; ++t) EXPECT_TRUE(CollisionTypes::List(t)->empty());
  }
};

}  // namespace scenetest
