// Surfaces leaving the wrapper: FreeSurface, and what an entity free
// destroys besides the entities themselves (ReleaseKindParts).
//
// A surface is held by every mesh list entry that names it (the engine
// counts these holds). Freeing a mesh subtree destroys exactly the surfaces
// whose holds all stand in the subtree's meshes; the others stay live in
// the meshes outside it. Their wrappers are released accordingly, read
// before the engine call.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/scene/bone.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/pick.h"

namespace quarvel {

namespace {

// Releases every wrapper of a surface the engine is about to destroy, and
// of its brush, which goes with it (out of the brush list too, where a
// surface's copy of a brush also stands).
void ReleaseSurface(Surface* s) {
  Brush* b = qvSurfaceBrushObj(s, qv::Surface::brush);
  MarkFreed(s);
  if (b == nullptr) return;
  TBrush::brush_list().TakeOutAhead(b, AddressRegistry::Get().WrappersAt(b));
  MarkFreed(b);
}

// The meshes whose surface lists hold the surface now.
std::vector<Mesh*> HoldingMeshes(Surface* s) {
  std::vector<Mesh*> meshes(static_cast<std::size_t>(qvSurfaceMeshes(s, nullptr, 0)));
  meshes.resize(static_cast<std::size_t>(
      std::min<std::int32_t>(qvSurfaceMeshes(s, meshes.data(), static_cast<std::int32_t>(meshes.size())),
                             static_cast<std::int32_t>(meshes.size()))));
  return meshes;
}

// The live wrappers of an engine mesh that bind its mesh part.
std::vector<Ref<TMesh>> MeshWrappersAt(Mesh* m) {
  std::vector<Ref<TMesh>> out;
  for (const Ref<Wrapper>& w : AddressRegistry::Get().WrappersAt(static_cast<Entity*>(m)))
    if (Ref<TMesh> mesh = std::dynamic_pointer_cast<TMesh>(w))
      if (mesh->mesh() == m) out.push_back(std::move(mesh));
  return out;
}

}  // namespace

void ReleaseKindParts(const std::vector<Entity*>& subtree) {
  // Holds that the subtree's meshes have on each surface.
  std::unordered_map<Surface*, int> holds;
  std::vector<Surface*> order;
  for (Entity* e : subtree) {
    if (IsEngineMesh(e)) {
      Mesh* m = static_cast<Mesh*>(e);
      MarkFreed(qvMeshMatrixObj(m, qv::Mesh::mat_sp));
      for (int list_no : {qv::Mesh::surf_list, qv::Mesh::anim_surf_list}) {
        const std::int32_t n = qvMeshListSize(m, list_no);
        std::int32_t cursor = 0;
        for (std::int32_t i = 0; i < n; ++i) {
          Surface* s = qvMeshListItem(m, list_no, &cursor);
          if (s == nullptr) continue;
          if (holds[s]++ == 0) order.push_back(s);
        }
      }
    } else if (Bone* b = dynamic_cast<Bone*>(e)) {
      MarkFreed(qvBoneKeysObj(b, qv::Bone::keys));
      for (int n : {qv::Bone::mat2, qv::Bone::inv_mat, qv::Bone::tform_mat})
        MarkFreed(qvBoneMatrixObj(b, n));
    }
  }
  for (Surface* s : order)
    if (qvSurfaceUseCount(s) <= holds[s]) ReleaseSurface(s);
}

void ReleaseListLetGo(Mesh* m, int list_no) {
  if (m == nullptr) return;
  std::unordered_map<Surface*, int> holds;
  std::vector<Surface*> order;
  const std::int32_t n = qvMeshListSize(m, list_no);
  std::int32_t cursor = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    Surface* s = qvMeshListItem(m, list_no, &cursor);
    if (s != nullptr && holds[s]++ == 0) order.push_back(s);
  }
  for (Surface* s : order)
    if (qvSurfaceUseCount(s) <= holds[s]) ReleaseSurface(s);
}

void TMesh::FetchArrays() {
  Mesh* m = mesh();
  if (m == nullptr) return;
  CopyList(surf_list);
  CopyList(anim_surf_list);
  const AddressRegistry& registry = AddressRegistry::Get();
  for (int list_no : {qv::Mesh::surf_list, qv::Mesh::anim_surf_list}) {
    const std::int32_t n = qvMeshListSize(m, list_no);
    std::int32_t cursor = 0;
    for (std::int32_t i = 0; i < n; ++i)
      if (Surface* s = qvMeshListItem(m, list_no, &cursor))
        for (const Ref<Wrapper>& w : registry.WrappersAt(s))
          if (auto* surface = dynamic_cast<TSurface*>(w.get())) surface->FetchArrays();
  }
  const std::int32_t bones = qvMeshListSize(m, qv::Mesh::bones);
  std::int32_t cursor = 0;
  for (std::int32_t i = 0; i < bones; ++i) {
    Bone* b = qvMeshArrayItem(m, qv::Mesh::bones, &cursor);
    AnimationKeys* k = b != nullptr ? qvBoneKeysObj(b, qv::Bone::keys) : nullptr;
    if (k == nullptr) continue;
    for (const Ref<Wrapper>& w : registry.WrappersAt(k))
      if (auto* keys = dynamic_cast<TAnimationKeys*>(w.get())) keys->InitFields();
  }
}

void TSurface::FreeSurface() {
  Surface* s = surface();
  if (exists == 0 || s == nullptr) return;
  exists = 0;
  const Ref<TSurface> keep = RefTo(this);
  // No wrapped mesh keeps the surface: it leaves the engine lists of every
  // mesh with a wrapper that holds it, and their mirrors. The engine names
  // those meshes, so the time is in them, not in every mesh alive.
  for (Mesh* holder : HoldingMeshes(s))
    for (const Ref<TMesh>& m : MeshWrappersAt(holder))
      for (MirrorOf<TSurface>* list : {&m->surf_list, &m->anim_surf_list}) m->TakeOutSurface(*list, s);
  if (TPick::picked_surface() != nullptr && TPick::picked_surface()->instance == s)
    TPick::picked_surface().reset();
  // The surface's contents go now, whether or not a mesh without a wrapper
  // still holds it: every wrapper of it is released first.
  ReleaseSurface(s);
  qvFreeSurface(s);
}

}  // namespace quarvel
