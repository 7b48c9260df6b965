// The draw of height-map terrains and geospheres: each camera pass builds
// the level-of-detail mesh for that camera into the shared vertex stream and
// draws it from client arrays, with the terrain's brush, its shader or up to
// eight fixed-function texture layers.
//
// Every layer takes the grid x and z (a geosphere: its map coordinates) as
// texture coordinates whatever the texture's coordinate set, filters
// linearly (trilinear with mip-maps), and combines by the texture's mode 0-5,
// every other mode modulating. The shared draw-state caches (blend function,
// full-bright, vertex colours) stay true.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_layer.h"
#include "engine/special/geosphere.h"
#include "engine/special/terrain.h"

namespace {

// The layer of texture unit i: the stream's texture coordinates, sphere and
// cube maps generating theirs.
TextureLayer StreamLayer(int i, const Texture& t, bool anisotropy) {
  TextureLayer layer;
  layer.unit.unit = i;
  layer.unit.target = (t.flags & TEX_CUBEMAP) != 0 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  layer.unit.anisotropy = anisotropy;
  layer.unit.unmipped_filter = GL_LINEAR;
  layer.unit.basic_combine = true;
  layer.coords.array = true;
  layer.coords.bind_buffer = false;  // the stream is client memory (UpdateTerrain)
  layer.coords.stride = 32;
  const float* stream = Terrain::vertices.empty() ? nullptr : Terrain::vertices.data();
  layer.coords.pointer = stream != nullptr ? stream + 6 : nullptr;
  return layer;
}

// Draws the stream of the last build with the terrain's brush and shader.
void DrawStream(Terrain* t, bool anisotropy) {
  const Brush& b = t->brush;

  draw_state::BeginOrderedDepth(t->order, true);

  if (b.blend >= 0 && b.blend <= 3) draw_state::SetBlend(b.blend);

  draw_state::SetFullBrightAmbient((b.fx & 1) != 0);
  draw_state::SetVertexColors(false);
  draw_state::SetShadeModel((b.fx & 4) != 0 ? GL_FLAT : GL_SMOOTH);
  const bool fog_off = (b.fx & 8) != 0 && Global::fog_enabled == 1;
  if (fog_off) glDisable(GL_FOG);
  draw_state::SetCullFace((b.fx & 16) == 0);

  const GLfloat color[4] = {b.red, b.green, b.blue, b.alpha};
  draw_state::SetMaterial(color, b.shine);

  Shader* shader = t->ShaderMat;
  int layers = 0;
  LayerGen gen;
  // The shader's enable and disable functions are the application's, and
  // may free this terrain or the shader: the holds keep their records until
  // the draw returns.
  Terrain::DrawHold hold(t);
  Shader::DrawHold shader_hold(shader);
  if (shader != nullptr) {
    shader->TurnOn(&t->mat, nullptr, &Terrain::vertices, &t->brush);
  } else {
    layers = std::clamp(b.no_texs, 0, Brush::kMaxTextures);
    for (int i = 0; i < layers; ++i) {
      Texture* tex = b.tex[i];
      if (tex == nullptr) continue;
      GLuint name = static_cast<GLuint>(b.cache_frame[i]);
      if (name == 0) name = tex->EnsureGLName();
      if (SetUpTextureLayer(*tex, name, StreamLayer(i, *tex, anisotropy), gen).any) gen.any = true;
    }
  }

  const float* stream = Terrain::vertices.empty() ? nullptr : Terrain::vertices.data();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&t->mat.grid[0][0]);
  glVertexPointer(3, GL_FLOAT, 32, stream);
  glNormalPointer(GL_FLOAT, 32, stream != nullptr ? stream + 3 : nullptr);
  const int count = std::min<long long>(static_cast<long long>(Terrain::triangleindex) * 3,
                                        static_cast<long long>(Terrain::vertices.size() / 8));
  // Freed by the enable function: not drawn, but the shader is turned off.
  if (count > 0 && !hold.Freed() && !shader_hold.Freed()) glDrawArrays(GL_TRIANGLES, 0, count);
  glPopMatrix();

  // Every unit a layer used goes back to its rest state, its texture
  // coordinate array too: the stream may move before the next draw.
  LayerPutBack how;
  how.gen_st = how.gen_cube = gen.any;
  PutBackTextureLayers(layers, how);
  glMatrixMode(GL_MODELVIEW);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);

  // A terrain drawn over the others does not leave depth writes off.
  if (t->order != 0) glDepthMask(GL_TRUE);
  if (fog_off) glEnable(GL_FOG);
  if (shader != nullptr) shader->TurnOff();
}

}  // namespace

void Terrain::UpdateTerrain() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  RecreateROAM();
  DrawStream(this, true);
}

void Geosphere::UpdateTerrain() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  BuildLOD();
  DrawStream(this, false);
}
