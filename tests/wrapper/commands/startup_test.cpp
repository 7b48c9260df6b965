// Starting the engine through the wrapper: the flag and depth rules, the GL
// version number, the hardware report, and the GL start state on the
// toolkit's hidden canvas.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/toolkit_canvas.h"
#include "toolkit/image_io.h"
#include "toolkit/pixmap.h"
#include "toolkit/graphics.h"
#include "toolkit/runtime.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/gl/hardware_info.h"
#include "wrapper/material/dds_module.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/startup.h"
#include "wrapper/commands.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

// Collects the debug log while it lives.
class LogRecord {
 public:
  // Installs a sink that appends every debug line to `lines`. The lambda captures `this`, so the
  // record must stay alive while its sink is installed. A second record replaces the first one's
  // sink, and the destructor of either clears the sink to nullptr.
  LogRecord() {
    toolkit::SetDebugLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~LogRecord() { toolkit::SetDebugLogSink(nullptr); }
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// ---- Rules without GL ---------------------------------------------------------------

TEST(StartRules, BufferFlagShorthands) {
  // Each row pairs the flag value handed to StartFlags with the value it must return: -1 expands
  // to 62 and -2 to 30, while 6 and 0 pass through unchanged.
  struct Row {
    int given, used;
  };
  for (const Row& r : {Row{-1, 62}, Row{-2, 30}, Row{6, 6}, Row{0, 0}})
    EXPECT_EQ(StartFlags(r.given), r.used) << r.given;
}

// Read from the rows, StartDepth gives 0 for mode 2 and for mode -1 whatever depth is asked. In
// modes 0 and 1 a depth of 0 takes the desktop depth passed last (24 here), and a nonzero depth is
// kept as given.
TEST(StartRules, DepthRule) {
  struct Row {
    int depth, mode, used;
  };
  // The desktop depth here is 24.
  for (const Row& r : {Row{0, 0, 24}, Row{0, 1, 24}, Row{16, 1, 16}, Row{32, 0, 32},
                       Row{32, 2, 0}, Row{0, 2, 0}, Row{16, -1, 0}})
    EXPECT_EQ(StartDepth(r.depth, r.mode, 24), r.used) << r.depth << " " << r.mode;
}

// Only a number at the start of the text counts, after leading blanks: "3.3.0 NVIDIA" stops at the
// second dot and gives 3.3. "OpenGL ES 3.2" starts with a word and gives 0, as do the empty string
// and null.
TEST(StartRules, GLVersionIsTheLeadingNumberInAnyLocale) {
  struct Row {
    const char* text;
    float version;
  };
  const Row rows[] = {{"3.3.0 NVIDIA 535.54", 3.3f},
                      {"4.6.0 Compatibility", 4.6f},
                      {"4.5 (Compatibility Profile) Mesa 22.3.6", 4.5f},
                      {"2.1.2", 2.1f},
                      {"  1.5", 1.5f},
                      {"OpenGL ES 3.2", 0.0f},
                      {"", 0.0f},
                      {nullptr, 0.0f}};
  // Null text is streamed as "null" so the failure message never dereferences a null pointer.
  for (const Row& r : rows) EXPECT_FLOAT_EQ(ParseGLVersion(r.text), r.version) << (r.text ? r.text : "null");
  // A locale whose decimal mark is a comma does not change the reading.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // If the locale is missing, setlocale changes nothing and returns null, so skipping here leaves
  // the process locale as it was.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no comma-decimal locale";
  for (const Row& r : rows) EXPECT_FLOAT_EQ(ParseGLVersion(r.text), r.version) << (r.text ? r.text : "null");
  // Restores the saved locale so later tests do not parse numbers with a comma decimal mark.
  std::setlocale(LC_ALL, old.c_str());
}

TEST(StartRules, LoaderKeywordsSetTheMD2MatrixAndTheCubeLayout) {
  // A fresh matrix is installed first. `g` points into its grid, so the checks below only see
  // changes if SetLoaderMatrix writes into this same matrix object.
  loader_matrix() = TMatrix::NewMatrix();
  const float* g = loader_matrix()->grid;
  // The nine values fill the upper-left 3x3 block in groups of three at a stride of four: 2,3,4 go
  // to grid[0..2], 5,6,7 to grid[4..6] and 8,9,10 to grid[8..10]. The last row and column keep
  // their identity values.
  SetLoaderMatrix("MD2", 2, 3, 4, 5, 6, 7, 8, 9, 10);
  const float want[16] = {2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 10, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g[i], want[i]) << i;
  // Other formats take no matrix.
  SetLoaderMatrix("3ds", 1, 0, 0, 0, 1, 0, 0, 0, -1);
  SetLoaderMatrix(".b3d", 1, 0, 0, 0, 1, 0, 0, 0, 1);
  SetLoaderMatrix("md3", 1, 0, 0, 0, 1, 0, 0, 0, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g[i], want[i]) << i;
  // A leading dot and lower case are still read as MD2. Identity input gives a diagonal sum of 4
  // and zeros off the diagonal.
  SetLoaderMatrix(".md2", 1, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_EQ(g[0] + g[5] + g[10] + g[15], 4.0f);
  EXPECT_EQ(g[2] + g[6] + g[8], 0.0f);

  // The "Frames" keyword, in any letter case, copies the six values into cube_frames in argument
  // order: 5,4,3,2,1,0.
  TextureLoader("Frames", 5, 4, 3, 2, 1, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cube_frames[i], 5 - i);
  // Under "face" each argument is a slot index into cube_faces, and the i-th argument receives the
  // i-th target of the order -X,+Z,+X,-Z,+Y,-Y. The arguments 11..6 put -X in slot 11 down to -Y
  // in slot 6.
  TextureLoader("face", 11, 10, 9, 8, 7, 6);
  const int targets[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cube_faces[11 - i], targets[i]);
  // Indices outside the twelve slots are refused, the others still set.
  const std::vector<std::int32_t> before(cube_faces, cube_faces + kCubeSlots);
  LogRecord log;
  // The indices -1, 12 and 1000000 are out of range and skipped. Index 0 takes the third target
  // (+X), index 3 the fifth (+Y) and index 1 the sixth (-Y). The whole call logs a single line
  // even though three indices are refused.
  TextureLoader("faces", -1, 12, 0, 1000000, 3, 1);
  std::vector<std::int32_t> want_faces = before;
  want_faces[0] = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
  want_faces[3] = GL_TEXTURE_CUBE_MAP_POSITIVE_Y;
  want_faces[1] = GL_TEXTURE_CUBE_MAP_NEGATIVE_Y;
  EXPECT_EQ(std::vector<std::int32_t>(cube_faces, cube_faces + kCubeSlots), want_faces);
  EXPECT_EQ(log.lines.size(), 1u);
}

// ---- The hardware report ---------------------------------------------------------------

struct FlagRow {
  const char* name;
  const char* extensions;
  std::vector<int> flags;  // the seventeen flags in table order
};

// Reads the seventeen static flags in the same order as FlagRow::flags, so each row's vector
// compares position by position.
std::vector<int> Flags() {
  using H = THardwareInfo;
  return {H::tex_env_combine,  H::anisotropic_filter, H::tex_compression,  H::s3tc_compression,
          H::multitexture,     H::cube_map,           H::depth_texture,    H::vertex_program,
          H::fragment_program, H::vbo,                H::shader_objects,   H::vertex_shader,
          H::fragment_shader,  H::shading_language_100, H::framebuffer_object,
          H::packed_depth_stencil, H::multisample};
}

// Matching is by substring: "GL_ARB_texture_compression_bptc" contains the compression extension's
// name and so sets tex_compression. The ARB and EXT combine names both set tex_env_combine. The
// shader-objects row shows that shader_objects stays 0 without the fragment shader, while
// vertex_shader and vbo are still set.
TEST(HardwareReport, ExtensionFlagsBySubstring) {
  const FlagRow rows[] = {
      {"none", "", std::vector<int>(17, 0)},
      {"bptc names the compression extension",
       "GL_ARB_texture_compression_bptc ",
       {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ARB combine only", "GL_ARB_multitexture GL_ARB_texture_env_combine",
       {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"shader objects without a fragment shader",
       "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_vertex_buffer_object ",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}},
      {"every one",
       "GL_EXT_texture_env_combine GL_EXT_texture_filter_anisotropic GL_ARB_texture_compression "
       "GL_EXT_texture_compression_s3tc GL_ARB_multitexture GL_ARB_texture_cube_map "
       "GL_ARB_depth_texture GL_ARB_vertex_program GL_ARB_fragment_program "
       "GL_ARB_vertex_buffer_object GL_ARB_shader_objects GL_ARB_vertex_shader "
       "GL_ARB_fragment_shader GL_ARB_shading_language_100 GL_EXT_framebuffer_object "
       "GL_EXT_packed_depth_stencil GL_ARB_multisample",
       std::vector<int>(17, 1)},
  };
  for (const FlagRow& r : rows) {
    // Each row overwrites all seventeen flags, so a flag set by one row does not leak into the
    // next.
    THardwareInfo::SetExtensionFlags(r.extensions);
    EXPECT_EQ(Flags(), r.flags) << r.name;
  }
}

// Sets every field the report prints to a fixed value, so only the extension list differs between
// expected reports.
void SetReport(const std::string& extensions) {
  THardwareInfo::desktop_width = 1920;
  THardwareInfo::desktop_height = 1080;
  THardwareInfo::desktop_depth = 24;
  THardwareInfo::desktop_hertz = 60;
  THardwareInfo::gl_vendor = "Vendor A";
  THardwareInfo::gl_renderer = "Renderer B";
  THardwareInfo::gl_version_text = "4.5 (Compatibility Profile) Mesa 22.3.6";
  THardwareInfo::gl_extensions = extensions;
  THardwareInfo::gl_max_texture_units = 8;
  THardwareInfo::gl_max_texture_size = 16384;
  THardwareInfo::gl_max_lights = 8;
}

// Builds the expected report: the fixed header block, then one line per given extension, then a
// blank line and "- Ready -".
std::vector<std::string> ReportWith(const std::vector<std::string>& extension_lines) {
  std::vector<std::string> lines = {"Hardwareinfo:",
                                    "",
                                    "Width:  1920",
                                    "Height: 1080",
                                    "Depth:  24",
                                    "Hertz:  60",
                                    "",
                                    "Vendor:         Vendor A",
                                    "Renderer:       Renderer B",
                                    "OpenGL-Version: 4.5 (Compatibility Profile) Mesa 22.3.6",
                                    "",
                                    "Max Texture Units: 8",
                                    "Max Texture Size:  16384",
                                    "Max Lights:        8",
                                    "",
                                    "OpenGL Extensions:"};
  lines.insert(lines.end(), extension_lines.begin(), extension_lines.end());
  lines.push_back("");
  lines.push_back("- Ready -");
  return lines;
}

// The extension text is split at each single space. A trailing space adds no empty last line, an
// empty string adds no lines at all, and a double space yields an empty line between the two
// names.
TEST(HardwareReport, OneLinePerExtensionWithOrWithoutAFinalBlank) {
  struct Row {
    const char* extensions;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"GL_A GL_B ", {"GL_A", "GL_B"}},
      {"GL_A GL_B", {"GL_A", "GL_B"}},
      {"GL_A", {"GL_A"}},
      {"", {}},
      {"GL_A  GL_B", {"GL_A", "", "GL_B"}},
  };
  for (const Row& r : rows) {
    SetReport(r.extensions);
    EXPECT_EQ(THardwareInfo::ReportLines(), ReportWith(r.lines)) << r.extensions;
  }
}

std::string FileBytes(const char* path) {
  // Read in binary mode so CRLF pairs reach the comparison unchanged. A missing file gives an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST(HardwareReport, TheFileIsReplacedWithCrLfLines) {
  // Removing the file first means the first check cannot pass on a file left over from an earlier
  // run.
  std::remove("HardwareInfo.txt");
  SetReport("GL_ARB_multitexture GL_EXT_framebuffer_object GL_ARB_multisample ");
  // With argument 1 the report goes to HardwareInfo.txt in the working directory, each line ending
  // in CRLF, and the call returns 0.
  EXPECT_EQ(THardwareInfo::DisplayInfo(1), 0);
  EXPECT_EQ(FileBytes("HardwareInfo.txt"),
            CrLf(ReportWith({"GL_ARB_multitexture", "GL_EXT_framebuffer_object", "GL_ARB_multisample"})));
  // A shorter second report leaves nothing of the first behind.
  SetReport("GL_X");
  THardwareInfo::DisplayInfo(1);
  // The second report is much shorter, so matching the whole file proves it was truncated and not
  // overwritten in place.
  const std::string second = FileBytes("HardwareInfo.txt");
  EXPECT_EQ(second, CrLf(ReportWith({"GL_X"})));
  EXPECT_EQ(second.substr(0, 15), "Hardwareinfo:\r\n");
  std::remove("HardwareInfo.txt");
}

// With argument 0 the same lines go to standard output ending in plain "\n", and no file is
// created.
TEST(HardwareReport, ToStandardOutputWithoutAFile) {
  std::remove("HardwareInfo.txt");
  SetReport("GL_X GL_Y");
  testing::internal::CaptureStdout();
  THardwareInfo::DisplayInfo(0);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string want;
  for (const std::string& l : ReportWith({"GL_X", "GL_Y"})) want += l + "\n";
  EXPECT_EQ(out, want);
  EXPECT_FALSE(std::ifstream("HardwareInfo.txt").good());
}

// ---- Starting on the hidden canvas ---------------------------------------------------------

GLint Depth(GLenum name) {
  // Starts at -1 so a query that writes nothing shows up instead of passing as a real depth.
  GLint d = -1;
  glGetIntegerv(name, &d);
  return d;
}

// The fixture asserts in SetUp that the canvas starts with an empty attribute stack and a
// modelview depth of 1, so the later depth checks are absolute numbers. pushed_ counts the
// successful starts made through Start, and TearDown pops once for each so the next test sees the
// same baseline.
class StartTest : public gltest::ToolkitCanvasTest {
 protected:
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    InitEngineModule();
    ASSERT_EQ(Depth(GL_ATTRIB_STACK_DEPTH), 0);
    ASSERT_EQ(Depth(GL_MODELVIEW_STACK_DEPTH), 1);
  }
  void TearDown() override {
    // Every start pushed the 2D state once: take it off again.
    for (int i = 0; i < pushed_; ++i) gl_seam::PopStateStacks();
    // Clears any pending GL error so it is not reported against the next test.
    glGetError();
    gltest::ToolkitCanvasTest::TearDown();
  }
  int Start(int depth, int mode, int flags) {
    // Uses the canvas size and 60 hertz, with 1 as the last argument; the own-window test passes 0
    // there instead. Only a return of 0 is counted as a push.
    const int r = StartEngineGraphics(gltest::kWidth, gltest::kHeight, depth, mode, 60, flags, 1);
    if (r == 0) ++pushed_;
    return r;
  }
  int pushed_ = 0;
};

TEST_F(StartTest, OnTheCallersCanvasTheStartStateIsSetAboveTheSaved2DState) {
  // The engine alone would keep buffer objects off: the hardware report decides.
  *qvGlobalIntPtr(21, 10) = 0;
  ASSERT_EQ(Start(0, 0, -1), 0);
  // With last argument 1 no window of its own is created, and the fixture's canvas stays current.
  EXPECT_EQ(gfx_context(), nullptr);
  EXPECT_EQ(toolkit::CurrentGraphics(), graphics_);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Each stack is exactly one deeper than the SetUp baseline: one attribute push, one client
  // attribute push and one push on each matrix stack.
  EXPECT_EQ(Depth(GL_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(Depth(GL_CLIENT_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(Depth(GL_MODELVIEW_STACK_DEPTH), 2);
  EXPECT_EQ(Depth(GL_PROJECTION_STACK_DEPTH), 2);
  // Without a colour matrix stack nothing else lands on the texture stack.
  EXPECT_EQ(Depth(GL_TEXTURE_STACK_DEPTH), 2);
  if (gl_seam::HasColorMatrix()) {
    EXPECT_EQ(Depth(GL_COLOR_MATRIX_STACK_DEPTH), 2);
  }
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE, GL_BLEND})
    EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
  GLint separate = 0;
  glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &separate);
  EXPECT_EQ(separate, GL_SEPARATE_SPECULAR_COLOR);

  ASSERT_NE(TGlobal::vbo_enabled, nullptr);
  EXPECT_EQ(THardwareInfo::vbo, 1);
  EXPECT_EQ(*TGlobal::vbo_enabled, 1);
  EXPECT_EQ(*qvGlobalIntPtr(52, 22), THardwareInfo::anisotropic_filter);
  EXPECT_EQ(*TGlobal::width, gltest::kWidth);
  EXPECT_EQ(*TGlobal::height, gltest::kHeight);
  EXPECT_EQ(*TGlobal::depth, toolkit::DesktopDepth());
  EXPECT_EQ(*TGlobal::Mode, 0);
  EXPECT_EQ(*TGlobal::rate, 60);
  // The -1 shorthand reached the toolkit as 62.
  EXPECT_EQ(toolkit::DefaultGraphicsFlags(), 62);
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_EQ(THardwareInfo::gl_version_text, version);
  EXPECT_GT(gl_version, 1.0f);
  // gl_version is the leading number of the driver's own version string, read the same way
  // ParseGLVersion reads it.
  EXPECT_FLOAT_EQ(gl_version, ParseGLVersion(version.c_str()));
  EXPECT_GT(THardwareInfo::gl_max_texture_units, 0);
  EXPECT_GT(THardwareInfo::gl_max_lights, 7);
  ASSERT_NE(TGlobal::root_ent(), nullptr);
  EXPECT_EQ(TGlobal::root_ent()->instance, qvGlobalEntityObj(21, 15));

  // The saved state is the toolkit's 2D state: popping it gives back its
  // orthographic projection with the lighting off.
  gl_seam::PopStateStacks();
  --pushed_;
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // The x scale is 2/width and the y scale is -2/height: an orthographic projection with y
  // flipped, so the origin is at the top.
  EXPECT_NEAR(projection[0], 2.0f / gltest::kWidth, 1e-6f);
  EXPECT_NEAR(projection[5], -2.0f / gltest::kHeight, 1e-6f);
  EXPECT_EQ(Depth(GL_MODELVIEW_STACK_DEPTH), 1);
  EXPECT_EQ(Depth(GL_TEXTURE_STACK_DEPTH), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StartTest, FlagsAndDepthReachTheDriver) {
  struct Row {
    int depth, mode, flags;
    int want_depth, want_flags;
  };
  // Three starts in one test, each adding to pushed_. The mode 2 row gives depth 0, as in
  // DepthRule, and the flag shorthands expand as in BufferFlagShorthands.
  for (const Row& r : {Row{0, 0, -1, toolkit::DesktopDepth(), 62}, Row{16, 1, -2, 16, 30},
                       Row{32, 2, 6, 0, 6}}) {
    ASSERT_EQ(Start(r.depth, r.mode, r.flags), 0);
    EXPECT_EQ(toolkit::DefaultGraphicsFlags(), r.want_flags) << r.flags;
    EXPECT_EQ(*TGlobal::depth, r.want_depth) << r.depth << " " << r.mode;
    EXPECT_EQ(*TGlobal::Mode, r.mode);
  }
  // The start changed the toolkit's default graphics flags, which are process-wide, so they are
  // put back for later tests.
  toolkit::SetGraphicsDriverGL(toolkit::GRAPHICS_DEFAULT_FLAGS);
}

TEST_F(StartTest, EveryStartPutsTheLoaderDefaultsBack) {
  ASSERT_EQ(Start(0, 0, -1), 0);
  const Ref<TMatrix> first = loader_matrix();
  // The loader matrix and both cube tables are changed between the two starts, so the second start
  // must reset all of them.
  SetLoaderMatrix("md2", 1, 0, 0, 0, 1, 0, 0, 0, 1);
  TextureLoader("frames", 5, 4, 3, 2, 1, 0);
  TextureLoader("faces", 5, 4, 3, 2, 1, 0);
  const Ref<TPivot> old_root = TGlobal::root_ent();
  ASSERT_EQ(Start(0, 0, -1), 0);
  ASSERT_NE(loader_matrix(), nullptr);
  // The default MD2 matrix has rows (1,0,0), (0,0,1) and (0,-1,0): it swaps y and z and negates
  // one of them.
  const float md2[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(loader_matrix()->grid[i], md2[i]) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cube_frames[i], i);
  EXPECT_EQ(cube_faces[0], GL_TEXTURE_CUBE_MAP_NEGATIVE_X);
  EXPECT_EQ(cube_faces[1], GL_TEXTURE_CUBE_MAP_POSITIVE_Z);
  EXPECT_EQ(cube_faces[5], GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
  // The root entity is wrapped anew.
  EXPECT_NE(TGlobal::root_ent(), old_root);
  // The second start creates a new root Ref, but it wraps the same engine instance as the first.
  EXPECT_EQ(TGlobal::root_ent()->instance, old_root->instance);
}

TEST_F(StartTest, WithoutACurrentContextTheStartFailsBeforeAnyGLState) {
  // With no current graphics there is no GL context, so GLEW cannot initialise.
  toolkit::SetGraphics(nullptr);
  const float version_before = gl_version;
  THardwareInfo::gl_vendor = "untouched";
  LogRecord log;
  EXPECT_EQ(StartEngineGraphics(100, 50, 0, 2, 60, -1, 1), -1);
  ASSERT_EQ(log.lines.size(), 1u);
  // rfind with a position of 0 tests for the prefix only; the text after the colon is not checked.
  EXPECT_EQ(log.lines[0].rfind(" GLEW initialisation failed: ", 0), 0u) << log.lines[0];
  // The hardware fields and gl_version are unchanged, which shows the failure happens before any
  // hardware query.
  EXPECT_EQ(THardwareInfo::gl_vendor, "untouched");
  EXPECT_EQ(gl_version, version_before);
  // The canvas is made current again first, because the depth queries below need its context.
  toolkit::SetGraphics(graphics_);
  // Nothing was pushed on the canvas's stacks.
  EXPECT_EQ(Depth(GL_ATTRIB_STACK_DEPTH), 0);
  EXPECT_EQ(Depth(GL_MODELVIEW_STACK_DEPTH), 1);
}

TEST_F(StartTest, WithoutACanvasItOpensAGraphicsWindowOfItsOwn) {
  // Keeps the engine's own windows hidden while the test runs.
  toolkit::SetHiddenWindows(true);
  // Called directly, not through Start, so pushed_ is not incremented. The checks below run while
  // the new window's context is current. The last argument 0 opens a window, and the flag
  // shorthand -2 reaches it as 30.
  ASSERT_EQ(StartEngineGraphics(64, 48, 0, 2, 60, -2, 0), 0);
  ASSERT_NE(gfx_context(), nullptr);
  EXPECT_EQ(toolkit::CurrentGraphics(), gfx_context());
  EXPECT_EQ(gfx_context()->Flags(), 30);
  EXPECT_EQ(gfx_context()->Width(), 64);
  EXPECT_EQ(Depth(GL_ATTRIB_STACK_DEPTH), 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // A second start replaces the window.
  const toolkit::GraphicsPtr first = gfx_context();
  // A second start replaces the window with a new one whose flags are 6.
  ASSERT_EQ(StartEngineGraphics(32, 32, 0, 2, 60, 6, 0), 0);
  EXPECT_NE(gfx_context(), first);
  EXPECT_EQ(gfx_context()->Flags(), 6);
  // Drops the engine's window and makes the canvas current again before the fixture's TearDown.
  gfx_context().reset();
  toolkit::SetGraphics(graphics_);
  toolkit::SetGraphicsDriverGL(toolkit::GRAPHICS_DEFAULT_FLAGS);
  toolkit::SetHiddenWindows(false);
}

// A PNG of w x h pixels, each column of `frame` pixels in its colour (0xRRGGBB).
std::string ColourPng(const std::filesystem::path& dir, const std::string& name, int w, int h,
                      int frame, const std::vector<std::uint32_t>& colours) {
  // Column x takes colours[x / frame], with alpha forced to 0xff. `colours` therefore needs at
  // least ceil(w / frame) entries; for example, a 24-wide strip with frame 8 gives columns 0-7,
  // 8-15 and 16-23 one colour each.
  toolkit::PixmapPtr p = toolkit::CreatePixmap(w, h, toolkit::PF_RGBA8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->WritePixel(x, y, 0xff000000u | colours[size_t(x / frame)]);
  const std::string path = (dir / name).string();
  EXPECT_TRUE(toolkit::SavePixmapPNG(*p, path, 6));
  return path;
}

TEST_F(StartTest, TexturesLoadedBeforeTheStartAreDrawnAfterIt) {
  const std::filesystem::path dir = testfs::FreshScratchDir("lb_early_textures_", false);
  const std::string red = ColourPng(dir, "red.png", 8, 8, 8, {0xff0000});
  const std::string green = ColourPng(dir, "green.png", 8, 8, 8, {0x00ff00});
  const std::string strip = ColourPng(dir, "strip.png", 24, 8, 8, {0x0000ff, 0xffff00, 0xff00ff});
  const std::string gone = ColourPng(dir, "gone.png", 8, 8, 8, {0xffffff});

  // No context yet: the wrapper's pipeline (LoadTexture, LoadAnimTexture) and
  // the engine's loader (LoadBrush) each load a file.
  toolkit::SetGraphics(nullptr);
  // Confirms there is truly no context: glGetString returns null.
  ASSERT_EQ(glGetString(GL_VERSION), nullptr);
  const Ref<TTexture> red_texture = LoadTexture(red);
  // Three frames of 8x8 taken from the 24x8 strip, so TextureWidth reports the frame width of 8
  // and not 24.
  const Ref<TTexture> frames = LoadAnimTexture(strip, 0, 8, 8, 0, 3);
  const Ref<TBrush> green_brush = LoadBrush(green);
  const Ref<TTexture> freed = LoadTexture(gone);
  ASSERT_NE(red_texture, nullptr);
  ASSERT_NE(frames, nullptr);
  ASSERT_NE(green_brush, nullptr);
  ASSERT_NE(freed, nullptr);
  EXPECT_EQ(TextureWidth(red_texture), 8);
  EXPECT_EQ(TextureWidth(frames), 8);
  // The texture is freed before the start, so the start must cope with a pipeline entry that is
  // already gone.
  FreeTexture(freed);
  // The cubes are made and painted before the start too.
  struct Shown {
    float x;
    int r, g, b;
  };
  const Shown shown[] = {{-2.5f, 255, 0, 0}, {0.0f, 0, 255, 0}, {2.5f, 255, 255, 0}};
  Ref<TMesh> cubes[3];
  for (int i = 0; i < 3; ++i) {
    cubes[i] = CreateCube();
    PositionEntity(cubes[i], shown[i].x, 0, 0);
  }
  EntityTexture(cubes[0], red_texture);
  PaintEntity(cubes[1], green_brush);
  for (const Ref<TMesh>& cube : cubes) EntityFX(cube, 1);  // full bright: the texture's colour

  toolkit::SetGraphics(graphics_);
  ASSERT_EQ(Start(0, 0, -1), 0);
  // A frame is a GL name of its own: it is chosen once graphics have started.
  EntityTexture(cubes[2], frames, 1);  // the second frame: yellow
  const Ref<TCamera> camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 0);
  PositionEntity(camera, 0, 0, -6);
  RenderWorld();
  // Each cube's position is projected to the screen and the pixel there is read back, with a
  // tolerance of 8 per channel.
  for (const Shown& s : shown) {
    CameraProject(camera, s.x, 0, -1);
    const gltest::Rgba px =
        gltest::ReadPixelTop(static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY()));
    EXPECT_TRUE(gltest::PixelNear(px, s.r, s.g, s.b, 8))
        << s.x << ": " << int(px.r) << " " << int(px.g) << " " << int(px.b);
  }
  // Clears the world so the cubes, camera and textures do not reach the next test.
  ClearWorld(1, 1, 1);
  std::filesystem::remove_all(dir);
}

// Level 0 of a loaded texture as RGBA bytes, rows packed.
std::vector<std::uint8_t> TextureBytes(const Ref<TTexture>& t) {
  // The texture's GL name is bound so the level-0 size can be queried and its pixels read back.
  glBindTexture(GL_TEXTURE_2D, *t->texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  // A pack alignment of 1 makes the rows tightly packed, matching the buffer size of w*h*4. The
  // default of 4 is restored afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Skips the read for a zero-sized level so no null data pointer is handed to GL.
  if (!px.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return px;
}

// The start-up leaves stb_image at the head of the image loaders, so that it
// decodes PNG and JPEG files as RGBA: flag 2 then keeps an RGB or grey file
// opaque (alpha from brightness is only for images another loader delivers
// without alpha; the pipeline's test covers those).
TEST_F(StartTest, StbImageDecodesPngAndJpegSoFlag2KeepsThemOpaque) {
  // The order is already as expected after SetUp, before this test's own start: the engine's
  // loader, DDS, PNG, then JPEG.
  const std::vector<toolkit::PixmapLoaderPtr> chain = toolkit::PixmapLoaders();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_NE(dynamic_cast<TPixmapLoaderQuarvel*>(chain[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TPixmapLoaderDDS*>(chain[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<toolkit::PngPixmapLoader*>(chain[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<toolkit::JpegPixmapLoader*>(chain[3].get()), nullptr);

  const std::filesystem::path dir = testfs::FreshScratchDir("lb_loader_order_", false);
  const auto save = [&](const std::string& name, int format, std::uint32_t argb) {
    toolkit::PixmapPtr p = toolkit::CreatePixmap(4, 2, format);
    p->Clear(argb);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(toolkit::SavePixmapPNG(*p, path, 6));
    return path;
  };
  // A red RGB file, a grey single-channel file of value 48 (0x30), and a JPEG from the test data.
  // None of them has an alpha channel.
  const std::string files[] = {save("red_rgb.png", toolkit::PF_RGB888, 0xffff0000u),
                               save("grey48.png", toolkit::PF_I8, 0xff303030u),
                               std::string(LB_TEST_DATA_DIR) + "/images/ramp16.jpg"};
  ASSERT_EQ(Start(0, 0, -1), 0);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    int w = 0, h = 0, channels = 0;
    // Asks stb_image for 4 channels, so it fills alpha with 255. The unique_ptr frees the buffer
    // with stbi_image_free on every exit, including a failed ASSERT.
    std::unique_ptr<stbi_uc, void (*)(void*)> want(stbi_load(file.c_str(), &w, &h, &channels, 4),
                                                   stbi_image_free);
    ASSERT_NE(want, nullptr);
    ASSERT_LE(channels, 3);  // the file has no alpha of its own
    const Ref<TTexture> t = LoadTexture(file, 2);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(*t->width, w);
    ASSERT_EQ(*t->height, h);
    // stb_image's own decode, alpha 255 everywhere (red alone would give 85,
    // grey 48 48, the ramp's black 0).
    const std::vector<std::uint8_t> got = TextureBytes(t);
    EXPECT_EQ(got, std::vector<std::uint8_t>(want.get(), want.get() + std::size_t(w) * h * 4));
    // Checks every fourth byte, which is alpha, and stops at the first pixel that is not opaque.
    for (std::size_t i = 3; i < got.size(); i += 4) ASSERT_EQ(got[i], 255) << "pixel " << i / 4;
  }
  ClearWorld(1, 1, 1);
  std::filesystem::remove_all(dir);
}

// A framebuffer with no attachment logs " Missing attachment". Once a 16x16 RGBA8 colour
// renderbuffer is attached it logs " FBO created".
TEST_F(StartTest, FramebufferStatusLines) {
  ASSERT_EQ(Start(0, 0, -1), 0);
  GLuint fbo = 0, colour = 0;
  glGenFramebuffersEXT(1, &fbo);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
  {
    LogRecord log;
    TGlobal::CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    EXPECT_EQ(log.lines, std::vector<std::string>{" Missing attachment"});
  }
  glGenRenderbuffersEXT(1, &colour);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 16, 16);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
  {
    LogRecord log;
    TGlobal::CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    EXPECT_EQ(log.lines, std::vector<std::string>{" FBO created"});
  }
  {
    // Not a framebuffer target: GL answers 0.
    LogRecord log;
    // GL_TEXTURE_2D is not a framebuffer target, so the status query returns 0 and raises a GL
    // error; the glGetError call below clears that error.
    TGlobal::CheckFramebufferStatus(GL_TEXTURE_2D);
    EXPECT_EQ(log.lines, std::vector<std::string>{" FBO failed: 0"});
    glGetError();
  }
  // Unbinds the framebuffer before deleting it and its renderbuffer, leaving the default
  // framebuffer bound.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDeleteRenderbuffersEXT(1, &colour);
  glDeleteFramebuffersEXT(1, &fbo);
}

TEST_F(StartTest, ModuleStartUpsRunOnce) {
  // SetUp has already run InitEngineModule, and the desktop fields match the toolkit's values.
  InitEngineModule();
  EXPECT_EQ(THardwareInfo::desktop_width, toolkit::DesktopWidth());
  EXPECT_EQ(THardwareInfo::desktop_hertz, toolkit::DesktopHertz());
  // After -5 is written, InitWrapperModule and InitEngineModule both leave it in place, which
  // shows neither one runs its start-up again. The real width is restored straight after the
  // check.
  THardwareInfo::desktop_width = -5;
  InitWrapperModule();
  InitEngineModule();
  EXPECT_EQ(THardwareInfo::desktop_width, -5);
  THardwareInfo::desktop_width = toolkit::DesktopWidth();
  // The wrapper's MD2 normal table is the engine's.
  EXPECT_FLOAT_EQ(md2_normals[0], -0.525731f);
  EXPECT_FLOAT_EQ(md2_normals[1], 0.0f);
  EXPECT_FLOAT_EQ(md2_normals[2], 0.850651f);
  const float* engine = qvMD2Normals();
  // The wrapper's table must match the engine's in all 3*kMD2Normals floats, not only in the first
  // normal checked above.
  for (int i = 0; i < 3 * kMD2Normals; ++i) ASSERT_EQ(md2_normals[i], engine[i]) << i;
}

}  // namespace
