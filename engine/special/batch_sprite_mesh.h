// BatchSpriteMesh: the mesh that draws one batch of batch sprites. Its single
// surface holds four vertices per slot; at each render every live sprite's
// quad is rebuilt from the sprite's world position, angle, scale, handle and
// colour, facing the camera through an invisible child sprite (the view
// sprite) that the camera pass turns toward the camera like any sprite. The
// quads are drawn unrotated at the batch mesh's position by the mesh render.
//
// Members are declared in binding order (engine/api/members/batch_sprite_mesh.inc numbers them).
#pragma once

#include <list>
#include <vector>

#include "engine/geometry/mesh.h"

class BatchSprite;
class Sprite;

class BatchSpriteMesh : public Mesh {
 public:
  Surface* surf = nullptr;             // the batch surface (owned through surf_list)
  std::vector<int> free_slots;         // slots given back by freed sprites, reused last first
  int sprite_count = 0;                // live sprites of the batch
  std::list<BatchSprite*> sprite_list; // live sprites in creation order
  int batch_id = 0;                    // the mesh's batch id
  Sprite* view_sprite = nullptr;       // child sprite whose world matrix orients the quads

  // ---- Virtual operations (slot 0 is the mesh's: a copy is a plain mesh) --
  // 1: frees the batch's sprites, empties its table entry, then the mesh.
  void FreeEntity() override;
  // 3: rebuilds the quads and the bounds, then the mesh render.
  void Render() override;

  // A batch mesh under parent (none: top level), listed, with its surface
  // and view sprite.
  static BatchSpriteMesh* Create(Entity* parent = nullptr);

  // The render's work before the draw: the rotation and scale of the world
  // matrix reset, every sprite's quad rebuilt, the bounds and culling
  // radius measured, and an emptied batch's surface and lists cleared.
  void UpdateQuads();

  // Rebuilds one sprite's quad with the orientation rows of `orient` and
  // widens the running bounds (min/max, public form) by its corners. A
  // sprite with alpha 0 keeps its last quad.
  void UpdateQuad(BatchSprite* sprite, const Matrix& orient, float bmin[3], float bmax[3]);

  // The matrix whose rows 0 and 1 orient the quads: the view sprite's world
  // matrix (the mesh's own once the view sprite is gone).
  const Matrix& Orientation() const;

  // Gives a freed sprite's slot back and forgets the sprite.
  void ReleaseSprite(BatchSprite* sprite);

 protected:
  BatchSpriteMesh() = default;
  ~BatchSpriteMesh() override = default;
};
