// The matrix and vector maths reachable through the flat layer, the pixel
// rectangle copy and the key-table copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/api/binding.h"
#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/animation/animation_keys.h"

extern "C" {

// ---- Matrix ------------------------------------------------------------------

void qvMatrixLoadIdentity(Matrix* m) { m->LoadIdentity(); }
// Each wrapper forwards to the same-named Matrix method and dereferences object arguments as
// references, so every pointer passed in must be non-null.
Matrix* qvMatrixCopy(Matrix* m) { return m->Copy(); }
void qvMatrixOverwrite(Matrix* dst, Matrix* src) { dst->Overwrite(*src); }
void qvMatrixGetInverse(Matrix* m, Matrix* out) { m->GetInverse(*out); }
void qvMatrixMultiply(Matrix* m, Matrix* other) { m->Multiply(*other); }
void qvMatrixMultiply2(Matrix* m, Matrix* other) { m->Multiply2(*other); }
void qvMatrixTranslate(Matrix* m, float x, float y, float z) { m->Translate(x, y, z); }
void qvMatrixScale(Matrix* m, float x, float y, float z) { m->Scale(x, y, z); }
void qvMatrixRotate(Matrix* m, float pitch, float yaw, float roll) { m->Rotate(pitch, yaw, roll); }
void qvMatrixRotatePitch(Matrix* m, float angle) { m->RotatePitch(angle); }
void qvMatrixRotateYaw(Matrix* m, float angle) { m->RotateYaw(angle); }
void qvMatrixRotateRoll(Matrix* m, float angle) { m->RotateRoll(angle); }
void qvMatrixFromQuaternion(Matrix* m, float x, float y, float z, float w) {
  m->FromQuaternion(x, y, z, w);
}

// The point is treated as the row vector (x, y, -z, t) multiplied by grid, and bit 0 of flag sets
// t. Flag 1 or 3 gives t = 1, which adds the translation row grid[3]; flag 0 or 2 gives t = 0,
// which ignores it. Results go back through the same three pointers.
void qvMatrixTransformVec(Matrix* m, float* x, float* y, float* z, std::int32_t flag) {
  const float(&g)[4][4] = m->grid;
  const float t = static_cast<float>(flag & 1);
  // z is mirrored on the way in and on the way out. Example with an identity grid whose grid[3][2]
  // is 5, input (0, 0, 1) and flag 1: pz = -1, rz = -1 + 5 = 4, rw = 1, so *z becomes -4.
  const float px = *x, py = *y, pz = -*z;
  const float rx = px * g[0][0] + py * g[1][0] + pz * g[2][0] + t * g[3][0];
  const float ry = px * g[0][1] + py * g[1][1] + pz * g[2][1] + t * g[3][1];
  const float rz = px * g[0][2] + py * g[1][2] + pz * g[2][2] + t * g[3][2];
  // The point's own w: t for the affine matrices the engine builds, so a
  // direction (t = 0) is left undivided and a point is divided by 1.
  const float rw = px * g[0][3] + py * g[1][3] + pz * g[2][3] + t * g[3][3];
  // A zero w would divide by zero, so the factor falls back to 1 and the result is left undivided.
  const float k = rw != 0.0f ? 1.0f / rw : 1.0f;
  *x = rx * k;
  *y = ry * k;
  *z = -(rz * k);
}

void qvMatrixTranspose(Matrix* m) { m->Transpose(); }
void qvMatrixSetTranslate(Matrix* m, float x, float y, float z) { m->SetTranslate(x, y, z); }
void qvMatrixGetInverse2(Matrix* m, Matrix* out) { m->GetInverse2(*out); }
float qvMatrixGetPitch(Matrix* m) { return m->GetPitch(); }
float qvMatrixGetYaw(Matrix* m) { return m->GetYaw(); }
float qvMatrixGetRoll(Matrix* m) { return m->GetRoll(); }

void qvMatrixFromToRotation(Matrix* m, float ax, float ay, float az, float bx, float by,
                            float bz) {
  // Only the 3x3 changes: the translation row and column 3 are kept.
  const float row3[4] = {m->grid[3][0], m->grid[3][1], m->grid[3][2], m->grid[3][3]};
  const float col3[3] = {m->grid[0][3], m->grid[1][3], m->grid[2][3]};
  // The row and column are saved before this call because it may write the whole grid; copying
  // them back afterwards restores them whatever it set.
  m->FromToRotation(ax, ay, az, bx, by, bz);
  for (int c = 0; c < 4; ++c) m->grid[3][c] = row3[c];
  for (int r = 0; r < 3; ++r) m->grid[r][3] = col3[r];
}

void qvMatrixToQuat(Matrix* m, float* x, float* y, float* z, float* w) { m->ToQuat(*x, *y, *z, *w); }

// ---- Vector ------------------------------------------------------------------

Vector* qvVectorCopy(Vector* v) { return v->Copy(); }
// These return whatever Vector* the member method gives back; whether that is a new object or v
// itself is decided in Vector.
Vector* qvVectorNegate(Vector* v) { return v->Negate(); }
Vector* qvVectorAdd(Vector* a, Vector* b) { return a->Add(*b); }
Vector* qvVectorSubtract(Vector* a, Vector* b) { return a->Subtract(*b); }
Vector* qvVectorMultiply(Vector* v, float s) { return v->Multiply(s); }
Vector* qvVectorMultiply2(Vector* a, Vector* b) { return a->Multiply2(*b); }
Vector* qvVectorDivide(Vector* v, float s) { return v->Divide(s); }
Vector* qvVectorDivide2(Vector* a, Vector* b) { return a->Divide2(*b); }
float qvVectorDot(Vector* a, Vector* b) { return a->Dot(*b); }
Vector* qvVectorCross(Vector* a, Vector* b) { return a->Cross(*b); }
float qvVectorLength(Vector* v) { return v->Length(); }
float qvVectorDistance(Vector* a, Vector* b) { return a->Distance(*b); }
Vector* qvVectorNormalized(Vector* v) { return v->Normalized(); }
void qvVectorNormalize(Vector* v) { v->Normalize(); }
void qvVectorClear(Vector* v) { v->Clear(); }

// ---- Copies ------------------------------------------------------------------

void qvCopyPixelRect(const std::uint8_t* source, std::int32_t src_width, std::int32_t src_height,
                     std::int32_t x, std::int32_t y, std::uint8_t* dest, std::int32_t width,
                     std::int32_t height, std::int32_t bytes_per_pixel, std::int32_t flip) {
  // Null buffers, or empty or negative sizes, make the call a no-op and leave dest untouched.
  if (source == nullptr || dest == nullptr) return;
  if (width <= 0 || height <= 0 || bytes_per_pixel <= 0 || src_width <= 0 || src_height <= 0)
    return;
  // Columns of the rectangle that lie inside the source, in source pixels.
  const std::int64_t first_col = x < 0 ? 0 : x;
  // The sum is taken in 64 bits so x + width cannot overflow int32. Example: x = -3, width = 10,
  // src_width = 5 gives first_col 0 and end_col 5, so each row copies 5 pixels and dest_skip is 3
  // pixels.
  const std::int64_t end_col =
      std::int64_t{x} + width < src_width ? std::int64_t{x} + width : std::int64_t{src_width};
  // The rectangle lies wholly to the left or right of the source, so nothing is copied.
  if (first_col >= end_col) return;
  const std::int64_t bpp = bytes_per_pixel;
  const std::size_t run = static_cast<std::size_t>((end_col - first_col) * bpp);
  const std::int64_t dest_skip = (first_col - x) * bpp;  // clipped columns on the left
  const std::int64_t dest_pitch = std::int64_t{width} * bpp;
  const std::int64_t src_pitch = std::int64_t{src_width} * bpp;
  for (std::int64_t r = 0; r < height; ++r) {
    // With flip set, dest row r takes source row y + height - 1 - r. For y = 2 and height = 3,
    // source rows 4, 3, 2 land in dest rows 0, 1, 2.
    const std::int64_t src_row = flip != 0 ? std::int64_t{y} + height - 1 - r : std::int64_t{y} + r;
    // Rows above or below the source are skipped, so those dest rows and the clipped columns keep
    // what dest already held.
    if (src_row < 0 || src_row >= src_height) continue;
    // dest must hold height rows of width * bpp bytes each. memcpy requires that source and dest
    // do not overlap.
    std::memcpy(dest + r * dest_pitch + dest_skip, source + src_row * src_pitch + first_col * bpp,
                run);
  }
}

// The copy is made with new through the copy constructor, so the caller owns it and must release
// it with delete.
AnimationKeys* qvAnimationKeysCopy(AnimationKeys* keys) { return new AnimationKeys(*keys); }

}  // extern "C"
