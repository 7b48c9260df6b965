// Texture records without GL: defaults, creation, file-name filters, the
// per-texture settings, the key search, and freeing under the two lists.
#include "engine/material/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/brush.h"

namespace {

int Count(const std::list<Texture*>& list, Texture* t) {
  return static_cast<int>(std::count(list.begin(), list.end(), t));
}

// A texture as the loaders leave one: in the cache once and handed out n times.
Texture* Loaded(const std::string& file, int flags, int handles = 1) {
  Texture* t = Texture::NewTexture();
  t->file = file;
  t->flags = flags;
  Texture::tex_list_loaded.push_back(t);
  for (int i = 0; i < handles; ++i) Texture::tex_list.push_back(t);
  return t;
}

// Whether the texture was destroyed, seen through a brush slot that held it:
// a destroyed texture leaves every brush slot it stood in.
struct Watch {
  Brush brush;
  explicit Watch(Texture* t) { brush.tex[0] = t; }
  bool destroyed() const { return brush.tex[0] == nullptr; }
};

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::ClearTextures();
    Texture::ClearTextureFilters();
  }
  void TearDown() override {
    Texture::ClearTextures();
    Texture::ClearTextureFilters();
  }
};

TEST_F(TextureTest, NewTextureDefaults) {
  Texture* t = Texture::NewTexture();
  EXPECT_EQ(t->texture, 0u);
  EXPECT_EQ(t->file, "");
  EXPECT_TRUE(t->frames.empty());
  EXPECT_EQ(t->flags, 0);
  EXPECT_EQ(t->blend, 2);
  EXPECT_EQ(t->coords, 0);
  EXPECT_EQ(t->u_scale, 1.0f);
  EXPECT_EQ(t->v_scale, 1.0f);
  EXPECT_EQ(t->u_pos, 0.0f);
  EXPECT_EQ(t->v_pos, 0.0f);
  EXPECT_EQ(t->angle, 0.0f);
  EXPECT_EQ(t->file_abs, "");
  EXPECT_EQ(t->width, 0);
  EXPECT_EQ(t->height, 0);
  EXPECT_EQ(t->no_frames, 1);
  EXPECT_TRUE(t->framebuffer.empty());
  EXPECT_EQ(t->cube_face, 0);
  EXPECT_EQ(t->cube_mode, 1);
  EXPECT_EQ(t->tex_env_count, 0);
  EXPECT_EQ(t->multitex_factor, 0.5f);
  EXPECT_EQ(t->format, 0);
  EXPECT_EQ(t->aniso_level, 0.0f);
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_TRUE(Texture::tex_list_loaded.empty());
  delete t;
}

TEST_F(TextureTest, CreateTextureAppliesFiltersAndEntersNoList) {
  Texture::TextureFilter("", 9);  // the default filter
  struct Case {
    int flags;
    int want;
  };
  for (const Case c : {Case{9, 9}, Case{0, 9}, Case{2, 11}, Case{16 | 32, 57}, Case{1024, 1033}}) {
    Texture* t = Texture::CreateTexture(32, 16, c.flags, 1);
    EXPECT_EQ(t->flags, c.want) << c.flags;
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->height, 16);
    EXPECT_EQ(t->no_frames, 1);
    EXPECT_EQ(t->texture, 0u);  // no GL when made: the name comes on first use
    EXPECT_TRUE(Texture::tex_list.empty());
    EXPECT_TRUE(Texture::tex_list_loaded.empty());
    t->FreeTexture();
  }
  Texture::ClearTextureFilters();
  Texture* bare = Texture::CreateTexture(4, 4, 0, 1);
  EXPECT_EQ(bare->flags, 0);
  // Without a GL context no name can be made.
  EXPECT_EQ(bare->EnsureGLName(), 0u);
  bare->FreeTexture();
}

TEST_F(TextureTest, FileNameFiltersMatchBytesAnywhereAndOnlyAddBits) {
  Texture::TextureFilter("grass", 4);
  Texture::TextureFilter(".png", 16);
  Texture::TextureFilter("", 1);
  ASSERT_EQ(Texture::tex_filter_list.size(), 3u);
  EXPECT_EQ(Texture::tex_filter_list.front().Text, "grass");
  struct Case {
    const char* file;
    int flags_before;
    int want;
  };
  const Case cases[] = {
      {"data/grass01.png", 0, 4 | 16 | 1},
      {"data/Grass01.png", 0, 16 | 1},  // case matters
      {"grass", 8, 8 | 4 | 1},
      {"data/grass01.PNG", 0, 4 | 1},
      {"", 2, 2 | 1},  // only the empty text matches an empty name
      {"data/stone.jpg", 128, 128 | 1},
  };
  for (const Case& c : cases) {
    Texture t;
    t.file = c.file;
    t.flags = c.flags_before;
    t.FilterFlags();
    EXPECT_EQ(t.flags, c.want) << c.file;
  }
  Texture::ClearTextureFilters();
  EXPECT_TRUE(Texture::tex_filter_list.empty());
  Texture t;
  t.file = "data/grass01.png";
  t.FilterFlags();
  EXPECT_EQ(t.flags, 0);
}

TEST_F(TextureTest, SettingsRoundTrip) {
  struct Case {
    const char* what;
    std::function<void(Texture&)> set;
    std::function<bool(const Texture&)> check;
  };
  const std::vector<Case> cases = {
      {"scale", [](Texture& t) { t.ScaleTexture(2, 4); },
       [](const Texture& t) { return t.u_scale == 0.5f && t.v_scale == 0.25f; }},
      {"scale by zero", [](Texture& t) { t.ScaleTexture(0, -0.5f); },
       [](const Texture& t) { return std::isinf(t.u_scale) && t.v_scale == -2.0f; }},
      {"position", [](Texture& t) { t.PositionTexture(0.25f, -1); },
       [](const Texture& t) { return t.u_pos == -0.25f && t.v_pos == 1.0f; }},
      {"rotate", [](Texture& t) { t.RotateTexture(-370.5f); },
       [](const Texture& t) { return t.angle == -370.5f; }},
      {"combine mode", [](Texture& t) { t.TextureBlend(9); },
       [](const Texture& t) { return t.blend == 9; }},
      {"combine mode out of range kept", [](Texture& t) { t.TextureBlend(42); },
       [](const Texture& t) { return t.blend == 42; }},
      {"coordinate set", [](Texture& t) { t.TextureCoords(1); },
       [](const Texture& t) { return t.coords == 1; }},
      {"multitexture factor", [](Texture& t) { t.TextureMultitex(0.125f); },
       [](const Texture& t) { return t.multitex_factor == 0.125f; }},
      {"anisotropy cap", [](Texture& t) { t.TextureAnIsotropic(4); },
       [](const Texture& t) { return t.aniso_level == 4.0f; }},
  };
  for (const Case& c : cases) {
    Texture t;
    c.set(t);
    EXPECT_TRUE(c.check(t)) << c.what;
  }
}

TEST_F(TextureTest, TexInListFindsTheFirstTextureWithTheSameKey) {
  Texture probe;
  probe.file = "a.png";
  probe.flags = 9;
  std::list<Texture*> empty;
  EXPECT_EQ(probe.TexInList(empty), nullptr);

  Texture other_flags, other_case, other_mode, twin1, twin2;
  for (Texture* t : {&other_flags, &other_case, &other_mode, &twin1, &twin2}) {
    t->file = "a.png";
    t->flags = 9;
  }
  other_flags.flags = 11;
  other_case.file = "A.png";
  other_mode.blend = 3;
  std::list<Texture*> list = {&other_flags, &other_case, &other_mode};
  EXPECT_EQ(probe.TexInList(list), nullptr);
  list.push_back(&twin1);
  list.push_back(&twin2);
  EXPECT_EQ(probe.TexInList(list), &twin1);
  EXPECT_EQ(twin2.TexInList(list), &twin1);
}

TEST_F(TextureTest, FreeingALoadedTextureHandedOutTwiceDestroysIt) {
  Texture* t = Loaded("data/wall.png", 9, 2);
  Watch w(t);
  ASSERT_EQ(Count(Texture::tex_list, t), 2);
  t->FreeTexture();
  EXPECT_TRUE(w.destroyed());
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_TRUE(Texture::tex_list_loaded.empty());
}

TEST_F(TextureTest, FreeingOneOfTwoKeysLeavesTheOther) {
  Texture* a = Loaded("data/wall.png", 9);
  Texture* b = Loaded("data/wall.png", 11);
  Watch wa(a), wb(b);
  a->FreeTexture();
  EXPECT_TRUE(wa.destroyed());
  EXPECT_FALSE(wb.destroyed());
  EXPECT_EQ(Count(Texture::tex_list, b), 1);
  EXPECT_EQ(Count(Texture::tex_list_loaded, b), 1);
  EXPECT_EQ(b->file, "data/wall.png");
}

TEST_F(TextureTest, TexturesOutsideTheCache) {
  // A record made by NewTexture and handed out but never cached only leaves
  // the handle list.
  Texture* bare = Texture::NewTexture();
  Texture::tex_list.push_back(bare);
  Watch wbare(bare);
  bare->FreeTexture();
  EXPECT_FALSE(wbare.destroyed());
  EXPECT_TRUE(Texture::tex_list.empty());
  delete bare;

  // A texture made by CreateTexture is destroyed by FreeTexture.
  Texture* made = Texture::CreateTexture(64, 64, 9, 1);
  Watch wmade(made);
  made->FreeTexture();
  EXPECT_TRUE(wmade.destroyed());
}

TEST_F(TextureTest, SameKeyTexturesStayWhileSharedButClearingEnds) {
  // Two distinct records with one key (a bypassed-cache copy makes these).
  Texture* a = Loaded("data/sky.png", 9);
  Texture* b = Loaded("data/sky.png", 9);
  Texture* c = Loaded("data/ground.png", 9, 3);
  Watch wa(a), wb(b), wc(c);
  a->FreeTexture();
  EXPECT_FALSE(wa.destroyed());  // b still holds the key among the handles
  EXPECT_EQ(Count(Texture::tex_list, a), 0);
  EXPECT_EQ(Count(Texture::tex_list_loaded, a), 1);

  // The texture step of clearing the world frees every cached texture.
  Texture* stray = Texture::NewTexture();  // handed out, never cached
  Texture::tex_list.push_back(stray);
  Texture::ClearTextures();
  EXPECT_TRUE(wa.destroyed());
  EXPECT_TRUE(wb.destroyed());
  EXPECT_TRUE(wc.destroyed());
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_TRUE(Texture::tex_list_loaded.empty());
  EXPECT_EQ(stray->blend, 2);  // emptied from the list, not freed
  delete stray;
}

TEST_F(TextureTest, FrameNameClampsToTheFramesThereAre) {
  Texture t;
  t.texture = 500;
  struct Case {
    int no_frames;
    std::vector<unsigned int> frames;
    int frame;
    unsigned int want;
  };
  const Case cases[] = {
      {1, {}, 3, 500},
      {2, {500, 501}, 1, 500},
      {3, {500, 501, 502}, 2, 502},
      {3, {500, 501, 502}, -1, 500},
      {3, {500, 501, 502}, 7, 502},
      {4, {500}, 3, 500},  // fewer names than frames: never read past them
      {4, {}, 0, 500},
  };
  for (const Case& c : cases) {
    t.no_frames = c.no_frames;
    t.frames = c.frames;
    EXPECT_EQ(t.FrameName(c.frame), c.want) << c.no_frames << " frames, frame " << c.frame;
  }
}

}  // namespace
