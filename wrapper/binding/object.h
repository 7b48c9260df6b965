// The wrapper object model: engine objects as the application sees them.
//
// A wrapper (TEntity, TMesh, TSurface, TBrush, TMatrix ...) stands for one
// engine object without copying it: `instance` holds the engine address and
// each member-pointer field holds the address of one engine member, so reads
// and writes through the wrapper reach engine memory directly. The wrapper
// reaches the engine only through engine/api (quarvel.h, binding.h).
//
// Adding a wrapper type
// ---------------------
// 1. Derive from Wrapper (or from the family's base, e.g. TEntity) and, for
//    the type that declares a family, from FamilyOps<T, EngineClass>
//    (wrap_forms.h). Declare
//      using Engine = EngineClass;        // the family's engine type (Entity for every entity kind)
//      static FamilyMap& Family();        // { static FamilyMap& m = FamilyMap::Of("surf_map"); return m; }
//    FamilyOps gives CreateObject, GetObject, FreeObject and GetInstance;
//    an entity kind declares its own CreateObject (NewWrapper<TCamera>).
//    The constructor calls LogNew("TSurface") after the base's constructor
//    ran; the destructor LogDel("TSurface") first.
// 2. Member pointers: declare the fields (std::int32_t*, float*,
//    std::uint8_t*, std::uint16_t*, std::uint32_t*, and const char* for text
//    members) and list them once in a MemberTable<T, EngineClass>
//    (member_table.h): field, accessor, member number. InitFields calls the
//    base's InitFields, then table.Bind(*this, engine), then fills object
//    fields; ReleaseFields calls table.Clear(*this), drops object fields,
//    then calls the base's; GetString / SetString forward to the table.
// 3. Wrapping an engine address (wrap_forms.h), in the form each operation calls for:
//      NewWrapper<T>(p)       always a new wrapper, which replaces the map entry
//                             (constructors: Create..., Load..., Copy..., New...);
//      WrapperFor<T>(p)       the existing wrapper of kind T, else a new one
//                             (object fields, brushes answered by the engine);
//                             an object field that most callers never read
//                             is a LazyRef<T>, bound with Bind(p) in
//                             InitFields and wrapped on its first read;
//      ExistingWrapper<T>(p)  the existing wrapper of kind T, else Null
//                             (parents, children, picked or found objects).
//    Arguments go to the engine as InstanceAs<EngineClass>(arg): Null and
//    freed wrappers pass as null.
// 4. Mirrors of engine collections (mirror.h): a MirrorOf<T> field or
//    never-destroyed global, constructed with an EngineCollection (size,
//    item and change-count calls) and, for a per-object collection, its
//    owning wrapper. CopyAll() is the full copy, AddNext() the single append
//    after the engine appended one element, RemovePaired() the removal that
//    goes with an engine removal. A list that another wrapper's CopyList is
//    handed but does not own is emptied with Clear(). Entities whose children
//    are not all wrapped wait on a PendingList (pending_list.h).
// 5. Dumps (debug_dump.h): DebugFields builds a DumpWriter from its two
//    arguments, writes the header, the member and object lines in the type's
//    dump order and End(); a derived type then continues with its base's
//    DebugFields(dump.subs(), dump.level()) when dump.ContinueToBase().
//
// Method order
// ------------
// Every wrapper type declares its methods in slot order: the order of the
// type's documented method table, a derived type's own after its base's. So
// each header reads against its table line by line, and a method stands
// where the table puts it (the engine's virtual operations keep their slots
// likewise, engine/core/entity.h). The headers do not repeat this.
//
// Ownership
// ---------
// Wrappers live in std::shared_ptr (Ref<T>). Family maps, mirrors, object
// fields and wrapper globals hold them strongly; an entity's parent field is
// a WeakRef, so a parent and its children never keep each other alive. A
// wrapper never owns its engine object. Every wrapper made for an address is
// entered in a weak per-address registry: MarkFreed(address) (called by a
// free operation before the engine object goes) sets `exists` to 0 on every
// one of them, drops their map entries and runs their ReleaseFields, so
// later calls on them answer the failure result (0, Null, "") and their dumps
// print Null lines. The maps, mirrors and globals are never torn down by
// static destructors: they are made on first use and live for the whole run.
//
// Numbers and text: ints in decimal, floats as "%#.9g" in the C locale
// (toolkit/runtime.h), addresses as their full value in signed decimal
// (AddressText). Text members pass bytes unchanged in both directions.
// Everything runs on the main thread; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace quarvel {

class FamilyMap;
class Wrapper;

template <class T>
using Ref = std::shared_ptr<T>;
template <class T>
using WeakRef = std::weak_ptr<T>;

// Construction and destruction diagnostics: while set, the wrapper types'
// constructors write " New " + type name and their destructors " Del " +
// type name to the debug log. Nothing in the program sets them.
inline int log_new = 0;
inline int log_del = 0;
void LogNew(const char* type_name);
void LogDel(const char* type_name);

namespace detail {
// Where a wrapper first stands in a long wrapper list and how often it is
// listed there (object_list.h).
struct ListOccurrences {
  std::list<std::shared_ptr<Wrapper>>::iterator first{};
  std::size_t count = 0;
};
// Binds a new wrapper to the address and enters it in its family map.
void Enter(const Ref<Wrapper>& wrapper, FamilyMap& family, const void* address);
}  // namespace detail

class Wrapper : public std::enable_shared_from_this<Wrapper> {
 public:
  Wrapper() = default;
  Wrapper(const Wrapper&) = delete;
  Wrapper& operator=(const Wrapper&) = delete;
  virtual ~Wrapper();

  // The engine object's address; 0 until bound. It stays after a free so
  // that the dump still names the object; calls use Live() instead.
  void* instance = nullptr;
  // 1 once bound, 0 before binding and after the engine object was freed.
  std::int32_t exists = 0;

  // Binds every field to engine memory; may run again to fetch the
  // addresses anew.
  virtual void InitFields() {}
  // Writes the wrapper's members to the debug log (DumpWriter).
  virtual void DebugFields(int debug_subs, int debug_level);
  // The text of a text member, found by the member pointer's value; "" for
  // anything that is not one of the type's text members.
  virtual std::string GetString(const char* member) const;
  // Replaces the engine string behind a text member; nothing for anything else.
  virtual void SetString(const char* member, const std::string& text);

  // True once MarkFreed found this wrapper: its engine object is gone.
  bool freed() const { return freed_; }
  // The engine address to call with: null while unbound and once freed.
  void* Live() const { return freed_ ? nullptr : instance; }
  template <class E>
  E* LiveAs() const {
    return static_cast<E*>(Live());
  }
  // The family map this wrapper was entered in (null while unbound).
  FamilyMap* family() const { return family_; }

 protected:
  // The engine object is gone: null every member pointer and drop object
  // fields. An override clears its own type's fields, then calls its base's.
  virtual void ReleaseFields() {}

 private:
  friend void detail::Enter(const Ref<Wrapper>&, FamilyMap&, const void*);
  friend void MarkFreed(const void* address);
  friend class AddressRegistry;
  friend class WrapperList;

  // The wrapper's occurrences in up to two long wrapper lists, kept with the
  // wrapper itself: every entity joins the entity list and its parent's
  // children, and in a large scene those lists' own tables are far bigger
  // than the cache. Further lists keep the wrapper in their tables.
  struct ListSpot {
    const void* list = nullptr;
    detail::ListOccurrences at;
  };
  mutable ListSpot spots_[2];

  FamilyMap* family_ = nullptr;
  bool freed_ = false;
  bool registered_ = false;
  // Neighbours among the wrappers registered for the same address.
  Wrapper* prev_at_ = nullptr;
  Wrapper* next_at_ = nullptr;
};

// GetInstance of the contract: 0 for Null and for a freed wrapper.
inline void* InstanceOf(const Wrapper* w) { return w != nullptr ? w->Live() : nullptr; }
template <class W>
void* InstanceOf(const Ref<W>& w) {
  return InstanceOf(static_cast<const Wrapper*>(w.get()));
}
// The same, typed for a flat call (E is the engine class, e.g. Matrix).
template <class E, class W>
E* InstanceAs(const Ref<W>& w) {
  return static_cast<E*>(InstanceOf(w));
}
template <class E>
E* InstanceAs(const Wrapper* w) {
  return static_cast<E*>(InstanceOf(w));
}

// The wrapper's own shared reference, as its type.
template <class W>
Ref<W> RefTo(W* w) {
  return w != nullptr ? std::static_pointer_cast<W>(w->shared_from_this()) : nullptr;
}

// Marks every wrapper ever made for the address freed (address_registry.cpp).
void MarkFreed(const void* address);

}  // namespace quarvel
