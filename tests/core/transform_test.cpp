// Entity transforms: world matrices of nested, turned and scaled entities,
// setters and readers in parent and world space, the point/vector/normal
// transforms between entities, re-parenting, pointing and aligning.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/scene_fixtures.h"

using scenetest::Probe;
using scenetest::SceneTest;

namespace {

// Shared tolerance for float checks; the re-parenting and world-angle checks pass a looser 1e-3.
constexpr float kTol = 1e-4f;

// The grid is read with translation in row 3, so the expected tables put positions in their last
// row.
void ExpectMatNear(const Matrix& m, const float (&expected)[4][4], const std::string& what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(m.grid[i][j], expected[i][j], kTol) << what << " [" << i << "][" << j << "]";
}

struct V3 {
  float x, y, z;
};

// The TForm functions leave their result in static fields, so this must be read before the next
// TForm call, which overwrites them; AlignToVector also writes them.
V3 Tformed() { return {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}; }

void ExpectV3Near(V3 got, V3 want, const std::string& what, float tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Flag 1 asks each reader for world values.
V3 WorldPos(Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }

// World direction of a local axis of e (public form).
V3 WorldAxis(Entity* e, float x, float y, float z) {
  // A null destination means world space, so this maps a local direction into world coordinates.
  Entity::TFormVector(x, y, z, e, nullptr);
  return Tformed();
}

}  // namespace

// ---- World matrices ------------------------------------------------------------

TEST_F(SceneTest, WorldMatricesOfNestedTurnedAndScaledEntities) {
  struct Case {
    std::string name;
    // Each case builds a fresh hierarchy inside the fixture, which frees it at teardown.
    std::function<Entity*()> build;  // answers the entity whose mat is checked
    float expected[4][4];
  };
  const std::vector<Case> cases = {
      {"top level, placed",
       [] {
         // The expected row 3 is {1, 2, -3, 1}: z is stored negated in the world matrix.
         Probe* e = Probe::Create(nullptr);
         e->PositionEntity(1, 2, 3);
         return e;
       },
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, -3, 1}}},
      {"child of a yawed parent",
       [] {
         // A yaw of 90 turns the parent's forward axis to -x, so the child's local z of 1 lands
         // one unit back along x: 10 - 1 = 9.
         Pivot* p = Pivot::CreatePivot(nullptr);
         p->PositionEntity(10, 0, 0);
         p->RotateEntity(0, 90, 0);
         Pivot* c = Pivot::CreatePivot(p);
         c->PositionEntity(0, 0, 1);
         return c;
       },
       {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {9, 0, 0, 1}}},
      {"pitched child of a scaled parent of a yawed grandparent",
       [] {
         Pivot* g = Pivot::CreatePivot(nullptr);
         g->RotateEntity(0, 90, 0);
         Pivot* p = Pivot::CreatePivot(g);
         p->PositionEntity(0, 0, 2);
         p->ScaleEntity(3, 3, 3);
         Pivot* c = Pivot::CreatePivot(p);
         c->RotateEntity(90, 0, 0);
         c->PositionEntity(1, 0, 0);
         return c;
       },
       {{0, 0, -3, 0}, {3, 0, 0, 0}, {0, -3, 0, 0}, {-2, 0, -3, 1}}},
      {"child of a rolled parent with an uneven scale",
       [] {
         // Scale precedes the roll in the matrix, so the x axis of length 2 is turned onto y. The
         // child's (1, 1, 0) becomes 1*(0, 2, 0) + 1*(-1, 0, 0) plus the parent's (0, 5, 0),
         // giving (-1, 7, 0).
         Pivot* p = Pivot::CreatePivot(nullptr);
         p->PositionEntity(0, 5, 0);
         p->ScaleEntity(2, 1, 1);
         p->RotateEntity(0, 0, 90);
         Pivot* c = Pivot::CreatePivot(p);
         c->PositionEntity(1, 1, 0);
         return c;
       },
       {{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {-1, 7, 0, 1}}},
  };
  for (const Case& k : cases) {
    Entity* e = k.build();
    ExpectMatNear(e->mat, k.expected, k.name);

    // The inverse built from the local values undoes the world matrix.
    Matrix inv;
    // MQ_GetInvMatrix builds the inverse from the local position, rotation and scale rather than
    // inverting mat, so the product checks that both describe the same transform.
    e->MQ_GetInvMatrix(&inv);
    Matrix product = e->mat;
    product.Multiply2(inv);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatNear(product, identity, k.name + " x inverse");
  }
}

// The children are placed before the parent turns and moves, so their world matrices must be
// refreshed by the parent's change. c at local z 1 under yaw 90 at x 10 lands at (9, 0, 0), and g
// one unit above it.
TEST_F(SceneTest, MovingAParentCarriesTheWholeSubtree) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot* c = Pivot::CreatePivot(p);
  Pivot* g = Pivot::CreatePivot(c);
  c->PositionEntity(0, 0, 1);
  g->PositionEntity(0, 1, 0);
  p->RotateEntity(0, 90, 0);
  p->PositionEntity(10, 0, 0);
  ExpectV3Near(WorldPos(c), {9, 0, 0}, "child");
  ExpectV3Near(WorldPos(g), {9, 1, 0}, "grandchild");
}

// ---- Readers -------------------------------------------------------------------

TEST_F(SceneTest, ReadersTakeTheGlobalFlagEachInTheirOwnWay) {
  // The parent's scale of 2 applies to the child's offset: local z 1 becomes 2 units along -x
  // after the yaw, so world x is 10 - 2 = 8 and world scale is 2 * 3 = 6.
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(10, 0, 0);
  p->RotateEntity(0, 90, 0);
  p->ScaleEntity(2, 2, 2);
  Pivot* c = Pivot::CreatePivot(p);
  c->PositionEntity(0, 0, 1);
  c->RotateEntity(30, 0, 0);
  c->ScaleEntity(3, 3, 3);

  struct Case {
    std::string reader;
    float (Entity::*fn)(int);
    int flag;
    float expected;
  };
  // Positions are global for any flag but 0; angles and scales only for 1.
  const std::vector<Case> cases = {
      {"EntityX", &Entity::EntityX, 0, 0},          {"EntityX", &Entity::EntityX, 1, 8},
      {"EntityX", &Entity::EntityX, 2, 8},          {"EntityX", &Entity::EntityX, -1, 8},
      {"EntityZ", &Entity::EntityZ, 0, 1},          {"EntityZ", &Entity::EntityZ, 1, 0},
      {"EntityPitch", &Entity::EntityPitch, 0, 30}, {"EntityPitch", &Entity::EntityPitch, 1, 30},
      {"EntityYaw", &Entity::EntityYaw, 0, 0},      {"EntityYaw", &Entity::EntityYaw, 1, 90},
      {"EntityYaw", &Entity::EntityYaw, 2, 0},      {"EntityRoll", &Entity::EntityRoll, 1, 0},
      {"EntityScaleX", &Entity::EntityScaleX, 0, 3}, {"EntityScaleX", &Entity::EntityScaleX, 1, 6},
      {"EntityScaleY", &Entity::EntityScaleY, 2, 3}, {"EntityScaleZ", &Entity::EntityScaleZ, 1, 6},
  };
  // A flag of 2 gives world positions but local angles and scales, so EntityX(2) reads 8 while
  // EntityYaw(2) reads 0 and EntityScaleY(2) reads 3.
  for (const Case& k : cases)
    EXPECT_NEAR((c->*k.fn)(k.flag), k.expected, kTol) << k.reader << "(" << k.flag << ")";

  // The parent's world and local readers agree, except the scale it does not inherit.
  EXPECT_NEAR(p->EntityYaw(1), p->EntityYaw(0), kTol);
}

TEST_F(SceneTest, DistancesBetweenWorldPositions) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  a->PositionEntity(1, 2, 3);
  b->PositionEntity(4, 6, 15);
  // The differences are (3, 4, 12), giving 13 and its square 169.
  EXPECT_FLOAT_EQ(a->EntityDistance(b), 13.0f);
  EXPECT_FLOAT_EQ(a->EntityDistanceSquared(b), 169.0f);
}

// ---- Setters ---------------------------------------------------------------------

TEST_F(SceneTest, TurningMovingAndScaling) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  // MoveEntity follows the turned axes but leaves the angles, so the yaw still reads 90.
  e->RotateEntity(0, 90, 0);
  e->MoveEntity(0, 0, 1);  // along its own forward axis, which now points to -x
  ExpectV3Near(WorldPos(e), {-1, 0, 0}, "moved");
  EXPECT_NEAR(e->EntityYaw(0), 90.0f, kTol);

  // Two turns of 10 make one rotation of 20.
  Pivot* turned = Pivot::CreatePivot(nullptr);
  turned->TurnEntity(0, 10, 0);
  turned->TurnEntity(0, 10, 0);
  Pivot* rotated = Pivot::CreatePivot(nullptr);
  rotated->RotateEntity(0, 20, 0);
  // Passes rotmat.grid because ExpectMatNear takes the raw 4x4 array.
  ExpectMatNear(turned->rotmat, rotated->rotmat.grid, "turn twice");

  // A world-space turn of a pitched entity spins it about the world y axis; a
  // local one about its own tilted y axis.
  Pivot* w = Pivot::CreatePivot(nullptr);
  w->RotateEntity(45, 0, 0);
  // Flag 1 turns about the world y axis, so the yaw grows by 90 and the pitch of 45 stays.
  w->TurnEntity(0, 90, 0, 1);
  EXPECT_NEAR(w->EntityYaw(0), 90.0f, kTol);
  EXPECT_NEAR(w->EntityPitch(0), 45.0f, kTol);
  Pivot* l = Pivot::CreatePivot(nullptr);
  l->RotateEntity(45, 0, 0);
  // A local turn spins about the entity's own y axis, which therefore stays where the 45 pitch
  // alone put it.
  l->TurnEntity(0, 90, 0, 0);
  ExpectV3Near(WorldAxis(l, 0, 1, 0), {0, std::sqrt(0.5f), -std::sqrt(0.5f)}, "local turn keeps up");

  // Global scale under a scaled parent.
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->ScaleEntity(2, 2, 2);
  Pivot* c = Pivot::CreatePivot(p);
  // A world scale of 2 under a parent scaled 2 stores a local scale of 1.
  c->ScaleEntity(2, 2, 2, 1);
  EXPECT_FLOAT_EQ(c->sx, 1.0f);
  EXPECT_FLOAT_EQ(c->EntityScaleX(1), 2.0f);
}

TEST_F(SceneTest, WorldAnglesOfAGrandchild) {
  Pivot* g = Pivot::CreatePivot(nullptr);
  g->RotateEntity(0, 90, 0);
  Pivot* p = Pivot::CreatePivot(g);
  p->RotateEntity(0, 90, 0);
  Pivot* c = Pivot::CreatePivot(p);
  // Two yaws of 90 add to 180, which may read as -180, hence the absolute value; the child itself
  // is unturned.
  EXPECT_NEAR(std::fabs(c->EntityYaw(1)), 180.0f, kTol);
  EXPECT_NEAR(c->EntityYaw(0), 0.0f, kTol);
}

TEST_F(SceneTest, PositionTranslateAndRotateInWorldSpace) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(1, 2, 3);
  p->RotateEntity(20, 90, 10);
  p->ScaleEntity(2, 2, 2);
  Pivot* c = Pivot::CreatePivot(p);

  // Flag 1 takes world coordinates despite the parent's turn and scale of 2, and stores whatever
  // local values reach them.
  c->PositionEntity(3, 4, 5, 1);
  ExpectV3Near(WorldPos(c), {3, 4, 5}, "global position");
  // A flag of 2 is not "global" for PositionEntity: the values are local.
  c->PositionEntity(3, 4, 5, 2);
  EXPECT_FLOAT_EQ(c->px, 3.0f);
  EXPECT_FLOAT_EQ(c->pz, 5.0f);

  // Translation in world space and in the parent's space.
  Pivot* q = Pivot::CreatePivot(nullptr);
  q->RotateEntity(0, 90, 0);
  Pivot* d = Pivot::CreatePivot(q);
  // Flag 1 moves along world x regardless of the parent's yaw.
  d->TranslateEntity(1, 0, 0, 1);
  ExpectV3Near(WorldPos(d), {1, 0, 0}, "translate global");
  d->PositionEntity(0, 0, 0);
  // Flag 0 moves along the parent's axes; after its yaw of 90 the parent's x axis points to +z.
  d->TranslateEntity(1, 0, 0, 0);
  ExpectV3Near(WorldPos(d), {0, 0, 1}, "translate along the parent's x axis");

  // A world rotation under a turned and scaled parent.
  c->RotateEntity(0, 30, 0, 1);
  // The world readers return the rotation set in world space, with the parent's 20/90/10 turn and
  // scale removed.
  EXPECT_NEAR(c->EntityYaw(1), 30.0f, 1e-3);
  EXPECT_NEAR(c->EntityPitch(1), 0.0f, 1e-3);
  EXPECT_NEAR(c->EntityRoll(1), 0.0f, 1e-3);
}

TEST_F(SceneTest, SetMatrixPlacesTheEntityInItsParentsSpace) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(10, 0, 0);
  p->RotateEntity(0, 90, 0);
  Pivot* c = Pivot::CreatePivot(p);
  Matrix m;
  m.SetTranslate(9, 0, 0);  // world (9, 0, 0)
  // The matrix is taken as a world transform: world (9, 0, 0) under a parent at x 10 yawed 90 is
  // local (0, 0, 1), the reverse of the earlier child-of-a-yawed-parent case.
  c->SetMatrix(&m);
  EXPECT_EQ(c->mat.grid[3][0], 9.0f);
  EXPECT_NEAR(c->px, 0.0f, kTol);
  EXPECT_NEAR(c->pz, 1.0f, kTol);
}

// ---- Point, vector and normal transforms -----------------------------------------

TEST_F(SceneTest, TFormBetweenEntitiesAndWorld) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  a->PositionEntity(10, 0, 0);
  a->RotateEntity(0, 90, 0);

  struct Case {
    std::string what;
    void (*fn)(float, float, float, Entity*, Entity*);
    V3 in;
    bool from_a;  // else to a
    V3 expected;
  };
  const std::vector<Case> cases = {
      {"point a->world", &Entity::TFormPoint, {0, 0, 1}, true, {9, 0, 0}},
      {"origin a->world", &Entity::TFormPoint, {0, 0, 0}, true, {10, 0, 0}},
      {"vector a->world", &Entity::TFormVector, {0, 0, 1}, true, {-1, 0, 0}},
      {"normal a->world", &Entity::TFormNormal, {0, 0, 5}, true, {-1, 0, 0}},
      {"point world->a", &Entity::TFormPoint, {9, 0, 0}, false, {0, 0, 1}},
      {"vector world->a", &Entity::TFormVector, {-1, 0, 0}, false, {0, 0, 1}},
  };
  for (const Case& k : cases) {
    // Null stands for world space on whichever side a is not.
    k.fn(k.in.x, k.in.y, k.in.z, k.from_a ? a : nullptr, k.from_a ? nullptr : a);
    ExpectV3Near(Tformed(), k.expected, k.what);
    // TFormedX() answers the same static field the transforms write.
    EXPECT_EQ(Entity::TFormedX(), Entity::tformed_x);
  }

  // Between two entities: the same as going through world space.
  Pivot* b0 = Pivot::CreatePivot(nullptr);
  b0->RotateEntity(0, 0, 40);
  b0->ScaleEntity(0.5f, 0.5f, 0.5f);
  // b sits under a rolled, half-scaled parent, so the a-to-b path crosses two non-trivial
  // transforms.
  Pivot* b = Pivot::CreatePivot(b0);
  b->PositionEntity(-4, 0, 1);
  b->RotateEntity(20, 0, 0);
  const V3 p = {1, 2, 3};
  Entity::TFormPoint(p.x, p.y, p.z, a, b);
  const V3 direct = Tformed();
  Entity::TFormPoint(p.x, p.y, p.z, a, nullptr);
  const V3 world = Tformed();
  Entity::TFormPoint(world.x, world.y, world.z, nullptr, b);
  ExpectV3Near(direct, Tformed(), "a->b equals a->world->b");
  Entity::TFormPoint(direct.x, direct.y, direct.z, b, a);
  ExpectV3Near(Tformed(), p, "and back");

  // Vectors ignore positions; normals come out of unit length.
  Entity::TFormVector(p.x, p.y, p.z, a, b);
  // Vectors skip translation, so moving both a and b0 must not change the result.
  const V3 v1 = Tformed();
  a->TranslateEntity(5, 5, 5);
  b0->TranslateEntity(-3, 1, 2);
  Entity::TFormVector(p.x, p.y, p.z, a, b);
  ExpectV3Near(Tformed(), v1, "vector after moving both");
  Entity::TFormNormal(p.x, p.y, p.z, a, b);
  const V3 n = Tformed();
  // Even through the 0.5 scale of b0, TFormNormal returns unit length, as the {0, 0, 5} case above
  // also shows.
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, kTol);
}

// ---- Re-parenting -----------------------------------------------------------------

TEST_F(SceneTest, ReparentingKeepsTheWorldTransformOnlyWhenGlobal) {
  Pivot* p1 = Pivot::CreatePivot(nullptr);
  p1->PositionEntity(1, 2, 3);
  p1->RotateEntity(0, 30, 0);
  p1->ScaleEntity(2, 2, 2);
  Pivot* p2 = Pivot::CreatePivot(nullptr);
  p2->PositionEntity(-5, 0, 0);
  p2->RotateEntity(0, 0, 40);
  p2->ScaleEntity(0.5f, 0.5f, 0.5f);

  struct Case {
    std::string what;
    Entity* new_parent;
  };
  // The cases run in order on the same entity, each starting from where the previous re-parenting
  // left it, ending back under p1.
  const std::vector<Case> cases = {{"to p2", p2}, {"to the top level", nullptr}, {"back to p1", p1}};
  Pivot* e = Pivot::CreatePivot(p1);
  e->PositionEntity(1, 0, 0);
  e->RotateEntity(10, 20, 0);
  for (const Case& k : cases) {
    // World position, world axes and world scale are captured before the move and must survive it.
    const V3 pos = WorldPos(e);
    const V3 ax = WorldAxis(e, 1, 0, 0), ay = WorldAxis(e, 0, 1, 0), az = WorldAxis(e, 0, 0, 1);
    float gx, gy, gz;
    e->MQ_GetScaleXYZ(&gx, &gy, &gz);

    // Flag 1 recomputes the local values so the world transform is kept.
    e->EntityParent(k.new_parent, 1);

    EXPECT_EQ(e->parent, k.new_parent) << k.what;
    ExpectV3Near(WorldPos(e), pos, k.what + ": position", 1e-3f);
    ExpectV3Near(WorldAxis(e, 1, 0, 0), ax, k.what + ": x axis", 1e-3f);
    ExpectV3Near(WorldAxis(e, 0, 1, 0), ay, k.what + ": y axis", 1e-3f);
    ExpectV3Near(WorldAxis(e, 0, 0, 1), az, k.what + ": z axis", 1e-3f);
    float hx, hy, hz;
    e->MQ_GetScaleXYZ(&hx, &hy, &hz);
    ExpectV3Near({hx, hy, hz}, {gx, gy, gz}, k.what + ": world scale", 1e-3f);
  }

  // Without the flag the local values stay and the entity follows its parent.
  Pivot* f = Pivot::CreatePivot(p1);
  // Flag 0 keeps pz at 1, so the world position becomes p2's local (0, 0, 1) mapped to world, and
  // it tracks p2 when p2 moves.
  f->PositionEntity(0, 0, 1);
  f->EntityParent(p2, 0);
  EXPECT_FLOAT_EQ(f->pz, 1.0f);
  Entity::TFormPoint(0, 0, 1, p2, nullptr);
  ExpectV3Near(WorldPos(f), Tformed(), "local kept");
  p2->TranslateEntity(0, 3, 0);
  Entity::TFormPoint(0, 0, 1, p2, nullptr);
  ExpectV3Near(WorldPos(f), Tformed(), "moves with the new parent");
}

// ---- Pointing and aligning ----------------------------------------------------------

TEST_F(SceneTest, PointEntityAndTheDeltaAngles) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->PositionEntity(1, 1, 1);
  Pivot* above = Pivot::CreatePivot(nullptr);
  above->PositionEntity(1, 5, 1);
  // A target straight above gives a pitch of 90.
  e->PointEntity(above);
  EXPECT_NEAR(e->EntityPitch(0), 90.0f, kTol);

  Pivot* t = Pivot::CreatePivot(nullptr);
  t->PositionEntity(4, -2, 7);
  e->PointEntity(t, 0);
  // The forward axis now points at the target, and nothing is left to turn.
  const V3 fwd = WorldAxis(e, 0, 0, 1);
  // The offset from (1, 1, 1) to (4, -2, 7) is (3, -3, 6), of length sqrt(54).
  const float len = std::sqrt(9.0f + 9.0f + 36.0f);
  ExpectV3Near(fwd, {3 / len, -3 / len, 6 / len}, "forward");
  // Once pointed, both delta angles to the target are zero.
  EXPECT_NEAR(e->DeltaYaw(t), 0.0f, 1e-3);
  EXPECT_NEAR(e->DeltaPitch(t), 0.0f, 1e-3);

  // From an unturned entity: straight ahead, to the right (+x), above.
  Pivot* o = Pivot::CreatePivot(nullptr);
  Pivot* ahead = Pivot::CreatePivot(nullptr);
  ahead->PositionEntity(0, 0, 5);
  Pivot* right = Pivot::CreatePivot(nullptr);
  right->PositionEntity(5, 0, 0);
  Pivot* up = Pivot::CreatePivot(nullptr);
  up->PositionEntity(0, 5, 0);
  EXPECT_NEAR(o->DeltaYaw(ahead), 0.0f, kTol);
  // A target at +x needs yaw -90, since a positive yaw turns forward toward -x.
  EXPECT_NEAR(o->DeltaYaw(right), -90.0f, kTol);
  EXPECT_NEAR(o->DeltaPitch(up), 90.0f, kTol);
}

TEST_F(SceneTest, AlignToVectorTurnsTheChosenAxis) {
  struct Case {
    std::string what;
    V3 dir;
    int axis;
    float rate;
    V3 local_axis;  // the axis checked afterwards
    V3 expected;    // its world direction
  };
  // h is the component of a unit vector at 45 degrees between two axes.
  const float h = std::sqrt(0.5f);
  // Axes 1, 2 and 3 select local x, y and z; a zero direction or an axis outside 1..3 changes
  // nothing. The direction need not be unit length, a rate of 0.5 turns halfway, and a rate above
  // 1 turns fully.
  const std::vector<Case> cases = {
      {"zero direction: no change", {0, 0, 0}, 3, 1, {0, 0, 1}, {0, 0, 1}},
      {"axis 4: no change", {1, 0, 0}, 4, 1, {0, 0, 1}, {0, 0, 1}},
      {"axis 0: no change", {1, 0, 0}, 0, 1, {0, 0, 1}, {0, 0, 1}},
      {"z to +x", {1, 0, 0}, 3, 1, {0, 0, 1}, {1, 0, 0}},
      {"z halfway to +x", {1, 0, 0}, 3, 0.5f, {0, 0, 1}, {h, 0, h}},
      {"y to +z", {0, 0, 3}, 2, 1, {0, 1, 0}, {0, 0, 1}},
      {"x to -y", {0, -2, 0}, 1, 1, {1, 0, 0}, {0, -1, 0}},
      {"rate above 1 turns all the way", {0, 1, 0}, 3, 5, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& k : cases) {
    // A fresh entity per case, placed off the origin so the check shows aligning only rotates.
    Pivot* e = Pivot::CreatePivot(nullptr);
    e->PositionEntity(3, 4, 5);
    e->AlignToVector(k.dir.x, k.dir.y, k.dir.z, k.axis, k.rate);
    ExpectV3Near(WorldAxis(e, k.local_axis.x, k.local_axis.y, k.local_axis.z), k.expected, k.what);
    ExpectV3Near(WorldPos(e), {3, 4, 5}, k.what + ": position unchanged");
  }

  // The normalised starting axis is what the transform results hold.
  Pivot* s = Pivot::CreatePivot(nullptr);
  // The scale of 2 shows the reported axis is normalised rather than scaled.
  s->ScaleEntity(2, 2, 2);
  s->AlignToVector(1, 0, 0, 3, 1);
  ExpectV3Near(Tformed(), {0, 0, 1}, "tformed");
}
