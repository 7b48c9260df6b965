// Rendering speed: whole frames of lit cubes (one camera, one light, a small
// viewport), the same frames against a plain GL loop that draws each cube's
// buffers with its own modelview, the render walk with its sort alone, the walk over a deep chain
// of nested meshes, and building the render list by one sort against
// inserting every mesh at its place.
//
// Needs an X display (run under xvfb-run): the benchmarks make their own
// hidden window.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/render_list.h"

namespace {

bool EnsureGL() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  state = -1;
  if (!glfwInit()) return false;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  GLFWwindow* w = glfwCreateWindow(160, 120, "render bench", nullptr, nullptr);
  if (w == nullptr) return false;
  glfwMakeContextCurrent(w);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) return false;
  glGetError();
  Global::width = 160;
  Global::height = 120;
  Global::GraphicsInit();
  state = 1;
  return true;
}

// A world of n lit cubes in a grid in front of one camera, all in view.
class CubeWorld {
 public:
  Camera* cam = nullptr;
  std::vector<Mesh*> cubes;

  void Build(int n) {
    if (n == built_) return;
    for (Entity* e : owned_) e->FreeEntity();
    owned_.clear();
    cubes.clear();
    cam = Camera::CreateCamera();
    cam->CameraRange(1, 2000);
    Light* light = Light::CreateLight(1);
    light->RotateEntity(30, -40, 0);
    owned_.push_back(cam);
    owned_.push_back(light);
    int side = 1;
    while (side * side < n) ++side;
    for (int i = 0; i < n; ++i) {
      Mesh* cube = Mesh::CreateCube();
      const float x = static_cast<float>(i % side) - side * 0.5f;
      const float y = static_cast<float>(i / side) - side * 0.5f;
      cube->PositionEntity(x * 2.5f, y * 2.5f, side * 2.0f + 10.0f);
      cube->EntityColor(200, 120, 60, 0);
      owned_.push_back(cube);
      cubes.push_back(cube);
    }
    built_ = n;
  }

 private:
  int built_ = -1;
  std::vector<Entity*> owned_;
};

CubeWorld& World() {
  static CubeWorld world;
  return world;
}

void BM_RenderFrame(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  World().Build(static_cast<int>(state.range(0)));
  Global::RenderWorld();  // the first frame uploads every buffer object
  glFinish();
  for (auto _ : state) {
    Global::RenderWorld();
    glFinish();
  }
  state.counters["listed"] = static_cast<double>(Camera::render_list.size());
}
BENCHMARK(BM_RenderFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a hand-written program issues for the same cubes: the camera's own
// set-up (viewport, clear, projection, view) and light update, the material
// once, then per cube its buffers, its modelview and one glDrawElements.
void PlainGLFrame(Camera* cam, const std::vector<Mesh*>& cubes) {
  cam->Update();
  for (Light* light : Light::light_list) light->Update();
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  const GLfloat color[4] = {200 / 255.0f, 120 / 255.0f, 60 / 255.0f, 1.0f};
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMatrixMode(GL_MODELVIEW);
  for (Mesh* m : cubes) {
    const Surface* s = m->GetSurface(1);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[0]));
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[3]));
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[5]));
    glPushMatrix();
    glMultMatrixf(&m->mat.grid[0][0]);
    glDrawElements(GL_TRIANGLES, s->no_tris * 3, GL_UNSIGNED_SHORT, nullptr);
    glPopMatrix();
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // The engine's draw caches no longer describe GL.
  Global::alpha_enable = Global::blend_mode = Global::fx1 = Global::fx2 = -1;
}

// The pixels of the 64 x 36 viewport, RGBA.
std::vector<unsigned char> ReadViewport() {
  std::vector<unsigned char> px(64 * 36 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, Global::height - 36, 64, 36, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// Engine frames and plain-loop frames of the same cubes in a 64 x 36
// viewport, alternated in one run: the time is the engine's, and "ratio" is
// engine time over plain-loop time.
void BM_RenderFrameAgainstPlainGL(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  World().Build(static_cast<int>(state.range(0)));
  Camera* cam = World().cam;
  // The wide viewport shows less height: back away until every cube is in
  // view, so that both loops draw all of them.
  cam->CameraViewport(0, 0, 64, 36);
  cam->PositionEntity(0, 0, -0.5f * std::sqrt(static_cast<float>(state.range(0))));
  Global::RenderWorld();  // the first frame uploads every buffer object
  // Both loops draw the same picture: count the pixels where they differ.
  const std::vector<unsigned char> engine_pixels = ReadViewport();
  PlainGLFrame(cam, World().cubes);
  glFinish();
  const std::vector<unsigned char> plain_pixels = ReadViewport();
  int differing = 0;
  for (std::size_t i = 0; i < engine_pixels.size(); i += 4)
    if (!std::equal(engine_pixels.begin() + i, engine_pixels.begin() + i + 4, plain_pixels.begin() + i))
      ++differing;
  state.counters["differing_pixels"] = differing;
  // How many show a cube rather than the clear colour (black).
  int covered = 0;
  for (std::size_t i = 0; i < engine_pixels.size(); i += 4)
    if (engine_pixels[i] != 0 || engine_pixels[i + 1] != 0 || engine_pixels[i + 2] != 0) ++covered;
  state.counters["cube_pixels"] = covered;
  using Clock = std::chrono::steady_clock;
  double engine_s = 0.0, plain_s = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Global::RenderWorld();
    glFinish();
    const auto t1 = Clock::now();
    PlainGLFrame(cam, World().cubes);
    glFinish();
    const auto t2 = Clock::now();
    const double engine = std::chrono::duration<double>(t1 - t0).count();
    engine_s += engine;
    plain_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(engine);
  }
  state.counters["drawn"] = static_cast<double>(Camera::render_list.size());
  cam->CameraViewport(0, 0, Global::width, Global::height);
  cam->PositionEntity(0, 0, 0);
  state.counters["plain_ms"] =
      state.iterations() > 0 ? plain_s * 1000.0 / static_cast<double>(state.iterations()) : 0.0;
  state.counters["ratio"] = plain_s > 0.0 ? engine_s / plain_s : 0.0;
}
BENCHMARK(BM_RenderFrameAgainstPlainGL)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The walk over the scene (bounds, frustum test, transparency) and the one
// sort, without drawing.
void BM_RenderWalkAndSort(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  World().Build(static_cast<int>(state.range(0)));
  World().cam->Update();  // the frustum of this camera
  for (auto _ : state) {
    render_list::BuildRenderList(World().cam);
    benchmark::DoNotOptimize(Camera::render_list.size());
  }
  state.counters["listed"] = static_cast<double>(Camera::render_list.size());
}
BENCHMARK(BM_RenderWalkAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The walk over a chain of n meshes, each the child of the one before, all
// behind the camera: hiding and world scale are handed down the walk, so a
// level costs the same however deep it is and the walk grows linearly.
void BM_RenderWalkNestedChain(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  static Mesh* chain = nullptr;
  static int chain_length = 0;
  const int n = static_cast<int>(state.range(0));
  World().Build(0);  // only the camera and the light besides the chain
  if (chain_length != n) {
    if (chain != nullptr) chain->FreeEntity();
    chain = Mesh::CreateCube();
    chain->PositionEntity(0, 0, -50);
    Mesh* parent = chain;
    for (int i = 1; i < n; ++i) parent = Mesh::CreateCube(parent);
    chain_length = n;
  }
  World().cam->Update();
  for (auto _ : state) {
    render_list::BuildRenderList(World().cam);
    benchmark::DoNotOptimize(Camera::render_list.size());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_RenderWalkNestedChain)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Ordering n meshes, a mix of orders and of opaque and transparent ones at
// random distances: one stable sort against inserting each mesh at its place
// (which scans the list for every mesh).
std::vector<Mesh*> MixedMeshes(int n) {
  static std::vector<Mesh*> meshes;
  if (static_cast<int>(meshes.size()) == n) return meshes;
  for (Mesh* m : meshes) m->FreeEntity();
  meshes.clear();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(1.0f, 10000.0f);
  for (int i = 0; i < n; ++i) {
    Mesh* m = Mesh::CreateMesh();
    const int kind = i % 10;
    m->order = kind == 0 ? 1 : (kind == 1 ? -1 : 0);
    m->alpha_order = kind >= 5 ? dist(rng) : 0.0f;
    meshes.push_back(m);
  }
  return meshes;
}

void BM_OrderBySort(benchmark::State& state) {
  const std::vector<Mesh*> meshes = MixedMeshes(static_cast<int>(state.range(0)));
  std::vector<Mesh*> work;
  for (auto _ : state) {
    work = meshes;
    render_list::SortForDrawing(work);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_OrderBySort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_OrderByInsertion(benchmark::State& state) {
  const std::vector<Mesh*> meshes = MixedMeshes(static_cast<int>(state.range(0)));
  std::list<Mesh*> list;
  for (auto _ : state) {
    list.clear();
    for (Mesh* m : meshes) render_list::Insert(list, m);
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_OrderByInsertion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
