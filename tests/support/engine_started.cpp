// Linked into every test and benchmark program: the engine starts before main,
// as a program does through the flat layer's start command. Most tests and
// benchmarks drive the engine's classes directly, without that command, and
// still need the hooks that StartEngine fills (release news, the animation
// entries of the mesh code).
#include "engine/api/engine_start.h"

namespace {

const bool kEngineStarted = (StartEngine(), true);

}  // namespace
