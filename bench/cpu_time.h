// CPU time for benchmarks that compare two ways in one run on a machine
// shared with other work: the wall clock also counts the time spent waiting
// for a processor, CPU time does not.
#pragma once

#include <ctime>

namespace benchtime {

inline double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The whole process's (the GL rasterizer's threads included).
inline double ProcessSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
// The calling thread's alone.
inline double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

// The process CPU time that f takes.
template <class F>
double CpuSeconds(F&& f) {
  const double t0 = ProcessSeconds();
  f();
  return ProcessSeconds() - t0;
}

}  // namespace benchtime
