// Texture-layer state shared by the mesh, particle, fluid, voxel and terrain
// draws (their texture environment is SetBasicCombineMode, texture_params.h).
#pragma once

class Texture;

// Loads the texture matrix of a texture layer: its position, angle and scale,
// the sphere-map flip, and for a cube map the flip and the inverse camera
// rotation (the transpose of the view's 3x3). Leaves the model-view matrix mode.
void LoadTextureMatrix(const Texture& t, bool cube);
