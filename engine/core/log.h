// The engine's log: every failure line the engine prints ("Error: ..." from
// the file, texture, DDS, shader and model readers) goes through LogError.
// By default the line goes to standard output, followed by a line end, and
// the stream is flushed; a program can hand the lines to its own log
// instead (the toolkit's debug log, say) by setting a hook.
#pragma once

#include <string>

// Writes one line (without its line end) through the hook, or to standard
// output when none is set.
void LogError(const std::string& line);

using LogHook = void (*)(const std::string& line);
// Sets the hook that takes every line from now on; null goes back to
// standard output. Answers the hook set before.
LogHook SetLogHook(LogHook hook);
