// The two pools of temporary collision geometry.
//
// The pools hand out Matrix3 and Transform scratch values in turn so that the
// collision sweeps allocate nothing. A slot stays the taker's until 64 more
// slots of the same pool have been taken; nothing is ever given back.
#pragma once

#include "engine/geometry/matrix3.h"
#include "engine/geometry/transform.h"

inline constexpr unsigned int kTmpPoolSize = 64;  // a power of two: slots are counter & 63

extern Matrix3 tmp_mat3_pool[kTmpPoolSize];
extern Transform tmp_tform_pool[kTmpPoolSize];
// Hand-out counters. Unsigned, so they wrap round from the largest value to 0
// without overflow; 2^32 is a multiple of 64, so the slot order never jumps.
extern unsigned int tmp_mat3_next;
extern unsigned int tmp_tform_next;

// Takes the next Matrix3 slot; the caller writes it before reading it.
inline Matrix3& TakeTmpMat3() {
  Matrix3& slot = tmp_mat3_pool[tmp_mat3_next & (kTmpPoolSize - 1)];
  ++tmp_mat3_next;
  return slot;
}

// Takes the next Transform slot; the caller writes it before reading it.
inline Transform& TakeTmpTform() {
  Transform& slot = tmp_tform_pool[tmp_tform_next & (kTmpPoolSize - 1)];
  ++tmp_tform_next;
  return slot;
}
