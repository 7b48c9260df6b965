// The full-screen quad that the shadow pass, stencil masks and
// post-processing draw: a unit quad drawn as a triangle fan under an
// orthographic projection (0, 1, 1, 0, 0, 1) with the projection and
// model-view matrices saved around it, and the hand-over of the mesh
// renderer's state caches (Global::alpha_enable, blend_mode, fx1, fx2).
#pragma once

namespace screen_quad {

// Pushes the projection matrix (loaded with the identity) and the model-view
// matrix (loaded with the identity times the orthographic projection).
void Begin();
// Pops the model-view matrix, then the projection matrix, leaving the
// model-view matrix current.
void End();

// Points the vertex and normal arrays at the quad (and, when `tex_coords`,
// the texture-coordinate array of client unit 0), with no array buffer
// bound, so that no enabled array names memory that may be gone.
void PointArrays(bool tex_coords);
// Draws the quad (0, 0), (0, 1), (1, 1), (1, 0) as a triangle fan from the
// arrays set by PointArrays.
void Draw();

// Hands the renderer's caches over to a full-screen pass: the full-bright
// cache becomes 1 with every GL light switched off (the state the renderer
// means by it), and a set (or unknown) vertex-colour cache is cleared with
// the colour array and colour material switched off.
void FullBright();
// Blending on with (source alpha, one minus source alpha), caches updated.
void AlphaBlend();
// Blending off, cache updated.
void NoBlend();

}  // namespace screen_quad
