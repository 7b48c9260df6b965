// The GL state a texture asks for on the active unit. Sampling: set on the 2D texture
// bound to the active unit: filtering (trilinear with mip-maps, nearest
// without) and wrapping per axis (clamped to the edge or repeated).
#pragma once

class Texture;

// flags: 8 mip-mapped, 16 clamp u, 32 clamp v (the texture flag bits).
void SetTexture2DFilterAndWrap(int flags);

// The texture environment of the active unit for a texture's combine mode
// (0 replace, 1 decal, 2 modulate, 3 add, 4 dot3, 5 modulate twice, 6 blend,
// 7 subtract, 8 interpolate by the constant, 9 the texture's own table; any
// other value modulate). The combine modes set the unit's colour scale, so a
// doubling left by mode 5 never carries over to the next texture.
void SetTextureCombineMode(const Texture& t);
// The same for modes 0-5 alone (any other value modulate): the environment of
// the particle, fluid, voxel and terrain draws.
void SetBasicCombineMode(int blend);
