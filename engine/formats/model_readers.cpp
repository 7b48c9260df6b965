#include "engine/formats/model_readers.h"

#include "engine/formats/b3d.h"
#include "engine/formats/loader_3ds.h"
#include "engine/formats/loader_x.h"
#include "engine/formats/md2.h"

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
