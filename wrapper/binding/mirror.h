// Mirrors of engine collections: a list of wrappers in the engine
// collection's order, with the cursor that counts the engine elements taken
// so far (the next single append reads the element at the cursor).
//
// A mirror is made with the collection it follows and, for a per-object
// collection, the wrapper that owns it (whose engine object is handed to
// the collection's calls):
//
//   const EngineCollection kChildren = {
//       [](void* e) { return qvEntityListSize(static_cast<Entity*>(e), qv::Entity::child_list); },
//       [](void* e, std::int32_t* c) -> void* { return qvEntityListItem(static_cast<Entity*>(e),
//       qv::Entity::child_list, c); },
//       [](void* e) { return qvEntityListChanges(static_cast<Entity*>(e), qv::Entity::child_list);
//       }};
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
//   TakeOutAhead(a, ws)    every occurrence of the wrappers of the element
//                          at address a leaves, ahead of the engine removal,
//                          and the cursor goes down by as many.
//   BeginRemovals() ... EndRemovals()
//                          bracket removals paired with engine removals (a
//                          free takes the wrappers out first and frees the
//                          engine objects after; runs nest).
// The policy says what becomes of an element without a wrapper: left out,
// or wrapped on the spot with NewWrapper<T> (surfaces and bones of a mesh).
//
// A mirror is in step after a full copy and stays so through single appends
// that read the engine's newest element; any other change of the list or its
// cursor takes it out. A full copy of an in-step mirror whose collection only
// grew at its tail since (its change count, binding.h, is as it was), and
// where no element read before has a different wrapper in the family map
// now, reads just the new tail; anything else copies in full. An element
// read with a wrapper whose map entry is another wrapper of the mirror's
// type now (a second wrapper made for the same engine object) does not
// force the full copy: the new wrapper takes the old one's places in the
// list, through the list's index. The result is the same either way.
// Collections without a change count always copy in full.
//
// A mirror also stays in step through a run of paired removals (between
// BeginRemovals and EndRemovals; RemoveWith is one) when it was in step at
// the start, each element taken out stood once among the elements read and
// was listed once, the cursor went down by one for each, and the engine
// collection lost just those elements: it is then what a full copy would
// make of the shorter collection, which is read again only from its new
// change count on. Anything else in the run takes the mirror out of step.
// So a free of the newest of many children does not cost a full copy of the
// parent's list at its next creation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "wrapper/binding/address_table.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/binding/object_list.h"
#include "wrapper/binding/wrap_forms.h"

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

namespace detail {
inline std::uintptr_t KeyOf(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address);
}
}  // namespace detail

// The state a mirror remembers from its last full copy, kept while it is in step.
//
// While in step the list holds exactly the wrappers that the elements read
// had, so an element read with a wrapper is known by its wrapper being
// listed: the map's log names the wrapper each change took out. Only the
// elements read without a wrapper need a table of their own, and most
// mirrors have none.
struct MirrorSync {
  bool valid = false;
  std::uint64_t changes = 0;    // the collection's change count then
  std::int32_t size = 0;        // engine elements read
  std::int32_t cursor = 0;      // the cursor after them
  std::uint64_t mutations = 0;  // the list's mutation count then
  std::uint64_t epoch = 0;      // the family map's epoch then
  int left_out = 0;             // elements read that had no wrapper
  AddressTable<int> left_out_at;  // their addresses, how often each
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
    const bool taken = this->RemoveFirst(w);
    if (engine_lost) --cursor;
    NoteRemoval(w != nullptr ? w->instance : nullptr, taken ? 1 : 0, w);
  }
  // An engine removal and its paired mirror removal, with the cursor going
  // down only when the engine collection's size shows that it lost something.
  template <class F>
  void RemoveWith(const Wrapper* w, F engine_remove) {
    BeginRemovals();
    const std::int32_t before = EngineSize();
    engine_remove();
    RemovePaired(w, EngineSize() < before);
    EndRemovals();
  }
  // Takes every occurrence of the wrappers (those of the engine element at
  // the address) out, ahead of the engine removal, and the cursor down by as
  // many; answers how many there were.
  int TakeOutAhead(const void* address, const std::vector<Ref<Wrapper>>& wrappers) {
    int taken = 0;
    for (const Ref<Wrapper>& w : wrappers)
      while (this->RemoveFirst(w.get())) ++taken;
    cursor -= taken;
    NoteRemoval(address, taken, nullptr);
    return taken;
  }
  void BeginRemovals();
  void EndRemovals();

  // Asks for the family map's slots of the next engine elements (at most
  // `count`) that a copy would read (changes nothing).
  void FetchAheadNext(int count) const {
    if (!OwnerAlive()) return;
    void* owner = OwnerAddress();
    const std::int32_t size = collection_.size(owner);
    std::int32_t probe = cursor;
    for (std::int32_t i = cursor; i < size && i < cursor + count; ++i) {
      const void* address = collection_.item(owner, &probe);
      T::Family().FetchAhead(address);
    }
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
  // For a full copy: Extendable, or in step with the same change count
  // where the only elements read that have another wrapper now had one
  // then and have one of the mirror's type now, which then takes the old
  // one's places in the list (what a full copy would list there). Answers
  // whether the mirror is in step after it.
  bool CatchUp(std::uint64_t changes);
  // Reads one element and lists its wrapper; answers whether one was listed.
  bool Take(void* address, Unwrapped policy, bool skip_listed, bool* skipped);
  // Makes the sync state describe the list as it is, when nothing but this
  // mirror's own wrappers changed the family map since start_epoch.
  void Record(std::uint64_t changes, void* owner, std::uint64_t start_epoch);
  // Within a run of removals: `taken` listed occurrences of the element at
  // the address just left the list.
  // `w`, when given, is the wrapper whose occurrence was taken out.
  void NoteRemoval(const void* address, int taken, const Wrapper* w);

  const EngineCollection& collection_;
  const Wrapper* owner_;
  MirrorSync sync_;
  std::vector<std::uintptr_t> created_;  // addresses this mirror wrapped in the current pass
  bool busy_ = false;                    // a pass is running
  bool again_ = false;                   // the running pass was asked for again
  // The run of paired removals: its depth, whether the mirror can still be
  // in step at its end, the engine collection's size at its start and the
  // elements read that it took out.
  int removing_ = 0;
  bool removals_ok_ = false;
  std::int32_t removal_base_ = 0;
  std::int32_t removed_ = 0;
};

template <class T>
bool MirrorOf<T>::Extendable(std::uint64_t changes) const {
  if (!MirrorShortcut() || changes == 0 || removing_ > 0 || !InStep() || changes != sync_.changes)
    return false;
  // Scanning the map's log costs what a full copy of this many elements would.
  // A change touched an element read when it took out a listed wrapper, or
  // when it was at an address read without one.
  const std::uint64_t limit = 64 + static_cast<std::uint64_t>(sync_.size);
  return !T::Family().ChangedSince(
      sync_.epoch,
      [this](const FamilyMap::Change& c) {
        return this->MayList(c.old, c.old_spots) || sync_.left_out_at.Contains(c.address);
      },
      limit);
}

template <class T>
bool MirrorOf<T>::CatchUp(std::uint64_t changes) {
  if (!MirrorShortcut() || changes == 0 || removing_ > 0 || !InStep() || changes != sync_.changes)
    return false;
  FamilyMap& family = T::Family();
  // While in step the list has not changed since the elements were read,
  // so a wrapper that MayList says may be listed is listed (and alive), and
  // a change that took it out of the map replaced the wrapper read for its
  // address.
  struct Replaced {
    std::uintptr_t address;
    const Wrapper* old;
  };
  std::vector<Replaced> replaced;
  const std::uint64_t limit = 64 + static_cast<std::uint64_t>(sync_.size);
  if (family.ChangedSince(
          sync_.epoch,
          [&](const FamilyMap::Change& c) {
            if (sync_.left_out_at.Contains(c.address)) return true;
            if (this->MayList(c.old, c.old_spots)) replaced.push_back({c.address, c.old});
            return false;
          },
          limit))
    return false;
  // Every check first: the replacements change the list.
  std::vector<std::pair<const Wrapper*, Ref<T>>> swaps;
  for (const Replaced& r : replaced) {
    if (r.old->instance != reinterpret_cast<void*>(r.address)) return false;
    const bool seen = std::any_of(swaps.begin(), swaps.end(), [&](const auto& s) { return s.first == r.old; });
    if (seen) continue;
    Ref<T> now = ExistingWrapper<T>(static_cast<Engine*>(reinterpret_cast<void*>(r.address)));
    if (now == nullptr || this->Contains(now.get())) return false;
    swaps.emplace_back(r.old, std::move(now));
  }
  const std::uint64_t epoch = family.epoch();
  for (const auto& [old, now] : swaps)
    if (!this->Replace(old, now)) return false;
  if (family.epoch() != epoch) return false;
  sync_.mutations = this->mutations();
  sync_.epoch = epoch;
  return true;
}

template <class T>
bool MirrorOf<T>::Take(void* address, Unwrapped policy, bool skip_listed, bool* skipped) {
  if (address == nullptr) {
    // A null element: read, with no wrapper, though not left out.
    ++sync_.left_out_at[detail::KeyOf(address)];
    return false;
  }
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
    ++sync_.left_out_at[detail::KeyOf(address)];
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
    std::sort(created_.begin(), created_.end());
    clean = !family.ChangedSince(
        start_epoch,
        [this](const FamilyMap::Change& c) {
          return !std::binary_search(created_.begin(), created_.end(), c.address);
        },
        created_.size());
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
  removals_ok_ = false;  // a copy inside a run of removals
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
    if (CatchUp(changes) && size >= sync_.size) {
      first = sync_.size;
    } else {
      this->Clear();
      cursor = 0;
      sync_.left_out_at.Clear();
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
  removals_ok_ = false;  // an append inside a run of removals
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

template <class T>
void MirrorOf<T>::BeginRemovals() {
  if (removing_ > 0) {
    ++removing_;
    return;
  }
  removed_ = 0;
  removals_ok_ = !busy_ && OwnerAlive() && Extendable(Changes(OwnerAddress()));
  removal_base_ = removals_ok_ ? EngineSize() : 0;
  removing_ = 1;
}

template <class T>
void MirrorOf<T>::NoteRemoval(const void* address, int taken, const Wrapper* w) {
  if (removing_ == 0 || !removals_ok_) return;
  // The elements read at the address: those just taken out, those whose
  // wrapper (the map's for the address, or w) is still listed, and those
  // read without a wrapper.
  const int* left = sync_.left_out_at.Find(detail::KeyOf(address));
  int reads = taken + (left != nullptr ? *left : 0);
  if (address != nullptr) {
    const Ref<Wrapper>* entry = T::Family().Entry(address);
    const Wrapper* now = entry != nullptr ? entry->get() : nullptr;
    if (now != nullptr) reads += static_cast<int>(this->Count(now));
    if (w != nullptr && w != now) reads += static_cast<int>(this->Count(w));
  }
  if (taken == 0 && reads == 0) return;  // not among the elements read
  if (taken != 1 || reads != 1) {
    removals_ok_ = false;
    return;
  }
  --sync_.size;
  ++removed_;
  sync_.cursor = cursor;
  sync_.mutations = this->mutations();
}

template <class T>
void MirrorOf<T>::EndRemovals() {
  if (removing_ == 0 || --removing_ > 0) return;
  if (!removals_ok_ || !OwnerAlive() || EngineSize() != removal_base_ - removed_ ||
      cursor != sync_.cursor || this->mutations() != sync_.mutations) {
    sync_.valid = false;
    return;
  }
  // The engine's removals moved its change count: the count now stands for
  // the shorter collection. A run that took nothing out keeps the count it had.
  if (removed_ > 0) sync_.changes = Changes(OwnerAddress());
  if (sync_.changes == 0) sync_.valid = false;
}

}  // namespace quarvel
