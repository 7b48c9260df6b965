// Batch sprites: the batch table, slots and their reuse, quads rebuilt from
// the sprites at each render, batch texturing and parenting, freeing in
// every order, and batches on the screen.
#include <GL/glew.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"
#include "tests/render/render_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// Puts the process-wide batch table back to its start.
void ResetBatches() {
  Global::ClearWorld(1, 0, 0);
  BatchSprite::batch_list.clear();
  BatchSprite::current_batch = 0;
}

class BatchSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBatches(); }
  void TearDown() override { ResetBatches(); }

  // Stored-form position of a vertex of the batch surface.
  static void ExpectVertex(Surface* s, int v, float x, float y, float z) {
    EXPECT_NEAR(s->VertexX(v), x, 1e-5f) << "vertex " << v;
    EXPECT_NEAR(s->VertexY(v), y, 1e-5f) << "vertex " << v;
    EXPECT_NEAR(s->VertexZ(v), z, 1e-5f) << "vertex " << v;
  }
};

TEST_F(BatchSpriteTest, FirstSpritesMakeBatchOneAndTakeSlotsInTurn) {
  BatchSprite* a = BatchSprite::CreateBatchSprite();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(BatchSprite::current_batch, 1);
  ASSERT_EQ(BatchSprite::batch_list.size(), 6u);  // grown to id + 5 entries
  EXPECT_EQ(BatchSprite::batch_list[0], nullptr);
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->batch_id, 1);
  EXPECT_EQ(mesh->class_name, "BatchSpriteMesh");
  EXPECT_EQ(mesh->brush.fx, 35);
  EXPECT_TRUE(Entity::entity_list.Contains(mesh));
  EXPECT_EQ(mesh->parent, nullptr);
  EXPECT_EQ(mesh->reset_bounds, 0);

  EXPECT_EQ(a->class_name, "BatchSprite");
  EXPECT_EQ(a->batch_id, 1);
  EXPECT_EQ(a->vertex_slot, 0);
  EXPECT_EQ(a->CountSurfaces(), 0);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_FALSE(Entity::entity_list.Contains(a));

  // A fresh slot: the white square -1..1 with the sprite quad's coordinates.
  Surface* s = mesh->surf;
  ASSERT_EQ(s->no_verts, 4);
  ASSERT_EQ(s->no_tris, 2);
  const float pos[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int v = 0; v < 4; ++v) {
    ExpectVertex(s, v, pos[v][0], pos[v][1], 0);
    EXPECT_EQ(s->VertexU(v), uv[v][0]);
    EXPECT_EQ(s->VertexV(v), uv[v][1]);
    EXPECT_EQ(s->VertexAlpha(v), 1.0f);
  }
  EXPECT_EQ(s->TriangleVertex(0, 0), 0);
  EXPECT_EQ(s->TriangleVertex(1, 2), 3);

  BatchSprite* b = BatchSprite::CreateBatchSprite();
  EXPECT_EQ(b->vertex_slot, 4);
  EXPECT_EQ(s->no_verts, 8);
  EXPECT_EQ(s->TriangleVertex(2, 0), 4);
  EXPECT_EQ(mesh->sprite_count, 2);
  EXPECT_EQ(std::vector<BatchSprite*>(mesh->sprite_list.begin(), mesh->sprite_list.end()),
            (std::vector<BatchSprite*>{a, b}));
}

TEST_F(BatchSpriteTest, FreedSlotsAreReusedLastFirstWithoutNewVertices) {
  std::vector<BatchSprite*> s;
  for (int i = 0; i < 4; ++i) s.push_back(BatchSprite::CreateBatchSprite());
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  s[1]->FreeEntity();
  s[2]->FreeEntity();
  EXPECT_EQ(mesh->sprite_count, 2);
  EXPECT_EQ(mesh->free_slots, (std::vector<int>{4, 8}));
  // The freed quads turn transparent black.
  for (int v = 4; v < 12; ++v) {
    EXPECT_EQ(mesh->surf->VertexRed(v), 0.0f);
    EXPECT_EQ(mesh->surf->VertexAlpha(v), 0.0f);
  }
  EXPECT_EQ(BatchSprite::CreateBatchSprite()->vertex_slot, 8);
  EXPECT_EQ(BatchSprite::CreateBatchSprite()->vertex_slot, 4);
  EXPECT_EQ(mesh->surf->no_verts, 16);
  EXPECT_EQ(BatchSprite::CreateBatchSprite()->vertex_slot, 16);
  EXPECT_EQ(mesh->sprite_count, 5);
}

TEST_F(BatchSpriteTest, EmptiedBatchStartsAgainAtSlotZeroAfterARender) {
  BatchSprite* a = BatchSprite::CreateBatchSprite();
  BatchSprite* b = BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  a->FreeEntity();
  b->FreeEntity();
  EXPECT_EQ(mesh->surf->no_verts, 8);  // kept until the next render
  mesh->UpdateQuads();
  EXPECT_EQ(mesh->surf->no_verts, 0);
  EXPECT_EQ(mesh->surf->no_tris, 0);
  EXPECT_TRUE(mesh->free_slots.empty());
  EXPECT_TRUE(mesh->sprite_list.empty());
  EXPECT_EQ(BatchSprite::CreateBatchSprite()->vertex_slot, 0);
}

TEST_F(BatchSpriteTest, QuadFollowsPositionAngleScaleHandleAndColour) {
  BatchSprite* s = BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  s->BatchSpriteOrigin(1, 0, 0);
  s->PositionEntity(2, 3, 4);
  s->EntityColor(255, 0, 51, 0);
  s->EntityAlpha(0.5f);
  mesh->UpdateQuads();
  // Unturned view sprite: r0 = x, r1 = y; centre relative to the batch mesh.
  Surface* q = mesh->surf;
  ExpectVertex(q, 0, 0, 2, 4);
  ExpectVertex(q, 1, 0, 4, 4);
  ExpectVertex(q, 2, 2, 4, 4);
  ExpectVertex(q, 3, 2, 2, 4);
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(q->vert_col[v * 4 + 0], 1.0f);
    EXPECT_FLOAT_EQ(q->vert_col[v * 4 + 1], 0.0f);
    EXPECT_FLOAT_EQ(q->vert_col[v * 4 + 2], 0.2f);
    EXPECT_FLOAT_EQ(q->vert_col[v * 4 + 3], 0.5f);
  }
  EXPECT_NE(q->reset_vbo & Surface::kDirtyCoords, 0);
  EXPECT_NE(q->reset_vbo & Surface::kDirtyColors, 0);
  EXPECT_NE(q->reset_vbo & Surface::kDirtyTris, 0);

  // Angle 90: r0 -> r1, r1 -> -r0; then scale (2, 0.5); handle in scaled units.
  s->RotateSprite(90);
  s->ScaleSprite(2, 0.5f);
  s->HandleSprite(1, 0);
  mesh->UpdateQuads();
  // r0 = (0, 2, 0), r1 = (-0.5, 0, 0), T = (1, 3, -4) - r0 = (1, 1, -4).
  ExpectVertex(q, 0, 1.5f, -1, 4);
  ExpectVertex(q, 1, 0.5f, -1, 4);
  ExpectVertex(q, 2, 0.5f, 3, 4);
  ExpectVertex(q, 3, 1.5f, 3, 4);
  EXPECT_NEAR(s->mat_sp.grid[0][1], 2.0f, 1e-6f);
  EXPECT_NEAR(s->mat_sp.grid[1][0], -0.5f, 1e-6f);
  EXPECT_NEAR(s->mat_sp.grid[3][1], 1.0f, 1e-6f);
  // The bounds of the quads and the radius of their largest extent (4).
  EXPECT_FLOAT_EQ(mesh->min_x, 0.5f);
  EXPECT_FLOAT_EQ(mesh->max_y, 3.0f);
  EXPECT_FLOAT_EQ(mesh->min_z, 4.0f);
  EXPECT_NEAR(mesh->cull_radius, std::sqrt(3.0f * 4.0f), 1e-5f);
  // The mesh draws its quads unturned.
  mesh->TurnEntity(0, 45, 0);
  mesh->UpdateQuads();
  EXPECT_FLOAT_EQ(mesh->mat.grid[0][0], 1.0f);
  EXPECT_FLOAT_EQ(mesh->mat.grid[0][2], 0.0f);
}

TEST_F(BatchSpriteTest, TransparentSpriteKeepsItsLastQuad) {
  BatchSprite* fresh = BatchSprite::CreateBatchSprite();
  BatchSprite* moved = BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  moved->PositionEntity(5, 0, 0);
  mesh->UpdateQuads();
  moved->EntityAlpha(0);
  moved->PositionEntity(9, 9, 9);
  fresh->EntityAlpha(0);
  mesh->UpdateQuads();
  ExpectVertex(mesh->surf, 4, 4, -1, 0);  // where it last was
  EXPECT_EQ(mesh->surf->VertexAlpha(4), 1.0f);
  ExpectVertex(mesh->surf, 0, -1, -1, 0);  // never updated: the fresh slot
  EXPECT_EQ(mesh->surf->VertexRed(0), 255.0f);
}

TEST_F(BatchSpriteTest, ViewModeTwoPlacesQuadsAtTheAbsolutePosition) {
  BatchSprite* upright = BatchSprite::CreateBatchSprite();
  BatchSprite* own = BatchSprite::CreateBatchSprite();
  own->SpriteViewMode(2);
  own->RotateSprite(30);  // neither angle nor handle in view mode 2
  own->HandleSprite(1, 1);
  own->ScaleSprite(3, 1);
  own->PositionEntity(2, 0, 0);
  upright->PositionEntity(2, 0, 0);
  upright->BatchSpriteOrigin(10, 0, 0);
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  mesh->UpdateQuads();
  // Drawn at vertex + batch origin: the first quad stays at x = 2, the
  // view-mode-2 quad is shifted by the origin.
  EXPECT_NEAR(mesh->surf->VertexX(0), -9.0f, 1e-5f);
  EXPECT_NEAR(mesh->surf->VertexX(4), -1.0f, 1e-5f);
  EXPECT_NEAR(mesh->surf->VertexX(6), 5.0f, 1e-5f);
}

TEST_F(BatchSpriteTest, CullRadiusIsHugeUntilTheFirstRender) {
  BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  EXPECT_EQ(mesh->cull_radius, -999999.0f);
  mesh->UpdateQuads();
  EXPECT_NEAR(mesh->cull_radius, std::sqrt(3.0f), 1e-6f);
}

TEST_F(BatchSpriteTest, TableMakesBatchesUpToTheIdAndAnswersTheNewest) {
  EXPECT_EQ(BatchSprite::BatchSpriteEntity(nullptr), nullptr);
  BatchSpriteMesh* five = BatchSprite::CreateBatchMesh(5);
  EXPECT_EQ(BatchSprite::current_batch, 5);
  EXPECT_EQ(five, BatchSprite::batch_list[5]);
  for (int id = 1; id <= 5; ++id) {
    ASSERT_NE(BatchSprite::batch_list[id], nullptr) << id;
    EXPECT_EQ(BatchSprite::batch_list[id]->batch_id, id);
  }
  const size_t entities = Entity::entity_list.size();
  EXPECT_EQ(BatchSprite::CreateBatchMesh(2), five);
  EXPECT_EQ(Entity::entity_list.size(), entities);
  BatchSpriteMesh* seven = BatchSprite::CreateBatchMesh(7);  // grows the table
  EXPECT_EQ(seven, BatchSprite::batch_list[7]);
  EXPECT_EQ(BatchSprite::batch_list.size(), 11u);
  EXPECT_EQ(BatchSprite::BatchSpriteEntity(nullptr), BatchSprite::batch_list[7]);

  // A sprite made under a batch mesh joins that batch and gets no parent;
  // one under another entity becomes its child, placed at its position.
  BatchSprite* in_two = BatchSprite::CreateBatchSprite(BatchSprite::batch_list[2]);
  EXPECT_EQ(in_two->batch_id, 2);
  EXPECT_EQ(in_two->parent, nullptr);
  EXPECT_EQ(BatchSprite::BatchSpriteEntity(in_two), BatchSprite::batch_list[2]);
  Mesh* holder = Mesh::CreateMesh();
  holder->PositionEntity(3, 4, 5);
  BatchSprite* child = BatchSprite::CreateBatchSprite(holder);
  EXPECT_EQ(child->batch_id, 7);
  EXPECT_EQ(child->parent, holder);
  EXPECT_TRUE(holder->child_list.Contains(child));
  EXPECT_FLOAT_EQ(child->mat.grid[3][0], 3.0f);
  EXPECT_FLOAT_EQ(child->mat.grid[3][2], -5.0f);
}

TEST_F(BatchSpriteTest, ParentingABatchTakesOnlyIdsOfExistingBatches) {
  BatchSprite::CreateBatchMesh(2);
  Mesh* holder = Mesh::CreateMesh();
  for (int id : {-1, 3, 99}) {
    BatchSprite::BatchSpriteParent(id, holder, 1);
    EXPECT_EQ(holder->CountChildren(), 0) << id;
  }
  BatchSprite::BatchSpriteParent(0, holder, 1);
  EXPECT_EQ(BatchSprite::batch_list[2]->parent, holder);
  BatchSprite::BatchSpriteParent(1, holder, 1);
  EXPECT_EQ(BatchSprite::batch_list[1]->parent, holder);
}

TEST_F(BatchSpriteTest, FullBatchGivesNoMoreSprites) {
  for (int i = 0; i < BatchSprite::kMaxQuads; ++i)
    ASSERT_NE(BatchSprite::CreateBatchSprite(), nullptr) << i;
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  EXPECT_EQ(mesh->surf->no_verts, 65536);
  EXPECT_EQ(BatchSprite::CreateBatchSprite(), nullptr);
  EXPECT_EQ(mesh->sprite_count, BatchSprite::kMaxQuads);
  // A freed slot makes room again.
  mesh->sprite_list.back()->FreeEntity();
  BatchSprite* again = BatchSprite::CreateBatchSprite();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->vertex_slot, 65532);
}

// Freeing in every order: a batch mesh takes its sprites along and leaves
// its table entry empty, to be made again when the batch is next used.
TEST_F(BatchSpriteTest, FreeingABatchMeshFreesItsSpritesAndRemakesItLater) {
  Mesh* holder = Mesh::CreateMesh();
  BatchSprite* child = BatchSprite::CreateBatchSprite(holder);
  BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  mesh->FreeEntity();
  EXPECT_EQ(BatchSprite::batch_list[1], nullptr);
  EXPECT_EQ(BatchSprite::current_batch, 1);
  EXPECT_EQ(holder->CountChildren(), 0);
  (void)child;
  BatchSprite* next = BatchSprite::CreateBatchSprite();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->vertex_slot, 0);
  ASSERT_NE(BatchSprite::batch_list[1], nullptr);
  EXPECT_EQ(BatchSprite::batch_list[1]->sprite_count, 1);
  holder->FreeEntity();
}

TEST_F(BatchSpriteTest, FreeingAParentFreesItsBatchSprite) {
  Mesh* holder = Mesh::CreateMesh();
  BatchSprite::CreateBatchSprite(holder);
  BatchSprite* other = BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  holder->FreeEntity();
  EXPECT_EQ(mesh->sprite_count, 1);
  EXPECT_EQ(mesh->free_slots, std::vector<int>{0});
  EXPECT_EQ(mesh->sprite_list.front(), other);
  mesh->FreeEntity();
}

TEST_F(BatchSpriteTest, ClearWorldFreesBatchesAndSpritesOnce) {
  Mesh* holder = Mesh::CreateMesh();
  for (int i = 0; i < 3; ++i) BatchSprite::CreateBatchSprite(holder);
  BatchSprite::CreateBatchMesh(2);
  BatchSprite::CreateBatchSprite();
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_EQ(BatchSprite::batch_list[1], nullptr);
  EXPECT_EQ(BatchSprite::batch_list[2], nullptr);
  EXPECT_EQ(BatchSprite::BatchSpriteEntity(nullptr), nullptr);  // a query makes nothing
  EXPECT_TRUE(Entity::entity_list.empty());
  BatchSprite* s = BatchSprite::CreateBatchSprite();
  EXPECT_EQ(s->batch_id, 2);
  EXPECT_EQ(s->vertex_slot, 0);
}

TEST_F(BatchSpriteTest, ViewSpriteFreedFromOutsideLeavesTheQuadsUnturned) {
  BatchSprite* s = BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  mesh->view_sprite->TurnEntity(0, 0, 90);
  mesh->UpdateQuads();
  EXPECT_NEAR(mesh->surf->VertexX(0), 1.0f, 1e-5f);  // turned by the view sprite
  mesh->view_sprite->FreeEntity();
  mesh->UpdateQuads();
  EXPECT_NEAR(mesh->surf->VertexX(0), -1.0f, 1e-5f);
  s->UpdateBatch(nullptr);
  EXPECT_NEAR(mesh->surf->VertexX(0), -1.0f, 1e-5f);
}

TEST_F(BatchSpriteTest, UpdateBatchTurnsOneQuadByAnotherEntity) {
  BatchSprite* a = BatchSprite::CreateBatchSprite();
  BatchSprite::CreateBatchSprite();
  BatchSpriteMesh* mesh = BatchSprite::batch_list[1];
  Mesh* turner = Mesh::CreateMesh();
  turner->TurnEntity(0, 0, 90);
  a->UpdateBatch(turner);
  // Rows of the turned matrix: r0 = (0, 1, 0), r1 = (-1, 0, 0).
  ExpectVertex(mesh->surf, 0, 1, -1, 0);
  ExpectVertex(mesh->surf, 4, -1, -1, 0);  // the other quad untouched
}

// ---- On the screen --------------------------------------------------------------

class BatchSpriteRenderTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    BatchSprite::batch_list.clear();
    BatchSprite::current_batch = 0;
    dir_ = testfs::FreshScratchDir("lb_batch_sprite_", true);
  }
  void TearDown() override {
    rendertest::RenderTest::TearDown();
    BatchSprite::batch_list.clear();
    BatchSprite::current_batch = 0;
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(BatchSpriteRenderTest, OneDrawShowsEverySpritesAngleScaleAndColour) {
  BatchSprite* red = BatchSprite::CreateBatchSprite();
  red->PositionEntity(-4, 0, 20);
  red->EntityColor(255, 0, 0, 0);
  BatchSprite* green = BatchSprite::CreateBatchSprite();
  green->PositionEntity(4, 0, 20);
  green->EntityColor(0, 255, 0, 0);
  green->ScaleSprite(2, 1);
  green->RotateSprite(90);  // the long side turns upright
  // Never shown: its slot keeps the fresh white square around the batch origin.
  BatchSprite* unseen = BatchSprite::CreateBatchSprite();
  unseen->PositionEntity(0, 4, 20);
  unseen->EntityAlpha(0.0f);
  red->BatchSpriteOrigin(0, 0, 20);
  RenderFrame();

  EXPECT_PIXEL_NEAR(PixelAt(Project(-4, 0, 20)), 255, 0, 0, 8);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-4, 1.5f, 20)), 0, 0, 0, 8);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-2.5f, 0, 20)), 0, 0, 0, 8);
  EXPECT_PIXEL_NEAR(PixelAt(Project(4, 0, 20)), 0, 255, 0, 8);
  EXPECT_PIXEL_NEAR(PixelAt(Project(4, 1.5f, 20)), 0, 255, 0, 8);
  EXPECT_PIXEL_NEAR(PixelAt(Project(5.5f, 0, 20)), 0, 0, 0, 8);
  // One batch mesh surface and the invisible view sprite: two surfaces drawn.
  EXPECT_EQ(Camera::CountRenderedSurfaces(), 2);
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 8);
  EXPECT_PIXEL_NEAR(PixelAt(Project(0, 4, 20)), 0, 0, 0, 8);
}

// A 2 x 2 PNG of one colour written at file; answers its path.
std::string WriteSolidPng(const std::filesystem::path& file, unsigned char r, unsigned char g,
                          unsigned char b) {
  const std::string path = file.string();
  unsigned char px[2 * 2 * 4];
  for (int i = 0; i < 4; ++i) {
    px[i * 4 + 0] = r;
    px[i * 4 + 1] = g;
    px[i * 4 + 2] = b;
    px[i * 4 + 3] = 255;
  }
  EXPECT_NE(stbi_write_png(path.c_str(), 2, 2, 4, px, 8), 0);
  return path;
}

TEST_F(BatchSpriteRenderTest, LoadBatchTextureTexturesTheChosenBatch) {
  const std::string file = WriteSolidPng(dir_ / "batch_tex_blue.png", 0, 0, 255);
  // No batch yet: batch 1 is made; the table holds at least 10 entries.
  BatchSpriteMesh* first = BatchSprite::LoadBatchTexture(file, 1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BatchSprite::current_batch, 1);
  EXPECT_EQ(BatchSprite::batch_list.size(), 10u);
  ASSERT_NE(first->brush.tex[0], nullptr);
  EXPECT_EQ(first->brush.blend, 3);  // additive unless alpha or masked

  BatchSprite::CreateBatchMesh(3);
  for (int id : {0, -2, 7}) {
    BatchSpriteMesh* m = BatchSprite::LoadBatchTexture(file, 2, id);
    EXPECT_EQ(m, BatchSprite::batch_list[3]) << id;
    EXPECT_EQ(m->brush.blend, 0) << id;  // alpha flag: the blend stays
  }
  EXPECT_EQ(BatchSprite::LoadBatchTexture(file, 4 | 1, 2), BatchSprite::batch_list[2]);
  EXPECT_EQ(BatchSprite::batch_list[2]->brush.blend, 0);
  EXPECT_NE(BatchSprite::batch_list[2]->brush.tex[0], nullptr);

  // On screen: texture times the sprite's colour (blue x (255, 255, 128)).
  BatchSprite* s = BatchSprite::CreateBatchSprite(BatchSprite::batch_list[1]);
  s->PositionEntity(0, 0, 10);
  s->EntityColor(255, 255, 128, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 128, 8);
}

}  // namespace
