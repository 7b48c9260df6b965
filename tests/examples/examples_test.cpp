// The example programs run as a user runs them, each for a few frames under
// the test's X display, and the pictures they write show what they are
// about: the cube lit and textured under its line of text, the character
// filling the middle of the view, the sphere come to rest on the terrain
// where the pointer picked it, on ground lit in its texture's colour, and
// the README's smallest program's lit cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image.h>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * width + x) * 3];
  }
};

// A rectangle of pixels, inclusive; empty while x0 > x1.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool Empty() const { return x0 > x1; }
  void Add(int x, int y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
};

// Runs the example with the arguments and reads the PNG it was told to write.
Picture RunExample(const std::string& example, const std::vector<std::string>& arguments,
            const fs::path& picture) {
  std::string command = std::string(LB_EXAMPLES_DIR) + "/" + example;
  for (const std::string& a : arguments) command += " '" + a + "'";
  fs::remove(picture);
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(picture.c_str(), &p.width, &p.height, &channels, 3);
  EXPECT_NE(data, nullptr) << picture << " was not written";
  if (data != nullptr) {
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
  }
  return p;
}

bool Near(const unsigned char* c, int r, int g, int b, int tolerance) {
  return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance &&
         std::abs(c[2] - b) <= tolerance;
}

class ExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testfs::FreshScratchDir("lb_examples_", true); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ExamplesTest, CubeIsLitTexturedAndUnderItsText) {
  const fs::path png = dir_ / "cube.png";
  const Picture p = RunExample("cube_example", {png.string(), "20"}, png);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  // The cube's pixels (not the clear colour 20, 24, 48) around the middle:
  // white squares and orange ones, and lit faces brighter than the ambient
  // light alone could make them.
  int cube = 0, white = 0, orange = 0, brightest = 0;
  for (int y = 140; y < 340; ++y) {
    for (int x = 220; x < 420; ++x) {
      const unsigned char* c = p.At(x, y);
      if (Near(c, 20, 24, 48, 6)) continue;
      ++cube;
      brightest = std::max(brightest, static_cast<int>(c[0]));
      if (c[2] > 0.7 * c[0] && c[0] > 90) ++white;
      if (c[2] < 0.25 * c[0] && c[1] > 0.3 * c[0] && c[1] < 0.8 * c[0] && c[0] > 90) ++orange;
    }
  }
  EXPECT_GT(cube, 200 * 200 / 4);
  EXPECT_GT(white, cube / 10);
  EXPECT_GT(orange, cube / 10);
  EXPECT_GT(brightest, 170);
  // The text: near-white pixels in the line at the top left, none in a strip
  // of the same height lower down the left edge.
  int text = 0, elsewhere = 0;
  for (int y = 8; y < 26; ++y) {
    for (int x = 8; x < 260; ++x) {
      if (Near(p.At(x, y), 255, 255, 255, 40)) ++text;
      if (Near(p.At(x, y + 420), 255, 255, 255, 40)) ++elsewhere;
    }
  }
  EXPECT_GT(text, 100);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(ExamplesTest, CharacterFillsTheMiddleOfTheViewSkinnedAndMoving) {
  const std::string model =
      "/usr/share/games/minetest/games/minetest_game/mods/player_api/models/character.b3d";
  if (!fs::exists(model)) GTEST_SKIP() << "minetest-data is not installed";
  const fs::path standing = dir_ / "standing.png", later = dir_ / "later.png";
  const Picture p = RunExample("character_example", {model, standing.string(), "30"}, standing);
  const Picture q = RunExample("character_example", {model, later.string(), "200"}, later);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  ASSERT_EQ(q.width, 640);
  // The model's pixels (not the clear colour 40, 60, 90): over the middle,
  // most of the height, and clear of the picture's edges.
  Box box;
  int skin = 0, shirt = 0, trousers = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.At(x, y);
      if (Near(c, 40, 60, 90, 6)) continue;
      box.Add(x, y);
      skin += c[0] > 150 && c[0] > c[1] && c[1] > c[2];
      shirt += c[1] > c[0] + 40 && c[1] > c[2] + 40;
      trousers += c[2] > c[0] + 40 && c[2] > c[1] + 20;
    }
  }
  ASSERT_FALSE(box.Empty());
  EXPECT_FALSE(Near(p.At(320, 240), 40, 60, 90, 6));
  EXPECT_GT(box.y1 - box.y0, 480 * 6 / 10);
  EXPECT_GT(box.x0, 0);
  EXPECT_LT(box.x1, 639);
  EXPECT_GT(box.y0, 0);
  EXPECT_LT(box.y1, 479);
  EXPECT_NEAR((box.x0 + box.x1) / 2, 320, 40);
  EXPECT_NEAR((box.y0 + box.y1) / 2, 240, 60);
  // Its skin is on it: face and arms, shirt and trousers in their colours.
  EXPECT_GT(skin, 1000);
  EXPECT_GT(shirt, 1000);
  EXPECT_GT(trousers, 1000);
  // And it moves: 170 frames later the pose differs.
  int changed = 0;
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x)
      changed += !Near(p.At(x, y), q.At(x, y)[0], q.At(x, y)[1], q.At(x, y)[2], 30);
  EXPECT_GT(changed, 500);
}

// The red of the sphere: red well above green and blue.
Box SphereBox(const Picture& p) {
  Box box;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y)[0] > 80 && p.At(x, y)[0] > 2 * p.At(x, y)[1] && p.At(x, y)[0] > 2 * p.At(x, y)[2])
        box.Add(x, y);
  return box;
}

TEST_F(ExamplesTest, SphereRestsOnTheTerrainWhereThePointerPicked) {
  const fs::path early = dir_ / "early.png", late = dir_ / "late.png";
  const Picture a = RunExample("terrain_example", {early.string(), "90"}, early);
  const Picture b = RunExample("terrain_example", {late.string(), "150"}, late);
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);
  const Box at_90 = SphereBox(a), at_150 = SphereBox(b);
  ASSERT_FALSE(at_90.Empty());
  // Dropped above the terrain under the middle of the window, it covers the
  // middle; round, so nothing of it sank into the ground.
  EXPECT_LE(at_90.x0, 320);
  EXPECT_GE(at_90.x1, 320);
  EXPECT_LE(at_90.y0, 240);
  EXPECT_GE(at_90.y1, 240);
  const int w = at_90.x1 - at_90.x0 + 1, h = at_90.y1 - at_90.y0 + 1;
  EXPECT_GT(w, 20);
  EXPECT_NEAR(h, w, w / 5);
  // At rest: sixty frames later it has not moved.
  EXPECT_NEAR(at_150.x0, at_90.x0, 1);
  EXPECT_NEAR(at_150.y0, at_90.y0, 1);
  EXPECT_NEAR(at_150.y1, at_90.y1, 1);
  // The ground shows just below it (green), and the sky far above it.
  const unsigned char* below = a.At((at_90.x0 + at_90.x1) / 2, std::min(at_90.y1 + 3, 479));
  EXPECT_GT(below[1], below[0]);
  EXPECT_GT(below[1], below[2]);
  // The near ground, lit by a light from above, in about the texture's own
  // colour (70, 170, 60): the median of the bottom rows' pixels, most of
  // them grass between the darker lines. Without normals for the hills the
  // ground would show the ambient light alone, about half that.
  std::vector<int> red, green, blue;
  for (int y = 400; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      red.push_back(a.At(x, y)[0]), green.push_back(a.At(x, y)[1]), blue.push_back(a.At(x, y)[2]);
  const auto median = [](std::vector<int>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const int mr = median(red), mg = median(green), mb = median(blue);
  EXPECT_NEAR(mg, 170, 30) << mr << " " << mg << " " << mb;
  EXPECT_NEAR(mr, 70, 20) << mr << " " << mg << " " << mb;
  EXPECT_NEAR(mb, 60, 20) << mr << " " << mg << " " << mb;
}

// The README's smallest program is this example, word for word; its picture
// shows a cube lit from one side: three faces in three clearly different
// shades, the brightest near white, none of them the flat white of a cube
// lit head-on along the view.
TEST_F(ExamplesTest, ReadmeProgramShowsALitCube) {
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string readme = read(std::string(LB_SOURCE_DIR) + "/README.md");
  const std::size_t open = readme.find("```cpp\n");
  ASSERT_NE(open, std::string::npos);
  const std::size_t start = open + 7, end = readme.find("```", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(start, end - start),
            read(std::string(LB_SOURCE_DIR) + "/examples/smallest.cpp"));

  // It writes shot.png into the folder it runs in.
  const std::string command =
      "cd '" + dir_.string() + "' && " + std::string(LB_EXAMPLES_DIR) + "/smallest_example";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const fs::path png = dir_ / "shot.png";
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &p.width, &p.height, &channels, 3);
  ASSERT_NE(data, nullptr) << png << " was not written";
  p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
  stbi_image_free(data);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);

  // The cube's pixels (not the black clear colour), by grey level in bands
  // of 16: the faces are the bands that hold a sizeable share of them.
  Box box;
  int cube = 0;
  std::vector<int> bands(16, 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.At(x, y);
      if (c[0] + c[1] + c[2] < 30) continue;
      EXPECT_NEAR(c[0], c[2], 8) << x << "," << y;  // a white cube under white light: grey
      box.Add(x, y);
      ++cube;
      ++bands[c[1] / 16];
    }
  ASSERT_GT(cube, 100 * 100);
  EXPECT_NEAR((box.x0 + box.x1) / 2, 320, 40);
  EXPECT_NEAR((box.y0 + box.y1) / 2, 240, 60);
  std::vector<int> faces;
  for (int band = 0; band < 16; ++band)
    if (bands[band] > cube / 10) faces.push_back(band);
  ASSERT_GE(faces.size(), 2u);
  EXPECT_GE(faces.back() - faces.front(), 5) << "the faces differ by too little";
  EXPECT_GE(faces.back(), 12) << "no face is brightly lit";
  EXPECT_LT(bands[15], cube * 9 / 10) << "a flat white square";
}

}  // namespace
