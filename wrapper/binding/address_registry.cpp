#include "wrapper/binding/address_registry.h"

#include <algorithm>

#include "wrapper/binding/family_map.h"

namespace quarvel {

namespace {
std::uintptr_t Key(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }
}  // namespace

AddressRegistry& AddressRegistry::Get() {
  static AddressRegistry* registry = new AddressRegistry();  // lives for the whole run
  return *registry;
}

void AddressRegistry::Register(Wrapper& w) {
  if (w.registered_) Unregister(w);
  by_address_[Key(w.instance)].push_back(&w);
  w.registered_ = true;
}

void AddressRegistry::Unregister(Wrapper& w) {
  if (!w.registered_) return;
  w.registered_ = false;
  auto it = by_address_.find(Key(w.instance));
  if (it == by_address_.end()) return;
  std::vector<Wrapper*>& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), &w), list.end());
  if (list.empty()) by_address_.erase(it);
}

std::vector<Ref<Wrapper>> AddressRegistry::WrappersAt(const void* address) const {
  std::vector<Ref<Wrapper>> out;
  auto it = by_address_.find(Key(address));
  if (it == by_address_.end()) return out;
  for (Wrapper* w : it->second)
    if (Ref<Wrapper> held = w->weak_from_this().lock()) out.push_back(std::move(held));
  return out;
}

std::vector<Ref<Wrapper>> AddressRegistry::Take(const void* address) {
  std::vector<Ref<Wrapper>> out;
  auto it = by_address_.find(Key(address));
  if (it == by_address_.end()) return out;
  const std::vector<Wrapper*> list = std::move(it->second);
  by_address_.erase(it);
  for (Wrapper* w : list) {
    w->registered_ = false;
    if (Ref<Wrapper> held = w->weak_from_this().lock()) out.push_back(std::move(held));
  }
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
    if (w->family_ != nullptr) w->family_->EraseIf(address, w.get());
  }
  for (const Ref<Wrapper>& w : marked) w->ReleaseFields();
}

}  // namespace quarvel
