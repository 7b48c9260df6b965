// Sprite: a mesh made of one square quad that is drawn facing the camera
// (light glows, particles). It keeps its own rotation in the plane of the
// quad, a two-axis scale, a handle (the quad point placed at the sprite's
// position), a view mode (how it turns toward the camera) and a render mode.
//
// The camera pass rebuilds the draw matrix `mat_sp` (member 5 of Mesh) of
// every visible sprite of render mode 1 or 2 (Camera::UpdateSprite), and the
// mesh draw uses `mat_sp` in place of the world matrix for sprites.
//
// The quad surface is shared by a sprite and every copy made from it: each of
// them holds one use of it (Surface::Retain), and the surface goes when the
// last of them is freed.
//
// Members are declared in binding order (engine/api/members/sprite.inc numbers them).
#pragma once

#include <string>

#include "engine/geometry/mesh.h"

class Sprite : public Mesh {
 public:
  float angle = 0.0f;    // rotation of the quad in its own plane, degrees
  float scale_x = 1.0f;  // scale along the quad's x axis
  float scale_y = 1.0f;  // scale along the quad's y axis
  float handle_x = 0.0f; // quad point (-1..1 spans the quad) placed at the position
  float handle_y = 0.0f;
  int view_mode = 1;     // 1 face the camera's view plane, 2 keep own orientation,
                         //   3 camera yaw and pitch, 4 camera yaw only (upright)
  int render_mode = 1;   // 1 drawn alone, 2 also batched, 3 handed to a particle batch

  // ---- Virtual operations (slots 2 and 3 are the mesh's) ------------------
  Entity* CopyEntity(Entity* parent) override;  // 0: shares the quad surface
  // A deep copy (CopyMesh) takes the mesh's steps: it makes a plain mesh.
  void CopyStart(CopyJob& job) override;
  void CopyFinish(CopyJob& job) override;
  void FreeEntity() override;                   // 1: the quad survives while copies use it

  // ---- Creation --------------------------------------------------------------
  // A full-bright sprite with its quad, linked under parent and listed.
  static Sprite* CreateSprite(Entity* parent = nullptr);
  // CreateSprite, then the texture in slot 0 and, unless flags has 2 or 4,
  // additive blending. A texture that does not load leaves the sprite
  // untextured.
  static Sprite* LoadSprite(std::string file, int flags = 1, Entity* parent = nullptr);
  // A bare sprite: defaults only, no surface, no parent, in no list.
  static Sprite* NewSprite();

  // ---- Settings --------------------------------------------------------------
  void RotateSprite(float ang);
  void ScaleSprite(float x, float y);
  void HandleSprite(float x, float y);
  void SpriteViewMode(int mode);
  void SpriteRenderMode(int mode);
  // Texture coordinates of the quad as the pixel rectangle (x, y, width,
  // height) of a texture of tex_width x tex_height; pixel (x, y) is the
  // quad's top-left corner. Nothing happens without the quad surface.
  void SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height,
                       int coord_set = 0);
  // Colour (0-255) of quad vertex 0-3, alpha 1. Other vertex numbers, or a
  // sprite without its quad, change nothing.
  void SpriteVertexColor(int vertex, float red, float green, float blue);

  // The quad surface (surface 1), or null for a bare sprite.
  Surface* QuadSurface();

 protected:
  Sprite() = default;
  ~Sprite() override = default;
};
