// Frame and logic-tick counters shown on the text panel.
#pragma once

#include <cstdint>

namespace demo {

// Counts calls of Update per interval: FPS is the count of the last interval
// (of 999 ms or more), averagefps the running mean over all intervals with a
// starting 30 kept in the sum.
class TFPS {
 public:
  int renders = 0;
  int FPS = 0;
  int interval = 0;
  int averagefps = 0;
  int framedrops = 0;
  int memory = 0;
  int oldlooptime = 0;
  int looptime = 0;
  float multi = 0.0f;
  int old = 0;
  int totalfps = 0;
  int Ticks = 0;

  void New();
  void Delete() {}
  void Update();
};

// Milliseconds from then to now on the 32-bit clock, right across its wrap.
inline int ElapsedMs(std::uint32_t now, std::uint32_t then) {
  return static_cast<int>(now - then);
}

}  // namespace demo
