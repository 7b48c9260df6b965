// The collision tree of an object (a mesh, or a terrain kind): an
// axis-aligned bounding-box tree over its triangles in the caller's frame (z
// as given, corners in the order they were added), with the vertices
// numbered across surfaces. Each triangle knows its surface number and its
// index within that surface. The polygon method of collisions and picking
// tests a step of a swept sphere against it.
//
// Built in two steps: a ColTreeInput gathers vertices and triangles
// (colAddVertex, colAddTriangle, colAddSurface), then colCreateColTree copies
// the input into a tree, which is never edited afterwards: an object that
// changes rebuilds it. Meshes build theirs on demand (Mesh::TreeCheck).
//
// Vertex numbers are full-width ints: an object of more than 32,768 (or
// 65,536) vertices numbers them without wrapping.
//
// Construction: a leaf holds at most 16 triangles; a larger list is split in
// two on the axis of greatest extent of its box (ties prefer y, then z, then
// x) by the triangles' centres, the first floor(n/2) triangles in centre
// order going left (equal centres keep their order).
#pragma once

#include <memory>
#include <vector>

#include "engine/geometry/collision.h"

class Transform;

// One triangle of the input or the tree.
struct ColTriangle {
  int surface = 0;       // surface number within the mesh, from 1 (what the builder stores)
  int v[3] = {0, 0, 0};  // vertex indices into the vertex list
  int index = 0;         // the triangle's number within its surface, from 0
};

class ColTreeInput {
 public:
  std::vector<ColTriangle> triangles;
  std::vector<float> vertices;  // 3 floats per vertex
};

// A node's box covers the corners of all triangles below it; a node without
// triangles has an empty box (min +inf, max -inf). A node whose triangle list
// is not empty is a leaf.
class ColTreeNode {
 public:
  Box box;
  std::unique_ptr<ColTreeNode> left;
  std::unique_ptr<ColTreeNode> right;
  std::vector<int> triangles;  // numbers into the tree's triangle list (leaves only)
};

class ColTree {
 public:
  static constexpr int kLeafSize = 16;

  std::vector<float> vertices;        // 3 floats per vertex
  std::vector<ColTriangle> triangles;
  std::unique_ptr<ColTreeNode> root;  // null only in a tree not made by colCreateColTree
  std::vector<ColTreeNode*> leaves;   // every leaf, in the order of creation

  int CountTriangles() const { return static_cast<int>(triangles.size()); }
  int CountVertices() const { return static_cast<int>(vertices.size() / 3); }

  // The step o + t d of a sphere of radius r, in the space that `frame` maps
  // this tree's space into, against the triangles: 1 when one of them gave a
  // hit not later than the collision's (which then holds it, with the
  // triangle's surface and index), else 0. Visits only the nodes and tests
  // only the triangles whose boxes overlap the step's box taken into the
  // tree's space; a frame that cannot be inverted (a zero scale) tests every
  // triangle.
  int Collide(const Line& line, float radius, const Transform& frame, Collision& collision) const;

  // The box of one triangle (numbered into `triangles`), kept from the build.
  const Box& TriangleBox(int tri) const { return tri_boxes_[static_cast<size_t>(tri)]; }

  // How many triangles the queries have handed to the triangle test, over
  // all trees (a statistic for tests and benchmarks).
  static inline long long triangles_tested = 0;

 private:
  friend ColTree* colCreateColTree(const ColTreeInput* input);
  std::vector<Box> tri_boxes_;  // per triangle, the box of its three corners
};

// A new empty input.
ColTreeInput* colCreateColTreeInput();
// Appends one vertex.
void colAddVertex(ColTreeInput* input, float x, float y, float z);
// Appends one triangle record (corners are vertex numbers, full-width).
void colAddTriangle(ColTreeInput* input, int index, int corner0, int corner1, int corner2,
                    int surface);
// Appends one record per triangle (surface number, the three indices as
// given, the triangle's number within this call) and the vertices in order.
// tris holds 3 indices per triangle, already offset by the vertices added
// before; verts 3 floats per vertex. Either may be null only when its count
// is 0.
void colAddSurface(ColTreeInput* input, int no_tris, int no_verts, const int* tris,
                   const float* verts, int surface_no);
// A new tree over a copy of the input's triangles and vertices; null input
// gives an empty tree. Triangles naming a vertex the input does not hold are
// left out. The input stays the caller's.
ColTree* colCreateColTree(const ColTreeInput* input);
// Destroy a tree / an input; null is ignored.
void colDeleteColTree(ColTree* tree);
void colDeleteColTreeInput(ColTreeInput* input);
