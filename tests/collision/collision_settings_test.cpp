// Collision and pick settings: type-list membership, radii and box, pick
// list membership, and the queries over the records of the last update.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "tests/core/scene_fixtures.h"

using scenetest::ExpectListsConsistent;
using scenetest::SceneTest;

namespace {

// The types whose lists name the entity.
std::vector<int> ListsHolding(Entity* e) {
  std::vector<int> types;
  for (int t = 0; t < CollisionTypes::kCount; ++t)
    for (Entity* x : *CollisionTypes::List(t))
      if (x == e) types.push_back(t);
  return types;
}

CollisionRecord* Record(float x, Entity* hit, int tri) {
  CollisionRecord* r = new CollisionRecord();
  r->x = x;
  r->y = x + 1;
  r->z = x + 2;
  r->nx = 0.5f;
  r->time = 0.25f;
  r->SetEntity(hit);
  r->tri = tri;
  return r;
}

}  // namespace

TEST_F(SceneTest, EntityTypeMovesTheEntityBetweenTypeLists) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  struct Step {
    int type;
    int stored;
    int moving;
    std::vector<int> lists;
  };
  const std::vector<Step> steps = {
      {-3, 3, 1, {3}},  // a negative type: a moving destination
      {3, 3, 1, {3}},   // the same type again: nothing moves, the switch stays
      {2, 2, 1, {2}},
      {5, 5, 1, {5}},
      {0, 0, 1, {}},
      {99, 99, 1, {99}},
      // Types beyond the lists name nothing: the call changes nothing.
      {100, 99, 1, {99}},
      {-100, 99, 1, {99}},
      {INT_MAX, 99, 1, {99}},
      {INT_MIN, 99, 1, {99}},
      {0, 0, 1, {}},
  };
  for (const Step& s : steps) {
    e->EntityType(s.type);
    EXPECT_EQ(e->GetEntityType(), s.stored) << s.type;
    EXPECT_EQ(e->coll_moving, s.moving) << s.type;
    EXPECT_EQ(ListsHolding(e), s.lists) << s.type;
  }
}

TEST_F(SceneTest, RecursiveEntityTypeReachesTheSubtreeAndMovesTheSweepStart) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(1, 2, 3);
  Pivot* c1 = Pivot::CreatePivot(p);
  c1->PositionEntity(0, 0, 1);
  Pivot* c2 = Pivot::CreatePivot(p);
  Pivot* g = Pivot::CreatePivot(c1);
  g->PositionEntity(5, 0, 0);

  p->EntityType(-4, 1);
  EXPECT_EQ(CollisionTypes::List(4)->size(), 4u);
  for (Entity* e : {static_cast<Entity*>(p), static_cast<Entity*>(c1), static_cast<Entity*>(c2),
                    static_cast<Entity*>(g)}) {
    EXPECT_EQ(e->collision_type, 4);
    EXPECT_FLOAT_EQ(e->old_x, e->EntityX(1));
    EXPECT_FLOAT_EQ(e->old_y, e->EntityY(1));
    EXPECT_FLOAT_EQ(e->old_z, e->EntityZ(1));
  }
  EXPECT_FLOAT_EQ(g->old_x, 6.0f);
  EXPECT_FLOAT_EQ(g->old_z, 4.0f);
  // Only the entity named in the call becomes a moving destination.
  EXPECT_EQ(p->coll_moving, 1);
  EXPECT_EQ(g->coll_moving, 0);

  // Recursive is only exactly 1.
  p->EntityType(6, 2);
  EXPECT_EQ(p->collision_type, 6);
  EXPECT_EQ(c1->collision_type, 4);
  ExpectListsConsistent();
}

TEST_F(SceneTest, TypeListMembershipFollowsTheEntityWhateverItsTypeField) {
  // The flat layer can write collision_type directly; the lists still end up
  // naming the entity once, under its type, and freeing clears them.
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->EntityType(8);
  e->collision_type = 9;
  e->EntityType(8);
  EXPECT_EQ(ListsHolding(e), std::vector<int>{8});
  e->collision_type = 0;
  e->FreeEntity();
  EXPECT_TRUE(CollisionTypes::List(8)->empty());
}

TEST_F(SceneTest, RadiiAndBox) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(e->radius_x, 1.0f);
  EXPECT_EQ(e->box_x, -1.0f);
  EXPECT_EQ(e->box_w, 2.0f);
  const std::vector<std::vector<float>> radii = {{2, 0, 2, 2}, {2, 0.5f, 2, 0.5f}, {0, 3, 0, 3}};
  for (const auto& r : radii) {
    e->EntityRadius(r[0], r[1]);
    EXPECT_EQ(e->radius_x, r[2]);
    EXPECT_EQ(e->radius_y, r[3]);
  }
  e->EntityBox(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(std::vector<float>({e->box_x, e->box_y, e->box_z, e->box_w, e->box_h, e->box_d}),
            std::vector<float>({1, 2, 3, 4, 5, 6}));
}

TEST_F(SceneTest, PickModeKeepsOneListEntry) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  struct Step {
    int mode;
    std::size_t listed;
  };
  for (const Step& s : std::vector<Step>{{2, 1}, {2, 1}, {3, 1}, {0, 0}, {0, 0}, {1, 1}}) {
    e->EntityPickMode(s.mode, 7);
    EXPECT_EQ(e->pick_mode, s.mode);
    EXPECT_EQ(e->obscurer, 7);
    EXPECT_EQ(Pick::pick_list.size(), s.listed) << s.mode;
  }
}

TEST_F(SceneTest, CollisionRecordQueries) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* wall = Pivot::CreatePivot(nullptr);
  Pivot* floor = Pivot::CreatePivot(nullptr);
  wall->EntityType(2);
  floor->EntityType(3);

  // No records: every query answers 0 or null.
  for (int i : {-1, 0, 1, 2}) {
    EXPECT_EQ(e->CollisionX(i), 0.0f);
    EXPECT_EQ(e->CollisionEntity(i), nullptr);
    EXPECT_EQ(e->CollisionSurface(i), nullptr);
    EXPECT_EQ(e->CollisionTriangle(i), 0);
  }
  EXPECT_EQ(e->EntityCollided(2), nullptr);

  e->collision.push_back(Record(10, wall, 4));
  e->collision.push_back(Record(20, floor, 5));
  e->no_collisions = 2;
  EXPECT_EQ(e->CountCollisions(), 2);

  struct Case {
    int i;
    float x, y, z, nx, time;
    Entity* ent;
    int tri;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0, 0, nullptr, 0},       {1, 10, 11, 12, 0.5f, 0.25f, wall, 4},
      {2, 20, 21, 22, 0.5f, 0.25f, floor, 5}, {3, 0, 0, 0, 0, 0, nullptr, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(e->CollisionX(k.i), k.x) << k.i;
    EXPECT_EQ(e->CollisionY(k.i), k.y) << k.i;
    EXPECT_EQ(e->CollisionZ(k.i), k.z) << k.i;
    EXPECT_EQ(e->CollisionNX(k.i), k.nx) << k.i;
    EXPECT_EQ(e->CollisionNY(k.i), 0.0f) << k.i;
    EXPECT_EQ(e->CollisionNZ(k.i), 0.0f) << k.i;
    EXPECT_EQ(e->CollisionTime(k.i), k.time) << k.i;
    EXPECT_EQ(e->CollisionEntity(k.i), k.ent) << k.i;
    EXPECT_EQ(e->CollisionTriangle(k.i), k.tri) << k.i;
  }

  // A count written beyond the records reads nothing past them.
  e->no_collisions = 5;
  EXPECT_EQ(e->CollisionX(3), 0.0f);
  EXPECT_EQ(e->CollisionEntity(5), nullptr);

  // What it hit, and who hit it.
  EXPECT_EQ(e->EntityCollided(3), floor);
  EXPECT_EQ(e->EntityCollided(7), nullptr);
  Pivot* mover = Pivot::CreatePivot(nullptr);
  mover->EntityType(6);
  mover->collision.push_back(Record(0, wall, 0));
  mover->collision.push_back(Record(0, floor, 0));
  mover->no_collisions = 2;
  EXPECT_EQ(floor->EntityCollided(6), mover);
  EXPECT_EQ(floor->EntityCollided(5), nullptr);
  EXPECT_EQ(floor->EntityCollided(1000), nullptr);

  // Reset deletes the records and starts the next sweep where it stands.
  e->PositionEntity(4, 5, 6);
  e->ResetEntity();
  EXPECT_EQ(e->CountCollisions(), 0);
  EXPECT_TRUE(e->collision.empty());
  EXPECT_EQ(e->CollisionX(1), 0.0f);
  EXPECT_FLOAT_EQ(e->old_x, 4.0f);
  EXPECT_FLOAT_EQ(e->old_z, 6.0f);
}

TEST_F(SceneTest, FreeingAnEntityClearsTheRecordsThatNameIt) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* wall = Pivot::CreatePivot(nullptr);
  Pivot* wall_child = Pivot::CreatePivot(wall);
  Pivot* floor = Pivot::CreatePivot(nullptr);
  floor->EntityType(3);
  e->collision.push_back(Record(1, wall_child, 0));
  e->collision.push_back(Record(2, floor, 0));
  e->no_collisions = 2;

  wall->FreeEntity();  // takes wall_child with it

  EXPECT_EQ(e->CollisionEntity(1), nullptr);
  EXPECT_EQ(e->CollisionX(1), 1.0f);  // the rest of the record stays
  EXPECT_EQ(e->CollisionEntity(2), floor);
  EXPECT_EQ(e->EntityCollided(3), floor);
}

// Sources whose records name one another (themselves, several times, and
// the surface of a mesh) while entities are freed in turn, alone or with
// their subtrees: after every free each record still names what it named if
// that lives, and names nothing (entity and surface) if it does not.
TEST_F(SceneTest, FreesClearExactlyTheRecordsThatNameTheFreed) {
  struct Case {
    const char* name;
    std::vector<int> frees;  // entity numbers, freed in this order
  };
  // 0, 1, 2 pivots; 3 under 1 and 4 under 3; 5 a cube; 6 named by none.
  const std::vector<Case> cases = {
      {"named by none", {6}},
      {"a child named by many, with its child", {3}},
      {"a parent of named ones", {1}},
      {"the mesh whose surface they name", {5}},
      {"one after another", {4, 0, 5, 2}},
      {"all but one", {6, 0, 1, 5, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Entity*> ents;
    for (int i = 0; i < 3; ++i) ents.push_back(Pivot::CreatePivot(nullptr));
    ents.push_back(Pivot::CreatePivot(ents[1]));
    ents.push_back(Pivot::CreatePivot(ents[3]));
    Mesh* cube = Mesh::CreateCube();
    ents.push_back(cube);
    ents.push_back(Pivot::CreatePivot(nullptr));
    Surface* side = cube->GetSurface(1);
    ASSERT_NE(side, nullptr);

    // What each record of each source named at first.
    std::vector<std::vector<Entity*>> named(ents.size());
    for (int i = 0; i < 6; ++i) {
      for (int j : {(i + 1) % 6, (i + 3) % 6, i, 3, 5, 3}) {
        CollisionRecord* r = Record(static_cast<float>(j), nullptr, j);
        r->SetEntity(ents[static_cast<std::size_t>(j)]);
        if (j == 5) r->SetSurface(side);
        ents[static_cast<std::size_t>(i)]->collision.push_back(r);
        named[static_cast<std::size_t>(i)].push_back(ents[static_cast<std::size_t>(j)]);
      }
      ents[static_cast<std::size_t>(i)]->no_collisions = 6;
    }

    std::set<Entity*> gone;
    for (int f : k.frees) {
      Entity* e = ents[static_cast<std::size_t>(f)];
      // The entity and its subtree go.
      e->ForSelfAndDescendants([&](Entity* x) { gone.insert(x); });
      e->FreeEntity();

      int records = 0;
      for (std::size_t i = 0; i < ents.size(); ++i) {
        if (gone.count(ents[i]) != 0) continue;
        records += ents[i]->no_collisions;
        for (std::size_t n = 0; n < named[i].size(); ++n) {
          const int at = static_cast<int>(n) + 1;
          Entity* was = named[i][n];
          const bool lives = gone.count(was) == 0;
          EXPECT_EQ(ents[i]->CollisionEntity(at), lives ? was : nullptr) << i << " " << n;
          EXPECT_EQ(ents[i]->CollisionSurface(at), lives && was == cube ? side : nullptr) << i << " " << n;
          EXPECT_EQ(ents[i]->CollisionTriangle(at), static_cast<int>(std::find(ents.begin(), ents.end(), was) - ents.begin()));
        }
      }
      EXPECT_EQ(CollisionRecord::live, records);
    }
    Global::ClearWorld(1, 0, 0);
    EXPECT_EQ(CollisionRecord::live, 0);
  }
}
