// The weak per-address registry: every wrapper bound to an engine address,
// whatever its family, until the wrapper dies. A free operation reaches
// second wrappers of its object through it (MarkFreed, binding/object.h): the
// family map holds only the last wrapper made for an address, while the
// application may still hold earlier ones.
//
// A wrapper that its family map holds under its own address is found
// through the map; the registry's own table holds only the others (those
// the map let go while they lived on, and those entered in no map), so
// that making the usual single wrapper of an object enters it in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wrapper/binding/address_table.h"
#include "wrapper/binding/object.h"

namespace quarvel {

class AddressRegistry {
 public:
  // The one registry; made on first use and never destroyed.
  static AddressRegistry& Get();

  // Enters a wrapper that no family map holds (anew: at the end).
  void Register(Wrapper& w);
  void Unregister(Wrapper& w);
  // The live wrappers of the address: those entered here in the order they
  // were entered, then those the family maps hold under it.
  std::vector<Ref<Wrapper>> WrappersAt(const void* address) const;
  // The same, with those entered here taken out of the registry (wrappers
  // whose last reference is going are left out).
  std::vector<Ref<Wrapper>> Take(const void* address);

 private:
  AddressRegistry() = default;
  // The wrappers of one address, chained through the wrappers themselves
  // (Wrapper::prev_at_ / next_at_) in the order they were registered, so
  // that registering and unregistering allocate nothing of their own.
  struct Chain {
    Wrapper* first = nullptr;
    Wrapper* last = nullptr;
  };
  AddressTable<Chain> by_address_;
};

}  // namespace quarvel
