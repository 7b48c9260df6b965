// Rendering speed: whole frames of lit cubes (one camera, one light, a small
// viewport), the render walk with its sort alone, the walk over a deep chain
// of nested meshes, and building the render list by one sort against
// inserting every mesh at its place.
//
// Needs an X display (run under xvfb-run): the benchmarks make their own
// hidden window.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"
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

  void Build(int n) {
    if (n == built_) return;
    for (Entity* e : owned_) e->FreeEntity();
    owned_.clear();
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
