/*
 * Keeps the process-wide switch that lets full copies read just a new tail; it starts on.
 */
#include "wrapper/binding/mirror.h"

namespace quarvel {

namespace {
bool shortcut_enabled = true;
}  // namespace

void SetMirrorShortcut(bool enabled) { shortcut_enabled = enabled; }

bool MirrorShortcut() { return shortcut_enabled; }

}  // namespace quarvel
