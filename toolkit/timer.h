// Time: the millisecond clock and periodic timers.
#pragma once
#include <cstdint>
#include <memory>

namespace toolkit {

// The monotonic clock in milliseconds as a 32-bit count that wraps after
// about 49.7 days. Take differences in uint32_t (now - then): they stay right
// across the wrap.
uint32_t MilliSecs();

// A periodic timer: its tick count is the number of whole periods of 1/hz
// seconds since it was made. It reads the clock when asked, so it counts
// right across the clock's wrap as long as it is asked at least once every
// 49 days.
class Timer {
 public:
  explicit Timer(double hz);
  double Hz() const { return hz_; }
  long long Ticks();

 private:
  double hz_;
  uint32_t last_ms_;
  uint64_t elapsed_ms_ = 0;
};
using TimerPtr = std::shared_ptr<Timer>;

// Null when hz is not above 0.
TimerPtr CreateTimer(double hz);

}  // namespace toolkit
