// Hooks for tests: input events fed into the same state the window system's
// callbacks feed, a fake millisecond clock, and a record of drawn text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace toolkit::testhooks {

// Input. These act whether or not polled input is enabled.
void InjectKey(int key, bool down);  // a press counts one hit
void InjectMouseButton(int button, bool down);
void InjectMousePosition(int x, int y);  // canvas pixels
void InjectMouseWheel(int notches);
void InjectCloseRequest();  // as a click on a window's close button
// Clears all input state (hits, held keys and buttons, speeds, the close
// request) and turns polled input off again.
void ResetInput();

// The clock. While a fake time is set, MilliSecs() returns it.
void SetFakeClock(uint32_t ms);
void AdvanceFakeClock(uint32_t ms);
void UseRealClock();

// Text drawing. While recording, every DrawText call is kept, drawn or not.
struct DrawnText {
  int x = 0, y = 0;
  std::string text;
};
void RecordText(bool on);
const std::vector<DrawnText>& RecordedText();
void ClearRecordedText();

// The font file DrawText uses; the font is loaded again at the next draw
// ("" goes back to the default).
void SetFontPath(const std::string& path);

}  // namespace toolkit::testhooks
