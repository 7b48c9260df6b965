// The weak per-address registry: every wrapper ever bound to an engine
// address, whatever its family, until the wrapper dies. A free operation
// reaches second wrappers of its object through it (MarkFreed, binding/object.h):
// the family map holds only the last wrapper made for an address, while the
// application may still hold earlier ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "wrapper/binding/object.h"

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
  std::unordered_map<std::uintptr_t, std::vector<Wrapper*>> by_address_;
};

}  // namespace quarvel
