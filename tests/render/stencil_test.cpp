// Stencil masks, checked by reading the frame back: later draws reach only
// the pixels the mask allows, by mesh mode and comparison; the clear quad
// writes colour and far depth there; freed meshes and parents are
// forgotten.
#include "engine/render/stencil.h"

#include <GL/glew.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/pivot.h"
#include "tests/render/render_fixture.h"

namespace {

class StencilTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    if (HasFatalFailure()) return;
    cam->CameraClsMode(0, 1);  // the camera keeps the colour that is there
    RenderFrame();             // the camera's matrices for the mask pass
  }
  void TearDown() override {
    glDisable(GL_STENCIL_TEST);
    for (Stencil* s : stencils_) s->FreeStencil();
    stencils_.clear();
    rendertest::RenderTest::TearDown();
  }
  Stencil* Make() {
    Stencil* s = Stencil::CreateStencil();
    stencils_.push_back(s);
    return s;
  }
  static void ClearScreen(float r, float g, float b) {
    glScissor(0, 0, gltest::kWidth, gltest::kHeight);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // A green quad of half-size s at (x, y, 5): green would show if the
  // render walk still drew it.
  Mesh* MaskQuad(float x, float y, float s = 1.0f) { return FlatQuad(x, y, 5, 0, 255, 0, s); }
  // Window pixel of a point on the z = 5 plane.
  gltest::Rgba At(float x, float y) { return PixelAt(Project(x, y, 5)); }

  std::vector<Stencil*> stencils_;
};

// With an 8-bit stencil buffer the clear value is (8 - 1) XOR 2.
TEST_F(StencilTest, StencilBitsGiveTheClearValue) {
  Stencil::stencil_clear = 0;
  Make();
  EXPECT_EQ(Stencil::stencil_clear, 5);
}

// A screen-wide red quad drawn after the mask appears inside or outside
// the mask's shape, by mode, reference offset and comparison.
TEST_F(StencilTest, LaterDrawsFollowTheMask) {
  struct Case {
    const char* name;
    int mode_a, mode_b;  // 0: no second mesh
    int ref, compare;
    bool in_a, in_overlap, outside;
  };
  const Case cases[] = {
      {"mode 1, defaults", 1, 0, 1, 1, true, true, false},
      {"mode 1, not equal", 1, 0, 0, 0, true, true, false},
      {"mode 1, equal to clear", 1, 0, 0, 1, false, false, true},
      {"mode -1", -1, 0, -1, 1, true, true, false},
      {"two meshes, overlap", 1, 1, 2, 1, false, true, false},
      {"two meshes, greater or equal", 1, 1, 1, 3, true, false, true},
      {"second mesh takes away", 1, -1, 1, 1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stencil* s = Make();
    Mesh* a = MaskQuad(-0.5f, 0.0f);
    s->StencilMesh(a, c.mode_a);
    if (c.mode_b != 0) s->StencilMesh(MaskQuad(0.5f, 0.0f), c.mode_b);
    s->StencilMode(c.ref, c.compare);
    Mesh* red = FlatQuad(0, 0, 6, 255, 0, 0, 20.0f);

    ClearScreen(0, 0, 1);
    s->UseStencil();
    RenderFrame();
    glDisable(GL_STENCIL_TEST);
    // a alone covers x in (-1.5, -0.5); both cover (-0.5, 0.5).
    const auto expect = [](bool red_there) { return red_there ? 255 : 0; };
    EXPECT_PIXEL_NEAR(At(-1.0f, 0.0f), expect(c.in_a), 0, expect(!c.in_a), 1);
    EXPECT_PIXEL_NEAR(At(0.0f, 0.0f), expect(c.in_overlap), 0, expect(!c.in_overlap), 1);
    EXPECT_PIXEL_NEAR(At(-1.0f, 2.0f), expect(c.outside), 0, expect(!c.outside), 1);
    red->FreeEntity();
  }
}

// A closed cube drawn two-sided (mode 2) leaves the count unchanged where
// both its faces pass the depth test: equal to the clear value everywhere.
TEST_F(StencilTest, TwoSidedClosedMeshCancelsOut) {
  Stencil* s = Make();
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(0, 0, 6);
  s->StencilMesh(cube, 2);
  s->StencilMode(0, 1);
  FlatQuad(0, 0, 9, 255, 0, 0, 20.0f);
  ClearScreen(0, 0, 1);
  s->UseStencil();
  RenderFrame();
  glDisable(GL_STENCIL_TEST);
  EXPECT_PIXEL_NEAR(Centre(), 255, 0, 0, 1);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(5, 5), 255, 0, 0, 1);
}

// The clear quad: with colour, the masked area takes the clear colour (lit
// by the ambient light) and far depth; without, only the depth changes
// (from the mask quad's own, about 0.8, to 1; outside it stays at 0.9). A
// clear alpha below 1 blends, and the renderer's caches say so.
TEST_F(StencilTest, ClearQuadWritesColourAndFarDepth) {
  struct Case {
    int color;
    int r, g, b;
  };
  for (const Case& c : {Case{1, 0, 255, 0}, Case{0, 0, 0, 255}}) {
    SCOPED_TRACE(c.color);
    Stencil* s = Make();
    s->StencilMesh(MaskQuad(0, 0), 1);
    s->StencilClsColor(0, 255, 0);
    s->StencilClsMode(c.color, 1);
    const GLfloat full[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, full);
    ClearScreen(0, 0, 1);
    glClearDepth(0.9);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    s->UseStencil();
    glDisable(GL_STENCIL_TEST);
    EXPECT_PIXEL_NEAR(Centre(), c.r, c.g, c.b, 1);
    EXPECT_PIXEL_NEAR(gltest::ReadPixel(5, 5), 0, 0, 255, 1);
    float inside = 0, outside = 0;
    glReadPixels(gltest::kWidth / 2, gltest::kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &inside);
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &outside);
    EXPECT_FLOAT_EQ(inside, 1.0f);
    EXPECT_NEAR(outside, 0.9f, 1e-3f);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  }

  Global::alpha_enable = 0;
  glDisable(GL_BLEND);
  Stencil* opaque = Make();
  opaque->UseStencil();
  EXPECT_EQ(Global::alpha_enable, 0);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  Stencil* blended = Make();
  blended->StencilAlpha(0.5f);
  blended->UseStencil();
  EXPECT_EQ(Global::alpha_enable, 1);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  EXPECT_EQ(Global::fx1, 1);
  EXPECT_EQ(Global::fx2, 0);
  glDisable(GL_STENCIL_TEST);
}

// The mask meshes leave the scene tree; a freed mesh leaves the stencil
// (with its mode); a mesh whose parent is freed forgets the parent.
TEST_F(StencilTest, FreedMeshesAndParentsAreForgotten) {
  Stencil* s = Make();
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* child = Mesh::CreateQuad(holder);
  Mesh* loose = Mesh::CreateQuad();
  Mesh* gone = Mesh::CreateQuad();
  s->StencilMesh(child, 1);
  s->StencilMesh(gone, -1);
  s->StencilMesh(loose, 2);
  EXPECT_EQ(holder->CountChildren(), 0);
  EXPECT_EQ(child->GetParent(), holder);
  EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(),
                       loose),
            0);

  gone->FreeEntity();
  EXPECT_EQ(std::vector<Mesh*>(s->meshes.begin(), s->meshes.end()),
            (std::vector<Mesh*>{child, loose}));
  EXPECT_EQ(std::vector<int>(s->modes.begin(), s->modes.end()), (std::vector<int>{1, 2}));

  holder->FreeEntity();
  EXPECT_EQ(child->GetParent(), nullptr);
  child->PositionEntity(1, 2, 3);  // no longer reads the freed parent
  EXPECT_FLOAT_EQ(child->EntityX(1), 1.0f);

  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(s->meshes.empty());
  EXPECT_TRUE(s->modes.empty());
  s->UseStencil();  // nothing left to draw
  glDisable(GL_STENCIL_TEST);
}

// Meshes in several stencils (one twice in a stencil, one the parent of
// another), with parents shared among them, freed in turn alone or with
// their subtrees, some after being parented elsewhere: after every free
// each stencil holds, in order, what a walk over all of them leaves, and
// each stencil mesh keeps its parent unless that parent was freed.
TEST_F(StencilTest, FreesLeaveTheStencilsAsAWalkOverAllWould) {
  struct Case {
    const char* name;
    std::vector<int> frees;  // entity numbers, freed in this order
    bool moved;              // 3 and 4 parented into the tree again, under 1 and 0
  };
  // 0, 1 pivots; 2 and 3 meshes under 0; 4 under 1; 5 at the top; 6 under 2.
  const std::vector<Case> cases = {
      {"a mesh in three places of two stencils", {2}, false},
      {"the holder of meshes in every stencil", {0}, false},
      {"one after another", {5, 1, 3}, false},
      {"every mesh", {6, 4, 2, 3, 5}, false},
      {"holders of meshes parented elsewhere since", {1, 0}, true},
      {"a mesh parented back into the tree goes with its new parent", {1, 2}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Entity*> ents;
    ents.push_back(Pivot::CreatePivot(nullptr));
    ents.push_back(Pivot::CreatePivot(nullptr));
    ents.push_back(Mesh::CreateQuad(ents[0]));
    ents.push_back(Mesh::CreateQuad(ents[0]));
    ents.push_back(Mesh::CreateQuad(ents[1]));
    ents.push_back(Mesh::CreateQuad());
    ents.push_back(Mesh::CreateQuad(ents[2]));
    auto mesh = [&](int i) { return static_cast<Mesh*>(ents[static_cast<std::size_t>(i)]); };

    using Places = std::vector<std::pair<Mesh*, int>>;
    const std::vector<std::vector<std::pair<int, int>>> adds = {
        {{2, 1}, {3, -1}, {4, 2}, {2, -2}},
        {{4, 1}, {5, 1}, {6, 2}},
        {{3, 1}, {5, -1}, {2, 1}},
    };
    std::vector<Stencil*> stencils;
    std::vector<Places> model;
    for (const auto& list : adds) {
      stencils.push_back(Make());
      model.emplace_back();
      for (auto [m, mode] : list) {
        stencils.back()->StencilMesh(mesh(m), mode);
        model.back().emplace_back(mesh(m), mode);
      }
    }
    if (k.moved) {
      mesh(3)->EntityParent(ents[1]);
      mesh(4)->EntityParent(ents[0]);
    }
    std::map<Mesh*, Entity*> parents;
    for (int i = 2; i < 7; ++i) parents[mesh(i)] = mesh(i)->GetParent();

    std::set<Entity*> gone;
    for (int f : k.frees) {
      // The entity and its subtree go; the walk over every stencil drops
      // their places and the parents they were.
      Entity* e = ents[static_cast<std::size_t>(f)];
      e->ForSelfAndDescendants([&](Entity* x) { gone.insert(x); });
      e->FreeEntity();
      for (Places& places : model)
        std::erase_if(places, [&](const std::pair<Mesh*, int>& p) { return gone.count(p.first) != 0; });
      for (auto& [m, parent] : parents)
        if (gone.count(parent) != 0) parent = nullptr;

      for (std::size_t s = 0; s < stencils.size(); ++s) {
        Places held;
        auto mode = stencils[s]->modes.begin();
        for (Mesh* m : stencils[s]->meshes) held.emplace_back(m, *mode++);
        EXPECT_EQ(held, model[s]) << "stencil " << s << " after freeing " << f;
        EXPECT_EQ(stencils[s]->modes.size(), stencils[s]->meshes.size());
      }
      for (auto& [m, parent] : parents) {
        if (gone.count(m) == 0) {
          EXPECT_EQ(m->GetParent(), parent) << "after freeing " << f;
        }
      }
    }
    // What is left goes with the world; each stencil is freed with its places.
    Global::ClearWorld(1, 0, 0);
    for (Stencil* s : stencils) EXPECT_TRUE(s->meshes.empty());
    for (Stencil* s : stencils) s->FreeStencil();
    stencils_.clear();
  }
}

}  // namespace
