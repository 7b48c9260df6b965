// The choice of reader by file name, and the loading entries that go
// through it: Mesh::LoadMesh, Mesh::LoadAnimMesh and Entity::LoadAnimSeq.
#include "engine/formats/model_readers.h"

#include <string>

#include "engine/animation/animation.h"
#include "engine/material/model_texture.h"
#include "engine/core/entity.h"
#include "engine/formats/b3d.h"
#include "engine/formats/loader_3ds.h"
#include "engine/formats/loader_x.h"
#include "engine/formats/md2.h"
#include "engine/geometry/mesh.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ModelReaders::LoadFn ModelReaders::b3d = &B3D::LoadAnimB3D;
ModelReaders::LoadFn ModelReaders::tds = &Loader3DS::Load3DS;
ModelReaders::LoadFn ModelReaders::md2 = &MD2::LoadMD2;
ModelReaders::LoadFn ModelReaders::x = &LoaderX::LoadX;

ModelReader ModelReaders::ReaderFor(const std::string& file) {
  if (file.size() >= 4) {
    const std::string ext = file.substr(file.size() - 4);
    if (ext == ".3ds") return ModelReader::k3DS;
    if (ext == ".md2") return ModelReader::kMD2;
  }
  return ModelReader::kB3D;
}

Mesh* ModelReaders::Load(ModelReader reader, const std::string& file, Entity* parent) {
  LoadFn fn = nullptr;
  switch (reader) {
    case ModelReader::k3DS: fn = tds; break;
    case ModelReader::kMD2: fn = md2; break;
    case ModelReader::kB3D: fn = b3d; break;
    case ModelReader::kX: fn = x; break;
  }
  return fn != nullptr ? fn(file, parent) : nullptr;
}

Mesh* Mesh::LoadAnimMesh(const std::string& file, Entity* parent) {
  return ModelReaders::Load(ModelReaders::ReaderFor(file), file, parent);
}

Mesh* Mesh::LoadMesh(const std::string& file, Entity* parent) {
  if (EndsWith(file, ".3ds")) return ModelReaders::Load(ModelReader::k3DS, file, parent);
  if (EndsWith(file, ".x")) return ModelReaders::Load(ModelReader::kX, file, parent);

  Mesh* loaded = Mesh::LoadAnimMesh(file, nullptr);
  if (loaded == nullptr) return nullptr;
  // A vertex-animated model (MD2) reads no_surfs -1 while its surface list
  // holds its surface, whose first vertices are frame 0: that is merged.
  if (loaded->no_surfs < 0) loaded->no_surfs = static_cast<int>(loaded->surf_list.size());

  Mesh* merged = Mesh::NewMesh();
  loaded->TransformGeometry(loaded->mat);  // into world space
  loaded->AddMesh(merged);
  Mesh::CollapseChildren(loaded, merged);
  loaded->FreeEntity();

  merged->class_name = "Mesh";
  merged->EnterScene(parent);
  return merged;
}

int Entity::LoadAnimSeq(const std::string& file) {
  // The model is read for its keys alone: the textures its load brings in
  // go again with it.
  const ModelTextureMark textures = MarkModelTextures();
  Mesh* root = ModelReaders::Load(ModelReader::kB3D, file, nullptr);
  if (root == nullptr) return 0;  // nothing loaded: nothing changes
  const int seq = (anim == 0 || root->anim == 0) ? 0 : Animation::AppendLoadedSeq(*this, *root);
  root->FreeEntity();
  DropModelTexturesSince(textures);
  return seq;
}
