// Fetching ahead: asking the processor for memory a little before it is
// read. A crowd of animated copies keeps every copy's skeleton, key tables
// and scene nodes apart in memory, and the passes over them (posing, the
// render walk) each read a few words from many places that the last frame
// left cold. Read one after another, each read waits for the one before;
// asked for ahead, the reads are under way together. Fetching ahead changes
// no result: it only hints.
#pragma once

#include "engine/core/entity.h"

namespace fetch_ahead {

// Asks for the cache line of p. On x86 as an instruction of its own: GCC 12
// removes these __builtin_prefetch calls as dead code when optimising.
inline void Line(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// Asks for the cache lines of [begin, end).
inline void Range(const void* begin, const void* end) {
  const char* p = static_cast<const char*>(begin);
  const char* e = static_cast<const char*>(end);
  if (e <= p) return;
  for (; p < e; p += 64) Line(p);
  Line(e - 1);
}

// The members of an entity that the render walk reads: its kind and
// children, parent, world matrix, local scale and hide flag. (What it
// writes does not hold it up.)
inline void EntityWalked(const Entity* e) {
  Line(e);
  Range(&e->parent, &e->mat + 1);
  Range(&e->sx, &e->sz + 1);
  Line(&e->hide);
}

}  // namespace fetch_ahead
