#include "toolkit/runtime.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace toolkit {

namespace {
DebugLogSink& Sink() {
  static DebugLogSink* sink = new DebugLogSink();  // never torn down by static destructors
  return *sink;
}
}  // namespace

void SetDebugLogSink(DebugLogSink sink) { Sink() = std::move(sink); }

void DebugLog(const std::string& text) {
  if (Sink()) Sink()(text);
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

}  // namespace toolkit
