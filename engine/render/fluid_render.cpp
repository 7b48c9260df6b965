// Fluid::Render: the iso-surface rebuilt for the camera being rendered, then
// drawn from client arrays in world space with fixed-function lighting and
// texture layers whose coordinates GL generates, or with the surface's shader.
//
// The shared GL state caches (blend function, full-bright, vertex colours)
// are kept true, and every texture-coordinate generation the draw switches
// on is switched off again, so later draws never inherit it.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/surface.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/render/draw_state.h"
#include "engine/material/texture_params.h"
#include "engine/render/fixed_tex_env.h"
#include "engine/special/fluid.h"

namespace {

void SetGenMode(GLenum coord, GLenum mode) { glTexGeni(coord, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode)); }

// Sets up texture layer i of a fluid; answers whether it is a cube-map layer.
bool FluidLayer(int i, Texture& t, GLuint name, bool after_cube) {
  glActiveTexture(GL_TEXTURE0 + i);
  glClientActiveTexture(GL_TEXTURE0 + i);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  if ((t.flags & TEX_MASKED) != 0) {
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  (t.flags & TEX_MIPMAP) != 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                  (t.flags & TEX_CLAMP_U) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                  (t.flags & TEX_CLAMP_V) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);

  if (t.flags < 64) {
    SetGenMode(GL_S, GL_OBJECT_LINEAR);
    SetGenMode(GL_T, GL_OBJECT_LINEAR);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
  }
  if ((t.flags & TEX_SPHEREMAP) != 0) {
    SetGenMode(GL_S, GL_SPHERE_MAP);
    SetGenMode(GL_T, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
  }
  const bool cube = (t.flags & TEX_CUBEMAP) != 0;
  if (cube) {
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLenum mode = t.cube_mode == 2 ? GL_NORMAL_MAP : GL_REFLECTION_MAP;
    if (t.cube_mode == 1 || t.cube_mode == 2) {
      SetGenMode(GL_S, mode);
      SetGenMode(GL_T, mode);
      SetGenMode(GL_R, mode);
    }
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
  } else if (after_cube) {
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_R);
  }
  SetBasicCombineMode(t.blend);

  LoadTextureMatrix(t, cube);
  return cube;
}

}  // namespace

void Fluid::Render() {
  if (!BuildSurface(Global::camera_in_use)) return;  // freed by its field meanwhile
  Surface* s = surf_list.empty() ? nullptr : surf_list.front();
  if (s == nullptr) return;

  // 1. Depth.
  glDisable(GL_ALPHA_TEST);
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  // 2. Blend function (blending itself stays as it is); the cache follows.
  if (brush.blend >= 0 && brush.blend <= 3) draw_state::SetBlend(brush.blend);

  // 3. Lights, vertex colours, fog, culling.
  const int fx = brush.fx;
  GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  draw_state::SetFullBright((fx & 1) != 0);
  if (!((fx & 1) != 0)) {
    ambient[0] = Global::ambient_red;
    ambient[1] = Global::ambient_green;
    ambient[2] = Global::ambient_blue;
  }
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  draw_state::SetVertexColors(false);
  bool fog_off = false;
  if ((fx & 8) != 0 && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    fog_off = true;
  }
  if ((fx & 16) != 0) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }

  // 4. Material.
  const GLfloat color[4] = {brush.red, brush.green, brush.blue, brush.alpha};
  draw_state::SetMaterial(color, brush.shine);

  // 5. Shader, or texture layers with generated coordinates.
  Shader* shader = s->ShaderMat;
  int layers = 0;
  bool any_cube = false;
  if (shader != nullptr) {
    s->reset_vbo = Surface::kDirtyCoords | Surface::kDirtyTexCoords | Surface::kDirtyNormals;
    s->UpdateVBO();
    shader->TurnOn(&mat, s, nullptr, &brush);
  } else {
    layers = std::clamp(brush.no_texs, 0, Brush::kMaxTextures);
    bool after_cube = false;
    for (int i = 0; i < layers; ++i) {
      Texture* t = brush.tex[i];
      if (t == nullptr) continue;
      GLuint name = static_cast<GLuint>(brush.cache_frame[i]);
      if (name == 0) name = t->EnsureGLName();
      after_cube = FluidLayer(i, *t, name, after_cube);
      any_cube = any_cube || after_cube;
    }
  }

  // 6. Client arrays in world space.
  glMatrixMode(GL_MODELVIEW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const int count = std::min<int>(s->no_verts, static_cast<int>(std::min(s->vert_coords.size(),
                                                                         s->vert_norm.size()) / 3));
  if (count > 0) {
    glNormalPointer(GL_FLOAT, 0, s->vert_norm.data());
    glVertexPointer(3, GL_FLOAT, 0, s->vert_coords.data());
    glDrawArrays(GL_TRIANGLES, 0, count);
  }

  // 7. Layers off (generation included), fog back, shader off.
  for (int i = 0; i < layers; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glClientActiveTexture(GL_TEXTURE0 + i);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    if (any_cube) {
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_R);
    }
  }
  if (layers > 0) {
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
  }
  if (order != 0) glDepthMask(GL_TRUE);
  if (fog_off) glEnable(GL_FOG);
  if (shader != nullptr) shader->TurnOff();
}
