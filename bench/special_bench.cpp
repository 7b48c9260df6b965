// Special entities: rebuilding the quads of a batch of batch sprites.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/global.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"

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

}  // namespace
