// The toolkit runtime: start-up, the debug log hook, console lines, memory in
// use, numbers as text, degree-based maths and lower case.
#pragma once
#include <functional>
#include <string>

namespace toolkit {

// Start-up: makes the folder that holds the running program the working
// directory. Returns false (and leaves the directory alone) when that folder
// cannot be found or entered.
bool StartRuntime();
// The folder of the running program, without a trailing "/" ("" when unknown).
std::string AppDir();

// The debug log does nothing until an application installs a sink.
using DebugLogSink = std::function<void(const std::string&)>;
void SetDebugLogSink(DebugLogSink sink);
void DebugLog(const std::string& text);

// One line of text on standard output.
void Print(const std::string& text);

// Bytes of heap memory the process has in use.
long long MemoryInUse();

// Numbers as the runtime writes them: integers in decimal, floats as "%#.9g"
// in the C locale whatever the process locale is (115 -> "115.000000").
std::string IntToString(long long value);
std::string FloatToString(double value);

// Trigonometry in degrees.
double Sin(double degrees);
double Cos(double degrees);
double Tan(double degrees);
double ATan2(double y, double x);  // degrees
double ACos(double x);             // degrees

// ASCII letters to lower case; every other byte (UTF-8 included) unchanged.
std::string Lower(const std::string& text);

}  // namespace toolkit
