// BatchSprite: the batch table, making sprites in batches, the batch
// operations and freeing a sprite.
#include "engine/special/batch_sprite.h"

#include <algorithm>
#include <iterator>

#include "engine/core/global.h"
#include "engine/geometry/surface.h"
#include "engine/special/batch_sprite_mesh.h"

std::vector<BatchSpriteMesh*> BatchSprite::batch_list;
int BatchSprite::current_batch = 0;

namespace {

// The table entry of a batch id, growing the table as the batch ids rise.
BatchSpriteMesh*& Entry(int id) {
  std::vector<BatchSpriteMesh*>& table = BatchSprite::batch_list;
  if (static_cast<size_t>(id) >= table.size()) table.resize(static_cast<size_t>(id) + 5, nullptr);
  return table[static_cast<size_t>(id)];
}

BatchSpriteMesh* MakeBatchMesh(int id) {
  BatchSpriteMesh* m = BatchSpriteMesh::Create(nullptr);
  m->batch_id = id;
  Entry(id) = m;
  return m;
}

}  // namespace

BatchSpriteMesh* BatchSprite::BatchMesh(int id) {
  if (id < 1 || id > current_batch) return nullptr;
  BatchSpriteMesh*& entry = Entry(id);
  if (entry == nullptr) entry = MakeBatchMesh(id);
  return entry;
}

BatchSpriteMesh* BatchSprite::CreateBatchMesh(int id) {
  if (current_batch != 0 && id <= current_batch) return BatchMesh(current_batch);
  // Every id up to the one asked for gets a batch: a huge id would make
  // meshes until memory runs out.
  id = std::min(id, kMaxBatches);
  do {
    const int new_id = current_batch + 1;
    current_batch = new_id;
    MakeBatchMesh(new_id);
  } while (current_batch < id);
  return BatchMesh(current_batch);
}

BatchSprite* BatchSprite::CreateBatchSprite(Entity* parent) {
  BatchSpriteMesh* parent_batch = dynamic_cast<BatchSpriteMesh*>(parent);
  int id = 0;
  if (parent_batch != nullptr && parent_batch->batch_id > 0) {
    id = parent_batch->batch_id;
    if (id > current_batch) CreateBatchMesh(id);
  } else if (current_batch != 0) {
    id = current_batch;
  } else {
    id = 1;
    CreateBatchMesh(1);
  }
  BatchSpriteMesh* mesh = BatchMesh(id);
  if (mesh == nullptr || mesh->surf == nullptr) return nullptr;
  Surface* surf = mesh->surf;

  // A batch whose triangles cannot address another quad takes no sprite.
  int slot = 0;
  if (!mesh->free_slots.empty()) {
    slot = mesh->free_slots.back();
    mesh->free_slots.pop_back();
  } else {
    if (mesh->sprite_count >= kMaxQuads) return nullptr;
    slot = mesh->sprite_count * 4;
    constexpr float kPos[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    constexpr float kUV[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int v = 0; v < 4; ++v) surf->AddVertex(kPos[v][0], kPos[v][1], 0.0f, kUV[v][0], kUV[v][1]);
    surf->AddTriangle(slot, slot + 1, slot + 2);
    surf->AddTriangle(slot, slot + 2, slot + 3);
    surf->reset_vbo = Surface::kDirtyAll;
  }
  mesh->sprite_count += 1;
  // The render computes the bounds from the quads.
  mesh->reset_bounds = 0;

  BatchSprite* s = new BatchSprite();
  s->class_name = "BatchSprite";
  s->batch_id = id;
  s->vertex_slot = slot;
  mesh->sprite_list.push_back(s);
  s->list_pos_ = std::prev(mesh->sprite_list.end());
  s->listed_ = true;

  if (parent != nullptr && parent_batch == nullptr) {
    s->EntityParent(parent, 1);
    s->mat = parent->mat;
  }
  return s;
}

void BatchSprite::BatchSpriteParent(int id, Entity* parent, int global) {
  if (id == 0) id = current_batch;
  if (BatchSpriteMesh* mesh = BatchMesh(id)) mesh->EntityParent(parent, global);
}

BatchSpriteMesh* BatchSprite::BatchSpriteEntity(BatchSprite* sprite) {
  // A query: it answers the table entry and makes nothing (the batch of a
  // live sprite always exists).
  const int id = sprite != nullptr ? sprite->batch_id : current_batch;
  if (id < 1 || static_cast<size_t>(id) >= batch_list.size()) return nullptr;
  return batch_list[static_cast<size_t>(id)];
}

void BatchSprite::BatchSpriteOrigin(float x, float y, float z) {
  if (BatchSpriteMesh* mesh = BatchMesh(batch_id)) mesh->PositionEntity(x, y, z, 0);
}

void BatchSprite::UpdateBatch(Entity* orient) {
  BatchSpriteMesh* mesh = BatchMesh(batch_id);
  if (mesh == nullptr || mesh->surf == nullptr) return;
  float bmin[3] = {1e9f, 1e9f, 1e9f};
  float bmax[3] = {-1e9f, -1e9f, -1e9f};
  mesh->UpdateQuad(this, orient != nullptr ? orient->mat : mesh->Orientation(), bmin, bmax);
}

void BatchSprite::FreeEntity() {
  // The batch mesh of a live sprite exists: freeing a batch mesh frees its
  // sprites first.
  if (batch_id > 0 && static_cast<size_t>(batch_id) < batch_list.size())
    if (BatchSpriteMesh* mesh = batch_list[static_cast<size_t>(batch_id)]) mesh->ReleaseSprite(this);
  mat.LoadIdentity();
  Entity::FreeEntity();
  ReleaseAndDelete();
}
