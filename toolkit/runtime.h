// The toolkit runtime: the debug log hook and numbers as text.
#pragma once
#include <functional>
#include <string>

namespace toolkit {

// The debug log does nothing until an application installs a sink.
using DebugLogSink = std::function<void(const std::string&)>;
void SetDebugLogSink(DebugLogSink sink);
void DebugLog(const std::string& text);

// Numbers as the runtime writes them: integers in decimal, floats as "%#.9g"
// in the C locale whatever the process locale is (115 -> "115.000000").
std::string IntToString(long long value);
std::string FloatToString(double value);

}  // namespace toolkit
