// The broad phase of the world collision update: for one collision pair, the
// destinations that a step of a sweep can reach, in destination-list order.
//
// Each visible destination gets a box in world space that holds everything
// the pair's method can hit of it: its sphere (method 1), its collision tree
// taken through its frame (method 2), or its box in its own frame (method
// 3). A step reaches a destination when the step's box, widened by how far
// from the step a hit can lie (the radius, and the reach of a hit behind the
// start), meets that box. The boxes sit in a
// uniform grid; a destination that covers too many cells, or whose box cannot
// be known in advance (a kind that builds its tree around each sweep), is
// offered to every step.
//
// Destinations stand where the update reads them (CollisionFrame): at their
// world matrix, at old_mat when they move themselves, and where their sweep
// starts while they are sources not yet swept (their box then also holds
// where they are now, where a sweep without contact leaves them). When a
// source is placed at its final position (moving its descendants with it),
// Moved takes their boxes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/geometry/collision.h"

class CollisionSweep;
class Entity;
class EntityList;

class CandidateGrid {
 public:
  // Enters the visible destinations of a pair. y_reach: the largest
  // |radius_y / radius_x| among the sources to be swept (how far an ellipsoid
  // sweep's space stretches a destination sphere along y).
  // cell_hint: the size of a typical step's reach (the grid's cells are
  // made no smaller, so that a step meets few cells).
  void Build(const EntityList& dests, int method, float y_reach, float cell_hint);
  // The destinations the current step of the sweep can reach, in list order
  // (the same entity more than once when the list holds it more than once).
  // The vector stays valid until the next call.
  const std::vector<Entity*>& Candidates(const CollisionSweep& sweep);
  // The entity and its descendants may have moved.
  void Moved(Entity* e);

 private:
  struct Slot {
    Entity* ent = nullptr;
    Box bounds;
    bool always = false;   // offered to every step
    bool in_cells = false; // entered in the cells lo..hi
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int next_same = -1;    // the next slot of the same entity
    std::uint32_t seen = 0;
  };

  // Takes the slot's bounds again; false when the destination can never be hit.
  bool Bound(Slot& slot) const;
  void Enter(int index);
  void Leave(int index);
  void CellRange(const Box& b, int lo[3], int hi[3]) const;
  static std::uint64_t Key(int x, int y, int z);

  // The grid's cells: an open-addressing table from cell key to a chain of
  // entries (one per slot in the cell), kept in flat arrays that the next
  // build reuses.
  class Cells {
   public:
    void Clear(std::size_t expected_entries);
    void Add(std::uint64_t key, int slot);
    void Remove(std::uint64_t key, int slot);
    // Calls f(slot) for each slot entered under the key.
    template <class F>
    void ForEach(std::uint64_t key, F&& f) const {
      const std::size_t b = Find(key);
      if (b == kNone) return;
      for (int e = heads_[b]; e >= 0; e = entries_[static_cast<std::size_t>(e)].next)
        f(entries_[static_cast<std::size_t>(e)].slot);
    }

   private:
    static constexpr std::size_t kNone = ~static_cast<std::size_t>(0);
    struct Entry {
      int slot;
      int next;
    };
    std::size_t Find(std::uint64_t key) const;
    void Grow();
    std::vector<std::uint64_t> keys_;  // per bucket; kEmpty when unused
    std::vector<int> heads_;           // per bucket: first entry, -1 when none
    std::vector<Entry> entries_;
    std::size_t used_ = 0;             // buckets holding a key
  };

  int method_ = 0;
  float y_reach_ = 1.0f;
  float cell_ = 1.0f;
  std::vector<Slot> slots_;
  std::vector<int> wide_;  // slots offered to every step or covering too many cells
  Cells cells_;
  std::unordered_map<const Entity*, int> first_slot_;
  std::vector<int> found_;
  std::vector<Entity*> out_;
  std::uint32_t query_ = 0;
};
