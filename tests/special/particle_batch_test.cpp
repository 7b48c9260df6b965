// Particle batches: finding batches by key (as a walk of the list would),
// collecting points, trails that fade, drift and drop their oldest points,
// and particles on the screen as point sprites.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/core/global.h"
#include "engine/special/particle_batch.h"
#include "engine/special/particle_emitter.h"
#include "tests/render/render_fixture.h"

namespace {

class ParticleBatchTest : public ::testing::Test {
 protected:
  void SetUp() override { Global::ClearWorld(1, 0, 0); }
  void TearDown() override { Global::ClearWorld(1, 0, 0); }

  static Texture* FakeTexture(int n) { return reinterpret_cast<Texture*>(static_cast<uintptr_t>(n * 64)); }
};

TEST_F(ParticleBatchTest, FindBatchMakesOneListedBatchPerKey) {
  Sprite* s = Sprite::CreateSprite();
  s->EntityBlend(3);
  s->EntityOrder(2);
  bool made = false;
  ParticleBatch* b = ParticleBatch::BatchOf(s, &made);
  EXPECT_TRUE(made);
  EXPECT_EQ(b->brush.tex[0], nullptr);
  EXPECT_EQ(b->brush.blend, 3);
  EXPECT_EQ(b->order, 2);
  EXPECT_EQ(b->trail, 1);
  EXPECT_EQ(b->class_name, "");
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.Contains(b));
  EXPECT_TRUE(Entity::entity_list.Contains(b));
  EXPECT_EQ(b->min_x, -1e9f);
  EXPECT_EQ(b->max_y, 1e9f);
  EXPECT_EQ(b->reset_bounds, 1);
  ASSERT_EQ(b->CountSurfaces(), 1);
  EXPECT_EQ(b->GetSurface(1)->vbo_enabled, 0);
  EXPECT_EQ(b->GetSurface(1)->ShaderMat, Global::ambient_shader);
  EXPECT_EQ(ParticleBatch::BatchOf(s, &made), b);
  EXPECT_FALSE(made);
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  // Another order is another batch.
  s->EntityOrder(0);
  EXPECT_NE(ParticleBatch::BatchOf(s), b);
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), 2u);
}

// The map behind the search must answer what the ordered walk answers, even
// after a batch's key has been changed to another batch's.
TEST_F(ParticleBatchTest, FindBatchAnswersAsTheOrderedWalkAfterKeysChange) {
  ParticleBatch* first = ParticleBatch::FindBatch(nullptr, 1, 0);
  ParticleBatch* second = ParticleBatch::FindBatch(nullptr, 2, 0);
  EXPECT_EQ(ParticleBatch::FindBatch(nullptr, 2, 0), second);
  first->EntityBlend(2);  // now both have blend 2: the first in the list wins
  EXPECT_EQ(ParticleBatch::FindBatch(nullptr, 2, 0), first);
  second->EntityOrder(5);
  EXPECT_EQ(ParticleBatch::FindBatch(nullptr, 2, 5), second);
  first->FreeEntity();  // leaves the list
  EXPECT_EQ(ParticleBatch::particle_batch_list.items(), std::list<ParticleBatch*>{second});
  EXPECT_EQ(ParticleBatch::FindBatch(nullptr, 2, 5), second);
  ParticleBatch* again = ParticleBatch::FindBatch(nullptr, 1, 0);
  EXPECT_NE(again, second);
  // Within a pass the map built at its start is trusted.
  ParticleBatch::BeginPass();
  EXPECT_EQ(ParticleBatch::FindBatch(nullptr, 2, 5), second);
  EXPECT_EQ(ParticleBatch::FindBatch(nullptr, 1, 0), again);
  ParticleBatch::EndPass();
}

TEST_F(ParticleBatchTest, PointsTakeTheSpritesPositionAndColour) {
  Sprite* s = Sprite::CreateSprite();
  s->PositionEntity(1, 2, 3);
  s->EntityColor(255, 0, 51, 0);
  s->EntityAlpha(0.5f);
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  b->AddPoint(s);
  b->AddPoint(s);
  Surface* surf = b->GetSurface(1);
  EXPECT_EQ(b->PointCount(), 2);
  EXPECT_EQ(surf->no_verts, 2);
  EXPECT_EQ(surf->vert_coords, (std::vector<float>{1, 2, -3, 1, 2, -3}));
  EXPECT_FLOAT_EQ(surf->vert_col[2], 0.2f);
  EXPECT_FLOAT_EQ(surf->vert_col[7], 0.5f);
}

// Points drawn and kept per render, ten collected before each render.
TEST_F(ParticleBatchTest, TrailOfFourSettlesAtFortyDrawnAndThirtyKept) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  b->trail = 4;
  std::vector<int> drawn, kept;
  for (int r = 0; r < 20; ++r) {
    for (int i = 0; i < 10; ++i) b->AddPoint(s);
    drawn.push_back(b->PointCount());
    b->AgePoints();
    kept.push_back(b->PointCount());
  }
  EXPECT_EQ(drawn.back(), 40);
  EXPECT_EQ(kept.back(), 30);
  EXPECT_EQ(drawn[0], 10);
  EXPECT_EQ(kept[0], 8);  // 10 / 4 = 2 go
  // Settled: every later render is the same.
  EXPECT_EQ(drawn[18], 40);
  EXPECT_EQ(kept[18], 30);
}

// Fewer points than the trail: each still goes after the trail's renders.
TEST_F(ParticleBatchTest, LonePointGoesAfterTrailRenders) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  b->trail = 4;
  b->AddPoint(s);
  for (int r = 1; r <= 3; ++r) {
    b->AgePoints();
    EXPECT_EQ(b->PointCount(), 1) << r;
  }
  b->AgePoints();
  EXPECT_EQ(b->PointCount(), 0);
}

TEST_F(ParticleBatchTest, TrailPointsFadeAndDriftByTheBatchSettings) {
  Sprite* s = Sprite::CreateSprite();
  s->PositionEntity(0, 0, 10);
  qvParticleColor(s, 255, 0, 0, -1);  // red up, alpha down, per render
  qvParticleVector(s, 1, 0, 2);
  qvParticleTrail(s, 2);
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  b->AddPoint(s);
  b->AddPoint(s);
  b->GetSurface(1)->vert_col[0] = 0.0f;  // first point's red starts at 0
  b->AgePoints();  // 2 / 2 = 1 goes: the first
  ASSERT_EQ(b->PointCount(), 1);
  Surface* surf = b->GetSurface(1);
  EXPECT_NEAR(surf->vert_col[0], 1.0f + 0.5f, 1e-6f);
  EXPECT_NEAR(surf->vert_col[3], 1.0f - 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(surf->vert_coords[0], 1.0f);
  EXPECT_FLOAT_EQ(surf->vert_coords[2], -10.0f + 2.0f);  // added to the stored z
}

TEST_F(ParticleBatchTest, TrailBelowOneActsAsOne) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  qvParticleColor(s, 255, 255, 255, 1);
  for (int trail : {0, -3}) {
    b->trail = trail;
    b->AddPoint(s);
    b->AddPoint(s);
    b->AgePoints();
    EXPECT_EQ(b->PointCount(), 0) << trail;
  }
}

TEST_F(ParticleBatchTest, FlatSettingsReachTheBatchOfTheSpritesKey) {
  Sprite* a = Sprite::CreateSprite();
  Sprite* b = Sprite::CreateSprite();
  qvParticleColor(a, 255, 0, 0, 1);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  ParticleBatch* batch = ParticleBatch::particle_batch_list.front();
  EXPECT_FLOAT_EQ(batch->brush.red, 3.0f);
  EXPECT_FLOAT_EQ(batch->brush.green, 2.0f);
  EXPECT_FLOAT_EQ(batch->brush.blue, 2.0f);
  EXPECT_FLOAT_EQ(batch->brush.alpha, 3.0f);
  qvParticleColor(a, 51, 0, 0, 0);  // no second batch
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  EXPECT_NEAR(batch->brush.red, 2.2f, 1e-6f);
  // Two sprites of one key share the batch.
  qvParticleTrail(b, 7);
  EXPECT_EQ(batch->trail, 7);
  EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(),
                       static_cast<Entity*>(batch)),
            1);
}

TEST_F(ParticleBatchTest, UndrawnBatchesDropTheirPointsAtTheEndOfAPass) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  b->trail = 8;
  ParticleBatch::BeginPass();
  b->AddPoint(s);
  ParticleBatch::EndPass();  // never drawn (hidden, say): the points go
  EXPECT_EQ(b->PointCount(), 0);
}

// A callback run during the render walk (a shader's enable function on a
// terrain, a fluid's field) may free a batch: the search never answers it.
TEST_F(ParticleBatchTest, BatchFreedDuringAPassIsNeverFoundAgain) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch::BeginPass();
  ParticleBatch* b = ParticleBatch::BatchOf(s);
  b->AddPoint(s);
  b->FreeEntity();
  bool made = false;
  ParticleBatch* again = ParticleBatch::BatchOf(s, &made);
  EXPECT_TRUE(made);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  EXPECT_EQ(ParticleBatch::particle_batch_list.front(), again);
  again->AddPoint(s);
  EXPECT_EQ(again->PointCount(), 1);
  // Clearing the world meanwhile likewise.
  Global::ClearWorld(1, 0, 0);
  s = Sprite::CreateSprite();
  ParticleBatch::BatchOf(s, &made)->AddPoint(s);
  EXPECT_TRUE(made);
  ParticleBatch::EndPass();
}

TEST_F(ParticleBatchTest, ClearWorldEmptiesTheListOfBatches) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch::BatchOf(s);
  s->EntityOrder(1);
  ParticleBatch::BatchOf(s);
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(ParticleBatch::particle_batch_list.empty());
  EXPECT_NE(ParticleBatch::FindBatch(nullptr, 0, 0), nullptr);
}

// ---- On the screen -----------------------------------------------------------------

class ParticleRenderTest : public rendertest::RenderTest {
 protected:
  // A w x w texture of one colour.
  Texture* SquareTexture(int w, int r, int g, int b) {
    Texture* t = Texture::CreateTexture(w, w, 1, 1);
    t->flags = 1;
    glBindTexture(GL_TEXTURE_2D, t->EnsureGLName());
    std::vector<unsigned char> px(static_cast<size_t>(w) * w * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = static_cast<unsigned char>(r);
      px[i + 1] = static_cast<unsigned char>(g);
      px[i + 2] = static_cast<unsigned char>(b);
      px[i + 3] = 255;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(t);
    return t;
  }

  Sprite* Particle(Texture* t) {
    Sprite* s = Sprite::CreateSprite();
    s->SpriteRenderMode(3);
    s->EntityTexture(t);
    return s;
  }

  // Width of the run of lit pixels along the row through (x, y).
  static int LitRun(int x, int y) {
    int left = x, right = x;
    while (left > 0 && gltest::ReadPixelTop(left - 1, y).g > 20) --left;
    while (right < gltest::kWidth - 1 && gltest::ReadPixelTop(right + 1, y).g > 20) ++right;
    return right - left + 1;
  }
};

// Texture width x viewport height x 0.5, over the distance: 8 x 240 / 2 / 60.
TEST_F(ParticleRenderTest, PointSizeShrinksWithDistanceAndColourModulatesTheTexture) {
  Sprite* s = Particle(SquareTexture(8, 255, 255, 128));
  s->EntityColor(255, 128, 255, 0);
  s->PositionEntity(0, 0, 60);
  cam->CameraRange(1, 200);
  RenderFrame();
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  EXPECT_PIXEL_NEAR(Centre(), 255, 128, 128, 6);
  EXPECT_NEAR(LitRun(gltest::kWidth / 2, gltest::kHeight / 2), 16, 1);
  s->PositionEntity(0, 0, 120);
  RenderFrame();
  EXPECT_NEAR(LitRun(gltest::kWidth / 2, gltest::kHeight / 2), 8, 1);
  // Only what was collected this pass is drawn with a trail of 1.
  s->HideEntity();
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 4);
}

TEST_F(ParticleRenderTest, TrailOfFourFadesOlderPoints) {
  Sprite* s = Particle(SquareTexture(4, 255, 255, 255));
  s->EntityBlend(3);  // additive: a point adds alpha x colour
  qvParticleColor(s, 0, 0, 0, -1);
  qvParticleTrail(s, 4);
  const float xs[3] = {-3, -1, 1};
  for (float x : xs) {
    s->PositionEntity(x, 0, 20);
    RenderFrame();
  }
  // The newest at full strength, then 3/4 and 1/2.
  EXPECT_PIXEL_NEAR(PixelAt(Project(1, 0, 20)), 255, 255, 255, 6);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-1, 0, 20)), 191, 191, 191, 6);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-3, 0, 20)), 128, 128, 128, 6);
  s->HideEntity();
  RenderFrame();  // the oldest point's fourth render, at 1/4
  EXPECT_PIXEL_NEAR(PixelAt(Project(-3, 0, 20)), 64, 64, 64, 6);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(-3, 0, 20)), 0, 0, 0, 4);
}

// The draw turns lighting off through the full-bright cache: points keep
// their colours under a coloured light, a full-bright mesh drawn next trusts
// the cache and stays white, and a lit mesh after it is lit again.
TEST_F(ParticleRenderTest, PointsIgnoreLightingAndLeaveTheCacheTrue) {
  Light* light = Light::CreateLight(2);
  light->LightColor(255, 0, 0);
  Sprite* s = Particle(SquareTexture(8, 255, 255, 255));
  s->PositionEntity(0, 0, 30);
  s->EntityOrder(2);  // the batch is drawn first
  s->EntityColor(128, 128, 128, 0);
  Mesh* bright = FlatQuad(-3, 0, 10, 128, 128, 128);
  bright->EntityOrder(1);
  Mesh* lit = FlatQuad(3, 0, 10, 255, 255, 255);
  lit->EntityFX(0);
  Global::fx1 = 0;  // the light update leaves the lights on
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 128, 128, 128, 6);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-3, 0, 10)), 128, 128, 128, 6);
  const gltest::Rgba red = PixelAt(Project(3, 0, 10));
  EXPECT_GT(red.r, 60);
  EXPECT_LT(red.g, 10);
}

TEST_F(ParticleRenderTest, BatchWithoutTextureDrawsOnePixelPoints) {
  Sprite* s = Sprite::CreateSprite();
  s->SpriteRenderMode(3);
  s->PositionEntity(0, 0, 10);
  RenderFrame();
  EXPECT_EQ(LitRun(gltest::kWidth / 2, gltest::kHeight / 2) <= 2, true);
}

// A batch's points are collected in each pass wherever the particles are
// now: bounds left from an earlier pass never cull the batch.
TEST_F(ParticleRenderTest, BatchIsNeverCulledByBoundsFromAnEarlierPass) {
  Sprite* s = Particle(SquareTexture(8, 0, 255, 0));
  s->PositionEntity(0, 0, 30);
  RenderFrame();
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  ParticleBatch* b = ParticleBatch::particle_batch_list.front();
  // Bounds far behind the camera, as the points of an earlier pass could leave.
  b->reset_bounds = 0;
  b->min_x = b->max_x = 0.0f;
  b->min_y = b->max_y = 0.0f;
  b->min_z = b->max_z = -500.0f;
  b->cull_radius = -1.0f;
  RenderFrame();
  EXPECT_EQ(ParticleBatch::particle_batch_list.front(), b);
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 6);
}

// Particles that an emitter makes in the world update are drawn as points.
TEST_F(ParticleRenderTest, EmitterParticlesAreDrawnFromTheWorldUpdate) {
  Sprite* templ = Particle(SquareTexture(8, 0, 255, 0));
  templ->HideEntity();
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->PositionEntity(0, 0, 30);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(10);
  e->EmitterParticleSpeed(0.0f);
  Global::UpdateWorld(1.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 6);
}

}  // namespace
