// Entity commands of the flat layer: hierarchy and virtual copy and free,
// transforms with flags read by their low byte, appearance setters that
// never recurse, names handed out as engine characters, animation state and
// the collision and pick settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/api/quarvel.h"
#include "engine/core/brush.h"
#include "engine/core/global.h"

namespace {

class FlatEntity : public ::testing::Test {
 protected:
  void TearDown() override { qvClearWorld(1, 1, 1); }
};

TEST_F(FlatEntity, HierarchyCopyAndFree) {
  Pivot* root = qvCreatePivot(nullptr);
  Pivot* a = qvCreatePivot(root);
  Mesh* b = qvCreateCube(root);
  qvNameEntity(b, "box");

  EXPECT_EQ(qvCountChildren(root), 2);
  EXPECT_EQ(qvGetChild(root, 0), nullptr);
  EXPECT_EQ(qvGetChild(root, 1), a);
  EXPECT_EQ(qvGetChild(root, 2), b);
  EXPECT_EQ(qvGetChild(root, 3), nullptr);
  EXPECT_EQ(qvGetParent(a), root);
  EXPECT_EQ(qvFindChild(root, "box"), b);
  EXPECT_EQ(qvFindChild(root, "bo"), nullptr);

  // The copy runs the kind's own operation: a mesh copy is a mesh with the
  // source's surfaces, under the given parent.
  Entity* copy = qvCopyEntity(b, a);
  EXPECT_STREQ(qvEntityClass(copy), "Mesh");
  EXPECT_EQ(qvCountSurfaces(static_cast<Mesh*>(copy)), 1);
  EXPECT_EQ(qvGetParent(copy), a);

  // Freeing runs the kind's own operation too: a camera leaves the camera list.
  Camera* cam = qvCreateCamera(a);
  const size_t cameras = Camera::cam_list.size();
  qvFreeEntity(a);  // a, its copy and the camera
  EXPECT_EQ(Camera::cam_list.size(), cameras - 1);
  EXPECT_EQ(qvCountChildren(root), 1);
  (void)cam;

  // Re-parenting: the flag's low byte decides whether the world position is kept.
  Pivot* moved = qvCreatePivot(nullptr);
  qvPositionEntity(root, 10, 0, 0, 1);
  qvPositionEntity(moved, 1, 0, 0, 1);
  qvEntityParent(moved, root, 256);  // parent space: local position stays 1
  EXPECT_NEAR(qvEntityX(moved, 1), 11.0f, 1e-5);
  qvEntityParent(moved, nullptr, 257);  // world space kept
  EXPECT_NEAR(qvEntityX(moved, 1), 11.0f, 1e-5);
  EXPECT_EQ(qvGetParent(moved), nullptr);
}

TEST_F(FlatEntity, NamesAreEngineCharacters) {
  Pivot* p = qvCreatePivot(nullptr);
  EXPECT_STREQ(qvEntityClass(p), "Pivot");

  // The text passed in is copied: the caller may reuse its buffer at once.
  char buffer[64] = "a name longer than fifteen characters";
  qvNameEntity(p, buffer);
  buffer[0] = 'X';
  const char* name = qvEntityName(p);
  EXPECT_STREQ(name, "a name longer than fifteen characters");
  EXPECT_EQ(name, p->name.c_str());  // the entity's own characters, not a copy
  qvNameEntity(p, "short");
  EXPECT_STREQ(qvEntityName(p), "short");
  qvNameEntity(p, "");
  EXPECT_STREQ(qvEntityName(p), "");

  Mesh* sphere = qvCreateSphere(8, nullptr);
  Camera* cam = qvCreateCamera(nullptr);
  Light* light = qvCreateLight(2, nullptr);
  EXPECT_STREQ(qvEntityClass(sphere), "Mesh");
  EXPECT_STREQ(qvEntityClass(cam), "Camera");
  EXPECT_STREQ(qvEntityClass(light), "Light");
}

TEST_F(FlatEntity, TransformsReadTheGlobalFlagByItsLowByte) {
  Pivot* parent = qvCreatePivot(nullptr);
  qvPositionEntity(parent, 0, 5, 0, 0);
  qvScaleEntity(parent, 2, 2, 2, 0);
  Pivot* child = qvCreatePivot(parent);

  qvPositionEntity(child, 1, 0, 0, 256);  // parent space
  EXPECT_NEAR(qvEntityX(child, 0), 1.0f, 1e-5);
  EXPECT_NEAR(qvEntityX(child, 1), 2.0f, 1e-5);
  EXPECT_NEAR(qvEntityX(child, 256), 1.0f, 1e-5);
  EXPECT_NEAR(qvEntityY(child, 257), 5.0f, 1e-5);
  qvPositionEntity(child, 4, 5, 0, 257);  // world space
  EXPECT_NEAR(qvEntityX(child, 0), 2.0f, 1e-5);

  qvMoveEntity(child, 0, 0, 1);
  EXPECT_NEAR(qvEntityZ(child, 0), 1.0f, 1e-5);
  qvTranslateEntity(child, 0, 0, 2, 0);
  EXPECT_NEAR(qvEntityZ(child, 0), 3.0f, 1e-5);

  qvRotateEntity(child, 0, 90, 0, 0);
  EXPECT_NEAR(qvEntityYaw(child, 0), 90.0f, 1e-3);
  qvTurnEntity(child, 30, 0, 0, 0);
  EXPECT_NEAR(qvEntityPitch(child, 0), 30.0f, 1e-3);
  EXPECT_NEAR(qvEntityRoll(child, 0), 0.0f, 1e-3);
  EXPECT_NEAR(qvEntityScaleX(child, 1), 2.0f, 1e-5);
  EXPECT_NEAR(qvEntityScaleY(child, 0), 1.0f, 1e-5);
  EXPECT_NEAR(qvEntityScaleZ(child, 257), 2.0f, 1e-5);

  Pivot* target = qvCreatePivot(nullptr);
  Pivot* eye = qvCreatePivot(nullptr);
  qvPositionEntity(target, 10, 0, 10, 0);
  EXPECT_NEAR(qvEntityDistance(eye, target), std::sqrt(200.0f), 1e-4);
  EXPECT_NEAR(qvDeltaYaw(eye, target), -45.0f, 1e-3);
  EXPECT_NEAR(qvDeltaPitch(eye, target), 0.0f, 1e-3);
  qvPointEntity(eye, target, 0);
  EXPECT_NEAR(qvEntityYaw(eye, 1), -45.0f, 1e-3);

  // A point of the parent's space in world space, and back.
  qvTFormPoint(1, 0, 0, parent, nullptr);
  EXPECT_NEAR(qvTFormedX(), 2.0f, 1e-5);
  EXPECT_NEAR(qvTFormedY(), 5.0f, 1e-5);
  EXPECT_NEAR(qvTFormedZ(), 0.0f, 1e-5);
  qvTFormVector(0, 0, 1, parent, nullptr);
  EXPECT_NEAR(qvTFormedZ(), 2.0f, 1e-5);
  qvTFormNormal(0, 3, 0, nullptr, parent);
  EXPECT_NEAR(qvTFormedY(), 1.0f, 1e-5);

  EXPECT_EQ(qvEntityMatrixPtr(child), &child->mat.grid[0][0]);
}

TEST_F(FlatEntity, AppearanceSettersChangeTheEntityAlone) {
  Pivot* parent = qvCreatePivot(nullptr);
  Mesh* child = qvCreateCube(parent);

  qvEntityColor(parent, 255, 0, 51);
  qvEntityAlpha(parent, 0.5f);
  qvEntityShininess(parent, 0.25f);
  qvEntityBlend(parent, 3);
  qvEntityFX(parent, 1 | 16);
  qvEntityOrder(parent, 7);
  Texture* tex = qvCreateTexture(2, 2, 1, 1);
  qvEntityTexture(parent, tex, 0, 2);
  EXPECT_NEAR(parent->brush.red, 1.0f, 1e-6);
  EXPECT_NEAR(parent->brush.blue, 0.2f, 1e-6);
  EXPECT_EQ(parent->brush.alpha, 0.5f);
  EXPECT_EQ(parent->brush.shine, 0.25f);
  EXPECT_EQ(parent->brush.blend, 3);
  EXPECT_EQ(parent->brush.fx, 17);
  EXPECT_EQ(parent->order, 7);
  EXPECT_EQ(parent->brush.tex[2], tex);

  // The child keeps every default.
  EXPECT_EQ(child->brush.red, 1.0f);
  EXPECT_EQ(child->brush.alpha, 1.0f);
  EXPECT_EQ(child->brush.blend, 0);
  EXPECT_EQ(child->brush.fx, 0);
  EXPECT_EQ(child->order, 0);
  EXPECT_EQ(child->brush.tex[2], nullptr);

  // A brush painted on and read back is a new listed brush.
  Brush* paint = qvCreateBrush(0, 255, 0);
  qvPaintEntity(child, paint);
  Brush* got = qvGetEntityBrush(child);
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, paint);
  EXPECT_NEAR(got->green, 1.0f, 1e-6);
  EXPECT_EQ(got->red, 0.0f);
  EXPECT_EQ(got->listed, 1);

  qvHideEntity(child);
  EXPECT_EQ(child->hide, 1);
  qvShowEntity(child);
  EXPECT_EQ(child->hide, 0);

  qvMeshCullRadius(child, 5);
  EXPECT_EQ(child->cull_radius, -5.0f);
  qvMeshCullRadius(child, -5);
  EXPECT_EQ(child->cull_radius, 5.0f);
  qvFreeTexture(tex);
}

TEST_F(FlatEntity, AnimationState) {
  Mesh* m = qvCreateCube(nullptr);
  EXPECT_EQ(qvAnimating(m), 0);
  EXPECT_EQ(qvAnimSeq(m), 0);
  // The first sequence makes the static mesh vertex-animated (sequence 0);
  // each further one is appended after it.
  EXPECT_EQ(qvAddAnimSeq(m, 20), 0);
  EXPECT_EQ(qvAnimLength(m), 20);
  EXPECT_EQ(qvAddAnimSeq(m, 10), 1);
  EXPECT_EQ(qvExtractAnimSeq(m, 2, 5, 0), 2);
  qvSetAnimTime(m, 1.5f, 2);
  EXPECT_EQ(qvAnimSeq(m), 2);
  EXPECT_EQ(qvAnimLength(m), 3);
  EXPECT_NEAR(qvAnimTime(m), 1.5f, 1e-5);

  qvAnimate(m, 1, 1.0f, 1, 0);
  EXPECT_EQ(qvAnimating(m), 1);
  EXPECT_EQ(qvAnimSeq(m), 1);
  const float before = qvAnimTime(m);
  qvUpdateWorld(1.0f);  // the world update advances what plays
  EXPECT_NEAR(qvAnimTime(m), before + 1.0f, 1e-4);
  qvAnimate(m, 0, 1.0f, 1, 0);
  EXPECT_EQ(qvAnimating(m), 0);
  m->anim_trans = 3;  // a transition running with mode 0
  EXPECT_EQ(qvAnimating(m), 1);
  m->anim_trans = 0;

  EXPECT_EQ(qvLoadAnimSeq(m, "no/such/file.b3d"), 0);
}

TEST_F(FlatEntity, CollisionAndPickSettings) {
  Pivot* parent = qvCreatePivot(nullptr);
  Pivot* child = qvCreatePivot(parent);

  qvEntityType(parent, 3, 256);  // not recursive
  EXPECT_EQ(qvGetEntityType(parent), 3);
  EXPECT_EQ(qvGetEntityType(child), 0);
  qvEntityType(parent, 4, 257);  // recursive
  EXPECT_EQ(qvGetEntityType(child), 4);

  qvEntityRadius(child, 2, 3);
  EXPECT_EQ(child->radius_x, 2.0f);
  EXPECT_EQ(child->radius_y, 3.0f);
  qvEntityBox(child, -1, -2, -3, 2, 4, 6);
  EXPECT_EQ(child->box_y, -2.0f);
  EXPECT_EQ(child->box_d, 6.0f);

  qvEntityPickMode(child, 2, 257);
  EXPECT_EQ(child->pick_mode, 2);
  EXPECT_EQ(child->obscurer, 1);
  qvEntityPickMode(child, 2, 256);
  EXPECT_EQ(child->obscurer, 0);

  // No collisions yet: every record number is out of range.
  qvResetEntity(child);
  EXPECT_EQ(qvCountCollisions(child), 0);
  for (int n : {0, 1, -1}) {
    EXPECT_EQ(qvCollisionX(child, n), 0.0f);
    EXPECT_EQ(qvCollisionY(child, n), 0.0f);
    EXPECT_EQ(qvCollisionZ(child, n), 0.0f);
    EXPECT_EQ(qvCollisionNX(child, n), 0.0f);
    EXPECT_EQ(qvCollisionNY(child, n), 0.0f);
    EXPECT_EQ(qvCollisionNZ(child, n), 0.0f);
    EXPECT_EQ(qvCollisionTime(child, n), 0.0f);
    EXPECT_EQ(qvCollisionEntity(child, n), nullptr);
    EXPECT_EQ(qvCollisionSurface(child, n), nullptr);
    EXPECT_EQ(qvCollisionTriangle(child, n), 0);
  }
  EXPECT_EQ(qvEntityCollided(child, 4), nullptr);
}

}  // namespace
