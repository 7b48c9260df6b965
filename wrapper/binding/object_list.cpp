#include "wrapper/binding/object_list.h"

#include <algorithm>

namespace quarvel {

bool WrapperList::Contains(const Wrapper* w) const {
  if (index_ != nullptr) return index_->first.Contains(Key(w));
  return std::any_of(items_.begin(), items_.end(), [w](const Ref<Wrapper>& item) { return item.get() == w; });
}

std::size_t WrapperList::Count(const Wrapper* w) const {
  if (index_ != nullptr) {
    const Occurrences* at = index_->first.Find(Key(w));
    return at != nullptr ? at->count : 0;
  }
  return static_cast<std::size_t>(
      std::count_if(items_.begin(), items_.end(), [w](const Ref<Wrapper>& item) { return item.get() == w; }));
}

void WrapperList::IndexAppended(Items::iterator it) {
  Occurrences& at = index_->first[Key(it->get())];
  if (at.count++ == 0)
    at.first = it;
  else
    index_->more[Key(it->get())].push_back(it);
}

void WrapperList::AppendWrapper(Ref<Wrapper> w) {
  if (w == nullptr) return;
  items_.push_back(std::move(w));
  ++mutations_;
  if (index_ != nullptr) {
    IndexAppended(std::prev(items_.end()));
  } else if (items_.size() > kScanLength) {
    // Long enough for an index: every occurrence so far, in list order.
    index_ = std::make_unique<Index>();
    for (auto it = items_.begin(); it != items_.end(); ++it) IndexAppended(it);
  }
}

bool WrapperList::RemoveFirst(const Wrapper* w) {
  Items::iterator where;
  if (index_ != nullptr) {
    Occurrences* at = index_->first.Find(Key(w));
    if (at == nullptr) return false;
    where = at->first;
    if (--at->count == 0) {
      index_->first.Erase(Key(w));
    } else {
      std::vector<Items::iterator>& later = *index_->more.Find(Key(w));
      at->first = later.front();
      later.erase(later.begin());
      if (later.empty()) index_->more.Erase(Key(w));
    }
  } else {
    where = std::find_if(items_.begin(), items_.end(), [w](const Ref<Wrapper>& item) { return item.get() == w; });
    if (where == items_.end()) return false;
  }
  // The wrapper may die with its last reference: take it out of the list first.
  Ref<Wrapper> held = std::move(*where);
  items_.erase(where);
  ++mutations_;
  return true;
}

void WrapperList::Clear() {
  if (items_.empty()) return;
  // The old items and index go when the list is already empty: a wrapper
  // dying with its last reference may reach this list again.
  Items old;
  old.swap(items_);
  const std::unique_ptr<Index> old_index = std::move(index_);
  ++mutations_;
}

}  // namespace quarvel
