// The debug dump of wrappers (DebugFields): one debug-log line per call.
//
// DumpWriter dump(debug_subs, debug_level) works out the indentation (the
// larger argument minus one, times two blanks) and the values passed on to
// nested dumps (each argument that is not 0, plus one). Then, in the type's
// dump order:
//   dump.Header(" Camera instance: ", *this);
//   dump.Int("vx", vx);  dump.Float("zoom", zoom);  dump.Text("name", name, GetString(name));
//   dump.Address("mod_mat", mod_mat);  dump.IndexedLines("Viewport", Viewport, 4);
//   dump.Object("brush", brush.get());  dump.Objects("child_list", child_list);
//   dump.End();
//   if (dump.ContinueToBase()) TEntity::DebugFields(dump.subs(), dump.level());
// A member pointer that is not bound prints " name: Null".
//
// An object whose dump is already running further up (an entity's parent,
// whose child list holds the entity) gets its object line but no second
// nested dump, so dumps with both arguments set end.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/runtime.h"
#include "wrapper/binding/object.h"

namespace quarvel {

// An address as text: the full value in signed decimal (0 for null), the
// form of dumps and of StringPtr.
std::string AddressText(const void* address);

// Values as the dumps write them.
inline std::string ValueText(std::int32_t v) { return toolkit::IntToString(v); }
inline std::string ValueText(std::uint32_t v) { return toolkit::IntToString(v); }
inline std::string ValueText(std::uint16_t v) { return toolkit::IntToString(v); }
inline std::string ValueText(std::uint8_t v) { return toolkit::IntToString(v); }
inline std::string ValueText(float v) { return toolkit::FloatToString(v); }

class DumpWriter {
 public:
  DumpWriter(int debug_subs, int debug_level);
  ~DumpWriter();
  DumpWriter(const DumpWriter&) = delete;
  DumpWriter& operator=(const DumpWriter&) = delete;

  // The arguments for nested dumps and for the base type's continuation.
  int subs() const { return subs_; }
  int level() const { return level_; }
  // Whether a derived type goes on with its base type's dump.
  bool ContinueToBase() const { return level_ != 0; }
  const std::string& prefix() const { return prefix_; }

  // prefix + text, as one line.
  void Line(const std::string& text) const;
  // prefix + word + the address of the wrapper's instance; the wrapper's
  // dump counts as running until this writer goes.
  void Header(const char* word, const Wrapper& w);

  // " name: value", or " name: Null" when the pointer is not bound.
  template <class T>
  void Value(const char* name, const T* p) const {
    Line(std::string(" ") + name + ": " + (p != nullptr ? ValueText(*p) : std::string("Null")));
  }
  void Int(const char* name, const std::int32_t* p) const { Value(name, p); }
  void Byte(const char* name, const std::uint8_t* p) const { Value(name, p); }
  void Float(const char* name, const float* p) const { Value(name, p); }
  // A text member: its text (from GetString), or Null when not bound.
  void Text(const char* name, const char* member, const std::string& text) const;
  // " name: " + the address of an array, or Null when not bound.
  void Address(const char* name, const void* p) const;
  // One line " name[0] = a [1] = b ..." with the first `count` elements
  // (nothing when p is null).
  template <class T>
  void Elements(const char* name, const T* p, int count) const {
    if (p == nullptr || count <= 0) return;
    std::string line = std::string(" ") + name;
    for (int i = 0; i < count; ++i)
      line += (i == 0 ? "[" : " [") + toolkit::IntToString(i) + "] = " + ValueText(p[i]);
    Line(line);
  }
  // One line " name[i] = v" per element (nothing when p is null).
  template <class T>
  void IndexedLines(const char* name, const T* p, int count) const {
    if (p == nullptr) return;
    for (int i = 0; i < count; ++i)
      Line(std::string(" ") + name + "[" + toolkit::IntToString(i) + "] = " + ValueText(p[i]));
  }
  // " name: " + the address of the field's object (0 for Null), then, when
  // subs() is not 0, the object's own dump with the passed-on arguments.
  void Object(const char* name, Wrapper* w) const;
  // One Object line per wrapper of a list, in order.
  template <class List>
  void Objects(const char* name, const List& list) const {
    for (const auto& w : list.Snapshot()) Object(name, w.get());
  }
  // The empty line that ends the type's own part.
  void End() const;

 private:
  std::string prefix_;
  int subs_;
  int level_;
  const Wrapper* subject_ = nullptr;
};

}  // namespace quarvel
