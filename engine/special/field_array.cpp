// FieldArray: making one and sampling it.
#include "engine/special/field_array.h"

#include <cstdint>

// Keeps the caller's pointer and sizes as given, copying and checking nothing, so the grid must
// outlive the array and hold width * height * depth floats.
FieldArray* FieldArray::Create(const float* grid, int w, int h, int d) {
  FieldArray* a = new FieldArray();
  a->data = grid;
  a->width = w;
  a->height = h;
  a->depth = d;
  return a;
}

Entity* FieldArray::CopyEntity(Entity* /*parent*/) { return nullptr; }

void FieldArray::FreeEntity() { delete this; }

float FieldArray::At(int i, int j, int k) const {
  if (i < 0 || j < 0 || k < 0 || i >= width || j >= height || k >= depth) return 0.0f;
  // Built in 64 bits so width * height * k cannot overflow int on large grids; for width 4 and
  // height 3, point (1, 2, 1) reads index 1 + 4 * (2 + 3 * 1) = 21.
  const std::int64_t index =
      static_cast<std::int64_t>(i) +
      static_cast<std::int64_t>(width) * (static_cast<std::int64_t>(j) +
                                          static_cast<std::int64_t>(height) * k);
  return data[index];
}

float FieldArray::Sample(float x, float y, float z) const {
  if (data == nullptr) return 0.0f;
  const auto& m = mat.grid;
  // z is negated going in and s negated coming out, turning the public z into the stored form the
  // matrix works in and back.
  const float in[4] = {x, y, -z, 1.0f};
  float q[3];
  for (int c = 0; c < 3; ++c) q[c] = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + in[3] * m[3][c];
  const float w = m[0][3] + m[1][3] + m[2][3] + m[3][3];
  const float u = q[0] / w, v = q[1] / w, s = -(q[2] / w);
  // Truncated toward zero; NaN and out-of-range coordinates fail the tests.
  if (!(u > -1.0f && v > -1.0f && s > -1.0f)) return 0.0f;
  if (!(u < static_cast<float>(width) && v < static_cast<float>(height) &&
        s < static_cast<float>(depth)))
    return 0.0f;
  const int i = static_cast<int>(u), j = static_cast<int>(v), k = static_cast<int>(s);
  if (i >= width || j >= height || k >= depth) return 0.0f;
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j),
              fw = s - static_cast<float>(k);
  // Along x, then y, then z.
  const float x00 = At(i, j, k) + fu * (At(i + 1, j, k) - At(i, j, k));
  const float x10 = At(i, j + 1, k) + fu * (At(i + 1, j + 1, k) - At(i, j + 1, k));
  const float x01 = At(i, j, k + 1) + fu * (At(i + 1, j, k + 1) - At(i, j, k + 1));
  const float x11 = At(i, j + 1, k + 1) + fu * (At(i + 1, j + 1, k + 1) - At(i, j + 1, k + 1));
  const float y0 = x00 + fv * (x10 - x00);
  const float y1 = x01 + fv * (x11 - x01);
  // The z blend comes last and joins the two layers into the trilinear result.
  return y0 + fw * (y1 - y0);
}
