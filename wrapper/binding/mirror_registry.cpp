/*
 * Keeps the global mirrors in registration order. A full copy goes to the first entry whose list
 * matches, and MirrorCursors compares cursors with engine sizes before a free so that Resync can
 * restore the whole ones.
 */
#include "wrapper/binding/mirror_registry.h"

#include <utility>

namespace quarvel {

namespace {

std::vector<RegisteredMirror>& Registry() {
  // Allocated and never deleted, so no static destructor ever runs on it.
  static auto* r = new std::vector<RegisteredMirror>();  // lives for the whole run
  return *r;
}

}  // namespace

const std::vector<RegisteredMirror>& RegisteredMirrors() { return Registry(); }

void RegisterMirror(RegisteredMirror entry) { Registry().push_back(std::move(entry)); }

bool CopyRegisteredMirror(WrapperList& list) {
  for (const RegisteredMirror& m : Registry()) {
    if (m.list != &list) continue;
    m.copy_all();
    return true;
  }
  return false;
}

MirrorCursors::MirrorCursors(MirrorGroup group) {
  for (const RegisteredMirror& m : Registry())
    if (m.group == group) Note(m.cursor, m.engine_size);
}

void MirrorCursors::Note(std::int32_t* cursor, std::function<std::int32_t()> size) {
  // Decided when noted: a cursor of 5 against a size of 5 is whole, and Resync later sets it to
  // the shorter size.
  const bool whole = *cursor == size();
  entries_.push_back({cursor, whole, std::move(size)});
}

void MirrorCursors::Resync() const {
  for (const Entry& e : entries_)
    if (e.whole) *e.cursor = e.size();
}

}  // namespace quarvel
