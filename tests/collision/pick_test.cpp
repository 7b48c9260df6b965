// Picking: rays and swept spheres along segments, the three pick modes, what
// persists between picks, entity picks along an entity's z axis and the
// visibility test that leaves the results alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/collision/world_fixtures.h"

using worldcol::CollisionWorldTest;

namespace {

constexpr float kTol = 1e-5f;

Pivot* PickSphere(float x, float y, float z, float radius) {
  Pivot* p = Pivot::CreatePivot();
  p->PositionEntity(x, y, z);
  p->EntityRadius(radius);
  p->EntityPickMode(1);
  return p;
}

void ExpectPicked(Entity* want, Vector point, Vector normal, float time, const std::string& what) {
  EXPECT_EQ(Pick::PickedEntity(), want) << what;
  EXPECT_NEAR(Pick::PickedX(), point.x, kTol) << what;
  EXPECT_NEAR(Pick::PickedY(), point.y, kTol) << what;
  EXPECT_NEAR(Pick::PickedZ(), point.z, kTol) << what;
  EXPECT_NEAR(Pick::PickedNX(), normal.x, kTol) << what;
  EXPECT_NEAR(Pick::PickedNY(), normal.y, kTol) << what;
  EXPECT_NEAR(Pick::PickedNZ(), normal.z, kTol) << what;
  EXPECT_NEAR(Pick::PickedTime(), time, kTol) << what;
}

}  // namespace

TEST_F(CollisionWorldTest, ARayPicksTheNearerOfTwoSpheresAndThePointOnIt) {
  Pivot* near_one = PickSphere(0, 0, 0, 1);
  PickSphere(0, 0, 1.5f, 1);
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 10, 0), near_one);
  ExpectPicked(near_one, {0, 0, -1}, {0, 0, -1}, 0.45f, "nearer sphere");
  EXPECT_EQ(Pick::PickedSurface(), nullptr);

  // Listed the other way round, the same one.
  Pick::pick_list.clear();
  Pick::pick_list.push_back(Entity::entity_list.back());
  Pick::pick_list.push_back(near_one);
  EXPECT_EQ(Pick::LinePick(0, 0, -10, 0, 0, 20, 0), near_one);
}

TEST_F(CollisionWorldTest, MeshesAndSpheresOnOneRay) {
  Mesh* wall = worldcol::Wall(5);  // z = 0, facing -z
  wall->EntityPickMode(2);
  Pivot* ball = PickSphere(0, 0, 3, 1);

  // The mesh is nearer.
  EXPECT_EQ(Pick::PickSegment(1, -2, -10, 1, -2, 10, 0), wall);
  ExpectPicked(wall, {1, -2, 0}, {0, 0, -1}, 0.5f, "wall in front");
  EXPECT_EQ(Pick::PickedSurface(), wall->GetSurface(1));
  EXPECT_EQ(Pick::PickedTriangle(), 1) << "(1, -2) lies on the quad's second triangle";

  // Behind the sphere the mesh is not picked.
  ball->PositionEntity(0, 0, -3);
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 10, 0), ball);
  EXPECT_EQ(Pick::PickedSurface(), nullptr);

  // From behind, the wall's faces turn away: only the sphere further on.
  EXPECT_EQ(Pick::PickSegment(0, 0, 10, 0, 0, -10, 0), ball);
  ball->HideEntity();
  EXPECT_EQ(Pick::PickSegment(0, 0, 10, 0, 0, -10, 0), nullptr) << "back faces and a hidden sphere";
}

TEST_F(CollisionWorldTest, ARayFromInsideASphereDoesNotPickIt) {
  Pivot* s = PickSphere(0, 0, 0, 2);
  EXPECT_EQ(Pick::PickSegment(0, 0, 0, 0, 0, 10, 0), nullptr);
  EXPECT_EQ(Pick::PickSegment(0, 0, -1.9f, 0, 0, 10, 0), nullptr);
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 10, 0), s);
}

TEST_F(CollisionWorldTest, PickModesBoxAndNone) {
  Pivot* box = Pivot::CreatePivot();
  box->EntityBox(-1, -1, -1, 4, 2, 2);  // x from -1 to 3
  box->RotateEntity(0, -90, 0);         // local x along world -z
  box->ScaleEntity(3, 3, 3);            // not applied to the box
  box->EntityPickMode(3);
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 0, 0), box);
  EXPECT_NEAR(Pick::PickedZ(), -3.0f, kTol);
  EXPECT_NEAR(Pick::PickedNZ(), -1.0f, kTol);
  EXPECT_NEAR(Pick::PickedTime(), 0.7f, kTol);

  box->EntityPickMode(2);  // a pivot has no polygons
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 0, 0), nullptr);
  box->EntityPickMode(5);  // no such mode
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, -10, 0), nullptr) << "zero length";
}

TEST_F(CollisionWorldTest, ASweptSphereHitsWhatTheRayMisses) {
  Pivot* s = PickSphere(0, 0.5f, 0, 1);
  s->EntityRadius(0.1f);
  EXPECT_EQ(Pick::LinePick(0, 0, -5, 0, 0, 10, 0), nullptr) << "the ray passes 0.5 away";
  EXPECT_EQ(Pick::LinePick(0, 0, -5, 0, 0, 10, 1), s);
  // The point on the surface: the sphere's centre at the hit minus the radius
  // times the normal.
  const float len = std::sqrt(Pick::PickedX() * Pick::PickedX() +
                              (Pick::PickedY() - 0.5f) * (Pick::PickedY() - 0.5f) +
                              Pick::PickedZ() * Pick::PickedZ());
  EXPECT_NEAR(len, 0.1f, kTol);
  EXPECT_GT(Pick::PickedTime(), 0.0f);
  EXPECT_LT(Pick::PickedTime(), 0.5f);
}

TEST_F(CollisionWorldTest, AMissKeepsThePointButNotTheEntity) {
  EXPECT_EQ(Pick::PickSegment(0, 0, -10, 0, 0, 10, 0), nullptr) << "empty pick list";
  EXPECT_EQ(Pick::PickedTime(), 1.0f);

  Mesh* wall = worldcol::Wall(5);
  wall->EntityPickMode(2);
  ASSERT_EQ(Pick::PickSegment(2, 1, -10, 2, 1, 10, 0), wall);
  EXPECT_EQ(Pick::PickSegment(20, 1, -10, 20, 1, 10, 0), nullptr);
  EXPECT_EQ(Pick::PickedEntity(), nullptr);
  EXPECT_EQ(Pick::PickedTime(), 1.0f);
  EXPECT_NEAR(Pick::PickedX(), 2.0f, kTol) << "from the last hit";
  EXPECT_EQ(Pick::PickedSurface(), wall->GetSurface(1));

  // Freeing the mesh destroys its surface: the result forgets it.
  wall->FreeEntity();
  EXPECT_EQ(Pick::PickedSurface(), nullptr);
}

TEST_F(CollisionWorldTest, EntityPickLooksAlongTheEntitysZAxis) {
  Mesh* wall = worldcol::Wall(5);
  wall->PositionEntity(0, 0, 5);
  wall->EntityPickMode(2);
  Pivot* eye = Pivot::CreatePivot();
  EXPECT_EQ(Pick::EntityPick(eye, 10), wall);
  EXPECT_NEAR(Pick::PickedTime(), 0.5f, kTol);
  EXPECT_EQ(Pick::EntityPick(eye, 4), nullptr) << "out of range";

  // Turned and moved: along its own z.
  eye->PositionEntity(0, 0, 15);
  eye->RotateEntity(0, 180, 0);
  EXPECT_EQ(Pick::EntityPick(eye, 10), nullptr) << "the wall's back faces";
  wall->RotateEntity(0, 180, 0);
  EXPECT_EQ(Pick::EntityPick(eye, 20), wall);
  EXPECT_NEAR(Pick::PickedZ(), 5.0f, kTol);
  EXPECT_NEAR(Pick::PickedTime(), 0.5f, kTol);
}

TEST_F(CollisionWorldTest, EntityVisibleLeavesThePickedResultsAlone) {
  Pivot* a = PickSphere(0, 0, -10, 1);  // pickable itself: does not block its own view
  Pivot* b = PickSphere(0, 0, 10, 1);
  Mesh* wall = worldcol::Wall(5);
  wall->EntityPickMode(2);

  ASSERT_EQ(Pick::PickSegment(3, 3, -10, 3, 3, 10, 0), wall);
  const float x = Pick::PickedX(), t = Pick::PickedTime();
  EXPECT_EQ(Pick::EntityVisible(a, b), 0) << "the wall is between";
  EXPECT_EQ(Pick::PickedEntity(), wall);
  EXPECT_EQ(Pick::PickedX(), x);
  EXPECT_EQ(Pick::PickedTime(), t);
  EXPECT_EQ(Pick::PickedSurface(), wall->GetSurface(1));

  wall->HideEntity();
  EXPECT_EQ(Pick::EntityVisible(a, b), 1) << "the first thing hit is b";
  b->EntityPickMode(0);
  EXPECT_EQ(Pick::EntityVisible(a, b), 1) << "nothing hit";
  EXPECT_EQ(Pick::PickedEntity(), wall);
}
