// TrackedList: a std::list that carries a change stamp.
//
// The engine's global lists of cameras, brushes and textures are read from
// outside one element at a time, by position. A reader that remembers where
// it stopped can go on from there in constant time, as long as it can tell
// that the list has not changed since: every operation that changes the
// list's contents or order gives it a new stamp, and no two lists (nor a
// list and a later one at the same address) ever share one.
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
    Touch();
    Base::operator=(other);
    return *this;
  }

  std::uint64_t stamp() const { return stamp_; }

  void push_back(const T& v) {
    Touch();
    Base::push_back(v);
  }
  void push_front(const T& v) {
    Touch();
    Base::push_front(v);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    Touch();
    return Base::emplace_back(std::forward<A>(a)...);
  }
  template <class... A>
  T& emplace_front(A&&... a) {
    Touch();
    return Base::emplace_front(std::forward<A>(a)...);
  }
  void pop_back() {
    Touch();
    Base::pop_back();
  }
  void pop_front() {
    Touch();
    Base::pop_front();
  }
  template <class... A>
  iterator insert(A&&... a) {
    Touch();
    return Base::insert(std::forward<A>(a)...);
  }
  template <class... A>
  iterator emplace(A&&... a) {
    Touch();
    return Base::emplace(std::forward<A>(a)...);
  }
  iterator erase(const_iterator pos) {
    Touch();
    return Base::erase(pos);
  }
  iterator erase(const_iterator first, const_iterator last) {
    Touch();
    return Base::erase(first, last);
  }
  size_type remove(const T& v) {
    Touch();
    return Base::remove(v);
  }
  template <class P>
  size_type remove_if(P pred) {
    Touch();
    return Base::remove_if(pred);
  }
  void clear() {
    Touch();
    Base::clear();
  }
  void sort() {
    Touch();
    Base::sort();
  }
  template <class C>
  void sort(C comp) {
    Touch();
    Base::sort(comp);
  }
  void reverse() {
    Touch();
    Base::reverse();
  }
  size_type unique() {
    Touch();
    return Base::unique();
  }
  template <class... A>
  void resize(A&&... a) {
    Touch();
    Base::resize(std::forward<A>(a)...);
  }
  template <class... A>
  void assign(A&&... a) {
    Touch();
    Base::assign(std::forward<A>(a)...);
  }
  void swap(TrackedList& other) {
    Touch();
    other.Touch();
    Base::swap(other);
  }
  template <class... A>
  void splice(const_iterator pos, TrackedList& other, A&&... a) {
    Touch();
    other.Touch();
    Base::splice(pos, other, std::forward<A>(a)...);
  }

 private:
  void Touch() { stamp_ = ++tracked_list_detail::LastStamp(); }

  std::uint64_t stamp_ = ++tracked_list_detail::LastStamp();
};
