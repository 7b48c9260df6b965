// Frames per second of the demo's scene in a hidden 1920 x 1080 window, built
// and shaded as the demo builds it: every feature on, and again with the
// plain lighting model (flagPB 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "demo/demo.h"
#include "toolkit/graphics.h"
#include "toolkit/runtime.h"

namespace {

using namespace quarvel;

// Builds the demo's scene once, on first call, inside a static lambda, and caches the result. A
// failed chdir or a non-zero StartEngineGraphics is cached as false, so every later benchmark
// skips instead of retrying.
bool SceneReady() {
  static const bool ready = [] {
    if (chdir(LB_PROGRAM_DIR) != 0) return false;
    toolkit::SetHiddenWindows(true);
    InitEngineModule();
    demo::ticker = toolkit::CreateTimer(60);
    demo::wallSet = demo::floorSet = demo::ceilingSet = demo::pillarSet = demo::defaultSetName;
    demo::fogStart = 4.0f * demo::levelscale;
    demo::fogRange = 10.0f * demo::levelscale;
    demo::fogColor[0] = 8;
    demo::fogColor[1] = 12;
    demo::fogColor[2] = 20;
    for (float* p : {demo::wallParams, demo::floorParams, demo::ceilingParams, demo::pillarParams}) {
      p[0] = 1.0f;
      p[1] = 1.0f;
    }
    demo::sphereParams[0] = 2.0f;
    demo::sphereParams[1] = 1.0f;
    // Fog, texture sets and parameters are set before graphics start. The player, lights, level
    // and shaders are made after it, and each mesh is bound to a shader only once LoadShaders has
    // run.
    if (StartEngineGraphics(demo::screenWidth, demo::screenHeight, 0, 0, 60, -1, 0) != 0) return false;
    demo::CreatePlayer();
    demo::CreateLights();
    AmbientLight(4.0f, 6.0f, 10.0f);
    demo::CreateLevel();
    demo::LoadShaders();
    ShadeEntity(demo::sphere, demo::sphereShader);
    ShadeEntity(demo::floorMesh, demo::floorShader);
    ShadeEntity(demo::walls, demo::wallShader);
    ShadeEntity(demo::pillars, demo::pillarShader);
    ShadeEntity(demo::ceiling, demo::ceilingShader);
    demo::texAL = demo::texNM = demo::texRO = demo::texME = demo::texHM = demo::texAO =
        demo::texEM = 1;
    demo::flagTL = 1;
    return true;
  }();
  return ready;
}

void BM_DemoFrame(benchmark::State& state) {
  if (!SceneReady()) {
    state.SkipWithError("no GL window");
    return;
  }
  // The benchmark registers argument 1 and then 0. The scene stays built between the runs, and
  // only this flag changes.
  demo::flagPB = static_cast<int>(state.range(0));
  for (auto _ : state) {
    RenderWorld();
    Begin2D(1);
    demo::DrawPanel();
    End2D(1);
    toolkit::Flip(0);
  }
  // kIsRate divides the iteration count by elapsed time. Under UseRealTime that time is
  // wall-clock, so 600 frames in 10 s report 60 fps.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoFrame)->Arg(1)->Arg(0)->ArgName("flagPB")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
