/*
 * Keeps, for each engine address, a doubly linked chain threaded through the wrappers' own
 * prev_at_ and next_at_ fields, with registered_ telling whether a wrapper is linked. WrappersAt
 * and Take merge that chain with the wrappers the family maps hold under the address; Take also
 * empties the chain. MarkFreed uses Take to collect every wrapper of a freed address, marks each
 * one freed and drops its map entry, and only then releases their fields.
 */
#include "wrapper/binding/address_registry.h"

#include <algorithm>

#include "wrapper/binding/family_map.h"

namespace quarvel {

namespace {
std::uintptr_t Key(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }
}  // namespace

AddressRegistry& AddressRegistry::Get() {
  // Allocated and never deleted, so the registry has no destructor to run at exit.
  static AddressRegistry* registry = new AddressRegistry();  // lives for the whole run
  return *registry;
}

void AddressRegistry::Register(Wrapper& w) {
  // Registering again moves the wrapper to the end of its chain instead of linking it twice.
  if (w.registered_) Unregister(w);
  Chain& chain = by_address_[Key(w.instance)];
  w.prev_at_ = chain.last;
  w.next_at_ = nullptr;
  if (chain.last != nullptr)
    chain.last->next_at_ = &w;
  else
    chain.first = &w;
  chain.last = &w;
  w.registered_ = true;
}

void AddressRegistry::Unregister(Wrapper& w) {
  if (!w.registered_) return;
  w.registered_ = false;
  Chain* chain = by_address_.Find(Key(w.instance));
  if (chain == nullptr) return;
  (w.prev_at_ != nullptr ? w.prev_at_->next_at_ : chain->first) = w.next_at_;
  (w.next_at_ != nullptr ? w.next_at_->prev_at_ : chain->last) = w.prev_at_;
  w.prev_at_ = w.next_at_ = nullptr;
  // An emptied chain is erased, so the table holds only addresses that still have registered
  // wrappers.
  if (chain->first == nullptr) by_address_.Erase(Key(w.instance));
}

namespace {

// The wrappers the family maps hold under the address as their own (a map
// entry whose wrapper was bound anew elsewhere since does not count).
void AddMapped(const void* address, std::vector<Ref<Wrapper>>& out) {
  FamilyMap::ForEachInUse([address, &out](const FamilyMap& map) {
    Ref<Wrapper> w = map.Find(address);
    // The instance check skips map entries now bound elsewhere, and the search keeps a wrapper
    // found both in the chain and in a map from being listed twice.
    if (w != nullptr && w->instance == address && std::find(out.begin(), out.end(), w) == out.end())
      out.push_back(std::move(w));
  });
}

}  // namespace

std::vector<Ref<Wrapper>> AddressRegistry::WrappersAt(const void* address) const {
  std::vector<Ref<Wrapper>> out;
  if (const Chain* chain = by_address_.Find(Key(address)))
    for (Wrapper* w = chain->first; w != nullptr; w = w->next_at_)
      if (Ref<Wrapper> held = w->weak_from_this().lock()) out.push_back(std::move(held));
  AddMapped(address, out);
  return out;
}

std::vector<Ref<Wrapper>> AddressRegistry::Take(const void* address) {
  std::vector<Ref<Wrapper>> out;
  // The chain is removed from the table first. Each wrapper's next is saved before its links are
  // cleared.
  const Chain chain = by_address_.Take(Key(address));
  for (Wrapper* w = chain.first; w != nullptr;) {
    Wrapper* next = w->next_at_;
    w->registered_ = false;
    w->prev_at_ = w->next_at_ = nullptr;
    if (Ref<Wrapper> held = w->weak_from_this().lock()) out.push_back(std::move(held));
    w = next;
  }
  AddMapped(address, out);
  return out;
}

void MarkFreed(const void* address) {
  if (address == nullptr) return;
  // Every wrapper is held while it is marked: releasing one wrapper's fields
  // may drop the last reference to another.
  const std::vector<Ref<Wrapper>> marked = AddressRegistry::Get().Take(address);
  for (const Ref<Wrapper>& w : marked) {
    w->exists = 0;
    w->freed_ = true;
    // EraseIf removes the map entry only if it is still this wrapper.
    if (w->family_ != nullptr) w->family_->EraseIf(address, w.get());
  }
  // This is a second pass, so when any wrapper's fields are released, every wrapper of the address
  // is already marked freed.
  for (const Ref<Wrapper>& w : marked) w->ReleaseFields();
}

}  // namespace quarvel
