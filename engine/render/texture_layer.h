// The texture layers of the fixed-function draws: the one set-up that the
// mesh, terrain, fluid, voxel-sprite and particle draws share, and the one
// put-back after the draw.
//
// A layer is a texture unit (texture_unit.h) plus where its texture
// coordinates come from: an array (a buffer object or client memory), or
// generation. Sphere maps and cube maps generate theirs (reflection or normal
// map, by the texture's cube mode); a fluid, which has no coordinates of its
// own, generates object-linear ones for the other textures. Then the texture
// matrix of the layer (fixed_tex_env.h) is loaded.
#pragma once

#include <GL/glew.h>

#include "engine/render/texture_unit.h"

class Texture;

// Which coordinates a layer generates.
enum class LayerCoordGen {
  kNone,          // none (coordinates from the array, or point sprites)
  kMaps,          // sphere and cube maps (the mesh and terrain draws)
  kFluid,         // sphere and cube maps, object-linear for the textures with
                  // no flag from the sphere-map flag up
};

// The coordinate array of a layer.
struct LayerCoords {
  bool array = false;           // enable the unit's coordinate array
  GLuint buffer = 0;            // the buffer object read; 0: client memory
  GLint components = 2;
  GLsizei stride = 0;
  const void* pointer = nullptr;  // offset into the buffer, or the client array
  bool bind_buffer = true;      // bind `buffer` first (false: the binding in force serves)
};

struct TextureLayer {
  TextureUnitSetup unit;
  LayerCoordGen gen = LayerCoordGen::kMaps;
  LayerCoords coords;
  bool matrix = true;  // load the layer's texture matrix
};

// What a layer left on its unit, for the next layer's set-up and the put-back.
struct LayerGen {
  bool any = false;   // it generates coordinates
  bool cube = false;  // it is a cube map
};

// Sets up one layer for texture t (GL name `name`). `before` is what the
// layers set up before it on this draw generated (kMaps: any of them; kFluid:
// the one just before): generation a layer does not use is switched off.
LayerGen SetUpTextureLayer(const Texture& t, GLuint name, const TextureLayer& layer,
                           const LayerGen& before);

// How the units of a draw go back to their rest state.
struct LayerPutBack {
  GLenum target = GL_TEXTURE_2D;  // the target the layers enabled
  bool gen_st = false;            // generation of s and t off
  bool gen_cube = false;          // the cube-map target and generation of r off
  bool coord_array = true;        // the coordinate array off
  bool to_unit_0 = false;         // unit 0 active again afterwards
};

// Puts back units 0 to count - 1: identity texture matrix, target off,
// generation and array off as `how` says; then the model-view matrix mode
// (when count > 0).
void PutBackTextureLayers(int count, const LayerPutBack& how);
