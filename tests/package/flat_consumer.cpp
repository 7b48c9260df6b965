// Built against the installed flat layer with pkg-config's flags alone:
// exits 0 when a call through it answers as the engine does.
#include <cmath>

#include "engine/api/quarvel.h"

int main() { return std::fabs(qvVectorPitch(0.0f, 1.0f, 0.0f) - 90.0f) < 1e-3f ? 0 : 1; }
