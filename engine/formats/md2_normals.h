// The MD2 vertex-normal table: the 162 unit vectors an MD2 frame's normal
// numbers index, in the order the format publishes them (the vertices of an
// icosahedron whose faces are split twice, pushed out to the unit sphere).
#pragma once

constexpr int kMD2NormalCount = 162;

// Entry n is (x, y, z) of normal number n, as the file's axes have them.
extern const float kMD2Normals[kMD2NormalCount][3];
