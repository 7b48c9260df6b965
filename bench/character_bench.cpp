// Animating many copies of one skinned character (minetest-data's
// character.b3d): each frame is UpdateWorld + RenderWorld at 640 x 360 with
// every copy in view and playing its loop. With Irrlicht 1.8.5 present the
// same crowd is drawn by it as well, its frames alternated with the engine's
// in one run, each in its own GL context; "ratio" is the engine's CPU time
// over Irrlicht's (the process's, rasterizer threads included). Both
// cameras see the same field of view: "pixels" and "irrlicht_pixels" count
// what each side's first frame covers. Both draw into the same kind of
// framebuffer: the toolkit's default window and Irrlicht's device have no
// stencil buffer, so the engine's window has none either (a depth-only
// clear of a packed depth-stencil buffer costs the rasterizer more than a
// plain one); "depth_bits", "stencil_bits" and their "irrlicht_" twins say
// what each side got. "main_ms" and "irrlicht_main_ms" are each side's
// frame on the calling thread alone: the rest of its CPU time is the GL
// rasterizer's threads. BM_CrowdGrowth runs 100 and 1,000 copies
// alternately and reports 1,000 copies' CPU time over 100 copies' as
// "growth".
//
// Needs an X display (run under xvfb-run).
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"

#include "bench/cpu_time.h"
#include "bench/gl_window.h"
#include "bench/irrlicht_side.h"

namespace {

const std::string kCharacter =
    "/usr/share/games/minetest/games/minetest_game/mods/player_api/models/character.b3d";
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Irrlicht's default camera: field of view top to bottom, in radians.
constexpr double kIrrlichtFovY = 3.14159265358979 / 2.5;

GLFWwindow* engine_window = nullptr;

bool EnsureGL() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    engine_window = benchgl::OpenWindow(kWidth, kHeight, "character bench", [] {}, 0);
    state = engine_window != nullptr ? 1 : -1;
  }
  return state == 1;
}

// Where copy i of n stands: a square grid in the x-y plane (the character is
// about 8 units wide and 18 high), centred on the camera's axis at a
// distance that shows the whole grid.
struct Grid {
  int side = 1;
  explicit Grid(int n) {
    while (side * side < n) ++side;
  }
  float X(int i) const { return (static_cast<float>(i % side) - (side - 1) * 0.5f) * 10.0f; }
  float Y(int i) const { return (static_cast<float>(i / side) - (side - 1) * 0.5f) * 20.0f - 9.0f; }
  float Distance() const { return static_cast<float>(side) * 20.0f + 20.0f; }
};

// Frames per update of copy i: the copies do not all move in step.
float Speed(int i) { return 0.5f + 0.01f * static_cast<float>(i % 7); }

// The engine's crowd: n copies of the loaded character, each animated.
class EngineCrowd {
 public:
  bool Build(int n) {
    if (n == built_) return true;
    for (Entity* e : owned_) e->FreeEntity();
    owned_.clear();
    built_ = -1;
    Camera* cam = Camera::CreateCamera();
    cam->CameraRange(1, 5000);
    cam->CameraViewport(0, 0, kWidth, kHeight);
    // Irrlicht's camera sees 72 degrees from top to bottom; the engine's at
    // zoom 1 sees 90 degrees from side to side, less from top to bottom, and
    // would draw every character larger, with more pixels to fill.
    cam->CameraZoom(static_cast<float>(1.0 / (std::tan(kIrrlichtFovY / 2.0) * kWidth / kHeight)));
    owned_.push_back(cam);
    Light* light = Light::CreateLight(1);
    light->RotateEntity(30, -40, 0);
    owned_.push_back(light);
    Mesh* model = Mesh::LoadAnimMesh(kCharacter);
    if (model == nullptr) return false;
    model->HideEntity();
    owned_.push_back(model);
    const Grid grid(n);
    for (int i = 0; i < n; ++i) {
      auto* copy = static_cast<Mesh*>(model->CopyEntity(nullptr));
      copy->ShowEntity();
      copy->PositionEntity(grid.X(i), grid.Y(i), grid.Distance());
      copy->RotateEntity(0, 180, 0);
      copy->Animate(1, Speed(i), 0, 0);
      owned_.push_back(copy);
    }
    built_ = n;
    return true;
  }

  void Frame() {
    glfwMakeContextCurrent(engine_window);
    Global::UpdateWorld(1.0f);
    Global::RenderWorld();
    glFinish();
  }

 private:
  int built_ = -1;
  std::vector<Entity*> owned_;
};

EngineCrowd& Engine() {
  static EngineCrowd crowd;
  return crowd;
}

#ifdef LB_HAVE_IRRLICHT
// The same crowd in Irrlicht: n animated scene nodes of the mesh it reads,
// one light, its own device at 640 x 360.
class IrrlichtCrowd {
 public:
  bool Build(int n) {
    if (n == built_) return true;
    if (!device_.Open(kWidth, kHeight)) return false;
    device_.Clear();
    built_ = -1;
    const Grid grid(n);
    std::vector<benchirr::Place> places;
    for (int i = 0; i < n; ++i)
      places.push_back({grid.X(i), grid.Y(i), grid.Distance(), 180.0f, 30.0f * Speed(i)});
    if (!device_.AddAnimated(kCharacter, places)) return false;
    device_.CameraAndLight(static_cast<float>(kWidth) / kHeight, 5000.0f, 0.0f, Global::ambient_red);
    built_ = n;
    return true;
  }

  void Frame() { device_.Frame(); }

 private:
  benchirr::Device device_;
  int built_ = -1;
};

IrrlichtCrowd& Irrlicht() {
  static IrrlichtCrowd crowd;
  return crowd;
}
#endif

using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

using benchtime::CpuSeconds;
using benchtime::ThreadSeconds;

// Depth and stencil bits of the current context's framebuffer, as counters
// named with `prefix`.
void CountBufferBits(benchmark::State& state, const std::string& prefix) {
  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  state.counters[prefix + "depth_bits"] = depth;
  state.counters[prefix + "stencil_bits"] = stencil;
}

// Pixels of the current context's frame that are not the black background:
// both sides should draw the crowd the same size.
double CoveredPixels() {
  std::vector<unsigned char> px(static_cast<std::size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  double n = 0;
  for (std::size_t i = 0; i < px.size(); i += 4)
    if (px[i] > 8 || px[i + 1] > 8 || px[i + 2] > 8) ++n;
  return n;
}

// range(0) copies; the time is the engine's frame.
void BM_CrowdFrame(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  if (!Engine().Build(n)) {
    state.SkipWithError("character.b3d not read");
    return;
  }
  Engine().Frame();  // the first frame uploads the buffers
  state.counters["pixels"] = CoveredPixels();
  CountBufferBits(state, "");
#ifdef LB_HAVE_IRRLICHT
  if (!Irrlicht().Build(n)) {
    state.SkipWithError("no Irrlicht device");
    return;
  }
  Irrlicht().Frame();
  state.counters["irrlicht_pixels"] = CoveredPixels();
  CountBufferBits(state, "irrlicht_");
  double irr_s = 0.0, irr_main_s = 0.0;
#endif
  double engine_s = 0.0, engine_main_s = 0.0;
  for (auto _ : state) {
    double engine = 0.0;
    const double main0 = ThreadSeconds();
    const double wall = Seconds([&engine] { engine = CpuSeconds([] { Engine().Frame(); }); });
    const double main1 = ThreadSeconds();
    engine_s += engine;
    engine_main_s += main1 - main0;
#ifdef LB_HAVE_IRRLICHT
    irr_s += CpuSeconds([] { Irrlicht().Frame(); });
    irr_main_s += ThreadSeconds() - main1;
#endif
    state.SetIterationTime(wall);
  }
  const double frames = static_cast<double>(state.iterations());
  if (frames > 0) {
    state.counters["cpu_ms"] = engine_s * 1000.0 / frames;
    state.counters["main_ms"] = engine_main_s * 1000.0 / frames;
#ifdef LB_HAVE_IRRLICHT
    state.counters["irrlicht_cpu_ms"] = irr_s * 1000.0 / frames;
    state.counters["irrlicht_main_ms"] = irr_main_s * 1000.0 / frames;
    state.counters["ratio"] = irr_s > 0.0 ? engine_s / irr_s : 0.0;
#endif
  }
  glfwMakeContextCurrent(engine_window);
}
BENCHMARK(BM_CrowdFrame)
    ->ArgName("copies")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// 100 and 1,000 copies in alternating rounds of frames: "growth" is the
// time of a 1,000-copy frame over a 100-copy frame. Building the crowds
// anew between rounds is not timed.
void BM_CrowdGrowth(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  constexpr int kFrames = 10;
  double small_s = 0.0, large_s = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int n : {100, 1000}) {
      if (!Engine().Build(n)) {
        state.SkipWithError("character.b3d not read");
        return;
      }
      Engine().Frame();
      double& sum = n == 100 ? small_s : large_s;
      for (int f = 0; f < kFrames; ++f) sum += CpuSeconds([] { Engine().Frame(); });
    }
    state.ResumeTiming();
  }
  state.counters["ms_100"] = small_s * 1000.0 / (kFrames * static_cast<double>(state.iterations()));
  state.counters["ms_1000"] = large_s * 1000.0 / (kFrames * static_cast<double>(state.iterations()));
  state.counters["growth"] = small_s > 0.0 ? large_s / small_s : 0.0;
}
BENCHMARK(BM_CrowdGrowth)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
