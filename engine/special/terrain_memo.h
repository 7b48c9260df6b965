// Memos of the terrain family's builds.
//
// A mesh build (and a collision build) depends only on a handful of values
// (eye or sweep line, frustum, world matrix, scale, size, vertical scale,
// thresholds) and on the array entries it reads. A memo keeps those values,
// the address and value of every entry read, and the build's result. When a
// later build finds every value and every entry unchanged, the result is the
// memo's, and the recursion is skipped. Entries are compared bit for bit, so
// a memo never hands out anything a fresh build would not make.
#pragma once

#include <cstring>
#include <vector>

#include "engine/special/terrain.h"

// The array entries one build read: where, and what they held.
class TerrainReadLog {
 public:
  void Clear() {
    at_.clear();
    values_.clear();
  }
  // n consecutive floats read at p (p null: a read outside the array, which
  // gave zeros and stays outside while the arrays keep their lengths).
  void Read(const float* p, int n) {
    if (p == nullptr) return;
    at_.push_back(Entry{p, n});
    values_.insert(values_.end(), p, p + n);
  }
  // Whether every entry still holds the value it was read with.
  bool StillHolds() const {
    const float* v = values_.data();
    for (const Entry& e : at_) {
      if (std::memcmp(e.p, v, sizeof(float) * static_cast<std::size_t>(e.n)) != 0) return false;
      v += e.n;
    }
    return true;
  }

 private:
  struct Entry {
    const float* p;
    int n;
  };
  std::vector<Entry> at_;
  std::vector<float> values_;
};

struct Terrain::LodMemo {
  Camera* camera = nullptr;     // the camera of a mesh memo (null for a collision memo)
  bool valid = false;
  std::vector<float> key;       // the inputs of the kept build
  std::vector<float> scratch_key;
  TerrainReadLog reads;
  std::vector<float> stream;    // the kept vertex stream (mesh memos)
  int tris = 0;                 // the kept triangle count

  bool Matches(const std::vector<float>& k) const {
    return valid && k.size() == key.size() &&
           std::memcmp(k.data(), key.data(), sizeof(float) * k.size()) == 0 && reads.StillHolds();
  }
  // Starts recording a build with these inputs.
  void Begin(const std::vector<float>& k) {
    valid = false;
    key = k;
    reads.Clear();
  }
  // Keeps the mesh build that just ended.
  void KeepStream() {
    stream = Terrain::vertices;
    tris = Terrain::triangleindex;
    valid = true;
  }
  // Hands the kept mesh out as the last build's.
  void HandOutStream() const {
    Terrain::vertices = stream;
    Terrain::triangleindex = tris;
  }
};
