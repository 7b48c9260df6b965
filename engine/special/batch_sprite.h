// BatchSprite: a camera-facing quad drawn within a batch. Every batch
// sprite owns four vertices (a "slot") in the single surface of the
// BatchSpriteMesh of its batch; the batch mesh rebuilds all of its quads at
// each render and draws them with one call.
//
// Batches are numbered from 1. A process-wide table maps batch ids to batch
// meshes, and the newest batch is the default batch for sprites made without
// a batch mesh as parent. A batch sprite has no surface of its own and stands
// in no list of the scene (unless it was given an ordinary entity as parent).
//
// Lifetime: freeing a sprite gives its slot back to the batch (its quad turns
// transparent black until the slot is reused or the batch empties). Freeing a
// batch mesh frees the sprites of its batch and empties the batch's table
// entry; the entry is made again the next time the batch is needed.
//
// Members are declared in binding order (engine/api/members/batch_sprite.inc numbers them).
#pragma once

#include <list>
#include <string>
#include <vector>

#include "engine/geometry/sprite.h"

class BatchSpriteMesh;

class BatchSprite : public Sprite {
 public:
  int batch_id = 0;     // the batch the sprite belongs to
  int vertex_slot = 0;  // first vertex of its quad in the batch surface; a multiple of 4
  static std::vector<BatchSpriteMesh*> batch_list;  // batch meshes by id; entry 0 unused
  static int current_batch;                         // newest batch id; 0 before the first

  // Quads a batch can hold: its triangles address vertices with 16 bits.
  static constexpr int kMaxQuads = 16384;
  // Highest batch id that CreateBatchMesh makes.
  static constexpr int kMaxBatches = 65535;

  // ---- Virtual operations (slot 0 is the sprite's: a copy is an ordinary
  // sprite in no batch; slots 2 and 3 are the mesh's) ----------------------
  void FreeEntity() override;  // 1: gives the slot back, then frees the sprite

  // ---- The batch table ---------------------------------------------------
  // Makes batches up to `id` when it lies above current_batch (at least one
  // when none exists) and answers the mesh of the newest batch, which is not
  // necessarily the one asked for.
  static BatchSpriteMesh* CreateBatchMesh(int id);
  // A sprite in a batch: the parent's batch when the parent is a batch mesh
  // (the sprite then has no parent), else the newest batch; another entity
  // as parent becomes the sprite's parent. Null when the batch is full.
  static BatchSprite* CreateBatchSprite(Entity* parent = nullptr);
  // Loads a texture onto a batch mesh (id outside 1..current_batch: the
  // newest batch; none yet: batch 1); additive blending unless the flags
  // ask for alpha or masking. Answers the batch mesh. Defined with the
  // texture loader (engine/material/batch_sprite_texture.cpp).
  static BatchSpriteMesh* LoadBatchTexture(std::string file, int flags, int id);
  // Re-parents a batch mesh; id 0 means the newest batch. Nothing happens
  // for an id outside 1..current_batch.
  static void BatchSpriteParent(int id, Entity* parent, int global);
  // The batch mesh of a sprite; for null, the newest batch's mesh (null when
  // there is no batch, or its mesh was freed: this makes nothing).
  static BatchSpriteMesh* BatchSpriteEntity(BatchSprite* sprite);
  // The mesh of batch `id` (1..current_batch), made again when it was freed;
  // null for other ids.
  static BatchSpriteMesh* BatchMesh(int id);

  // ---- On one sprite -------------------------------------------------------
  // Positions the batch mesh of the sprite's batch (parent space).
  void BatchSpriteOrigin(float x, float y, float z);
  // Rebuilds this sprite's quad with the orientation of `orient`'s world
  // matrix (the batch's view sprite when null).
  void UpdateBatch(Entity* orient);

 protected:
  BatchSprite() = default;
  ~BatchSprite() override = default;

 private:
  friend class BatchSpriteMesh;
  // Where the sprite stands in its batch mesh's sprite_list, so that leaving
  // it takes constant time however many sprites the batch holds.
  std::list<BatchSprite*>::iterator list_pos_;
  bool listed_ = false;
};
