// Rendering speed: whole frames of lit cubes (one camera, one light, a small
// viewport), the same frames against a plain GL loop that draws each cube's
// buffers with its own modelview and beside Irrlicht where it is present
// (with the GL calls per drawn surface counted), the render walk with its sort alone, the walk over a deep chain
// of nested meshes, many MD2 models behind the camera, and building the
// render list by one sort against inserting every mesh at its place.
//
// Needs an X display (run under xvfb-run): the benchmarks make their own
// hidden window.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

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
#include "bench/cpu_time.h"
#include "bench/gl_window.h"
#include "bench/irrlicht_side.h"

// ---- Counting GL calls ----------------------------------------------------------
// The fixed-function calls of the mesh draw are defined here, so that the
// engine's calls (and any other library's) reach them first: each counts
// itself and calls the GL library's own. The calls that GLEW answers
// through pointers are counted by swapping those pointers (CountGLEWCalls).
namespace {
long long gl_calls = 0;
}  // namespace

#define LB_COUNTED(name, params, args)                                              \
  extern "C" void name params {                                                      \
    ++gl_calls;                                                                      \
    static auto* real = reinterpret_cast<void(*) params>(dlsym(RTLD_NEXT, #name)); \
    real args;                                                                       \
  }
LB_COUNTED(glEnable, (GLenum cap), (cap))
LB_COUNTED(glDisable, (GLenum cap), (cap))
LB_COUNTED(glEnableClientState, (GLenum a), (a))
LB_COUNTED(glDisableClientState, (GLenum a), (a))
LB_COUNTED(glDepthMask, (GLboolean f), (f))
LB_COUNTED(glShadeModel, (GLenum m), (m))
LB_COUNTED(glCullFace, (GLenum m), (m))
LB_COUNTED(glBlendFunc, (GLenum a, GLenum b), (a, b))
LB_COUNTED(glAlphaFunc, (GLenum a, GLclampf r), (a, r))
LB_COUNTED(glMatrixMode, (GLenum m), (m))
LB_COUNTED(glPushMatrix, (void), ())
LB_COUNTED(glPopMatrix, (void), ())
LB_COUNTED(glLoadIdentity, (void), ())
LB_COUNTED(glMultMatrixf, (const GLfloat* m), (m))
LB_COUNTED(glLoadMatrixf, (const GLfloat* m), (m))
LB_COUNTED(glVertexPointer, (GLint n, GLenum t, GLsizei s, const GLvoid* p), (n, t, s, p))
LB_COUNTED(glNormalPointer, (GLenum t, GLsizei s, const GLvoid* p), (t, s, p))
LB_COUNTED(glColorPointer, (GLint n, GLenum t, GLsizei s, const GLvoid* p), (n, t, s, p))
LB_COUNTED(glTexCoordPointer, (GLint n, GLenum t, GLsizei s, const GLvoid* p), (n, t, s, p))
LB_COUNTED(glDrawElements, (GLenum m, GLsizei c, GLenum t, const GLvoid* i), (m, c, t, i))
LB_COUNTED(glMaterialfv, (GLenum f, GLenum p, const GLfloat* v), (f, p, v))
LB_COUNTED(glMaterialf, (GLenum f, GLenum p, GLfloat v), (f, p, v))
LB_COUNTED(glLightModelfv, (GLenum p, const GLfloat* v), (p, v))
LB_COUNTED(glLightModeli, (GLenum p, GLint v), (p, v))
LB_COUNTED(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
LB_COUNTED(glBindTexture, (GLenum t, GLuint n), (t, n))
LB_COUNTED(glTexEnvi, (GLenum t, GLenum p, GLint v), (t, p, v))
LB_COUNTED(glTexEnvf, (GLenum t, GLenum p, GLfloat v), (t, p, v))
LB_COUNTED(glTexGeni, (GLenum c, GLenum p, GLint v), (c, p, v))
LB_COUNTED(glColorMaterial, (GLenum f, GLenum m), (f, m))
LB_COUNTED(glFogf, (GLenum p, GLfloat v), (p, v))
#undef LB_COUNTED

namespace {

PFNGLBINDBUFFERPROC real_bind_buffer = nullptr;
PFNGLACTIVETEXTUREPROC real_active_texture = nullptr;
PFNGLCLIENTACTIVETEXTUREPROC real_client_active_texture = nullptr;
PFNGLUSEPROGRAMPROC real_use_program = nullptr;

void GLAPIENTRY CountedBindBuffer(GLenum t, GLuint b) {
  ++gl_calls;
  real_bind_buffer(t, b);
}
void GLAPIENTRY CountedActiveTexture(GLenum u) {
  ++gl_calls;
  real_active_texture(u);
}
void GLAPIENTRY CountedClientActiveTexture(GLenum u) {
  ++gl_calls;
  real_client_active_texture(u);
}
void GLAPIENTRY CountedUseProgram(GLuint p) {
  ++gl_calls;
  real_use_program(p);
}

void CountGLEWCalls() {
  real_bind_buffer = __glewBindBuffer;
  __glewBindBuffer = CountedBindBuffer;
  real_active_texture = __glewActiveTexture;
  __glewActiveTexture = CountedActiveTexture;
  real_client_active_texture = __glewClientActiveTexture;
  __glewClientActiveTexture = CountedClientActiveTexture;
  real_use_program = __glewUseProgram;
  __glewUseProgram = CountedUseProgram;
}

}  // namespace

namespace {

bool EnsureGL() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) state = benchgl::OpenWindow(160, 120, "render bench", CountGLEWCalls) != nullptr ? 1 : -1;
  return state == 1;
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

// The GL calls of one engine frame over the surfaces it draws (one per cube).
double GLCallsPerSurface() {
  const long long before = gl_calls;
  Global::RenderWorld();
  glFinish();
  const double drawn = static_cast<double>(Camera::render_list.size());
  return drawn > 0 ? static_cast<double>(gl_calls - before) / drawn : 0.0;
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
  state.counters["gl_calls_per_surface"] = GLCallsPerSurface();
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

#ifdef LB_HAVE_IRRLICHT
// The same lit cubes in Irrlicht: its own device at 64 x 36, a cube scene
// node (12 triangles) per cube at the engine's places with the engine's
// colour as lit material, the camera backed away as the engine's.
class IrrlichtCubes {
 public:
  bool Build(int n) {
    if (n == built_) return true;
    if (!device_.Open(64, 36)) return false;
    device_.Clear();
    int side = 1;
    while (side * side < n) ++side;
    std::vector<benchirr::Place> places;
    for (int i = 0; i < n; ++i) {
      const float x = static_cast<float>(i % side) - side * 0.5f;
      const float y = static_cast<float>(i / side) - side * 0.5f;
      places.push_back({x * 2.5f, y * 2.5f, side * 2.0f + 10.0f, 0.0f, 0.0f});
    }
    device_.AddCubes(places, 200, 120, 60);
    device_.CameraAndLight(64.0f / 36.0f, 2000.0f, -0.5f * std::sqrt(static_cast<float>(n)), Global::ambient_red);
    built_ = n;
    return true;
  }
  void Frame() { device_.Frame(); }

 private:
  benchirr::Device device_;
  int built_ = -1;
};

// Engine frames and Irrlicht frames of the same cubes at 64 x 36 with the
// default settings, alternated in one run: the time is the engine's (wall
// clock), "cpu_ms" and "irrlicht_cpu_ms" the process CPU time of each frame
// and "ratio" engine over Irrlicht in CPU time.
void BM_RenderFrameAgainstIrrlicht(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  GLFWwindow* engine_window = glfwGetCurrentContext();
  const int n = static_cast<int>(state.range(0));
  World().Build(n);
  Camera* cam = World().cam;
  cam->CameraViewport(0, 0, 64, 36);
  cam->PositionEntity(0, 0, -0.5f * std::sqrt(static_cast<float>(n)));
  Global::RenderWorld();
  glFinish();
  static IrrlichtCubes irr_cubes;
  if (!irr_cubes.Build(n)) {
    state.SkipWithError("no Irrlicht device");
    return;
  }
  irr_cubes.Frame();
  glfwMakeContextCurrent(engine_window);
  state.counters["gl_calls_per_surface"] = GLCallsPerSurface();
  using Clock = std::chrono::steady_clock;
  double engine_s = 0.0, irr_s = 0.0;
  for (auto _ : state) {
    glfwMakeContextCurrent(engine_window);
    const auto t0 = Clock::now();
    engine_s += benchtime::CpuSeconds([] {
      Global::RenderWorld();
      glFinish();
    });
    const auto t1 = Clock::now();
    irr_s += benchtime::CpuSeconds([] { irr_cubes.Frame(); });
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  glfwMakeContextCurrent(engine_window);
  cam->CameraViewport(0, 0, Global::width, Global::height);
  cam->PositionEntity(0, 0, 0);
  const double frames = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = frames > 0 ? engine_s * 1000.0 / frames : 0.0;
  state.counters["irrlicht_cpu_ms"] = frames > 0 ? irr_s * 1000.0 / frames : 0.0;
  state.counters["ratio"] = irr_s > 0.0 ? engine_s / irr_s : 0.0;
}
BENCHMARK(BM_RenderFrameAgainstIrrlicht)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
#endif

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

// Frames of n copies of a real MD2 model, all behind the camera: read whole
// with LoadAnimMesh (range 1 = 0; its surfaces are not counted, and it is
// culled by where its frames reach) or merged into a still mesh of frame 0
// with LoadMesh (range 1 = 1, culled by its bounds). Both should cost about
// the walk alone; "triangles" counts what the frame listed.
void BM_MD2ModelsBehindTheCamera(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const bool whole = state.range(1) == 0;
  const char* file = "/usr/share/assimp/models/MD2/sydney.md2";
  World().Build(0);  // only the camera and the light besides the models
  Mesh* model = whole ? Mesh::LoadAnimMesh(file) : Mesh::LoadMesh(file);
  if (model == nullptr) {
    state.SkipWithError("the model does not load");
    return;
  }
  std::vector<Mesh*> models{model};
  for (int i = 1; i < n; ++i) models.push_back(static_cast<Mesh*>(model->CopyEntity(nullptr)));
  for (int i = 0; i < n; ++i) {
    models[i]->PositionEntity(static_cast<float>(i % 25) * 60.0f - 720.0f, static_cast<float>(i / 25) * 60.0f,
                              -300.0f);
    models[i]->SetAnimTime(static_cast<float>(i % 40), 0);  // a posed frame to draw
  }
  Global::RenderWorld();  // the first frame uploads every buffer object
  glFinish();
  for (auto _ : state) {
    Global::RenderWorld();
    glFinish();
  }
  state.counters["triangles"] = static_cast<double>(Camera::CountRenderedTriangles());
  for (Mesh* m : models) m->FreeEntity();
}
BENCHMARK(BM_MD2ModelsBehindTheCamera)
    ->Args({500, 0})
    ->Args({500, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
