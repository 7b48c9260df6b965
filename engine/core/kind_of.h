// KindOf<T>(e): the entity as a T when its kind is T or derives from T,
// else null; the answer of dynamic_cast<T*>, asked for less often.
//
// The passes over a crowd ask this of thousands of entities of a handful
// of types, and a dynamic_cast searches the type's ancestry every time (a
// failing one all of it). An entity whose type is T itself is answered by
// comparing types; for any other type the dynamic_cast's answer for the
// last type asked about is remembered: whether a type derives from T never
// changes. One remembered type per T, shared by every caller.
#pragma once

#include <typeinfo>

template <class T, class E>
T* KindOf(E* e) {
  static const std::type_info* type = nullptr;
  static bool is = false;
  const std::type_info& t = typeid(*e);
  if (t == typeid(T)) return static_cast<T*>(e);
  if (&t != type) {
    is = dynamic_cast<T*>(e) != nullptr;
    type = &t;
  }
  return is ? static_cast<T*>(e) : nullptr;
}
