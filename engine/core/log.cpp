/*
 * Routes each log line through the hook when one is set, otherwise writes it to standard output
 * with a line end and flushes.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace {

LogHook g_hook = nullptr;

}  // namespace

void LogError(const std::string& line) {
  if (g_hook != nullptr) {
    g_hook(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LogHook SetLogHook(LogHook hook) {
  const LogHook before = g_hook;
  g_hook = hook;
  return before;
}
