// TrackedList: a list that carries a change stamp.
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
// It holds its std::list rather than being one, so that every change goes
// through the operations below and moves the stamp; it reads as a
// const std::list reference wherever one is asked for.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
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
  using reference = typename List::reference;
  using const_reference = typename List::const_reference;
  using iterator = typename List::iterator;
  using const_iterator = typename List::const_iterator;
  using reverse_iterator = typename List::reverse_iterator;
  using const_reverse_iterator = typename List::const_reverse_iterator;

  TrackedList() = default;
  TrackedList(std::initializer_list<T> init) : items_(init) {}
  TrackedList(const TrackedList& other) : items_(other.items_) {}
  TrackedList& operator=(const TrackedList& other) {
    Reshape();
    items_ = other.items_;
    return *this;
  }

  std::uint64_t stamp() const { return stamp_; }
  std::uint64_t changes() const { return changes_; }

  // Reading.
  operator const List&() const { return items_; }
  const List& items() const { return items_; }
  size_type size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  reference front() { return items_.front(); }
  const_reference front() const { return items_.front(); }
  reference back() { return items_.back(); }
  const_reference back() const { return items_.back(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const_iterator cbegin() const { return items_.cbegin(); }
  const_iterator cend() const { return items_.cend(); }
  reverse_iterator rbegin() { return items_.rbegin(); }
  reverse_iterator rend() { return items_.rend(); }
  const_reverse_iterator rbegin() const { return items_.rbegin(); }
  const_reverse_iterator rend() const { return items_.rend(); }
  bool operator==(const TrackedList& other) const { return items_ == other.items_; }

  // Appends keep every element where it stood: they move the stamp only.
  void push_back(const T& v) {
    Touch();
    items_.push_back(v);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    Touch();
    return items_.emplace_back(std::forward<A>(a)...);
  }

  // Every other change moves both counts.
  void push_front(const T& v) {
    Reshape();
    items_.push_front(v);
  }
  template <class... A>
  T& emplace_front(A&&... a) {
    Reshape();
    return items_.emplace_front(std::forward<A>(a)...);
  }
  void pop_back() {
    Reshape();
    items_.pop_back();
  }
  void pop_front() {
    Reshape();
    items_.pop_front();
  }
  template <class... A>
  iterator insert(A&&... a) {
    Reshape();
    return items_.insert(std::forward<A>(a)...);
  }
  template <class... A>
  iterator emplace(A&&... a) {
    Reshape();
    return items_.emplace(std::forward<A>(a)...);
  }
  iterator erase(const_iterator pos) {
    Reshape();
    return items_.erase(pos);
  }
  iterator erase(const_iterator first, const_iterator last) {
    Reshape();
    return items_.erase(first, last);
  }
  size_type remove(const T& v) {
    Touch();
    const size_type removed = items_.remove(v);
    if (removed > 0) changes_ = stamp_;
    return removed;
  }
  template <class P>
  size_type remove_if(P pred) {
    Touch();
    const size_type removed = items_.remove_if(pred);
    if (removed > 0) changes_ = stamp_;
    return removed;
  }
  void clear() {
    Reshape();
    items_.clear();
  }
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
    return items_.unique();
  }
  template <class... A>
  void resize(A&&... a) {
    Reshape();
    items_.resize(std::forward<A>(a)...);
  }
  template <class... A>
  void assign(A&&... a) {
    Reshape();
    items_.assign(std::forward<A>(a)...);
  }
  void swap(TrackedList& other) {
    Reshape();
    other.Reshape();
    items_.swap(other.items_);
  }
  template <class... A>
  void splice(const_iterator pos, TrackedList& other, A&&... a) {
    Reshape();
    other.Reshape();
    items_.splice(pos, other.items_, std::forward<A>(a)...);
  }

 private:
  void Touch() { stamp_ = ++tracked_list_detail::LastStamp(); }
  void Reshape() {
    Touch();
    changes_ = stamp_;
  }

  List items_;
  std::uint64_t stamp_ = ++tracked_list_detail::LastStamp();
  std::uint64_t changes_ = stamp_;
};
