// TrackedList: a std::list that carries a change stamp.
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
// Change the list through this type only (never through a std::list
// reference to it), so that every change moves the stamp. Reading through a
// const std::list reference is fine.
#pragma once

#include <cstdint>
#include <list>
#include <utility>

namespace tracked_list_detail {
inline std::uint64_t& LastStamp() {
  static std::uint64_t last = 0;
  return last;
}
}  // namespace tracked_list_detail

template <class T>
class TrackedList : public std::list<T> {
  using Base = std::list<T>;

 public:
  using typename Base::const_iterator;
  using typename Base::iterator;
  using typename Base::size_type;

  TrackedList() = default;
  TrackedList(const TrackedList& other) : Base(other) {}
  TrackedList& operator=(const TrackedList& other) {
    Reshape();
    Base::operator=(other);
    return *this;
  }

  std::uint64_t stamp() const { return stamp_; }
  std::uint64_t changes() const { return changes_; }

  void push_back(const T& v) {
    Touch();
    Base::push_back(v);
  }
  void push_front(const T& v) {
    Reshape();
    Base::push_front(v);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    Touch();
    return Base::emplace_back(std::forward<A>(a)...);
  }
  template <class... A>
  T& emplace_front(A&&... a) {
    Reshape();
    return Base::emplace_front(std::forward<A>(a)...);
  }
  void pop_back() {
    Reshape();
    Base::pop_back();
  }
  void pop_front() {
    Reshape();
    Base::pop_front();
  }
  template <class... A>
  iterator insert(A&&... a) {
    Reshape();
    return Base::insert(std::forward<A>(a)...);
  }
  template <class... A>
  iterator emplace(A&&... a) {
    Reshape();
    return Base::emplace(std::forward<A>(a)...);
  }
  iterator erase(const_iterator pos) {
    Reshape();
    return Base::erase(pos);
  }
  iterator erase(const_iterator first, const_iterator last) {
    Reshape();
    return Base::erase(first, last);
  }
  size_type remove(const T& v) {
    Touch();
    const size_type removed = Base::remove(v);
    if (removed > 0) changes_ = stamp_;
    return removed;
  }
  template <class P>
  size_type remove_if(P pred) {
    Touch();
    const size_type removed = Base::remove_if(pred);
    if (removed > 0) changes_ = stamp_;
    return removed;
  }
  void clear() {
    Reshape();
    Base::clear();
  }
  void sort() {
    Reshape();
    Base::sort();
  }
  template <class C>
  void sort(C comp) {
    Reshape();
    Base::sort(comp);
  }
  void reverse() {
    Reshape();
    Base::reverse();
  }
  size_type unique() {
    Reshape();
    return Base::unique();
  }
  template <class... A>
  void resize(A&&... a) {
    Reshape();
    Base::resize(std::forward<A>(a)...);
  }
  template <class... A>
  void assign(A&&... a) {
    Reshape();
    Base::assign(std::forward<A>(a)...);
  }
  void swap(TrackedList& other) {
    Reshape();
    other.Reshape();
    Base::swap(other);
  }
  template <class... A>
  void splice(const_iterator pos, TrackedList& other, A&&... a) {
    Reshape();
    other.Reshape();
    Base::splice(pos, other, std::forward<A>(a)...);
  }

 private:
  void Touch() { stamp_ = ++tracked_list_detail::LastStamp(); }
  void Reshape() {
    Touch();
    changes_ = stamp_;
  }

  std::uint64_t stamp_ = ++tracked_list_detail::LastStamp();
  std::uint64_t changes_ = stamp_;
};
