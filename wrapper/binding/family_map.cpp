/*
 * Keeps every family map in a never-destroyed global list and finds it by a linear strcmp search
 * on its name. Each map owns its wrappers through Refs keyed by address. Each Insert and each
 * Erase that finds an entry records a Change in the map's ring log and advances epoch_; Clear
 * advances it too and marks all earlier changes forgotten. Whatever a map drops passes through
 * LetGo, which registers wrappers still held elsewhere with the address registry.
 */
#include "wrapper/binding/family_map.h"

#include <cstring>
#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/object_list.h"

namespace quarvel {

namespace {
std::uintptr_t Key(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }
}  // namespace

std::vector<FamilyMap*>& FamilyMap::All() {
  // Never destroyed: the maps outlive every static destructor.
  static std::vector<FamilyMap*>* maps = new std::vector<FamilyMap*>();
  return *maps;
}

FamilyMap& FamilyMap::Of(const char* name) {
  std::vector<FamilyMap*>& maps = All();
  for (FamilyMap* m : maps)
    if (std::strcmp(m->name(), name) == 0) return *m;
  maps.push_back(new FamilyMap(name));
  return *maps.back();
}

void FamilyMap::LetGo(const Ref<Wrapper>& old) {
  // Held by someone besides the map: it must stay reachable by its address.
  if (old != nullptr && !old->freed() && old.use_count() > 1) AddressRegistry::Get().Register(*old);
}

Ref<Wrapper> FamilyMap::Find(const void* address) const {
  const Ref<Wrapper>* entry = entries_.Find(Key(address));
  return entry != nullptr ? *entry : nullptr;
}

void FamilyMap::Insert(const void* address, Ref<Wrapper> wrapper) {
  const std::uintptr_t key = Key(address);
  // The old entry is released only after the map is consistent again: its
  // destructor may look at the map.
  Ref<Wrapper>& entry = entries_[key];
  Ref<Wrapper> old = std::move(entry);
  entry = std::move(wrapper);
  Log(key, old.get());
  // Inserting the same wrapper again logs a change but does not let it go.
  if (old != entry) LetGo(old);
}

bool FamilyMap::Erase(const void* address) {
  // Checking first means a missing address neither logs a change nor advances the epoch.
  if (entries_.Find(Key(address)) == nullptr) return false;
  Ref<Wrapper> old = entries_.Take(Key(address));
  Log(Key(address), old.get());
  LetGo(old);
  return true;
}

bool FamilyMap::EraseIf(const void* address, const Wrapper* wrapper) {
  const Ref<Wrapper>* entry = entries_.Find(Key(address));
  if (entry == nullptr || entry->get() != wrapper) return false;
  return Erase(address);
}

void FamilyMap::Clear() {
  // Swapping empties the map before any LetGo runs. Setting forgotten_ to epoch_ makes
  // ChangedSince answer true for every earlier epoch.
  AddressTable<Ref<Wrapper>> old;
  old.swap(entries_);
  ++epoch_;
  forgotten_ = epoch_;
  old.ForEach([](std::uintptr_t, const Ref<Wrapper>& w) { LetGo(w); });
}

void FamilyMap::Log(std::uintptr_t key, const Wrapper* old) {
  ++epoch_;
  // The log is allocated on the map's first change.
  if (log_ == nullptr) log_ = std::make_unique<Change[]>(kLogLength);
  Change& change = log_[Slot(epoch_)];
  change = Change{key, old, {nullptr, nullptr}};
  WrapperList::SpotsOf(old, change.old_spots);
  // Keeps only the last kLogLength changes counted as logged. For example, at epoch 5000
  // forgotten_ becomes 904, leaving changes 905..5000, which fill the 4096 slots exactly once.
  if (epoch_ - forgotten_ > kLogLength) forgotten_ = epoch_ - kLogLength;
}

}  // namespace quarvel
