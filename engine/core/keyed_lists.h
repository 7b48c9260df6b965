// KeyedLists: for each address, the list of the objects entered under it,
// linked through a KeyedLink inside each object, with the first object of
// each list in an AddressTable. Entering and leaving take constant time and
// allocate nothing but the key's slot, and the objects under one address are
// found without visiting any other: this is how the engine finds what names
// an object that is going away (the collision records that name an entity or
// a surface, the holds on an entity, the stencil places of a mesh and the
// stencil meshes of a parent, the emitters of a template).
//
// An object stands in at most one list of each KeyedLists it has a link
// for. The key is only an address: it is never read through, so it may name
// an object that is already gone.
#pragma once

#include <cstdint>

#include "engine/core/address_table.h"

template <class T>
struct KeyedLink {
  std::uintptr_t key = 0;  // 0: in no list
  T* prev = nullptr;
  T* next = nullptr;
};

template <class T, KeyedLink<T> T::*Link>
class KeyedLists {
 public:
  // Enters the object under the key (null: under none), first leaving the
  // list it stood in.
  void Enter(const void* key, T* object) {
    Leave(object);
    const auto k = reinterpret_cast<std::uintptr_t>(key);
    if (k == 0) return;
    KeyedLink<T>& link = object->*Link;
    T*& head = heads_[k];
    link.key = k;
    link.prev = nullptr;
    link.next = head;
    if (head != nullptr) (head->*Link).prev = object;
    head = object;
  }

  void Leave(T* object) {
    KeyedLink<T>& link = object->*Link;
    if (link.key == 0) return;
    if (link.prev != nullptr) {
      (link.prev->*Link).next = link.next;
    } else if (link.next != nullptr) {
      *heads_.Find(link.key) = link.next;
    } else {
      heads_.Erase(link.key);
    }
    if (link.next != nullptr) (link.next->*Link).prev = link.prev;
    link = KeyedLink<T>();
  }

  // The key the object stands under (null for none).
  static const void* KeyOf(const T* object) { return reinterpret_cast<const void*>((object->*Link).key); }

  bool Has(const void* key) const { return heads_.Contains(reinterpret_cast<std::uintptr_t>(key)); }

  // Takes the objects out of the key's list one by one, the last entered
  // first, and calls f(object) on each once it is out. f may leave or destroy
  // objects still in the list, but must not enter any under this key.
  template <class F>
  void TakeAll(const void* key, F&& f) {
    const auto k = reinterpret_cast<std::uintptr_t>(key);
    while (T** head = heads_.Find(k)) {
      T* object = *head;
      Leave(object);
      f(object);
    }
  }

  std::size_t size() const { return heads_.size(); }

 private:
  AddressTable<T*> heads_;
};
