// Ordering and building of the camera's render list (see render_list.h),
// which meshes are drawn in the alpha pass, and the counts over the list of
// the last pass.
#include "engine/render/render_list.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"

namespace render_list {
namespace {

// The four runs of the list, in drawing order.
enum Group : int { kPositive = 0, kOpaque = 1, kTransparent = 2, kNegative = 3 };

struct Key {
  int group;
  float rank;  // greater first within the group (order, or distance)
};

Key KeyOf(const Mesh* m) {
  if (m->order > 0) return {kPositive, static_cast<float>(m->order)};
  if (m->order < 0) return {kNegative, static_cast<float>(m->order)};
  // A NaN distance fails the test and counts as opaque.
  if (m->alpha_order > 0.0f) return {kTransparent, m->alpha_order};
  return {kOpaque, 0.0f};
}

// Within a group and rank: does the newer entry go first?
bool NewerFirst(int group) { return group == kPositive || group == kOpaque; }

struct Entry {
  Mesh* mesh;
  Key key;
  uint32_t seq;  // order of addition
};

// Strict order on entries: true when a is drawn before b.
bool DrawnBefore(const Entry& a, const Entry& b) {
  if (a.key.group != b.key.group) return a.key.group < b.key.group;
  if (a.key.rank != b.key.rank) return a.key.rank > b.key.rank;
  return NewerFirst(a.key.group) ? a.seq > b.seq : a.seq < b.seq;
}

// Set while BuildRenderList walks the scene.
std::vector<Mesh*>* g_collecting = nullptr;

}  // namespace

void SortForDrawing(std::vector<Mesh*>& meshes) {
  // One buffer kept across calls; the order of addition makes DrawnBefore a
  // total order, so a plain sort gives the stable result without the
  // scratch memory a stable sort asks for on every call.
  static std::vector<Entry> entries;
  entries.clear();
  uint32_t seq = 0;
  for (Mesh* m : meshes) entries.push_back(Entry{m, KeyOf(m), seq++});
  std::sort(entries.begin(), entries.end(), DrawnBefore);
  for (size_t i = 0; i < entries.size(); ++i) meshes[i] = entries[i].mesh;
}

void Insert(std::list<Mesh*>& list, Mesh* mesh) {
  const Key k = KeyOf(mesh);
  // The newcomer goes before the first entry it is drawn before; every entry
  // is older than it.
  auto it = list.begin();
  for (; it != list.end(); ++it) {
    if (*it == nullptr) continue;  // a mesh freed while the pass draws
    const Key e = KeyOf(*it);
    if (k.group != e.group) {
      if (k.group < e.group) break;
      continue;
    }
    if (k.rank != e.rank) {
      if (k.rank > e.rank) break;
      continue;
    }
    if (NewerFirst(k.group)) break;
  }
  list.insert(it, mesh);
}

void Add(Mesh* mesh) {
  if (g_collecting != nullptr) {
    g_collecting->push_back(mesh);
  } else {
    Insert(Camera::render_list, mesh);
  }
}

void ForgetWalkMesh(Mesh* mesh) {
  // Freed while the walk gathers (by a terrain's shader function): it leaves
  // what has been gathered.
  if (g_collecting != nullptr)
    g_collecting->erase(std::remove(g_collecting->begin(), g_collecting->end(), mesh), g_collecting->end());
}

void BuildRenderList(Camera* camera) {
  // The list keeps the last pass's entries until the new ones are assigned
  // over them, which reuses its nodes; a mesh freed during the walk still
  // leaves it (see Camera's mesh release).
  // One buffer kept across passes: no allocation once it has grown.
  static std::vector<Mesh*> collected;
  collected.clear();
  g_collecting = &collected;
  Camera::RenderWalk(camera);
  g_collecting = nullptr;
  SortForDrawing(collected);
  Camera::render_list.assign(collected.begin(), collected.end());
  collected.clear();
}

}  // namespace render_list

// ---- Which meshes are drawn in the alpha pass ------------------------------

namespace {

// Whether a brush asks for blending: alpha below 1, multiply or add blend,
// or the forced alpha pass.
bool BrushTransparent(const Brush& b) {
  return b.alpha < 1.0f || b.blend == 2 || b.blend == 3 || (b.fx & 32) != 0;
}

// A first layer that replaces the colour (combine mode 0) hides the
// transparency of the brush.
bool FirstLayerKeepsAlpha(const Brush& b) { return b.tex[0] == nullptr || b.tex[0]->blend != 0; }

}  // namespace

int Mesh::Alpha() {
  int result = 0;
  if (BrushTransparent(brush)) result = FirstLayerKeepsAlpha(brush) ? 1 : 0;
  for (Surface* s : surf_list) {
    if (s == nullptr) continue;
    s->alpha_enable = 0;
    const bool transparent =
        s->brush != nullptr && BrushTransparent(*s->brush) && FirstLayerKeepsAlpha(*s->brush);
    if (transparent || result == 1) {
      s->alpha_enable = 1;
      result = 1;
    }
  }
  return result;
}

// ---- Counts over the render list ------------------------------------------------

namespace {

// Calls f on every counted surface of the render list: one with at least one
// vertex and one triangle, each mesh visited once per entry, surfaces in order.
template <class F>
void ForEachRenderedSurface(F&& f) {
  for (Mesh* mesh : Camera::render_list)
    if (mesh != nullptr)
      for (Surface* surf : mesh->surf_list)
        if (surf != nullptr && surf->no_verts > 0 && surf->no_tris > 0) f(*surf);
}

}  // namespace

int Camera::CountRenderedTriangles() {
  int n = 0;
  ForEachRenderedSurface([&n](const Surface& s) { n += s.no_tris; });
  return n;
}

int Camera::CountRenderedVertices() {
  int n = 0;
  ForEachRenderedSurface([&n](const Surface& s) { n += s.no_verts; });
  return n;
}

int Camera::CountRenderedSurfaces() {
  int n = 0;
  ForEachRenderedSurface([&n](const Surface&) { ++n; });
  return n;
}
