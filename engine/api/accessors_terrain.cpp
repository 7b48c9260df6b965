// Members of the terrain family by member number.
#include "engine/api/binding.h"
#include "engine/special/terrain.h"

extern "C" {

float* qvTerrainFloatPtr(Terrain* t, int member_no) {
  switch (member_no) {
    case 5: return &t->size;
    case 6: return &t->vsize;
    case 7: return t->level2dzsize;
    case 8: return t->height;
    default: return nullptr;
  }
}

Camera* qvTerrainCameraObj(Terrain* t, int member_no) {
  return member_no == 10 ? t->eyepoint : nullptr;
}

Shader* qvTerrainShaderObj(Terrain* t, int member_no) {
  return member_no == 11 ? t->ShaderMat : nullptr;
}

}  // extern "C"
