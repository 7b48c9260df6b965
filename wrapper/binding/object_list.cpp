#include "wrapper/binding/object_list.h"

#include <algorithm>

namespace quarvel {

bool WrapperList::Contains(const Wrapper* w) const {
  if (indexed_) return index_.Contains(Key(w));
  return std::any_of(items_.begin(), items_.end(), [w](const Ref<Wrapper>& item) { return item.get() == w; });
}

void WrapperList::IndexAppended(Items::iterator it) {
  Occurrences& at = index_[Key(it->get())];
  if (at.count++ == 0)
    at.first = it;
  else
    more_[Key(it->get())].push_back(it);
}

void WrapperList::AppendWrapper(Ref<Wrapper> w) {
  if (w == nullptr) return;
  items_.push_back(std::move(w));
  ++mutations_;
  if (indexed_) {
    IndexAppended(std::prev(items_.end()));
  } else if (items_.size() > kScanLength) {
    // Long enough for an index: every occurrence so far, in list order.
    for (auto it = items_.begin(); it != items_.end(); ++it) IndexAppended(it);
    indexed_ = true;
  }
}

bool WrapperList::RemoveFirst(const Wrapper* w) {
  Items::iterator where;
  if (indexed_) {
    Occurrences* at = index_.Find(Key(w));
    if (at == nullptr) return false;
    where = at->first;
    if (--at->count == 0) {
      index_.Erase(Key(w));
    } else {
      std::vector<Items::iterator>& later = *more_.Find(Key(w));
      at->first = later.front();
      later.erase(later.begin());
      if (later.empty()) more_.Erase(Key(w));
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
  Items old;
  old.swap(items_);
  AddressTable<Occurrences> old_index;
  old_index.swap(index_);
  AddressTable<std::vector<Items::iterator>> old_more;
  old_more.swap(more_);
  indexed_ = false;
  ++mutations_;
}

}  // namespace quarvel
