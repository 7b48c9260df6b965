// String helpers over byte strings.
#include "engine/core/string_helpers.h"

std::string Left(const std::string& s, int n) {
  if (n <= 0) return "";
  return s.substr(0, static_cast<size_t>(n));
}

std::string Right(const std::string& s, int n) {
  if (n <= 0 || static_cast<size_t>(n) > s.size()) return "";
  return s.substr(s.size() - static_cast<size_t>(n));
}

std::string Mid(const std::string& s, int pos, int n) {
  if (pos <= 0) return n > 0 ? Left(s, n) : s;
  const size_t start = static_cast<size_t>(pos) - 1;
  if (start >= s.size()) return "";  // at or past the end
  const size_t left = s.size() - start;
  const size_t count = (n <= 0 || static_cast<size_t>(n) > left) ? left : static_cast<size_t>(n);
  return s.substr(start, count);
}

int Instr(const std::string& s, const std::string& find, int start) {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) > s.size()) return 0;
  const size_t at = s.find(find, static_cast<size_t>(start));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Replace(std::string& s, const std::string& find, const std::string& repl) {
  if (find.empty()) return s;
  if (repl.find(find) != std::string::npos) {
    // Repeating until no match is left would never end: replace every
    // occurrence once, left to right.
    std::string out;
    size_t from = 0;
    for (size_t at; (at = s.find(find, from)) != std::string::npos; from = at + find.size()) {
      out.append(s, from, at - from);
      out += repl;
    }
    out.append(s, from, std::string::npos);
    s = out;
    return s;
  }
  // Each pass replaces the first occurrence in the whole string. No occurrence
  // begins before the one just replaced, so a new one can begin at most
  // find.size() - 1 characters before it, where the replacement can complete
  // it; searching from there finds exactly the first occurrence.
  size_t from = 0;
  for (size_t at; (at = s.find(find, from)) != std::string::npos;) {
    s.replace(at, find.size(), repl);
    from = at >= find.size() - 1 ? at - (find.size() - 1) : 0;
  }
  return s;
}

std::string Trim(std::string& s) {
  const char* blanks = " \t";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) {
    s.clear();
  } else {
    const size_t last = s.find_last_not_of(blanks);
    s = s.substr(first, last - first + 1);
  }
  return s;
}

std::string Chr(int code) { return std::string(1, static_cast<char>(code & 0xff)); }

int Asc(const std::string& s) {
  if (s.empty()) return 0;
  return static_cast<signed char>(s[0]);
}

int Len(const std::string& s) { return static_cast<int>(s.size()); }

std::string Split(std::string& s, const std::string& delim, int n) {
  if (n < 1) return "";
  if (s.compare(0, delim.size(), delim) != 0) s = delim + s;
  if (s.size() < delim.size() || s.compare(s.size() - delim.size(), delim.size(), delim) != 0)
    s += delim;

  int cur = Instr(s, delim, 0);  // 1 after the wrapping above
  const int dlen = static_cast<int>(delim.size());
  for (int i = 1;; ++i) {
    const int next = Instr(s, delim, cur);  // from one character after cur
    if (next == 0) return "";
    if (i == n) {
      const int begin = cur - 1 + dlen;  // index after the current delimiter
      const int count = next - 1 - begin;
      return count > 0 ? s.substr(static_cast<size_t>(begin), static_cast<size_t>(count)) : "";
    }
    cur = next;
  }
}
