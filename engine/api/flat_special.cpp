// Flat commands of the special entities: batch sprites, particle emitters and
// particle batches, fluids and blobs, voxel sprites.
#include <string>

#include "engine/api/quarvel.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"

namespace {
// A flag parameter counts by its low byte only.
int Flag(int value) { return value & 0xFF; }
}  // namespace

extern "C" {

// ---- Batch sprites ------------------------------------------------------------------

BatchSpriteMesh* qvCreateBatchMesh(int batch_id) { return BatchSprite::CreateBatchMesh(batch_id); }

BatchSprite* qvCreateBatchSprite(Entity* parent) { return BatchSprite::CreateBatchSprite(parent); }

BatchSpriteMesh* qvLoadBatchTexture(const char* file, int flags, int batch_id) {
  return BatchSprite::LoadBatchTexture(std::string(file), flags, batch_id);
}

void qvBatchSpriteParent(int batch_id, Entity* parent, int global) {
  BatchSprite::BatchSpriteParent(batch_id, parent, Flag(global));
}

BatchSpriteMesh* qvBatchSpriteEntity(BatchSprite* sprite) {
  return BatchSprite::BatchSpriteEntity(sprite);
}

void qvBatchSpriteOrigin(BatchSprite* sprite, float x, float y, float z) {
  sprite->BatchSpriteOrigin(x, y, z);
}

}  // extern "C"
