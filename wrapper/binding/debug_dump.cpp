/*
 * Writes the dump lines through toolkit::DebugLog and keeps a process-wide count of the wrappers
 * whose dump is in progress. Header enters the writer's subject once, the destructor removes it
 * when its count reaches zero, and Object skips the nested dump of any wrapper still counted. This
 * is what stops parent and child dumps from recursing forever.
 */
#include "wrapper/binding/debug_dump.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace quarvel {

namespace {
// The wrappers whose dump is running, with how many writers hold each.
std::unordered_map<const Wrapper*, int>& Running() {
  static auto* running = new std::unordered_map<const Wrapper*, int>();
  return *running;
}
}  // namespace

std::string AddressText(const void* address) {
  // The signed intptr_t prints high addresses as negative numbers, and null prints as 0.
  return toolkit::IntToString(static_cast<long long>(reinterpret_cast<std::intptr_t>(address)));
}

DumpWriter::DumpWriter(int debug_subs, int debug_level)
    : subs_(debug_subs != 0 ? debug_subs + 1 : 0), level_(debug_level != 0 ? debug_level + 1 : 0) {
  const int depth = std::max(debug_subs, debug_level);
  for (int i = 1; i < depth; ++i) prefix_ += "  ";
}

DumpWriter::~DumpWriter() {
  if (subject_ == nullptr) return;
  auto it = Running().find(subject_);
  // Only a writer that set a subject decrements its count. The entry goes at 0, so nested writers
  // for the same wrapper keep it counted.
  if (it != Running().end() && --it->second == 0) Running().erase(it);
}

void DumpWriter::Line(const std::string& text) const { toolkit::DebugLog(prefix_ + text); }

void DumpWriter::Header(const char* word, const Wrapper& w) {
  if (subject_ == nullptr) {
    subject_ = &w;
    ++Running()[subject_];
  }
  Line(word + AddressText(w.instance));
}

void DumpWriter::Text(const char* name, const char* member, const std::string& text) const {
  Line(std::string(" ") + name + ": " + (member != nullptr ? text : std::string("Null")));
}

void DumpWriter::Address(const char* name, const void* p) const {
  Line(std::string(" ") + name + ": " + (p != nullptr ? AddressText(p) : std::string("Null")));
}

void DumpWriter::Object(const char* name, Wrapper* w) const {
  Line(std::string(" ") + name + ": " + AddressText(InstanceOf(w)));
  // A wrapper already being dumped further up gets only its address line.
  if (subs_ != 0 && w != nullptr && Running().count(w) == 0) w->DebugFields(subs_, level_);
}

void DumpWriter::End() const { toolkit::DebugLog(""); }

}  // namespace quarvel
