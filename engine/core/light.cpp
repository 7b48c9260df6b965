// Light: creation, copy, release and the settings. The per-pass GL update
// (Update) is with the draws, in engine/render/light_render.cpp.
#include "engine/core/light.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "engine/core/gl_seam.h"
#include "engine/core/maths.h"

int Light::light_no = 0;
int Light::no_lights = 0;
int Light::max_lights = 8;
int Light::gl_light[8] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                          GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
std::vector<Light*> Light::light_list;

namespace {

constexpr int kGLLights = 8;  // entries of gl_light

// The most lights that may exist: max_lights, but never more than there are
// GL lights in the table.
int LightLimit() { return std::min(Light::max_lights, kGLLights); }

// Switches on GL light `slot` with the settings that do not change from pass
// to pass. Needs no context: without one the next pass sends the same
// settings.
void SetUpGLLight(int slot, int type) {
  if (slot < 0 || slot >= kGLLights) return;
  SetUpFixedLight(Light::gl_light[slot], type);
}

}  // namespace

Light* Light::CreateLight(int type, Entity* parent) {
  if (no_lights >= LightLimit()) return nullptr;
  Light* light = new Light();
  if (type > 0) {
    light->light_type = static_cast<unsigned char>(type);
  } else {
    // The negated type's low byte, negated in unsigned arithmetic so that
    // INT_MIN has one too.
    light->light_type = static_cast<unsigned char>(0u - static_cast<unsigned>(type));
    light->cast_shadow = 0;
  }
  light->class_name = "Light";

  const int k = no_lights;
  no_lights += 1;
  SetUpGLLight(k, light->light_type);

  light_list.push_back(light);
  light->EnterScene(parent);
  return light;
}

Entity* Light::CopyEntity(Entity* new_parent) { return CopyTree(new_parent, false); }

bool Light::CopiesInSteps() const { return true; }

void Light::CopyStart(CopyJob& job) {
  // A copy is a light like any other: it counts against the limit.
  job.deep = false;
  if (no_lights >= LightLimit()) return;
  job.copy = new Light();
  job.note = no_lights;
  no_lights += 1;
}

void Light::CopyFinish(CopyJob& job) {
  Light* light = static_cast<Light*>(job.copy);
  const int k = job.note;
  CopyBaseFinish(light, job.parent);

  light_list.push_back(light);
  light->cast_shadow = cast_shadow;
  light->light_type = light_type;
  light->Range = Range;
  light->red = red;
  light->green = green;
  light->blue = blue;
  light->inner_ang = inner_ang;
  light->outer_ang = outer_ang;
  SetUpGLLight(k, light->light_type);
}

void Light::FreeEntity() {
  Entity::FreeEntity();

  const int counted = std::min<int>(no_lights, static_cast<int>(light_list.size()));
  if (ContextCurrent())
    for (int i = 0; i < counted && i < kGLLights; ++i) SwitchOffFixedLight(gl_light[i]);

  const auto end = light_list.begin() + std::max(counted, 0);
  auto it = std::find(light_list.begin(), end, this);
  if (it != end) {
    light_list.erase(it);
    if (no_lights > 0) no_lights -= 1;
  }
  // Never leave the list naming a freed light.
  light_list.erase(std::remove(light_list.begin(), light_list.end(), this), light_list.end());
  delete this;
}


void Light::LightRange(float range) { Range = 1.0f / range; }

void Light::LightColor(float r, float g, float b) {
  red = r * kColorScale;
  green = g * kColorScale;
  blue = b * kColorScale;
}

void Light::LightConeAngles(float inner, float outer) {
  inner_ang = inner * 0.5f;
  outer_ang = outer * 0.5f;
}
