/*
 * Builds and queries the collision tree. colCreateColTree keeps only the triangles whose corners
 * name existing vertices, computes each triangle's box and centre, then hands the list of triangle
 * numbers to Builder. Builder splits that list recursively by centre on the widest axis and
 * records each leaf it creates. Collide turns the step into a box, carries its corners into the
 * tree's space through the inverted frame, and lets Query descend only into nodes that overlap it.
 * Centres live in one static scratch vector that each build overwrites, so two builds running at
 * once would share it.
 */
#include "engine/geometry/col_tree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/geometry/pools.h"
#include "engine/geometry/transform.h"
#include "engine/geometry/vec3.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Starts inverted so the first Grow sets every bound. A box never grown keeps min above max, and
// Overlap rejects it against any box.
Box EmptyBox() { return {kInf, kInf, kInf, -kInf, -kInf, -kInf}; }

// Grows the box over a point (a coordinate that is not a number is left out).
void Grow(Box& b, float x, float y, float z) {
  if (x < b.min_x) b.min_x = x;
  if (y < b.min_y) b.min_y = y;
  if (z < b.min_z) b.min_z = z;
  if (x > b.max_x) b.max_x = x;
  if (y > b.max_y) b.max_y = y;
  if (z > b.max_z) b.max_z = z;
}

void Grow(Box& b, const Box& other) {
  if (other.min_x < b.min_x) b.min_x = other.min_x;
  if (other.min_y < b.min_y) b.min_y = other.min_y;
  if (other.min_z < b.min_z) b.min_z = other.min_z;
  if (other.max_x > b.max_x) b.max_x = other.max_x;
  if (other.max_y > b.max_y) b.max_y = other.max_y;
  if (other.max_z > b.max_z) b.max_z = other.max_z;
}

// Touching counts; tested on x, then y, then z.
bool Overlap(const Box& a, const Box& b) {
  // Example: x ranges 0..2 and 2..5 give max 2 <= min 2, so two boxes sharing a face overlap.
  return std::max(a.min_x, b.min_x) <= std::min(a.max_x, b.max_x) &&
         std::max(a.min_y, b.min_y) <= std::min(a.max_y, b.max_y) &&
         std::max(a.min_z, b.min_z) <= std::min(a.max_z, b.max_z);
}

Vector VertexOf(const std::vector<float>& verts, int n) {
  // Vertex n occupies floats 3n..3n+2. The product is formed in size_t, so large vertex numbers do
  // not overflow int.
  const std::size_t i = static_cast<std::size_t>(n) * 3;
  return {verts[i], verts[i + 1], verts[i + 2]};
}

// The centre of every triangle of the tree under construction, by axis.
std::vector<float>& CentreScratch() {
  static std::vector<float> centres;
  return centres;
}

// Ascending by centre coordinate; a coordinate that is not a number sorts
// after every number (and equal to another such), so the order stays strict.
struct ByCentre {
  const float* key;
  bool operator()(int a, int b) const {
    // key already points at this axis's coordinate of triangle 0, so stepping by 3 per triangle
    // reads that same axis.
    const float ka = key[static_cast<std::size_t>(a) * 3];
    const float kb = key[static_cast<std::size_t>(b) * 3];
    if (std::isnan(kb)) return !std::isnan(ka);
    return ka < kb;
  }
};

class Builder {
 public:
  explicit Builder(ColTree& tree) : tree_(tree) {}

  // The node's box is grown from the precomputed triangle boxes before deciding between leaf and
  // split, so leaves get a box too.
  std::unique_ptr<ColTreeNode> Build(std::vector<int>& list) {
    auto node = std::make_unique<ColTreeNode>();
    node->box = EmptyBox();
    for (int t : list) Grow(node->box, tree_.TriangleBox(t));
    if (list.size() <= static_cast<std::size_t>(ColTree::kLeafSize)) {
      node->triangles = list;
      tree_.leaves.push_back(node.get());
      return node;
    }

    const Box& b = node->box;
    const float ex = b.max_x - b.min_x, ey = b.max_y - b.min_y, ez = b.max_z - b.min_z;
    float greatest = ex;
    if (ey > greatest) greatest = ey;
    if (ez > greatest) greatest = ez;
    // Ties are settled by checking y first, then z. Extents 4, 4, 1 give axis 1; extents 3, 1, 3
    // give axis 2.
    const int axis = greatest == ey ? 1 : (greatest == ez ? 2 : 0);

    std::vector<int> ordered = list;
    // Offsetting the scratch pointer by axis makes ByCentre compare that coordinate. The sort
    // works on a copy, so list is left as given.
    std::stable_sort(ordered.begin(), ordered.end(), ByCentre{CentreScratch().data() + axis});
    // Example: 33 triangles split into 16 left and 17 right. The left half becomes a leaf; the
    // right half splits again into 8 and 9.
    const std::size_t half = ordered.size() / 2;
    std::vector<int> left(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<int> right(ordered.begin() + static_cast<std::ptrdiff_t>(half), ordered.end());
    // The sorted copy is released before recursing, so its memory is not held across the whole
    // depth of the tree.
    ordered.clear();
    ordered.shrink_to_fit();
    node->left = Build(left);
    node->right = Build(right);
    return node;
  }

 private:
  ColTree& tree_;
};

// The inverse of a 3x3 matrix through cofactors over the determinant; false
// when the determinant is 0 or the inverse is not finite.
bool Invert(const Matrix3& m, Matrix3& out) {
  // The inputs are the rows i, j, k read as a..k. c00, c01, c02 are the cofactors of the first row
  // and serve both as the determinant's terms and as the inverse's first column.
  const float a = m.i.x, b = m.i.y, c = m.i.z;
  const float d = m.j.x, e = m.j.y, f = m.j.z;
  const float g = m.k.x, h = m.k.y, k = m.k.z;
  const float c00 = e * k - f * h, c01 = f * g - d * k, c02 = d * h - e * g;
  const float det = a * c00 + b * c01 + c * c02;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float inv = 1.0f / det;
  out.i = {c00 * inv, (c * h - b * k) * inv, (b * f - c * e) * inv};
  out.j = {c01 * inv, (a * k - c * g) * inv, (c * d - a * f) * inv};
  out.k = {c02 * inv, (b * g - a * h) * inv, (a * e - b * d) * inv};
  // A finite, nonzero determinant can still produce an overflowing entry, so all nine entries are
  // checked.
  const float all[9] = {out.i.x, out.i.y, out.i.z, out.j.x, out.j.y, out.j.z, out.k.x, out.k.y, out.k.z};
  for (float v : all)
    if (!std::isfinite(v)) return false;
  return true;
}

// p taken through a Transform: i * p.x + j * p.y + k * p.z + position.
Vector Apply(const Transform& t, const Vector& p) {
  return {t.m.i.x * p.x + t.m.j.x * p.y + t.m.k.x * p.z + t.v.x,
          t.m.i.y * p.x + t.m.j.y * p.y + t.m.k.y * p.z + t.v.y,
          t.m.i.z * p.x + t.m.j.z * p.y + t.m.k.z * p.z + t.v.z};
}

// Bundles the fixed inputs of one Collide call, so Descend recurses with only the node.
struct Query {
  const ColTree& tree;
  const Line& line;
  float radius;
  const Transform& frame;
  Collision& collision;
  Box box;  // the step's box in the tree's space

  // Tests every overlapping triangle instead of stopping at the first hit, because a later
  // TriangleCollide may still find an earlier time than the one the collision holds.
  int Descend(const ColTreeNode& node) const {
    if (!node.triangles.empty()) {
      int hit = 0;
      for (int t : node.triangles) {
        if (!Overlap(tree.TriangleBox(t), box)) continue;
        const ColTriangle& tri = tree.triangles[static_cast<std::size_t>(t)];
        // Counted only after the box test passes, so the statistic counts triangles that reached
        // the exact test.
        ++ColTree::triangles_tested;
        // Corners go from tree space into the step's space through frame, because the line and
        // radius are given there.
        const Vector c0 = Apply(frame, VertexOf(tree.vertices, tri.v[0]));
        const Vector c1 = Apply(frame, VertexOf(tree.vertices, tri.v[1]));
        const Vector c2 = Apply(frame, VertexOf(tree.vertices, tri.v[2]));
        if (collision.TriangleCollide(line, radius, c0, c1, c2) != 0) {
          // Written after each accepted hit, so surface and triangle end up naming the last
          // triangle that moved the collision earlier.
          collision.surface = tri.surface;
          collision.triangle = tri.index;
          hit = 1;
        }
      }
      return hit;
    }
    int hit = 0;
    // The right child is visited even after a hit on the left, since skipping it could miss an
    // earlier hit there.
    if (node.left && Overlap(node.left->box, box) && Descend(*node.left) != 0) hit = 1;
    if (node.right && Overlap(node.right->box, box) && Descend(*node.right) != 0) hit = 1;
    return hit;
  }
};

}  // namespace

ColTreeInput* colCreateColTreeInput() { return new ColTreeInput(); }

// Vertices are stored flat, three floats each, so the new vertex's number is the vertex count
// before the call.
void colAddVertex(ColTreeInput* input, float x, float y, float z) {
  if (input == nullptr) return;
  input->vertices.push_back(x);
  input->vertices.push_back(y);
  input->vertices.push_back(z);
}

void colAddTriangle(ColTreeInput* input, int index, int corner0, int corner1, int corner2,
                    int surface) {
  if (input == nullptr) return;
  ColTriangle tri;
  tri.surface = surface;
  tri.v[0] = corner0;
  tri.v[1] = corner1;
  tri.v[2] = corner2;
  tri.index = index;
  input->triangles.push_back(tri);
}

void colAddSurface(ColTreeInput* input, int no_tris, int no_verts, const int* tris,
                   const float* verts, int surface_no) {
  if (input == nullptr) return;
  // A count of zero or less, or a null array, skips only that half. With no_tris 2, tris[0..5] are
  // read and the triangles get index 0 and 1.
  if (no_tris > 0 && tris != nullptr) {
    input->triangles.reserve(input->triangles.size() + static_cast<size_t>(no_tris));
    for (int t = 0; t < no_tris; ++t)
      colAddTriangle(input, t, tris[t * 3], tris[t * 3 + 1], tris[t * 3 + 2], surface_no);
  }
  if (no_verts > 0 && verts != nullptr)
    input->vertices.insert(input->vertices.end(), verts, verts + static_cast<size_t>(no_verts) * 3);
}

ColTree* colCreateColTree(const ColTreeInput* input) {
  ColTree* tree = new ColTree();
  if (input != nullptr) {
    tree->vertices = input->vertices;
    // Example: with 10 vertices, a triangle naming vertex 10 or -1 is dropped, so VertexOf below
    // never reads past the array.
    const int nv = tree->CountVertices();
    tree->triangles.reserve(input->triangles.size());
    for (const ColTriangle& t : input->triangles)
      if (t.v[0] >= 0 && t.v[0] < nv && t.v[1] >= 0 && t.v[1] < nv && t.v[2] >= 0 && t.v[2] < nv)
        tree->triangles.push_back(t);
  }

  // Each triangle's box and centre (one third of the corners' sum).
  const std::size_t n = tree->triangles.size();
  // tri_boxes_ and centres are indexed by the kept triangle's number, which is exactly what
  // Builder's list holds.
  tree->tri_boxes_.resize(n);
  std::vector<float>& centres = CentreScratch();
  // assign resizes and zeroes the shared scratch for this tree, discarding any earlier build's
  // centres.
  centres.assign(n * 3, 0.0f);
  std::vector<int> list(n);
  for (std::size_t t = 0; t < n; ++t) {
    const ColTriangle& tri = tree->triangles[t];
    const Vector c0 = VertexOf(tree->vertices, tri.v[0]);
    const Vector c1 = VertexOf(tree->vertices, tri.v[1]);
    const Vector c2 = VertexOf(tree->vertices, tri.v[2]);
    Box b = EmptyBox();
    Grow(b, c0.x, c0.y, c0.z);
    Grow(b, c1.x, c1.y, c1.z);
    Grow(b, c2.x, c2.y, c2.z);
    tree->tri_boxes_[t] = b;
    const float third = 1.0f / 3.0f;
    centres[t * 3] = (c0.x + c1.x + c2.x) * third;
    centres[t * 3 + 1] = (c0.y + c1.y + c2.y) * third;
    centres[t * 3 + 2] = (c0.z + c1.z + c2.z) * third;
    list[t] = static_cast<int>(t);
  }
  Builder builder(*tree);
  // Build runs even when n is 0, producing a root with an empty box, so every tree made here has a
  // root.
  tree->root = builder.Build(list);
  return tree;
}

void colDeleteColTree(ColTree* tree) { delete tree; }

void colDeleteColTreeInput(ColTreeInput* input) { delete input; }

int ColTree::Collide(const Line& line, float radius, const Transform& frame,
                     Collision& collision) const {
  // Only a tree assembled without colCreateColTree can lack a root, and such a tree never reports
  // a hit.
  if (!root) return 0;

  // The step's box in the step's space.
  const Vector end = v3::Add(line.o, line.d);
  // The box spans start and end, widened by radius on every side. Example: o (0,0,0), d (2,0,0)
  // and radius 1 give x -1..3, with y and z -1..1.
  const Box step{std::min(line.o.x, end.x) - radius, std::min(line.o.y, end.y) - radius,
                 std::min(line.o.z, end.z) - radius, std::max(line.o.x, end.x) + radius,
                 std::max(line.o.y, end.y) + radius, std::max(line.o.z, end.z) + radius};

  // Its eight corners taken into the tree's space by the inverse frame.
  Box query{-kInf, -kInf, -kInf, kInf, kInf, kInf};
  Matrix3& inv = TakeTmpMat3();
  Transform& inv_frame = TakeTmpTform();
  if (Invert(frame.m, inv)) {
    inv_frame.m = inv;
    const Vector neg{-frame.v.x, -frame.v.y, -frame.v.z};
    // The inverse translation is inv applied to -frame.v, matching Apply's layout. Example: an
    // identity matrix with position (5,0,0) gives (-5,0,0).
    inv_frame.v = {inv.i.x * neg.x + inv.j.x * neg.y + inv.k.x * neg.z,
                   inv.i.y * neg.x + inv.j.y * neg.y + inv.k.y * neg.z,
                   inv.i.z * neg.x + inv.j.z * neg.y + inv.k.z * neg.z};
    Box local = EmptyBox();
    bool finite = true;
    // All eight corners are carried across, because a rotated box's extremes can come from any
    // corner, and their bounds contain the rotated step box.
    for (int bits = 0; bits < 8; ++bits) {
      const Vector corner{(bits & 1) != 0 ? step.max_x : step.min_x,
                          (bits & 2) != 0 ? step.max_y : step.min_y,
                          (bits & 4) != 0 ? step.max_z : step.min_z};
      const Vector p = Apply(inv_frame, corner);
      // Grow would drop a NaN coordinate and shrink the box, so a NaN corner keeps the unbounded
      // query instead.
      if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) finite = false;
      Grow(local, p.x, p.y, p.z);
    }
    // A step whose box cannot be taken across is not narrowed down.
    if (finite) query = local;
  }

  // A step wholly outside the tree, or a tree with no triangles (empty root box), returns 0 here
  // before any Query is built.
  if (!Overlap(root->box, query)) return 0;
  const Query q{*this, line, radius, frame, collision, query};
  // Descend changes the collision only when a triangle is accepted, so a return of 0 leaves its
  // time, normal, surface and triangle as they were.
  return q.Descend(*root);
}
