// AnimationKeys: the key-frame table of one bone. Entry f of every array
// belongs to frame f; `flags` says which keys frame f carries (1 position,
// 2 scale, 4 rotation, summed), and the ten value arrays hold them.
//
// Positions and rotations are in the stored form (z negated; the
// quaternion's w negated as well). A new table is empty: 0 frames and no
// entries. The arrays are handed out by address, so anything that resizes
// them may move their storage.
//
// Members are declared in binding order (engine/api/members/animation_keys.inc numbers them).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

class AnimationKeys {
 public:
  int frames = 0;                    // the table's frame count (last frame number)
  std::vector<int> flags;            // per frame: 1 position, 2 scale, 4 rotation
  std::vector<float> px, py, pz;     // key positions
  std::vector<float> sx, sy, sz;     // key scales
  std::vector<float> qw, qx, qy, qz; // key rotations

  // The ten value arrays in member order.
  std::array<std::vector<float>*, 10> FloatArrays() {
    return {&px, &py, &pz, &sx, &sy, &sz, &qw, &qx, &qy, &qz};
  }
  std::array<const std::vector<float>*, 10> FloatArrays() const {
    return {&px, &py, &pz, &sx, &sy, &sz, &qw, &qx, &qy, &qz};
  }

  // Sizes all eleven arrays to n entries; new entries are 0.
  void ResizeAll(std::size_t n) {
    flags.resize(n, 0);
    for (std::vector<float>* a : FloatArrays()) a->resize(n, 0.0f);
  }

  // The number of frames at which every array can be indexed (the arrays
  // are handed out separately, so their sizes need not agree).
  std::size_t Entries() const {
    std::size_t n = flags.size();
    for (const std::vector<float>* a : FloatArrays()) n = std::min(n, a->size());
    return n;
  }
};
