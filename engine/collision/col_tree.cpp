#include "engine/collision/col_tree.h"

#include <cstddef>

ColTreeInput* colCreateColTreeInput() { return new ColTreeInput(); }

void colAddSurface(ColTreeInput* input, int no_tris, int no_verts, const unsigned short* tris,
                   const float* verts, int surface_no) {
  if (input == nullptr) return;
  if (no_tris > 0 && tris != nullptr) {
    input->triangles.reserve(input->triangles.size() + static_cast<size_t>(no_tris));
    for (int t = 0; t < no_tris; ++t) {
      ColTriangle tri;
      tri.surface = surface_no;
      for (int c = 0; c < 3; ++c) tri.v[c] = tris[t * 3 + c];
      tri.index = t;
      input->triangles.push_back(tri);
    }
  }
  if (no_verts > 0 && verts != nullptr)
    input->vertices.insert(input->vertices.end(), verts, verts + static_cast<size_t>(no_verts) * 3);
}

ColTree* colCreateColTree(const ColTreeInput* input) {
  ColTree* tree = new ColTree();
  if (input != nullptr) {
    tree->triangles = input->triangles;
    tree->vertices = input->vertices;
  }
  return tree;
}

void colDeleteColTree(ColTree* tree) { delete tree; }

void colDeleteColTreeInput(ColTreeInput* input) { delete input; }
