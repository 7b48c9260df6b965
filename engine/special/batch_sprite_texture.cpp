// Texturing a batch of batch sprites: loads the texture and puts it on the
// batch mesh.
#include <algorithm>
#include <string>

#include "engine/material/texture.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"

BatchSpriteMesh* BatchSprite::LoadBatchTexture(std::string file, int flags, int id) {
  if (id < 1 || id > current_batch) id = current_batch;
  if (id == 0) id = 1;
  if (batch_list.size() < 10) batch_list.resize(10, nullptr);
  CreateBatchMesh(id);
  BatchSpriteMesh* mesh = BatchMesh(id);
  if (mesh == nullptr) return nullptr;
  Texture* tex = Texture::LoadTexture(file, flags, nullptr);
  mesh->EntityTexture(tex, 0, 0, 0);
  if ((flags & (TEX_ALPHA | TEX_MASKED)) == 0) mesh->EntityBlend(3, 0);
  return mesh;
}
