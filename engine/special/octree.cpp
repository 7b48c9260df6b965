// OcTree: cells, placing content, copying and freeing, and what freed meshes
// leave behind. The draw is in engine/render; the collision preparation in
// octree_collision.cpp.
#include "engine/special/octree.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/global.h"
#include "engine/geometry/mesh.h"

// ---- Cells ---------------------------------------------------------------------------

OcTreeNode::~OcTreeNode() { DeleteChildren(); }

void OcTreeNode::Split() {
  if (HasChildren()) return;
  const float w = half_w / 2.0f, h = half_h / 2.0f, d = half_d / 2.0f;
  for (int i = 0; i < 8; ++i) {
    OcTreeNode* c = new OcTreeNode();
    c->half_w = w;
    c->half_h = h;
    c->half_d = d;
    c->cx = (i & 1) != 0 ? cx + w : cx - w;
    c->cy = (i & 2) != 0 ? cy + h : cy - h;
    c->cz = (i & 4) != 0 ? cz + d : cz - d;
    child[i] = c;
  }
}

void OcTreeNode::DeleteChildren() {
  // Without recursion: the cells below are gathered, unlinked and deleted
  // leaves first, so no destructor finds children left.
  std::vector<OcTreeNode*> all;
  for (OcTreeNode* c : child)
    if (c != nullptr) all.push_back(c);
  for (std::size_t i = 0; i < all.size(); ++i)
    for (OcTreeNode*& c : all[i]->child)
      if (c != nullptr) {
        all.push_back(c);
        c = nullptr;
      }
  for (OcTreeNode*& c : child) c = nullptr;
  for (OcTreeNode* n : all) delete n;
}

// ---- Creation and placing ------------------------------------------------------------

namespace {

// Every mesh ever placed in a cell and not yet freed: a freed mesh that was
// never placed (the usual case, temporary meshes included) costs no walk.
std::unordered_set<const Mesh*>& PlacedMeshes() {
  static std::unordered_set<const Mesh*> placed;
  return placed;
}

}  // namespace

OcTree::~OcTree() = default;

OcTree* OcTree::CreateOcTree(float width, float height, float depth, Entity* parent) {
  OcTree* t = new OcTree();
  t->InitTerrainBase(parent);
  t->root.half_w = width;
  t->root.half_h = height;
  t->root.half_d = depth;
  return t;
}

void OcTree::Place(OcTreeNode* node, int level, float x, float y, float z, Mesh* mesh, int kind,
                   float near_dist, float far_dist) {
  if (level > 0) {
    node->Split();
    for (OcTreeNode* c : node->child)
      if (c->Contains(x, y, z)) Place(c, level - 1, x, y, z, mesh, kind, near_dist, far_dist);
    return;
  }
  node->mesh = mesh;
  PlacedMeshes().insert(mesh);
  if (kind == 1) {
    // The template leaves the scene tree, and forgets the parent it leaves.
    if (mesh->parent != nullptr) {
      mesh->parent->child_list.Remove(mesh);
      mesh->parent = nullptr;
    } else if (Global::root_ent != nullptr) {
      Global::root_ent->child_list.Remove(mesh);
    }
  } else {
    mesh->hide = 1;
  }
  mesh->Alpha();
  node->block = kind;
  node->near_sq = near_dist * near_dist;
  node->far_sq = far_dist * far_dist;
}

void OcTree::OctreeMesh(Mesh* mesh, int level, float x, float y, float z, float near_dist,
                        float far_dist) {
  if (mesh == nullptr) return;
  mesh->EntityParent(this, 1);
  mesh->HideEntity();
  if (root.Contains(x, y, z)) Place(&root, level, x, y, z, mesh, 0, near_dist, far_dist);
}

void OcTree::OctreeBlock(Mesh* mesh, int level, float x, float y, float z, float near_dist,
                         float far_dist) {
  if (mesh == nullptr) return;
  if (root.Contains(x, y, z)) Place(&root, level, x, y, z, mesh, 1, near_dist, far_dist);
}

float OcTree::NodeRadiusFactor() const {
  const float s = std::max({sx, sy, sz});
  const float h = std::max({root.half_w, root.half_h, root.half_d});
  if (root.half_w == 0.0f) return 0.0f;
  return std::sqrt(3.0f * (s * h) * (s * h)) / root.half_w;
}

// ---- Temporary and shown meshes ---------------------------------------------------------

void OcTree::FreeTempMeshes() {
  // They stand in no list but the render list, which their freeing leaves;
  // the template's surfaces stay with the template.
  std::vector<Mesh*> temps;
  temps.swap(temp_meshes);
  for (Mesh* m : temps) m->FreeEntity();
}

void OcTree::HideShownMeshes() {
  for (Mesh* m : shown_meshes) m->hide = 1;
  shown_meshes.clear();
}

void OcTree::ForgetMesh(Mesh* mesh) {
  if (mesh == nullptr || PlacedMeshes().erase(mesh) == 0) return;
  for (Terrain* t : terrain_list) {
    OcTree* o = dynamic_cast<OcTree*>(t);
    if (o == nullptr) continue;
    std::vector<OcTreeNode*> stack{&o->root};
    while (!stack.empty()) {
      OcTreeNode* n = stack.back();
      stack.pop_back();
      if (n->mesh == mesh) n->mesh = nullptr;
      for (OcTreeNode* c : n->child)
        if (c != nullptr) stack.push_back(c);
    }
    auto& shown = o->shown_meshes;
    shown.erase(std::remove(shown.begin(), shown.end(), mesh), shown.end());
  }
}

// ---- Copying and freeing ------------------------------------------------------------------

namespace {

// The cell's values; a block keeps its template, a mesh content is dropped.
void CopyCell(const OcTreeNode& from, OcTreeNode& to) {
  to.block = from.block;
  to.cx = from.cx;
  to.cy = from.cy;
  to.cz = from.cz;
  to.half_w = from.half_w;
  to.half_h = from.half_h;
  to.half_d = from.half_d;
  to.near_sq = from.near_sq;
  to.far_sq = from.far_sq;
  to.mesh = from.block == 1 ? from.mesh : nullptr;
}

}  // namespace

Entity* OcTree::CopyEntity(Entity* parent) {
  OcTree* copy = new OcTree();
  CopyTerrainBaseInto(copy, parent);
  std::vector<std::pair<const OcTreeNode*, OcTreeNode*>> stack{{&root, &copy->root}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    CopyCell(*from, *to);
    if (from->HasChildren()) {
      for (int i = 0; i < 8; ++i) {
        to->child[i] = new OcTreeNode();
        stack.emplace_back(from->child[i], to->child[i]);
      }
    }
  }
  return copy;
}

void OcTree::FreeEntity() {
  FreeTempMeshes();
  root.DeleteChildren();
  root.mesh = nullptr;
  shown_meshes.clear();
  ReleaseTerrainBase();
  Entity::FreeEntity();
  DeleteUnlessHeld();
}
