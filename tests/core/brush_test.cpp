// Brushes: creation, texture layers and frame choice, copying, comparing,
// freeing, and the ownership shared between the brush list and surfaces.
#include "engine/core/brush.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "tests/core/texture_records.h"

namespace {

bool Listed(Brush* b) {
  return std::find(Brush::brush_list.begin(), Brush::brush_list.end(), b) !=
         Brush::brush_list.end();
}

// Frees every listed brush, as clearing the world does, so tests start clean.
void FreeAllListed() {
  while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
}

class BrushTest : public ::testing::Test {
 protected:
  void SetUp() override { FreeAllListed(); }
  void TearDown() override {
    FreeAllListed();
    for (Texture* t : owned_) delete t;
  }
  // A texture record with a made-up GL name (no GL needed: nothing binds it).
  Texture* Tex(unsigned int gl_name, int frames = 1) {
    return texrec::MadeUpTexture(gl_name, frames, owned_);
  }
  std::vector<Texture*> owned_;
};

TEST_F(BrushTest, CreateBrushScalesColourAndListsTheBrush) {
  const size_t before = Brush::brush_list.size();
  Brush* b = Brush::CreateBrush(255, 128, 0);
  EXPECT_FLOAT_EQ(b->red, 1.0f);
  EXPECT_FLOAT_EQ(b->green, 0.5019608f);
  EXPECT_FLOAT_EQ(b->blue, 0.0f);
  EXPECT_FLOAT_EQ(b->alpha, 1.0f);
  EXPECT_FLOAT_EQ(b->shine, 0.0f);
  EXPECT_EQ(b->blend, 0);
  EXPECT_EQ(b->fx, 0);
  EXPECT_EQ(b->no_texs, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(b->tex[i], nullptr);
    EXPECT_EQ(b->cache_frame[i], 0);
  }
  // The custom factors start defined: plain alpha blending.
  EXPECT_EQ(b->glblend_src, GL_SRC_ALPHA);
  EXPECT_EQ(b->glblend_dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(Brush::brush_list.size(), before + 1);
  EXPECT_EQ(Brush::brush_list.back(), b);

  // The setters store what they are given; only colour is scaled.
  b->BrushColor(51, 102, 204);
  b->BrushAlpha(0.25f);
  b->BrushShininess(0.75f);
  b->BrushBlend(3);
  b->BrushFX(1 | 16);
  EXPECT_FLOAT_EQ(b->red, 0.2f);
  EXPECT_FLOAT_EQ(b->green, 0.4f);
  EXPECT_FLOAT_EQ(b->blue, 0.8f);
  EXPECT_FLOAT_EQ(b->alpha, 0.25f);
  EXPECT_FLOAT_EQ(b->shine, 0.75f);
  EXPECT_EQ(b->blend, 3);
  EXPECT_EQ(b->fx, 17);
}

TEST_F(BrushTest, TextureSlotsRaiseLayerCountAndIgnoreBadInput) {
  Brush* b = Brush::CreateBrush(255, 255, 255);
  Texture* t = Tex(7);
  b->BrushTexture(t, 0, 3);
  EXPECT_EQ(b->no_texs, 4);
  EXPECT_EQ(b->tex[3], t);
  EXPECT_EQ(b->cache_frame[3], 7);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b->GetBrushTexture(i), nullptr);
  b->BrushTexture(t, 0, 1);
  EXPECT_EQ(b->no_texs, 4);  // never shrinks
  EXPECT_EQ(b->GetBrushTexture(1), t);

  // Slots outside 0-7 and a null texture change nothing.
  Brush before(*b);
  struct Bad {
    Texture* tex;
    int index;
  };
  for (const Bad& bad : {Bad{t, -1}, Bad{t, 8}, Bad{t, 1000}, Bad{nullptr, 0}, Bad{nullptr, 5}}) {
    b->BrushTexture(bad.tex, 0, bad.index);
    EXPECT_EQ(b->no_texs, 4) << bad.index;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(b->tex[i], before.tex[i]) << bad.index;
      EXPECT_EQ(b->cache_frame[i], before.cache_frame[i]) << bad.index;
    }
  }
  EXPECT_EQ(b->GetBrushTexture(-1), nullptr);
  EXPECT_EQ(b->GetBrushTexture(8), nullptr);
}

TEST_F(BrushTest, FrameChoiceForAnimatedTextures) {
  Texture* ten = Tex(10, 10);   // frames 110..119
  Texture* two = Tex(20, 2);    // frames 120, 121
  Texture* short_strip = Tex(30);  // claims 6 frames, holds 2 names
  short_strip->no_frames = 6;
  short_strip->frames = {130, 131};
  struct Case {
    Texture* tex;
    int frame;
    int want;
  };
  const Case cases[] = {
      {ten, -5, 110}, {ten, 0, 110}, {ten, 4, 114}, {ten, 9, 119}, {ten, 99, 119},
      {two, 1, 20},  // two frames: the texture's own name whatever is asked
      {two, 0, 20},
      {short_strip, 1, 131},
      {short_strip, 5, 30},  // no name stored for that frame: the texture's own
  };
  for (const Case& c : cases) {
    Brush* b = Brush::CreateBrush(255, 255, 255);
    b->BrushTexture(c.tex, c.frame, 0);
    EXPECT_EQ(b->cache_frame[0], c.want) << "frame " << c.frame << " of " << c.tex->no_frames;
    EXPECT_EQ(b->tex[0], c.tex);
  }
}

TEST_F(BrushTest, CopyTakesEveryMaterialMemberIncludingCustomFactors) {
  Brush* src = Brush::CreateBrush(10, 20, 30);
  Texture* t0 = Tex(5);
  Texture* t6 = Tex(9, 4);
  src->name = "stone";
  src->BrushAlpha(0.5f);
  src->BrushShininess(0.3f);
  src->BrushBlend(6);
  src->BrushFX(2);
  src->BrushTexture(t0, 0, 0);
  src->BrushTexture(t6, 2, 6);
  src->glblend_src = GL_ONE;
  src->glblend_dst = GL_ONE;

  const size_t before = Brush::brush_list.size();
  Brush* c = src->Copy();
  ASSERT_NE(c, src);
  EXPECT_EQ(Brush::brush_list.size(), before + 1);
  EXPECT_TRUE(Listed(c));
  EXPECT_EQ(c->no_texs, 7);
  EXPECT_EQ(c->name, "stone");
  EXPECT_EQ(c->red, src->red);
  EXPECT_EQ(c->green, src->green);
  EXPECT_EQ(c->blue, src->blue);
  EXPECT_EQ(c->alpha, 0.5f);
  EXPECT_EQ(c->shine, 0.3f);
  EXPECT_EQ(c->blend, 6);
  EXPECT_EQ(c->fx, 2);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(c->tex[i], src->tex[i]);  // the same textures, not copies
    EXPECT_EQ(c->cache_frame[i], src->cache_frame[i]);
  }
  EXPECT_EQ(c->cache_frame[6], 111);
  EXPECT_EQ(c->glblend_src, GL_ONE);
  EXPECT_EQ(c->glblend_dst, GL_ONE);
  EXPECT_EQ(Brush::CompareBrushes(src, c), 1);

  // The copy is independent of its source from then on.
  src->BrushColor(0, 0, 0);
  src->name = "changed";
  EXPECT_FLOAT_EQ(c->red, 10 / 255.0f);
  EXPECT_EQ(c->name, "stone");
}

TEST_F(BrushTest, CompareBrushes) {
  EXPECT_EQ(Brush::CompareBrushes(nullptr, nullptr), 1);
  Brush* only = Brush::CreateBrush(255, 255, 255);
  EXPECT_EQ(Brush::CompareBrushes(only, nullptr), 0);
  EXPECT_EQ(Brush::CompareBrushes(nullptr, only), 0);

  Texture* a = Tex(40);
  Texture* a_twin = Tex(40);  // another object with the same GL name, mode and set
  Texture* other_name = Tex(41);
  Texture* other_mode = Tex(40);
  other_mode->TextureBlend(3);
  Texture* other_set = Tex(40);
  other_set->TextureCoords(1);
  Texture* strip = Tex(50, 5);

  struct Case {
    const char* what;
    std::function<void(Brush*)> change;  // applied to the second brush
    int want;
  };
  const std::vector<Case> cases = {
      {"identical", [](Brush*) {}, 1},
      {"name only", [](Brush* b) { b->name = "x"; }, 1},
      {"custom factors only", [](Brush* b) { b->glblend_src = GL_ZERO; b->glblend_dst = GL_ONE; }, 1},
      {"frame chosen only", [&](Brush* b) { b->BrushTexture(strip, 3, 1); }, 1},
      {"twin texture object", [&](Brush* b) { b->BrushTexture(a_twin, 0, 0); }, 1},
      {"red", [](Brush* b) { b->red = 0.5f; }, 0},
      {"green", [](Brush* b) { b->green = 0.5f; }, 0},
      {"blue", [](Brush* b) { b->blue = 0.5f; }, 0},
      {"alpha", [](Brush* b) { b->alpha = 0.5f; }, 0},
      {"shine", [](Brush* b) { b->shine = 0.5f; }, 0},
      {"blend", [](Brush* b) { b->blend = 3; }, 0},
      {"fx", [](Brush* b) { b->fx = 1; }, 0},
      {"layer count", [](Brush* b) { b->no_texs = 5; }, 0},
      {"texture GL name", [&](Brush* b) { b->BrushTexture(other_name, 0, 0); }, 0},
      {"texture combine mode", [&](Brush* b) { b->BrushTexture(other_mode, 0, 0); }, 0},
      {"texture coordinate set", [&](Brush* b) { b->BrushTexture(other_set, 0, 0); }, 0},
      {"slot emptied", [](Brush* b) { b->tex[0] = nullptr; }, 0},
      // A slot beyond no_texs still counts.
      {"slot past layer count", [&](Brush* b) { b->tex[7] = a; }, 0},
  };
  for (const Case& c : cases) {
    Brush* x = Brush::CreateBrush(255, 128, 64);
    x->BrushTexture(a, 0, 0);
    x->BrushTexture(strip, 0, 1);
    Brush* y = x->Copy();
    c.change(y);
    EXPECT_EQ(Brush::CompareBrushes(x, y), c.want) << c.what;
    EXPECT_EQ(Brush::CompareBrushes(y, x), c.want) << c.what;
  }

  // The same texture in slot 0 of one and slot 1 of the other differs.
  Brush* s0 = Brush::CreateBrush(255, 255, 255);
  Brush* s1 = Brush::CreateBrush(255, 255, 255);
  s0->BrushTexture(a, 0, 0);
  s0->no_texs = 2;
  s1->BrushTexture(a, 0, 1);
  EXPECT_EQ(Brush::CompareBrushes(s0, s1), 0);
}

TEST_F(BrushTest, FreeBrushTakesOnlyThatBrush) {
  Texture* t = Tex(3);
  Brush* keep = Brush::CreateBrush(255, 0, 0);
  Brush* gone = Brush::CreateBrush(0, 255, 0);
  keep->BrushTexture(t, 0, 0);
  gone->BrushTexture(t, 0, 0);
  const size_t before = Brush::brush_list.size();
  const int live = Brush::LiveCount();
  gone->FreeBrush();
  EXPECT_EQ(Brush::brush_list.size(), before - 1);
  EXPECT_EQ(Brush::LiveCount(), live - 1);
  EXPECT_TRUE(Listed(keep));
  EXPECT_EQ(keep->tex[0], t);
  EXPECT_EQ(t->texture, 3u);  // the texture lives on

  // A brush that is not the list's (an inline or surface brush) is not
  // destroyed by FreeBrush.
  Brush local;
  local.FreeBrush();
  EXPECT_EQ(Brush::LiveCount(), live);
}

TEST_F(BrushTest, ListedBrushHeldBySurfaceOutlivesTheListButGoesWithTheSurface) {
  const int live = Brush::LiveCount();
  // Freed from the list first (as clearing the world's brushes does): the
  // surface still draws with it, so it stays alive until the surface lets go.
  Brush* b = Brush::CreateBrush(255, 255, 255);
  b->AddUse();
  FreeAllListed();
  EXPECT_TRUE(Brush::brush_list.empty());
  EXPECT_EQ(Brush::LiveCount(), live + 1);
  b->BrushBlend(3);  // still usable (ASan would report a freed object)
  EXPECT_EQ(b->blend, 3);
  b->FreeBrush();  // a second free of an unlisted brush does nothing
  EXPECT_EQ(Brush::LiveCount(), live + 1);
  Brush::DropUse(b);
  EXPECT_EQ(Brush::LiveCount(), live);

  // The surface lets go first: the brush goes with it, out of the list.
  Brush* c = Brush::CreateBrush(1, 2, 3);
  c->AddUse();
  ASSERT_TRUE(Listed(c));
  Brush::DropUse(c);
  EXPECT_EQ(Brush::LiveCount(), live);
  EXPECT_TRUE(Brush::brush_list.empty());

  // An unlisted brush held by one surface dies with that hold.
  Brush* own = new Brush();
  own->AddUse();
  Brush::DropUse(own);
  EXPECT_EQ(Brush::LiveCount(), live);
}

TEST_F(BrushTest, ClearingTheWorldsBrushesSparesThoseOfLiveSurfaces) {
  const int live = Brush::LiveCount();
  Brush* paint = Brush::CreateBrush(255, 0, 0);
  paint->BrushBlend(3);
  Mesh* mesh = Mesh::CreateMesh();
  Surface* surf = mesh->CreateSurface(paint);  // holds a listed copy of paint
  Brush* held = surf->brush;
  ASSERT_NE(held, paint);
  ASSERT_TRUE(Listed(held));

  Global::ClearWorld(0, 1, 0);
  EXPECT_TRUE(Brush::brush_list.empty());
  ASSERT_EQ(surf->brush, held);
  EXPECT_EQ(held->blend, 3);  // still alive and intact
  EXPECT_FLOAT_EQ(held->green, 0.0f);
  held->BrushFX(4);
  // Only the surface's brush (and the mesh's inline one) remain.
  EXPECT_EQ(Brush::LiveCount(), live + 2);

  mesh->FreeEntity();  // the surface lets go and the brush goes with it
  EXPECT_EQ(Brush::LiveCount(), live);
}

TEST_F(BrushTest, DestroyedTextureLeavesEverySlot) {
  Texture* t = Texture::CreateTexture(8, 8, 0, 1);
  Texture* other = Tex(12);
  Brush* b = Brush::CreateBrush(255, 255, 255);
  Brush inline_brush;
  b->BrushTexture(t, 0, 0);
  b->BrushTexture(other, 0, 1);
  b->BrushTexture(t, 0, 5);
  inline_brush.BrushTexture(t, 0, 2);
  t->FreeTexture();
  EXPECT_EQ(b->tex[0], nullptr);
  EXPECT_EQ(b->tex[5], nullptr);
  EXPECT_EQ(b->cache_frame[0], 0);
  EXPECT_EQ(b->tex[1], other);  // other textures stay
  EXPECT_EQ(inline_brush.tex[2], nullptr);
  EXPECT_EQ(b->no_texs, 6);
}

TEST_F(BrushTest, LoadBrushOfAFileThatDoesNotLoadGivesNoBrush) {
  for (const char* file : {"no/such/file.png", "", "/"}) {
    const size_t before = Brush::brush_list.size();
    const int live = Brush::LiveCount();
    testing::internal::CaptureStdout();
    Brush* b = Brush::LoadBrush(file, 9, 2, 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(b, nullptr) << file;
    EXPECT_EQ(Brush::brush_list.size(), before) << file;
    EXPECT_EQ(Brush::LiveCount(), live) << file;
  }
  Texture::ClearTextures();
}

}  // namespace
