// The batch-sprite wrappers: the batch table's mirror, texturing a batch
// through the wrapper's pipeline and through the engine's loader, the batch
// mesh answered only when it is wrapped, re-parenting a batch, and sprite
// wrappers released when their batch mesh goes.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wrapper_gl.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/texture_files.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/special/batch_sprite.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

// Reads the engine global that TBatchSprite::current_batch points at (checked below); the tests
// use it as the id of the newest batch.
int NewestBatch() { return *qvGlobalIntPtr(59, 10); }

// The engine's table entry of a batch (null when the table has none).
Entity* TableEntry(int id) {
  // Id 0 is never a batch (the mirror keeps slot 0 null), and ids at or past the table's size have
  // no entry, so both answer null instead of reading the table.
  if (id < 1 || id >= qvGlobalListSize(59, 9)) return nullptr;
  // The item accessor takes its index through a pointer, so the id is copied into a local cursor
  // first.
  std::int32_t cursor = id;
  return qvGlobalBatchSpriteArrayItem(59, 9, &cursor);
}

Brush* BrushOf(const Ref<TEntity>& e) { return qvEntityBrushObj(e->entity(), 19); }
// The tests read 3 here after an additive load and 2 otherwise, so this is how the blend set by
// the flags is checked.
int BlendOf(const Ref<TEntity>& e) { return *qvBrushIntPtr(BrushOf(e), 8); }
// Null while the batch has no texture, which is how an untouched batch is told apart from a
// textured one.
Texture* LayerOf(const Ref<TEntity>& e) { return qvBrushTextureObj(BrushOf(e), 11, 0); }

// Each test starts from a reset world with loader mode 1 and a fresh scratch directory holding a 4
// x 4 white TGA of 48 bytes (4 x 4 pixels x 3).
class BatchSpriteWrapperTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    // The pixmap loader module is set up only when this call reports that it started the engine,
    // so it is not initialised again on later tests.
    if (gltest::StartEngineGraphicsOnce()) InitPixmapLoaderModule();
    meshes::ResetWorld();
    texture_loader_mode = 1;
    dir_ = testfs::FreshScratchDir("lb_batch_", true);
    white_ = (dir_ / "white.tga").string();
    texfiles::WriteAll(white_, texfiles::MakeTga(2, 4, 4, 24, std::vector<std::uint8_t>(48, 255)));
  }

  void TearDown() override {
    texture_loader_mode = 1;
    // Loaded textures are freed before both mirrors are emptied; clearing first would lose the
    // wrappers that FreeTexture is called on.
    for (const Ref<TTexture>& t : TTexture::tex_list_loaded().Snapshot()) t->FreeTexture();
    for (MirrorOf<TTexture>* m : {&TTexture::tex_list(), &TTexture::tex_list_loaded()}) {
      m->Clear();
      m->cursor = 0;
    }
    // One null entry is left so that index 0 stays empty and batch ids can index the list
    // directly.
    TBatchSprite::batch_list().assign(1, nullptr);
    meshes::ResetWorld();
    std::filesystem::remove_all(dir_);
    gltest::GLTest::TearDown();
  }

  // A batch above every batch made so far, its mesh wrapped.
  static Ref<TBatchSpriteMesh> FreshBatch() {
    // One above the newest id makes a new batch each call: with newest 3 this makes batch 4, which
    // then becomes the newest.
    return TBatchSprite::CreateBatchMesh(NewestBatch() + 1);
  }

  std::filesystem::path dir_;
  std::string white_;
};

// Every case textures the newest of two fresh batches whatever id it passes (0, -3 or 999). By the
// table, flags 0, 1 and 9 end in blend 3, and 2, 4 and 6 stay at 2, in both loader modes.
TEST_F(BatchSpriteWrapperTest, LoadBatchTextureTexturesTheNewestBatchAndBlendsByTheFlags) {
  const struct {
    int mode, flags, id;
    bool additive;
  } cases[] = {
      {1, 1, 0, true},   {1, 2, 0, false}, {1, 4, -3, false}, {1, 0, 999, true},
      {1, 9, 0, true},   {1, 6, 0, false}, {2, 1, 0, true},   {2, 2, 999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags " << c.flags << " id " << c.id);
    const Ref<TBatchSpriteMesh> older = FreshBatch();
    const Ref<TBatchSpriteMesh> newest = FreshBatch();
    ASSERT_NE(newest, nullptr);
    // Both batches start at blend 2, so a change to 3 on the newest shows and any change on the
    // older one would fail the check at the end.
    newest->EntityBlend(2);
    older->EntityBlend(2);
    texture_loader_mode = c.mode;
    const Ref<TBatchSpriteMesh> got = TBatchSprite::LoadBatchTexture(white_, c.flags, c.id);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->instance, TableEntry(NewestBatch()));
    EXPECT_EQ(got->instance, newest->instance);
    ASSERT_NE(LayerOf(got), nullptr);
    EXPECT_EQ(qvTextureWidth(LayerOf(got)), 4);
    EXPECT_EQ(BlendOf(got), c.additive ? 3 : 2);
    // The older batch is left as it was.
    EXPECT_EQ(LayerOf(older), nullptr);
    EXPECT_EQ(BlendOf(older), 2);
  }
}

// Making batch first + 2 also fills entry first + 1 in the table, but without a wrapper, so the
// load must wrap that mesh and record it in the batch list.
TEST_F(BatchSpriteWrapperTest, LoadBatchTextureWrapsTheMeshOfABatchMadeOnTheWayToALaterOne) {
  const int first = NewestBatch() + 1;
  const Ref<TBatchSpriteMesh> last = TBatchSprite::CreateBatchMesh(first + 2);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(NewestBatch(), first + 2);
  Entity* middle = TableEntry(first + 1);
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(TEntity::GetObject(middle), nullptr);

  const Ref<TBatchSpriteMesh> got = TBatchSprite::LoadBatchTexture(white_, 1, first + 1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->instance, middle);
  EXPECT_EQ(TEntity::GetObject(middle), got);
  EXPECT_EQ(TBatchSprite::batch_list()[static_cast<std::size_t>(first + 1)], got);
  EXPECT_NE(LayerOf(got), nullptr);
  EXPECT_EQ(BlendOf(got), 3);
  EXPECT_EQ(LayerOf(last), nullptr);

  // A batch whose mesh was freed: the newest is made again and textured,
  // an older one has no mesh to texture.
  got->FreeEntity();
  last->FreeEntity();
  // With both meshes freed, only the newest id is remade by the load; the older one answers null.
  EXPECT_EQ(TBatchSprite::LoadBatchTexture(white_, 1, first + 1), nullptr);
  const Ref<TBatchSpriteMesh> remade = TBatchSprite::LoadBatchTexture(white_, 1, first + 2);
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(remade->exists, 1);
  EXPECT_EQ(remade->instance, TableEntry(first + 2));
  EXPECT_NE(LayerOf(remade), nullptr);
}

// CopyArray_ resizes the batch list to the table's size and fills each slot with the wrapper of
// that entry, or null where the entry has no wrapper or was emptied by a free.
TEST_F(BatchSpriteWrapperTest, TheBatchListMirrorsTheTableWithNullForUnwrappedAndEmptiedEntries) {
  const int first = NewestBatch() + 1;
  const Ref<TBatchSpriteMesh> wrapped = TBatchSprite::CreateBatchMesh(first);
  const Ref<TBatchSpriteMesh> last = TBatchSprite::CreateBatchMesh(first + 2);
  const Ref<TBatchSpriteMesh> gone = TBatchSprite::CreateBatchMesh(first + 3);
  gone->FreeEntity();
  ASSERT_EQ(TableEntry(first + 3), nullptr);

  EXPECT_EQ(TBatchSprite::current_batch, qvGlobalIntPtr(59, 10));
  std::vector<Ref<TBatchSpriteMesh>>& list = TBatchSprite::batch_list();
  TBatchSprite::CopyArray_(list);
  ASSERT_EQ(static_cast<std::int32_t>(list.size()), qvGlobalListSize(59, 9));
  EXPECT_EQ(TBatchSprite::batch_list_id, qvGlobalListSize(59, 9));
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[static_cast<std::size_t>(first)], wrapped);
  EXPECT_EQ(list[static_cast<std::size_t>(first + 1)], nullptr);  // made, never wrapped
  EXPECT_EQ(list[static_cast<std::size_t>(first + 2)], last);
  EXPECT_EQ(list[static_cast<std::size_t>(first + 3)], nullptr);  // freed: the engine emptied it

  // Another array is not touched.
  std::vector<Ref<TBatchSpriteMesh>> other(2, wrapped);
  // Only the batch list itself is refilled; a vector the caller passes in keeps its two entries.
  TBatchSprite::CopyArray_(other);
  EXPECT_EQ(other, std::vector<Ref<TBatchSpriteMesh>>(2, wrapped));
}

TEST_F(BatchSpriteWrapperTest, BatchSpriteEntityAnswersOnlyAWrapperThatExists) {
  // A batch the engine made without the wrapper, with a sprite in it.
  qvCreateBatchMesh(NewestBatch() + 1);
  Entity* unwrapped = TableEntry(NewestBatch());
  ASSERT_NE(unwrapped, nullptr);
  // A null parent puts the sprite in the batch that is newest at that moment, here the unwrapped
  // one.
  const Ref<TBatchSprite> in_unwrapped = TBatchSprite::CreateBatchSprite(nullptr);
  const Ref<TBatchSpriteMesh> made = FreshBatch();
  const Ref<TBatchSprite> in_newest = TBatchSprite::CreateBatchSprite(nullptr);
  ASSERT_NE(in_unwrapped, nullptr);
  ASSERT_NE(in_newest, nullptr);

  EXPECT_EQ(TBatchSprite::BatchSpriteEntity(in_newest), made);
  EXPECT_EQ(TBatchSprite::BatchSpriteEntity(nullptr), made);
  // For a batch with no wrapper the answer is null, and no wrapper is created on the way, as the
  // next check shows.
  EXPECT_EQ(TBatchSprite::BatchSpriteEntity(in_unwrapped), nullptr);
  EXPECT_EQ(TEntity::GetObject(unwrapped), nullptr);  // nothing was made

  // A plain mesh wrapper of the batch mesh is answered as it is.
  const Ref<TMesh> plain = TMesh::CreateObject(unwrapped);
  EXPECT_EQ(TBatchSprite::BatchSpriteEntity(in_unwrapped), plain);

  // A freed sprite passes as Null: the newest batch's mesh.
  in_unwrapped->FreeEntity();
  // A freed sprite is handled like a null argument, so the answer is the newest batch's mesh, not
  // its old batch.
  EXPECT_EQ(TBatchSprite::BatchSpriteEntity(in_unwrapped), made);
}

TEST_F(BatchSpriteWrapperTest, FreeingABatchMeshReleasesTheWrappersOfItsSprites) {
  const Ref<TBatchSpriteMesh> batch = FreshBatch();
  const Ref<TPivot> holder = TPivot::CreatePivot(nullptr);
  const Ref<TBatchSprite> loose = TBatchSprite::CreateBatchSprite(batch);
  const Ref<TBatchSprite> held = TBatchSprite::CreateBatchSprite(holder);
  const Ref<TPivot> below_held = TPivot::CreatePivot(held);
  ASSERT_NE(loose, nullptr);
  ASSERT_NE(held, nullptr);
  // The held sprite was created under the pivot, so it is the pivot's one child even though it
  // still belongs to the batch.
  ASSERT_EQ(holder->child_list.size(), 1u);
  const Ref<TBatchSprite> spare = TBatchSprite::CreateBatchSprite(batch);
  spare->FreeEntity();
  EXPECT_EQ(spare->exists, 0);

  // The free reaches sprites wherever they hang in the hierarchy, along with their children, and
  // removes them from the pivot's child list.
  batch->FreeEntity();
  for (const Ref<TEntity>& w : std::vector<Ref<TEntity>>{batch, loose, held, below_held}) {
    EXPECT_EQ(w->exists, 0);
    EXPECT_EQ(w->Live(), nullptr);
  }
  EXPECT_TRUE(holder->child_list.empty());
  EXPECT_EQ(holder->CountChildren(), 0);
  // Calls on the released wrappers do nothing.
  loose->BatchSpriteOrigin(1, 2, 3);
  held->PositionEntity(1, 2, 3);
  EXPECT_EQ(TBatchSprite::BatchSpriteEntity(loose), nullptr);
  loose->FreeEntity();
  held->FreeEntity();
  spare->BatchSpriteOrigin(1, 2, 3);
  holder->FreeEntity();
}

TEST_F(BatchSpriteWrapperTest, BatchSpriteParentMovesTheBatchMeshBetweenChildMirrors) {
  const Ref<TBatchSpriteMesh> batch = FreshBatch();
  const int id = NewestBatch();
  const Ref<TPivot> holder = TPivot::CreatePivot(nullptr);
  MirrorOf<TEntity>& root = TGlobal::root_ent()->child_list;
  ASSERT_TRUE(root.Contains(batch.get()));

  // Id 0 addresses the newest batch, which is the one just made, so its mesh leaves the root's
  // child list for the pivot's.
  TBatchSprite::BatchSpriteParent(0, holder, 0);
  EXPECT_EQ(batch->GetParent(), holder);
  EXPECT_TRUE(holder->child_list.Contains(batch.get()));
  EXPECT_FALSE(root.Contains(batch.get()));

  // A null parent puts the mesh back under the root.
  TBatchSprite::BatchSpriteParent(id, nullptr, 1);
  EXPECT_EQ(batch->GetParent(), nullptr);
  EXPECT_TRUE(holder->child_list.empty());
  EXPECT_TRUE(root.Contains(batch.get()));

  // Freeing the parent frees the batch mesh and its sprites with it.
  TBatchSprite::BatchSpriteParent(id, holder, 0);
  const Ref<TBatchSprite> sprite = TBatchSprite::CreateBatchSprite(batch);
  holder->FreeEntity();
  EXPECT_EQ(batch->exists, 0);
  EXPECT_EQ(sprite->exists, 0);
  EXPECT_EQ(TableEntry(id), nullptr);
  // An id above the batches made moves and makes nothing.
  const std::int32_t listed = qvGlobalListSize(12, 1);
  // The engine list counted here keeps its size, so an unknown id creates no batch along the way.
  TBatchSprite::BatchSpriteParent(NewestBatch() + 5, nullptr, 0);
  EXPECT_EQ(qvGlobalListSize(12, 1), listed);
  EXPECT_EQ(TableEntry(id), nullptr);
}

TEST_F(BatchSpriteWrapperTest, TheIdleOperationsLeaveTheQuadsAsTheyAre) {
  const Ref<TBatchSpriteMesh> batch = FreshBatch();
  const Ref<TBatchSprite> sprite = TBatchSprite::CreateBatchSprite(batch);
  ASSERT_NE(sprite, nullptr);
  sprite->PositionEntity(5, 6, 7);
  // CopyList fills the wrapper's surface list; the batch has a single surface holding the sprite's
  // quad.
  batch->CopyList(batch->surf_list);
  ASSERT_EQ(batch->surf_list.size(), 1u);
  const Ref<TSurface> surf = batch->surf_list.front();
  const float before = surf->VertexX(0);

  // Render, UpdateBatch and Copy through the wrapper leave the quad's vertices where they were,
  // and Create answers null whether it gets a parent or not.
  static_cast<TMesh&>(*batch).Render();
  sprite->UpdateBatch(nullptr);
  sprite->Copy();
  EXPECT_EQ(surf->VertexX(0), before);
  EXPECT_EQ(TBatchSpriteMesh::Create(nullptr), nullptr);
  EXPECT_EQ(TBatchSpriteMesh::Create(batch), nullptr);

  // The camera pass, which draws the batch through the engine, does move it.
  const Ref<TCamera> camera = TCamera::CreateCamera(nullptr);
  // Only the engine's own render pass with a camera rebuilds the quads, which moves the first
  // vertex.
  qvRenderWorld();
  EXPECT_NE(surf->VertexX(0), before);
}

}  // namespace
