// Matrices, vectors, quaternions, degree trigonometry and the temporary pools.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/geometry/pools.h"

namespace {

// Default absolute tolerance for single-precision results that come out of rotations and
// inversions, where exact equality cannot be expected.
constexpr float kTol = 1e-5f;

// A bare triple for expected values, so that checks do not go through the Vector class under test.
struct P3 {
  float x, y, z;
};

// p x M for the row vector (x, y, z, w): written out independently of Matrix.
P3 Apply(const P3& p, const Matrix& m, float w = 1.0f) {
  // The product is written out by hand: column j of the matrix gives component j, and row 3 scaled
  // by w adds the translation, so w 1 moves a point and w 0 turns a direction only. Column 3 is
  // never read, so no projective divide takes place.
  P3 r;
  r.x = p.x * m.grid[0][0] + p.y * m.grid[1][0] + p.z * m.grid[2][0] + w * m.grid[3][0];
  r.y = p.x * m.grid[0][1] + p.y * m.grid[1][1] + p.z * m.grid[2][1] + w * m.grid[3][1];
  r.z = p.x * m.grid[0][2] + p.y * m.grid[1][2] + p.z * m.grid[2][2] + w * m.grid[3][2];
  return r;
}

// Compares the three components one by one, so a failure names the component that is off.
void ExpectP3Near(const P3& got, const P3& want, float tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Checks all sixteen elements; a tolerance of 0 makes it an exact comparison, as the copy checks
// need.
void ExpectMatrixNear(const Matrix& got, const Matrix& want, float tol = kTol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got.grid[i][j], want.grid[i][j], tol) << "element [" << i << "][" << j << "]";
}

// Only the upper-left 3x3 block, the rotation and scale part, is compared; row 3 and column 3 are
// left out.
void Expect3x3Near(const Matrix& got, const Matrix& want, float tol = kTol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(got.grid[i][j], want.grid[i][j], tol) << "element [" << i << "][" << j << "]";
}

// Starts from the identity a default Matrix holds and applies Rotate with pitch, yaw and roll in
// degrees.
Matrix Rotated(float pitch, float yaw, float roll) {
  Matrix m;
  m.Rotate(pitch, yaw, roll);
  return m;
}

// A general matrix: rotation, non-uniform scale, translation.
Matrix General() {
  // Rotation, then scale, then translation: Scale multiplies the axis rows only and SetTranslate
  // writes row 3, so the result has a non-uniform scale and is not rigid, which is why the
  // inversion test gives it to GetInverse2 and not GetInverse.
  Matrix m;
  m.Rotate(20.0f, -35.0f, 50.0f);
  m.Scale(2.0f, 0.5f, 3.0f);
  m.SetTranslate(4.0f, -5.0f, 6.0f);
  return m;
}

}  // namespace

// The degree functions are checked in double precision at the axis angles, with a full turn and a
// negative angle.
TEST(DegreeTrig, ForwardFunctionsAtTheQuadrants) {
  struct Case {
    double a, cos, sin;
  };
  // For -150 degrees, cos is -sqrt(3)/2 and sin is -0.5, a point in the third quadrant off the
  // axes.
  const Case cases[] = {{0, 1, 0},   {90, 0, 1},    {180, -1, 0}, {270, 0, -1},
                        {360, 1, 0}, {-90, 0, -1},  {60, 0.5, std::sqrt(3.0) / 2},
                        {-150, -std::sqrt(3.0) / 2, -0.5}};
  for (const Case& c : cases) {
    EXPECT_NEAR(cosdeg(c.a), c.cos, 1e-12) << c.a;
    EXPECT_NEAR(sindeg(c.a), c.sin, 1e-12) << c.a;
  }
  EXPECT_NEAR(tandeg(45), 1.0, 1e-12);
  EXPECT_NEAR(tandeg(135), -1.0, 1e-12);
  EXPECT_NEAR(tandeg(-45), -1.0, 1e-12);
}

// Results are in degrees: acos from 0 to 180, asin from -90 to 90, and atan2 with y first and x
// second, from -180 to 180.
TEST(DegreeTrig, InverseFunctionsCoverTheirRanges) {
  struct Case {
    const char* what;
    double got, want;
  };
  // atan2deg(1, -1) is y 1 and x -1, the second quadrant, hence 135; atan2deg(0, -1) lands on the
  // negative x axis and gives 180, not -180.
  const Case cases[] = {
      {"acos 1", acosdeg(1), 0},         {"acos 0", acosdeg(0), 90},
      {"acos -1", acosdeg(-1), 180},     {"acos 0.5", acosdeg(0.5), 60},
      {"asin 1", asindeg(1), 90},        {"asin -1", asindeg(-1), -90},
      {"asin -0.5", asindeg(-0.5), -30}, {"atan 1", atandeg(1), 45},
      {"atan -1", atandeg(-1), -45},     {"atan2 Q1", atan2deg(1, 1), 45},
      {"atan2 Q2", atan2deg(1, -1), 135}, {"atan2 Q3", atan2deg(-1, -1), -135},
      {"atan2 Q4", atan2deg(-1, 1), -45}, {"atan2 -x axis", atan2deg(0, -1), 180},
      {"atan2 +y axis", atan2deg(1, 0), 90},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
  // Arguments outside [-1, 1] are not clamped, so the answer is not-a-number.
  EXPECT_TRUE(std::isnan(acosdeg(1.5)));
  EXPECT_TRUE(std::isnan(asindeg(-2)));
}

// A new Matrix is the identity and a new Vector is zero.
TEST(MatrixValues, NewObjectsStartAtTheirDefaults) {
  Matrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.grid[i][j], i == j ? 1.0f : 0.0f);
  Vector v;
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  Quaternion q;  // all zero: not the identity rotation
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_EQ(q.w, 0.0f);
}

// Matrices act on row vectors from the right, and each row is the image of one axis.
TEST(MatrixOps, PointsAreRowVectorsOnTheLeft) {
  // Yaw 90 turns x onto -z; a translation is carried by row 3.
  Matrix m = Rotated(0, 90, 0);
  // Row 0 is where x goes and row 2 where z goes: yaw 90 sends x to (0, 0, -1) and z to (1, 0, 0).
  ExpectP3Near({m.grid[0][0], m.grid[0][1], m.grid[0][2]}, {0, 0, -1});
  ExpectP3Near({m.grid[2][0], m.grid[2][1], m.grid[2][2]}, {1, 0, 0});
  m.SetTranslate(10, 20, 30);
  // (1, 0, 0) turns to (0, 0, -1), and the translation row adds (10, 20, 30), giving (10, 20, 29).
  ExpectP3Near(Apply({1, 0, 0}, m), {10, 20, 29});
  EXPECT_EQ(m.grid[3][3], 1.0f);

  // Translate moves along the matrix's own axes: local z is now world x.
  m.Translate(0, 0, 5);
  // Five along local z is five along world x, so row 3 goes from (10, 20, 30) to (15, 20, 30).
  ExpectP3Near({m.grid[3][0], m.grid[3][1], m.grid[3][2]}, {15, 20, 30});

  // Scale multiplies the axis rows only.
  Matrix s;
  // The scale is applied after the translation is set, yet (1, 1, 1) scales to (2, 3, 4) and gains
  // an unscaled (1, 1, 1), giving (3, 4, 5), so row 3 is left out of Scale.
  s.SetTranslate(1, 1, 1);
  s.Scale(2, 3, 4);
  ExpectP3Near(Apply({1, 1, 1}, s), {3, 4, 5});
}

// Multiply puts its argument before the matrix and Multiply2 puts it after, in row-vector order.
TEST(MatrixOps, MultiplyPutsOtherFirstAndMultiply2PutsItLast) {
  Matrix rot = Rotated(0, 90, 0);
  Matrix move;
  move.SetTranslate(1, 2, 3);
  const P3 p{1, 0, 0};

  Matrix a = rot;
  a.Multiply(move);  // a := move x rot: move first
  // p = (1, 0, 0) moves to (2, 2, 3), then the yaw turns it to (3, 2, -2).
  ExpectP3Near(Apply(p, a), Apply(Apply(p, move), rot));

  Matrix b = rot;
  b.Multiply2(move);  // b := rot x move: rotate first
  // Rotating first gives (0, 0, -1), then the move gives (1, 2, 2). The translation rows are (3,
  // 2, -1) against (1, 2, 3), so the sum checked below is 2 + 4 = 6.
  ExpectP3Near(Apply(p, b), Apply(Apply(p, rot), move));

  // The two orders really differ here.
  EXPECT_GT(std::fabs(a.grid[3][0] - b.grid[3][0]) + std::fabs(a.grid[3][2] - b.grid[3][2]), 1.0f);
}

TEST(MatrixOps, TimesItsInverseIsTheIdentity) {
  // GetInverse: rigid matrices.
  Matrix rigid = Rotated(33, -71, 12);
  rigid.SetTranslate(3, -4, 5);
  Matrix inv;
  inv.grid[0][3] = 7.0f;  // overwritten: column 3 is set to (0, 0, 0, 1)
  // GetInverse writes the inverse into its argument; for a rotation plus translation both product
  // orders must come back to the identity.
  rigid.GetInverse(inv);
  Matrix prod = rigid;
  prod.Multiply2(inv);
  ExpectMatrixNear(prod, Matrix());
  prod = rigid;
  prod.Multiply(inv);
  ExpectMatrixNear(prod, Matrix());

  // GetInverse2: any invertible 3x3; the other seven elements of out stay.
  const Matrix general = General();
  // Translation and one column-3 element are preset so that the test can see which elements
  // GetInverse2 leaves alone.
  Matrix inv2;
  inv2.SetTranslate(7, 8, 9);
  inv2.grid[1][3] = 0.25f;
  // Only the 3x3 block is written: row 3 and column 3 of the output keep 7, 9 and 0.25 as they
  // were.
  general.GetInverse2(inv2);
  EXPECT_EQ(inv2.grid[3][0], 7.0f);
  EXPECT_EQ(inv2.grid[3][2], 9.0f);
  EXPECT_EQ(inv2.grid[1][3], 0.25f);
  // The 3x3 product is done by hand, because the output's row 3 still holds the preset translation
  // and a full Matrix product would mix it in.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += general.grid[i][k] * inv2.grid[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, kTol) << i << "," << j;
    }
}

// Each case runs once with separate target and input and once with one matrix as both. Any
// operation that reads input after it has begun writing target would give a different result.
TEST(MatrixOps, EveryOperationAcceptsItsOwnMatrixAsInput) {
  // Each operation run with target and input the same matrix must give what
  // it gives with an equal but separate input.
  struct Case {
    const char* name;
    std::function<void(Matrix& target, const Matrix& input)> op;
  };
  // For the two inverses the input is the object called on and the target is the output, so the
  // "same" run inverts in place.
  const Case cases[] = {
      {"Multiply", [](Matrix& t, const Matrix& in) { t.Multiply(in); }},
      {"Multiply2", [](Matrix& t, const Matrix& in) { t.Multiply2(in); }},
      {"Overwrite", [](Matrix& t, const Matrix& in) { t.Overwrite(in); }},
      {"GetInverse", [](Matrix& t, const Matrix& in) { in.GetInverse(t); }},
      {"GetInverse2", [](Matrix& t, const Matrix& in) { in.GetInverse2(t); }},
      {"InterpolateMatrix", [](Matrix& t, const Matrix& in) { Matrix::InterpolateMatrix(t, in, 0.3f); }},
  };
  for (const Case& c : cases) {
    // General() is deterministic, so separate, input and same all start equal; EXPECT_FLOAT_EQ
    // then allows only a few units of rounding.
    Matrix separate = General();
    const Matrix input = General();
    c.op(separate, input);
    Matrix same = General();
    c.op(same, same);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(same.grid[i][j], separate.grid[i][j]) << c.name << " [" << i << "][" << j << "]";
  }
}

TEST(MatrixOps, TransposeCopyAndOverwrite) {
  const Matrix g = General();
  Matrix t = g;
  // Transpose swaps all sixteen elements, so the translation row turns into column 3.
  t.Transpose();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t.grid[i][j], g.grid[j][i]);

  // Copy answers a new heap Matrix owned by the caller, which the unique_ptr releases.
  std::unique_ptr<Matrix> copy(g.Copy());
  ExpectMatrixNear(*copy, g, 0.0f);
  Matrix o;
  o.Overwrite(g);
  ExpectMatrixNear(o, g, 0.0f);
}

// TransformVec takes and answers the public form, whose z has the opposite sign to the stored one,
// and applies row 3 only when bit 0 of the flag is set.
TEST(MatrixOps, TransformVecTakesThePublicForm) {
  struct Case {
    const char* what;
    Matrix m;
    int flag;
    P3 in, want;
  };
  Matrix along_z;
  along_z.SetTranslate(0, 0, 10);
  Matrix yaw = Rotated(0, 90, 0);
  yaw.SetTranslate(1, 2, 3);
  Matrix projective;  // column 3 sums to 2: results halve
  projective.grid[3][3] = 2.0f;
  // Stored translation case: public (0, 0, 5) is stored z -5, plus 10 is 5, and public again -5.
  // Without translation, -5 stays -5 and comes back as 5. Flag 2 has bit 0 clear, so it acts like
  // 0. Yaw case: stored (1, 0, 0) turns to (0, 0, -1), plus (1, 2, 3) is (1, 2, 2), public (1, 2,
  // -2). Projective case: w is 0 + 0 + 0 + 2, so (2, 4, -6) halves to (1, 2, -3), public (1, 2,
  // 3).
  const Case cases[] = {
      {"identity", Matrix(), 1, {1, 2, 3}, {1, 2, 3}},
      {"stored z translation", along_z, 1, {0, 0, 5}, {0, 0, -5}},
      {"flag 0 leaves translation out", along_z, 0, {0, 0, 5}, {0, 0, 5}},
      {"only bit 0 of the flag counts", along_z, 2, {0, 0, 5}, {0, 0, 5}},
      {"rotation and translation", yaw, 1, {1, 0, 0}, {1, 2, -2}},
      {"divided by column 3's sum", projective, 1, {2, 4, 6}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    float x = c.in.x, y = c.in.y, z = c.in.z;
    // The copies x, y, z are changed in place, so c.in keeps the input for the trace.
    c.m.TransformVec(x, y, z, c.flag);
    SCOPED_TRACE(c.what);
    ExpectP3Near({x, y, z}, c.want);
  }
}

TEST(MatrixOps, EulerAnglesRoundTripThroughRotate) {
  // The yaws go past 90, up to 179, while every pitch stays strictly between -90 and 90. GetPitch,
  // GetYaw and GetRoll must give back the angles that built the matrix.
  const P3 angles[] = {{0, 90, 0}, {30, 0, 0}, {0, 0, 30}, {-45, 120, -170}, {80, -10, 95}, {10, 179, 5}};
  for (const P3& a : angles) {
    const Matrix m = Rotated(a.x, a.y, a.z);
    EXPECT_NEAR(m.GetPitch(), a.x, 1e-3) << a.x << " " << a.y << " " << a.z;
    EXPECT_NEAR(m.GetYaw(), a.y, 1e-3) << a.x << " " << a.y << " " << a.z;
    EXPECT_NEAR(m.GetRoll(), a.z, 1e-3) << a.x << " " << a.y << " " << a.z;
  }
}

// Quaternion_FromAngleAxis takes degrees and an axis and writes x, y, z, w. The matrix
// FromQuaternion builds must equal the matching single-axis Rotate.
TEST(Quaternions, AngleAxisMatchesTheSingleRotations) {
  struct Case {
    const char* what;
    float angle, ax, ay, az;
    Matrix want;
  };
  const Case cases[] = {
      {"yaw about y", 90, 0, 1, 0, Rotated(0, 90, 0)},
      {"pitch about x", 30, 1, 0, 0, Rotated(30, 0, 0)},
      {"roll about z", -70, 0, 0, 1, Rotated(0, 0, -70)},
  };
  for (const Case& c : cases) {
    float x, y, z, w;
    Matrix::Quaternion_FromAngleAxis(c.angle, c.ax, c.ay, c.az, x, y, z, w);
    Matrix m;
    m.SetTranslate(5, 5, 5);  // FromQuaternion clears it
    m.FromQuaternion(x, y, z, w);
    SCOPED_TRACE(c.what);
    ExpectMatrixNear(m, c.want);
  }
  // The axis is not normalised.
  float x, y, z, w;
  // 180 degrees about (0, 2, 0) gives y = 2 * sin 90 = 2 and w = cos 90 = 0, so the axis length
  // carries straight into the vector part.
  Matrix::Quaternion_FromAngleAxis(180, 0, 2, 0, x, y, z, w);
  EXPECT_NEAR(y, 2.0f, kTol);
  EXPECT_NEAR(w, 0.0f, kTol);
}

TEST(Quaternions, ProductComposesRotationsLikeTheMatrices) {
  // Rotate(p, y, r) = Rz(r) x Rx(p) x Ry(y) = matrix of qy qx qz.
  const P3 angles[] = {{25, 40, -60}, {-80, 170, 10}};
  for (const P3& a : angles) {
    float px, py, pz, pw, yx, yy, yz, yw, rx, ry, rz, rw;
    Matrix::Quaternion_FromAngleAxis(a.x, 1, 0, 0, px, py, pz, pw);
    Matrix::Quaternion_FromAngleAxis(a.y, 0, 1, 0, yx, yy, yz, yw);
    Matrix::Quaternion_FromAngleAxis(a.z, 0, 0, 1, rx, ry, rz, rw);
    float x, y, z, w;
    // Arguments are the first quaternion, then the second, then the output: first qy qx, then that
    // product times qz.
    Matrix::Quaternion_MultiplyQuat(yx, yy, yz, yw, px, py, pz, pw, x, y, z, w);
    // The output variables are also the first input here, so the product must read all of its
    // inputs before it writes.
    Matrix::Quaternion_MultiplyQuat(x, y, z, w, rx, ry, rz, rw, x, y, z, w);
    Matrix m;
    m.FromQuaternion(x, y, z, w);
    ExpectMatrixNear(m, Rotated(a.x, a.y, a.z));
  }
}

TEST(Quaternions, MatrixToQuaternionAndBackInEveryBranch) {
  float x, y, z, w;
  // The identity matrix reads as the identity quaternion, with w 1 and the vector part exactly
  // zero.
  Matrix().ToQuat(x, y, z, w);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  EXPECT_EQ(w, 1.0f);

  // Half turns reach the x, y and z branches (trace + 1 is 0 there).
  const P3 angles[] = {{0, 0, 0}, {40, -75, 130}, {180, 0, 0}, {0, 180, 0}, {0, 0, 180}, {90, 180, 0}};
  for (const P3& a : angles) {
    const Matrix m = Rotated(a.x, a.y, a.z);
    m.ToQuat(x, y, z, w);
    // Each quaternion that ToQuat answers must have unit length, and FromQuaternion must rebuild
    // the matrix from it.
    EXPECT_NEAR(x * x + y * y + z * z + w * w, 1.0f, 1e-4) << a.x << " " << a.y << " " << a.z;
    Matrix back;
    back.FromQuaternion(x, y, z, w);
    SCOPED_TRACE(std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.z));
    ExpectMatrixNear(back, m, 1e-4f);
  }
}

TEST(Quaternions, QuatToMatIsTheTransposeAndKeepsTheTranslation) {
  Matrix m;
  m.SetTranslate(1, 2, 3);
  m.grid[0][3] = 0.5f;
  // Arguments run w, x, y, z, unlike FromQuaternion's x, y, z, w; w 1 gives the identity block,
  // and row 3 and grid[0][3] keep their values.
  Quaternion::QuatToMat(1, 0, 0, 0, m);
  Expect3x3Near(m, Matrix(), 0.0f);
  EXPECT_EQ(m.grid[3][0], 1.0f);
  EXPECT_EQ(m.grid[3][2], 3.0f);
  EXPECT_EQ(m.grid[0][3], 0.5f);

  float x, y, z, w;
  // (0.6, 0, 0.8) is already a unit axis.
  Matrix::Quaternion_FromAngleAxis(50, 0.6f, 0.0f, 0.8f, x, y, z, w);
  Matrix from;
  from.FromQuaternion(x, y, z, w);
  from.Transpose();
  Matrix to;
  to.grid[3][3] = 9.0f;
  // to.grid[3][3] starts at 9, but the full 4x4 comparison expects from's 1 there, so the test
  // expects QuatToMat to write that element.
  Quaternion::QuatToMat(w, x, y, z, to);
  ExpectMatrixNear(to, from);

  // Rounding noise of right angles is flushed to exact zeros.
  Matrix::Quaternion_FromAngleAxis(90, 0, 1, 0, x, y, z, w);
  // A quarter turn about y has cos 90 terms that come out near, but not at, zero; the exact checks
  // expect them flushed to 0.
  Quaternion::QuatToMat(w, x, y, z, to);
  EXPECT_EQ(to.grid[0][0], 0.0f);
  EXPECT_EQ(to.grid[2][2], 0.0f);
  EXPECT_EQ(to.grid[0][1], 0.0f);
}

TEST(Quaternions, QuatToEulerReadsTheQuatToMatMatrix) {
  // Quaternion -> matrix -> Euler: QuatToEuler answers the pitch (sign
  // reversed), yaw and roll that the matrix readers find in QuatToMat's matrix.
  struct Q {
    float angle, ax, ay, az;
  };
  const Q quats[] = {{30, 0, 1, 0}, {-50, 1, 0, 0}, {75, 0, 0, 1}, {120, 0.48f, 0.6f, 0.64f}, {200, -0.6f, 0, 0.8f}};
  for (const Q& q : quats) {
    float x, y, z, w;
    Matrix::Quaternion_FromAngleAxis(q.angle, q.ax, q.ay, q.az, x, y, z, w);
    Matrix m;
    // Both readings come from one quaternion: the matrix that QuatToMat builds, and QuatToEuler's
    // direct answer.
    Quaternion::QuatToMat(w, x, y, z, m);
    float pitch, yaw, roll;
    Quaternion::QuatToEuler(w, x, y, z, pitch, yaw, roll);
    EXPECT_NEAR(pitch, -m.GetPitch(), 1e-3) << q.angle;
    EXPECT_NEAR(yaw, m.GetYaw(), 1e-3) << q.angle;
    EXPECT_NEAR(roll, m.GetRoll(), 1e-3) << q.angle;
  }
  float pitch, yaw, roll;
  // w = cos 15 and y = sin 15 is a 30 degree turn about y. QuatToMat's matrix is the transpose,
  // which reads as yaw -30, and QuatToEuler agrees.
  Quaternion::QuatToEuler(static_cast<float>(cosdeg(15)), 0, static_cast<float>(sindeg(15)), 0, pitch, yaw, roll);
  EXPECT_NEAR(pitch, 0, 1e-4);
  EXPECT_NEAR(yaw, -30, 1e-4);
  EXPECT_NEAR(roll, 0, 1e-4);
}

// Slerp takes the first quaternion, the second, the output and t; here the first is always the
// identity.
TEST(Quaternions, SlerpFollowsTheShorterArc) {
  float yx, yy, yz, yw, hx, hy, hz, hw;
  Matrix::Quaternion_FromAngleAxis(90, 0, 1, 0, yx, yy, yz, yw);
  Matrix::Quaternion_FromAngleAxis(45, 0, 1, 0, hx, hy, hz, hw);
  struct Case {
    const char* what;
    float b[4];
    float t;
    float want[4];
  };
  // Half way from 0 to 90 about y is 45. The negated end is the same rotation, and the shorter arc
  // gives the same 45. For the near-equal ends, the linear weights give (0, 0.0005, 0, about
  // 0.99999975).
  const Case cases[] = {
      {"start", {yx, yy, yz, yw}, 0.0f, {0, 0, 0, 1}},
      {"end", {yx, yy, yz, yw}, 1.0f, {yx, yy, yz, yw}},
      {"half way", {yx, yy, yz, yw}, 0.5f, {hx, hy, hz, hw}},
      {"negated end is the same turn", {-yx, -yy, -yz, -yw}, 0.5f, {hx, hy, hz, hw}},
      {"nearly equal ends use the linear weights", {0, 0.001f, 0, 0.9999995f}, 0.5f, {0, 0.0005f, 0, 1}},
  };
  for (const Case& c : cases) {
    float o[4];
    Quaternion::Slerp(0, 0, 0, 1, c.b[0], c.b[1], c.b[2], c.b[3], o[0], o[1], o[2], o[3], c.t);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(o[i], c.want[i], 1e-4) << c.what << " component " << i;
  }
  // Components all within 0.001: the first quaternion comes back unchanged.
  for (float t : {0.0f, 0.5f, 1.0f, 3.0f}) {
    float o[4];
    Quaternion::Slerp(0.1f, 0.2f, 0.3f, 0.9f, 0.1005f, 0.2f, 0.2995f, 0.9f, o[0], o[1], o[2], o[3], t);
    EXPECT_EQ(o[0], 0.1f);
    EXPECT_EQ(o[1], 0.2f);
    EXPECT_EQ(o[2], 0.3f);
    EXPECT_EQ(o[3], 0.9f);
  }
}

TEST(InterpolateMatrix, TakesAFractionOfTheRotation) {
  // The translation set on m and on out is not carried: each expected matrix has a zero
  // translation row.
  Matrix m = Rotated(0, 90, 0);
  m.SetTranslate(4, 5, 6);
  struct Case {
    float t;
    Matrix want;
  };
  // t scales the rotation angle: 0 gives the identity, 0.5 gives half the yaw, and -1 gives the
  // reverse turn.
  const Case cases[] = {{1.0f, Rotated(0, 90, 0)}, {0.0f, Matrix()}, {0.5f, Rotated(0, 45, 0)}, {-1.0f, Rotated(0, -90, 0)}};
  for (const Case& c : cases) {
    Matrix out;
    out.SetTranslate(1, 1, 1);
    Matrix::InterpolateMatrix(out, m, c.t);
    SCOPED_TRACE("t = " + std::to_string(c.t));
    ExpectMatrixNear(out, c.want);  // translation row zero
  }

  Matrix tilted = Rotated(30, -60, 45);
  Matrix third;
  Matrix::InterpolateMatrix(third, tilted, 1.0f / 3.0f);
  // A third of the rotation, applied three times about the same axis, must add back up to the
  // whole tilted rotation.
  Matrix thrice = third;
  thrice.Multiply(third);
  thrice.Multiply(third);
  ExpectMatrixNear(thrice, tilted, 1e-4f);
}

TEST(InterpolateMatrix, HalfTurnIsCopiedWhole) {
  Matrix half;  // y half turn, built exactly, so the quaternion's w is exactly 0
  half.grid[0][0] = -1.0f;
  half.grid[2][2] = -1.0f;
  half.SetTranslate(7, 8, 9);
  Matrix out;
  Matrix::InterpolateMatrix(out, half, 0.25f);
  // The half turn is copied exactly, with its translation, unlike the fractional cases above that
  // drop it.
  ExpectMatrixNear(out, half, 0.0f);
}

TEST(InterpolateMatrix, ScaledMatricesStayFinite) {
  // A scale pushes the quaternion's w above 1; it is pulled back under 1
  // before its arc cosine is taken, so no not-a-number comes out.
  Matrix scaled = Rotated(0, 60, 0);
  scaled.Scale(2, 2, 2);
  Matrix out;
  Matrix::InterpolateMatrix(out, scaled, 1.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(out.grid[i][j])) << i << "," << j;

  // A uniform scale has no rotation in it, and the expected result at t 0.5 is the identity.
  Matrix uniform;
  uniform.Scale(3, 3, 3);
  Matrix::InterpolateMatrix(out, uniform, 0.5f);
  ExpectMatrixNear(out, Matrix());
}

// FromToRotation builds the rotation that takes unit vector a to unit vector b. The opposite
// cases, one per axis, one oblique and one with y largest, need a turn about some perpendicular
// axis.
TEST(MatrixOps, FromToRotationTurnsAIntoB) {
  auto unit = [](float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    return P3{x / l, y / l, z / l};
  };
  struct Case {
    const char* what;
    P3 a, b;
  };
  const Case cases[] = {
      {"x to y", {1, 0, 0}, {0, 1, 0}},
      {"general", unit(1, 2, 3), unit(-2, 0.5f, 1)},
      {"opposite x", {1, 0, 0}, {-1, 0, 0}},
      {"opposite y", {0, 1, 0}, {0, -1, 0}},
      {"opposite z", {0, 0, 1}, {0, 0, -1}},
      {"opposite oblique", {0.6f, 0.8f, 0}, {-0.6f, -0.8f, 0}},
      {"opposite, y largest", {0.36f, 0.8f, 0.48f}, {-0.36f, -0.8f, -0.48f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m;
    // The preset translation and grid[0][3] must be reset by FromToRotation to a plain affine
    // frame.
    m.SetTranslate(3, 3, 3);
    m.grid[0][3] = 2.0f;
    m.FromToRotation(c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z);
    // w 0 turns a as a direction, so the translation row plays no part.
    ExpectP3Near(Apply(c.a, m, 0.0f), c.b, 1e-4f);
    // A proper rotation: M x M^T = I, and a clean affine frame around it.
    Matrix t = m;
    t.Transpose();
    Matrix prod = m;
    prod.Multiply2(t);
    ExpectMatrixNear(prod, Matrix(), 1e-4f);
    EXPECT_EQ(m.grid[3][0], 0.0f);
    EXPECT_EQ(m.grid[0][3], 0.0f);
    EXPECT_EQ(m.grid[3][3], 1.0f);
  }
  // Equal vectors give the identity.
  Matrix same;
  same.FromToRotation(0, 0, 1, 0, 0, 1);
  ExpectMatrixNear(same, Matrix());
}

TEST(VectorOps, ArithmeticAndNewObjects) {
  // The methods that answer vectors make new heap objects, owned here by unique_ptr. Cross of (1,
  // 2, 3) and (4, -5, 6) is (2*6 + 3*5, 3*4 - 1*6, -5 - 2*4) = (27, 6, -13). Divide2 divides
  // component by component, b over a.
  const Vector a(1, 2, 3), b(4, -5, 6);
  struct Case {
    const char* what;
    std::unique_ptr<Vector> got;
    P3 want;
  };
  Case cases[] = {
      {"Copy", std::unique_ptr<Vector>(a.Copy()), {1, 2, 3}},
      {"Negate", std::unique_ptr<Vector>(a.Negate()), {-1, -2, -3}},
      {"Add", std::unique_ptr<Vector>(a.Add(b)), {5, -3, 9}},
      {"Subtract", std::unique_ptr<Vector>(a.Subtract(b)), {-3, 7, -3}},
      {"Multiply", std::unique_ptr<Vector>(a.Multiply(2)), {2, 4, 6}},
      {"Multiply2", std::unique_ptr<Vector>(a.Multiply2(b)), {4, -10, 18}},
      {"Divide", std::unique_ptr<Vector>(a.Divide(4)), {0.25f, 0.5f, 0.75f}},
      {"Divide2", std::unique_ptr<Vector>(b.Divide2(a)), {4, -2.5f, 2}},
      {"Cross", std::unique_ptr<Vector>(a.Cross(b)), {27, 6, -13}},
      {"Normalized", std::unique_ptr<Vector>(Vector(3, 0, 4).Normalized()), {0.6f, 0, 0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectP3Near({c.got->x, c.got->y, c.got->z}, c.want);
  }
  // The dot product is 4 - 10 + 18 = 12, the length is sqrt(4 + 9 + 36) = 7, and the distance is
  // the length of (0, 3, 4), 5.
  EXPECT_FLOAT_EQ(a.Dot(b), 12.0f);
  EXPECT_FLOAT_EQ(Vector(2, 3, 6).Length(), 7.0f);
  EXPECT_FLOAT_EQ(a.Distance(Vector(1, 5, 7)), 5.0f);
  EXPECT_EQ(a.x, 1.0f);  // the operations that answer new vectors leave a alone

  // Normalize and Clear change the vector in place.
  Vector n(0, -5, 0);
  n.Normalize();
  ExpectP3Near({n.x, n.y, n.z}, {0, -1, 0});
  n.Clear();
  ExpectP3Near({n.x, n.y, n.z}, {0, 0, 0}, 0.0f);
  // No guard: a zero divisor gives the floating-point answer.
  std::unique_ptr<Vector> inf(a.Divide(0));
  EXPECT_TRUE(std::isinf(inf->x));
}

TEST(TemporaryPools, StartAsIdentities) {
  // Every slot of both pools starts as an identity rotation, with a zero vector in the transforms.
  for (unsigned i = 0; i < kTmpPoolSize; ++i) {
    const Matrix3& m = tmp_mat3_pool[i];
    EXPECT_EQ(m.i.x + m.j.y + m.k.z, 3.0f);
    EXPECT_EQ(m.i.y + m.i.z + m.j.x + m.j.z + m.k.x + m.k.y, 0.0f);
    const Transform& t = tmp_tform_pool[i];
    EXPECT_EQ(t.m.i.x + t.m.j.y + t.m.k.z, 3.0f);
    EXPECT_EQ(t.m.i.y + t.m.k.x, 0.0f);
    EXPECT_EQ(t.v.x, 0.0f);
    EXPECT_EQ(t.v.y, 0.0f);
    EXPECT_EQ(t.v.z, 0.0f);
  }
  // The sizes show the layouts carry no padding: three axes of three floats, plus a three-float
  // vector for Transform.
  static_assert(sizeof(Matrix3) == 9 * sizeof(float));
  static_assert(sizeof(Transform) == 12 * sizeof(float));
}

TEST(TemporaryPools, HandOutInTurnAndWrapRound) {
  struct Pool {
    const char* name;
    unsigned int* counter;
    std::function<const void*()> take;
    std::function<const void*(unsigned)> slot;
  };
  const Pool pools[] = {
      {"mat3", &tmp_mat3_next, [] { return static_cast<const void*>(&TakeTmpMat3()); },
       [](unsigned i) { return static_cast<const void*>(&tmp_mat3_pool[i]); }},
      {"tform", &tmp_tform_next, [] { return static_cast<const void*>(&TakeTmpTform()); },
       [](unsigned i) { return static_cast<const void*>(&tmp_tform_pool[i]); }},
  };
  for (const Pool& p : pools) {
    SCOPED_TRACE(p.name);
    *p.counter = 0;
    std::vector<const void*> taken;
    for (int n = 0; n < 65; ++n) taken.push_back(p.take());
    // Takes walk the 64 slots in order, and the 65th is slot 0 again, so the slot is the counter
    // modulo 64.
    for (unsigned n = 0; n < 64; ++n) EXPECT_EQ(taken[n], p.slot(n)) << n;
    EXPECT_EQ(taken[64], taken[0]);  // the 65th is the first again
    // The counter counts takes and is not wrapped to the pool size.
    EXPECT_EQ(*p.counter, 65u);

    // The counter runs past its largest value without a jump in the order.
    *p.counter = UINT_MAX;
    EXPECT_EQ(p.take(), p.slot(63));
    EXPECT_EQ(*p.counter, 0u);
    EXPECT_EQ(p.take(), p.slot(0));
  }
}
