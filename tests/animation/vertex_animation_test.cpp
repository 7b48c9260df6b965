// Vertex animation (key blocks interpolated by their times), its
// transition, and the baked frames of repeated meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

class VertexAnimationTest : public geotest::GeometryTest {
 protected:
  // A vertex-animated mesh (anim 2) of one surface with two vertices and a
  // key block per time; vertex v of block b is at (b + 1) * (v + 1) on every
  // axis. The shown surface starts at -1 everywhere.
  static Mesh* KeyedMesh(const std::vector<float>& times) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    s->AddVertex(0.0f, 0.0f, 0.0f);
    s->AddVertex(0.0f, 0.0f, 0.0f);
    s->vert_coords.clear();
    for (std::size_t b = 0; b < times.size(); ++b)
      for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 3; ++k) s->vert_coords.push_back(static_cast<float>((b + 1) * (v + 1)));
    Surface* a = new Surface();
    a->no_verts = 2;
    a->vert_coords.assign(6, -1.0f);
    a->vert_weight4 = times;
    a->reset_vbo = 0;
    m->AttachAnimSurface(a);
    m->anim = 2;
    return m;
  }
  static Surface* Shown(Mesh* m) { return m->anim_surf_list.front(); }
  // Block b's value at vertex v, as KeyedMesh lays them out.
  static float Block(float b, int v) { return (b + 1.0f) * static_cast<float>(v + 1); }
};

TEST_F(VertexAnimationTest, FramesInterpolateTheKeyBlocksAroundThem) {
  struct Case {
    float frame;
    int p, q;  // blocks blended
    float t;   // weight of q
  };
  // Times 0, 10 and 20: three blocks.
  const Case cases[] = {
      {5.0f, 0, 1, 0.5f},  {10.0f, 0, 1, 1.0f}, {15.0f, 1, 2, 0.5f}, {12.0f, 1, 2, 0.2f},
      // At or before the first time: from the last block to the first.
      {0.0f, 2, 0, 1.0f},  {-10.0f, 2, 0, 1.5f},
      // Past the last time: the last block.
      {25.0f, 2, 2, 0.0f},
  };
  for (const Case& c : cases) {
    Mesh* m = KeyedMesh({0.0f, 10.0f, 20.0f});
    Animation::AnimateMesh(m, c.frame, 0, 20);
    EXPECT_EQ(m->anim_render, 1);
    EXPECT_EQ(Shown(m)->reset_vbo & Surface::kDirtyCoords, Surface::kDirtyCoords);
    for (int v = 0; v < 2; ++v) {
      const float want = Block(static_cast<float>(c.p), v) * (1.0f - c.t) + Block(static_cast<float>(c.q), v) * c.t;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(Shown(m)->vert_coords[v * 3 + k], want, 1e-5f) << "frame " << c.frame;
    }
    m->FreeEntity();
  }
}

TEST_F(VertexAnimationTest, SurfacesWithoutTimesOrBlocksAreLeftAlone) {
  const std::vector<float> untouched(6, -1.0f);
  Mesh* no_times = KeyedMesh({});
  Mesh* short_source = KeyedMesh({0.0f, 10.0f, 20.0f});
  short_source->surf_list.front()->vert_coords.resize(14);  // block 2 cut short
  for (Mesh* m : {no_times, short_source}) {
    Animation::AnimateMesh(m, 15.0f, 0, 20);
    EXPECT_EQ(Shown(m)->vert_coords, untouched);
    EXPECT_EQ(Shown(m)->reset_vbo, 0);
  }
  // Frames that need only the blocks that are there still work.
  Animation::AnimateMesh(short_source, 5.0f, 0, 20);
  EXPECT_FLOAT_EQ(Shown(short_source)->vert_coords[0], 1.5f);
  // A shown surface shorter than its vertex count takes what it holds.
  Shown(short_source)->vert_coords.resize(4);
  Animation::AnimateMesh(short_source, 10.0f, 0, 20);
  EXPECT_FLOAT_EQ(Shown(short_source)->vert_coords[3], 4.0f);
  // An anim list shorter than the surface list stops at its end.
  Mesh* two = KeyedMesh({0.0f, 10.0f});
  two->CreateSurface()->AddVertex(9.0f, 9.0f, 9.0f);
  Animation::AnimateMesh(two, 5.0f, 0, 10);
  EXPECT_FLOAT_EQ(Shown(two)->vert_coords[0], 1.5f);
  EXPECT_FLOAT_EQ(two->GetSurface(2)->VertexX(0), 9.0f);
}

TEST_F(VertexAnimationTest, TransitionMovesTheShownPositionsTowardFrameFirst) {
  Mesh* m = KeyedMesh({0.0f, 10.0f, 20.0f});
  Shown(m)->vert_coords.assign(6, 0.0f);
  m->anim_trans = 2;  // half-way
  Animation::AnimateMesh2(m, 0.3f, 15, 20);  // 15 lies in block 2's span
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[0], 0.5f * Block(2, 0));
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[3], 0.5f * Block(2, 1));
  m->anim_trans = 0;  // no steps left: straight onto the block
  Animation::AnimateMesh2(m, 1.0f, 0, 20);
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[0], Block(0, 0));
  m->anim_trans = 1;
  Animation::AnimateMesh2(m, 1.0f, 99, 120);  // beyond every time: block 0
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[3], Block(0, 1));
  // Other kinds of vertex animation do not blend.
  m->anim = 3;
  m->anim_trans = 1;
  Animation::AnimateMesh2(m, 1.0f, 10, 20);
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[3], Block(0, 1));
}

TEST_F(VertexAnimationTest, TheWorldUpdatePlaysAVertexAnimation) {
  Mesh* m = KeyedMesh({0.0f, 10.0f});
  m->anim_seqs_last[0] = 10;
  m->Animate(1, 4.0f, 0, 0);
  Global::UpdateWorld(1.0f);  // frame 0: the first block (from the last, weight 1)
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[0], Block(0, 0));
  Global::UpdateWorld(1.0f);  // frame 4
  EXPECT_FLOAT_EQ(Shown(m)->vert_coords[0], Block(0, 0) * 0.6f + Block(1, 0) * 0.4f);
}

// A transition of n updates into a sequence blends in n - 1 of them and
// then plays the sequence from its first frame; one of a single update
// blends in none and starts the sequence at once, as one of none does.
// Every frame keyed (block b is frame b): the shown vertex 0 is the frame
// posed + 1.
TEST_F(VertexAnimationTest, TransitionsIntoASequenceStartItAtItsFirstFrame) {
  std::vector<float> times;
  for (int f = 0; f <= 130; ++f) times.push_back(static_cast<float>(f));
  const struct {
    int trans;
    int blends;  // updates that blend before the sequence plays
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trans);
    Mesh* m = KeyedMesh(times);
    m->anim_seqs_last[0] = 130;
    const int seq = m->ExtractAnimSeq(100, 120, 0);
    m->SetAnimTime(30.0f, 0);
    m->Animate(1, 1.0f, seq, c.trans);
    for (int step = 1; step <= c.blends; ++step) {
      Global::UpdateWorld(1.0f);
      EXPECT_FLOAT_EQ(m->AnimTime(), 0.0f);  // still blending
    }
    if (c.blends > 0) EXPECT_FLOAT_EQ(Shown(m)->vert_coords[0], Block(100, 0));  // blended onto frame 100
    for (int step = 1; step <= 4; ++step) {
      Global::UpdateWorld(1.0f);
      EXPECT_FLOAT_EQ(Shown(m)->vert_coords[0], Block(static_cast<float>(99 + step), 0)) << "step " << step;
      EXPECT_FLOAT_EQ(Shown(m)->vert_coords[3], Block(static_cast<float>(99 + step), 1)) << "step " << step;
      EXPECT_FLOAT_EQ(m->AnimTime(), static_cast<float>(step)) << "step " << step;
    }
    m->FreeEntity();
  }
}

// ---- Baked frames -----------------------------------------------------------------

class BakedFramesTest : public VertexAnimationTest {
 protected:
  // A vertex-animated mesh of two surfaces and frames 0..4 (the value of
  // surface k at frame f is 10 k + f), repeated: both are baked.
  void Bake() {
    src = Mesh::CreateMesh();
    for (int k = 0; k < 2; ++k) {
      Surface* s = src->CreateSurface();
      s->AddVertex(0.0f, 0.0f, 0.0f);
      s->vert_coords = {10.0f * k, 0.0f, 0.0f, 10.0f * k + 4.0f, 0.0f, 0.0f};
      Surface* a = new Surface();
      a->no_verts = 1;
      a->vert_coords.assign(3, 0.0f);
      a->vert_weight4 = {0.0f, 4.0f};
      src->AttachAnimSurface(a);
    }
    src->anim = 2;
    src->anim_seqs_last[0] = 4;
    rep = src->RepeatMesh();
    ASSERT_EQ(src->anim, 64);
    ASSERT_EQ(rep->anim, 64);
    ASSERT_EQ(src->anim_surf_list.size(), 10u);
    baked = std::vector<Surface*>(src->anim_surf_list.begin(), src->anim_surf_list.end());
  }
  // The frames that the two surfaces show (each surface's x).
  static std::vector<float> ShownFrames(Mesh* m) {
    std::vector<float> out;
    auto it = m->anim_surf_list.begin();
    for (int k = 0; k < 2; ++k, ++it) out.push_back((*it)->vert_coords[0] - 10.0f * k);
    return out;
  }
  // Every baked surface is still in the list, exactly once.
  static bool HoldsEveryBakedSurface(Mesh* m, std::vector<Surface*> baked) {
    std::vector<Surface*> now(m->anim_surf_list.begin(), m->anim_surf_list.end());
    std::sort(now.begin(), now.end());
    std::sort(baked.begin(), baked.end());
    return now == baked;
  }

  Mesh* src = nullptr;
  Mesh* rep = nullptr;
  std::vector<Surface*> baked;
};

TEST_F(BakedFramesTest, ABakedFrameIsShownAndEveryFrameStaysReachable) {
  Bake();
  const struct {
    float frame;
    float shown;
  } steps[] = {{3.0f, 3.0f}, {1.7f, 1.0f}, {0.0f, 0.0f}, {4.0f, 4.0f}, {99.0f, 4.0f},
               {-3.0f, 0.0f}, {2.0f, 2.0f}, {std::nanf(""), 0.0f}};
  for (const auto& s : steps) {
    Animation::AnimateMesh(src, s.frame, 0, 4);
    EXPECT_EQ(ShownFrames(src), (std::vector<float>{s.shown, s.shown})) << "frame " << s.frame;
    EXPECT_TRUE(HoldsEveryBakedSurface(src, baked)) << "frame " << s.frame;
  }
  // The repeat shows its own frame.
  EXPECT_EQ(ShownFrames(rep), (std::vector<float>{0.0f, 0.0f}));
  Animation::AnimateMesh(rep, 3.0f, 0, 4);
  Animation::AnimateMesh(src, 1.0f, 0, 4);
  EXPECT_EQ(ShownFrames(rep), (std::vector<float>{3.0f, 3.0f}));
  EXPECT_EQ(ShownFrames(src), (std::vector<float>{1.0f, 1.0f}));
  // A copy of a mesh showing a frame goes on from that frame.
  Mesh* copy = src->CopyMesh();
  Animation::AnimateMesh(copy, 0.0f, 0, 4);
  EXPECT_EQ(ShownFrames(copy), (std::vector<float>{0.0f, 0.0f}));
  Animation::AnimateMesh(copy, 2.0f, 0, 4);
  EXPECT_EQ(ShownFrames(copy), (std::vector<float>{2.0f, 2.0f}));
}

// The baked surfaces are shared by source and repeat: freeing them in
// either order releases each surface once (AddressSanitizer watches).
TEST_F(BakedFramesTest, BakedFramesAreFreedOnceInEitherOrder) {
  for (bool source_first : {true, false}) {
    Bake();
    Animation::AnimateMesh(src, 3.0f, 0, 4);
    Animation::AnimateMesh(rep, 1.0f, 0, 4);
    Mesh* first = source_first ? src : rep;
    Mesh* second = source_first ? rep : src;
    first->FreeEntity();
    Animation::AnimateMesh(second, 2.0f, 0, 4);
    EXPECT_EQ(ShownFrames(second), (std::vector<float>{2.0f, 2.0f}));
    second->FreeEntity();
  }
}

}  // namespace
