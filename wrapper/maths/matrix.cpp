/*
 * Binds TMatrix to its engine Matrix and forwards most operations to the engine's qvMatrix calls,
 * each member call skipped when the wrapper holds no live matrix. InitFields binds grid to the
 * engine's float storage through the member table, so the methods that touch grid directly
 * (SetIdentity, GetMatrixScale, Inverse, DebugFields) work on the engine's own elements. Methods
 * that build new matrices wrap fresh engine matrices through CreateObject.
 */
#include "wrapper/maths/matrix.h"

#include <cmath>

#include "wrapper/binding/debug_dump.h"

namespace quarvel {

namespace {

// Ties the grid field to the engine's float accessor and member id; InitFields binds it and
// ReleaseFields clears it.
const MemberTable<TMatrix, Matrix> kMatrixMembers = {
    {&TMatrix::grid, qvMatrixFloatPtr, qv::Matrix::grid},
};

}  // namespace

TMatrix::TMatrix() { LogNew("TMatrix"); }

TMatrix::~TMatrix() { LogDel("TMatrix"); }

FamilyMap& TMatrix::Family() {
  static FamilyMap& map = FamilyMap::Of("matrix_map");
  return map;
}

void TMatrix::InitFields() { kMatrixMembers.Bind(*this, mat()); }

void TMatrix::ReleaseFields() { kMatrixMembers.Clear(*this); }

void TMatrix::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Matrix instance: ", *this);
  // An unbound grid prints only its address rather than being read.
  if (grid == nullptr) {
    dump.Address("grid", grid);
  } else {
    for (int r = 0; r < 4; ++r) {
      std::string line;
      for (int c = 0; c < 4; ++c)
        line += (c == 0 ? " grid[" : " [") + toolkit::IntToString(r) + "," +
                toolkit::IntToString(c) + "] = " + ValueText(grid[4 * r + c]);
      dump.Line(line);
    }
  }
  dump.End();
}

Ref<TMatrix> TMatrix::NewMatrix() { return CreateObject(qvNewMatrix()); }

void TMatrix::SetIdentity(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                          float a7, float a8) {
  if (!mat()) return;
  // Filled row by row, so a3..a5 land at grid[4..6]; the translation row is reset to the origin
  // rather than kept.
  const float rows[16] = {a0, a1, a2, 0, a3, a4, a5, 0, a6, a7, a8, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) grid[i] = rows[i];
}

Ref<TVector> TMatrix::GetMatrixScale() const {
  if (!mat()) return nullptr;
  Ref<TVector> v = WrapperFor<TVector>(qvNewVector());
  float* out[3] = {v->x, v->y, v->z};
  for (int r = 0; r < 3; ++r) {
    // With row vectors, each row's length is that axis's scale: a row (3, 4, 0) gives 5.
    const float* row = grid + 4 * r;
    *out[r] = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  }
  return v;
}

void TMatrix::LoadIdentity() {
  if (mat()) qvMatrixLoadIdentity(mat());
}

// Answers nullptr when no matrix is bound.
Ref<TMatrix> TMatrix::Copy() const { return mat() ? CreateObject(qvMatrixCopy(mat())) : nullptr; }

void TMatrix::Overwrite(const Ref<TMatrix>& other) {
  Matrix* src = InstanceAs<Matrix>(other);
  if (mat() && src) qvMatrixOverwrite(mat(), src);
}

Ref<TMatrix> TMatrix::GetInverse(const Ref<TMatrix>& out) const {
  Matrix* dst = InstanceAs<Matrix>(out);
  if (mat() && dst) qvMatrixGetInverse(mat(), dst);
  // out is answered even when nothing was written into it.
  return out;
}

Ref<TMatrix> TMatrix::Inverse() const {
  if (!mat()) return nullptr;
  Ref<TMatrix> r = NewMatrix();
  float* g = r->grid;
  const float* m = grid;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) g[4 * i + j] = m[4 * j + i];
    g[4 * i + 3] = 0.0f;
  }
  const float t0 = m[12], t1 = m[13], t2 = m[14];
  // Component j is minus the dot of the old translation with row j, i.e. -t times the transposed
  // 3x3. Example: identity rotation with translation (1, 2, 3) gives (-1, -2, -3).
  for (int j = 0; j < 3; ++j) g[12 + j] = -(t0 * m[4 * j] + t1 * m[4 * j + 1] + t2 * m[4 * j + 2]);
  g[15] = 1.0f;
  return r;
}

void TMatrix::Multiply(const Ref<TMatrix>& other) {
  Matrix* o = InstanceAs<Matrix>(other);
  if (mat() && o) qvMatrixMultiply(mat(), o);
}

void TMatrix::Multiply2(const Ref<TMatrix>& other) {
  Matrix* o = InstanceAs<Matrix>(other);
  if (mat() && o) qvMatrixMultiply2(mat(), o);
}

void TMatrix::Translate(float x, float y, float z) {
  if (mat()) qvMatrixTranslate(mat(), x, y, z);
}

void TMatrix::Scale(float x, float y, float z) {
  if (mat()) qvMatrixScale(mat(), x, y, z);
}

void TMatrix::Rotate(float pitch, float yaw, float roll) {
  if (mat()) qvMatrixRotate(mat(), pitch, yaw, roll);
}

void TMatrix::RotatePitch(float angle) {
  if (mat()) qvMatrixRotatePitch(mat(), angle);
}

void TMatrix::RotateYaw(float angle) {
  if (mat()) qvMatrixRotateYaw(mat(), angle);
}

void TMatrix::RotateRoll(float angle) {
  if (mat()) qvMatrixRotateRoll(mat(), angle);
}

void TMatrix::FromQuaternion(float x, float y, float z, float w) {
  if (mat()) qvMatrixFromQuaternion(mat(), x, y, z, w);
}

// x, y and z stay untouched when unbound.
void TMatrix::TransformVec(float& x, float& y, float& z, int flag) const {
  if (mat()) qvMatrixTransformVec(mat(), &x, &y, &z, flag);
}

void TMatrix::Transpose() {
  if (mat()) qvMatrixTranspose(mat());
}

void TMatrix::SetTranslate(float x, float y, float z) {
  if (mat()) qvMatrixSetTranslate(mat(), x, y, z);
}

void TMatrix::GetInverse2(const Ref<TMatrix>& out) const {
  Matrix* dst = InstanceAs<Matrix>(out);
  if (mat() && dst) qvMatrixGetInverse2(mat(), dst);
}

// Angles read 0 when unbound, indistinguishable from a true zero angle.
float TMatrix::GetPitch() const { return mat() ? qvMatrixGetPitch(mat()) : 0.0f; }

float TMatrix::GetYaw() const { return mat() ? qvMatrixGetYaw(mat()) : 0.0f; }

float TMatrix::GetRoll() const { return mat() ? qvMatrixGetRoll(mat()) : 0.0f; }

void TMatrix::FromToRotation(float ax, float ay, float az, float bx, float by, float bz) {
  if (mat()) qvMatrixFromToRotation(mat(), ax, ay, az, bx, by, bz);
}

void TMatrix::ToQuat(float& x, float& y, float& z, float& w) const {
  if (mat()) qvMatrixToQuat(mat(), &x, &y, &z, &w);
}

float TMatrix::Magnitude(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

void TMatrix::Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x,
                                       float& y, float& z, float& w) {
  qvQuaternion_FromAngleAxis(angle, ax, ay, az, &x, &y, &z, &w);
}

void TMatrix::Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2,
                                      float z2, float w2, float& x, float& y, float& z,
                                      float& w) {
  qvQuaternion_MultiplyQuat(x1, y1, z1, w1, x2, y2, z2, w2, &x, &y, &z, &w);
}

void TMatrix::InterpolateMatrix(const Ref<TMatrix>& a, const Ref<TMatrix>& b, float t) {
  Matrix* ma = InstanceAs<Matrix>(a);
  Matrix* mb = InstanceAs<Matrix>(b);
  // Nothing happens unless both a and b wrap live matrices.
  if (ma && mb) qvInterpolateMatrix(ma, mb, t);
}

}  // namespace quarvel
