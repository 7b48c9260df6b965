// TBatchSprite and TBatchSpriteMesh: the wrappers of batch sprites and of
// the meshes that draw one batch each.
//
// A batch sprite is a sprite drawn as one quad of its batch's mesh; the
// engine keeps a table of the batch meshes by batch id. TBatchSprite mirrors
// that table in batch_list (element i is batch i's mesh wrapper, element 0
// always empty; an entry the engine emptied, or one whose mesh has no
// wrapper, is Null), binds the newest batch id in current_batch, and loads
// batch textures through the wrapper's own texture pipeline.
//
// Both types live in entity_map. A batch mesh is wrapped only when asked for
// (CreateBatchMesh, LoadBatchTexture); BatchSpriteEntity answers the wrapper
// that exists and makes none. Freeing a batch mesh frees the sprites of its
// batch too: their wrappers are released with it (entity.cpp's subtree).
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0 or Null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wrapper/scene/sprite.h"

namespace quarvel {

class TBatchSpriteMesh : public TMesh {
 public:
  TBatchSpriteMesh();
  ~TBatchSpriteMesh() override;
  // Always a new batch-mesh wrapper for the address (Null for 0).
  static Ref<TBatchSpriteMesh> CreateObject(Entity* address);
  // Does nothing: the camera pass draws the batch through the engine mesh.
  void Render() override;
  // Answers Null and makes nothing: batch meshes come from the batch table.
  static Ref<TBatchSpriteMesh> Create(const Ref<TEntity>& parent);
};

class TBatchSprite : public TSprite {
 public:
  // ---- Globals ----------------------------------------------------------------
  // The mirror of the engine's batch table (batch_list), made with one
  // empty element by the wrapper module's start-up; rebuilt by CopyArray_.
  static std::vector<Ref<TBatchSpriteMesh>>& batch_list();
  // The table entries CopyArray_ consumed.
  static inline std::int32_t batch_list_id = 0;
  // The engine's newest batch id (current_batch); null until InitGlobals.
  static inline std::int32_t* current_batch = nullptr;

  BatchSprite* batch_sprite() const { return dynamic_cast<BatchSprite*>(mesh()); }

  // ---- Methods --------------------------------------------------------------------
  TBatchSprite();
  ~TBatchSprite() override;
  // Always a new batch-sprite wrapper for the address (Null for 0).
  static Ref<TBatchSprite> CreateObject(Entity* address);
  // Binds current_batch.
  static void InitGlobals();
  // FreeEntity is TMesh's (inherited): the engine gives the sprite's quad
  // back to its batch.

  // Rebuilds batch_list from the engine's table; any other array is left alone.
  static void CopyArray_(std::vector<Ref<TBatchSpriteMesh>>& array);
  // Does nothing.
  void Copy();
  // Moves the mesh of batch `batch_id` (0: the newest) under the parent
  // (Null: top level); the child mirrors on both sides are rebuilt.
  static void BatchSpriteParent(int batch_id, const Ref<TEntity>& parent, int global);
  // The existing wrapper of the sprite's batch mesh (of the newest batch for
  // Null, and for a freed sprite, which passes as Null), else Null.
  static Ref<TEntity> BatchSpriteEntity(const Ref<TBatchSprite>& sprite);
  // Positions the mesh of the sprite's batch (parent space).
  void BatchSpriteOrigin(float x, float y, float z);
  // Makes the batches up to the id; answers the newest batch's mesh, its
  // existing wrapper or else a new one.
  static Ref<TBatchSpriteMesh> CreateBatchMesh(int batch_id);
  // A new sprite in a batch (a batch mesh as parent picks its batch); Null
  // when the batch is full.
  static Ref<TBatchSprite> CreateBatchSprite(const Ref<TEntity>& parent);
  // Loads a texture onto a batch's mesh (an id outside the batches made:
  // the newest batch; none yet: batch 1), additive unless the flags ask for
  // alpha (2) or masking (4); answers that mesh's wrapper.
  static Ref<TBatchSpriteMesh> LoadBatchTexture(const std::string& file, int flags, int batch_id);
  // Does nothing.
  void UpdateBatch(const Ref<TEntity>& orientation);
};

}  // namespace quarvel
