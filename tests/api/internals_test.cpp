// The engine internals reachable through the flat layer: inline matrix and
// vector maths, the pixel rectangle copy, mip-level counting, the key-table
// copy, and a few forwarded operations whose argument order matters.
#include "engine/api/binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/core/matrix.h"
#include "engine/core/pivot.h"
#include "engine/core/vector.h"
#include "engine/animation/animation_keys.h"
#include "engine/material/texture.h"

namespace {

// Matrix() starts as the identity; row 3 holds the translation.
Matrix Translation(float x, float y, float z) {
  Matrix m;
  m.grid[3][0] = x;
  m.grid[3][1] = y;
  m.grid[3][2] = z;
  return m;
}

// Compares all sixteen elements, reporting the row and column of each mismatch.
void ExpectGridNear(const Matrix& a, const Matrix& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.grid[i][j], b.grid[i][j], tol) << i << "," << j;
}

TEST(InternalsMatrix, TransformVecDividesByThePointsOwnW) {
  struct Case {
    const char* what;
    Matrix m;
    float in[3];
    int flag;
    float out[3];
  };
  Matrix moved = Translation(0, 0, 10);
  Matrix scaled_w = Translation(1, 2, 3);
  scaled_w.grid[3][3] = 2.0f;  // a point's w becomes 2
  // A perspective-like column: w = -z (stored form) + 0, so the column's sum
  // (1) and the point's own w differ.
  Matrix persp;
  persp.grid[2][3] = 1.0f;
  persp.grid[3][3] = 0.0f;
  Matrix zero_w;
  zero_w.grid[3][3] = 0.0f;
  // z is negated on the way in and out. For "translation added", 5 is stored as -5, plus 10 gives
  // 5, read back as -5. For "own w", -2 is stored as 2, and column 3 gives w = 2, so (2, 4, 2) / 2
  // reads (1, 2, -1).
  const Case cases[] = {
      {"identity, direction", Matrix(), {1, 2, 3}, 0, {1, 2, 3}},
      {"identity, point", Matrix(), {1, 2, 3}, 1, {1, 2, 3}},
      {"translation left out", moved, {0, 0, 5}, 0, {0, 0, 5}},
      {"translation added", moved, {0, 0, 5}, 1, {0, 0, -5}},
      {"flag reads bit 0 only", moved, {0, 0, 5}, 3, {0, 0, -5}},
      {"point w of 2", scaled_w, {1, 2, 3}, 1, {1, 2, 0}},
      {"own w, not the column sum", persp, {2, 4, -2}, 1, {1, 2, -1}},
      {"w of 0 does not divide", zero_w, {1, 2, 3}, 1, {1, 2, 3}},
      {"direction through a projective matrix", persp, {2, 4, -2}, 0, {1, 2, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m = c.m;
    float x = c.in[0], y = c.in[1], z = c.in[2];
    qvMatrixTransformVec(&m, &x, &y, &z, c.flag);
    EXPECT_NEAR(x, c.out[0], 1e-5f);
    EXPECT_NEAR(y, c.out[1], 1e-5f);
    EXPECT_NEAR(z, c.out[2], 1e-5f);
    // Even the w = 0 case must leave finite numbers.
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
  }
}

TEST(InternalsMatrix, MultiplyPutsTheOtherMatrixOnTheLeftMultiply2OnTheRight) {
  Matrix scale;
  scale.Scale(2, 2, 2);
  const Matrix move = Translation(1, 0, 0);

  Matrix m = scale;
  // The translation of 1 goes through the scale of 2, giving 2.
  qvMatrixMultiply(&m, const_cast<Matrix*>(&move));  // move x scale: moved, then scaled
  EXPECT_FLOAT_EQ(m.grid[3][0], 2.0f);
  m = scale;
  // The scale comes first and the translation is added unscaled, giving 1.
  qvMatrixMultiply2(&m, const_cast<Matrix*>(&move));  // scale x move: scaled, then moved
  EXPECT_FLOAT_EQ(m.grid[3][0], 1.0f);
  // Either may be given the same matrix twice.
  m = move;
  // The same matrix as both operands gives move x move, doubling the translation to 2.
  qvMatrixMultiply(&m, &m);
  EXPECT_FLOAT_EQ(m.grid[3][0], 2.0f);
}

TEST(InternalsMatrix, InverseRotationAnglesAndQuaternionsAgree) {
  Matrix m;
  qvMatrixRotate(&m, 20.0f, 35.0f, -15.0f);
  qvMatrixSetTranslate(&m, 3.0f, -4.0f, 5.0f);
  // The angles given to the rotate command are read back from the matrix, with its translation in
  // place.
  EXPECT_NEAR(qvMatrixGetPitch(&m), 20.0f, 1e-3f);
  EXPECT_NEAR(qvMatrixGetYaw(&m), 35.0f, 1e-3f);
  EXPECT_NEAR(qvMatrixGetRoll(&m), -15.0f, 1e-3f);

  Matrix inv;
  qvMatrixGetInverse(&m, &inv);
  Matrix product = m;
  // m times its inverse must give the identity, translation included.
  qvMatrixMultiply2(&product, &inv);
  ExpectGridNear(product, Matrix());

  // The general 3x3 inverse leaves the rest of its output alone.
  Matrix scaled = m;
  qvMatrixScale(&scaled, 2.0f, 3.0f, 4.0f);
  Matrix inv2 = Translation(7, 8, 9);
  qvMatrixGetInverse2(&scaled, &inv2);
  // The 3x3 inverse leaves row 3 alone, so the 7 set beforehand is still there.
  EXPECT_FLOAT_EQ(inv2.grid[3][0], 7.0f);
  Matrix check = scaled;
  // Both translations are zeroed so that the product checks only the 3x3 parts.
  qvMatrixSetTranslate(&check, 0, 0, 0);
  qvMatrixSetTranslate(&inv2, 0, 0, 0);
  qvMatrixMultiply2(&check, &inv2);
  ExpectGridNear(check, Matrix(), 1e-4f);

  // Matrix to quaternion and back.
  float x, y, z, w;
  qvMatrixToQuat(&m, &x, &y, &z, &w);
  Matrix back;
  qvMatrixFromQuaternion(&back, x, y, z, w);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.grid[i][j], m.grid[i][j], 1e-5f);
  // Only the rotation goes into the quaternion, so the rebuilt matrix has no translation.
  EXPECT_FLOAT_EQ(back.grid[3][0], 0.0f);  // the whole matrix is the rotation

  // Transposing twice restores; Overwrite and Copy take all sixteen floats.
  Matrix t = m;
  qvMatrixTranspose(&t);
  // Transposing moves element [3][0] to [0][3].
  EXPECT_FLOAT_EQ(t.grid[0][3], m.grid[3][0]);
  // The copy is a new heap matrix, owned and deleted here by the unique_ptr.
  auto copy = std::unique_ptr<Matrix>(qvMatrixCopy(&m));
  ExpectGridNear(*copy, m, 0.0f);
  qvMatrixOverwrite(&t, copy.get());
  ExpectGridNear(t, m, 0.0f);
  qvMatrixLoadIdentity(&t);
  ExpectGridNear(t, Matrix(), 0.0f);
}

TEST(InternalsMatrix, FromToRotationTurnsAIntoBAndKeepsTheRest) {
  struct Case {
    const char* what;
    float a[3], b[3];
  };
  const Case cases[] = {
      {"equal", {0, 0, 1}, {0, 0, 1}},
      {"quarter turn", {1, 0, 0}, {0, 1, 0}},
      {"oblique", {0.6f, 0.8f, 0}, {0, 0.6f, 0.8f}},
      {"opposite", {0, 1, 0}, {0, -1, 0}},
      {"opposite, x axis", {1, 0, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Translation and [0][3] are set first, to show that the rotation writes only the 3x3.
    Matrix m = Translation(5, 6, 7);
    m.grid[0][3] = 0.5f;
    qvMatrixFromToRotation(&m, c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]);
    // a as a row vector times the 3x3 gives b.
    for (int j = 0; j < 3; ++j) {
      const float r = c.a[0] * m.grid[0][j] + c.a[1] * m.grid[1][j] + c.a[2] * m.grid[2][j];
      EXPECT_NEAR(r, c.b[j], 1e-4f) << "component " << j;
    }
    EXPECT_FLOAT_EQ(m.grid[3][0], 5.0f);
    EXPECT_FLOAT_EQ(m.grid[3][2], 7.0f);
    EXPECT_FLOAT_EQ(m.grid[0][3], 0.5f);
  }
  // Equal vectors on a default matrix leave the identity.
  Matrix same;
  qvMatrixFromToRotation(&same, 0, 0, 1, 0, 0, 1);
  ExpectGridNear(same, Matrix());
}

TEST(InternalsVector, OperationsAnswerNewVectors) {
  Vector a(1, 2, 3), b(4, -5, 6);
  // Takes ownership of each returned vector, so every operation's result is deleted after the
  // check.
  auto check = [](Vector* v, float x, float y, float z) {
    std::unique_ptr<Vector> owned(v);
    EXPECT_FLOAT_EQ(v->x, x);
    EXPECT_FLOAT_EQ(v->y, y);
    EXPECT_FLOAT_EQ(v->z, z);
  };
  check(qvVectorCopy(&a), 1, 2, 3);
  check(qvVectorNegate(&a), -1, -2, -3);
  check(qvVectorAdd(&a, &b), 5, -3, 9);
  check(qvVectorSubtract(&a, &b), -3, 7, -3);
  check(qvVectorMultiply(&a, 2), 2, 4, 6);
  check(qvVectorMultiply2(&a, &b), 4, -10, 18);
  check(qvVectorDivide(&b, 2), 2, -2.5f, 3);
  check(qvVectorDivide2(&b, &a), 4, -2.5f, 2);
  // (2*6 - 3*(-5), 3*4 - 1*6, 1*(-5) - 2*4) = (27, 6, -13).
  check(qvVectorCross(&a, &b), 27, 6, -13);
  // 4 - 10 + 18 = 12.
  EXPECT_FLOAT_EQ(qvVectorDot(&a, &b), 12.0f);
  EXPECT_FLOAT_EQ(qvVectorLength(&a), std::sqrt(14.0f));
  // a - b is (-3, 7, -3), so the distance is the square root of 67.
  EXPECT_FLOAT_EQ(qvVectorDistance(&a, &b), std::sqrt(9.0f + 49.0f + 9.0f));
  Vector c(3, 0, 4);
  check(qvVectorNormalized(&c), 0.6f, 0, 0.8f);
  EXPECT_FLOAT_EQ(c.x, 3.0f);  // the source is left alone
  // Normalize works in place on c, unlike Normalized.
  qvVectorNormalize(&c);
  EXPECT_FLOAT_EQ(c.z, 0.8f);
  qvVectorClear(&c);
  EXPECT_EQ(c.x + c.y + c.z, 0.0f);
  // A zero divisor gives the floating-point result, untested.
  std::unique_ptr<Vector> inf(qvVectorDivide(&a, 0.0f));
  EXPECT_TRUE(std::isinf(inf->x));
}

// A 4 x 3 source of 2-byte pixels; byte value = 10 x row + column (pixel).
std::vector<std::uint8_t> Source() {
  // Rows are pushed from the top, two equal bytes per pixel, 24 bytes in all.
  std::vector<std::uint8_t> src;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 2; ++k) src.push_back(static_cast<std::uint8_t>(10 * r + c));
  return src;
}

TEST(InternalsCopies, PixelRectCopiesRowsAndClipsToTheSource) {
  const std::uint8_t kUntouched = 0xEE;
  struct Case {
    const char* what;
    int x, y, w, h, flip;
    std::vector<int> want;  // one value per destination pixel; -1 untouched
  };
  // For "past the right edge", x 3 of row 1 gives 13, and the second pixel falls past width 4 and
  // is not written. For "left of and above", only destination pixel (1, 1) maps onto the source,
  // at (0, 0).
  const Case cases[] = {
      {"inside", 1, 0, 2, 2, 0, {1, 2, 11, 12}},
      {"flipped", 1, 0, 2, 2, 1, {11, 12, 1, 2}},
      {"whole", 0, 0, 4, 3, 0, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
      {"past the right edge", 3, 1, 2, 1, 0, {13, -1}},
      {"past the bottom", 0, 2, 2, 2, 0, {20, 21, -1, -1}},
      {"past the bottom, flipped", 0, 2, 2, 2, 1, {-1, -1, 20, 21}},
      {"left of and above the source", -1, -1, 2, 2, 0, {-1, -1, -1, 0}},
      {"wholly outside", 5, 0, 2, 1, 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> src = Source();
    std::vector<std::uint8_t> dst(c.want.size() * 2, kUntouched);
    // Arguments: source, its width and height, corner, destination, rectangle width and height,
    // bytes per pixel, flip.
    qvCopyPixelRect(src.data(), 4, 3, c.x, c.y, dst.data(), c.w, c.h, 2, c.flip);
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const int want = c.want[i] < 0 ? kUntouched : c.want[i];
      EXPECT_EQ(dst[2 * i], want) << "pixel " << i;
      EXPECT_EQ(dst[2 * i + 1], want) << "pixel " << i;
    }
  }
  // Empty and nonsensical sizes copy nothing.
  const std::vector<std::uint8_t> src = Source();
  std::vector<std::uint8_t> dst(8, kUntouched);
  // The three calls have, in turn, a zero rectangle width, zero bytes per pixel and a zero-height
  // source.
  qvCopyPixelRect(src.data(), 4, 3, 0, 0, dst.data(), 0, 2, 2, 0);
  qvCopyPixelRect(src.data(), 4, 3, 0, 0, dst.data(), 2, 2, 0, 0);
  qvCopyPixelRect(src.data(), 4, 0, 0, 0, dst.data(), 2, 2, 2, 0);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(8, kUntouched));
}

TEST(InternalsCopies, KeyTableCopyIsDeepAndComplete) {
  AnimationKeys keys;
  keys.frames = 3;
  keys.ResizeAll(4);
  keys.flags[2] = 5;
  int a = 0;
  // Each float array gets a different value at index 1, so arrays copied in the wrong place would
  // show.
  for (std::vector<float>* v : keys.FloatArrays()) (*v)[1] = static_cast<float>(++a);
  std::unique_ptr<AnimationKeys> copy(qvAnimationKeysCopy(&keys));
  EXPECT_EQ(copy->frames, 3);
  EXPECT_EQ(copy->flags, keys.flags);
  auto copied = copy->FloatArrays();
  auto source = keys.FloatArrays();
  for (std::size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(*copied[i], *source[i]) << "array " << i;
    // Different data pointers show that each array was copied and not shared.
    EXPECT_NE(copied[i]->data(), source[i]->data());
  }
  copy->px[1] = 100.0f;
  // Changing the copy leaves the source at its own value, 1.
  EXPECT_EQ(keys.px[1], 1.0f);
}

TEST(InternalsTexture, MipLevelsOfTheLargerSide) {
  EXPECT_EQ(qvCountMipmaps(nullptr), 0);
  const struct {
    int w, h, levels;
  } cases[] = {{64, 16, 7}, {1, 1, 1}, {256, 512, 10}, {3, 2, 2}, {0, 0, 0},
               {-4, -8, 0}, {0, 8, 4}, {1 << 30, 1, 31}};
  for (const auto& c : cases) {
    // A default-built texture with only its size set; no GL name is needed for counting.
    Texture t;
    t.width = c.w;
    t.height = c.h;
    EXPECT_EQ(qvCountMipmaps(&t), c.levels) << c.w << "x" << c.h;
  }
}

class InternalsScene : public ::testing::Test {
 protected:
  // Each test's entities and brushes are cleared afterwards.
  void TearDown() override { Global::ClearWorld(1, 1, 1); }
};

TEST_F(InternalsScene, ForwardedOperationsKeepTheirArguments) {
  // A -> (B -> (D), C): the second descendant is D, the third C.
  Pivot* a = Pivot::CreatePivot();
  Pivot* b = Pivot::CreatePivot(a);
  Pivot* d = Pivot::CreatePivot(b);
  Pivot* c = Pivot::CreatePivot(a);
  std::int32_t counter = 0;
  // The walk is depth first: b is 1, d is 2 and c is 3.
  EXPECT_EQ(qvGetChildFromAll(a, 2, &counter, nullptr), d);
  counter = 0;
  EXPECT_EQ(qvGetChildFromAll(a, 3, &counter, nullptr), c);
  counter = 0;
  EXPECT_EQ(qvGetChildFromAll(a, 1, &counter, b), d);  // the walk starts below b
  EXPECT_EQ(qvCountAllChildren(a, 0), 3);
  // The second argument is added to the count: 3 descendants plus 10 gives 13.
  EXPECT_EQ(qvCountAllChildren(a, 10), 13);

  // The quaternion goes to the engine w first: (1, 0, 0, 0) is no rotation.
  Matrix m = Translation(1, 2, 3);
  // The 3x3 is spoiled by hand, so the identity rotation must overwrite it while keeping the
  // translation.
  m.grid[0][1] = 9.0f;
  qvQuatToMat(1.0f, 0.0f, 0.0f, 0.0f, &m);
  ExpectGridNear(m, Translation(1, 2, 3));

  // Overwriting an entity's world matrix moves it.
  Matrix place = Translation(4, 5, -6);
  qvEntityMQ_Overwrite(c, &place);
  EXPECT_FLOAT_EQ(c->EntityX(1), 4.0f);
  // The matrix's z of -6 reads back as an entity z of 6.
  EXPECT_FLOAT_EQ(c->EntityZ(1), 6.0f);

  float sx = 0, sy = 0, sz = 0;
  b->ScaleEntity(2, 3, 4);
  // d's world scale is its parent b's scale, since d has none of its own.
  qvEntityMQ_GetScaleXYZ(d, &sx, &sy, &sz);
  EXPECT_FLOAT_EQ(sx, 2.0f);
  EXPECT_FLOAT_EQ(sz, 4.0f);

  // A copied brush is a new listed brush that compares equal.
  Brush* br = Brush::CreateBrush(10, 20, 30);
  Brush* copy = qvBrushCopy(br);
  EXPECT_NE(copy, br);
  // A non-zero answer means the brushes compare equal.
  EXPECT_NE(qvCompareBrushes(br, copy), 0);
  // The copy is listed too, so there are now two brushes.
  EXPECT_EQ(Brush::brush_list.size(), 2u);
}

}  // namespace
