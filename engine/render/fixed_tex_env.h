// The texture environment that the particle, fluid and voxel draws give a
// texture unit, by the texture's combine mode: 0 replace, 1 decal,
// 2 modulate, 3 add, 4 dot3, 5 modulate twice; any other value modulate.
// The modes that combine set the unit's colour scale, so a doubling never
// carries over to a later draw.
#pragma once

class Texture;

void SetFixedTexEnv(int blend);

// Loads the texture matrix of a texture layer: its position, angle and scale,
// the sphere-map flip, and for a cube map the flip and the inverse camera
// rotation (the transpose of the view's 3x3). Leaves the model-view matrix mode.
void LoadTextureMatrix(const Texture& t, bool cube);
