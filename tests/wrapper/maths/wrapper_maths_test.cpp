// The wrapper's maths types: vectors, matrices and quaternions bound to
// engine memory, the operations computed on the wrapper side, and the box
// and sphere helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/api/quarvel.h"
#include "wrapper/maths/box_helpers.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/maths/quaternion.h"
#include "wrapper/maths/vector.h"

namespace {

using namespace quarvel;

// Each row gives a direction and the yaw and pitch in degrees it must produce. The rows set the
// sign convention: a direction toward +x gives a yaw of -90, and a direction toward +y gives a
// pitch of -90.
TEST(WrapperVectorTest, YawAndPitchOfADirection) {
  struct Case {
    float x, y, z, yaw, pitch;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0},    {0, 1, 0, 0, -90},     {1, 0, 0, -90, 0},
      {-1, 0, 0, 90, 0},  {0, -1, 0, 0, 90},     {0, 0, -1, -180, 0},  // atan2(-0, -1)
      {1, 0, 1, -45, 0},  {0, 1, 1, 0, -45},     {0, 1e-7f, 1, 0, 0},  // within 0.0001: 0
  };
  for (const Case& c : cases) {
    // The trace prints the direction, so a failure shows which row broke.
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    EXPECT_NEAR(TVector::VectorYaw(c.x, c.y, c.z), c.yaw, 1e-4);
    EXPECT_NEAR(TVector::VectorPitch(c.x, c.y, c.z), c.pitch, 1e-4);
    // The methods: the engine's yaw, and minus the engine's pitch.
    Ref<TVector> v = TVector::Create(c.x, c.y, c.z);
    EXPECT_NEAR(v->Yaw(), c.yaw, 1e-4);
    // The method is checked to 1e-3 rather than 1e-4, so it may differ from the static helper by
    // slightly more rounding.
    EXPECT_NEAR(v->Pitch(), c.pitch, 1e-3);
  }
  // The near-zero y component must give exactly zero, not just a value close to zero.
  EXPECT_EQ(TVector::VectorPitch(0, 1e-7f, 1), 0.0f);
  // sqrt(2*2 + 3*3 + 6*6) = sqrt(49) = 7.
  EXPECT_FLOAT_EQ(TVector::Magnitude(2, 3, 6), 7.0f);
}

TEST(WrapperVectorTest, OperationsReachTheEngineAndAnswerNewWrappers) {
  Ref<TVector> a = TVector::Create(1, 2, 3);
  Ref<TVector> b = TVector::Create(4, 5, 6);
  // Looking up the engine instance gives back the same wrapper, so wrappers and engine vectors map
  // one to one.
  EXPECT_EQ(TVector::GetObject(TVector::GetInstance(a)), a);
  // The x field points straight into engine storage, and the engine numbers its components from 1.
  EXPECT_EQ(a->x, qvVectorFloatPtr(TVector::GetInstance(a), 1));

  const auto xyz = [](const Ref<TVector>& v) {
    return std::vector<float>{*v->x, *v->y, *v->z};
  };
  EXPECT_EQ(xyz(a->Add(b)), (std::vector<float>{5, 7, 9}));
  EXPECT_EQ(xyz(a->Subtract(b)), (std::vector<float>{-3, -3, -3}));
  EXPECT_EQ(xyz(a->Multiply(2)), (std::vector<float>{2, 4, 6}));
  // Multiply2 works per component: 1*4, 2*5, 3*6.
  EXPECT_EQ(xyz(a->Multiply2(b)), (std::vector<float>{4, 10, 18}));
  EXPECT_EQ(xyz(b->Divide2(b)), (std::vector<float>{1, 1, 1}));
  // (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
  EXPECT_EQ(xyz(a->Cross(b)), (std::vector<float>{-3, 6, -3}));
  EXPECT_EQ(xyz(a->Negate()), (std::vector<float>{-1, -2, -3}));
  EXPECT_FLOAT_EQ(a->Dot(b), 32.0f);
  // Each component differs by 3, so the distance is sqrt(9+9+9).
  EXPECT_FLOAT_EQ(a->Distance(b), std::sqrt(27.0f));
  Ref<TVector> copy = a->Copy();
  EXPECT_NE(copy, a);
  // A copy is a new wrapper over a new engine vector, and it is registered for lookup like the
  // original.
  EXPECT_NE(copy->instance, a->instance);
  EXPECT_EQ(TVector::GetObject(TVector::GetInstance(copy)), copy);
  *copy->x = 3;
  *copy->y = 0;
  *copy->z = 4;
  EXPECT_FLOAT_EQ(copy->Length(), 5.0f);
  // The vector (3,0,4) has length 5, so Normalized gives z = 4/5 and leaves the copy unchanged.
  // Normalize then changes it in place, giving x = 3/5.
  EXPECT_NEAR(*copy->Normalized()->z, 0.8f, 1e-6);
  copy->Normalize();
  EXPECT_NEAR(*copy->x, 0.6f, 1e-6);
  copy->Clear();
  EXPECT_EQ(xyz(copy), (std::vector<float>{0, 0, 0}));
  // A Null argument answers Null or 0 instead of reaching the engine.
  EXPECT_EQ(a->Add(nullptr), nullptr);
  EXPECT_EQ(a->Dot(nullptr), 0.0f);
  // A new vector starts at zero.
  Ref<TVector> fresh = TVector::NewVector();
  EXPECT_EQ(xyz(fresh), (std::vector<float>{0, 0, 0}));
}

// The grid is read row by row, with index 4*r + c. The translation row is r = 3, which covers
// grid[12..14].
float Element(const Ref<TMatrix>& m, int r, int c) { return m->grid[4 * r + c]; }

TEST(WrapperMatrixTest, TheWrapperSideInverseUndoesARotationWithTranslation) {
  Ref<TMatrix> m = TMatrix::NewMatrix();
  m->RotateYaw(30);
  m->SetTranslate(1, 2, 3);
  Ref<TMatrix> inv = m->Inverse();
  ASSERT_NE(inv, nullptr);
  EXPECT_NE(inv, m);
  // Multiply2 changes its receiver in place. Multiplying a copy keeps inv unchanged for the
  // comparison with GetInverse below.
  Ref<TMatrix> product = inv->Copy();
  product->Multiply2(m);  // inv x m
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(Element(product, r, c), r == c ? 1.0f : 0.0f, 1e-5);
  // The flat rigid inverse agrees, and GetInverse answers the matrix it filled.
  Ref<TMatrix> out = TMatrix::NewMatrix();
  EXPECT_EQ(m->GetInverse(out), out);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out->grid[i], inv->grid[i], 1e-5) << i;
  // A null output matrix gives null back.
  EXPECT_EQ(m->GetInverse(nullptr), nullptr);
}

TEST(WrapperMatrixTest, IdentityRowsScaleAndForwarders) {
  Ref<TMatrix> m = TMatrix::NewMatrix();
  // grid[13] is set first to show that SetIdentity rewrites all 16 entries, the translation row
  // included.
  m->grid[13] = 9;
  m->SetIdentity(1, 2, 3, 4, 5, 6, 7, 8, 9);
  // The nine arguments fill the upper 3x3 block row by row. The fourth column and the last row are
  // set as in the identity.
  const std::vector<float> want = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<float>(m->grid, m->grid + 16), want);

  m->LoadIdentity();
  m->Scale(2, 3, 4);
  // The scale is read back out of the matrix and comes as a new registered vector wrapper.
  Ref<TVector> scale = m->GetMatrixScale();
  EXPECT_FLOAT_EQ(*scale->x, 2.0f);
  EXPECT_FLOAT_EQ(*scale->y, 3.0f);
  EXPECT_FLOAT_EQ(*scale->z, 4.0f);
  EXPECT_EQ(TVector::GetObject(TVector::GetInstance(scale)), scale);

  m->LoadIdentity();
  m->Translate(1, 2, 3);
  float x = 1, y = 1, z = 1;
  // Worked through: z = 1 goes in as -1, plus the translation 3 gives 2, and it comes out as -2.
  m->TransformVec(x, y, z, 1);  // the point goes in and comes out with z negated
  EXPECT_FLOAT_EQ(x, 2.0f);
  EXPECT_FLOAT_EQ(y, 3.0f);
  EXPECT_FLOAT_EQ(z, -2.0f);
  x = y = z = 1;
  m->TransformVec(x, y, z, 0);  // a direction: no translation
  EXPECT_FLOAT_EQ(x, 1.0f);

  Ref<TMatrix> copy = m->Copy();
  EXPECT_NE(copy, m);
  EXPECT_EQ(TMatrix::GetObject(TMatrix::GetInstance(copy)), copy);
  Ref<TMatrix> other = TMatrix::NewMatrix();
  // Overwrite copies all 16 values into a matrix that already exists.
  other->Overwrite(m);
  EXPECT_EQ(std::vector<float>(other->grid, other->grid + 16),
            std::vector<float>(m->grid, m->grid + 16));
  other->LoadIdentity();
  other->RotatePitch(20);
  EXPECT_NEAR(other->GetPitch(), 20.0f, 1e-3);
  EXPECT_FLOAT_EQ(TMatrix::Magnitude(2, 3, 6), 7.0f);
  float qx, qy, qz, qw;
  // A rotation about y puts the whole unit length into qy and qw, so qy² + qw² = 1.
  TMatrix::Quaternion_FromAngleAxis(90, 0, 1, 0, qx, qy, qz, qw);
  EXPECT_NEAR(qy * qy + qw * qw, 1.0f, 1e-5);
}

// Both conversions take w first. QuatToEuler2 is checked against QuatToEuler on identity,
// single-axis and mixed rotations.
TEST(WrapperQuaternionTest, EulerAnglesThroughTheRotationMatrixMatchTheEngine) {
  struct Q {
    float w, x, y, z;
  };
  const Q cases[] = {{1, 0, 0, 0},
                     {0.9238795f, 0.3826834f, 0, 0},
                     {0.9238795f, 0, 0.3826834f, 0},
                     {0.9238795f, 0, 0, 0.3826834f},
                     {0.8f, 0.2f, -0.4f, 0.4f},
                     {0.5f, 0.5f, 0.5f, 0.5f}};
  for (const Q& q : cases) {
    SCOPED_TRACE(testing::Message() << q.w << " " << q.x << " " << q.y << " " << q.z);
    float p1, y1, r1, p2, y2, r2;
    TQuaternion::QuatToEuler2(q.w, q.x, q.y, q.z, p1, y1, r1);
    TQuaternion::QuatToEuler(q.w, q.x, q.y, q.z, p2, y2, r2);
    EXPECT_NEAR(p1, p2, 1e-3);
    EXPECT_NEAR(y1, y2, 1e-3);
    EXPECT_NEAR(r1, r2, 1e-3);
  }
  float p, y, r;
  // Only the size of the yaw is fixed, not its sign.
  TQuaternion::QuatToEuler2(0.9238795f, 0, 0.3826834f, 0, p, y, r);  // 45 degrees about y
  EXPECT_NEAR(std::fabs(y), 45.0f, 1e-3);
  EXPECT_NEAR(p, 0.0f, 1e-3);
  // No engine matrix is made per call.
  const std::size_t matrices = TMatrix::Family().size();
  for (int i = 0; i < 10; ++i) TQuaternion::QuatToEuler2(1, 0, 0, 0, p, y, r);
  EXPECT_EQ(TMatrix::Family().size(), matrices);
}

// Slerp2 takes w last, unlike the Euler and matrix conversions.
TEST(WrapperQuaternionTest, Slerp2Cases) {
  float r[4];
  // Equal within 0.001 per component: the first, and 1.
  EXPECT_EQ(TQuaternion::Slerp2(0.1f, 0.2f, 0.3f, 0.9f, 0.1005f, 0.2f, 0.3f, 0.9f, r[0], r[1],
                                r[2], r[3], 0.7f),
            1);
  EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
  // Halfway between q and -q: q, and 0.
  const float q[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  // q and -q are the same rotation. The result stays q, and the return value is 0.
  EXPECT_EQ(TQuaternion::Slerp2(q[0], q[1], q[2], q[3], -q[0], -q[1], -q[2], -q[3], r[0], r[1],
                                r[2], r[3], 0.5f),
            0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], q[i], 1e-6);
  // Halfway between the identity and 90 degrees about y: 45 degrees.
  const float s = std::sqrt(0.5f);
  // Halfway to 90 degrees is 45 degrees, so y = sin 22.5° and w = cos 22.5°.
  EXPECT_EQ(TQuaternion::Slerp2(0, 0, 0, 1, 0, s, 0, s, r[0], r[1], r[2], r[3], 0.5f), 0);
  EXPECT_NEAR(r[1], 0.3826834f, 1e-5);
  EXPECT_NEAR(r[3], 0.9238795f, 1e-5);
  // The engine's interpolation agrees, and its wrapper answers 0.
  float e[4];
  EXPECT_EQ(TQuaternion::Slerp(0, 0, 0, 1, 0, s, 0, s, e[0], e[1], e[2], e[3], 0.5f), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(e[i], r[i], 1e-5);
}

TEST(WrapperQuaternionTest, FieldsBindInStorageOrderAndTheMatrixFormFillsAMatrix) {
  Ref<TQuaternion> q = TQuaternion::NewQuaternion();
  Quaternion* engine = TQuaternion::GetInstance(q);
  // The engine stores x at 1 and w at 4. A new quaternion has w = 0, so it is not the identity.
  EXPECT_EQ(q->x, qvQuaternionFloatPtr(engine, 1));
  EXPECT_EQ(q->w, qvQuaternionFloatPtr(engine, 4));
  EXPECT_EQ(*q->w, 0.0f);
  Ref<TMatrix> m = TMatrix::NewMatrix();
  m->grid[12] = 5;
  // QuatToMat takes w first. Only the size of entry (0,2) is checked, not its sign.
  TQuaternion::QuatToMat(0.7071068f, 0, 0.7071068f, 0, m);  // 90 degrees about y
  EXPECT_NEAR(std::fabs(Element(m, 0, 2)), 1.0f, 1e-5);
  EXPECT_NEAR(Element(m, 0, 0), 0.0f, 1e-5);
  EXPECT_EQ(Element(m, 3, 0), 5.0f);  // the translation row stays
  TQuaternion::QuatToMat(1, 0, 0, 0, nullptr);  // no matrix: nothing
}

TEST(BoxHelpersTest, CornersBoundsAndOverlaps) {
  float v[6];
  // From the corners (3,-1,5) and (1,2,-5) the output is the minimum (1,-1,-5) and then the
  // maximum (3,2,5).
  SortBoxCorners(3, -1, 5, 1, 2, -5, v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{1, -1, -5, 3, 2, 5}));

  struct Tri {
    float p[9];
    std::vector<float> bounds;
  };
  // Bounds are laid out as min x, y, z and then max x, y, z. In the first row the x values 0, -3,
  // 6 give -3..6, the y values 1, 4, -7 give -7..4, and the z values give 2..8. In the second row
  // the minimum x stays at 1e6 and the maximum y at -1e6.
  const Tri tris[] = {
      {{0, 1, 2, -3, 4, 5, 6, -7, 8}, {-3, -7, 2, 6, 4, 8}},
      // Every vertex beyond the seeds on an axis: the seeds stay.
      {{2e6f, -2e6f, 0, 3e6f, -3e6f, 1, 4e6f, -4e6f, 2}, {1e6f, -4e6f, 0, 4e6f, -1e6f, 2}},
  };
  for (const Tri& t : tris) {
    TriangleBounds(t.p[0], t.p[1], t.p[2], t.p[3], t.p[4], t.p[5], t.p[6], t.p[7], t.p[8], v[0],
                   v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(std::vector<float>(v, v + 6), t.bounds);
  }

  struct Overlap {
    float b[6];
    int expected;
  };
  // Each box is tested against the unit box from 0 to 1. A gap of 0.01 on x, or a z range that
  // ends at -0.1, means no overlap.
  const Overlap boxes[] = {
      {{0.5f, 0.5f, 0.5f, 2, 2, 2}, 1},
      {{1, 1, 1, 2, 2, 2}, 1},  // touching corners count
      {{1.01f, 0, 0, 2, 1, 1}, 0},
      {{0, 0, -3, 1, 1, -0.1f}, 0},
  };
  for (const Overlap& o : boxes)
    EXPECT_EQ(BoxesOverlap(0, 0, 0, 1, 1, 1, o.b[0], o.b[1], o.b[2], o.b[3], o.b[4], o.b[5]),
              o.expected);

  struct Sphere {
    float c[3], radius;
    int expected;
  };
  // A sphere centred at z = 3 is 2 from the box's top face, so a radius of 2 touches it and 1.9
  // misses. The corner (1,1,1) is sqrt(3), about 1.732, from (2,2,2), so a radius of 1.74 overlaps
  // and 1.73 misses. A centre inside the box counts even with radius 0.
  const Sphere spheres[] = {
      {{0.5f, 0.5f, 3}, 2, 1},   {{0.5f, 0.5f, 3}, 1.9f, 0}, {{0.5f, 0.5f, 0.5f}, 0, 1},
      {{2, 2, 2}, 1.74f, 1},     {{2, 2, 2}, 1.73f, 0},      {{-1, 0.5f, 0.5f}, 1, 1},
  };
  for (const Sphere& s : spheres)
    EXPECT_EQ(SphereBoxOverlap(0, 0, 0, 1, 1, 1, s.c[0], s.c[1], s.c[2], s.radius), s.expected)
        << s.c[0] << " " << s.c[1] << " " << s.c[2] << " r " << s.radius;
}

}  // namespace
