// The GL sampling state a texture's flags ask for, set on the 2D texture
// bound to the active unit: filtering (trilinear with mip-maps, nearest
// without) and wrapping per axis (clamped to the edge or repeated).
#pragma once

// flags: 8 mip-mapped, 16 clamp u, 32 clamp v (the texture flag bits).
void SetTexture2DFilterAndWrap(int flags);
