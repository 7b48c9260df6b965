// Fetching ahead: asking the processor for memory a little before it is
// read. A crowd of animated copies keeps every copy's skeleton, key tables
// and scene nodes apart in memory, and the passes over them (posing, the
// render walk) each read a few words from many places that the last frame
// left cold. Read one after another, each read waits for the one before;
// asked for ahead, the reads are under way together. Fetching ahead changes
// no result: it only hints.
#pragma once

#include <cstddef>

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

// Where the members of an entity that the render walk reads lie, as
// distances from the entity's first byte (the same for every entity): its
// kind, children, parent and world matrix, its local scale, its hide flag,
// and the brush to the cull radius (which the walk reads of a mesh). Taken
// from a live entity, they let an entity seen earlier, which may be gone
// by now, be asked for by its address alone, never read.
struct EntityReads {
  std::ptrdiff_t record_end, scale, scale_end, hide, look, look_end;

  static EntityReads Of(const Entity* live) {
    const char* at = reinterpret_cast<const char*>(live);
    auto from = [at](const void* p) { return static_cast<const char*>(p) - at; };
    return {from(&live->mat + 1), from(&live->sx), from(&live->sz + 1),
            from(&live->hide),    from(&live->brush), from(&live->cull_radius + 1)};
  }
};

// Asks for what the render walk reads of the entity that starts at `record`.
inline void EntityWalked(const char* record, const EntityReads& at) {
  Range(record, record + at.record_end);
  Range(record + at.scale, record + at.scale_end);
  Line(record + at.hide);
}

}  // namespace fetch_ahead
