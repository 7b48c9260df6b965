// Member pointers bound by member number.
//
// A wrapper type lists its member-pointer fields once, with the flat
// accessor and the engine member number of each:
//
//   const MemberTable<TCamera, Camera> kCameraMembers = {
//       {&TCamera::vx, qvCameraIntPtr, qv::Camera::vx},
//       {&TCamera::cls_r, qvCameraFloatPtr, qv::Camera::cls_r},
//       {&TCamera::cls_color, qvCameraBytePtr, qv::Camera::cls_color},
//   };
//   const MemberTable<TEntity, Entity> kEntityText = {
//       {&TEntity::name, qvEntityString, qvEntitySetString, qv::Entity::name},
//   };
//
// Bind sets every field to the accessor's answer for (engine object, number)
// (0 where the accessor does not know the number, which leaves the field
// unbound); Clear sets every field to 0 once the engine object is gone.
//
// A table made with the engine class's place call (qvEntityMemberPlace ...)
// asks it once for every member: a member that lies at a fixed place inside
// the object is then bound by adding that place to the object's address,
// which is what its accessor would answer, without calling the accessor.
// Entity kinds are made by the thousand and each binds about a hundred
// fields, so the calls were a large part of making one.
// Fields may be std::int32_t*, std::uint32_t*, float*, std::uint8_t*,
// std::uint16_t* or, for text members, const char* with a reading and a
// writing accessor.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace quarvel {

template <class W, class E>
class MemberTable {
 public:
  template <class T>
  struct Slot {
    T* W::*field;
    T* (*accessor)(E*, int);
  };
  struct TextSlot {
    const char* W::*field;
    const char* (*get)(E*, int);
    void (*set)(E*, int, const char*);
  };

  class Entry {
   public:
    template <class T>
    Entry(T* W::*field, T* (*accessor)(E*, int), int number)
        : slot_(Slot<T>{field, accessor}), number_(number) {}
    Entry(const char* W::*field, const char* (*get)(E*, int), void (*set)(E*, int, const char*),
          int number)
        : slot_(TextSlot{field, get, set}), number_(number) {}

   private:
    friend class MemberTable;
    std::variant<Slot<std::int32_t>, Slot<std::uint32_t>, Slot<float>, Slot<std::uint8_t>,
                 Slot<std::uint16_t>, TextSlot>
        slot_;
    int number_;
    std::int32_t place_ = -1;  // the member's place inside the object, or -1
  };

  MemberTable(std::initializer_list<Entry> entries) : entries_(entries) {}
  MemberTable(std::int32_t (*place)(int), std::initializer_list<Entry> entries) : entries_(entries) {
    for (Entry& e : entries_)
      if (!std::holds_alternative<TextSlot>(e.slot_)) e.place_ = place(e.number_);
  }

  // Every field := the accessor's answer; every field 0 for a null object.
  void Bind(W& w, E* engine) const {
    if (engine == nullptr) return Clear(w);
    char* const bytes = reinterpret_cast<char*>(engine);
    for (const Entry& e : entries_)
      std::visit(
          [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, TextSlot>) {
              w.*s.field = s.get(engine, e.number_);
            } else {
              using T = std::remove_pointer_t<decltype(s.accessor(engine, 0))>;
              w.*s.field = e.place_ >= 0 ? reinterpret_cast<T*>(bytes + e.place_) : s.accessor(engine, e.number_);
            }
          },
          e.slot_);
  }

  void Clear(W& w) const {
    for (const Entry& e : entries_) std::visit([&](const auto& s) { w.*s.field = nullptr; }, e.slot_);
  }

  // The text member whose field holds `member`, or null.
  const TextSlot* FindText(const W& w, const char* member, int* number) const {
    if (member == nullptr) return nullptr;
    for (const Entry& e : entries_)
      if (const TextSlot* t = std::get_if<TextSlot>(&e.slot_))
        if (w.*t->field == member) {
          *number = e.number_;
          return t;
        }
    return nullptr;
  }

  // GetString of the wrapper contract: a copy of the engine string behind
  // the text member that `member` is; "" for anything else or no object.
  std::string GetString(const W& w, E* engine, const char* member) const {
    int number = 0;
    const TextSlot* t = FindText(w, member, &number);
    if (t == nullptr || engine == nullptr) return {};
    const char* chars = t->get(engine, number);
    return chars != nullptr ? std::string(chars) : std::string();
  }

  // SetString of the wrapper contract: the engine string takes a copy of the
  // text's bytes, and the field is fetched anew (the characters may have
  // moved). False when `member` is not a text member of the type.
  bool SetString(W& w, E* engine, const char* member, const std::string& text) const {
    int number = 0;
    const TextSlot* t = FindText(w, member, &number);
    if (t == nullptr || engine == nullptr) return false;
    t->set(engine, number, text.c_str());
    w.*t->field = t->get(engine, number);
    return true;
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace quarvel
