// Mesh: surfaces, freeing, bounds, transparency and the collision tree. The
// draws are in engine/render/mesh_render.cpp, loading with the model readers
// (engine/formats/model_readers.cpp).
#include "engine/geometry/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/address_table.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/release_entries.h"
#include "engine/geometry/col_tree.h"

// ---- Which meshes hold a surface ----------------------------------------------

namespace {

// The meshes whose lists name one surface and how often each does. Nearly
// every surface is named by one mesh, kept inline; any others follow.
struct SurfaceHolders {
  Mesh* mesh = nullptr;
  int count = 0;
  std::vector<std::pair<Mesh*, int>> more;
};

// For each surface some mesh list names, its holders. Only addresses are
// kept and compared: a surface may be gone before the last list lets go of
// it. A flat table: a mesh made or freed enters or leaves its surfaces
// without allocating. Made on first use and never destroyed, so meshes
// freed late in the program's exit still find it.
AddressTable<SurfaceHolders>& Holders() {
  static auto* holders = new AddressTable<SurfaceHolders>();
  return *holders;
}

std::uintptr_t Key(const Surface* surf) { return reinterpret_cast<std::uintptr_t>(surf); }

void SurfaceMoved(void* owner, Surface* const& surf, int delta) {
  if (surf == nullptr) return;
  auto& holders = Holders();
  Mesh* mesh = static_cast<Mesh*>(owner);
  if (delta > 0) {
    SurfaceHolders& h = holders[Key(surf)];
    if (h.count == 0 || h.mesh == mesh) {
      h.mesh = mesh;
      h.count += delta;
      return;
    }
    for (auto& [other, count] : h.more)
      if (other == mesh) {
        count += delta;
        return;
      }
    h.more.emplace_back(mesh, delta);
    return;
  }
  SurfaceHolders* h = holders.Find(Key(surf));
  if (h == nullptr) return;
  if (h->count > 0 && h->mesh == mesh) {
    h->count += delta;
    if (h->count <= 0) {
      // The first of the others, if any, moves inline.
      h->mesh = nullptr;
      h->count = 0;
      if (!h->more.empty()) {
        std::tie(h->mesh, h->count) = h->more.front();
        h->more.erase(h->more.begin());
      }
    }
  } else {
    const auto entry = std::find_if(h->more.begin(), h->more.end(), [mesh](const auto& e) { return e.first == mesh; });
    if (entry == h->more.end()) return;
    entry->second += delta;
    if (entry->second <= 0) h->more.erase(entry);
  }
  if (h->count == 0) holders.Take(Key(surf));
}

const TrackedListWatch<Surface*> kSurfaceWatch = {&SurfaceMoved};

}  // namespace

Mesh::Mesh() {
  surf_list.Watch(&kSurfaceWatch, this);
  anim_surf_list.Watch(&kSurfaceWatch, this);
}

// Whichever way the mesh went, no bone's free may visit it afterwards.
Mesh::~Mesh() { ForgetBoneNames(); }

std::vector<Mesh*> Mesh::MeshesHolding(const Surface* surf) {
  std::vector<Mesh*> out;
  const SurfaceHolders* h = Holders().Find(Key(surf));
  if (h == nullptr) return out;
  out.reserve(1 + h->more.size());
  out.push_back(h->mesh);
  for (const auto& [mesh, count] : h->more) out.push_back(mesh);
  return out;
}

// ---- Freeing ------------------------------------------------------------------

void Mesh::FreeEntity() {
  // The bones below go with the mesh and need not leave its array one by
  // one: it is emptied at the end.
  ForgetBoneNames();
  Entity::FreeEntity();
  ReleaseAndDelete();
}

void Mesh::FinishHeldFree(Mesh* mesh) {
  mesh->ReleaseGeometry();
  delete mesh;
}

void Mesh::ReleaseAndDelete() {
  if (DrawHold::DeferFree(this)) {
    Camera::RenderListRemove(this);
    MeshReleased(this);
    return;
  }
  ReleaseGeometry();
  delete this;
}

void Mesh::ReleaseSurfaces(TrackedList<Surface*>& list, int shared_flag) {
  for (Surface* s : list) {
    if (s == nullptr) continue;
    const int left = s->Release();
    // The last hold is gone: nobody else draws this surface. A surface put
    // into the list without a hold belongs to this mesh unless the mesh only
    // borrows it.
    if (left == 0 || (left < 0 && shared_flag != 1)) Surface::Destroy(s);
  }
  list.clear();
}

void Mesh::ReleaseGeometry() {
  // The render list of the last pass must not name a freed mesh, nor may a
  // shadow that it casts or holds.
  Camera::RenderListRemove(this);
  MeshReleased(this);
  // Every list lets go of its holds, a repeat's (no_surfs -1) included:
  // surfaces shared with other meshes stay alive until the last of them is
  // freed, whichever that is.
  ReleaseSurfaces(surf_list, shared_surf);
  ReleaseSurfaces(anim_surf_list, shared_anim_surf);
  col_tree.reset();
  ForgetBoneNames();
  bones.clear();
  BonesChanged();
}

void Mesh::Update() {}

// ---- Surfaces -----------------------------------------------------------------

Surface* Mesh::NewSurface() { return new Surface(); }

void Mesh::AttachSurface(Surface* surf) {
  if (surf == nullptr) return;
  surf->Retain();
  surf_list.push_back(surf);
}

void Mesh::AttachAnimSurface(Surface* surf) {
  if (surf == nullptr) return;
  surf->Retain();
  anim_surf_list.push_back(surf);
}

Surface* Mesh::CreateSurface(Brush* bru) {
  Surface* surf = new Surface();
  if (bru != nullptr) surf->SetBrush(bru->Copy());
  AttachSurface(surf);
  ++no_surfs;
  reset_bounds = 1;
  reset_col_tree = 1;
  return surf;
}

int Mesh::CountSurfaces() { return no_surfs; }

int Mesh::WalkCount() const {
  if (no_surfs <= 0) return 0;
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(no_surfs), surf_list.size()));
}

Surface* Mesh::PosedCopy(const Surface* surf, Surface* anim_surf) const {
  if (anim_render == 0 || surf == nullptr || anim_surf == nullptr) return nullptr;
  if (surf->no_verts < 0 || anim_surf->no_verts < surf->no_verts ||
      anim_surf->vert_coords.size() < static_cast<size_t>(surf->no_verts) * 3)
    return nullptr;
  return anim_surf;
}

Surface* Mesh::GetSurface(int n) {
  if (n < 1 || n > WalkCount()) return nullptr;
  auto it = surf_list.begin();
  std::advance(it, n - 1);
  return *it;
}

void Mesh::ShadeMesh(Shader* shader) {
  int left = WalkCount();
  for (auto it = surf_list.begin(); left > 0; ++it, --left) (*it)->ShaderMat = shader;
}

// ---- Bounds -------------------------------------------------------------------

void PositionBox::TakeStored(const float* coords, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, coords += 3) {
    const float x = coords[0], y = coords[1], z = -coords[2];
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    min_z = std::min(min_z, z);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
    max_z = std::max(max_z, z);
  }
}

namespace {

// The radius of the sphere around (cx, cy, cz) that holds the box.
float RadiusHolding(const PositionBox& box, float cx, float cy, float cz) {
  const float dx = std::max(std::fabs(box.min_x - cx), std::fabs(box.max_x - cx));
  const float dy = std::max(std::fabs(box.min_y - cy), std::fabs(box.max_y - cy));
  const float dz = std::max(std::fabs(box.min_z - cz), std::fabs(box.max_z - cz));
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void Mesh::UpdateBounds() {
  reset_bounds = 0;
  PositionBox box;
  int left = WalkCount();
  for (auto it = surf_list.begin(); left > 0; ++it, --left) {
    const Surface* s = *it;
    box.TakeStored(s->vert_coords.data(),
                   std::min(static_cast<size_t>(std::max(s->no_verts, 0)), s->vert_coords.size() / 3));
  }
  min_x = box.min_x;
  min_y = box.min_y;
  min_z = box.min_z;
  max_x = box.max_x;
  max_y = box.max_y;
  max_z = box.max_z;
  if (cull_radius < 0.0f) return;  // fixed by the application
  if (box.Empty() && !frame_box.Empty()) {
    // Bounds that hold nothing are culled around their middle (the mesh's
    // origin) with this radius: make it reach every frame.
    cull_radius = RadiusHolding(frame_box, (min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f,
                                (min_z + max_z) * 0.5f);
    return;
  }
  const float wx = max_x - min_x, wy = max_y - min_y, wz = max_z - min_z;
  float d = wx;
  if (wy > d) d = wy;
  if (wz > d) d = wz;
  const float half = d / 2.0f;
  cull_radius = std::sqrt(3.0f * (half * half));
}

void Mesh::KeepFrameBox() {
  frame_box = PositionBox();
  for (const Surface* s : surf_list)
    if (s != nullptr) frame_box.TakeStored(s->vert_coords.data(), s->vert_coords.size() / 3);
  reset_bounds = 1;
}

void Mesh::GetBounds() {
  if (reset_bounds == 1) UpdateBounds();
}

float Mesh::MeshWidth() {
  GetBounds();
  return max_x - min_x;
}

float Mesh::MeshHeight() {
  GetBounds();
  return max_y - min_y;
}

float Mesh::MeshDepth() {
  GetBounds();
  return max_z - min_z;
}

// ---- Transparency -------------------------------------------------------------


// ---- Collision tree -------------------------------------------------------------

void Mesh::TreeCheck() {
  if (reset_col_tree == 1) {
    col_tree.reset();
    reset_col_tree = 0;
  } else if (col_tree) {
    return;
  }
  ColTreeInput* input = colCreateColTreeInput();
  // Vertices are numbered across the surfaces (no 16-bit wrap here: the
  // tree holds full-width indices).
  int offset = 0;
  std::vector<int> tri_buf;
  std::vector<float> vert_buf;
  int number = 0;
  int left = WalkCount();
  for (auto it = surf_list.begin(); left > 0; ++it, --left) {
    ++number;
    const Surface* s = *it;
    const int nt = static_cast<int>(std::min(static_cast<size_t>(std::max(s->no_tris, 0)), s->tris.size() / 3));
    const int nv = std::max(s->no_verts, 0);
    if (nt < 1 || nv < 1) continue;
    tri_buf.resize(static_cast<size_t>(nt) * 3);
    for (int t = 0; t < nt; ++t) {
      // Back to the order of the AddTriangle call.
      tri_buf[t * 3 + 0] = s->tris[t * 3 + 2] + offset;
      tri_buf[t * 3 + 1] = s->tris[t * 3 + 1] + offset;
      tri_buf[t * 3 + 2] = s->tris[t * 3 + 0] + offset;
    }
    vert_buf.assign(static_cast<size_t>(nv) * 3, 0.0f);
    const size_t have = std::min(vert_buf.size(), s->vert_coords.size());
    std::copy(s->vert_coords.begin(), s->vert_coords.begin() + static_cast<long>(have), vert_buf.begin());
    for (size_t i = 2; i < vert_buf.size(); i += 3) vert_buf[i] = -vert_buf[i];  // caller's frame
    colAddSurface(input, nt, nv, tri_buf.data(), vert_buf.data(), number);
    offset += nv;
  }
  col_tree = std::shared_ptr<ColTree>(colCreateColTree(input), colDeleteColTree);
  colDeleteColTreeInput(input);
}

ColTree* Mesh::CollisionTree(const CollisionSweep& /*sweep*/) {
  TreeCheck();
  return col_tree.get();
}

// An entity's blend mode; a mesh (of any kind) also passes it to its
// surfaces' brushes. With recursive exactly 1, the descendants too.
void Entity::EntityBlend(int blend, int recursive) {
  auto apply = [blend](Entity* e) {
    e->brush.blend = blend;
    if (Mesh* mesh = dynamic_cast<Mesh*>(e)) {
      for (Surface* surf : mesh->surf_list) {
        if (surf != nullptr && surf->brush != nullptr) surf->brush->blend = blend;
      }
    }
  };
  if (recursive == 1) {
    ForSelfAndDescendants(apply);
  } else {
    apply(this);
  }
}
