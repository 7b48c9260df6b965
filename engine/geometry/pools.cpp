// The temporary geometry pools. Their element types have constexpr
// constructors, so both pools are filled (identity matrices, zero positions)
// by constant initialisation, before any dynamic initialiser can take a slot.
#include "engine/geometry/pools.h"

Matrix3 tmp_mat3_pool[kTmpPoolSize];
Transform tmp_tform_pool[kTmpPoolSize];
unsigned int tmp_mat3_next = 0;
unsigned int tmp_tform_next = 0;
