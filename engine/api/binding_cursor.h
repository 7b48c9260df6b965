// The cursor walk shared by every item call of the binding layer.
//
// An item call answers the element at 0-based position *cursor, the last
// element when the cursor is negative or at or past the end, null for an
// empty collection, and always adds one to the cursor.
//
// Entity, camera, brush, texture and surface lists are linked lists. Reading element
// n from the head every time would make a walk over the whole list
// quadratic, so the position of the last element handed out is remembered,
// together with the list's change stamp: while the list has not changed, the
// next element is one step on. Any change of the list gives it a new stamp
// and the remembered position is dropped unread.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <list>
#include <type_traits>
#include <vector>

#include "engine/core/entity_list.h"
#include "engine/core/tracked_list.h"

namespace binding {

// One more than n, wrapping at the int range as the caller's 32-bit cursor would.
inline std::int32_t NextCursor(std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

// Whether position n is past the end (or negative): the last element answers.
inline bool PastEnd(std::int32_t n, std::size_t size) {
  return n < 0 || static_cast<std::size_t>(n) >= size;
}

// Vectors: direct indexing.
template <class T>
T* ItemOf(const std::vector<T*>& items, std::int32_t* cursor) {
  const std::int32_t n = *cursor;
  *cursor = NextCursor(n);
  if (items.empty()) return nullptr;
  if (PastEnd(n, items.size())) return items.back();
  return items[static_cast<std::size_t>(n)];
}

// Lists with a change stamp: constant time per step of a walk (see the top
// of this file). A few lists are walked in turn (a walk of the entity list
// may look at each entity's children), so several positions are kept per
// kind of list; the oldest is replaced.
template <class List>
auto StampedItemOf(const List& items, std::int32_t* cursor) -> std::decay_t<decltype(*items.begin())> {
  using Iter = typename List::const_iterator;
  struct Position {
    const List* list = nullptr;
    std::uint64_t stamp = 0;
    std::size_t index = 0;
    Iter pos{};
  };
  static std::array<Position, 8> positions;
  static std::size_t next_position = 0;

  const std::int32_t n = *cursor;
  *cursor = NextCursor(n);
  if (items.empty()) return nullptr;
  const std::size_t size = items.size();
  if (PastEnd(n, size)) return items.back();
  const std::size_t index = static_cast<std::size_t>(n);

  Position* p = nullptr;
  for (Position& q : positions)
    if (q.list == &items) p = &q;
  if (p != nullptr && p->stamp == items.stamp() && p->index <= index &&
      index - p->index <= size - 1 - index) {
    // The list is as it was: step on from the remembered element.
    p->pos = std::next(p->pos, static_cast<std::ptrdiff_t>(index - p->index));
  } else {
    if (p == nullptr) {
      p = &positions[next_position];
      next_position = (next_position + 1) % positions.size();
      p->list = &items;
    }
    p->pos = index <= size / 2 ? std::next(items.begin(), static_cast<std::ptrdiff_t>(index))
                               : std::prev(items.end(), static_cast<std::ptrdiff_t>(size - index));
  }
  p->stamp = items.stamp();
  p->index = index;
  return *p->pos;
}

inline Entity* ItemOf(const EntityList& items, std::int32_t* cursor) {
  return StampedItemOf(items, cursor);
}

template <class T>
T ItemOf(const TrackedList<T>& items, std::int32_t* cursor) {
  return StampedItemOf(items, cursor);
}

}  // namespace binding
