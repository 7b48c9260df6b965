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
  // The triangle of its mesh it was cut from, numbered in the order the
  // mesh's surfaces and triangles are walked (-1: not taken from a mesh).
  // Every piece of one triangle answers alike whether it lies on a face of
  // the other mesh.
  int face = -1;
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

// Which triangles of two meshes lie on one plane: decided once for each
// pair whose boxes come within the plane limit of each other, before any
// cutting, so that every piece of a triangle is cut and sorted by the same
// answer however its own corners round. Both meshes' triangles are numbered
// in walk order (as CSGTriangle::face).
class CSGPlanePairs {
 public:
  // first and second: the operands (world copies); limit: how far a corner
  // of either triangle may lie from the other's plane.
  void Build(Mesh* first, Mesh* second, float limit);
  void Clear();
  bool Empty() const { return !any_; }
  // The mesh whose triangles are the second of each pair; pieces of any
  // other mesh count as the first's (the first operand is copied anew for
  // the second half of an operation).
  Mesh* second = nullptr;

  // 1 when the triangles lie on one plane facing the same way, -1 facing
  // opposite ways, 0 when they do not lie on one plane.
  int Facing(int face_of_first, int face_of_second) const;
  // The triangles of the other mesh on one plane with a triangle of this
  // side, as (number, facing), by ascending number.
  struct Mate {
    int face;
    int facing;
  };
  const std::vector<Mate>& MatesOf(bool of_second, int face) const;
  // The entry for face in a list of mates sorted by number; null if none.
  static const Mate* Find(const std::vector<Mate>& mates, int face);

  // Whether the two triangles (nine floats each) lie on one plane within
  // limit, and how they face: as Facing. The same answer either way round.
  static int PlaneFacing(const float* f, const float* g, double limit);

 private:
  std::vector<std::vector<Mate>> mates_[2];  // by face of the first, of the second
  bool any_ = false;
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
  // How far, in units, a corner of one triangle may lie from the plane of
  // another for the two to lie on one plane: wider than the rounding that
  // moving both meshes into a turned frame leaves, far below any feature.
  static constexpr float kPlaneLimit = 0.00001f;
  // The plane limit of the running operation, as a length: kPlaneLimit
  // units, widened to a few float steps of the largest coordinate for
  // operands far from the origin. kPlaneLimit outside MeshCSG.
  static float plane_limit;
  // The pairs of triangles of the two operands that lie on one plane, for
  // the length of MeshCSG (empty outside it: then no pair counts as lying
  // on one plane).
  static CSGPlanePairs plane_pairs;
  // What RayDistance answers when nothing is hit.
  static constexpr float kNoHit = 65536.0f;

  // method 0: mesh1 minus mesh2; 1: union; 2: intersection; any other
  // value: as 0 without turning mesh 2's kept part inside out. Faces of the
  // two meshes whose corners lie within plane_limit of each other's
  // planes lie on one plane. Where they lie on each other facing the same
  // way, the union and the intersection keep mesh 2's face and the others
  // keep neither; facing each other, the subtraction keeps mesh 2's face
  // (turned) and the others keep neither. A new mesh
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
  // plane crosses no edge). A corner within plane_limit of the plane lies on
  // it: an edge is crossed only where its ends lie on opposite sides. The
  // caller removes tri.
  static void SplitTriangle(CSGTriangle tri, CSGTriangle cutter, int generation);
  // Appends one record unless it is degenerate (limit kEnterLimit units).
  static void AddPiece(Mesh* mesh, Surface* surface, const float q0[3], const float uv0[2],
                       const float q1[3], const float uv1[2], const float q2[3], const float uv2[2],
                       int generation, int face = -1);
  // Whether other's plane crosses an edge of tri (as SplitTriangle judges).
  static bool PlaneCutsEdges(const CSGTriangle& tri, const CSGTriangle& other);
  // Whether other's plane reaches tri: corners of tri lie on both sides of
  // it or on it. A cutter that only touches the plane of the piece it would
  // cut, along an edge or at a corner, still bounds what lies on that
  // plane, however rounding tilts it.
  static bool PlaneReaches(const CSGTriangle& tri, const CSGTriangle& other);
  // Whether the bounding boxes overlap (each side at least 0.01 units;
  // touching counts).
  static bool BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b);
  // Distance along the ray to the nearest triangle of mesh that faces the
  // ray (facing true) or faces away from it (false); kNoHit when none.
  static float RayDistance(Mesh* mesh, const float origin[3], const float dir[3], bool facing);
  // Refills the surfaces of mesh with its kept records. A record lying on
  // a face of other (by plane_pairs) is kept when it faces the same way as
  // that face and keep_touching is set, or faces against it and
  // keep_facing_away is set; any other record by whether it lies inside
  // other, found by rays that pass over the faces on its plane.
  static void Rebuild(Mesh* mesh, Mesh* other, bool keep_inside, bool keep_touching,
                      bool keep_facing_away = false);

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
  // The nearest hit, as CSG::RayDistance; triangles named in skip (sorted
  // ascending, by number in walk order) are passed over.
  float Distance(const float origin[3], const float dir[3], bool facing,
                 const std::vector<CSGPlanePairs::Mate>* skip = nullptr) const;
  // Numbers of the triangles whose boxes meet [lo, hi], ascending.
  void Overlapping(const float lo[3], const float hi[3], std::vector<int>* out) const;
  // The nine corner floats of a triangle, by number.
  const float* Corners(int tri) const { return &corners_[static_cast<size_t>(tri) * 9]; }
  int Count() const { return static_cast<int>(corners_.size() / 9); }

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
