// Boolean operations on the solids two meshes bound: subtraction, union and
// intersection.
//
// The work is done on triangles in world space. Every triangle of one mesh
// is cut along the planes of the other mesh's triangles where they cross;
// then each piece stays or goes by whether its centre lies inside or
// outside the other mesh, found by casting a ray from the centre into the
// solid the piece bounds and looking at which way the nearest surface of
// the other mesh faces.
//
// Positions, normals and corners here are in the public form (as the
// Surface accessors give and take them).
//
// The triangles under work live in one process-wide list, so MeshCSG is
// not reentrant. The list is empty between operations.
//
// Cutting and classifying go through spatial indexes (a grid of the pieces
// being cut, a bounding-volume tree of the other mesh's triangles); both
// answer exactly what a walk over every pair would: candidates are handled
// in list order and the nearest hit stays the nearest.
#pragma once

#include <cstddef>
#include <vector>

class Mesh;
class Surface;

// One triangle under work.
struct CSGTriangle {
  Mesh* mesh = nullptr;        // working copy it was taken from (its side)
  Surface* surface = nullptr;  // surface of that copy it is written back to
  float p0[3] = {0, 0, 0};     // corners
  float p1[3] = {0, 0, 0};
  float p2[3] = {0, 0, 0};
  float uv0[2] = {0, 0};       // texture set 0 at the corners
  float uv1[2] = {0, 0};
  float uv2[2] = {0, 0};
  float n[3] = {0, 0, 0};      // unit normal (p1 - p0) x (p2 - p1)
  float d = 0.0f;              // plane: n . x + d = 0
  int generation = 0;          // split pass that made it (0: taken from a mesh)
};

// The list of triangles under work. Records are appended at the end and
// removed where they stand; the others keep their order. Slots of removed
// records stay (marked dead) until Clear, so a slot number names a record
// for as long as the operation runs and slot order is list order.
class CSGTriangleList {
 public:
  // Number of records in the list.
  int count = 0;

  // Slots, live and removed.
  size_t Slots() const { return records_.size(); }
  bool Live(size_t slot) const { return slot < live_.size() && live_[slot] != 0; }
  CSGTriangle& operator[](size_t slot) { return records_[slot]; }
  const CSGTriangle& operator[](size_t slot) const { return records_[slot]; }

  void Append(const CSGTriangle& tri);
  void Remove(size_t slot);
  // Destroys every record (the storage is kept for the next filling).
  void Clear();
  // Destroys every record and frees the storage.
  void Release();
  // The live records, in list order.
  std::vector<CSGTriangle> Records() const;

 private:
  std::vector<CSGTriangle> records_;
  std::vector<unsigned char> live_;
};

class CSG {
 public:
  // The triangles under work.
  static CSGTriangleList triangle_list;

  // Limits that keep hostile input from running away: the split loop stops
  // after this many rounds of two passes, and no piece is cut once the list
  // holds this many records (it then stays as it is). Far above what sound
  // input needs (two or three rounds; a few times the input's triangles).
  static int max_split_rounds;  // 256
  static int max_records;       // 1 << 20

  // The length every limit of an operation is measured in: a power of two
  // near half the longest side of the larger operand's world bounds (1 for
  // operands about two units across, as the primitives are). Set for the
  // length of MeshCSG, 1 outside it. Being a power of two, it scales the
  // limits without rounding: operands scaled by a power of two give the
  // same pieces, scaled.
  static float unit;

  // The degeneracy limit, in units, at which triangles enter the list: a
  // piece thinner than this is a sliver and is dropped. Every record enters
  // through it, so nothing written back is thinner. Small: cuts that pass
  // close to a corner leave fans of thin pieces side by side, and dropping
  // each leaves a hole as wide as all together.
  static constexpr float kEnterLimit = 0.00001f;
  // What RayDistance answers when nothing is hit.
  static constexpr float kNoHit = 65536.0f;

  // method 0: mesh1 minus mesh2; 1: union; 2: intersection; any other
  // value: as 0 without turning mesh 2's kept part inside out. Where faces
  // of the two meshes lie on each other facing the same way, the union and
  // the intersection keep mesh 2's face and the others keep neither. A new mesh
  // whose vertices are in world space and whose own transform is the
  // identity (no parent), so it shows where the operands overlapped. The
  // operands are not changed. Null when either mesh is null.
  static Mesh* MeshCSG(Mesh* mesh1, Mesh* mesh2, int method);

  // A copy of mesh (CopyMesh, without parent) whose own surfaces hold
  // world-space positions and normals; its entity state stays mesh's.
  static Mesh* WorldCopy(Mesh* mesh);
  // Appends a record for each non-degenerate triangle of mesh.
  static void BuildTriangles(Mesh* mesh);
  // Cuts the records of mesh along the planes of the other records.
  static void SplitPass(Mesh* mesh);
  // Appends the pieces of tri cut by the cutter's plane (nothing when the
  // plane crosses no edge). The caller removes tri.
  static void SplitTriangle(CSGTriangle tri, CSGTriangle cutter, int generation);
  // Appends one record unless it is degenerate (limit kEnterLimit units).
  static void AddPiece(Mesh* mesh, Surface* surface, const float q0[3], const float uv0[2],
                       const float q1[3], const float uv1[2], const float q2[3], const float uv2[2],
                       int generation);
  // Whether other's plane meets an edge of tri.
  static bool PlaneCutsEdges(const CSGTriangle& tri, const CSGTriangle& other);
  // Whether the bounding boxes overlap (each side at least 0.01 units;
  // touching counts).
  static bool BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b);
  // Distance along the ray to the nearest triangle of mesh that faces the
  // ray (facing true) or faces away from it (false); kNoHit when none.
  static float RayDistance(Mesh* mesh, const float origin[3], const float dir[3], bool facing);
  // Refills the surfaces of mesh with its kept records.
  static void Rebuild(Mesh* mesh, Mesh* other, bool keep_inside, bool keep_touching);

  // Whether the triangle has an edge, or an altitude over p0p1, below limit
  // (a value that cannot be computed counts as below).
  static bool Degenerate(const float p0[3], const float p1[3], const float p2[3], float limit);

 private:
  // The split loop: pairs of passes until the count stays the same.
  static void SplitLoop(Mesh* mesh);
};

// Nearest hits of rays on the triangles of a mesh's own surfaces, through a
// bounding-volume tree. Answers exactly what CSG::RayDistance answers.
class CSGRayIndex {
 public:
  explicit CSGRayIndex(Mesh* mesh);
  float Distance(const float origin[3], const float dir[3], bool facing) const;

 private:
  struct Node {
    float lo[3], hi[3];
    int first, count;  // a leaf: triangles [first, first + count)
    int left, right;   // an inner node: its children
  };
  int Build(int first, int count, int depth);

  std::vector<float> corners_;  // nine floats per triangle, in mesh order
  std::vector<int> order_;      // triangle numbers, grouped by leaf
  std::vector<Node> nodes_;
};
