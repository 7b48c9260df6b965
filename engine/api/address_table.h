// The engine's flat table keyed by address, for the code above the engine
// (the wrapper's family maps, address registry and list mirrors).
#pragma once

#include "engine/core/address_table.h"
