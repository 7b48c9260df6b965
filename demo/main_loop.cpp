// Start-up and the frame loop.
#include <cmath>
#include <cstdio>

#include "demo/demo.h"
#include "toolkit/draw2d.h"
#include "toolkit/image_io.h"
#include "toolkit/input.h"
#include "toolkit/runtime.h"

namespace demo {

using namespace quarvel;

// Counts whole periods since last, using the unsigned difference across the clock wrap; a period
// of 0 or less gives no ticks. For 50 ms at 16 ms this is 3, and the 2 ms left over carry on
// because each UpdateGame advances lastTick by only one period.
int TicksDue(std::uint32_t now, std::uint32_t last, int period) {
  if (period <= 0) return 0;
  return ElapsedMs(now, last) / period;
}

// The sine-cosine product lies in -1 to 1, so (1 + product) / 256 * 128, half of 1 + product,
// stays within 0 to 1.
float Flicker(double t) {
  return static_cast<float>((1.0 + toolkit::Sin(3.0 * t) * toolkit::Cos(1.5 * t)) / 256.0 * 128.0);
}

bool EscapeRequested() {
  // Both are asked every time: the hit count is cleared only by asking.
  const bool hit = toolkit::KeyHit(toolkit::VK_ESCAPE) != 0;
  const bool held = toolkit::KeyDown(toolkit::VK_ESCAPE) != 0;
  return hit || held;
}

void MovingLightPosition(double t, float& x, float& y, float& z) {
  // a is (4 - 4 sin) level units, 0 to 8 (0 to 1024 at the default scale); c swings by half a unit
  // (plus or minus 64) on all three axes.
  const double a = (2.0 + (2.0 - 4.0 * toolkit::Sin(t / 2.0))) * levelscale;
  const double b = 8.0 * levelscale;
  const double c = toolkit::Cos(t / 2.0) * levelscale / 2.0;
  x = static_cast<float>(b + c);
  y = static_cast<float>(c);
  z = static_cast<float>(a + c);
}

namespace {

void InitLazyGlobals() {
  // These values depend on levelscale, screenHz and the clock, so they are set at start-up and not
  // at static initialisation.
  wallSet = floorSet = ceilingSet = pillarSet = defaultSetName;
  fogStart = 4.0f * levelscale;
  fogRange = 10.0f * levelscale;
  fogColor[0] = 8;
  fogColor[1] = 12;
  fogColor[2] = 20;
  for (float* p : {wallParams, floorParams, ceilingParams, pillarParams}) {
    p[0] = 1.0f;
    p[1] = 1.0f;
    p[2] = 0.0f;
    p[3] = 0.0f;
  }
  sphereParams[0] = 2.0f;
  sphereParams[1] = 1.0f;
  sphereParams[2] = 0.0f;
  sphereParams[3] = 0.0f;
  ticker = toolkit::CreateTimer(screenHz);
  tickPeriod = 1000 / screenHz;
  // lastTick starts one period in the past, so the first frame owes one logic tick at once.
  lastTick = toolkit::MilliSecs() - static_cast<std::uint32_t>(tickPeriod);
  renderFPS.New();
  logicFPS.New();
}

bool OpenWindow() {
  int work_x = 0, work_y = 0, work_w = 0, work_h = 0;
  toolkit::DesktopWorkArea(work_x, work_y, work_w, work_h);
  window = toolkit::CreateWindow("Lumenbench (GUI/Quarvel)", work_w / 2 - screenWidth / 2,
                                 work_h / 2 - screenHeight / 2, screenWidth, screenHeight,
                                 toolkit::WINDOW_TITLEBAR);
  if (window == nullptr) {
    std::fprintf(stderr, "Error: the window could not be opened\n");
    return false;
  }
  canvas = toolkit::CreateCanvas(window, 0, 0, screenWidth, screenHeight, 0);
  if (canvas == nullptr || canvas->Graphics() == nullptr) {
    std::fprintf(stderr, "Error: the window has no OpenGL canvas\n");
    return false;
  }
  canvas->Activate();
  toolkit::SetGraphics(canvas->Graphics());
  if (toolkit::CurrentGraphics() == nullptr) {
    std::fprintf(stderr, "Error: no OpenGL context could be made current\n");
    return false;
  }
  return true;
}

// One frame of the loop.
void Frame() {
  TLight::GetLightValues();

  // Logic at a fixed step with catch-up: as many ticks as whole periods
  // have passed; the remainder carries over.
  std::uint32_t now = toolkit::MilliSecs();
  while (now == lastTick) now = toolkit::MilliSecs();
  const int ticks = TicksDue(now, lastTick, tickPeriod);
  for (int i = 0; i < ticks; ++i) UpdateGame();

  UpdateInput();

  // With the torch on it gets full range, a warm colour and the flicker offset on z; with it off,
  // half range and a cool colour, and its position stays as it was.
  if (flagTL == 1) {
    torchRange = torchBaseRange;
    PositionEntity(torch, 0.0f, 0.0f, flicker, 0);
    LightColor(torch, 240.0f, 160.0f, 80.0f);
  } else {
    torchRange = torchBaseRange / 2.0f;
    LightColor(torch, 32.0f, 64.0f, 128.0f);
  }
  // The near plane is at the square root of levelscale (about 11.3) and the far plane at twice the
  // fog range (2560); the clear colour is the fog colour.
  CameraRange(camera, std::sqrt(levelscale), fogRange * 2.0f);
  CameraClsColor(camera, static_cast<float>(fogColor[0]), static_cast<float>(fogColor[1]),
                 static_cast<float>(fogColor[2]));

  // flicker follows the ticker's count, not the logic ticks, and is set only after the torch was
  // placed, so the torch uses the previous frame's value.
  const double t = static_cast<double>(ticker->Ticks());
  flicker = Flicker(t);
  float lx = 0.0f, ly = 0.0f, lz = 0.0f;
  MovingLightPosition(t, lx, ly, lz);
  PositionEntity(movingLight, lx, ly, lz, 0);

  LightRange(torch, torchRange);
  Wireframe(wireframe);
  RenderWorld();

  Begin2D(1);
  DrawPanel();
  End2D(1);
  // The back buffer holds the finished frame until the swap.
  if (screenshotRequest == 1) TakeScreenshot();

  TLight::SetLightValues();
  toolkit::Flip(vsync);
  renderFPS.Update();
}

}  // namespace

int RunDemo() {
  // Later calls return 0 at once without doing anything.
  static bool ran = false;
  if (ran) return 0;
  ran = true;

  levelReadPos = 0;
  toolkit::InitJpegLoader();
  toolkit::InitPngLoader();
  InitEngineModule();
  InitLazyGlobals();
  if (!OpenWindow()) return 1;
  if (StartEngineGraphics(screenWidth, screenHeight, 32, 0, screenHz, -1, 1) != 0) {
    std::fprintf(stderr, "Error: the engine could not start on the canvas\n");
    return 1;
  }
  toolkit::EnablePolledInput();

  CreatePlayer();
  CreateLights();
  // The ambient light is half the fog colour in integer division: 4, 6, 10.
  AmbientLight(static_cast<float>(fogColor[0] / 2), static_cast<float>(fogColor[1] / 2),
               static_cast<float>(fogColor[2] / 2));
  CreateLevel();
  LoadShaders();
  for (const auto& mesh : {floorMesh, walls, ceiling, pillars}) EntityShininess(mesh, 1.0f);
  ShadeEntity(sphere, sphereShader);
  ShadeEntity(floorMesh, floorShader);
  ShadeEntity(walls, wallShader);
  ShadeEntity(pillars, pillarShader);
  ShadeEntity(ceiling, ceilingShader);
  ResetMouse();
  // All seven texture switches go on once the shaders are loaded; from here the number keys toggle
  // them.
  texAL = texNM = texRO = texME = texHM = texAO = texEM = 1;

  while (!EscapeRequested()) Frame();
  return 0;
}

// Starts the toolkit run time once and then the demo; a second call returns 0 and runs nothing.
int Main() {
  static bool ran = false;
  if (ran) return 0;
  ran = true;
  toolkit::StartRuntime();
  return RunDemo();
}

}  // namespace demo
