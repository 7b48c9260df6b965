// The MD2 vertex-normal table: its published entries, that its 162 vectors
// are exactly the vertices of a twice-split icosahedron on the unit sphere,
// and that the flat layer hands out the same 486 floats.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/formats/md2_normals.h"

namespace {

using Vec = std::array<double, 3>;

Vec Normalised(const Vec& v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

// The 162 directions of an icosahedron with vertices (0, +-p, +-1),
// (+-1, 0, +-p), (+-p, +-1, 0) whose faces are split into 16: every point
// i/4 A + j/4 B + k/4 C (i + j + k = 4) of every face, on the sphere.
std::vector<Vec> GeodesicDirections() {
  const double p = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<Vec> v;
  for (double s1 : {1.0, -1.0})
    for (double s2 : {1.0, -1.0}) {
      v.push_back({0, s1 * p, s2});
      v.push_back({s1, 0, s2 * p});
      v.push_back({s1 * p, s2, 0});
    }
  // Faces: the triples whose three edges all have the edge length 2.
  auto is_edge = [&](size_t a, size_t b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d += (v[a][c] - v[b][c]) * (v[a][c] - v[b][c]);
    return std::fabs(d - 4.0) < 1e-9;
  };
  std::vector<std::array<size_t, 3>> faces;
  for (size_t a = 0; a < v.size(); ++a)
    for (size_t b = a + 1; b < v.size(); ++b)
      for (size_t c = b + 1; c < v.size(); ++c)
        if (is_edge(a, b) && is_edge(b, c) && is_edge(a, c)) faces.push_back({a, b, c});
  EXPECT_EQ(faces.size(), 20u);
  std::vector<Vec> out;
  for (const auto& f : faces) {
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; i + j <= 4; ++j) {
        const int k = 4 - i - j;
        Vec q{};
        for (int c = 0; c < 3; ++c) q[c] = i * v[f[0]][c] + j * v[f[1]][c] + k * v[f[2]][c];
        q = Normalised(q);
        bool seen = false;
        for (const Vec& o : out)
          seen = seen || (std::fabs(o[0] - q[0]) < 1e-9 && std::fabs(o[1] - q[1]) < 1e-9 &&
                          std::fabs(o[2] - q[2]) < 1e-9);
        if (!seen) out.push_back(q);
      }
    }
  }
  return out;
}

TEST(MD2Normals, PublishedEntries) {
  const struct {
    int n;
    float x, y, z;
  } cases[] = {{0, -0.525731f, 0.0f, 0.850651f},
               {5, 0.0f, 0.0f, 1.0f},
               {32, 0.0f, 1.0f, 0.0f},
               {52, 1.0f, 0.0f, 0.0f},
               {84, 0.0f, 0.0f, -1.0f},
               {104, 0.0f, -1.0f, 0.0f},
               {143, -1.0f, 0.0f, 0.0f},
               {161, -0.688191f, -0.587785f, -0.425325f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(kMD2Normals[c.n][0], c.x) << c.n;
    EXPECT_FLOAT_EQ(kMD2Normals[c.n][1], c.y) << c.n;
    EXPECT_FLOAT_EQ(kMD2Normals[c.n][2], c.z) << c.n;
  }
}

TEST(MD2Normals, EveryGeodesicDirectionOnce) {
  const std::vector<Vec> dirs = GeodesicDirections();
  ASSERT_EQ(dirs.size(), 162u);
  std::vector<int> hits(dirs.size(), 0);
  for (int n = 0; n < kMD2NormalCount; ++n) {
    const float* e = kMD2Normals[n];
    int found = -1;
    for (size_t d = 0; d < dirs.size(); ++d) {
      if (std::fabs(dirs[d][0] - e[0]) < 2e-6 && std::fabs(dirs[d][1] - e[1]) < 2e-6 &&
          std::fabs(dirs[d][2] - e[2]) < 2e-6)
        found = static_cast<int>(d);
    }
    ASSERT_GE(found, 0) << "entry " << n << " is not a direction of the table's sphere";
    ++hits[static_cast<size_t>(found)];
  }
  for (size_t d = 0; d < dirs.size(); ++d) EXPECT_EQ(hits[d], 1) << "direction " << d;
}

TEST(MD2Normals, FlatLayerHandsOutTheSameFloats) {
  const float* flat = qvMD2Normals();
  ASSERT_NE(flat, nullptr);
  for (int i = 0; i < kMD2NormalCount * 3; ++i) EXPECT_EQ(flat[i], kMD2Normals[i / 3][i % 3]) << i;
}

}  // namespace
