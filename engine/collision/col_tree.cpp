/*
 * Input and tree are built in order: colAddSurface appends triangle records and vertex floats to
 * an input across calls, then colCreateColTree copies that input into a new tree, dropping
 * triangles that name a missing vertex; the caller frees both.
 */
#include "engine/collision/col_tree.h"

#include <cstddef>

ColTreeInput* colCreateColTreeInput() { return new ColTreeInput(); }

void colAddSurface(ColTreeInput* input, int no_tris, int no_verts, const int* tris,
                   const float* verts, int surface_no) {
  if (input == nullptr) return;
  if (no_tris > 0 && tris != nullptr) {
    input->triangles.reserve(input->triangles.size() + static_cast<size_t>(no_tris));
    for (int t = 0; t < no_tris; ++t) {
      ColTriangle tri;
      tri.surface = surface_no;
      for (int c = 0; c < 3; ++c) tri.v[c] = tris[t * 3 + c];
      // Numbered within this call, so each surface's triangles count from 0.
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
    tree->vertices = input->vertices;
    // Taken from the copied floats: with 12 floats nv is 4, so a triangle naming vertex 4 or -1 is
    // dropped.
    const int nv = tree->CountVertices();
    tree->triangles.reserve(input->triangles.size());
    for (const ColTriangle& t : input->triangles)
      if (t.v[0] >= 0 && t.v[0] < nv && t.v[1] >= 0 && t.v[1] < nv && t.v[2] >= 0 && t.v[2] < nv)
        tree->triangles.push_back(t);
  }
  return tree;
}

void colDeleteColTree(ColTree* tree) { delete tree; }

void colDeleteColTreeInput(ColTreeInput* input) { delete input; }
