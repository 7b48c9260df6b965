// The wrapper's texture pipeline: n loads of distinct 4 x 4 TGA files, and
// one file loaded n times (cache hits). Binding a texture extends both list
// mirrors by their new tail instead of copying them, so the cost per load
// stays flat but for the cache walk, which compares ints before names.
// Also the upload of one image with its mip levels.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "wrapper/material/dds_module.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"

namespace {

using namespace quarvel;

bool EnsureGL() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  state = -1;
  if (!glfwInit()) return false;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* w = glfwCreateWindow(160, 120, "texture bench", nullptr, nullptr);
  if (w == nullptr) return false;
  glfwMakeContextCurrent(w);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) return false;
  glGetError();
  qvStartEngineGraphics(160, 120, 0, 2, 60);
  qvClearTextureFilters();
  InitDDSModule();
  InitPixmapLoaderModule();
  state = 1;
  return true;
}

// The folder of generated files: tex<i>.tga, 4 x 4 pixels, 24 bits, each its own colour.
const std::filesystem::path& Folder(int n) {
  static std::filesystem::path dir;
  static int made = 0;
  if (dir.empty())
    dir = std::filesystem::temp_directory_path() / ("lb_texture_bench_" + std::to_string(::getpid()));
  if (made < n) {
    std::filesystem::create_directories(dir);
    for (int i = made; i < n; ++i) {
      std::vector<std::uint8_t> b(18, 0);
      b[2] = 2;
      b[12] = 4;
      b[14] = 4;
      b[16] = 24;
      b[17] = 0x20;
      for (int p = 0; p < 16; ++p) {
        b.push_back(static_cast<std::uint8_t>(i));
        b.push_back(static_cast<std::uint8_t>(i >> 8));
        b.push_back(static_cast<std::uint8_t>(p));
      }
      std::ofstream((dir / ("tex" + std::to_string(i) + ".tga")).string(), std::ios::binary)
          .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    made = n;
  }
  return dir;
}

// Frees every texture the loads made and empties the mirrors.
void ClearTextures() {
  for (const Ref<TTexture>& t : TTexture::tex_list_loaded().Snapshot()) t->FreeTexture();
  for (MirrorOf<TTexture>* m : {&TTexture::tex_list_loaded(), &TTexture::tex_list()}) {
    m->Clear();
    m->cursor = 0;
  }
}

void BM_LoadDistinctFiles(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const std::filesystem::path dir = Folder(n);
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back((dir / ("tex" + std::to_string(i) + ".tga")).string());
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(TTexture::LoadTexture(name, 0, nullptr));
    state.PauseTiming();
    ClearTextures();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadDistinctFiles)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LoadOneFileRepeatedly(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const std::string name = (Folder(1) / "tex0.tga").string();
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(TTexture::LoadTexture(name, 0, nullptr));
    state.PauseTiming();
    ClearTextures();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadOneFileRepeatedly)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One RGBA image of side n uploaded with every mip level (the upload of
// every loaded image): level 0 as given, the smaller levels halved on the
// CPU. 1000 is not a power of two, so its odd levels fold three columns.
void BM_UploadMipmapped(benchmark::State& state) {
  if (!EnsureGL()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 31);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (auto _ : state) {
    qvUploadMipmappedRGBA(GL_TEXTURE_2D, n, n, px.data());
    glFinish();
  }
  glDeleteTextures(1, &name);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(px.size()));
}
BENCHMARK(BM_UploadMipmapped)->Arg(256)->Arg(1000)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
