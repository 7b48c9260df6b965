/*
 * Out-of-line parts of the wrapper model: debug logging gated by log_new and log_del, a destructor
 * that leaves the per-address registry, empty default dump and text hooks, and Enter, which binds
 * a fresh wrapper to an address and its family map.
 */
#include "wrapper/binding/object.h"

#include "toolkit/runtime.h"
#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/family_map.h"

namespace quarvel {

void LogNew(const char* type_name) {
  if (log_new != 0) toolkit::DebugLog(std::string(" New ") + type_name);
}

void LogDel(const char* type_name) {
  if (log_del != 0) toolkit::DebugLog(std::string(" Del ") + type_name);
}

Wrapper::~Wrapper() { AddressRegistry::Get().Unregister(*this); }

void Wrapper::DebugFields(int, int) {}

std::string Wrapper::GetString(const char*) const { return {}; }

void Wrapper::SetString(const char*, const std::string&) {}

namespace detail {

void Enter(const Ref<Wrapper>& ref, FamilyMap& family, const void* address) {
  Wrapper& wrapper = *ref;
  // Done before instance changes, while the wrapper still carries whatever address it was
  // registered under.
  AddressRegistry::Get().Unregister(wrapper);
  wrapper.instance = const_cast<void*>(address);
  wrapper.family_ = &family;
  // Cleared so that Live() answers the new address rather than null.
  wrapper.freed_ = false;
  // The map holds it now, and the registry reaches it through the map.
  family.Insert(address, ref);
}

}  // namespace detail

}  // namespace quarvel
