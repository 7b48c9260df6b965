/*
 * Each Update counts one call and times it against the previous call. Once the interval New set
 * has passed since the last report, the count becomes FPS and is added into the running average,
 * and the memory in use is sampled and capped at INT_MAX.
 */
#include "demo/fps.h"

#include <climits>

#include "demo/demo.h"
#include "toolkit/runtime.h"
#include "toolkit/timer.h"

namespace demo {

void TFPS::New() {
  renders = ticker != nullptr ? static_cast<int>(ticker->Ticks()) : 0;
  FPS = 999;
  interval = 999;
  averagefps = 60;
  framedrops = 0;
  memory = 0;
  oldlooptime = 0;
  looptime = 0;
  multi = 0.0f;
  old = static_cast<int>(toolkit::MilliSecs());
  totalfps = 30;
  Ticks = 0;
}

void TFPS::Update() {
  const std::uint32_t now = toolkit::MilliSecs();
  renders += 1;
  looptime = ElapsedMs(now, static_cast<std::uint32_t>(oldlooptime));
  oldlooptime = static_cast<int>(now);
  // A counter that New has not set up has no interval and counts only.
  if (interval > 0 && ElapsedMs(now, static_cast<std::uint32_t>(old)) >= interval) {
    old = static_cast<int>(now);
    // With the interval of 999 ms, 1000 / 999 is 1, so FPS equals the calls counted in that
    // interval.
    FPS = renders * (1000 / interval);
    renders = 0;
    totalfps += FPS;
    Ticks += 1;
    averagefps = totalfps / Ticks;
    const long long in_use = toolkit::MemoryInUse();
    memory = in_use > INT_MAX ? INT_MAX : static_cast<int>(in_use);
  }
}

}  // namespace demo
