#include "wrapper/binding/object_list.h"

namespace quarvel {

void WrapperList::AppendWrapper(Ref<Wrapper> w) {
  if (w == nullptr) return;
  const Wrapper* key = w.get();
  items_.push_back(std::move(w));
  index_[key].push_back(std::prev(items_.end()));
  ++mutations_;
}

bool WrapperList::RemoveFirst(const Wrapper* w) {
  auto it = index_.find(w);
  if (it == index_.end()) return false;
  std::vector<Items::iterator>& where = it->second;
  // The wrapper may die with its last reference: take it out of the list first.
  Ref<Wrapper> held = std::move(*where.front());
  items_.erase(where.front());
  where.erase(where.begin());
  if (where.empty()) index_.erase(it);
  ++mutations_;
  return true;
}

void WrapperList::Clear() {
  if (items_.empty()) return;
  Items old;
  old.swap(items_);
  index_.clear();
  ++mutations_;
}

}  // namespace quarvel
