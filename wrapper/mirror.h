// Mirrors of engine collections: a list of wrappers in the engine
// collection's order, with the cursor that counts the engine elements taken
// so far (the next single append reads the element at the cursor).
//
// A mirror is made with the collection it follows and, for a per-object
// collection, the wrapper that owns it (whose engine object is handed to
// the collection's calls):
//
//   const EngineCollection kChildren = {
//       [](void* e) { return qvEntityListSize(static_cast<Entity*>(e), 2); },
//       [](void* e, std::int32_t* c) -> void* { return qvEntityListItem(static_cast<Entity*>(e), 2, c); },
//       [](void* e) { return qvEntityListChanges(static_cast<Entity*>(e), 2); }};
//   MirrorOf<TEntity> child_list{kChildren, this};
//
// The item call answers each element as its family's engine type (Entity*
// for every entity kind, upcast) converted to void*; the owner arrives the
// same way. A global collection ignores the owner.
//
// Operations:
//   CopyAll(policy)        the full copy; answers how many engine elements
//                          were left out for want of a wrapper.
//   AddNext(policy, skip)  the single append after the engine appended one
//                          element; with skip_listed a wrapper that is listed
//                          already is not appended again.
//   RemovePaired(w, lost)  the removal that goes with an engine removal: the
//                          first occurrence leaves, and the cursor goes down
//                          by one when the engine collection did lose the
//                          element (lost).
// The policy says what becomes of an element without a wrapper: left out,
// or wrapped on the spot with NewWrapper<T> (surfaces and bones of a mesh).
//
// A mirror is in step after a full copy and stays so through single appends
// that read the engine's newest element; any other change of the list or its
// cursor takes it out. A full copy of an in-step mirror whose collection only
// grew at its tail since (its change count, binding.h, is as it was), and
// where no element read before has a different wrapper in the family map
// now, reads just the new tail; anything else copies in full. The result is
// the same either way. Collections without a change count always copy in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "wrapper/family_map.h"
#include "wrapper/wrapper_list.h"
#include "wrapper/wrapping.h"

namespace quarvel {

// An engine collection as the wrapper reads it (binding.h's calls).
struct EngineCollection {
  std::int32_t (*size)(void* owner);
  void* (*item)(void* owner, std::int32_t* cursor);
  // The collection's change count; null (or an answer of 0) where it keeps none.
  std::uint64_t (*changes)(void* owner) = nullptr;
};

// What a copy or an append does with an engine element that has no wrapper.
enum class Unwrapped { kLeaveOut, kWrap };

// Whether full copies may read just the new tail (on by default; tests and
// benchmarks compare both ways).
void SetMirrorShortcut(bool enabled);
bool MirrorShortcut();

// The state a mirror remembers from its last full copy, kept while it is in step.
struct MirrorSync {
  bool valid = false;
  std::uint64_t changes = 0;    // the collection's change count then
  std::int32_t size = 0;        // engine elements read
  std::int32_t cursor = 0;      // the cursor after them
  std::uint64_t mutations = 0;  // the list's mutation count then
  std::uint64_t epoch = 0;      // the family map's epoch then
  int left_out = 0;             // elements read that had no wrapper
  std::unordered_set<std::uintptr_t> read;  // addresses read
};

template <class T>
class MirrorOf : public ListOf<T> {
 public:
  using Engine = typename T::Engine;

  // The collection descriptor must outlive the mirror (a constant); the
  // owner is the wrapper that holds the mirror as a field.
  explicit MirrorOf(const EngineCollection& collection, const Wrapper* owner = nullptr)
      : collection_(collection), owner_(owner) {}

  // The number of engine elements consumed so far.
  std::int32_t cursor = 0;

  // The engine collection's size now (0 once the owner is gone).
  std::int32_t EngineSize() const {
    if (!OwnerAlive()) return 0;
    return collection_.size(OwnerAddress());
  }

  // The element at *probe by the item call, for a reader with a cursor of
  // its own (null once the owner is gone).
  void* ReadAt(std::int32_t* probe) const {
    return OwnerAlive() ? collection_.item(OwnerAddress(), probe) : nullptr;
  }

  int CopyAll(Unwrapped policy = Unwrapped::kLeaveOut);
  bool AddNext(Unwrapped policy = Unwrapped::kLeaveOut, bool skip_listed = false);
  void RemovePaired(const Wrapper* w, bool engine_lost) {
    this->RemoveFirst(w);
    if (engine_lost) --cursor;
  }
  // An engine removal and its paired mirror removal, with the cursor going
  // down only when the engine collection's size shows that it lost something.
  template <class F>
  void RemoveWith(const Wrapper* w, F engine_remove) {
    const std::int32_t before = EngineSize();
    engine_remove();
    RemovePaired(w, EngineSize() < before);
  }

  // Whether a full copy now could read just the new tail.
  bool InStep() const {
    if (!sync_.valid || cursor != sync_.cursor || this->mutations() != sync_.mutations) return false;
    return OwnerAlive();
  }

 private:
  bool OwnerAlive() const { return owner_ == nullptr || owner_->Live() != nullptr; }
  void* OwnerAddress() const { return owner_ != nullptr ? owner_->Live() : nullptr; }
  std::uint64_t Changes(void* owner) const {
    return collection_.changes != nullptr ? collection_.changes(owner) : 0;
  }
  // In step, same change count, and no element read has another wrapper now.
  bool Extendable(std::uint64_t changes) const;
  // Reads one element and lists its wrapper; answers whether one was listed.
  bool Take(void* address, Unwrapped policy, bool skip_listed, bool* skipped);
  // Makes the sync state describe the list as it is, when nothing but this
  // mirror's own wrappers changed the family map since start_epoch.
  void Record(std::uint64_t changes, void* owner, std::uint64_t start_epoch);

  const EngineCollection& collection_;
  const Wrapper* owner_;
  MirrorSync sync_;
  std::vector<std::uintptr_t> created_;  // addresses this mirror wrapped in the current pass
  bool busy_ = false;                    // a pass is running
  bool again_ = false;                   // the running pass was asked for again
};

namespace detail {
inline std::uintptr_t KeyOf(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address);
}
}  // namespace detail

template <class T>
bool MirrorOf<T>::Extendable(std::uint64_t changes) const {
  if (!MirrorShortcut() || changes == 0 || !InStep() || changes != sync_.changes) return false;
  // Scanning the map's log costs what a full copy of this many elements would.
  const std::uint64_t limit = 64 + static_cast<std::uint64_t>(sync_.size);
  return !T::Family().ChangedSince(
      sync_.epoch, [this](std::uintptr_t a) { return sync_.read.count(a) != 0; }, limit);
}

template <class T>
bool MirrorOf<T>::Take(void* address, Unwrapped policy, bool skip_listed, bool* skipped) {
  sync_.read.insert(detail::KeyOf(address));
  if (address == nullptr) return false;
  Engine* engine = static_cast<Engine*>(address);
  Ref<T> w = ExistingWrapper<T>(engine);
  if (w == nullptr && policy == Unwrapped::kWrap) {
    if constexpr (!std::is_abstract_v<T>) {
      created_.push_back(detail::KeyOf(address));
      w = NewWrapper<T>(engine);
    }
  }
  if (w == nullptr) {
    ++sync_.left_out;
    return false;
  }
  if (skip_listed && this->Contains(w.get())) {
    *skipped = true;
    return false;
  }
  this->Append(std::move(w));
  return true;
}

template <class T>
void MirrorOf<T>::Record(std::uint64_t changes, void* owner, std::uint64_t start_epoch) {
  FamilyMap& family = T::Family();
  // Changes of the map during the pass must be this mirror's own new
  // wrappers, one each; anything else may have replaced an entry read.
  bool clean = changes != 0 && Changes(owner) == changes &&
               family.epoch() - start_epoch == created_.size();
  if (clean && !created_.empty()) {
    const std::unordered_set<std::uintptr_t> own(created_.begin(), created_.end());
    clean = !family.ChangedSince(
        start_epoch, [&own](std::uintptr_t a) { return own.count(a) == 0; }, created_.size());
  }
  sync_.valid = clean;
  sync_.changes = changes;
  sync_.size = collection_.size(owner);
  sync_.cursor = cursor;
  sync_.mutations = this->mutations();
  sync_.epoch = family.epoch();
  if (sync_.size != cursor) sync_.valid = false;
}

template <class T>
int MirrorOf<T>::CopyAll(Unwrapped policy) {
  if (busy_) {
    // A wrapper made during a pass asked for this mirror again: the running
    // pass starts over once it is through.
    again_ = true;
    return sync_.left_out;
  }
  busy_ = true;
  for (int pass = 0; pass < 4; ++pass) {
    again_ = false;
    created_.clear();
    if (!OwnerAlive()) {
      this->Clear();
      cursor = 0;
      sync_ = MirrorSync();
      break;
    }
    void* owner = OwnerAddress();
    const std::uint64_t changes = Changes(owner);
    const std::int32_t size = collection_.size(owner);
    const std::uint64_t start_epoch = T::Family().epoch();
    std::int32_t first = 0;
    if (Extendable(changes) && size >= sync_.size) {
      first = sync_.size;
    } else {
      this->Clear();
      cursor = 0;
      sync_.read.clear();
      sync_.left_out = 0;
    }
    bool skipped = false;
    for (std::int32_t i = first; i < size; ++i)
      Take(collection_.item(owner, &cursor), policy, false, &skipped);
    Record(changes, owner, start_epoch);
    if (!again_) break;
    sync_.valid = false;
  }
  busy_ = false;
  return sync_.left_out;
}

template <class T>
bool MirrorOf<T>::AddNext(Unwrapped policy, bool skip_listed) {
  if (busy_) {
    // Asked for during a pass of this mirror, which then starts over.
    again_ = true;
    return false;
  }
  if (!OwnerAlive()) return false;
  void* owner = OwnerAddress();
  const std::int32_t size = collection_.size(owner);
  if (size <= 0) return false;
  const std::uint64_t changes = Changes(owner);
  // In step it stays only when the element read is the engine's newest.
  const bool keep = Extendable(changes) && size == sync_.size + 1;
  const std::uint64_t start_epoch = T::Family().epoch();
  created_.clear();
  bool skipped = false;
  const bool listed = Take(collection_.item(owner, &cursor), policy, skip_listed, &skipped);
  if (keep && !skipped)
    Record(changes, owner, start_epoch);
  else
    sync_.valid = false;
  return listed;
}

}  // namespace quarvel
