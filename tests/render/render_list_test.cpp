// The camera pass's render list: drawing order (render order, opaque before
// transparent, transparent far to near), culling by the frustum, and what
// the walk leaves out; checked on the list itself and on the pixels.
#include <GL/glew.h>

#include <random>
#include <string>

#include "engine/render/render_list.h"
#include "engine/special/particle_batch.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::Byte;

// ---- Order of the list --------------------------------------------------------------

class RenderOrderTest : public ::testing::Test {
 protected:
  void TearDown() override { Global::ClearWorld(1, 0, 0); }

  // A mesh standing for one list entry.
  Mesh* Entry(int order, float alpha_order, const std::string& name) {
    Mesh* m = Mesh::CreateMesh();
    m->order = order;
    m->alpha_order = alpha_order;
    m->name = name;
    return m;
  }

  static std::string Names(const std::list<Mesh*>& list) {
    std::string s;
    for (Mesh* m : list) s += (s.empty() ? "" : " ") + m->name;
    return s;
  }
};

// Each case adds entries (order, squared distance; 0 = opaque) one by one
// through RenderListAdd and reads the list back.
TEST_F(RenderOrderTest, EntriesTakeTheirPlaceInDrawingOrder) {
  struct Item {
    int order;
    float alpha_order;
    const char* name;
  };
  struct Case {
    const char* what;
    std::vector<Item> added;
    const char* drawn;
  };
  const Case cases[] = {
      {"opaque of order 0: newest first", {{0, 0, "A"}, {0, 0, "B"}}, "B A"},
      {"transparent: farthest first", {{0, 4, "d4"}, {0, 9, "d9"}, {0, 1, "d1"}}, "d9 d4 d1"},
      {"orders: positive greatest first, negative last",
       {{2, 0, "o2"}, {0, 0, "o0"}, {-1, 0, "m1"}, {5, 0, "o5"}},
       "o5 o2 o0 m1"},
      {"equal negative orders: oldest first", {{-1, 0, "C"}, {-1, 0, "D"}}, "C D"},
      {"equal positive orders: newest first", {{3, 0, "E"}, {3, 0, "F"}}, "F E"},
      {"equal distances: oldest first", {{0, 4, "G"}, {0, 4, "H"}}, "G H"},
      {"opaque before transparent, whatever the order of adding",
       {{0, 5, "t5"}, {0, 0, "op"}, {0, 2, "t2"}},
       "op t5 t2"},
      {"a transparent mesh of order 0 never goes ahead of positive orders",
       {{2, 50, "p2"}, {1, 0, "p1"}, {0, 100, "t100"}, {-3, 0, "m3"}, {0, 200, "t200"}},
       "p2 p1 t200 t100 m3"},
  };
  Camera* cam = Camera::CreateCamera();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera::render_list.clear();
    for (const Item& it : c.added) cam->RenderListAdd(Entry(it.order, it.alpha_order, it.name));
    EXPECT_EQ(Names(Camera::render_list), c.drawn);
  }
}

// The render walk sorts what it collects once; that sort gives exactly the
// list that adding the same meshes one by one gives, ties included.
TEST_F(RenderOrderTest, SortingOnceMatchesAddingOneByOne) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> order_of(-2, 2), dist_of(0, 3), count_of(1, 24);
  Camera* cam = Camera::CreateCamera();
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<Mesh*> added;
    const int n = count_of(rng);
    for (int i = 0; i < n; ++i) {
      // Few distinct values, so that ties are common.
      const int order = order_of(rng) * (dist_of(rng) == 0 ? 0 : 1);
      const float alpha_order = static_cast<float>(dist_of(rng)) * 2.5f;
      added.push_back(Entry(order, alpha_order, std::to_string(i)));
    }
    Camera::render_list.clear();
    for (Mesh* m : added) cam->RenderListAdd(m);
    std::vector<Mesh*> sorted = added;
    render_list::SortForDrawing(sorted);
    ASSERT_EQ(std::vector<Mesh*>(Camera::render_list.begin(), Camera::render_list.end()), sorted)
        << "trial " << trial;
    for (Mesh* m : added) m->FreeEntity();
  }
}

// ---- The walk ---------------------------------------------------------------------

class RenderWalkTest : public rendertest::RenderTest {};

// Only meshes whose bounding sphere meets the frustum are listed: not those
// behind the camera, far to the side or beyond the far plane. The counts
// describe the listed meshes.
TEST_F(RenderWalkTest, MeshesOutsideTheFrustumAreNotListed) {
  cam->CameraRange(1, 100);
  Mesh* ahead = Mesh::CreateCube();
  ahead->PositionEntity(0, 0, 10);
  Mesh* behind = Mesh::CreateCube();
  behind->PositionEntity(0, 0, -10);
  Mesh* aside = Mesh::CreateCube();
  aside->PositionEntity(40, 0, 10);
  Mesh* beyond = Mesh::CreateCube();
  beyond->PositionEntity(0, 0, 150);
  Mesh* edge = Mesh::CreateCube();  // its centre outside, its sphere reaching in
  edge->PositionEntity(11.5f, 0, 10);
  RenderFrame();
  std::vector<Mesh*> listed = RenderListMeshes();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_NE(std::find(listed.begin(), listed.end(), ahead), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), edge), listed.end());
  EXPECT_EQ(Camera::CountRenderedSurfaces(), 2);
  EXPECT_EQ(Camera::CountRenderedTriangles(), 24);
  EXPECT_EQ(Camera::CountRenderedVertices(), 48);
  (void)behind;
  (void)aside;
  (void)beyond;
}

// A small mesh close to the camera is drawn as long as any of its bounding
// sphere lies beyond the near plane; one wholly in front of the near plane
// is not.
TEST_F(RenderWalkTest, SmallMeshesAtTheNearPlaneAreKept) {
  cam->CameraRange(1, 100);
  struct Case {
    float reach;  // how far the sphere reaches beyond the near plane
    bool listed;
  };
  for (const Case& c : {Case{0.5f, true}, Case{1.5f, true}, Case{0.05f, true}, Case{-0.05f, false}}) {
    SCOPED_TRACE(c.reach);
    Mesh* m = Mesh::CreateCube();
    m->ScaleMesh(0.1f, 0.1f, 0.1f);
    m->EntityFX(1);
    m->GetBounds();
    const float r = m->cull_radius;  // sqrt(3) x 0.1
    m->PositionEntity(0, 0, 1.0f + c.reach - r);
    RenderFrame();
    EXPECT_EQ(Camera::render_list.size(), c.listed ? 1u : 0u);
    if (c.listed && c.reach >= r) EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 2);
    m->FreeEntity();
  }
}

// Hidden meshes, meshes below a hidden entity, fully transparent meshes and
// meshes without surfaces are not listed; the walk records nothing of where
// an entity stood.
TEST_F(RenderWalkTest, InvisibleMeshesAreNotListed) {
  Mesh* shown = Mesh::CreateCube();
  shown->PositionEntity(-3, 0, 10);
  Mesh* hidden = Mesh::CreateCube();
  hidden->PositionEntity(0, 0, 10);
  hidden->HideEntity();
  Mesh* parent = Mesh::CreateCube();
  parent->PositionEntity(3, 0, 10);
  parent->HideEntity();
  Mesh* child = Mesh::CreateCube(parent);
  Mesh* clear = Mesh::CreateCube();
  clear->PositionEntity(0, 3, 10);
  clear->EntityAlpha(0);
  Mesh* empty = Mesh::CreateMesh();
  empty->PositionEntity(0, -3, 10);
  RenderFrame();
  ASSERT_EQ(RenderListMeshes(), std::vector<Mesh*>{shown});
  // The walk leaves the start of the next collision sweep alone: what
  // collides does not depend on what was drawn.
  for (Mesh* m : {shown, clear, child}) {
    EXPECT_FLOAT_EQ(m->old_x, 0.0f);
    EXPECT_FLOAT_EQ(m->old_y, 0.0f);
    EXPECT_FLOAT_EQ(m->old_z, 0.0f);
    EXPECT_FLOAT_EQ(m->old_mat.grid[3][2], 0.0f);
  }
}

// The shared sprite mesh is made by the first pass: one empty surface, no
// parent, in no list; it is the same mesh in every later pass.
TEST_F(RenderWalkTest, FirstPassMakesTheSharedSpriteMesh) {
  RenderFrame();
  Mesh* sm = Global::sprite_mesh;
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->class_name, "Mesh");
  EXPECT_EQ(sm->CountSurfaces(), 1);
  EXPECT_EQ(sm->GetParent(), nullptr);
  EXPECT_FALSE(Entity::entity_list.Contains(sm));
  RenderFrame();
  EXPECT_EQ(Global::sprite_mesh, sm);
}

// Sprites of render mode 1 and 2 are listed and drawn alike; mode 3 sprites
// go to particle batches as points and are not listed themselves.
TEST_F(RenderWalkTest, SpriteRenderModes) {
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    Sprite* s = Sprite::CreateSprite();
    s->PositionEntity(0, 0, 5);
    s->SpriteRenderMode(mode);
    RenderFrame();
    const bool drawn = mode != 3;
    ASSERT_EQ(Camera::render_list.size(), 1u);
    EXPECT_EQ(Camera::render_list.front() == s, drawn);
    EXPECT_EQ(dynamic_cast<ParticleBatch*>(Camera::render_list.front()) != nullptr, !drawn);
    // Away from the centre: the quad, or (a point of one pixel) nothing.
    const gltest::Rgba off = gltest::ReadPixelTop(gltest::kWidth / 2 + 8, gltest::kHeight / 2);
    if (drawn) {
      EXPECT_PIXEL_NEAR(off, 255, 255, 255, 2);
    } else {
      EXPECT_PIXEL_NEAR(off, 0, 0, 0, 2);
    }
    s->FreeEntity();
  }
}

// ---- Drawing order on the screen ---------------------------------------------------

// Three half-transparent quads overlap at the window's centre; whatever the
// order in which they were made, they blend from the farthest to the
// nearest.
TEST_F(RenderWalkTest, TransparentMeshesBlendFarToNear) {
  struct Q {
    float z;
    int r, g, b;
  };
  const Q quads[] = {{6, 0, 255, 0}, {4, 255, 0, 0}, {8, 0, 0, 255}};  // made middle, near, far
  for (const Q& q : quads) {
    Mesh* m = FlatQuad(0, 0, q.z, q.r, q.g, q.b, q.z * 0.25f);
    m->EntityAlpha(0.5f);
  }
  RenderFrame();
  gltest::SaveFramebufferPNG("transparent_sorting.png");
  float c[3] = {0, 0, 0};
  for (int i : {2, 0, 1}) {  // far, middle, near
    c[0] = 0.5f * quads[i].r / 255.0f + 0.5f * c[0];
    c[1] = 0.5f * quads[i].g / 255.0f + 0.5f * c[1];
    c[2] = 0.5f * quads[i].b / 255.0f + 0.5f * c[2];
  }
  EXPECT_PIXEL_NEAR(Centre(), Byte(c[0]), Byte(c[1]), Byte(c[2]), 3);
}

// Render order beats depth: a negative order draws last, over nearer meshes;
// a positive order draws first, under farther ones.
TEST_F(RenderWalkTest, RenderOrderBeatsDepth) {
  FlatQuad(-2, 0, 5, 255, 0, 0);                          // near, order 0
  Mesh* over = FlatQuad(-4, 0, 10, 0, 255, 0);            // far, drawn last
  over->EntityOrder(-1);
  Mesh* under = FlatQuad(2, 0, 5, 0, 0, 255);             // near, drawn first
  under->EntityOrder(1);
  Mesh* far_white = FlatQuad(4, 0, 10, 255, 255, 255);    // far, order 0
  RenderFrame();
  gltest::SaveFramebufferPNG("render_order.png");
  EXPECT_PIXEL_NEAR(PixelAt(Project(-2, 0, 5)), 0, 255, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(2, 0, 5)), 255, 255, 255, 2);
  (void)far_white;
}

}  // namespace
