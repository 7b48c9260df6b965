// Skeletal posing: key searches and interpolation, the rest-pose fallback,
// the bone matrices chained through parent bones, transitions, poses from
// bone transforms set by hand, and the world update driving all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/matrix.h"
#include "engine/core/pivot.h"
#include "engine/core/quaternion.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

constexpr float kTol = 1e-4f;

void ExpectMatrixNear(const Matrix& got, const Matrix& want, float tol, const std::string& what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got.grid[i][j], want.grid[i][j], tol) << what << " [" << i << "][" << j << "]";
}

// The local rotation matrix of an entity turned by (pitch, yaw, roll).
Matrix RotationOf(float pitch, float yaw, float roll) {
  Matrix m;
  m.Rotate(pitch, yaw, roll);
  return m;
}

class BonePoseTest : public geotest::GeometryTest {
 protected:
  // A bone-animated mesh (one triangle) whose bones have key tables of
  // `frames` + 1 entries.
  Mesh* SkeletonMesh() {
    Mesh* m = Mesh::CreateMesh();
    geotest::AddTris(m->CreateSurface(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    return m;
  }
  static Bone* KeyedBone(Mesh* m, Entity* parent, int frames) {
    Bone* b = m->CreateBone(parent);
    b->keys->frames = frames;
    b->keys->ResizeAll(static_cast<std::size_t>(frames) + 1);
    return b;
  }
  // A position key (stored form) at frame f.
  static void PosKey(Bone* b, int f, float x, float y, float z) {
    AnimationKeys& k = *b->keys;
    k.flags[f] |= 1;
    k.px[f] = x;
    k.py[f] = y;
    k.pz[f] = z;
  }
  // A rotation key at frame f: the rotation of an entity turned by the
  // angles, in the stored form (what recording a key writes).
  static void RotKey(Bone* b, int f, float pitch, float yaw, float roll) {
    float x, y, z, w;
    RotationOf(pitch, yaw, roll).ToQuat(x, y, z, w);
    AnimationKeys& k = *b->keys;
    k.flags[f] |= 4;
    k.qw[f] = -w;
    k.qx[f] = x;
    k.qy[f] = y;
    k.qz[f] = z;
  }
};

// ---- Key searches and interpolation ---------------------------------------------

TEST_F(BonePoseTest, PositionKeysInterpolateBetweenTheKeysAroundTheFrame) {
  struct Case {
    const char* what;
    int table_frames;                 // last frame of the key table
    std::vector<std::pair<int, float>> keys;  // frame, x of the key
    float frame;
    int first, last;
    float want_x;
  };
  const Case cases[] = {
      {"keys 1 and 10 at 5.5", 20, {{1, 2.0f}, {10, 20.0f}}, 5.5f, 0, 20, 2.0f + 18.0f * 4.5f / 9.0f},
      {"one key holds before it", 20, {{5, 7.0f}}, 2.0f, 0, 20, 7.0f},
      {"one key holds at it", 20, {{5, 7.0f}}, 5.0f, 0, 20, 7.0f},
      {"one key holds after it", 20, {{5, 7.0f}}, 17.25f, 0, 20, 7.0f},
      // From frame 7 the keys are 5 and 8 (from 8 they would be 8 and 12),
      // weighted by 7.9.
      {"7.9 searches from 7", 20, {{5, 0.0f}, {8, 3.0f}, {12, 100.0f}}, 7.9f, 0, 20, 2.9f},
      {"a key frame itself", 20, {{5, 0.0f}, {8, 3.0f}, {12, 100.0f}}, 8.0f, 0, 20, 3.0f},
      {"above last is last", 20, {{2, 1.0f}, {12, 6.0f}}, 30.0f, 2, 12, 6.0f},
      {"below first is first", 20, {{2, 1.0f}, {12, 6.0f}}, -5.0f, 2, 12, 1.0f},
      {"NaN is first", 20, {{2, 1.0f}, {12, 6.0f}}, std::nanf(""), 2, 12, 1.0f},
      // Across the loop's seam: 8 -> last (10) = first (0) -> 3 is 5 frames.
      {"seam after the last key", 10, {{3, 10.0f}, {8, 0.0f}}, 9.0f, 0, 10, 2.0f},
      {"seam before the first key", 10, {{3, 10.0f}, {8, 0.0f}}, 1.0f, 0, 10, 6.0f},
      {"seam at first", 10, {{3, 10.0f}, {8, 0.0f}}, 0.0f, 0, 10, 4.0f},
      {"seam at last", 10, {{3, 10.0f}, {8, 0.0f}}, 10.0f, 0, 10, 4.0f},
      {"keys outside the sequence are not seen", 20, {{1, 50.0f}, {4, 1.0f}, {6, 3.0f}, {15, 50.0f}}, 5.0f, 3, 8,
       2.0f},
      // The table ends at frame 5: frame 12 of the sequence 0..20 lies after
      // its last key 4 and wraps to key 1 over (20 - 4) + (1 - 0) frames.
      {"table shorter than the sequence", 5, {{1, 0.0f}, {4, 17.0f}}, 12.0f, 0, 20, 17.0f - 17.0f * 8.0f / 17.0f},
  };
  for (const Case& c : cases) {
    Mesh* m = SkeletonMesh();
    Bone* b = KeyedBone(m, m, c.table_frames);
    b->n_px = -99.0f;  // the rest pose must not show
    for (const auto& [f, x] : c.keys) PosKey(b, f, x, 2.0f * x, 3.0f * x);
    Animation::AnimateMesh(m, c.frame, c.first, c.last);
    EXPECT_NEAR(b->kx, c.want_x, kTol) << c.what;
    EXPECT_NEAR(b->ky, 2.0f * c.want_x, 2 * kTol) << c.what;
    EXPECT_NEAR(b->kz, 3.0f * c.want_x, 3 * kTol) << c.what;
    // The bone entity stands at the key position (public form: z negated).
    EXPECT_NEAR(b->px, c.want_x, kTol) << c.what;
    EXPECT_NEAR(b->pz, -3.0f * c.want_x, 3 * kTol) << c.what;
    m->FreeEntity();
  }
}

TEST_F(BonePoseTest, KeySearchesStayInsideTheArraysThatAreThere) {
  Mesh* m = SkeletonMesh();
  Bone* b = KeyedBone(m, m, 10);
  PosKey(b, 1, 4.0f, 0.0f, 0.0f);
  PosKey(b, 8, 9.0f, 0.0f, 0.0f);
  // One array cut short (as the flat layer may do): frame 8 is gone, key 1
  // alone is left and holds.
  b->keys->py.resize(5);
  Animation::AnimateMesh(m, 6.0f, 0, 10);
  EXPECT_FLOAT_EQ(b->kx, 4.0f);

  // A frame count beyond the arrays (a sequence lengthened past the table).
  b->keys->py.resize(11);
  b->keys->frames = 1000;
  Animation::AnimateMesh(m, 500.0f, 0, 1000);
  EXPECT_TRUE(std::isfinite(b->kx));

  // A frame count that leaves nothing: the rest pose.
  b->n_px = 1.5f;
  b->keys->frames = -1;
  Animation::AnimateMesh(m, 3.0f, 0, 10);
  EXPECT_FLOAT_EQ(b->kx, 1.5f);
  // First frames below 0 name no table entry.
  b->keys->frames = 10;
  Animation::AnimateMesh(m, -3.0f, -5, -1);
  EXPECT_FLOAT_EQ(b->kx, 1.5f);
}

TEST_F(BonePoseTest, RotationKeysSlerpAndABoneWithoutKeysTakesItsRestPose) {
  Mesh* m = SkeletonMesh();
  Bone* turning = KeyedBone(m, m, 10);
  RotKey(turning, 0, 0.0f, 0.0f, 0.0f);
  RotKey(turning, 10, 0.0f, 90.0f, 0.0f);

  // The rest quaternion (as read: w, x, y, z) of a 60 degree yaw; the bone
  // must turn the same way as one keyed with that rotation.
  Bone* resting = KeyedBone(m, m, 10);  // a table without keys
  Bone* bare = KeyedBone(m, m, 0);
  delete bare->keys;
  bare->keys = nullptr;  // no table at all
  float x, y, z, w;
  RotationOf(0.0f, 60.0f, 0.0f).ToQuat(x, y, z, w);
  for (Bone* b : {resting, bare}) {
    b->n_px = 1.0f;
    b->n_py = 2.0f;
    b->n_pz = 3.0f;
    b->n_qw = w;  // as read from a file: the stored form negates w and z
    b->n_qx = x;
    b->n_qy = y;
    b->n_qz = -z;
  }

  Animation::AnimateMesh(m, 5.0f, 0, 10);
  ExpectMatrixNear(turning->rotmat, RotationOf(0.0f, 45.0f, 0.0f), kTol, "half-way");
  for (Bone* b : {resting, bare}) {
    ExpectMatrixNear(b->rotmat, RotationOf(0.0f, 60.0f, 0.0f), kTol, "rest");
    EXPECT_FLOAT_EQ(b->kx, 1.0f);
    EXPECT_FLOAT_EQ(b->kz, 3.0f);
    EXPECT_FLOAT_EQ(b->pz, -3.0f);
  }
}

TEST_F(BonePoseTest, PoseMatricesChainThroughParentBonesAndMoveAttachedEntities) {
  Mesh* m = SkeletonMesh();
  Bone* hip = KeyedBone(m, m, 4);
  Bone* knee = KeyedBone(m, hip, 4);
  Pivot* foot = Pivot::CreatePivot(knee);
  PosKey(hip, 0, 0.0f, 5.0f, 0.0f);
  RotKey(hip, 0, 0.0f, 90.0f, 0.0f);
  PosKey(knee, 0, 2.0f, 0.0f, 0.0f);
  RotKey(knee, 0, 30.0f, 0.0f, 0.0f);
  knee->inv_mat.grid[3][1] = -1.0f;  // a bind pose one unit up

  Animation::AnimateMesh(m, 0.0f, 0, 4);

  Matrix hip_mat2 = RotationOf(0.0f, 90.0f, 0.0f);
  hip_mat2.SetTranslate(0.0f, 5.0f, 0.0f);
  ExpectMatrixNear(hip->mat2, hip_mat2, kTol, "hip mat2");
  Matrix knee_mat2 = RotationOf(30.0f, 0.0f, 0.0f);
  knee_mat2.SetTranslate(2.0f, 0.0f, 0.0f);
  knee_mat2.Multiply2(hip_mat2);
  ExpectMatrixNear(knee->mat2, knee_mat2, kTol, "knee mat2");
  Matrix knee_tform = knee->inv_mat;
  knee_tform.Multiply2(knee_mat2);
  ExpectMatrixNear(knee->tform_mat, knee_tform, kTol, "knee tform_mat");

  // The mesh stands at the origin, so the bone entities' world matrices
  // are the pose matrices, and the pivot below the knee goes with it.
  ExpectMatrixNear(knee->mat, knee->mat2, kTol, "knee world");
  EXPECT_NEAR(foot->EntityY(1), 5.0f, kTol);
  // The hip's quarter turn took the knee's offset of 2 along x onto the z axis.
  EXPECT_NEAR(foot->EntityZ(1), 2.0f, kTol);
  EXPECT_NEAR(foot->EntityX(1), 0.0f, kTol);
}

// ---- Transitions ------------------------------------------------------------------

TEST_F(BonePoseTest, TransitionBlendsFromTheKeyPoseTowardFrameFirst) {
  Mesh* m = SkeletonMesh();
  Bone* keyed = KeyedBone(m, m, 10);
  PosKey(keyed, 3, 10.0f, 0.0f, -4.0f);
  RotKey(keyed, 3, 0.0f, 90.0f, 0.0f);
  Bone* unkeyed = KeyedBone(m, m, 10);
  PosKey(unkeyed, 7, 50.0f, 0.0f, 0.0f);  // keyed, but not at frame 3
  unkeyed->n_px = -2.0f;
  unkeyed->n_qw = 1.0f;  // the rest quaternion: no turn
  for (Bone* b : {keyed, unkeyed}) {
    b->kx = 2.0f;
    b->kz = 0.0f;
    b->kqw = -1.0f;  // no turn, stored form
  }

  Animation::AnimateMesh2(m, 0.5f, 3, 10);
  EXPECT_EQ(m->anim_render, 1);
  EXPECT_FLOAT_EQ(keyed->px, 6.0f);
  EXPECT_FLOAT_EQ(keyed->pz, 2.0f);
  ExpectMatrixNear(keyed->rotmat, RotationOf(0.0f, 45.0f, 0.0f), kTol, "half turn");
  EXPECT_FLOAT_EQ(unkeyed->px, -2.0f);  // the rest pose, unblended
  // The key pose is left for the next step to blend from.
  EXPECT_FLOAT_EQ(keyed->kx, 2.0f);
  EXPECT_FLOAT_EQ(keyed->kqw, -1.0f);

  Animation::AnimateMesh2(m, 1.0f, 3, 10);  // lands on frame first
  EXPECT_FLOAT_EQ(keyed->px, 10.0f);
  EXPECT_FLOAT_EQ(keyed->pz, 4.0f);
  ExpectMatrixNear(keyed->rotmat, RotationOf(0.0f, 90.0f, 0.0f), kTol, "full turn");
  EXPECT_FLOAT_EQ(keyed->mat2.grid[3][0], 10.0f);

  // A first frame the table does not hold blends nothing in.
  Animation::AnimateMesh2(m, 1.0f, 40, 50);
  EXPECT_FLOAT_EQ(keyed->px, 0.0f);  // rest position 0
}

// ---- Poses from bone transforms -----------------------------------------------------

TEST_F(BonePoseTest, PoseFromBoneTransformsRoundTripsThroughEveryQuaternionBranch) {
  Mesh* m = SkeletonMesh();
  Bone* b = KeyedBone(m, m, 0);

  // The identity: w = 1, stored as -1.
  Animation::AnimateMesh3(m);
  EXPECT_FLOAT_EQ(b->kqw, -1.0f);
  EXPECT_FLOAT_EQ(b->kqx, 0.0f);
  EXPECT_FLOAT_EQ(b->kqy, 0.0f);
  EXPECT_FLOAT_EQ(b->kqz, 0.0f);

  // Turns by the trace branch and, at half turns (trace 0), by the branches
  // of the largest diagonal element.
  struct Case {
    const char* what;
    float w, x, y, z;  // the rotation, as a quaternion
  };
  const Case cases[] = {
      {"trace", 0.8f, 0.1f, -0.5f, 0.3f},    {"trace small", 0.2f, -0.6f, 0.7f, 0.33f},
      {"x largest", 0.0f, 0.9f, 0.3f, 0.2f}, {"y largest", 0.0f, -0.2f, 0.95f, 0.1f},
      {"z largest", 0.0f, 0.3f, -0.1f, 0.9f}, {"x near half turn", 0.004f, 0.8f, -0.5f, 0.2f},
  };
  for (const Case& c : cases) {
    const float len = std::sqrt(c.w * c.w + c.x * c.x + c.y * c.y + c.z * c.z);
    Quaternion::QuatToMat(c.w / len, c.x / len, c.y / len, c.z / len, b->rotmat);
    const Matrix set = b->rotmat;
    b->PositionEntity(1.0f, 2.0f, 3.0f);
    Animation::AnimateMesh3(m);
    Matrix back;
    Quaternion::QuatToMat(b->kqw, b->kqx, b->kqy, b->kqz, back);
    ExpectMatrixNear(back, set, 2e-4f, c.what);
    EXPECT_NEAR(b->kqw * b->kqw + b->kqx * b->kqx + b->kqy * b->kqy + b->kqz * b->kqz, 1.0f, 1e-4f) << c.what;
    EXPECT_FLOAT_EQ(b->kz, -3.0f) << c.what;
    Matrix mat2 = set;
    mat2.SetTranslate(1.0f, 2.0f, -3.0f);
    ExpectMatrixNear(b->mat2, mat2, 0.0f, c.what);
    ExpectMatrixNear(b->rotmat, set, 0.0f, c.what);  // the bone's own transform stays
  }
}

TEST_F(BonePoseTest, MeshesThatAreNotSkeletonsAreLeftAlone) {
  Mesh* still = SkeletonMesh();
  Bone* b = KeyedBone(still, still, 4);
  PosKey(b, 0, 5.0f, 0.0f, 0.0f);
  still->anim = 0;
  still->anim_render = 0;
  Pivot* pivot = Pivot::CreatePivot();
  for (Entity* e : {static_cast<Entity*>(still), static_cast<Entity*>(pivot)}) {
    Animation::AnimateMesh(e, 0.0f, 0, 4);
    Animation::AnimateMesh2(e, 1.0f, 0, 4);
    Animation::AnimateMesh3(e);
  }
  EXPECT_EQ(still->anim_render, 0);
  EXPECT_FLOAT_EQ(b->kx, 0.0f);
  EXPECT_FLOAT_EQ(b->kqw, 0.0f);
  Animation::AnimateMesh(nullptr, 0.0f, 0, 4);
}

TEST_F(BonePoseTest, NullAndFreedBonesAreSkipped) {
  Mesh* m = SkeletonMesh();
  Bone* gone = KeyedBone(m, m, 4);
  Bone* kept = KeyedBone(m, m, 4);
  PosKey(kept, 0, 3.0f, 0.0f, 0.0f);
  m->SkinMesh(1, 0, 2, 1.0f);
  gone->FreeEntity();  // kept is now bone number 1; number 2 names nothing
  m->bones.push_back(nullptr);
  Animation::AnimateMesh(m, 0.0f, 0, 4);
  Animation::AnimateMesh2(m, 1.0f, 0, 4);
  Animation::AnimateMesh3(m);
  EXPECT_FLOAT_EQ(kept->kx, 3.0f);
}

// ---- The world update -------------------------------------------------------------

TEST_F(BonePoseTest, TheWorldUpdatePosesSkeletonsThroughTheEngineEntries) {
  Mesh* m = SkeletonMesh();
  Bone* b = m->CreateBone(m);
  m->SkinMesh(1, 1, 1, 1.0f);  // vertex 1 (1, 0, 0) follows the bone
  m->AddAnimSeq(10);           // the key tables grow to frames 0..10
  m->SetAnimKey(0.0f, 1, 1, 0);
  b->PositionEntity(4.0f, 0.0f, 0.0f);
  m->SetAnimKey(10.0f, 1, 1, 0);
  b->PositionEntity(0.0f, 0.0f, 0.0f);

  m->Animate(1, 2.5f, 0, 0);
  Global::UpdateWorld(1.0f);  // poses frame 0, then advances
  Global::UpdateWorld(1.0f);  // poses frame 2.5
  EXPECT_FLOAT_EQ(b->px, 1.0f);
  const Surface* shown = m->anim_surf_list.front();
  EXPECT_NEAR(shown->vert_coords[3], 2.0f, kTol);
  EXPECT_NEAR(shown->vert_coords[0], 0.0f, kTol);  // vertex 0 has no bone

  // Mode 4: the application turns the bone and the skin follows.
  m->Animate(4, 1.0f, 0, 0);
  b->PositionEntity(0.0f, 3.0f, 0.0f);
  Global::UpdateWorld(1.0f);
  EXPECT_FLOAT_EQ(b->ky, 3.0f);
  EXPECT_NEAR(shown->vert_coords[4], 3.0f, kTol);

  // Setting the time poses at once.
  m->SetAnimTime(5.0f, 0);
  EXPECT_FLOAT_EQ(b->px, 2.0f);
  EXPECT_NEAR(shown->vert_coords[3], 3.0f, kTol);
}

TEST_F(BonePoseTest, ACopiedBoneIsShownAndPosesWithItsOwnKeys) {
  Mesh* m = SkeletonMesh();
  Bone* b = KeyedBone(m, m, 2);
  PosKey(b, 0, 1.0f, 0.0f, 0.0f);
  b->HideEntity();
  Mesh* copy = m->CopyMesh();
  ASSERT_EQ(copy->bones.size(), 1u);
  Bone* cb = copy->bones[0];
  EXPECT_EQ(cb->Hidden(), 0);
  cb->keys->px[0] = 8.0f;
  Animation::AnimateMesh(m, 0.0f, 0, 2);
  Animation::AnimateMesh(copy, 0.0f, 0, 2);
  EXPECT_FLOAT_EQ(b->kx, 1.0f);
  EXPECT_FLOAT_EQ(cb->kx, 8.0f);
}

}  // namespace
