/*
 * Keeps strong wrapper references in insertion order and, once the list grows past kScanLength, an
 * index of where each wrapper stands: its first occurrence in an entry and its later ones in the
 * index's `more` table. Entries live in one of the wrapper's two spots when a spot is free, else
 * in the index's address table; MakeEntry and DropEntry keep the two in step. Every change bumps
 * mutations_ and drops references only once the list is consistent again.
 */
#include "wrapper/binding/object_list.h"

#include <algorithm>
#include <vector>

namespace quarvel {

namespace {
// Matches the list items that are the wrapper.
auto Is(const Wrapper* w) {
  return [w](const Ref<Wrapper>& item) { return item.get() == w; };
}
}  // namespace

WrapperList::~WrapperList() { ReleaseSpots(); }

WrapperList::Occurrences* WrapperList::Entry(const Wrapper* w) const {
  if (w == nullptr) return nullptr;
  // A wrapper's own spots are checked before the table, so an entry sits in exactly one of them.
  for (Wrapper::ListSpot& s : w->spots_)
    if (s.list == this) return &s.at;
  return index_->first.Find(Key(w));
}

WrapperList::Occurrences& WrapperList::MakeEntry(const Wrapper* w) {
  if (Occurrences* at = Entry(w)) return *at;
  for (Wrapper::ListSpot& s : w->spots_) {
    if (s.list != nullptr) continue;
    s.list = this;
    s.at = Occurrences();
    return s.at;
  }
  // Both spots already serve other lists, so the entry goes in the index table.
  return index_->first[Key(w)];
}

void WrapperList::DropEntry(const Wrapper* w) {
  for (Wrapper::ListSpot& s : w->spots_) {
    if (s.list != this) continue;
    s = Wrapper::ListSpot();
    return;
  }
  index_->first.Erase(Key(w));
}

void WrapperList::ReleaseSpots() {
  if (index_ == nullptr) return;
  // Spots are only handed out through MakeEntry, which runs only while an index exists, so an
  // unindexed list holds none.
  for (const Ref<Wrapper>& w : items_)
    for (Wrapper::ListSpot& s : w->spots_)
      if (s.list == this) s = Wrapper::ListSpot();
}

bool WrapperList::MayList(const Wrapper* w, const void* const spots[2]) const {
  if (w == nullptr) return false;
  if (index_ == nullptr) return Contains(w);
  return spots[0] == this || spots[1] == this || index_->first.Contains(Key(w));
}

void WrapperList::SpotsOf(const Wrapper* w, const void* out[2]) {
  for (int i = 0; i < 2; ++i) out[i] = w != nullptr ? w->spots_[i].list : nullptr;
}

bool WrapperList::Contains(const Wrapper* w) const {
  if (index_ != nullptr) return Entry(w) != nullptr;
  return std::any_of(items_.begin(), items_.end(), Is(w));
}

std::size_t WrapperList::Count(const Wrapper* w) const {
  if (index_ != nullptr) {
    const Occurrences* at = Entry(w);
    return at != nullptr ? at->count : 0;
  }
  return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), Is(w)));
}

void WrapperList::IndexAppended(Items::iterator it) {
  Occurrences& at = MakeEntry(it->get());
  // Appending a wrapper three times gives count 3, `first` at the first node and `more` holding
  // the second and third nodes in order.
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
    // std::list iterators survive other insertions and erasures, which is why the index can keep
    // them.
    IndexAppended(std::prev(items_.end()));
  } else if (items_.size() > kScanLength) {
    // Long enough for an index: every occurrence so far, in list order.
    index_ = std::make_unique<Index>();
    // The ninth append (size 9 > 8) builds the index over all nine items.
    for (auto it = items_.begin(); it != items_.end(); ++it) IndexAppended(it);
  }
}

bool WrapperList::RemoveFirst(const Wrapper* w) {
  Items::iterator where;
  if (index_ != nullptr) {
    Occurrences* at = Entry(w);
    if (at == nullptr) return false;
    where = at->first;
    if (--at->count == 0) {
      DropEntry(w);
    } else {
      // A count still above zero means later occurrences exist, so `more` has an entry; its
      // earliest one becomes the first, for example count 3 goes to 2 with one node left in
      // `more`.
      std::vector<Items::iterator>& later = *index_->more.Find(Key(w));
      at->first = later.front();
      later.erase(later.begin());
      if (later.empty()) index_->more.Erase(Key(w));
    }
  } else {
    where = std::find_if(items_.begin(), items_.end(), Is(w));
    if (where == items_.end()) return false;
  }
  // The wrapper may die with its last reference: take it out of the list first.
  Ref<Wrapper> held = std::move(*where);
  items_.erase(where);
  ++mutations_;
  return true;
}

bool WrapperList::Replace(const Wrapper* old, const Ref<Wrapper>& now) {
  // Rejecting a `now` that is already listed keeps two wrappers' entries from merging into one.
  if (old == nullptr || now == nullptr || now.get() == old || Contains(now.get())) return false;
  // The old references go once the list is whole again: the wrapper may die
  // with its last one and reach this list.
  std::vector<Ref<Wrapper>> gone;
  if (index_ == nullptr) {
    for (Ref<Wrapper>& item : items_) {
      if (item.get() != old) continue;
      gone.push_back(std::move(item));
      item = now;
    }
  } else {
    const Occurrences* at = Entry(old);
    if (at == nullptr) return false;
    // Copied because DropEntry may reset the spot that holds it.
    const Occurrences occurrences = *at;
    std::vector<Items::iterator> later;
    if (std::vector<Items::iterator>* more = index_->more.Find(Key(old))) {
      later = std::move(*more);
      index_->more.Erase(Key(old));
    }
    DropEntry(old);
    // The same list nodes now hold `now`, so the copied count and iterators stay valid under the
    // new key.
    MakeEntry(now.get()) = occurrences;
    if (!later.empty()) index_->more[Key(now.get())] = later;
    later.insert(later.begin(), occurrences.first);
    for (const Items::iterator& it : later) {
      gone.push_back(std::move(*it));
      *it = now;
    }
  }
  // Only the scan branch can get here with nothing replaced, when `old` is not listed.
  if (gone.empty()) return false;
  ++mutations_;
  return true;
}

void WrapperList::Clear() {
  if (items_.empty()) return;
  // The old items and index go when the list is already empty: a wrapper
  // dying with its last reference may reach this list again.
  ReleaseSpots();
  Items old;
  old.swap(items_);
  // The old items and index are destroyed at the end of this scope, after items_ and index_ are
  // already empty.
  const std::unique_ptr<Index> old_index = std::move(index_);
  ++mutations_;
}

}  // namespace quarvel
