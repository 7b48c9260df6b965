// The collision tree of a mesh: the triangles of all its surfaces in the
// caller's frame (z as given, corners in the order they were added), with
// the vertices numbered across surfaces. Each triangle knows its surface
// number and its index within that surface.
//
// Built in two steps: a ColTreeInput gathers surfaces (colAddSurface), then
// colCreateColTree copies the input into a tree. Meshes build their tree on
// demand (Mesh::TreeCheck); the collision and pick code reads it.
#pragma once

#include <vector>

// One triangle of the input or the tree.
struct ColTriangle {
  int surface = 0;      // surface number within the mesh, from 1
  int v[3] = {0, 0, 0};  // vertex indices into the vertex list
  int index = 0;        // the triangle's number within its surface, from 0
};

class ColTreeInput {
 public:
  std::vector<ColTriangle> triangles;
  std::vector<float> vertices;  // 3 floats per vertex
};

class ColTree {
 public:
  std::vector<ColTriangle> triangles;
  std::vector<float> vertices;  // 3 floats per vertex

  int CountTriangles() const { return static_cast<int>(triangles.size()); }
  int CountVertices() const { return static_cast<int>(vertices.size() / 3); }
};

// A new empty input.
ColTreeInput* colCreateColTreeInput();
// Appends one record per triangle (surface number, the three indices as
// given, the triangle's number within this call) and the vertices in order.
// tris holds 3 indices per triangle, already offset by the vertices added
// before (full-width, so a mesh of more than 65536 vertices numbers them
// without wrapping); verts 3 floats per vertex. Either may be null only when
// its count is 0.
void colAddSurface(ColTreeInput* input, int no_tris, int no_verts, const int* tris,
                   const float* verts, int surface_no);
// A new tree over a copy of the input's triangles and vertices; null input
// gives an empty tree. Triangles naming a vertex the input does not hold are
// left out. The input stays the caller's.
ColTree* colCreateColTree(const ColTreeInput* input);
// Destroy a tree / an input; null is ignored.
void colDeleteColTree(ColTree* tree);
void colDeleteColTreeInput(ColTreeInput* input);
