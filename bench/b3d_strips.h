// The B3D files the reader benchmarks share: a strip of quads two vertices
// wide, its triangles in any number of TRIS chunks of brushes 0, 1, ...
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/formats/b3d_writer.h"

namespace benchb3d {

// The vertices of a strip two vertices wide and n / 2 long, with normals
// and one set of texture coordinates.
inline std::vector<b3dtest::Vertex> StripVertices(int n) {
  std::vector<b3dtest::Vertex> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    b3dtest::Vertex& p = v[static_cast<std::size_t>(i)];
    p.x = static_cast<float>(i & 1);
    p.z = static_cast<float>(i >> 1);
    p.ny = 1;
    p.tex = {p.x, p.z * 0.01f};
  }
  return v;
}

// The strip of n vertices as a file with `groups` brushes, its triangles in
// `groups` TRIS chunks of brushes 0, 1, ..., each over an equal run of the
// strip.
inline std::vector<unsigned char> Strip(int n, int groups) {
  const std::vector<b3dtest::Vertex> v = StripVertices(n);
  b3dtest::Writer w;
  w.Begin("BRUS").Int(0);
  for (int g = 0; g < groups; ++g) w.BrushRecord("brush " + std::to_string(g), {}, 1, 1, 1, 1, 0, 1, 0);
  w.End();
  w.Node("strip").MeshChunk().Vrts(1, 1, 2, v);
  const int quads = n / 2 - 1;
  // Group g takes quads [quads * g / groups, quads * (g + 1) / groups), the
  // products in 64 bits (100,000 groups of a 400,000-vertex strip pass 2^31).
  const auto bound = [&](int g) { return static_cast<int>(static_cast<long long>(quads) * g / groups); };
  for (int g = 0; g < groups; ++g) {
    std::vector<std::array<int, 3>> tris;
    for (int q = bound(g); q < bound(g + 1); ++q) {
      const int a = 2 * q;
      tris.push_back({a, a + 2, a + 1});
      tris.push_back({a + 1, a + 2, a + 3});
    }
    w.Tris(g, tris);
  }
  return w.Finish();
}

}  // namespace benchb3d
