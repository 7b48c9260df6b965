// The extended commands of batch sprites.
#include <string>

#include "wrapper/commands.h"
#include "wrapper/commands/dispatch.h"

namespace quarvel {

using dispatch::Do;

// A batch is picked by its id, not by a wrapper, so there is no receiver to check and the answer
// is always 0.
int BatchSpriteParent(int batch_id, const Ref<TEntity>& parent, int global) {
  TBatchSprite::BatchSpriteParent(batch_id, parent, global);
  return 0;
}

// A Null sprite stands for the newest batch.
Ref<TEntity> BatchSpriteEntity(const Ref<TBatchSprite>& sprite) {
  return TBatchSprite::BatchSpriteEntity(sprite);
}

int BatchSpriteOrigin(const Ref<TBatchSprite>& sprite, float x, float y, float z) {
  return Do(sprite, &TBatchSprite::BatchSpriteOrigin, x, y, z);
}

Ref<TBatchSprite> CreateBatchSprite(const Ref<TEntity>& parent) {
  return TBatchSprite::CreateBatchSprite(parent);
}

Ref<TBatchSpriteMesh> LoadBatchTexture(const std::string& file, int flags, int batch_id) {
  // The texture loader is a static of the batch class and answers a TBatchSpriteMesh wrapper for
  // the given id.
  return TBatchSprite::LoadBatchTexture(file, flags, batch_id);
}

}  // namespace quarvel
