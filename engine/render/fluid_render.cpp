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
#include "engine/render/texture_layer.h"
#include "engine/special/fluid.h"

namespace {

// The layer of texture unit i: coordinates generated (object-linear for
// plain textures), linear filtering, the combine modes 0-5.
TextureLayer FluidLayer(int i, const Texture& t) {
  TextureLayer layer;
  layer.unit.unit = i;
  layer.unit.target = (t.flags & TEX_CUBEMAP) != 0 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  layer.unit.anisotropy = false;
  layer.unit.unmipped_filter = GL_LINEAR;
  layer.unit.basic_combine = true;
  layer.gen = LayerCoordGen::kFluid;
  return layer;
}

}  // namespace

void Fluid::Render() {
  if (!BuildSurface(Global::camera_in_use)) return;  // freed by its field meanwhile
  Surface* s = surf_list.empty() ? nullptr : surf_list.front();
  if (s == nullptr) return;

  draw_state::BeginOrderedDepth(order, true);

  // Blend function (blending itself stays as it is); the cache follows.
  if (brush.blend >= 0 && brush.blend <= 3) draw_state::SetBlend(brush.blend);

  // Lights, vertex colours, fog, culling.
  const int fx = brush.fx;
  draw_state::SetFullBrightAmbient((fx & 1) != 0);
  draw_state::SetVertexColors(false);
  bool fog_off = false;
  if ((fx & 8) != 0 && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    fog_off = true;
  }
  draw_state::SetCullFace((fx & 16) == 0);

  // Material.
  const GLfloat color[4] = {brush.red, brush.green, brush.blue, brush.alpha};
  draw_state::SetMaterial(color, brush.shine);

  // Shader, or texture layers with generated coordinates. The shader's
  // functions may free the shader or the surface: held until the draw ends.
  Shader* shader = s->ShaderMat;
  Shader::DrawHold shader_hold(shader);
  Surface::DrawHold surf_hold(s);
  int layers = 0;
  bool any_cube = false;
  if (shader != nullptr) {
    s->reset_vbo = Surface::kDirtyCoords | Surface::kDirtyTexCoords | Surface::kDirtyNormals;
    s->UpdateVBO();
    // The shader's functions may free the fluid: released after the draw.
    rendering_ = true;
    shader->TurnOn(&mat, s, nullptr, &brush);
  } else {
    layers = std::clamp(brush.no_texs, 0, Brush::kMaxTextures);
    LayerGen before;
    for (int i = 0; i < layers; ++i) {
      Texture* t = brush.tex[i];
      if (t == nullptr) continue;
      GLuint name = static_cast<GLuint>(brush.cache_frame[i]);
      if (name == 0) name = t->EnsureGLName();
      before = SetUpTextureLayer(*t, name, FluidLayer(i, *t), before);
      any_cube = any_cube || before.cube;
    }
  }

  // Client arrays in world space.
  glMatrixMode(GL_MODELVIEW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const int count = std::min<int>(s->no_verts, static_cast<int>(std::min(s->vert_coords.size(),
                                                                         s->vert_norm.size()) / 3));
  if (count > 0 && !freed_while_rendering_ && !shader_hold.Freed() && !surf_hold.Freed()) {
    glNormalPointer(GL_FLOAT, 0, s->vert_norm.data());
    glVertexPointer(3, GL_FLOAT, 0, s->vert_coords.data());
    glDrawArrays(GL_TRIANGLES, 0, count);
  }

  // Layers off (generation included), fog back, shader off.
  LayerPutBack how;
  how.gen_st = true;
  how.gen_cube = any_cube;
  how.coord_array = false;
  how.to_unit_0 = true;
  PutBackTextureLayers(layers, how);
  if (order != 0) glDepthMask(GL_TRUE);
  if (fog_off) glEnable(GL_FOG);
  if (shader == nullptr) return;
  shader->TurnOff();
  rendering_ = false;
  if (freed_while_rendering_) {
    ReleaseFluid();
    delete this;
  }
}
