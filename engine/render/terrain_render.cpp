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
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/material/texture_params.h"
#include "engine/render/fixed_tex_env.h"
#include "engine/render/draw_state.h"
#include "engine/special/geosphere.h"
#include "engine/special/terrain.h"

namespace {

void TexGenMode(GLenum mode, bool r_too) {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
  if (r_too) glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
}

void TexGenOff() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}


// Sets up texture unit i for texture t (GL name `name`) with the stream's
// texture coordinates; answers whether the layer generates coordinates.
bool SetLayer(int i, const Texture& t, GLuint name, bool anisotropy, bool earlier_tex_gen) {
  glActiveTexture(GL_TEXTURE0 + i);
  glClientActiveTexture(GL_TEXTURE0 + i);
  glEnable(GL_TEXTURE_2D);
  const bool cube = (t.flags & TEX_CUBEMAP) != 0;
  // A cube-map name cannot be bound to the 2D target.
  if (!cube) glBindTexture(GL_TEXTURE_2D, name);

  if ((t.flags & TEX_MASKED) != 0) {
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  if (anisotropy && Texture::anisotropy_supported != 0) {
    float level = MaxAnisotropy();
    if (Texture::anisotropy > 0.0f && Texture::anisotropy < level) level = Texture::anisotropy;
    if (t.aniso_level > 0.0f && t.aniso_level < level) level = t.aniso_level;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    (t.flags & TEX_ANISOTROPIC) != 0 ? level : 1.0f);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  (t.flags & TEX_MIPMAP) != 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                  (t.flags & TEX_CLAMP_U) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                  (t.flags & TEX_CLAMP_V) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);

  bool tex_gen = false;
  if ((t.flags & TEX_SPHEREMAP) != 0) {
    TexGenMode(GL_SPHERE_MAP, false);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (!cube) {
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_R);
    }
    tex_gen = true;
  }
  if (cube) {
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    if (t.cube_mode == 1) TexGenMode(GL_REFLECTION_MAP, true);
    if (t.cube_mode == 2) TexGenMode(GL_NORMAL_MAP, true);
    tex_gen = true;
  }
  if (!tex_gen && earlier_tex_gen) TexGenOff();

  SetBasicCombineMode(t.blend);

  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const float* stream = Terrain::vertices.empty() ? nullptr : Terrain::vertices.data();
  glTexCoordPointer(2, GL_FLOAT, 32, stream != nullptr ? stream + 6 : nullptr);

  LoadTextureMatrix(t, cube);
  return tex_gen;
}

// Draws the stream of the last build with the terrain's brush and shader.
void DrawStream(Terrain* t, bool anisotropy) {
  const Brush& b = t->brush;

  glDisable(GL_ALPHA_TEST);
  if (t->order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  if (b.blend >= 0 && b.blend <= 3) draw_state::SetBlend(b.blend);

  GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  draw_state::SetFullBright((b.fx & 1) != 0);
  if (!((b.fx & 1) != 0)) {
    ambient[0] = Global::ambient_red;
    ambient[1] = Global::ambient_green;
    ambient[2] = Global::ambient_blue;
  }
  draw_state::SetVertexColors(false);
  glShadeModel((b.fx & 4) != 0 ? GL_FLAT : GL_SMOOTH);
  const bool fog_off = (b.fx & 8) != 0 && Global::fog_enabled == 1;
  if (fog_off) glDisable(GL_FOG);
  if ((b.fx & 16) != 0) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }

  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat color[4] = {b.red, b.green, b.blue, b.alpha};
  draw_state::SetMaterial(color, b.shine);

  Shader* shader = t->ShaderMat;
  int layers = 0;
  bool tex_gen = false;
  if (shader != nullptr) {
    shader->TurnOn(&t->mat, nullptr, &Terrain::vertices, &t->brush);
  } else {
    layers = std::clamp(b.no_texs, 0, Brush::kMaxTextures);
    for (int i = 0; i < layers; ++i) {
      Texture* tex = b.tex[i];
      if (tex == nullptr) continue;
      GLuint name = static_cast<GLuint>(b.cache_frame[i]);
      if (name == 0) name = tex->EnsureGLName();
      if (SetLayer(i, *tex, name, anisotropy, tex_gen)) tex_gen = true;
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
  if (count > 0) glDrawArrays(GL_TRIANGLES, 0, count);
  glPopMatrix();

  // Every unit a layer used goes back to its rest state, its texture
  // coordinate array too: the stream may move before the next draw.
  for (int i = 0; i < layers; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glClientActiveTexture(GL_TEXTURE0 + i);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    if (tex_gen) TexGenOff();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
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
