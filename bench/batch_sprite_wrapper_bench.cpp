// Making wrapped batch sprites through the commands: n sprites spread over
// batches of at most `per_batch` each (every batch mesh made and wrapped by
// TBatchSprite::CreateBatchMesh, the sprites by CreateBatchSprite with the
// batch mesh as parent, then coloured and placed). Binding each sprite
// wrapper copies the entity list and the root's child list again; those
// copies read only what the engine appended since, so the time per sprite
// (per_sprite) stays the same from 1,000 to 100,000 sprites.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/api/quarvel.h"
#include "wrapper/batch_sprite.h"
#include "wrapper/brush.h"
#include "wrapper/camera.h"
#include "wrapper/commands.h"
#include "wrapper/global.h"
#include "wrapper/light.h"
#include "wrapper/pick.h"
#include "wrapper/pivot.h"
#include "wrapper/surface.h"

namespace {

using namespace quarvel;

// An empty engine world with empty wrapper maps and mirrors, and the root
// wrapped again.
void ResetWorld() {
  for (MirrorOf<TEntity>* m : {&TEntity::entity_list(), &TEntity::animate_list(), &TPick::pick_list()}) {
    m->Clear();
    m->cursor = 0;
  }
  TCamera::camera_list().Clear();
  TCamera::camera_list().cursor = 0;
  TLight::light_list().Clear();
  TLight::light_list().cursor = 0;
  TBrush::brush_list().Clear();
  TBrush::brush_list().cursor = 0;
  TEntity::pending_list().Clear();
  TGlobal::root_ent().reset();
  TGlobal::camera_in_use().reset();
  TPick::picked_ent().reset();
  TBatchSprite::batch_list().assign(1, nullptr);
  for (FamilyMap* m : {&TEntity::Family(), &TMatrix::Family(), &TSurface::Family(), &TBrush::Family()})
    m->Clear();
  qvClearWorld(1, 1, 1);
  TGlobal::InitGlobals();
}

// range(0): sprites made; range(1): sprites per batch.
void BM_CreateBatchSprites(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int per_batch = static_cast<int>(state.range(1));
  std::vector<Ref<TBatchSprite>> sprites;
  sprites.reserve(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    sprites.clear();
    state.ResumeTiming();
    Ref<TBatchSpriteMesh> batch;
    for (int i = 0; i < n; ++i) {
      if (i % per_batch == 0) batch = TBatchSprite::CreateBatchMesh(*TBatchSprite::current_batch + 1);
      Ref<TBatchSprite> s = CreateBatchSprite(batch);
      EntityColor(s, 255.0f, 128.0f, static_cast<float>(i % 256));
      PositionEntity(s, static_cast<float>(i % 100), static_cast<float>(i / 100 % 100), 10.0f);
      sprites.push_back(std::move(s));
    }
    state.PauseTiming();
    sprites.clear();
    ResetWorld();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateBatchSprites)
    ->ArgNames({"sprites", "per_batch"})
    ->ArgsProduct({{1000, 10000, 100000}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
