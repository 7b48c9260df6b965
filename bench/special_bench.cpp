// Special entities: rebuilding the quads of a batch of batch sprites and
// freeing a batch, collecting particle points into their batches, and rebuilding the surface
// of a metaball fluid.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/geometry/sprite.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"
#include "engine/special/blob.h"
#include "engine/special/fluid.h"
#include "engine/special/particle_batch.h"

namespace {

// ---- Batch sprites ------------------------------------------------------------------

// One batch of n turned, scaled and coloured sprites spread over a square.
BatchSpriteMesh* SpriteBatch(int n) {
  static int built = -1;
  if (built != n) {
    Global::ClearWorld(1, 0, 0);
    BatchSprite::batch_list.clear();
    BatchSprite::current_batch = 0;
    for (int i = 0; i < n; ++i) {
      BatchSprite* s = BatchSprite::CreateBatchSprite();
      s->PositionEntity(static_cast<float>(i % 128), static_cast<float>(i / 128), 50.0f);
      s->RotateSprite(static_cast<float>(i % 360));
      s->ScaleSprite(1.5f, 0.5f);
      s->EntityColor(static_cast<float>(i % 256), 128, 64, 0);
    }
    built = n;
  }
  return BatchSprite::batch_list[1];
}

// The CPU side of a batch render: every quad rebuilt, bounds measured.
void BM_BatchQuads(benchmark::State& state) {
  BatchSpriteMesh* mesh = SpriteBatch(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    mesh->UpdateQuads();
    benchmark::DoNotOptimize(mesh->surf->vert_coords.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchQuads)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Freeing a batch mesh frees its n sprites; each leaves the batch's sprite
// list in constant time, so the whole free grows linearly with n.
void BM_FreeBatchMesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Global::ClearWorld(1, 0, 0);
    BatchSprite::batch_list.clear();
    BatchSprite::current_batch = 0;
    for (int i = 0; i < n; ++i) BatchSprite::CreateBatchSprite();
    BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
    state.ResumeTiming();
    mesh->FreeEntity();
    benchmark::DoNotOptimize(BatchSprite::batch_list.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FreeBatchMesh)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// ---- Particles ---------------------------------------------------------------------------
//
// Every render-mode-3 sprite of a pass looks up its batch by (texture, blend,
// order) and appends one point. The engine's search uses a hash map checked
// once per pass; the reference is the ordered walk of the batch list that
// the map must agree with.

struct ParticleScene {
  int particles = -1, batches = -1;
  std::vector<Sprite*> sprites;
};

ParticleScene& Particles(int particles, int batches) {
  static ParticleScene scene;
  if (scene.particles != particles || scene.batches != batches) {
    Global::ClearWorld(1, 0, 0);
    scene.sprites.clear();
    for (int i = 0; i < particles; ++i) {
      Sprite* s = Sprite::CreateSprite();
      s->SpriteRenderMode(3);
      s->EntityOrder(i % batches);
      s->PositionEntity(static_cast<float>(i % 100), static_cast<float>(i / 100 % 100), 50.0f);
      scene.sprites.push_back(s);
      ParticleBatch::BatchOf(s);
    }
    scene.particles = particles;
    scene.batches = batches;
  }
  return scene;
}

ParticleBatch* ScanForBatch(Texture* tex, int blend, int order) {
  for (ParticleBatch* b : ParticleBatch::particle_batch_list)
    if (b->brush.tex[0] == tex && b->brush.blend == blend && b->order == order) return b;
  return nullptr;
}

void BM_CollectPoints(benchmark::State& state) {
  ParticleScene& scene = Particles(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    ParticleBatch::BeginPass();
    for (Sprite* s : scene.sprites) ParticleBatch::BatchOf(s)->AddPoint(s);
    ParticleBatch::EndPass();  // nothing drawn: the points go
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectPoints)
    ->Args({1000, 1})->Args({10000, 10})->Args({100000, 100})
    ->Unit(benchmark::kMicrosecond);

void BM_CollectPointsByScan(benchmark::State& state) {
  ParticleScene& scene = Particles(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    ParticleBatch::BeginPass();
    for (Sprite* s : scene.sprites) ScanForBatch(s->brush.tex[0], s->brush.blend, s->order)->AddPoint(s);
    ParticleBatch::EndPass();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectPointsByScan)
    ->Args({1000, 1})->Args({10000, 10})->Args({100000, 100})
    ->Unit(benchmark::kMicrosecond);

// ---- Fluids --------------------------------------------------------------------------------
//
// One rebuild of a fluid's surface for a camera looking at n blobs. The
// built-in field memoises vertex normals by position; the same field given
// as an application function is sampled afresh for every vertex.

struct FluidScene {
  int blobs = -1;
  Fluid* fluid = nullptr;
  Camera* cam = nullptr;
};

FluidScene& Blobs(int n) {
  static FluidScene scene;
  if (scene.blobs != n) {
    Global::ClearWorld(1, 0, 0);
    scene.cam = Camera::CreateCamera();
    scene.cam->CameraRange(1, 200);
    scene.cam->UpdateProjMatrix();
    scene.cam->ExtractFrustum();
    scene.fluid = Fluid::CreateFluid();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-6.0f, 6.0f);
    const float charge = 8.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
      Blob::CreateBlob(scene.fluid, charge)->PositionEntity(d(rng), d(rng), 25.0f + d(rng));
    scene.blobs = n;
  }
  return scene;
}

float BlobFieldAsApplication(float x, float y, float z) { return Fluid::BlobField(x, y, z); }

void BM_FluidSurface(benchmark::State& state) {
  FluidScene& scene = Blobs(static_cast<int>(state.range(0)));
  scene.fluid->FluidFunction(state.range(1) != 0 ? &BlobFieldAsApplication : nullptr);
  for (auto _ : state) scene.fluid->BuildSurface(scene.cam);
  state.counters["vertices"] = static_cast<double>(scene.fluid->GetSurface(1)->no_verts);
}
BENCHMARK(BM_FluidSurface)
    ->ArgNames({"blobs", "app_field"})
    ->Args({4, 0})->Args({32, 0})->Args({256, 0})
    ->Args({4, 1})->Args({32, 1})->Args({256, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
