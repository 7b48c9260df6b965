#include "wrapper/special/batch_sprite.h"

#include "wrapper/material/texture.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/scene/pivot.h"

namespace quarvel {

namespace {

// The engine statics of the batch sprites: the batch table and the newest
// batch id.
constexpr int kBatchClass = qv::BatchSprite::kClass;
constexpr int kBatchTable = qv::BatchSprite::batch_list;
constexpr int kCurrentBatch = qv::BatchSprite::current_batch;
// Texture flags that keep a batch's blend: alpha (2) and masked (4).
constexpr int kKeepBlendFlags = 2 | 4;
constexpr int kAdditiveBlend = 3;

Entity* Inst(const Ref<TEntity>& w) { return InstanceAs<Entity>(w); }

// The newest batch id, read through current_batch once it is bound.
int CurrentBatchId() {
  const std::int32_t* p = TBatchSprite::current_batch != nullptr
                              ? TBatchSprite::current_batch
                              : qvGlobalIntPtr(kBatchClass, kCurrentBatch);
  return p != nullptr ? *p : 0;
}

// The engine's table entry for a batch id: null for an id the table does
// not hold and for an entry the engine emptied.
Entity* TableEntry(int id) {
  if (id < 1 || id >= qvGlobalListSize(kBatchClass, kBatchTable)) return nullptr;
  std::int32_t cursor = id;
  return qvGlobalBatchSpriteArrayItem(kBatchClass, kBatchTable, &cursor);
}

// Rebuilds the child mirror of an engine parent (of the root for none).
void RefreshChildren(Entity* parent) {
  if (parent != nullptr) {
    if (const Ref<TEntity> w = TEntity::GetObject(parent)) w->CopyList(w->child_list);
  } else if (MirrorOf<TEntity>* root = RootChildList()) {
    TEntity::CopyList_(*root);
  }
}

// After an engine call that may have made batch meshes (listed at the top
// level and in the entity list): both mirrors are brought up to date.
void MirrorMadeMeshes(std::int32_t listed_before) {
  if (qvGlobalListSize(qv::Entity::kClass, qv::Entity::entity_list) == listed_before) return;
  TEntity::CopyList_(TEntity::entity_list());
  RefreshChildren(nullptr);
}

}  // namespace

// ---- TBatchSpriteMesh ----------------------------------------------------------------

TBatchSpriteMesh::TBatchSpriteMesh() { LogNew("TBatchSpriteMesh"); }

TBatchSpriteMesh::~TBatchSpriteMesh() { LogDel("TBatchSpriteMesh"); }

Ref<TBatchSpriteMesh> TBatchSpriteMesh::CreateObject(Entity* address) {
  return NewWrapper<TBatchSpriteMesh>(address);
}

void TBatchSpriteMesh::Render() {}

Ref<TBatchSpriteMesh> TBatchSpriteMesh::Create(const Ref<TEntity>& /*parent*/) { return nullptr; }

// ---- TBatchSprite --------------------------------------------------------------------

std::vector<Ref<TBatchSpriteMesh>>& TBatchSprite::batch_list() {
  static auto* list = new std::vector<Ref<TBatchSpriteMesh>>(1);  // lives for the whole run
  return *list;
}

TBatchSprite::TBatchSprite() { LogNew("TBatchSprite"); }

TBatchSprite::~TBatchSprite() { LogDel("TBatchSprite"); }

Ref<TBatchSprite> TBatchSprite::CreateObject(Entity* address) {
  return NewWrapper<TBatchSprite>(address);
}

void TBatchSprite::InitGlobals() { current_batch = qvGlobalIntPtr(kBatchClass, kCurrentBatch); }

void TBatchSprite::CopyArray_(std::vector<Ref<TBatchSpriteMesh>>& array) {
  if (&array != &batch_list()) return;
  batch_list_id = 0;
  const std::int32_t n = qvGlobalListSize(kBatchClass, kBatchTable);
  for (std::int32_t i = 0; i < n; ++i) {
    Entity* mesh = qvGlobalBatchSpriteArrayItem(kBatchClass, kBatchTable, &batch_list_id);
    array.resize(static_cast<std::size_t>(batch_list_id));
    array.back() = ExistingWrapper<TBatchSpriteMesh>(mesh);
  }
}

void TBatchSprite::Copy() {}

void TBatchSprite::BatchSpriteParent(int batch_id, const Ref<TEntity>& parent, int global) {
  const int id = batch_id == 0 ? CurrentBatchId() : batch_id;
  Entity* before = TableEntry(id);
  Entity* old_parent = before != nullptr ? qvEntityParentObj(before, qv::Entity::parent) : nullptr;
  const std::int32_t listed_before = qvGlobalListSize(qv::Entity::kClass, qv::Entity::entity_list);
  qvBatchSpriteParent(batch_id, Inst(parent), global);
  // The engine makes a freed batch's mesh again before it moves it.
  MirrorMadeMeshes(listed_before);
  Entity* mesh = TableEntry(id);
  if (mesh == nullptr) return;
  Entity* new_parent = qvEntityParentObj(mesh, qv::Entity::parent);
  if (const Ref<TEntity> w = TEntity::GetObject(mesh)) w->parent = TEntity::GetObject(new_parent);
  if (before == mesh) RefreshChildren(old_parent);
  RefreshChildren(new_parent);
}

Ref<TEntity> TBatchSprite::BatchSpriteEntity(const Ref<TBatchSprite>& sprite) {
  // A freed sprite passes as Null, like any freed argument: the newest batch.
  BatchSprite* s = sprite != nullptr ? sprite->batch_sprite() : nullptr;
  return TEntity::GetObject(qvBatchSpriteEntity(s));
}

void TBatchSprite::BatchSpriteOrigin(float x, float y, float z) {
  if (BatchSprite* s = batch_sprite()) qvBatchSpriteOrigin(s, x, y, z);
}

Ref<TBatchSpriteMesh> TBatchSprite::CreateBatchMesh(int batch_id) {
  const std::int32_t listed_before = qvGlobalListSize(qv::Entity::kClass, qv::Entity::entity_list);
  Entity* mesh = qvCreateBatchMesh(batch_id);
  Ref<TBatchSpriteMesh> w = ExistingWrapper<TBatchSpriteMesh>(mesh);
  if (w == nullptr) w = TBatchSpriteMesh::CreateObject(mesh);
  MirrorMadeMeshes(listed_before);
  return w;
}

Ref<TBatchSprite> TBatchSprite::CreateBatchSprite(const Ref<TEntity>& parent) {
  const std::int32_t listed_before = qvGlobalListSize(qv::Entity::kClass, qv::Entity::entity_list);
  Ref<TBatchSprite> sprite = CreateObject(qvCreateBatchSprite(Inst(parent)));
  MirrorMadeMeshes(listed_before);
  return sprite;
}

Ref<TBatchSpriteMesh> TBatchSprite::LoadBatchTexture(const std::string& file, int flags,
                                                     int batch_id) {
  const std::int32_t listed_before = qvGlobalListSize(qv::Entity::kClass, qv::Entity::entity_list);
  if (texture_loader_mode == 2) {
    Ref<TBatchSpriteMesh> mesh =
        TBatchSpriteMesh::CreateObject(qvLoadBatchTexture(file.c_str(), flags, batch_id));
    MirrorMadeMeshes(listed_before);
    return mesh;
  }
  const int newest = CurrentBatchId();
  int id = batch_id;
  if (id < 1 || id > newest) id = newest;
  if (id == 0) id = 1;
  // Makes batch 1 when there is none; the newest batch's mesh is wrapped.
  TBatchSpriteMesh::CreateObject(qvCreateBatchMesh(id));
  MirrorMadeMeshes(listed_before);
  const Ref<TTexture> texture = TTexture::LoadTexture(file, flags, nullptr);
  CopyArray_(batch_list());
  std::vector<Ref<TBatchSpriteMesh>>& list = batch_list();
  Ref<TBatchSpriteMesh> mesh =
      static_cast<std::size_t>(id) < list.size() ? list[static_cast<std::size_t>(id)] : nullptr;
  if (mesh == nullptr) {
    // A batch made on the way to a later id has no wrapper yet: its mesh is
    // wrapped now, so that the texture has somewhere to go.
    if (Entity* engine = TableEntry(id)) {
      mesh = TBatchSpriteMesh::CreateObject(engine);
      if (static_cast<std::size_t>(id) < list.size()) list[static_cast<std::size_t>(id)] = mesh;
    }
  }
  if (mesh == nullptr) return nullptr;
  mesh->EntityTexture(texture, 0, 0);
  if ((flags & kKeepBlendFlags) == 0) mesh->EntityBlend(kAdditiveBlend);
  return mesh;
}

void TBatchSprite::UpdateBatch(const Ref<TEntity>& /*orientation*/) {}

}  // namespace quarvel
