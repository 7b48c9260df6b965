/*
 * Caches GL state so that repeated draws skip redundant GL calls. Blending, blend mode,
 * full-bright and vertex colours are cached in Global fields, and the material and the mesh-run
 * states in function-local statics. Each setter compares the wanted value with its cache, returns
 * on a match, and otherwise calls GL and stores the value. Mesh-run states are trusted only
 * between BeginMeshRun and EndMeshRun, and Forget, ForgetMeshRun and MaterialChanged mark caches
 * unknown.
 */
#include "engine/render/draw_state.h"

#include <GL/glew.h>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/core/light.h"

namespace draw_state {

namespace {

// known is false until a send made with vertex colours off; while it is false, the next
// SetMaterial always calls GL.
struct MaterialCache {
  bool known = false;
  float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float shine = 0.0f;
};

MaterialCache& Material() {
  static MaterialCache cache;
  return cache;
}

// The mesh-run states: -1 unknown, else the value last sent in this run.
struct MeshRunCache {
  bool running = false;
  int alpha_test = -1;
  int depth_test = -1;
  // A long long keeps every unsigned GL enum distinct from the -1 sentinel.
  long long shade_model = -1;
  int cull_face = -1;
  bool ambient_known = false;
  float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

MeshRunCache& Run() {
  static MeshRunCache cache;
  return cache;
}

// Whether the cached value stands for `want` (then nothing is sent);
// otherwise records it (only inside a run) so the caller sends it.
template <class T>
bool Unchanged(T& cached, T want) {
  MeshRunCache& run = Run();
  if (run.running && cached == want) return true;
  // Outside a run, -1 is stored instead of want, so the next call still finds no match and sends.
  cached = run.running ? want : T(-1);
  return false;
}

void SetEnabled(GLenum cap, bool on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

}  // namespace

void SetAlphaEnable(bool on) {
  const int want = on ? 1 : 0;
  if (Global::alpha_enable == want) return;
  if (on) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  Global::alpha_enable = want;
}

void SetBlend(int mode, const Brush* custom) {
  if (Global::blend_mode == mode) return;
  Global::blend_mode = mode;
  switch (mode) {
    case 0:
    case 1:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case 3:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 6:
      if (custom != nullptr)
        glBlendFunc(static_cast<GLenum>(custom->glblend_src), static_cast<GLenum>(custom->glblend_dst));
      break;
    default:
      break;  // the function in force stays
  }
}

void SetFullBright(bool on) {
  const int want = on ? 1 : 0;
  if (Global::fx1 == want) return;
  Global::fx1 = want;
  if (on) {
    for (int l = 0; l < 8; ++l) glDisable(GL_LIGHT0 + l);
    return;
  }
  for (Light* light : Light::light_list) {
    // pass_slot is the GL light that Light::Update gave this light in the pass; a slot outside 0
    // to 7 is skipped.
    if (light == nullptr || light->pass_slot < 0 || light->pass_slot >= 8) continue;
    const GLenum l = static_cast<GLenum>(Light::gl_light[light->pass_slot]);
    if (light->hide == 1) {
      glDisable(l);
    } else {
      glEnable(l);
    }
  }
}

void SetVertexColors(bool on) {
  const int want = on ? 1 : 0;
  if (Global::fx2 == want) return;
  Global::fx2 = want;
  // Colour material may have moved (or will move) the material.
  MaterialChanged();
  if (on) {
    glEnableClientState(GL_COLOR_ARRAY);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
  }
}

void SetMaterial(const float color[4], float shine) {
  MaterialCache& m = Material();
  // NaN compares unequal, so a NaN material is sent every time.
  if (m.known && Global::fx2 == 0 && m.shine == shine && m.color[0] == color[0] &&
      m.color[1] == color[1] && m.color[2] == color[2] && m.color[3] == color[3])
    return;
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
  const GLfloat specular[4] = {shine, shine, shine, shine};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100.0f);
  // Known only with vertex colours off: with them on, colour material can overwrite these values,
  // so the next call sends again.
  m.known = Global::fx2 == 0;
  for (int i = 0; i < 4; ++i) m.color[i] = color[i];
  m.shine = shine;
}

void MaterialChanged() { Material().known = false; }

// Setting fx1 to 0 makes a following SetFullBright(false) send nothing, while SetFullBright(true)
// still switches the lights off.
void LightsUpdated() { Global::fx1 = 0; }

void BeginMeshRun() {
  // Clears the slots first, so values sent before the run are not trusted inside it.
  ForgetMeshRun();
  Run().running = true;
}

void EndMeshRun() {
  ForgetMeshRun();
  Run().running = false;
}

void ForgetMeshRun() {
  MeshRunCache& run = Run();
  run.alpha_test = run.depth_test = run.cull_face = -1;
  run.shade_model = -1;
  run.ambient_known = false;
}

void SetAlphaTest(bool on) {
  if (!Unchanged(Run().alpha_test, on ? 1 : 0)) SetEnabled(GL_ALPHA_TEST, on);
}

void SetDepthTest(bool on) {
  if (!Unchanged(Run().depth_test, on ? 1 : 0)) SetEnabled(GL_DEPTH_TEST, on);
}

void SetShadeModel(unsigned int mode) {
  if (!Unchanged(Run().shade_model, static_cast<long long>(mode))) glShadeModel(mode);
}

void SetCullFace(bool on) {
  if (!Unchanged(Run().cull_face, on ? 1 : 0)) SetEnabled(GL_CULL_FACE, on);
}

void SetLightModelAmbient(const float color[4]) {
  MeshRunCache& run = Run();
  // NaN compares unequal, so a NaN colour is sent every time.
  if (run.running && run.ambient_known && run.ambient[0] == color[0] && run.ambient[1] == color[1] &&
      run.ambient[2] == color[2] && run.ambient[3] == color[3])
    return;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
  run.ambient_known = run.running;
  for (int i = 0; i < 4; ++i) run.ambient[i] = color[i];
}

void Forget() {
  ForgetMeshRun();
  // -1 matches neither 0 nor 1, so the next SetAlphaEnable, SetFullBright and SetVertexColors each
  // call GL.
  Global::alpha_enable = -1;
  Global::blend_mode = -1;
  Global::fx1 = -1;
  Global::fx2 = -1;
  MaterialChanged();
}

void SetFullBrightAmbient(bool full_bright) {
  SetFullBright(full_bright);
  // Alpha stays 1 in both cases; only red, green and blue take the world's ambient colour.
  GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (!full_bright) {
    ambient[0] = Global::ambient_red;
    ambient[1] = Global::ambient_green;
    ambient[2] = Global::ambient_blue;
  }
  SetLightModelAmbient(ambient);
}

void BeginOrderedDepth(int order, bool writes) {
  SetAlphaTest(false);
  SetDepthTest(order == 0);
  // With an order, the depth test and depth writes both go off; at order 0 with writes false, the
  // mask is left as it was.
  if (order != 0) {
    glDepthMask(GL_FALSE);
  } else if (writes) {
    glDepthMask(GL_TRUE);
  }
}

void SetMultisample(bool on) {
  if (on) {
    glEnable(GL_MULTISAMPLE);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
}

// Only front faces change mode; back faces keep whatever polygon mode they had.
void SetWireframe(bool on) { glPolygonMode(GL_FRONT, on ? GL_LINE : GL_FILL); }

}  // namespace draw_state
