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
  // spread over a box whose largest side is `extent`.
  void Reset(size_t expected, float extent) {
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
    inv_cell_ = std::exp2(-std::ceil(std::log2(cell)));
    size_t cap = 16;
    while (cap < expected * 2) cap <<= 1;
    table_.assign(cap, Slot{});
    used_ = 0;
  }

  // The group number of position p (3 floats), made when new.
  int Find(const float* p) {
    int64_t lo[3], hi[3];
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(p[k])) finite = false;
      lo[k] = CellOf(static_cast<double>(p[k]) - kMargin);
      hi[k] = CellOf(static_cast<double>(p[k]) + kMargin);
    }
    int best = -1;
    if (!finite) {
      // Infinite or not-a-number coordinates: one cell of their own.
      lo[0] = hi[0] = lo[1] = hi[1] = lo[2] = hi[2] = kOddCell;
    }
    for (int64_t x = lo[0]; x <= hi[0]; ++x)
      for (int64_t y = lo[1]; y <= hi[1]; ++y)
        for (int64_t z = lo[2]; z <= hi[2]; ++z) {
          const Slot* slot = Lookup(x, y, z);
          if (slot == nullptr) continue;
          for (int g = slot->head; g >= 0; g = next_[static_cast<size_t>(g)])
            if ((best < 0 || g < best) && Same(p, &keys_[static_cast<size_t>(g) * 3])) best = g;
        }
    if (best >= 0) return best;
    const int id = static_cast<int>(next_.size());
    keys_.insert(keys_.end(), p, p + 3);
    const int64_t cx = finite ? CellOf(p[0]) : kOddCell;
    const int64_t cy = finite ? CellOf(p[1]) : kOddCell;
    const int64_t cz = finite ? CellOf(p[2]) : kOddCell;
    Slot& slot = Insert(cx, cy, cz);
    next_.push_back(slot.head);
    slot.head = id;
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
  struct Slot {
    int64_t x = 0, y = 0, z = 0;
    int head = -1;  // -1: the slot is free
  };

  // A little more than the tolerance, to cover rounding in the comparison.
  static constexpr double kMargin = 1.5e-6;
  static constexpr int64_t kOddCell = INT64_MIN;
  static constexpr double kCellLimit = 4.0e18;

  // Cell boundaries are shifted off the round numbers (where vertices tend
  // to lie) so that a lookup usually stays within one cell.
  int64_t CellOf(double v) const {
    const double c = std::floor(v * inv_cell_ + 0.3183098861837907);
    if (!(c > -kCellLimit)) return -static_cast<int64_t>(kCellLimit);
    if (!(c < kCellLimit)) return static_cast<int64_t>(kCellLimit);
    return static_cast<int64_t>(c);
  }

  static uint64_t Hash(int64_t x, int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
  }

  const Slot* Lookup(int64_t x, int64_t y, int64_t z) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = Hash(x, y, z) & mask;; i = (i + 1) & mask) {
      const Slot& s = table_[i];
      if (s.head < 0) return nullptr;
      if (s.x == x && s.y == y && s.z == z) return &s;
    }
  }

  Slot& Insert(int64_t x, int64_t y, int64_t z) {
    if ((used_ + 1) * 2 > table_.size()) Grow();
    const size_t mask = table_.size() - 1;
    for (size_t i = Hash(x, y, z) & mask;; i = (i + 1) & mask) {
      Slot& s = table_[i];
      if (s.head < 0) {
        s.x = x;
        s.y = y;
        s.z = z;
        ++used_;
        return s;
      }
      if (s.x == x && s.y == y && s.z == z) return s;
    }
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(table_);
    table_.assign(old.size() * 2, Slot{});
    const size_t mask = table_.size() - 1;
    for (const Slot& s : old) {
      if (s.head < 0) continue;
      size_t i = Hash(s.x, s.y, s.z) & mask;
      while (table_[i].head >= 0) i = (i + 1) & mask;
      table_[i] = s;
    }
  }

  std::vector<float> keys_;   // 3 floats per group: its first position
  std::vector<int> next_;     // next group in the same cell, -1 at the end
  std::vector<Slot> table_;   // open addressing, power-of-two size
  size_t used_ = 0;
  double inv_cell_ = 1.0;
};
