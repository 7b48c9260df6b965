#include "wrapper/readers/mesh_loader.h"

#include "engine/api/quarvel.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/3ds_anim_reader.h"
#include "wrapper/readers/3ds_reader.h"
#include "wrapper/readers/b3d_reader.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/readers/md2_reader.h"

namespace quarvel {

namespace {

using Reader = Ref<TMesh> (*)(toolkit::Stream&, const std::string&, const Ref<TEntity>&);

// "3ds": the keyframer reader when MeshLoader "3ds2" chose it, else T3DS.
Ref<TMesh> Read3DS(toolkit::Stream& stream, const std::string& url, const Ref<TEntity>& parent) {
  if (loader_use_3ds2 != 0) return T3DS2().LoadAnim3DSFromStream(stream, url, parent);
  return T3DS().Load3DSFromStream(stream, url, parent);
}

// The wrapper reader for an extension, compared case-sensitively; null for
// none.
Reader WrapperReaderFor(const std::string& ext) {
  if (ext == "b3d") return &TB3D::LoadAnimB3DFromStream;
  if (ext == "md2") return &TMD2::LoadMD2FromStream;
  if (ext == "3ds") return &Read3DS;
  return nullptr;
}

bool WrapperLoadersAnswer() { return mesh_loader_mode == 0 || (mesh_loader_mode & 1) != 0; }
bool EngineLoadersAnswer() { return mesh_loader_mode == 0 || (mesh_loader_mode & 2) != 0; }

int KnownExtension(const std::string& extension) {
  const std::string e = toolkit::Lower(extension);
  return e == "b3d" || e == "md2" || e == "3ds" ? 1 : 0;
}

// Reads through the wrapper reader of the url's extension; Null with the
// failure line when there is none or it made nothing.
Ref<TMesh> ReadWithWrapper(toolkit::Stream& stream, const std::string& url,
                           const Ref<TEntity>& parent, const char* failure) {
  Reader reader = WrapperReaderFor(toolkit::ExtractExt(url));
  Ref<TMesh> mesh = reader != nullptr ? reader(stream, url, parent) : nullptr;
  if (mesh == nullptr) toolkit::DebugLog(std::string(failure) + url);
  return mesh;
}

// Offers the stream to each loader from the head; a stream error inside a
// loader counts as no mesh. The stream is closed at the end.
Ref<TMesh> OfferToLoaders(const toolkit::StreamPtr& stream, const std::string& url,
                          const Ref<TEntity>& parent, bool anim) {
  const long long pos = stream->Pos();
  Ref<TMesh> mesh;
  if (pos >= 0) {
    for (std::shared_ptr<TMeshLoader> loader = mesh_loader_head(); loader != nullptr && mesh == nullptr;
         loader = loader->_succ) {
      stream->Seek(pos);
      try {
        mesh = anim ? loader->LoadAnimMesh(*stream, url, parent) : loader->LoadMesh(*stream, url, parent);
      } catch (const toolkit::StreamError&) {
        mesh = nullptr;
      }
    }
  }
  stream->Close();
  return mesh;
}

Ref<TMesh> LoadFromUrl(const std::string& url, const Ref<TEntity>& parent, bool anim) {
  toolkit::StreamPtr stream = toolkit::ReadFile(url);
  if (stream == nullptr) {
    toolkit::DebugLog(" Invalid " + toolkit::ExtractExt(url) + " stream: " + url);
    return nullptr;
  }
  return OfferToLoaders(stream, url, parent, anim);
}

Ref<TMesh> LoadFromStream(const toolkit::StreamPtr& stream, const Ref<TEntity>& parent, bool anim) {
  if (stream == nullptr) {
    toolkit::DebugLog(" Invalid  stream: ");
    return nullptr;
  }
  return OfferToLoaders(stream, "", parent, anim);
}

}  // namespace

std::shared_ptr<TMeshLoader>& mesh_loader_head() {
  static auto* head = new std::shared_ptr<TMeshLoader>();
  return *head;
}

void TMeshLoader::Enter(const std::shared_ptr<TMeshLoader>& loader) {
  loader->_succ = mesh_loader_head();
  mesh_loader_head() = loader;
}

// ---- The wrapper's readers --------------------------------------------------------------

int TMeshLoaderMax::CanLoadMesh(const std::string& extension) { return KnownExtension(extension); }

Ref<TMesh> TMeshLoaderMax::LoadAnimMesh(toolkit::Stream& stream, const std::string& url,
                                        const Ref<TEntity>& parent) {
  if (!WrapperLoadersAnswer()) return nullptr;
  return ReadWithWrapper(stream, url, parent, " LoadAnimMesh failed: ");
}

Ref<TMesh> TMeshLoaderMax::LoadMesh(toolkit::Stream& stream, const std::string& url,
                                    const Ref<TEntity>& parent) {
  if (!WrapperLoadersAnswer()) return nullptr;
  // The model is read at the top level, so that collapsing it moves its
  // vertices into the model's own space only; the static mesh then takes
  // the parent (read under the parent, they would be moved by it twice).
  Ref<TMesh> m = ReadWithWrapper(stream, url, nullptr, " LoadMesh failed: ");
  if (m == nullptr) return nullptr;
  // A vertex-animated model (MD2) reads no_surfs -1 while its surface list
  // holds its surface, whose first vertices are frame 0: that is merged.
  if (m->no_surfs != nullptr && *m->no_surfs < 0) {
    m->CopyList(m->surf_list);
    *m->no_surfs = static_cast<std::int32_t>(m->surf_list.Snapshot().size());
  }
  // The model becomes one static mesh: its meshes collapse into a new one,
  // which takes the model's place.
  m->HideEntity();
  Ref<TMesh> r = m->CollapseAnimMesh();
  if (r == nullptr) {
    m->FreeEntity();
    return nullptr;
  }
  r->SetString(r->name, m->GetString(m->name));
  r->SetString(r->class_name, "Mesh");
  r->AddParent(parent);
  r->EntityListAdd(TEntity::entity_list(), nullptr);
  m->FreeEntity();
  if (parent == nullptr || parent->Live() == nullptr) {
    r->UpdateMat(1);
  } else {
    if (r->mat != nullptr && parent->mat != nullptr) r->mat->Overwrite(parent->mat);
    r->UpdateMat(0);
  }
  return r;
}

// ---- The engine's readers ----------------------------------------------------------------

int TMeshLoaderQuarvel::CanLoadMesh(const std::string& extension) { return KnownExtension(extension); }

Ref<TMesh> TMeshLoaderQuarvel::LoadMesh(toolkit::Stream&, const std::string& url,
                                        const Ref<TEntity>& parent) {
  if (!EngineLoadersAnswer()) return nullptr;
  Mesh* mesh = qvLoadMesh(url.c_str(), InstanceAs<Entity>(parent));
  if (mesh == nullptr) return nullptr;
  return TMesh::CreateObject(mesh);
}

Ref<TMesh> TMeshLoaderQuarvel::LoadAnimMesh(toolkit::Stream&, const std::string& url,
                                            const Ref<TEntity>& parent) {
  if (!EngineLoadersAnswer()) return nullptr;
  Mesh* mesh = qvLoadAnimMesh(url.c_str(), InstanceAs<Entity>(parent));
  if (mesh == nullptr) return nullptr;
  Ref<TMesh> w = TMesh::CreateObject(mesh);
  if (w != nullptr) w->CreateAllChildren();
  return w;
}

// ---- Commands --------------------------------------------------------------------------

Ref<TMesh> LoadMesh(const std::string& url, const Ref<TEntity>& parent) {
  return LoadFromUrl(url, parent, false);
}
Ref<TMesh> LoadAnimMesh(const std::string& url, const Ref<TEntity>& parent) {
  return LoadFromUrl(url, parent, true);
}
Ref<TMesh> LoadMesh(const toolkit::StreamPtr& url, const Ref<TEntity>& parent) {
  return LoadFromStream(url, parent, false);
}
Ref<TMesh> LoadAnimMesh(const toolkit::StreamPtr& url, const Ref<TEntity>& parent) {
  return LoadFromStream(url, parent, true);
}

Ref<TMesh> LoadMD2(const std::string& url, const Ref<TEntity>& parent) {
  try {
    return TMD2::LoadMD2(url, parent);
  } catch (const toolkit::StreamError&) {
    return nullptr;
  }
}

std::shared_ptr<TMeshLoader> FindMeshLoader(const std::string& extension) {
  for (std::shared_ptr<TMeshLoader> loader = mesh_loader_head(); loader != nullptr; loader = loader->_succ)
    if (loader->CanLoadMesh(extension) != 0) return loader;
  return nullptr;
}

int MeshLoader(const std::string& keyword, int flags) {
  const std::string k = toolkit::Lower(keyword);
  if (k == "all") {
    mesh_loader_mode = 0;
  } else if (k == "trwassimp" || k == "assimptrw" || k == "stream" || k == "streams") {
    mesh_loader_mode = 9;
    mesh_loader_flags = flags;
  } else if (k == "trw" || k == "max" || k == "tarnwick") {
    mesh_loader_mode = 1;
  } else if (k == "vorn" || k == "lib" || k == "library") {
    mesh_loader_mode = 2;
  } else if (k == "assimp") {
    mesh_loader_mode = 4;
    mesh_loader_flags = flags;
  } else if (k == "assimpstream") {
    mesh_loader_mode = 8;
    mesh_loader_flags = flags;
  } else if (k == "3ds") {
    loader_use_3ds2 = 0;
  } else if (k == "3ds2") {
    loader_use_3ds2 = 1;
  } else if (k == "notrans") {
    loader_3ds_trans = 0;
  } else if (k == "trans") {
    loader_3ds_trans = 1;
  } else if (k == "debug" || k == "nodebug") {
    const int on = k == "debug" ? 1 : 0;
    log_3ds = log_b3d = log_md2 = log_spare = on;
  }
  return 0;
}

}  // namespace quarvel
