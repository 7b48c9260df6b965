// Entity appearance: the brush setters with and without recursion over a
// small tree, painting and copying the brush, order, visibility and names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "tests/core/texture_records.h"

namespace {

// A → (B → (D), C), all pivots under the root entity.
class AppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeTree(); }
  void TearDown() override {
    a->FreeEntity();
    while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
    for (Texture* t : textures_) delete t;
  }
  void MakeTree() {
    a = Pivot::CreatePivot(nullptr);
    b = Pivot::CreatePivot(a);
    d = Pivot::CreatePivot(b);
    c = Pivot::CreatePivot(a);
  }
  void RemakeTree() {
    a->FreeEntity();
    MakeTree();
  }
  Texture* Tex(unsigned int gl_name, int frames = 1) {
    return texrec::MadeUpTexture(gl_name, frames, textures_);
  }
  std::vector<Entity*> All() const { return {a, b, d, c}; }

  Entity* a = nullptr;
  Entity* b = nullptr;
  Entity* c = nullptr;
  Entity* d = nullptr;
  std::vector<Texture*> textures_;
};

TEST_F(AppearanceTest, SettersReachDescendantsOnlyWhenRecursiveIsOne) {
  Texture* tex = Tex(77);
  struct Setter {
    const char* what;
    std::function<void(Entity*, int)> set;         // on the top entity, with recursive
    std::function<bool(const Entity*)> changed;    // the value is there
  };
  const std::vector<Setter> setters = {
      {"colour", [](Entity* e, int r) { e->EntityColor(255, 0, 128, r); },
       [](const Entity* e) {
         return e->brush.red == 1.0f && e->brush.green == 0.0f &&
                std::abs(e->brush.blue - 0.5019608f) < 1e-6f && e->brush.alpha == 1.0f;
       }},
      {"colour with alpha", [](Entity* e, int r) { e->EntityColor(0, 51, 255, 0.25f, r); },
       [](const Entity* e) {
         return e->brush.red == 0.0f && std::abs(e->brush.green - 0.2f) < 1e-6f &&
                e->brush.blue == 1.0f && e->brush.alpha == 0.25f;
       }},
      {"red", [](Entity* e, int r) { e->EntityRed(51, r); },
       [](const Entity* e) {
         return std::abs(e->brush.red - 0.2f) < 1e-6f && e->brush.green == 1.0f;
       }},
      {"green", [](Entity* e, int r) { e->EntityGreen(0, r); },
       [](const Entity* e) { return e->brush.green == 0.0f && e->brush.red == 1.0f; }},
      {"blue", [](Entity* e, int r) { e->EntityBlue(102, r); },
       [](const Entity* e) {
         return std::abs(e->brush.blue - 0.4f) < 1e-6f && e->brush.green == 1.0f;
       }},
      {"alpha", [](Entity* e, int r) { e->EntityAlpha(0.5f, r); },
       [](const Entity* e) { return e->brush.alpha == 0.5f; }},
      {"shininess", [](Entity* e, int r) { e->EntityShininess(0.75f, r); },
       [](const Entity* e) { return e->brush.shine == 0.75f; }},
      {"blend", [](Entity* e, int r) { e->EntityBlend(3, r); },
       [](const Entity* e) { return e->brush.blend == 3; }},
      {"effects", [](Entity* e, int r) { e->EntityFX(1 | 8, r); },
       [](const Entity* e) { return e->brush.fx == 9; }},
      {"order", [](Entity* e, int r) { e->EntityOrder(-4, r); },
       [](const Entity* e) { return e->order == -4; }},
      {"texture", [&](Entity* e, int r) { e->EntityTexture(tex, 0, 2, r); },
       [&](const Entity* e) {
         return e->brush.tex[2] == tex && e->brush.cache_frame[2] == 77 &&
                e->brush.no_texs == 3 && e->brush.tex[0] == nullptr && e->brush.tex[1] == nullptr;
       }},
  };
  struct Mode {
    int recursive;
    bool reaches_descendants;
  };
  for (const Setter& s : setters) {
    for (const Mode m : {Mode{1, true}, Mode{0, false}, Mode{2, false}, Mode{-1, false}}) {
      RemakeTree();
      s.set(a, m.recursive);
      EXPECT_TRUE(s.changed(a)) << s.what << " recursive " << m.recursive;
      for (Entity* e : {b, d, c}) {
        EXPECT_EQ(s.changed(e), m.reaches_descendants) << s.what << " recursive " << m.recursive;
      }
      // Set on the middle of the tree, it never climbs to the parent or sideways.
      RemakeTree();
      s.set(b, m.recursive);
      EXPECT_TRUE(s.changed(b)) << s.what;
      EXPECT_EQ(s.changed(d), m.reaches_descendants) << s.what;
      EXPECT_FALSE(s.changed(a)) << s.what;
      EXPECT_FALSE(s.changed(c)) << s.what;
    }
  }
}

TEST_F(AppearanceTest, BlendAndEffectValuesAreStoredAsGiven) {
  // Every blend mode and effect combination is kept as passed; what they mean
  // is decided when drawing.
  for (int blend : {0, 1, 2, 3, 4, 5, 6, 7, -1}) {
    a->EntityBlend(blend);
    EXPECT_EQ(a->brush.blend, blend);
  }
  for (int fx : {0, 1, 2, 4, 8, 16, 32, 1 | 2 | 4 | 8 | 16 | 32, 64}) {
    a->EntityFX(fx);
    EXPECT_EQ(a->brush.fx, fx);
  }
  // Setting effects replaces the bits rather than adding to them.
  a->EntityFX(1);
  a->EntityFX(16);
  EXPECT_EQ(a->brush.fx, 16);
}

TEST_F(AppearanceTest, OnlyBlendReachesTheSurfacesOfAMesh) {
  Mesh* mesh = Mesh::CreateMesh(b);
  Surface* s1 = mesh->CreateSurface();
  Surface* s2 = mesh->CreateSurface();
  Mesh* child = Mesh::CreateMesh(mesh);
  Surface* s3 = child->CreateSurface();
  ASSERT_NE(s1->brush, nullptr);
  ASSERT_NE(s2->brush, nullptr);
  ASSERT_NE(s3->brush, nullptr);

  // Colour, effects, alpha and textures write the entity's own brush only.
  Texture* tex = Tex(8);
  mesh->EntityColor(255, 0, 128, 0);
  mesh->EntityFX(1, 0);
  mesh->EntityAlpha(0.5f, 0);
  mesh->EntityTexture(tex, 0, 0, 0);
  EXPECT_FLOAT_EQ(mesh->brush.blue, 0.5019608f);
  for (Surface* s : {s1, s2, s3}) {
    EXPECT_EQ(s->brush->red, 1.0f);
    EXPECT_EQ(s->brush->blue, 1.0f);
    EXPECT_EQ(s->brush->fx, 0);
    EXPECT_EQ(s->brush->alpha, 1.0f);
    EXPECT_EQ(s->brush->tex[0], nullptr);
  }
  EXPECT_EQ(child->brush.red, 1.0f);

  // Blend also goes into every surface of the mesh, not of its children.
  mesh->EntityBlend(3, 0);
  EXPECT_EQ(mesh->brush.blend, 3);
  EXPECT_EQ(s1->brush->blend, 3);
  EXPECT_EQ(s2->brush->blend, 3);
  EXPECT_EQ(s3->brush->blend, 0);
  EXPECT_EQ(child->brush.blend, 0);

  // On a pivot it sets the pivot's brush; recursively it reaches the meshes
  // below and their surfaces.
  a->EntityBlend(2, 0);
  EXPECT_EQ(a->brush.blend, 2);
  EXPECT_EQ(mesh->brush.blend, 3);
  a->EntityBlend(5, 1);
  for (Entity* e : {a, b, c, d, static_cast<Entity*>(mesh), static_cast<Entity*>(child)})
    EXPECT_EQ(e->brush.blend, 5);
  for (Surface* s : {s1, s2, s3}) EXPECT_EQ(s->brush->blend, 5);
}

TEST_F(AppearanceTest, EntityTextureChoosesFramesAndIgnoresBadSlots) {
  Texture* strip = Tex(10, 10);
  a->EntityTexture(strip, 99, 0);
  EXPECT_EQ(a->brush.cache_frame[0], 119);
  a->EntityTexture(strip, -3, 1);
  EXPECT_EQ(a->brush.cache_frame[1], 110);
  EXPECT_EQ(a->brush.no_texs, 2);

  const Brush before(a->brush);
  a->EntityTexture(strip, 0, 8, 1);
  a->EntityTexture(strip, 0, -1, 1);
  a->EntityTexture(nullptr, 0, 3, 1);
  EXPECT_EQ(Brush::CompareBrushes(&a->brush, const_cast<Brush*>(&before)), 1);
  EXPECT_EQ(a->brush.no_texs, 2);
  EXPECT_EQ(b->brush.no_texs, 0);
}

TEST_F(AppearanceTest, PaintEntityThenGetEntityBrush) {
  Texture* t0 = Tex(5);
  Texture* t4 = Tex(9, 4);
  Brush* paint = Brush::CreateBrush(10, 200, 30);
  paint->name = "moss";
  paint->BrushAlpha(0.6f);
  paint->BrushShininess(0.2f);
  paint->BrushBlend(6);
  paint->BrushFX(4);
  paint->BrushTexture(t0, 0, 0);
  paint->BrushTexture(t4, 3, 4);
  paint->glblend_src = 1;  // GL_ONE
  paint->glblend_dst = 1;

  a->PaintEntity(paint);
  EXPECT_EQ(a->brush.name, "moss");
  EXPECT_EQ(a->brush.no_texs, 5);
  EXPECT_EQ(a->brush.tex[4], t4);
  EXPECT_EQ(a->brush.cache_frame[4], 112);
  EXPECT_EQ(a->brush.glblend_src, 1);  // the custom factors come along
  EXPECT_EQ(b->brush.no_texs, 0);      // no descendants

  const size_t listed = Brush::brush_list.size();
  Brush* got = a->GetEntityBrush();
  EXPECT_NE(got, &a->brush);
  EXPECT_EQ(Brush::brush_list.size(), listed + 1);
  EXPECT_EQ(Brush::brush_list.back(), got);
  EXPECT_EQ(Brush::CompareBrushes(got, paint), 1);
  EXPECT_EQ(got->name, "moss");

  // Later changes of the painting brush do not reach the entity.
  paint->BrushColor(0, 0, 0);
  paint->BrushTexture(t0, 0, 6);
  EXPECT_FLOAT_EQ(a->brush.green, 200 / 255.0f);
  EXPECT_EQ(a->brush.tex[6], nullptr);
  EXPECT_EQ(Brush::CompareBrushes(&a->brush, got), 1);

  // Painting with no brush changes nothing.
  a->PaintEntity(nullptr);
  EXPECT_EQ(Brush::CompareBrushes(&a->brush, got), 1);
}

TEST_F(AppearanceTest, HiddenLooksUpTheParentChain) {
  EXPECT_EQ(d->Hidden(), 0);
  a->HideEntity();
  EXPECT_EQ(a->hide, 1);
  EXPECT_EQ(d->Hidden(), 1);
  EXPECT_EQ(c->Hidden(), 1);
  a->ShowEntity();
  EXPECT_EQ(a->hide, 0);
  EXPECT_EQ(d->Hidden(), 0);
  // Only the value 1 hides.
  a->hide = 2;
  EXPECT_EQ(d->Hidden(), 0);
  EXPECT_EQ(a->Hidden(), 0);
  d->HideEntity();
  EXPECT_EQ(d->Hidden(), 1);
  EXPECT_EQ(b->Hidden(), 0);

  // A pivot made without a parent hangs below the root entity and is hidden
  // with it.
  ASSERT_NE(Global::root_ent, nullptr);
  ASSERT_EQ(a->GetParent(), Global::root_ent);
  a->hide = 0;
  Global::root_ent->HideEntity();
  EXPECT_EQ(d->Hidden(), 1);
  Global::root_ent->ShowEntity();
  EXPECT_EQ(d->Hidden(), 1);  // d itself is still hidden
  EXPECT_EQ(b->Hidden(), 0);
}

TEST_F(AppearanceTest, NamesAndClassNames) {
  EXPECT_EQ(a->EntityName(), "");
  EXPECT_EQ(a->EntityClass(), "Pivot");
  Entity* sprite = Sprite::CreateSprite(c);  // freed with the tree
  EXPECT_EQ(sprite->EntityClass(), "Sprite");
  EXPECT_EQ(sprite->EntityName(), "");
  EXPECT_EQ(Mesh::CreateMesh(c)->EntityClass(), "Mesh");
  a->NameEntity("door");
  b->NameEntity("hinge");
  EXPECT_EQ(a->EntityName(), "door");
  EXPECT_EQ(b->EntityName(), "hinge");
  EXPECT_EQ(a->FindChild("hinge"), b);
  // The answers are copies: changing them changes nothing in the entity.
  std::string n = a->EntityName();
  n += "way";
  EXPECT_EQ(a->EntityName(), "door");
  a->NameEntity("");
  EXPECT_EQ(a->EntityName(), "");
  a->NameEntity(std::string("with\0nul", 8));
  EXPECT_EQ(a->EntityName().size(), 8u);
}

}  // namespace
