// The weak per-address registry: every wrapper ever bound to an engine
// address, whatever its family, until the wrapper dies. A free operation
// reaches second wrappers of its object through it (MarkFreed, wrapper.h):
// the family map holds only the last wrapper made for an address, while the
// application may still hold earlier ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wrapper/address_table.h"
#include "wrapper/wrapper.h"

namespace quarvel {

class AddressRegistry {
 public:
  // The one registry; made on first use and never destroyed.
  static AddressRegistry& Get();

  void Register(Wrapper& w);
  void Unregister(Wrapper& w);
  // The live wrappers registered for the address, in the order they were made.
  std::vector<Ref<Wrapper>> WrappersAt(const void* address) const;
  // Takes every wrapper of the address out of the registry and answers
  // them, held (wrappers whose last reference is going are left out).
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
