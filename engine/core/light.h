// Light: an entity that drives one OpenGL fixed-function light (directional,
// point or spot) with a colour, a range and a cone. At most eight lights
// exist at once, copies included. Each camera pass calls every light's
// Update, which hands it the next GL light and sends its parameters.
#pragma once

#include <vector>

#include "engine/core/entity.h"

class Light : public Entity {
 public:
  // Members in binding order, numbered in engine/api/members/light.inc.
  static int light_no;                   // GL lights handed out since the counter last went back to 1
  static int no_lights;                  // live lights (created or copied)
  static int max_lights;                 // 8
  static int gl_light[8];                // GL_LIGHT0 ... GL_LIGHT7
  static std::vector<Light*> light_list; // the lights in order of creation and copying
  unsigned char cast_shadow = 1;         // casts stencil shadows
  unsigned char light_type = 1;          // 1 directional, 2 point, 3 spot
  float Range = 0.001f;                  // 1 / range
  float red = 1.0f;                      // colour, 0-1
  float green = 1.0f;
  float blue = 1.0f;
  float inner_ang = 0.0f;                // half the inner cone angle, degrees (not sent to GL)
  float outer_ang = 45.0f;               // half the outer cone angle, degrees: the spot cut-off

  // Not exposed: the index into gl_light that the last pass gave this light
  // (-1 before its first pass).
  int pass_slot = -1;

  // type <= 0 makes a light of type -type that casts no shadow. Null when
  // max_lights lights exist.
  static Light* CreateLight(int type, Entity* parent = nullptr);
  // Null when max_lights lights exist.
  Entity* CopyEntity(Entity* parent) override;  // slot 0
  bool CopiesInSteps() const override;
  void CopyStart(CopyJob& job) override;
  void CopyFinish(CopyJob& job) override;
  void FreeEntity() override;                   // slot 1
  void Update() override;                       // slot 2

  void LightRange(float range);
  void LightColor(float r, float g, float b);
  void LightConeAngles(float inner, float outer);

 protected:
  Light() = default;
  ~Light() override = default;
};
