// Element lines of dumped engine arrays: " name[0] = a [1] = b ... ...".
//
// A dump shows the first few elements of an array that it reaches by
// address (a surface's vertex and index arrays, a key table's arrays). Only
// elements that the engine's storage holds now are shown: the caller passes
// the array's current address and length (from the engine's accessors); an
// array holding none gets no element line, and neither does a field that
// still holds an address the array has moved away from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "wrapper/binding/debug_dump.h"

namespace quarvel {

// The address line " name: address" (or ": Null"), then, when the field is
// bound to the array's current storage and that holds any, one line with its
// first min(shown, length) elements followed by " ...".
template <class T>
void DumpArrayHead(const DumpWriter& dump, const char* name, const T* p, const T* current,
                   int shown, std::int32_t length) {
  dump.Address(name, p);
  const int n = std::min<std::int32_t>(shown, length);
  if (p == nullptr || p != current || n <= 0) return;
  std::string line = std::string(" ") + name;
  for (int i = 0; i < n; ++i)
    line += (i == 0 ? "[" : " [") + toolkit::IntToString(i) + "] = " + ValueText(p[i]);
  dump.Line(line + " ...");
}

}  // namespace quarvel
