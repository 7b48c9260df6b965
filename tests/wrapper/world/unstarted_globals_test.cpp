// The wrapper's globals before the engine is started: nothing in this
// program starts it, so every pointer global is still unbound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/runtime.h"
#include "wrapper/gl/hardware_info.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/world/overlay.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

std::vector<std::string> DumpGlobals(int debug_subs, int debug_level) {
  std::vector<std::string> lines;
  toolkit::SetDebugLogSink([&lines](const std::string& line) { lines.push_back(line); });
  TGlobal::DebugGlobals(debug_subs, debug_level);
  toolkit::SetDebugLogSink(nullptr);
  return lines;
}

TEST(UnstartedGlobals, TheDumpWritesNullForEveryPointerAndZeroForTheObjects) {
  ASSERT_EQ(TGlobal::width, nullptr);
  const std::vector<std::string> want = {
      " Global: ",          " width: Null",        " height: Null",      " Mode: Null",
      " depth: Null",       " rate: Null",         " vbo_enabled: Null", " vbo_min_tris: Null",
      " Shadows_enabled: Null", " fog_enabled: Null", " alpha_enable: Null", " blend_mode: Null",
      " fx1: Null",         " fx2: Null",          " ambient_red: Null", " ambient_green: Null",
      " ambient_blue: Null", " anim_speed: Null",  " root_ent: 0",       " camera_in_use: 0",
      " ambient_shader: 0", ""};
  EXPECT_EQ(DumpGlobals(0, 0), want);
  // Asking for the nested dumps changes nothing while the objects are Null;
  // a level of 3 indents every line by two levels.
  EXPECT_EQ(DumpGlobals(1, 0), want);
  const std::vector<std::string> indented = DumpGlobals(0, 3);
  ASSERT_EQ(indented.size(), want.size());
  EXPECT_EQ(indented[1], "     width: Null");
}

TEST(UnstartedGlobals, TheProcessGlobalsStartFromTheirStaticValues) {
  EXPECT_EQ(collision_pivots_wrapped, 0);
  EXPECT_EQ(gfx_context(), nullptr);
  EXPECT_EQ(loader_matrix(), nullptr);
  EXPECT_EQ(gl_version, 0.0f);
  EXPECT_EQ(texture_loader_mode, 1);
  EXPECT_EQ(mesh_loader_mode, 1);
  EXPECT_EQ(mesh_loader_flags, -1);
  EXPECT_EQ(loader_texture_flags, 9);
  EXPECT_EQ(cube_flip, 1);
  EXPECT_EQ(debug_text_color[0] + debug_text_color[1] + debug_text_color[2], 3 * 255);
  for (int i = 0; i < kCubeSlots; ++i) EXPECT_EQ(cube_frames[i] | cube_faces[i], 0) << i;
}

}  // namespace
