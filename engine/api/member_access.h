// Helpers for the accessor tables expanded from the member catalogues.
#pragma once

#include <type_traits>

namespace binding {

// What an accessor answers for a member: the address of a plain value or an
// embedded object, the first element of an array or a growable array (its
// storage), or the pointer a pointer member holds (or a slot that reads as
// one: a ShaderSlot).
template <class M>
auto Address(M& member) {
  if constexpr (std::is_array_v<M>)
    return Address(member[0]);
  else if constexpr (std::is_pointer_v<M>)
    return member;
  else if constexpr (requires { member.get(); })
    return member.get();
  else if constexpr (requires { member.data(); })
    return member.data();
  else
    return &member;
}

// One switch key for a (class, member) pair of the statics: -1, which no
// case label takes, for numbers outside 0-255.
constexpr int StaticKey(int class_no, int member_no) {
  return static_cast<unsigned>(class_no) < 256u && static_cast<unsigned>(member_no) < 256u
             ? class_no * 256 + member_no
             : -1;
}

}  // namespace binding
