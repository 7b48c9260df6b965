// 3DS and MD2 reading: 3DS time grows linearly with the faces however many
// face-material lists share them, a 250 x 250-vertex 3DS grid is loaded as
// one mesh beside a general model-import library on the same file in the
// same run, the wrapper's two 3DS readers take the same files, and an MD2
// of many frames is read.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/cpu_time.h"
#include "engine/api/quarvel.h"
#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/formats/loader_3ds.h"
#include "engine/formats/md2.h"
#include "engine/geometry/mesh.h"
#include "tests/wrapper/readers/3ds_writer.h"

#ifdef LB_HAVE_WRAPPER
#include "wrapper/readers/3ds_anim_reader.h"
#include "wrapper/readers/3ds_reader.h"
#include "wrapper/scene/brush.h"
#include "wrapper/startup.h"
#include "wrapper/world/world.h"
#endif

#ifdef LB_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

// The 3DS files are written with the readers' tests' chunk writer.
using tdstest::Chunk;
using tdstest::Raw;
using tdstest::Str;
using tdstest::U16;

std::string Write(const std::string& name, const std::string& bytes, const std::string& ext) {
  const std::string path = "/tmp/lb_3ds_bench_" + std::to_string(getpid()) + "_" + name + ext;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// One object of a strip of quads (two faces each) over `faces` faces, its
// faces dealt round-robin to `lists` materials.
std::string Strip(int faces, int lists) {
  const int quads = (faces + 1) / 2;
  std::string verts = U16((quads + 1) * 2);
  for (int i = 0; i <= quads; ++i)
    for (int y = 0; y < 2; ++y)
      verts += Raw(static_cast<float>(i)) + Raw(static_cast<float>(y)) + Raw(0.0f);
  std::string body = U16(faces);
  for (int f = 0; f < faces; ++f) {
    const int q = f / 2, a = q * 2;
    if (f % 2 == 0) {
      body += U16(a) + U16(a + 2) + U16(a + 1) + U16(0);
    } else {
      body += U16(a + 1) + U16(a + 2) + U16(a + 3) + U16(0);
    }
  }
  std::string materials, face_lists;
  for (int l = 0; l < lists; ++l) {
    const std::string name = "m" + std::to_string(l);
    materials += Chunk(0xAFFF, Chunk(0xA000, Str(name)));
    std::string list;
    int n = 0;
    for (int f = l; f < faces; f += lists) list += U16(f), ++n;
    face_lists += Chunk(0x4130, Str(name) + U16(n) + list);
  }
  const std::string object =
      Chunk(0x4000, Str("strip") + Chunk(0x4100, Chunk(0x4110, verts) + Chunk(0x4120, body + face_lists)));
  return Chunk(0x4D4D, Chunk(0x3D3D, materials + object));
}

// side x side vertices in objects of at most 125 quad rows (face lists count
// in 16 bits), each with its texture coordinates.
std::string Grid(int side) {
  std::string objects;
  for (int row0 = 0; row0 + 1 < side; row0 += 125) {
    const int row1 = std::min(row0 + 125, side - 1);
    const int rows = row1 - row0 + 1;
    std::string verts = U16(rows * side), uv = U16(rows * side), faces;
    for (int z = row0; z <= row1; ++z)
      for (int x = 0; x < side; ++x) {
        verts += Raw(static_cast<float>(x)) + Raw(0.0f) + Raw(static_cast<float>(z));
        uv += Raw(x / float(side)) + Raw(z / float(side));
      }
    int n = 0;
    for (int z = 0; z + 1 < rows; ++z)
      for (int x = 0; x + 1 < side; ++x) {
        const int a = z * side + x;
        faces += U16(a) + U16(a + side) + U16(a + 1) + U16(0);
        faces += U16(a + 1) + U16(a + side) + U16(a + side + 1) + U16(0);
        n += 2;
      }
    objects += Chunk(0x4000, Str("g" + std::to_string(row0)) +
                                 Chunk(0x4100, Chunk(0x4110, verts) + Chunk(0x4140, uv) +
                                                   Chunk(0x4120, U16(n) + faces)));
  }
  return Chunk(0x4D4D, Chunk(0x3D3D, objects));
}

// `objects` objects of one triangle each; with `painted` set, each object's
// face is listed under the file's one material.
std::string Objects(int objects, bool painted) {
  const std::string materials = painted ? Chunk(0xAFFF, Chunk(0xA000, Str("m"))) : std::string();
  std::string body;
  for (int o = 0; o < objects; ++o) {
    const float x = static_cast<float>(o);
    const std::string verts = U16(3) + Raw(x) + Raw(0.0f) + Raw(0.0f) + Raw(x + 1.0f) + Raw(0.0f) + Raw(0.0f) +
                              Raw(x) + Raw(1.0f) + Raw(0.0f);
    std::string faces = U16(1) + U16(0) + U16(1) + U16(2) + U16(0);
    if (painted) faces += Chunk(0x4130, Str("m") + U16(1) + U16(0));
    body += Chunk(0x4000, Str("o" + std::to_string(o)) + Chunk(0x4100, Chunk(0x4110, verts) + Chunk(0x4120, faces)));
  }
  return Chunk(0x4D4D, Chunk(0x3D3D, materials + body));
}

std::string ObjectsFile(int objects, bool painted) {
  return Write("objects" + std::to_string(objects) + (painted ? "p" : ""), Objects(objects, painted), ".3ds");
}

void BM_3DSObjects(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const std::string path = ObjectsFile(objects, state.range(1) != 0);
  for (auto _ : state) {
    Mesh* m = Loader3DS::Load3DS(path);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    if (m != nullptr) m->FreeEntity();
    while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
    state.ResumeTiming();
  }
  state.SetComplexityN(objects);
  state.counters["objects"] = objects;
  std::remove(path.c_str());
}
BENCHMARK(BM_3DSObjects)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_3DSFacesOverLists(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0)), lists = static_cast<int>(state.range(1));
  const std::string path = Write("strip" + std::to_string(faces) + "_" + std::to_string(lists), Strip(faces, lists), ".3ds");
  for (auto _ : state) {
    Mesh* m = Loader3DS::Load3DS(path);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
    state.PauseTiming();
    while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
    state.ResumeTiming();
  }
  state.SetComplexityN(faces);
  state.counters["faces"] = faces;
  state.counters["lists"] = lists;
  std::remove(path.c_str());
}
BENCHMARK(BM_3DSFacesOverLists)
    ->ArgsProduct({{1000, 10000, 60000}, {1, 100, 1000}})
    ->Unit(benchmark::kMillisecond);

const std::string& GridFile() {
  static const std::string path = Write("grid250", Grid(250), ".3ds");
  return path;
}

void BM_3DSGrid250_Quarvel(benchmark::State& state) {
  for (auto _ : state) {
    Mesh* m = qvLoadMesh(GridFile().c_str(), nullptr);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
}
BENCHMARK(BM_3DSGrid250_Quarvel)->Unit(benchmark::kMillisecond);

#ifdef LB_HAVE_ASSIMP
void BM_3DSGrid250_Assimp(benchmark::State& state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(GridFile(), 0);
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_3DSGrid250_Assimp)->Unit(benchmark::kMillisecond);
#endif

#ifdef LB_HAVE_WRAPPER
// The wrapper's two 3DS readers over the same files: T3DS makes a mesh per
// face-material list, T3DS2 paints one surface per object.
void StartWrapper() {
  static const bool started = [] {
    quarvel::InitWrapperModule();
    quarvel::TGlobal::InitGlobals();
    return true;
  }();
  (void)started;
}

quarvel::Ref<quarvel::TMesh> ReadWrapper(int reader, const std::string& path) {
  return reader == 1 ? quarvel::T3DS::Load3DS(path, nullptr) : quarvel::T3DS2::LoadAnim3DS(path, nullptr);
}

// Frees a load and the brushes it left in the world.
void FreeWrapperLoad(const quarvel::Ref<quarvel::TMesh>& m) {
  if (m != nullptr) m->FreeEntity();
  for (const quarvel::Ref<quarvel::TBrush>& b : quarvel::TBrush::brush_list().Snapshot()) b->FreeBrush();
}

// Times loads of one file through a wrapper reader; freeing each load is
// left out of the time.
void TimeWrapperLoads(benchmark::State& state, int reader, const std::string& path) {
  for (auto _ : state) {
    quarvel::Ref<quarvel::TMesh> m = ReadWrapper(reader, path);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    FreeWrapperLoad(m);
    state.ResumeTiming();
  }
}

void WrapperFacesOverLists(benchmark::State& state, int reader) {
  StartWrapper();
  const int faces = static_cast<int>(state.range(0)), lists = static_cast<int>(state.range(1));
  const std::string path =
      Write("wstrip" + std::to_string(faces) + "_" + std::to_string(lists), Strip(faces, lists), ".3ds");
  TimeWrapperLoads(state, reader, path);
  state.SetComplexityN(faces);
  state.counters["faces"] = faces;
  state.counters["lists"] = lists;
  std::remove(path.c_str());
}
void BM_3DSFacesOverLists_T3DS(benchmark::State& state) { WrapperFacesOverLists(state, 1); }
void BM_3DSFacesOverLists_T3DS2(benchmark::State& state) { WrapperFacesOverLists(state, 2); }
BENCHMARK(BM_3DSFacesOverLists_T3DS)
    ->ArgsProduct({{1000, 10000, 60000}, {1, 100, 1000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_3DSFacesOverLists_T3DS2)
    ->ArgsProduct({{1000, 10000, 60000}, {1, 100, 1000}})
    ->Unit(benchmark::kMillisecond);

// Files of many small objects: each object is a mesh of its own under the
// model's root, so the time per object (per_object) should not grow with
// their number. One load goes untimed first: the first load into a fresh
// heap takes several times as long at every size (the memory is new to the
// process), and the largest files run one timed iteration only.
void WrapperObjects(benchmark::State& state, int reader) {
  StartWrapper();
  const int objects = static_cast<int>(state.range(0));
  const std::string path = ObjectsFile(objects, state.range(1) != 0);
  FreeWrapperLoad(ReadWrapper(reader, path));
  TimeWrapperLoads(state, reader, path);
  state.SetComplexityN(objects);
  state.counters["objects"] = objects;
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::remove(path.c_str());
}
void BM_3DSObjects_T3DS(benchmark::State& state) { WrapperObjects(state, 1); }
void BM_3DSObjects_T3DS2(benchmark::State& state) { WrapperObjects(state, 2); }
BENCHMARK(BM_3DSObjects_T3DS)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_3DSObjects_T3DS2)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

void WrapperGrid(benchmark::State& state, int reader) {
  StartWrapper();
  for (auto _ : state) {
    quarvel::Ref<quarvel::TMesh> m = ReadWrapper(reader, GridFile());
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    FreeWrapperLoad(m);
    state.ResumeTiming();
  }
}
void BM_3DSGrid250_T3DS(benchmark::State& state) { WrapperGrid(state, 1); }
void BM_3DSGrid250_T3DS2(benchmark::State& state) { WrapperGrid(state, 2); }
BENCHMARK(BM_3DSGrid250_T3DS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_3DSGrid250_T3DS2)->Unit(benchmark::kMillisecond);
#endif

// An MD2 of `frames` frames of `verts` vertices.
std::string Md2(int frames, int verts) {
  const int tris = verts - 2;
  const std::int32_t off_st = 68, off_tris = off_st + verts * 4, off_frames = off_tris + tris * 12;
  const std::int32_t frame_size = 40 + 4 * verts, end = off_frames + frame_size * frames;
  const std::int32_t h[17] = {0x32504449, 8,     256,   256,      frame_size, 0,          verts, verts, tris,
                              0,          frames, end,  off_st,   off_tris,   off_frames, end,   end};
  std::string out;
  for (std::int32_t v : h) out += Raw(v);
  for (int j = 0; j < verts; ++j) out += Raw(static_cast<std::int16_t>(j % 256)) + Raw(static_cast<std::int16_t>(j / 256));
  for (int t = 0; t < tris; ++t)
    for (int k = 0; k < 6; ++k) out += U16(t + k % 3);
  for (int f = 0; f < frames; ++f) {
    out += Raw(0.1f) + Raw(0.1f) + Raw(0.1f) + Raw(0.0f) + Raw(0.0f) + Raw(static_cast<float>(f));
    out += std::string(16, '\0');
    for (int j = 0; j < verts; ++j)
      out += std::string{char(j % 256), char(j / 256), char(f % 256), char(j % 162)};
  }
  return out;
}

void BM_MD2Frames(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const std::string path = Write("md2_" + std::to_string(frames), Md2(frames, 2000), ".md2");
  for (auto _ : state) {
    Mesh* m = MD2::LoadMD2(path);
    benchmark::DoNotOptimize(m);
    if (m != nullptr) m->FreeEntity();
  }
  state.SetComplexityN(frames);
  std::remove(path.c_str());
}
BENCHMARK(BM_MD2Frames)->Arg(20)->Arg(200)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// MD2 files of 20, 200 and 2,000 frames of 2,000 vertices read in turn in
// each iteration: the time per frame of each (us_per_frame_N, this thread's
// CPU time, reading and freeing) and "growth",
// the time per frame at 2,000 frames over that at 20.
//
// With range(0) 1 the allocator keeps the pages it was given (no fresh
// mapping per big array, no trimming): the arrays of 2,000 frames (about
// 190 MB) are past the size up to which glibc reuses freed memory, so by
// default every read of them maps fresh pages, and the kernel's first touch
// of each page costs more than decoding what it holds. Kept pages show the
// decode alone.
void BM_MD2FrameGrowth(benchmark::State& state) {
  if (state.range(0) == 1) {
    mallopt(M_MMAP_MAX, 0);  // no big block mapped by itself
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  constexpr int kFrameCounts[] = {20, 200, 2000};
  std::string paths[3];
  double seconds[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k)
    paths[k] = Write("md2g_" + std::to_string(kFrameCounts[k]), Md2(kFrameCounts[k], 2000), ".md2");
  // One untimed read of each first: with kept pages the heap then holds
  // every page the reads need.
  for (const std::string& path : paths)
    if (Mesh* m = MD2::LoadMD2(path)) m->FreeEntity();
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const double t0 = benchtime::ThreadSeconds();
      Mesh* m = MD2::LoadMD2(paths[k]);
      benchmark::DoNotOptimize(m);
      if (m != nullptr) m->FreeEntity();
      seconds[k] += benchtime::ThreadSeconds() - t0;
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  double per_frame[3];
  for (int k = 0; k < 3; ++k) {
    per_frame[k] = seconds[k] / iterations / kFrameCounts[k];
    state.counters["us_per_frame_" + std::to_string(kFrameCounts[k])] = per_frame[k] * 1e6;
    std::remove(paths[k].c_str());
  }
  state.counters["growth"] = per_frame[0] > 0.0 ? per_frame[2] / per_frame[0] : 0.0;
  if (state.range(0) == 1) {
    // Back to glibc's defaults.
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  }
}
BENCHMARK(BM_MD2FrameGrowth)->ArgName("kept_pages")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
