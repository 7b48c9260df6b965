// The world's state and settings: the statics, anti-aliasing, the camera
// sort and the cube-map layout. The frame entry points that reach into every
// subsystem (GraphicsInit, UpdateWorld, RenderWorld, ClearWorld and the
// collision pairs) are in engine/render/world.cpp.
#include "engine/core/global.h"

#include <GL/glew.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "engine/core/camera.h"
#include "engine/core/pivot.h"

int Global::width = 640;
int Global::height = 480;
int Global::Mode = 0;
int Global::depth = 0;
int Global::rate = 0;
float Global::ambient_red = 0.5f;
float Global::ambient_green = 0.5f;
float Global::ambient_blue = 0.5f;
Shader* Global::ambient_shader = nullptr;
int Global::vbo_enabled = 1;
int Global::vbo_min_tris = 0;
int Global::Shadows_enabled = 0;
float Global::anim_speed = 1.0f;
int Global::fog_enabled = 0;
// Created during static initialisation, so the root exists before main runs.
Entity* Global::root_ent = Pivot::CreateRootEntity();
Camera* Global::camera_in_use = nullptr;
int Global::alpha_enable = -1;
int Global::blend_mode = -1;
int Global::fx1 = -1;
int Global::fx2 = -1;

int Global::aa_enabled = 0;
int Global::aa_samples = 0;
int Global::aa_pass = 0;
// Sixteen rows hold the largest table, kJitter16, so every copy in AntiAlias fits.
float Global::aa_jitter[16][2] = {};
// Zero until CubeMapLayout sets them with "frames" and "faces".
int Global::cube_frame_order[6] = {};
int Global::cube_face_target[6] = {};
int Global::flip_cube_map = 1;
Mesh* Global::sprite_mesh = nullptr;

namespace {

// Sub-pixel offsets of the accumulation passes, in pass order, for each
// supported sample count.
struct JitterTable {
  int samples;
  // Points at a table of `samples` rows of x, y offsets.
  const float (*offsets)[2];
};

constexpr float kJitter2[2][2] = {{0.25f, 0.75f}, {0.75f, 0.25f}};
constexpr float kJitter3[3][2] = {
    {0.5033923f, 0.8317967f}, {0.7806016f, 0.2504381f}, {0.2261829f, 0.41315535f}};
constexpr float kJitter4[4][2] = {
    {0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
constexpr float kJitter5[5][2] = {
    {0.5f, 0.5f}, {0.3f, 0.1f}, {0.7f, 0.9f}, {0.9f, 0.3f}, {0.1f, 0.7f}};
constexpr float kJitter6[6][2] = {{0.46464646f, 0.46464646f}, {0.13131313f, 0.7979798f},
                                  {0.53535354f, 0.86868685f}, {0.86868685f, 0.53535354f},
                                  {0.7979798f, 0.13131313f},  {0.2020202f, 0.2020202f}};
constexpr float kJitter8[8][2] = {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f},
                                  {0.6875f, 0.8125f}, {0.8125f, 0.1875f}, {0.9375f, 0.5625f},
                                  {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};
constexpr float kJitter9[9][2] = {{0.5f, 0.5f},         {0.16666667f, 0.9444444f},
                                  {0.5f, 0.16666667f},  {0.5f, 0.8333333f},
                                  {0.16666667f, 0.2777778f}, {0.8333333f, 0.3888889f},
                                  {0.16666667f, 0.6111111f}, {0.8333333f, 0.7222222f},
                                  {0.8333333f, 0.055555556f}};
constexpr float kJitter12[12][2] = {
    {0.41666666f, 0.625f}, {0.9166667f, 0.875f},   {0.25f, 0.375f},        {0.41666666f, 0.125f},
    {0.75f, 0.125f},       {0.083333336f, 0.125f}, {0.75f, 0.625f},        {0.25f, 0.875f},
    {0.5833333f, 0.375f},  {0.9166667f, 0.375f},   {0.083333336f, 0.625f}, {0.5833333f, 0.875f}};
constexpr float kJitter16[16][2] = {
    {0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
    {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
    {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
    {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}};

// Only these counts exist: 7, 10, 11 and 13 to 15 find no table.
constexpr JitterTable kJitterTables[] = {
    {2, kJitter2}, {3, kJitter3}, {4, kJitter4},   {5, kJitter5},   {6, kJitter6},
    {8, kJitter8}, {9, kJitter9}, {12, kJitter12}, {16, kJitter16}};

// A linear search over the nine tables; null for any other count.
const JitterTable* FindJitterTable(int samples) {
  for (const JitterTable& t : kJitterTables)
    if (t.samples == samples) return &t;
  return nullptr;
}

}  // namespace

double Global::ParseGLVersion(const char* version) {
  if (version == nullptr) return 0.0;
  const char* p = version;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+') ++p;
  // from_chars reads the C locale's decimal point whatever the process locale.
  double value = 0.0;
  // Reads the longest number at the start: "4.6.0 build" gives 4.6, stopping at the second '.';
  // text that starts with no number gives 0.0.
  const auto res = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (res.ec != std::errc()) return 0.0;
  return value;
}

void Global::AmbientLight(float red, float green, float blue) {
  // The factor is 1/255, taking 0-255 colour values to 0-1: 255 gives 1.0, 128 about 0.502.
  constexpr float k = 0.00392156862745098f;
  ambient_red = red * k;
  ambient_green = green * k;
  ambient_blue = blue * k;
}

void Global::AntiAlias(int samples) {
  // Zero only switches off: aa_samples and aa_jitter keep the previous count and offsets.
  if (samples == 0) {
    aa_enabled = 0;
    return;
  }
  // One sample is taken as two.
  const JitterTable* table = FindJitterTable(samples == 1 ? 2 : samples);
  if (table == nullptr) {
    aa_enabled = 0;
    aa_samples = 0;
    return;
  }
  aa_enabled = 1;
  aa_samples = table->samples;
  for (int i = 0; i < table->samples; ++i) {
    aa_jitter[i][0] = table->offsets[i][0];
    aa_jitter[i][1] = table->offsets[i][1];
  }
}

// Higher order first; std::list::sort is stable, so cameras of equal order keep their list order.
bool Global::CompareCameraOrder(Camera* a, Camera* b) { return a->order > b->order; }

void Global::SortCameras() { Camera::cam_list.sort(CompareCameraOrder); }

void Global::CubeMapLayout(const std::string& keyword, int a, int b, int c, int d, int e, int f) {
  if (keyword == "frames") {
    // A frame number outside the six faces is ignored: the entry keeps its value.
    const int v[6] = {a, b, c, d, e, f};
    // "frames",2,… makes entry 0 take frame 2.
    for (int i = 0; i < 6; ++i)
      if (v[i] >= 0 && v[i] < 6) cube_frame_order[i] = v[i];
  } else if (keyword == "faces") {
    const int faces[6] = {a, b, c, d, e, f};
    // Argument i sends target i to the slot it names: a=3 puts negative X in slot 3. When two
    // arguments name one slot, the later one wins.
    const int targets[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                            GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                            GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
    // A face number outside 0-5 names no entry and is ignored.
    for (int i = 0; i < 6; ++i)
      if (faces[i] >= 0 && faces[i] < 6) cube_face_target[faces[i]] = targets[i];
  } else if (keyword == "noflipcubemap") {
    flip_cube_map = 0;
  } else if (keyword == "flipcubemap") {
    // Any other keyword changes nothing.
    flip_cube_map = 1;
  }
}
