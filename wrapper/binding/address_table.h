// The wrapper's name for the engine's address-keyed hash table.
#pragma once

#include "engine/api/address_table.h"

namespace quarvel {

template <class V>
using AddressTable = ::AddressTable<V>;

}  // namespace quarvel
