// The real demo program under the test's X display, driven by xdotool
// through XTEST with its window focused: every switch shows on the panel
// and in the picture, the shading leaves no black holes, screenshots land
// where they should, a tap of Escape ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <stb_image.h>

#include "tests/support/black_holes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  float At(int x, int y, int c) const {
    return rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
  }
};

std::string Sh(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool ReadShot(const fs::path& path, Shot& shot) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 3);
  if (data == nullptr) return false;
  shot.rgb.assign(data, data + static_cast<size_t>(shot.width) * shot.height * 3);
  stbi_image_free(data);
  return true;
}

// The black-hole measure of the 3D picture under the text panel (the panel's
// letters enclose dark pixels of their own).
blackholes::Count HolesBelowPanel(const Shot& shot) {
  return blackholes::Measure(shot.rgb.data(), shot.width, shot.height, 0, 230, shot.width,
                             shot.height);
}

// Mean absolute difference per channel over a rectangle.
double Difference(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
  double sum = 0.0;
  long long n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      for (int c = 0; c < 3; ++c) sum += std::fabs(a.At(x, y, c) - b.At(x, y, c));
      n += 3;
    }
  }
  return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

class DemoEndToEndTest : public ::testing::Test {
 protected:
  const fs::path dir = LB_PROGRAM_DIR;
  pid_t pid = -1;
  std::string window;

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  bool Start() {
    for (const char* name : {"FOV115.png", "FOV90.png"}) fs::remove(dir / name);
    const std::string program = (dir / "lumenbench").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    window = Sh("timeout 300 xdotool search --sync --onlyvisible --name '^Lumenbench' | head -1");
    if (window.empty()) return false;
    Sh("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool mousemove --window " +
        window + " 960 540");
    return true;
  }

  // The window gets the focus back before every key: keys go through XTEST to
  // whatever window has it.
  void Focus() { Sh("xdotool windowfocus --sync " + window + " 2>/dev/null"); }
  void Key(const std::string& key) {
    Focus();
    Sh("xdotool key --delay 30 " + key);
  }

  // Asks for a screenshot and waits for the file to be renewed.
  Shot Capture(const std::string& name = "FOV115.png") {
    const fs::path path = dir / name;
    fs::remove(path);
    Key("BackSpace");
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    Shot shot;
    while (Clock::now() < deadline) {
      if (fs::exists(path) && ReadShot(path, shot)) return shot;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no screenshot " << name;
    return shot;
  }
};

TEST_F(DemoEndToEndTest, DrivenThroughTheKeyboardAndMouse) {
  ASSERT_FALSE(Sh("command -v xdotool").empty()) << "xdotool is needed (scripts/setup.sh)";
  ASSERT_TRUE(Start()) << "the demo's window did not appear";

  Shot first = Capture();
  ASSERT_EQ(first.width, 1920);
  ASSERT_EQ(first.height, 1080);
  // Lit and far from uniform.
  double mean = 0.0, square = 0.0;
  const size_t n = first.rgb.size();
  for (unsigned char v : first.rgb) {
    mean += v;
    square += static_cast<double>(v) * v;
  }
  mean /= static_cast<double>(n);
  const double deviation = std::sqrt(square / static_cast<double>(n) - mean * mean);
  EXPECT_GT(mean, 3.0);
  EXPECT_GT(deviation, 8.0);
  // The panel's text is drawn top left: bright pixels in its first line.
  int bright = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 300; ++x) bright += first.At(x, y, 0) > 200 && first.At(x, y, 1) > 200;
  }
  EXPECT_GT(bright, 50);

  // The start view's shading, torch off and on, leaves at most a few dark
  // pixels among bright ones (the textures' own detail); a NaN or negative
  // colour in the shading shows as many such black holes.
  Focus();
  Sh("xdotool click 1");
  Shot lit = Capture();
  EXPECT_GT(Difference(first, lit, 0, 75, 400, 89), 1.0) << "the torch did not come on";
  for (const Shot* shot : {&first, &lit}) {
    const blackholes::Count holes = HolesBelowPanel(*shot);
    EXPECT_GT(holes.bright, 10000) << (shot == &lit ? "torch on" : "torch off");
    EXPECT_LE(holes.Share(), 0.05)
        << (shot == &lit ? "torch on: " : "torch off: ") << blackholes::Describe(holes);
  }
  Focus();
  Sh("xdotool click 1");  // the torch off again

  // Untouched frames differ by what the moving lights do between two shots.
  // The time between shots varies with the machine's load, so the calmer of
  // two such intervals is the yardstick.
  Shot second = Capture();
  Shot third = Capture();
  const double noise = std::min(Difference(first, second, 0, 230, 1920, 1080),
                                Difference(second, third, 0, 230, 1920, 1080));

  // Each switch changes its own panel line and, but for the texture keys 2-7
  // and TAB, the picture far more than two untouched frames differ.
  // In this dark level the fog and the shading model (F3) change too little
  // to tell from the moving lights (only their panel lines are checked; the
  // shader test shows both change the picture), and the albedo map little.
  struct Action {
    const char* keys;
    int line_y;    // the panel line it changes, -1 for none
    double times;  // how many times the untouched difference the picture changes, 0 unchecked
  };
  const Action actions[] = {
      {"F1", 0, 2.0},  {"F1", 0, 2.0},    {"F2", 15, 0},   {"F3", 30, 0},
      {"F4", 45, 1.3}, {"space", -1, 2.0}, {"space", -1, 2.0}, {"1", 100, 1.05},
      {"2", 115, 0},   {"3", 130, 0},     {"4", 145, 0},     {"5", 160, 0},
      {"6", 175, 0},   {"7", 190, 0},     {"Tab", -1, 0},
  };
  Shot before = third;
  for (const Action& a : actions) {
    Key(a.keys);
    Shot after = Capture();
    if (a.line_y >= 0) {
      EXPECT_GT(Difference(before, after, 0, a.line_y, 400, a.line_y + 14), 1.0)
          << a.keys << ": its panel line did not change";
    }
    if (a.times > 0) {
      EXPECT_GT(Difference(before, after, 0, 230, 1920, 1080), a.times * noise)
          << a.keys << ": the picture did not change";
    }
    before = after;
  }

  // A mouse button toggles the torch line.
  Focus();
  Sh("xdotool click 1");
  Shot torch = Capture();
  EXPECT_GT(Difference(before, torch, 0, 75, 400, 89), 1.0) << "torch line";
  before = torch;

  // Walking forward and looking around move the picture.
  Focus();
  Sh("xdotool keydown w; sleep 1.5; xdotool keyup w");
  Shot walked = Capture();
  EXPECT_GT(Difference(before, walked, 0, 230, 1920, 1080), 1.5 * noise) << "walking";
  Sh("xdotool mousemove --window " + window + " 1400 540");
  Shot looked = Capture();
  EXPECT_GT(Difference(walked, looked, 0, 230, 1920, 1080), 1.5 * noise) << "mouse look";

  // F5: the field of view is 90 now, and so is the screenshot's name.
  Key("F5");
  Shot narrow = Capture("FOV90.png");
  EXPECT_EQ(narrow.width, 1920);
  EXPECT_GT(Difference(looked, narrow, 0, 60, 400, 74), 1.0) << "FOV line";

  // A tap of Escape, shorter than a frame, ends the program with status 0.
  Key("Escape");
  int status = -1;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the demo did not end on a tap of Escape";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  pid = -1;
}

}  // namespace
