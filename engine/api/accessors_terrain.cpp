// Members of the terrain family by member number, expanded from the member
// catalogue (engine/api/members/terrain.inc).
#include "engine/api/binding.h"
#include "engine/api/member_access.h"
#include "engine/special/terrain.h"

using binding::Address;

extern "C" {

// Answers the address of the terrain's float member by catalogue number. Numbers listed under
// another kind, or not listed at all, reach the default and answer null.
float* qvTerrainFloatPtr(Terrain* t, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(t->name);
#define QV_CATALOGUE "engine/api/members/terrain.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Camera members are looked up the same way.
Camera* qvTerrainCameraObj(Terrain* t, int member_no) {
  switch (member_no) {
#define QV_CameraObj(cls, number, name) case number: return Address(t->name);
#define QV_CATALOGUE "engine/api/members/terrain.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Shader members; any unmatched number answers null.
Shader* qvTerrainShaderObj(Terrain* t, int member_no) {
  switch (member_no) {
#define QV_ShaderObj(cls, number, name) case number: return Address(t->name);
#define QV_CATALOGUE "engine/api/members/terrain.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

}  // extern "C"
