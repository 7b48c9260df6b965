// Family maps: one map per family of wrapper types from an engine address to
// the wrapper last made for it (entity_map for every entity kind, surf_map,
// brush_map, matrix_map ...). Keys are the full address; the last insert wins.
// A wrapper the map lets go (replaced, erased, cleared) that lives on and
// was not freed is entered in the address registry, which reaches the
// wrappers a map holds through the map.
//
// A map also keeps a short log of the addresses whose entry changed, each
// with the wrapper that the change took out of the map (null for an entry
// that is new), so that a list mirror can tell cheaply whether any element
// it read has a different wrapper now (mirror.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "wrapper/binding/address_table.h"
#include "wrapper/binding/object.h"

namespace quarvel {

class FamilyMap {
 public:
  // The map of that name, made on first use and never destroyed ("entity_map" ...).
  static FamilyMap& Of(const char* name);
  // Calls f(map) for every map that holds entries.
  template <class F>
  static void ForEachInUse(F&& f) {
    for (const FamilyMap* m : All())
      if (m->size() != 0) f(*m);
  }

  explicit FamilyMap(const char* name) : name_(name) {}
  FamilyMap(const FamilyMap&) = delete;
  FamilyMap& operator=(const FamilyMap&) = delete;

  const char* name() const { return name_; }
  std::size_t size() const { return entries_.size(); }

  // The entry for the address, or null.
  Ref<Wrapper> Find(const void* address) const;
  // The same without a reference of its own: the map's slot, or null. Good
  // only until the map next changes.
  const Ref<Wrapper>* Entry(const void* address) const {
    return entries_.Find(reinterpret_cast<std::uintptr_t>(address));
  }
  // Asks for the address's slot ahead of a Find or Insert (changes nothing).
  void FetchAhead(const void* address) const { entries_.FetchAhead(reinterpret_cast<std::uintptr_t>(address)); }
  // Enters the wrapper under the address, replacing any entry there.
  void Insert(const void* address, Ref<Wrapper> wrapper);
  // Removes the entry for the address; false when there was none.
  bool Erase(const void* address);
  // Removes the entry for the address only when it is that wrapper.
  bool EraseIf(const void* address, const Wrapper* wrapper);
  // Removes every entry.
  void Clear();

  // The change log: epoch() counts the changes of the map so far.
  std::uint64_t epoch() const { return epoch_; }
  // One change: the address, the wrapper it took out of the map (null for
  // a new entry) and the long lists in which that wrapper then kept its own
  // place (WrapperList::SpotsOf). The wrapper may be gone by now: it may be
  // compared, never followed.
  struct Change {
    std::uintptr_t address;
    const Wrapper* old;
    const void* old_spots[2];
  };
  // Whether a change after epoch `since` satisfies pred(change). Also true
  // when those changes are no longer all in the log, or when there are more
  // than `limit` of them (the caller then does better to look again at
  // everything).
  template <class Pred>
  bool ChangedSince(std::uint64_t since, Pred pred, std::uint64_t limit) const {
    if (since >= epoch_) return false;
    if (since < forgotten_ || epoch_ - since > limit) return true;
    for (std::uint64_t change = since + 1; change <= epoch_; ++change)
      if (pred(log_[Slot(change)])) return true;
    return false;
  }

 private:
  static std::vector<FamilyMap*>& All();
  void Log(std::uintptr_t key, const Wrapper* old);
  // A wrapper the map let go, entered in the registry when it lives on.
  static void LetGo(const Ref<Wrapper>& old);

  // The log is a ring of the last kLogLength changes: change c (counted
  // from 1) stands in slot (c - 1) mod kLogLength while forgotten_ < c.
  static constexpr std::size_t kLogLength = 4096;
  static std::size_t Slot(std::uint64_t change) { return static_cast<std::size_t>((change - 1) % kLogLength); }

  const char* name_;
  AddressTable<Ref<Wrapper>> entries_;
  std::unique_ptr<Change[]> log_;  // made with the first change
  std::uint64_t epoch_ = 0;
  std::uint64_t forgotten_ = 0;
};

}  // namespace quarvel
