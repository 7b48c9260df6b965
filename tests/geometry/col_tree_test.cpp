// Collision trees: leaf size and split rules, the query's box culling under
// scaled and singular frames, what a hit reports, and random meshes and steps
// against testing every triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/geometry/col_tree.h"
#include "tests/geometry/collision_fixtures.h"

using coltest::TreeOf;

namespace {

using Tri = std::array<Vector, 3>;

// A small triangle facing up (seen from +y) centred at (x, y, z).
Tri SmallTri(float x, float y, float z) {
  return {Vector{x - 0.1f, y, z + 0.1f}, Vector{x + 0.1f, y, z + 0.1f}, Vector{x + 0.1f, y, z - 0.1f}};
}

std::vector<int> LeafSizes(const ColTree& tree) {
  std::vector<int> sizes;
  for (const ColTreeNode* leaf : tree.leaves) sizes.push_back(static_cast<int>(leaf->triangles.size()));
  return sizes;
}

float Centre(const ColTree& tree, int t, int axis) {
  float sum = 0;
  for (int c = 0; c < 3; ++c) sum += tree.vertices[static_cast<size_t>(tree.triangles[t].v[c]) * 3 + axis];
  return sum / 3;
}

Line Down(float x, float z) { return {{x, 5, z}, {0, -10, 0}}; }

}  // namespace

TEST(ColTreeBuild, SixteenMakeOneLeafSeventeenSplitEightAndNine) {
  std::vector<Tri> tris;
  for (int i = 0; i < 16; ++i) tris.push_back(SmallTri(static_cast<float>(i), 0, 0));
  auto one = TreeOf(tris);
  ASSERT_TRUE(one->root);
  EXPECT_EQ(one->root->triangles.size(), 16u);
  EXPECT_FALSE(one->root->left);
  EXPECT_EQ(LeafSizes(*one), std::vector<int>({16}));

  tris.push_back(SmallTri(16, 0, 0));
  auto two = TreeOf(tris);
  EXPECT_TRUE(two->root->triangles.empty());
  ASSERT_TRUE(two->root->left && two->root->right);
  EXPECT_EQ(LeafSizes(*two), std::vector<int>({8, 9}));
  EXPECT_EQ(two->leaves[0], two->root->left.get());
  // The root's box covers both children.
  EXPECT_FLOAT_EQ(two->root->box.min_x, -0.1f);
  EXPECT_FLOAT_EQ(two->root->box.max_x, 16.1f);

  auto empty = TreeOf({});
  ASSERT_TRUE(empty->root);
  EXPECT_TRUE(empty->root->triangles.empty());
  EXPECT_GT(empty->root->box.min_x, empty->root->box.max_x) << "an empty box";
  Collision col;
  EXPECT_EQ(empty->Collide(Down(0, 0), 1.0f, coltest::Identity(), col), 0);
}

TEST(ColTreeBuild, SplitAxisIsTheWidestWithTiesToYThenZ) {
  struct Case {
    const char* what;
    float ex, ey, ez;  // spread of the centres along each axis
    int axis;
  };
  const Case cases[] = {
      {"flat in x-z, wider in x", 10, 0, 4, 0},
      {"flat in x-z, wider in z", 4, 0, 10, 2},
      {"equal extents", 10, 10, 10, 1},
      {"x and z tie", 10, 2, 10, 2},
      {"y widest", 1, 10, 2, 1},
  };
  for (const Case& c : cases) {
    // 32 point-like triangles (a box exactly as wide as their centres), in
    // shuffled order, each axis spread by its own permutation so the order
    // along the chosen axis tells which axis was used.
    std::vector<Tri> tris;
    std::mt19937 rng(7);
    std::vector<int> order(32);
    for (int i = 0; i < 32; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) {
      const Vector p{c.ex * i / 31.0f, c.ey * ((i * 7) % 32) / 31.0f, c.ez * ((i * 3) % 32) / 31.0f};
      tris.push_back({p, p, p});
    }
    auto tree = TreeOf(tris);
    ASSERT_EQ(LeafSizes(*tree), std::vector<int>({16, 16})) << c.what;
    float left_max = -1e9f, right_min = 1e9f;
    for (int t : tree->leaves[0]->triangles) left_max = std::max(left_max, Centre(*tree, t, c.axis));
    for (int t : tree->leaves[1]->triangles) right_min = std::min(right_min, Centre(*tree, t, c.axis));
    EXPECT_LE(left_max, right_min) << c.what;
  }
}

TEST(ColTreeBuild, EqualCentresKeepTheInputOrder) {
  // 20 triangles with the same x centre, spread along x only by size: the
  // split axis is x and every centre ties.
  std::vector<Tri> tris;
  for (int i = 0; i < 20; ++i) {
    const float w = 1.0f + i;
    tris.push_back({Vector{-w, 0, 0.1f}, Vector{w, 0, 0.1f}, Vector{0, 0, -0.2f}});
  }
  auto tree = TreeOf(tris);
  ASSERT_EQ(LeafSizes(*tree), std::vector<int>({10, 10}));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(tree->leaves[0]->triangles[i], i);
    EXPECT_EQ(tree->leaves[1]->triangles[i], 10 + i);
  }
}

TEST(ColTreeQuery, OnlyOverlappingNodesAndTrianglesAreTested) {
  // A 40 x 40 grid of small triangles in the plane y = 0.
  std::vector<Tri> tris;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) tris.push_back(SmallTri(static_cast<float>(i), 0, static_cast<float>(j)));
  auto tree = TreeOf(tris);

  Collision col;
  long long before = ColTree::triangles_tested;
  EXPECT_EQ(tree->Collide(Down(60, 60), 1.0f, coltest::Identity(), col), 0);
  EXPECT_EQ(ColTree::triangles_tested, before) << "a step beside the tree tests nothing";

  before = ColTree::triangles_tested;
  EXPECT_EQ(tree->Collide({{-1.2f, 1, 5}, {0, 0, 10}}, 1.0f, coltest::Identity(), col), 0)
      << "beside by more than the radius";
  EXPECT_EQ(ColTree::triangles_tested, before);

  before = ColTree::triangles_tested;
  ASSERT_EQ(tree->Collide(Down(10, 20), 0.5f, coltest::Identity(), col), 1);
  const long long tested = ColTree::triangles_tested - before;
  EXPECT_GE(tested, 1);
  EXPECT_LE(tested, 9) << "only the triangles whose boxes meet the step's";
  EXPECT_EQ(col.triangle, 10 * 40 + 20);
}

TEST(ColTreeQuery, ScaledAndSingularFrames) {
  auto tree = TreeOf(coltest::Floor(1, 1));  // y = 1, x and z from -1 to 1
  {
    // Scale 2: the floor lies at y = 2 and reaches x = 2.
    Collision col;
    ASSERT_EQ(tree->Collide({{1.8f, 5, 0}, {0, -10, 0}}, 0.0f, coltest::Scaled(2), col), 1);
    EXPECT_NEAR(col.time, 0.3f, 1e-5f);
    Collision miss;
    EXPECT_EQ(tree->Collide({{2.2f, 5, 0}, {0, -10, 0}}, 0.0f, coltest::Scaled(2), miss), 0);
  }
  {
    // Translated and scaled: the query box is taken across by the full inverse.
    Transform t = coltest::Scaled(3);
    t.v = {100, 0, 0};
    Collision col;
    ASSERT_EQ(tree->Collide({{102.5f, 5, 0}, {0, -10, 0}}, 0.0f, t, col), 1);
    EXPECT_NEAR(col.time, 0.2f, 1e-5f);
  }
  {
    // A zero scale cannot be inverted: every triangle is tested, none hits
    // (they are flattened to nothing), and nothing divides by zero.
    Collision col;
    const long long before = ColTree::triangles_tested;
    EXPECT_EQ(tree->Collide(Down(0, 0), 1.0f, coltest::Scaled(0), col), 0);
    EXPECT_EQ(ColTree::triangles_tested - before, tree->CountTriangles());
    EXPECT_EQ(col.time, 1.0f);
  }
}

TEST(ColTreeQuery, AHitReportsTheSurfaceAndIndexOfItsTriangle) {
  // Three surfaces; the nearest triangle along the ray is listed last.
  std::vector<Tri> tris = {SmallTri(0, -2, 0), SmallTri(5, 0, 5), SmallTri(0, -1, 0), SmallTri(0, 0, 0)};
  auto tree = TreeOf(tris, {1, 2, 2, 3});
  Collision col;
  ASSERT_EQ(tree->Collide(Down(0.05f, 0), 0.0f, coltest::Identity(), col), 1);
  EXPECT_EQ(col.surface, 3);
  EXPECT_EQ(col.triangle, 3);
  EXPECT_NEAR(col.time, 0.5f, 1e-5f);
}

TEST(ColTreeQuery, FullWidthVertexNumbers) {
  // Triangles naming vertices 40,000 and beyond (past what 16-bit corners hold).
  ColTreeInput* in = colCreateColTreeInput();
  for (int i = 0; i < 40000; ++i) colAddVertex(in, 100.0f + i, 100, 100);
  colAddVertex(in, -1, 0, 1);
  colAddVertex(in, 1, 0, 1);
  colAddVertex(in, 1, 0, -1);
  colAddTriangle(in, 7, 40000, 40001, 40002, 4);
  colAddTriangle(in, 8, 40000, 40001, 90000, 4);  // names a vertex that is not there: left out
  ColTree* tree = colCreateColTree(in);
  colDeleteColTreeInput(in);
  EXPECT_EQ(tree->CountTriangles(), 1);
  Collision col;
  ASSERT_EQ(tree->Collide(Down(0.5f, 0.5f), 0.0f, coltest::Identity(), col), 1);
  EXPECT_EQ(col.triangle, 7);
  EXPECT_EQ(col.surface, 4);
  colDeleteColTree(tree);
  colDeleteColTree(nullptr);
  colDeleteColTreeInput(nullptr);
}

TEST(ColTreeQuery, RandomMeshesAgreeWithTestingEveryTriangle) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> pos(-5, 5), small(-1, 1), unit(0, 1);
  int hits = 0;
  for (int mesh = 0; mesh < 20; ++mesh) {
    std::vector<Tri> tris;
    const int n = 50 + mesh * 20;
    for (int t = 0; t < n; ++t) {
      const Vector c{pos(rng), pos(rng), pos(rng)};
      tris.push_back({Vector{c.x + small(rng), c.y + small(rng), c.z + small(rng)},
                      Vector{c.x + small(rng), c.y + small(rng), c.z + small(rng)},
                      Vector{c.x + small(rng), c.y + small(rng), c.z + small(rng)}});
    }
    std::vector<int> surfaces;
    for (int t = 0; t < n; ++t) surfaces.push_back(1 + t % 3);
    auto tree = TreeOf(tris, surfaces);

    // A rotated, scaled and moved frame.
    const float a = unit(rng) * 6.28f, s = 0.5f + unit(rng) * 2;
    Transform frame;
    frame.m.i = {std::cos(a) * s, 0, std::sin(a) * s};
    frame.m.j = {0, s * 1.5f, 0};
    frame.m.k = {-std::sin(a) * s, 0, std::cos(a) * s};
    frame.v = {pos(rng), pos(rng), pos(rng)};

    for (int q = 0; q < 200; ++q) {
      const Line line{{pos(rng) * 2, pos(rng) * 2, pos(rng) * 2}, {pos(rng), pos(rng), pos(rng)}};
      const float r = q % 4 == 0 ? 0.0f : unit(rng) * 1.5f;
      Collision tree_col;
      const int tree_hit = tree->Collide(line, r, frame, tree_col);

      // Every triangle, in the tree's leaf order, without culling.
      Collision all;
      int all_hit = 0;
      for (const ColTreeNode* leaf : tree->leaves) {
        for (int t : leaf->triangles) {
          const ColTriangle& tri = tree->triangles[t];
          Vector c[3];
          for (int k = 0; k < 3; ++k) {
            const float* v = &tree->vertices[static_cast<size_t>(tri.v[k]) * 3];
            c[k] = {frame.m.i.x * v[0] + frame.m.j.x * v[1] + frame.m.k.x * v[2] + frame.v.x,
                    frame.m.i.y * v[0] + frame.m.j.y * v[1] + frame.m.k.y * v[2] + frame.v.y,
                    frame.m.i.z * v[0] + frame.m.j.z * v[1] + frame.m.k.z * v[2] + frame.v.z};
          }
          if (all.TriangleCollide(line, r, c[0], c[1], c[2]) != 0) {
            all.surface = tri.surface;
            all.triangle = tri.index;
            all_hit = 1;
          }
        }
      }
      // A hit behind the start may come from a triangle outside the step's
      // box, which the tree does not look at; every other answer is the same.
      if (all_hit != 0 && all.time < 0) continue;
      ASSERT_EQ(tree_hit, all_hit) << "mesh " << mesh << " query " << q;
      if (all_hit == 0) continue;
      ++hits;
      EXPECT_EQ(tree_col.time, all.time);
      EXPECT_EQ(tree_col.nx, all.nx);
      EXPECT_EQ(tree_col.ny, all.ny);
      EXPECT_EQ(tree_col.nz, all.nz);
      EXPECT_EQ(tree_col.surface, all.surface);
      EXPECT_EQ(tree_col.triangle, all.triangle);
    }
  }
  EXPECT_GT(hits, 200) << "the random steps should hit often enough to mean something";
}
