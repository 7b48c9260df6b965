// The three forms in which an engine address that reaches the wrapper
// becomes a wrapper (W is the wrapper type asked for, W::Engine its
// family's engine class, W::Family() its family map):
//
//   NewWrapper<W>(p)       always a new W, entered in the map over any entry
//                          for p; for what the engine has just made
//                          (Create..., Load..., Copy..., New...).
//   WrapperFor<W>(p)       the existing wrapper if it is a W, else a new W;
//                          for object fields and brushes the engine answers.
//   ExistingWrapper<W>(p)  the existing wrapper if it is a W, else Null; for
//                          parents, children, picked and found objects.
//
// A null address gives Null in every form and enters nothing.
//
// LazyRef<W> is an object field in the WrapperFor form whose wrapper is made
// the first time the field is read, not when its owner is bound: most
// entities never have their matrices or brush asked for, and making those
// wrappers with every entity cost more than the entity's own.
//
// FamilyOps<W, E> gives the type that declares a family the operations of
// the wrapper contract built on these forms.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "wrapper/binding/family_map.h"
#include "wrapper/binding/object.h"

namespace quarvel {

template <class W>
Ref<W> NewWrapper(typename W::Engine* address) {
  if (address == nullptr) return nullptr;
  // The map's slot comes in while the wrapper is allocated.
  W::Family().FetchAhead(address);
  Ref<W> w = std::make_shared<W>();
  detail::Enter(w, W::Family(), static_cast<const void*>(address));
  w->InitFields();
  return w;
}

template <class W>
Ref<W> ExistingWrapper(typename W::Engine* address) {
  if (address == nullptr) return nullptr;
  const Ref<Wrapper>* entry = W::Family().Entry(static_cast<const void*>(address));
  if (entry == nullptr) return nullptr;
  // Only wrappers of the family's own type and its kinds enter its map, so
  // for that type every entry is one; a kind must be asked of the entry.
  W* w;
  if constexpr (std::is_same_v<W, typename W::FamilyRoot>)
    w = static_cast<W*>(entry->get());
  else
    w = dynamic_cast<W*>(entry->get());
  return w != nullptr ? Ref<W>(*entry, w) : nullptr;
}

template <class W>
Ref<W> WrapperFor(typename W::Engine* address) {
  if (Ref<W> w = ExistingWrapper<W>(address)) return w;
  return NewWrapper<W>(address);
}

// The family operations of the wrapper contract, for the type that declares
// a family (W) over engine class E. W declares `static FamilyMap& Family()`.
// Entity kinds inherit TEntity's and declare their own CreateObject.
template <class W, class E>
struct FamilyOps {
  // The type whose map holds every wrapper of the family.
  using FamilyRoot = W;
  // Always a new wrapper of W for the address (Null for 0).
  static Ref<W> CreateObject(E* address) { return NewWrapper<W>(address); }
  // The map's entry taken as W; Null when there is none or it is another kind.
  static Ref<W> GetObject(E* address) { return ExistingWrapper<W>(address); }
  // Removes the map's entry; the engine object and the wrapper are untouched.
  static void FreeObject(E* address) {
    if (address != nullptr) W::Family().Erase(address);
  }
  // 0 for Null and for a freed wrapper, else the engine address.
  static E* GetInstance(const Wrapper* w) { return InstanceAs<E>(w); }
  template <class V>
  static E* GetInstance(const Ref<V>& w) {
    return InstanceAs<E>(w);
  }
};

// An object field bound to an engine address whose wrapper, WrapperFor<W>,
// is made on the first read. It reads like the Ref<W> it stands for (->, *,
// get(), comparison with Null and other references, conversion to
// const Ref<W>&). Whether it is Null is known without making the wrapper.
template <class W>
class LazyRef {
 public:
  LazyRef() = default;
  LazyRef(const LazyRef&) = delete;
  LazyRef& operator=(const LazyRef&) = delete;

  // Binds the field to the address (null: Null). A field whose wrapper was
  // made takes the address's wrapper now, as a fresh WrapperFor would.
  void Bind(void* address) {
    const bool made = ref_ != nullptr;
    address_ = address;
    ref_.reset();
    if (made) Resolve();
  }
  void reset() {
    address_ = nullptr;
    ref_.reset();
  }

  const Ref<W>& ref() const {
    if (ref_ == nullptr && address_ != nullptr) Resolve();
    return ref_;
  }
  operator const Ref<W>&() const { return ref(); }
  W* get() const { return ref().get(); }
  W* operator->() const { return ref().get(); }
  W& operator*() const { return *ref(); }
  explicit operator bool() const { return address_ != nullptr; }
  // The wrapper if it was made already, else null; makes nothing.
  W* made() const { return ref_.get(); }

  friend bool operator==(const LazyRef& a, std::nullptr_t) { return a.address_ == nullptr; }
  template <class V>
  friend bool operator==(const LazyRef& a, const Ref<V>& b) {
    return a.ref() == b;
  }

 private:
  void Resolve() const { ref_ = WrapperFor<W>(static_cast<typename W::Engine*>(address_)); }

  void* address_ = nullptr;
  mutable Ref<W> ref_;
};

template <class W>
void* InstanceOf(const LazyRef<W>& w) {
  return InstanceOf(w.ref());
}
template <class E, class W>
E* InstanceAs(const LazyRef<W>& w) {
  return InstanceAs<E>(w.ref());
}

}  // namespace quarvel
