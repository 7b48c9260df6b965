// The marching-cubes tables (see marching_cubes.cpp for the numbering).
#pragma once

namespace marching_cubes {

// Edges crossed per cube index: bit e set for edge e.
extern const int kEdgeTable[256];
// Triangles per cube index: edge numbers three at a time, then -1.
extern const int kTriTable[256][16];

// Corners joined by each edge.
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace marching_cubes
