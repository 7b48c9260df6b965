// The registry of the global list mirrors: the mirrors of the engine's
// global lists (entities, cameras, lights, pickables, terrains, textures,
// shadows). Each kind registers its mirror where it makes it, so code that
// works on every global mirror finds them here without naming the kinds:
// the world's CopyList refreshes a registered list by a full copy, and a
// free of entities keeps the cursors of the entity mirrors in step.
//
// A mirror is registered for the whole run (global mirrors are never
// destroyed); one that was never made is not listed, which is the same as a
// mirror made now with nothing read yet.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "wrapper/binding/mirror.h"
#include "wrapper/binding/object_list.h"

namespace quarvel {

// Which global mirrors a free of entities can shorten.
enum class MirrorGroup { kEntities, kOthers };

struct RegisteredMirror {
  WrapperList* list;
  MirrorGroup group;
  std::int32_t* cursor;
  std::function<std::int32_t()> engine_size;
  std::function<void()> copy_all;
};

// The registered mirrors, in the order they were registered.
const std::vector<RegisteredMirror>& RegisteredMirrors();
void RegisterMirror(RegisteredMirror entry);

// Registers a global mirror and answers it (for the function-local static
// that makes it).
template <class T>
MirrorOf<T>* RegisterGlobalMirror(MirrorOf<T>* mirror, MirrorGroup group) {
  RegisterMirror({mirror, group, &mirror->cursor, [mirror] { return mirror->EngineSize(); },
                  [mirror] { mirror->CopyAll(); }});
  return mirror;
}

// The full copy of a registered list; false (and nothing done) for a list
// that is not registered.
bool CopyRegisteredMirror(WrapperList& list);

// The cursors of mirrors that a free can shorten, noted before it. The
// engine also frees the entities below the freed one that have no wrapper,
// which a mirror's cursor consumed without listing them; a mirror that had
// consumed its whole engine collection before the free has consumed it all
// after it too, and Resync sets its cursor so.
class MirrorCursors {
 public:
  // Notes every registered mirror of the group.
  explicit MirrorCursors(MirrorGroup group);
  template <class T>
  void Note(MirrorOf<T>& m) {
    Note(&m.cursor, [&m] { return m.EngineSize(); });
  }
  void Resync() const;

 private:
  struct Entry {
    std::int32_t* cursor;
    bool whole;
    std::function<std::int32_t()> size;
  };
  void Note(std::int32_t* cursor, std::function<std::int32_t()> size);
  std::vector<Entry> entries_;
};

}  // namespace quarvel
