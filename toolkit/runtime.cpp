/*
 * Implements the runtime from the system: the program's folder comes from /proc/self/exe, debug
 * text goes to one replaceable callback, console lines go to stdout, heap use comes from a
 * sanitizer's allocator when one is linked and from glibc's mallinfo2 otherwise, and floats are
 * formatted in the C locale. The log sink is one heap object that every log call reaches through
 * Sink().
 */
#include "toolkit/runtime.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <malloc.h>
#include <numbers>
#include <unistd.h>

#include <climits>
#include <vector>

// Present only when a sanitizer's allocator replaces malloc; glibc's figures are then empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace toolkit {

namespace {
DebugLogSink& Sink() {
  // Made on first use, so a log call from another static object's constructor still finds a sink
  // object.
  static DebugLogSink* sink = new DebugLogSink();  // never torn down by static destructors
  return *sink;
}

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
}  // namespace

std::string AppDir() {
  // readlink does not terminate the buffer, so one byte is kept spare and the returned length n is
  // used instead. Example: "/opt/app/bin/game" gives "/opt/app/bin", and "/game" gives "/".
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  std::string exe(buf.data(), static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

bool StartRuntime() {
  const std::string dir = AppDir();
  // The empty check keeps chdir from being tried on "" when the folder is unknown.
  return !dir.empty() && chdir(dir.c_str()) == 0;
}

void SetDebugLogSink(DebugLogSink sink) { Sink() = std::move(sink); }

void DebugLog(const std::string& text) {
  // An empty std::function tests false, so logging before a sink is installed does nothing.
  if (Sink()) Sink()(text);
}

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed after every line, so each line appears at once even when stdout is a pipe or a file.
  std::fflush(stdout);
}

long long MemoryInUse() {
  // A weak symbol: its address is null unless a sanitizer runtime defines it.
  if (__sanitizer_get_current_allocated_bytes)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
  const struct mallinfo2 info = mallinfo2();
  // Bytes handed out from the arena plus bytes in separately mapped large blocks.
  return static_cast<long long>(info.uordblks + info.hblkhd);
}

std::string IntToString(long long value) { return std::to_string(value); }

std::string FloatToString(double value) {
  // snprintf follows LC_NUMERIC; switch this thread to the C locale for the call.
  static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  locale_t old = uselocale(c_locale);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%#.9g", value);
  uselocale(old);
  return buf;
}

double Sin(double degrees) { return std::sin(degrees * kDegToRad); }
double Cos(double degrees) { return std::cos(degrees * kDegToRad); }
double Tan(double degrees) { return std::tan(degrees * kDegToRad); }
double ATan2(double y, double x) { return std::atan2(y, x) * kRadToDeg; }
double ACos(double x) { return std::acos(x) * kRadToDeg; }

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace toolkit
