// LiveRegistry: every object of one kind that is alive, entered by its
// constructor and left by its destructor, so that code which must reach them
// all (to forget a freed texture, entity or mesh in each) or must tell
// whether a pointer still names one can. Entering and leaving take constant
// time (one hash-set node each); walks visit the objects in no particular
// order.
//
// PlacedRegistry serves a kind whose objects keep their own place in the
// registry (the member `Place`) and that never needs Contains: entering
// appends and leaving moves the last object into the freed place, so neither
// hashes, allocates per object or reads anything but the object and the end
// of one array. Making many such objects (two brushes in every mesh) then
// costs no cache miss in a large hash table.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

template <class T>
class LiveRegistry {
 public:
  using const_iterator = typename std::unordered_set<T*>::const_iterator;

  void Enter(T* object) { live_.insert(object); }
  void Leave(T* object) { live_.erase(object); }
  bool Contains(T* object) const { return object != nullptr && live_.count(object) != 0; }
  std::size_t size() const { return live_.size(); }

  // Walks must not enter or leave objects; Snapshot serves those that do.
  const_iterator begin() const { return live_.begin(); }
  const_iterator end() const { return live_.end(); }
  std::vector<T*> Snapshot() const { return std::vector<T*>(live_.begin(), live_.end()); }

 private:
  std::unordered_set<T*> live_;
};

template <class T, std::size_t T::*Place>
class PlacedRegistry {
 public:
  using const_iterator = typename std::vector<T*>::const_iterator;

  void Enter(T* object) {
    object->*Place = live_.size();
    live_.push_back(object);
  }
  void Leave(T* object) {
    const std::size_t at = object->*Place;
    if (at >= live_.size() || live_[at] != object) return;
    T* last = live_.back();
    live_[at] = last;
    last->*Place = at;
    live_.pop_back();
  }
  std::size_t size() const { return live_.size(); }

  // Walks must not enter or leave objects.
  const_iterator begin() const { return live_.begin(); }
  const_iterator end() const { return live_.end(); }

 private:
  std::vector<T*> live_;
};
