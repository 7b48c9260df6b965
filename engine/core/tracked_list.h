// TrackedList: a list that carries a change stamp and knows where each of
// its elements stands.
//
// The engine's global lists of cameras, brushes and textures are read from
// outside one element at a time, by position. A reader that remembers where
// it stopped can go on from there in constant time, as long as it can tell
// that the list has not changed since: every operation that changes the
// list's contents or order gives it a new stamp, and no two lists (nor a
// list and a later one at the same address) ever share one.
//
// A second count, changes(), moves with every change but an append at the
// tail (push_back, emplace_back): while it reads as before, every element a
// reader saw then is still there, at the same position.
//
// Objects leave these lists when they are freed, one at a time, and a list
// may hold many thousands of them: remove() (every occurrence of a value) and
// count() go through an index of the positions each value stands at, so they
// take time in the occurrences, not in the length of the list.
//
// It holds its std::list rather than being one, so that every change goes
// through the operations below and moves the stamp and keeps the index; it
// reads as a const std::list reference wherever one is asked for. Elements
// are only read through it: a change of one is a removal and an insertion.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>

namespace tracked_list_detail {
inline std::uint64_t& LastStamp() {
  static std::uint64_t last = 0;
  return last;
}
}  // namespace tracked_list_detail

template <class T>
class TrackedList {
  using List = std::list<T>;

 public:
  using value_type = T;
  using size_type = typename List::size_type;
  using difference_type = typename List::difference_type;
  using reference = typename List::const_reference;
  using const_reference = typename List::const_reference;
  using iterator = typename List::const_iterator;
  using const_iterator = typename List::const_iterator;
  using reverse_iterator = typename List::const_reverse_iterator;
  using const_reverse_iterator = typename List::const_reverse_iterator;

  TrackedList() = default;
  TrackedList(std::initializer_list<T> init) : items_(init) { Reindex(); }
  TrackedList(const TrackedList& other) : items_(other.items_) { Reindex(); }
  TrackedList& operator=(const TrackedList& other) {
    Reshape();
    items_ = other.items_;
    Reindex();
    return *this;
  }

  std::uint64_t stamp() const { return stamp_; }
  std::uint64_t changes() const { return changes_; }

  // Reading.
  operator const List&() const { return items_; }
  const List& items() const { return items_; }
  size_type size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_reference front() const { return items_.front(); }
  const_reference back() const { return items_.back(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const_iterator cbegin() const { return items_.cbegin(); }
  const_iterator cend() const { return items_.cend(); }
  const_reverse_iterator rbegin() const { return items_.rbegin(); }
  const_reverse_iterator rend() const { return items_.rend(); }
  bool operator==(const TrackedList& other) const { return items_ == other.items_; }
  // How often the value stands in the list.
  size_type count(const T& v) const { return index_.count(v); }

  // Appends keep every element where it stood: they move the stamp only.
  void push_back(const T& v) {
    Touch();
    items_.push_back(v);
    Enter(std::prev(items_.end()));
  }
  template <class... A>
  const T& emplace_back(A&&... a) {
    Touch();
    items_.emplace_back(std::forward<A>(a)...);
    Enter(std::prev(items_.end()));
    return items_.back();
  }

  // Every other change moves both counts.
  void push_front(const T& v) { insert(items_.begin(), v); }
  void pop_back() { erase(std::prev(items_.end())); }
  void pop_front() { erase(items_.begin()); }
  iterator insert(const_iterator pos, const T& v) {
    Reshape();
    const iterator at = items_.insert(pos, v);
    Enter(at);
    return at;
  }
  iterator erase(const_iterator pos) {
    Reshape();
    Leave(pos);
    return items_.erase(pos);
  }
  iterator erase(const_iterator first, const_iterator last) {
    Reshape();
    for (const_iterator it = first; it != last; ++it) Leave(it);
    return items_.erase(first, last);
  }
  size_type remove(const T& v) {
    Touch();
    const auto [first, last] = index_.equal_range(v);
    size_type removed = 0;
    for (auto it = first; it != last; ++it, ++removed) items_.erase(it->second);
    index_.erase(first, last);
    if (removed > 0) changes_ = stamp_;
    return removed;
  }
  template <class P>
  size_type remove_if(P pred) {
    Touch();
    size_type removed = 0;
    for (const_iterator it = items_.begin(); it != items_.end();) {
      if (pred(*it)) {
        Leave(it);
        it = items_.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
    if (removed > 0) changes_ = stamp_;
    return removed;
  }
  void clear() {
    Reshape();
    items_.clear();
    index_.clear();
  }
  // Sorting and reversing relink the nodes: every position stays valid.
  void sort() {
    Reshape();
    items_.sort();
  }
  template <class C>
  void sort(C comp) {
    Reshape();
    items_.sort(comp);
  }
  void reverse() {
    Reshape();
    items_.reverse();
  }
  size_type unique() {
    Reshape();
    const size_type removed = items_.unique();
    Reindex();
    return removed;
  }
  template <class... A>
  void resize(A&&... a) {
    Reshape();
    items_.resize(std::forward<A>(a)...);
    Reindex();
  }
  template <class... A>
  void assign(A&&... a) {
    Reshape();
    items_.assign(std::forward<A>(a)...);
    Reindex();
  }
  void swap(TrackedList& other) {
    Reshape();
    other.Reshape();
    items_.swap(other.items_);
    index_.swap(other.index_);
  }
  // Swaps the `count` elements from `a` on with the `count` elements from
  // `b` on (a block that stands before b's, not overlapping it); the
  // elements keep their positions.
  void swap_blocks(const_iterator a, const_iterator b, size_type count) {
    if (count == 0 || a == b) return;
    Reshape();
    const const_iterator a_end = std::next(a, static_cast<difference_type>(count));
    const const_iterator b_end = std::next(b, static_cast<difference_type>(count));
    items_.splice(a, items_, b, b_end);
    if (a_end != b) items_.splice(b_end, items_, a, a_end);
  }
  // Splicing moves nodes, which keep their positions, from one index to the other.
  void splice(const_iterator pos, TrackedList& other) {
    Reshape();
    other.Reshape();
    if (&other != this) index_.merge(other.index_);
    items_.splice(pos, other.items_);
  }
  void splice(const_iterator pos, TrackedList& other, const_iterator it) {
    Reshape();
    other.Reshape();
    if (&other != this) {
      other.Leave(it);
      Enter(it);
    }
    items_.splice(pos, other.items_, it);
  }
  void splice(const_iterator pos, TrackedList& other, const_iterator first, const_iterator last) {
    Reshape();
    other.Reshape();
    if (&other != this)
      for (const_iterator it = first; it != last; ++it) {
        other.Leave(it);
        Enter(it);
      }
    items_.splice(pos, other.items_, first, last);
  }

 private:
  void Touch() { stamp_ = ++tracked_list_detail::LastStamp(); }
  void Reshape() {
    Touch();
    changes_ = stamp_;
  }
  void Enter(const_iterator at) { index_.emplace(*at, at); }
  void Leave(const_iterator at) {
    const auto [first, last] = index_.equal_range(*at);
    for (auto it = first; it != last; ++it)
      if (it->second == at) {
        index_.erase(it);
        return;
      }
  }
  void Reindex() {
    index_.clear();
    for (const_iterator it = items_.begin(); it != items_.end(); ++it) Enter(it);
  }

  List items_;
  // Every position of each value.
  std::unordered_multimap<T, const_iterator> index_;
  std::uint64_t stamp_ = ++tracked_list_detail::LastStamp();
  std::uint64_t changes_ = stamp_;
};
