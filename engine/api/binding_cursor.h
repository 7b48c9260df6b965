// The cursor walk shared by every item call of the binding layer.
//
// An item call answers the element at 0-based position *cursor, the last
// element when the cursor is negative or at or past the end, null for an
// empty collection, and always adds one to the cursor.
//
// Entity lists are linked lists. Reading element n from the head every time
// would make a walk over the whole list quadratic, so the position of the
// last element handed out is remembered, together with the list's change
// stamp: while the list has not changed, the next element is one step on.
// Any change of the list gives it a new stamp and the remembered position is
// dropped unread.
#pragma once

#include <cstdint>
#include <iterator>
#include <list>
#include <vector>

#include "engine/core/entity_list.h"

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

// Linked lists that change in many places of the engine: walked from
// whichever end is nearer.
template <class T>
T* ItemOf(const std::list<T*>& items, std::int32_t* cursor) {
  const std::int32_t n = *cursor;
  *cursor = NextCursor(n);
  if (items.empty()) return nullptr;
  const std::size_t size = items.size();
  if (PastEnd(n, size)) return items.back();
  const std::size_t index = static_cast<std::size_t>(n);
  if (index < size / 2) return *std::next(items.begin(), static_cast<std::ptrdiff_t>(index));
  return *std::prev(items.end(), static_cast<std::ptrdiff_t>(size - index));
}

// Entity lists: constant time per step of a walk (see the top of this file).
Entity* ItemOf(const EntityList& items, std::int32_t* cursor);

// Forgets every remembered position (for tests that compare walks).
void ForgetCursorPositions();

}  // namespace binding
