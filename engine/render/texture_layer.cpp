/*
 * Sets up one texture layer of a fixed-function draw and puts the units back afterwards.
 * SetUpTextureLayer first has SetTextureUnit activate, bind and configure the unit, then applies
 * the coordinate generation the layer's kind asks for, points the coordinate array and loads the
 * texture matrix. The LayerGen it returns is fed back as `before` for the next layer, so
 * generation an earlier layer left on, and this one does not use, can be switched off.
 * PutBackTextureLayers runs after the draw and undoes the same state unit by unit.
 */
#include "engine/render/texture_layer.h"

#include "engine/material/texture.h"
#include "engine/render/fixed_tex_env.h"

namespace {

void GenMode(GLenum mode, bool r_too) {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
  if (r_too) glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
}

void GenSTOn() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void CubeGenOff() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_R);
}

void AllGenOff() {
  CubeGenOff();
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

// Sphere and cube maps; an earlier layer's generation that this one does not
// use goes off.
LayerGen MapGeneration(const Texture& t, bool cube, const LayerGen& before) {
  LayerGen gen;
  gen.cube = cube;
  if ((t.flags & TEX_SPHEREMAP) != 0) {
    GenMode(GL_SPHERE_MAP, false);
    GenSTOn();
    // A sphere map on a 2D target switches off the cube target and r generation that an earlier
    // cube-map layer may have left on.
    if (!cube) CubeGenOff();
    gen.any = true;
  }
  if (cube) {
    GenSTOn();
    glEnable(GL_TEXTURE_GEN_R);
    // A cube mode other than 1 or 2 sets no mode, so s, t and r keep whatever generation mode they
    // already had, the sphere map's included.
    if (t.cube_mode == 1) GenMode(GL_REFLECTION_MAP, true);
    if (t.cube_mode == 2) GenMode(GL_NORMAL_MAP, true);
    gen.any = true;
  }
  // Generation goes off only when this layer generates nothing and an earlier one did.
  if (!gen.any && before.any) AllGenOff();
  return gen;
}

// A fluid's: object-linear for plain textures, sphere and cube maps; a
// cube map just before that this one is not goes off.
LayerGen FluidGeneration(const Texture& t, bool cube, const LayerGen& before) {
  LayerGen gen;
  gen.cube = cube;
  // Object-linear is used only when no flag bit at or above the sphere-map flag is set.
  if (t.flags < TEX_SPHEREMAP) {
    GenMode(GL_OBJECT_LINEAR, false);
    GenSTOn();
  }
  if ((t.flags & TEX_SPHEREMAP) != 0) {
    GenMode(GL_SPHERE_MAP, false);
    GenSTOn();
  }
  if (cube) {
    if (t.cube_mode == 1 || t.cube_mode == 2)
      GenMode(t.cube_mode == 2 ? GL_NORMAL_MAP : GL_REFLECTION_MAP, true);
    GenSTOn();
    glEnable(GL_TEXTURE_GEN_R);
  } else if (before.cube) {
    CubeGenOff();
  }
  // A fluid layer always reports generation, even a cube map with an unknown cube mode.
  gen.any = true;
  return gen;
}

void SetCoordArray(const LayerCoords& c) {
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // With bind_buffer false, the pointer is read against whatever array buffer is bound; with 0
  // bound, as the terrain draw does, it is client memory.
  if (c.bind_buffer) glBindBuffer(GL_ARRAY_BUFFER, c.buffer);
  glTexCoordPointer(c.components, GL_FLOAT, c.stride, c.pointer);
}

}  // namespace

LayerGen SetUpTextureLayer(const Texture& t, GLuint name, const TextureLayer& layer,
                           const LayerGen& before) {
  SetTextureUnit(t, name, layer.unit);
  const bool cube = layer.unit.target == GL_TEXTURE_CUBE_MAP;
  LayerGen gen;
  // kNone leaves both flags false, so the next layer sees no generation before it.
  switch (layer.gen) {
    case LayerCoordGen::kNone: break;
    case LayerCoordGen::kMaps: gen = MapGeneration(t, cube, before); break;
    case LayerCoordGen::kFluid: gen = FluidGeneration(t, cube, before); break;
  }
  if (layer.coords.array) SetCoordArray(layer.coords);
  if (layer.matrix) LoadTextureMatrix(t, cube);
  return gen;
}

void PutBackTextureLayers(int count, const LayerPutBack& how) {
  for (int i = 0; i < count; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glClientActiveTexture(GL_TEXTURE0 + i);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(how.target);
    if (how.gen_st) {
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
    }
    if (how.gen_cube) CubeGenOff();
    if (how.coord_array) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // With a count of 0, the active unit and the matrix mode are left untouched; otherwise, without
  // to_unit_0, unit count - 1 stays active.
  if (count <= 0) return;
  if (how.to_unit_0) {
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
  }
  glMatrixMode(GL_MODELVIEW);
}
