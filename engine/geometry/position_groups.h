// PositionGroups: numbers the distinct vertex positions of a set of
// surfaces, treating positions within 1e-6 (single precision) on every axis
// as one. Used by the smooth-normal pass.
//
// Positions are kept in a hash of grid cells. A lookup visits only the
// cells that the tolerance box around the position touches (one cell in
// almost every case), so numbering n positions costs O(n) instead of the
// O(n log n) of an ordered map, with the same grouping: two positions share
// a number exactly when they are within the tolerance of each other (when a
// position is within tolerance of several earlier ones that are not within
// tolerance of each other, it joins the earliest).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class PositionGroups {
 public:
  static constexpr float kTolerance = 1e-6f;

  // Forgets every group and sizes the table for about `expected` positions
  // in the box from `lo` with largest side `extent`.
  void Reset(size_t expected, const float lo[3], float extent) {
    keys_.clear();
    next_.clear();
    keys_.reserve(expected * 3);
    next_.reserve(expected);
    // Cells as wide as the typical spacing of the positions (a grid of n
    // points over the extent), and never narrower than 8x the tolerance so
    // that a tolerance box touches at most two cells per axis.
    double cell = expected > 0 ? static_cast<double>(extent) / std::sqrt(static_cast<double>(expected)) : 1.0;
    if (!(cell >= 8e-6)) cell = 8e-6;
    // A power of two, so the scaling is exact.
    cell = std::exp2(std::ceil(std::log2(cell)));
    inv_cell_ = 1.0 / cell;
    // Cells count from two cells below the box, so the ones a lookup visits
    // are never negative.
    for (int k = 0; k < 3; ++k) origin_[k] = (std::isfinite(lo[k]) ? static_cast<double>(lo[k]) : 0.0) - 2.0 * cell;
    size_t cap = 16;
    while (cap * 7 < expected * 10) cap <<= 1;  // load at most 0.7
    slots_.assign(cap, Slot{});
    used_ = 0;
  }

  // The group number of position p (3 floats), made when new.
  int Find(const float* p) {
    uint32_t lo[3], hi[3];
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(p[k])) finite = false;
      lo[k] = CellOf(static_cast<double>(p[k]) - kMargin, k);
      hi[k] = CellOf(static_cast<double>(p[k]) + kMargin, k);
    }
    int best = -1;
    auto visit = [&](uint64_t key) {
      const int head = Lookup(key);
      for (int g = head; g >= 0; g = next_[static_cast<size_t>(g)])
        if ((best < 0 || g < best) && Same(p, &keys_[static_cast<size_t>(g) * 3])) best = g;
    };
    if (!finite) {
      visit(kOddCell);  // infinite or not-a-number coordinates: one cell of their own
    } else {
      for (uint32_t x = lo[0]; x <= hi[0]; ++x)
        for (uint32_t y = lo[1]; y <= hi[1]; ++y)
          for (uint32_t z = lo[2]; z <= hi[2]; ++z) visit(Pack(x, y, z));
    }
    if (best >= 0) return best;
    const int id = static_cast<int>(next_.size());
    keys_.insert(keys_.end(), p, p + 3);
    const uint64_t key = finite ? Pack(CellOf(p[0], 0), CellOf(p[1], 1), CellOf(p[2], 2)) : kOddCell;
    int& head = Insert(key);
    next_.push_back(head);
    head = id;
    return id;
  }

  int Count() const { return static_cast<int>(next_.size()); }

  // Whether two positions count as one (no axis differs by more than the
  // tolerance, compared in single precision).
  static bool Same(const float* a, const float* b) {
    return !(std::fabs(a[0] - b[0]) > kTolerance) && !(std::fabs(a[1] - b[1]) > kTolerance) &&
           !(std::fabs(a[2] - b[2]) > kTolerance);
  }

 private:
  // A little more than the tolerance, to cover rounding in the comparison.
  static constexpr double kMargin = 1.5e-6;
  // Cell numbers take 21 bits per axis; the odd cell uses the free top bit.
  static constexpr uint32_t kCellMax = (1u << 21) - 1;
  static constexpr uint64_t kOddCell = uint64_t{1} << 63;

  // Cell boundaries are shifted off the round numbers (where vertices tend
  // to lie) so that a lookup usually stays within one cell.
  uint32_t CellOf(double v, int axis) const {
    const double c = std::floor((v - origin_[axis]) * inv_cell_ + 0.3183098861837907);
    if (!(c > 0.0)) return 0;
    if (!(c < static_cast<double>(kCellMax))) return kCellMax;
    return static_cast<uint32_t>(c);
  }

  static uint64_t Pack(uint32_t x, uint32_t y, uint32_t z) {
    return (uint64_t{x} << 42) | (uint64_t{y} << 21) | uint64_t{z};
  }

  static uint64_t Hash(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return key ^ (key >> 29);
  }

  // One cell of the table: its key and its first group (-1: a free slot).
  struct Slot {
    uint64_t key = 0;
    int head = -1;
  };

  // The head group of a cell, or -1 when the cell holds none.
  int Lookup(uint64_t key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.head < 0) return -1;
      if (s.key == key) return s.head;
    }
  }

  // The head of a cell, made (empty: -1) when new. Valid until the next Insert.
  int& Insert(uint64_t key) {
    if ((used_ + 1) * 10 > slots_.size() * 7) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.head < 0) {
        s.key = key;
        ++used_;
        return s.head;
      }
      if (s.key == key) return s.head;
    }
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.head < 0) continue;
      size_t i = Hash(s.key) & mask;
      while (slots_[i].head >= 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<float> keys_;          // 3 floats per group: its first position
  std::vector<int> next_;            // next group in the same cell, -1 at the end
  std::vector<Slot> slots_;          // open addressing, power-of-two size
  size_t used_ = 0;
  double inv_cell_ = 1.0;
  double origin_[3] = {0.0, 0.0, 0.0};
};
