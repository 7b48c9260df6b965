/*
 * Supplies the millisecond clock behind MilliSecs and Timer. The clock is the monotonic clock cut
 * to 32 bits, or a fake value set by the test hooks. A Timer counts ticks at hz per second from
 * the moment it was made, adding the gap since its previous Ticks call each time.
 */
#include "toolkit/timer.h"

#include <cmath>
#include <ctime>

#include "toolkit/testing.h"

namespace toolkit {

namespace {
bool g_fake = false;
uint32_t g_fake_ms = 0;
}  // namespace

uint32_t MilliSecs() {
  if (g_fake) return g_fake_ms;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Cut to 32 bits, so the value wraps about every 49.7 days.
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

Timer::Timer(double hz) : hz_(hz), last_ms_(MilliSecs()) {}

long long Timer::Ticks() {
  const uint32_t now = MilliSecs();
  // The subtraction is done in uint32_t, so a wrap between calls still gives the right gap: last
  // 4294967290 and now 6 give 12.
  elapsed_ms_ += static_cast<uint32_t>(now - last_ms_);
  last_ms_ = now;
  // For a whole rate, 1500 ms at 60 Hz gives 1500 * 60 / 1000 = 90 ticks with no rounding error.
  if (hz_ == std::floor(hz_) && hz_ < 1e6)  // whole rates in exact integer arithmetic
    return static_cast<long long>(elapsed_ms_ * static_cast<uint64_t>(hz_) / 1000u);
  return static_cast<long long>(std::floor(static_cast<double>(elapsed_ms_) * hz_ / 1000.0));
}

TimerPtr CreateTimer(double hz) {
  // Written as !(hz > 0), so NaN is refused along with zero and negative rates.
  if (!(hz > 0)) return nullptr;
  return std::make_shared<Timer>(hz);
}

namespace testhooks {
void SetFakeClock(uint32_t ms) {
  g_fake = true;
  g_fake_ms = ms;
}
void AdvanceFakeClock(uint32_t ms) {
  // Advancing also turns fake time on, counting from the last fake value.
  g_fake = true;
  g_fake_ms += ms;
}
void UseRealClock() { g_fake = false; }
}  // namespace testhooks

}  // namespace toolkit
