// The mesh-loader list: LoadMesh and LoadAnimMesh open the file as a stream
// and offer it to each loader from the head until one answers with a mesh,
// and the MeshLoader keyword command that chooses which loaders answer.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "toolkit/stream.h"
#include "wrapper/scene/mesh.h"

namespace quarvel {

// A model loader. Making one (TMeshLoader::Make) puts it at the head of the
// list, so the loader made last is asked first.
class TMeshLoader {
 public:
  virtual ~TMeshLoader() = default;
  // The next loader; Null at the end of the list.
  std::shared_ptr<TMeshLoader> _succ;

  // 1 when the extension (any case) is one of "b3d", "md2", "3ds".
  virtual int CanLoadMesh(const std::string& extension) = 0;
  // url is the model's name ("" when the caller passed a stream); parent may be Null.
  virtual Ref<TMesh> LoadMesh(toolkit::Stream& stream, const std::string& url,
                              const Ref<TEntity>& parent) = 0;
  virtual Ref<TMesh> LoadAnimMesh(toolkit::Stream& stream, const std::string& url,
                                  const Ref<TEntity>& parent) = 0;

  // Makes a loader of kind L and enters it at the head of the list.
  template <class L, class... Args>
  static std::shared_ptr<L> Make(Args&&... args) {
    auto loader = std::make_shared<L>(std::forward<Args>(args)...);
    Enter(loader);
    return loader;
  }

 private:
  static void Enter(const std::shared_ptr<TMeshLoader>& loader);
};

// The wrapper's own readers: "b3d" through TB3D; "md2" and "3ds" through the
// wrapper's MD2 and 3DS readers. Answers only in mesh-loader modes with bit 1
// (and in mode 0).
class TMeshLoaderMax : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;
  Ref<TMesh> LoadMesh(toolkit::Stream& stream, const std::string& url,
                      const Ref<TEntity>& parent) override;
  Ref<TMesh> LoadAnimMesh(toolkit::Stream& stream, const std::string& url,
                          const Ref<TEntity>& parent) override;
};

// The engine's readers, reached by file name through the flat layer. Answers
// only in mesh-loader modes with bit 2 (and in mode 0).
class TMeshLoaderQuarvel : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;
  Ref<TMesh> LoadMesh(toolkit::Stream& stream, const std::string& url,
                      const Ref<TEntity>& parent) override;
  Ref<TMesh> LoadAnimMesh(toolkit::Stream& stream, const std::string& url,
                          const Ref<TEntity>& parent) override;
};

// The head of the loader list (Null until the wrapper module starts).
std::shared_ptr<TMeshLoader>& mesh_loader_head();

// Loads a model through the loader list. A url that does not open gives
// " Invalid <ext> stream: <url>" in the debug log and Null. Each loader that
// cannot read the file logs its failure before the next is asked: with
// MeshLoader("all") a DirectX (.x) file first gives " LoadMesh failed: <url>"
// from the wrapper's readers and is then read by the engine's. LoadAnimMesh
// reads no DirectX file (the engine's line names B3D): use LoadMesh for them.
// The stream overloads offer the caller's stream (from its position) as it
// is, with an empty url; the stream is closed afterwards either way.
//
// LoadMesh makes one static mesh that holds every surface and has no
// children (an MD2 file gives its first frame, a 3DS file all its meshes
// merged). LoadAnimMesh keeps the file's form: an MD2 model is one animated
// mesh that counts -1 surfaces; a 3DS model is a root without surfaces
// (sizes about -2e9) with its meshes below it (GetChild).
//
// A model read from an MD2 file by the wrapper's reader (the default) faces
// +x, while MoveEntity and PointEntity go along +z. Turn it by a yaw of
// +90: RotateMesh(model, 0, 90, 0) after LoadMesh; after LoadAnimMesh
// (whose frames RotateMesh does not turn) read it under a pivot, give it
// RotateEntity(model, 0, 90, 0), and move and point the pivot. Or, once
// graphics have started and before reading,
// SetLoaderMatrix("md2", 0, 0, -1, 1, 0, 0, 0, -1, 0) reads every later MD2
// file facing +z (starting graphics sets the default matrix again,
// SetLoaderMatrix("md2", 1, 0, 0, 0, 0, 1, 0, -1, 0)).
Ref<TMesh> LoadMesh(const std::string& url, const Ref<TEntity>& parent = nullptr);
Ref<TMesh> LoadAnimMesh(const std::string& url, const Ref<TEntity>& parent = nullptr);
Ref<TMesh> LoadMesh(const toolkit::StreamPtr& url, const Ref<TEntity>& parent = nullptr);
Ref<TMesh> LoadAnimMesh(const toolkit::StreamPtr& url, const Ref<TEntity>& parent = nullptr);

// Reads url with the wrapper's MD2 reader directly, whatever the loader mode
// and the extension. Null when it does not load, also when the stream fails
// inside the reader.
Ref<TMesh> LoadMD2(const std::string& url, const Ref<TEntity>& parent = nullptr);

// The first loader from the head that can load the extension, else Null.
std::shared_ptr<TMeshLoader> FindMeshLoader(const std::string& extension);

// keyword (any case):
//   "all"                                          mesh_loader_mode := 0 (every loader)
//   "trwassimp", "assimptrw", "stream", "streams"  mode 9, mesh_loader_flags := flags
//   "trw", "max", "tarnwick"                       mode 1 (the wrapper's readers)
//   "vorn", "lib", "library"                       mode 2 (the engine's readers)
//   "assimp"                                       mode 4, flags (no loader answers)
//   "assimpstream"                                 mode 8, flags (no loader answers)
//   "3ds" / "3ds2"                                 loader_use_3ds2 := 0 / 1
//   "notrans" / "trans"                            loader_3ds_trans := 0 / 1
//   "debug" / "nodebug"                            the four reader trace switches := 1 / 0
// Any other keyword changes nothing. Returns 0.
int MeshLoader(const std::string& keyword, int flags = 0);

}  // namespace quarvel
