// Animation state and sequences: starting and positioning playback, the
// sequence table, vertex and bone keys, and appending the animation of
// another model file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/formats/model_readers.h"
#include "engine/geometry/animation_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

struct PoseCall {
  Entity* entity;
  float frame;
  int first;
  int last;
};

std::vector<PoseCall>& Poses() {
  static std::vector<PoseCall> calls;
  return calls;
}

void RecordPose(Entity* e, float frame, int first, int last) { Poses().push_back({e, frame, first, last}); }

class AnimationTest : public geotest::GeometryTest {
 protected:
  void SetUp() override {
    Poses().clear();
    AnimationEntries::animate_mesh = RecordPose;
  }
  void TearDown() override {
    AnimationEntries::animate_mesh = saved_pose_;
    AnimationEntries::animate_mesh2 = saved_blend_;
    ModelReaders::b3d = nullptr;
    geotest::GeometryTest::TearDown();
  }

  // The posing entries as the engine sets them, put back after each test.
  const AnimationEntries::PoseFn saved_pose_ = AnimationEntries::animate_mesh;
  const AnimationEntries::PoseFn saved_blend_ = AnimationEntries::animate_mesh2;

  // A mesh with one surface per entry, each with that many vertices at
  // distinct positions.
  static Mesh* StaticMesh(const std::vector<int>& vertex_counts) {
    Mesh* m = Mesh::CreateMesh();
    float k = 1.0f;
    for (int n : vertex_counts) {
      Surface* s = m->CreateSurface();
      for (int v = 0; v < n; ++v, k += 1.0f) s->AddVertex(k, 2.0f * k, 3.0f * k);
    }
    return m;
  }

  // A sequence table with sequence 1 spanning frames 10 to 30 and
  // sequence 2 a single frame.
  static Mesh* MeshWithSequences() {
    Mesh* m = Mesh::CreateMesh();
    m->anim_seqs_last[0] = 40;
    m->ExtractAnimSeq(10, 30, 0);
    m->ExtractAnimSeq(5, 5, 0);
    return m;
  }
};

std::vector<float> Block(const Surface* s, int k, int nv) {
  return std::vector<float>(s->vert_coords.begin() + k * nv * 3, s->vert_coords.begin() + (k + 1) * nv * 3);
}

// ---- Playback state -----------------------------------------------------------

TEST_F(AnimationTest, AnimateListsOnceAndStartsAtTheSequenceOrAtBlendZero) {
  Mesh* m = MeshWithSequences();
  m->Animate(1, 0.5f, 1, 0);
  m->Animate(1, 0.5f, 1, 0);
  EXPECT_EQ(Entity::animate_list.size(), 1u);
  EXPECT_EQ(m->anim_list, 1);
  EXPECT_EQ(m->anim_update, 1);
  EXPECT_FLOAT_EQ(m->anim_time, 10.0f);
  EXPECT_FLOAT_EQ(m->anim_speed, 0.5f);

  m->Animate(2, 1.0f, 1, 10);
  EXPECT_FLOAT_EQ(m->anim_time, 0.0f);  // the transition's blend factor
  EXPECT_EQ(m->anim_trans, 10);
  EXPECT_EQ(Entity::animate_list.size(), 1u);

  // Stopping does not unlist; freeing does.
  m->anim_mode = 0;
  m->FreeEntity();
  EXPECT_TRUE(Entity::animate_list.empty());
}

TEST_F(AnimationTest, SequenceNumbersOutsideTheTableChangeNothing) {
  Mesh* m = MeshWithSequences();  // sequences 0..2
  m->Animate(3, 2.0f, 1, 0);
  m->anim_update = 0;
  for (int seq : {-1, 3, 1000}) {
    m->Animate(1, 0.5f, seq, 0);
    m->SetAnimTime(5.0f, seq);
    EXPECT_EQ(m->ExtractAnimSeq(1, 2, seq), 0) << seq;
    EXPECT_EQ(m->anim_mode, 3) << seq;
    EXPECT_EQ(m->anim_seq, 1) << seq;
    EXPECT_EQ(m->anim_update, 0) << seq;
    EXPECT_EQ(m->no_seqs, 2) << seq;
  }
  EXPECT_TRUE(Poses().empty());
  // A current sequence written out of range answers 0 to the queries.
  m->anim_seq = 7;
  EXPECT_EQ(m->AnimLength(), 0);
  EXPECT_FLOAT_EQ(m->AnimTime(), 0.0f);
}

TEST_F(AnimationTest, SetAnimTimeWrapsIntoTheSequenceAndPoses) {
  struct Case {
    int seq;
    float time;
    float expect;
  };
  const Case cases[] = {
      {1, 25.0f, 15.0f},   // 35 wrapped back by 20
      {1, -5.0f, 25.0f},   // 5 wrapped forward by 20
      {1, 20.0f, 30.0f},   // exactly the last frame: not wrapped
      {1, 40.0f, 30.0f},   // 50 lands on the last frame
      {1, -20.0f, 10.0f},  // -10 lands on the first frame
      {1, 1e9f, 20.0f},    // far beyond: one division, no stepping
      {1, -3e9f, 20.0f},
      {2, 3.0f, 8.0f},     // a one-frame sequence is not wrapped
      {0, 50.0f, 10.0f},
  };
  Mesh* m = MeshWithSequences();
  m->Animate(1, 1.0f, 1, 5);
  for (const Case& c : cases) {
    Poses().clear();
    m->SetAnimTime(c.time, c.seq);
    EXPECT_FLOAT_EQ(m->anim_time, c.expect) << c.seq << " " << c.time;
    EXPECT_EQ(m->anim_mode, -1);
    EXPECT_EQ(m->anim_trans, 0);
    EXPECT_EQ(m->anim_update, 0);
    EXPECT_FLOAT_EQ(m->anim_speed, 0.0f);
    EXPECT_EQ(m->anim_seq, c.seq);
    ASSERT_EQ(Poses().size(), 1u);
    EXPECT_EQ(Poses()[0].entity, m);
    EXPECT_FLOAT_EQ(Poses()[0].frame, c.expect);
    EXPECT_EQ(Poses()[0].first, m->anim_seqs_first[c.seq]);
    EXPECT_EQ(Poses()[0].last, m->anim_seqs_last[c.seq]);
  }
  // Entities that are not meshes keep the time without a pose.
  Pivot* p = Pivot::CreatePivot();
  p->anim_seqs_last[0] = 10;
  Poses().clear();
  p->SetAnimTime(13.0f, 0);
  EXPECT_FLOAT_EQ(p->anim_time, 3.0f);
  EXPECT_TRUE(Poses().empty());
}

TEST_F(AnimationTest, AnimTimeIsRelativeToTheSequenceAndZeroWhenNotPlaying) {
  Mesh* m = MeshWithSequences();
  m->SetAnimTime(25.0f, 1);
  EXPECT_FLOAT_EQ(m->AnimTime(), 5.0f);
  EXPECT_EQ(m->AnimLength(), 20);
  m->Animate(1, 1.0f, 1, 4);
  EXPECT_FLOAT_EQ(m->AnimTime(), 0.0f);  // transition running
  m->anim_trans = 0;
  m->anim_time = 17.0f;
  EXPECT_FLOAT_EQ(m->AnimTime(), 7.0f);
  m->anim_mode = 0;
  EXPECT_FLOAT_EQ(m->AnimTime(), 0.0f);
}

// ---- Playing through the world update ------------------------------------------------

std::vector<PoseCall>& BlendPoses() {
  static std::vector<PoseCall> calls;
  return calls;
}
void RecordBlend(Entity* e, float weight, int first, int last) { BlendPoses().push_back({e, weight, first, last}); }

TEST_F(AnimationTest, WorldStepsPoseEachModeAcrossTheSequenceEnds) {
  struct Case {
    int mode;
    std::vector<float> frames;  // the frame posed by each of nine world steps
    int mode_after;
    int update_after;
  };
  const Case cases[] = {
      {1, {10, 11, 12, 13, 11, 12, 13, 11, 12}, 1, 1},   // loop: carried back past the end
      {2, {10, 11, 12, 13, 12, 11, 10, 10, 11}, 2, 1},   // ping-pong: turns at both ends
      {3, {10, 11, 12, 13, 13}, 0, 0},                   // once: holds the last frame, then stops
  };
  for (const Case& c : cases) {
    Mesh* m = StaticMesh({3});
    m->AddAnimSeq(20);
    ASSERT_EQ(m->ExtractAnimSeq(10, 13, 0), 1);
    m->Animate(c.mode, 1.0f, 1, 0);
    Poses().clear();
    for (int step = 0; step < 9; ++step) Global::UpdateWorld(1.0f);
    std::vector<float> posed;
    for (const PoseCall& p : Poses()) {
      EXPECT_EQ(p.entity, m);
      EXPECT_EQ(p.first, 10);
      EXPECT_EQ(p.last, 13);
      posed.push_back(p.frame);
    }
    EXPECT_EQ(posed, c.frames) << "mode " << c.mode;
    EXPECT_EQ(m->anim_mode, c.mode_after) << "mode " << c.mode;
    EXPECT_EQ(m->anim_update, c.update_after) << "mode " << c.mode;
    m->FreeEntity();
  }
}

TEST_F(AnimationTest, TransitionBlendsIntoTheSequenceBeforePlayingIt) {
  AnimationEntries::animate_mesh2 = RecordBlend;
  BlendPoses().clear();
  Mesh* m = StaticMesh({3});
  m->AddAnimSeq(20);
  m->ExtractAnimSeq(10, 13, 0);
  m->Animate(1, 1.0f, 1, 3);
  Poses().clear();
  for (int step = 0; step < 4; ++step) Global::UpdateWorld(1.0f);
  ASSERT_EQ(BlendPoses().size(), 2u);
  EXPECT_FLOAT_EQ(BlendPoses()[0].frame, 0.5f);
  EXPECT_FLOAT_EQ(BlendPoses()[1].frame, 1.0f);
  EXPECT_EQ(BlendPoses()[1].first, 10);
  ASSERT_EQ(Poses().size(), 2u);
  EXPECT_FLOAT_EQ(Poses()[0].frame, 10.0f);
  EXPECT_FLOAT_EQ(Poses()[1].frame, 11.0f);
}

// ---- The sequence table ----------------------------------------------------------

TEST_F(AnimationTest, ExtractAnimSeqOffsetsBySourceSequence) {
  Pivot* p = Pivot::CreatePivot();
  EXPECT_EQ(p->ExtractAnimSeq(5, 10, 0), 1);
  EXPECT_EQ(p->anim_seqs_first[1], 5);
  EXPECT_EQ(p->anim_seqs_last[1], 10);

  p->anim_seqs_first[1] = 20;
  p->anim_seqs_last[1] = 40;
  EXPECT_EQ(p->ExtractAnimSeq(5, 10, 1), 2);
  EXPECT_EQ(p->anim_seqs_first[2], 25);
  EXPECT_EQ(p->anim_seqs_last[2], 30);
  EXPECT_EQ(p->no_seqs, 2);
  EXPECT_EQ(p->anim_seqs_first.size(), 3u);
  EXPECT_EQ(p->anim_seqs_last.size(), 3u);
}

TEST_F(AnimationTest, AddAnimSeqMakesAStaticMeshVertexAnimatedThenExtendsIt) {
  Mesh* m = StaticMesh({3, 5});
  std::vector<std::vector<float>> before;
  for (Surface* s : m->surf_list) before.push_back(Block(s, 0, s->no_verts));

  EXPECT_EQ(m->AddAnimSeq(50), 0);
  EXPECT_EQ(m->anim, 2);
  EXPECT_EQ(m->anim_render, 1);
  EXPECT_EQ(m->anim_seqs_first[0], 0);
  EXPECT_EQ(m->anim_seqs_last[0], 50);
  EXPECT_EQ(m->AnimLength(), 50);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);
  auto a_it = m->anim_surf_list.begin();
  int i = 0;
  for (Surface* s : m->surf_list) {
    const Surface* a = *a_it++;
    const int nv = s->no_verts;
    EXPECT_EQ(a->no_verts, nv);
    EXPECT_EQ(a->vert_weight4, (std::vector<float>{0.0f, 50.0f}));
    EXPECT_EQ(a->vert_coords, before[i]);
    ASSERT_EQ(s->vert_coords.size(), static_cast<size_t>(nv) * 6);
    EXPECT_EQ(Block(s, 0, nv), before[i]);
    EXPECT_EQ(Block(s, 1, nv), before[i]);
    ++i;
  }

  EXPECT_EQ(m->AddAnimSeq(20), 1);
  EXPECT_EQ(m->anim_seqs_first[1], 50);
  EXPECT_EQ(m->anim_seqs_last[1], 70);
  EXPECT_EQ(m->anim_seqs_last[0], 70);
  for (const Surface* a : m->anim_surf_list) EXPECT_EQ(a->vert_weight4, (std::vector<float>{0.0f, 70.0f}));

  // Entities without mesh data gain nothing.
  Pivot* p = Pivot::CreatePivot();
  EXPECT_EQ(p->AddAnimSeq(50), 0);
  EXPECT_EQ(p->anim, 0);
  EXPECT_EQ(p->anim_seqs_last[0], 0);
}

TEST_F(AnimationTest, SetAnimKeyInsertsAVertexBlockInKeyOrder) {
  Mesh* m = StaticMesh({2, 3});
  m->AddAnimSeq(50);
  m->AddAnimSeq(20);
  std::vector<std::vector<float>> first_blocks;
  for (Surface* s : m->surf_list) first_blocks.push_back(Block(s, 0, s->no_verts));

  m->PositionEntity(1.0f, 2.0f, 3.0f);
  m->SetAnimKey(25.0f, 1, 0, 0);
  // A second key, rotated a quarter turn about y and scaled.
  m->PositionEntity(0.0f, 0.0f, 0.0f);
  m->RotateEntity(0.0f, 90.0f, 0.0f);
  m->ScaleEntity(2.0f, 2.0f, 2.0f);
  m->SetAnimKey(60.0f, 0, 1, 1);

  const Matrix& r = m->rotmat;
  int i = 0;
  auto a_it = m->anim_surf_list.begin();
  for (Surface* s : m->surf_list) {
    const Surface* a = *a_it++;
    const int nv = s->no_verts;
    EXPECT_EQ(a->vert_weight4, (std::vector<float>{0.0f, 25.0f, 60.0f, 70.0f}));
    ASSERT_EQ(s->vert_coords.size(), static_cast<size_t>(nv) * 3 * 4);
    const std::vector<float>& f0 = first_blocks[i++];
    EXPECT_EQ(Block(s, 0, nv), f0);
    EXPECT_EQ(Block(s, 3, nv), f0);  // the final key, moved to the end
    const std::vector<float> moved = Block(s, 1, nv);
    const std::vector<float> turned = Block(s, 2, nv);
    for (int v = 0; v < nv; ++v) {
      EXPECT_FLOAT_EQ(moved[v * 3 + 0], f0[v * 3 + 0] + 1.0f);
      EXPECT_FLOAT_EQ(moved[v * 3 + 1], f0[v * 3 + 1] + 2.0f);
      EXPECT_FLOAT_EQ(moved[v * 3 + 2], f0[v * 3 + 2] - 3.0f);
      // Scaled, then rotated by the entity's local rotation.
      const float x = f0[v * 3] * 2.0f, y = f0[v * 3 + 1] * 2.0f, z = -(f0[v * 3 + 2] * 2.0f);
      EXPECT_NEAR(turned[v * 3 + 0], r.grid[0][0] * x + r.grid[1][0] * y + r.grid[2][0] * z, 1e-4f);
      EXPECT_NEAR(turned[v * 3 + 1], r.grid[0][1] * x + r.grid[1][1] * y + r.grid[2][1] * z, 1e-4f);
      EXPECT_NEAR(turned[v * 3 + 2], -(r.grid[0][2] * x + r.grid[1][2] * y + r.grid[2][2] * z), 1e-4f);
    }
    // A turn about y keeps each point's height and its distance from the axis.
    for (int v = 0; v < nv; ++v) {
      EXPECT_NEAR(turned[v * 3 + 1], 2.0f * f0[v * 3 + 1], 1e-4f);
      EXPECT_NEAR(std::hypot(turned[v * 3], turned[v * 3 + 2]), 2.0f * std::hypot(f0[v * 3], f0[v * 3 + 2]), 1e-3f);
      EXPECT_GT(std::fabs(turned[v * 3] - 2.0f * f0[v * 3]), 0.5f);  // and it did turn
    }
  }

  // Frames outside the key-frame list add nothing.
  for (float frame : {-1.0f, 70.5f, 1000.0f, NAN}) {
    m->SetAnimKey(frame, 1, 1, 1);
    for (const Surface* a : m->anim_surf_list) EXPECT_EQ(a->vert_weight4.size(), 4u) << frame;
  }
}

TEST_F(AnimationTest, BoneKeysRecordTheBonesPoseAndClearWithNoFlags) {
  Mesh* m = StaticMesh({3});
  Bone* b1 = m->CreateBone(m);
  Bone* b2 = m->CreateBone(m);
  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->AddAnimSeq(10), 1);
  EXPECT_EQ(m->anim_seqs_last[0], 10);
  for (Bone* b : {b1, b2}) {
    EXPECT_EQ(b->keys->frames, 10);
    EXPECT_EQ(b->keys->Entries(), 11u);
  }

  b1->PositionEntity(1.0f, 2.0f, 3.0f);
  b1->ScaleEntity(4.0f, 5.0f, 6.0f);
  b1->RotateEntity(0.0f, 90.0f, 0.0f);
  m->SetAnimKey(3.7f, 1, 1, 1);  // frame 3
  const AnimationKeys& k = *b1->keys;
  EXPECT_EQ(k.flags[3], 7);
  EXPECT_FLOAT_EQ(k.px[3], 1.0f);
  EXPECT_FLOAT_EQ(k.py[3], 2.0f);
  EXPECT_FLOAT_EQ(k.pz[3], -3.0f);
  EXPECT_FLOAT_EQ(k.sx[3], 4.0f);
  EXPECT_FLOAT_EQ(k.sz[3], 6.0f);
  // A quarter turn about y: |w| = |y| = sqrt(1/2), x = z = 0; w stored negated.
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(k.qw[3], -h, 1e-5f);
  EXPECT_NEAR(std::fabs(k.qy[3]), h, 1e-5f);
  EXPECT_NEAR(k.qx[3], 0.0f, 1e-5f);
  EXPECT_NEAR(k.qz[3], 0.0f, 1e-5f);
  // The unturned bone: the identity rotation.
  EXPECT_EQ(b2->keys->flags[3], 7);
  EXPECT_NEAR(b2->keys->qw[3], -1.0f, 1e-6f);

  // A half turn has a trace below the threshold and goes by the largest diagonal.
  b2->RotateEntity(180.0f, 0.0f, 0.0f);
  m->SetAnimKey(4.0f, 0, 1, 0);
  EXPECT_EQ(b2->keys->flags[4], 4);
  EXPECT_NEAR(std::fabs(b2->keys->qx[4]), 1.0f, 1e-5f);
  EXPECT_NEAR(b2->keys->qw[4], 0.0f, 1e-5f);

  m->SetAnimKey(3.0f, 0, 0, 0);
  EXPECT_EQ(k.flags[3], 0);
  EXPECT_FLOAT_EQ(k.px[3], 1.0f);  // values stay, only the flags clear

  // Frames outside the tables write nothing.
  for (float frame : {11.0f, 50.0f, -2.0f, NAN}) m->SetAnimKey(frame, 1, 1, 1);
  EXPECT_EQ(k.Entries(), 11u);
  EXPECT_EQ(b2->keys->Entries(), 11u);
}

// ---- Appending another file's animation -------------------------------------------

// A loaded model: a bone-animated root mesh with sequence 0 of `frames`
// frames and two bones named "arm" and "leg", whose keys hold 100 + frame.
Mesh* LoadedModel(int frames) {
  Mesh* root = Mesh::CreateMesh();
  root->anim = 1;
  root->anim_seqs_last[0] = frames;
  for (const char* name : {"arm", "leg"}) {
    Bone* b = root->CreateBone(root);
    b->name = name;
    b->keys->frames = frames;
    b->keys->ResizeAll(static_cast<size_t>(frames) + 1);
    for (int f = 0; f <= frames; ++f) {
      b->keys->flags[f] = 1;
      b->keys->px[f] = 100.0f + f;
    }
  }
  return root;
}

std::string& RequestedFile() {
  static std::string file;
  return file;
}
Mesh* LoadFiveFrames(const std::string& file, Entity* parent) {
  RequestedFile() = file;
  return parent == nullptr ? LoadedModel(5) : nullptr;
}
Mesh* LoadNothing(const std::string&, Entity*) { return nullptr; }
Mesh* LoadStatic(const std::string&, Entity*) { return Mesh::CreateMesh(); }

TEST_F(AnimationTest, LoadAnimSeqAppendsTheNamesakeBonesKeys) {
  Mesh* m = StaticMesh({3});
  Bone* arm = m->CreateBone(m);
  arm->name = "arm";
  Bone* other = m->CreateBone(m);
  other->name = "tail";
  m->AddAnimSeq(10);  // frames 0..10, eleven zero keys
  arm->keys->px[10] = -1.0f;
  const size_t entities = Entity::entity_list.size();

  ModelReaders::b3d = LoadFiveFrames;
  EXPECT_EQ(m->LoadAnimSeq("walk.b3d"), 2);
  EXPECT_EQ(RequestedFile(), "walk.b3d");
  EXPECT_EQ(m->anim_seqs_first[2], 10);
  EXPECT_EQ(m->anim_seqs_last[2], 15);
  EXPECT_EQ(m->anim_seqs_last[0], 15);
  // The loaded frame 0 replaces the final key, landing on frame 10.
  const AnimationKeys& k = *arm->keys;
  EXPECT_EQ(k.frames, 15);
  ASSERT_EQ(k.Entries(), 16u);
  for (int f = 0; f < 10; ++f) EXPECT_FLOAT_EQ(k.px[f], 0.0f);
  for (int f = 10; f <= 15; ++f) {
    EXPECT_FLOAT_EQ(k.px[f], 100.0f + (f - 10)) << f;
    EXPECT_EQ(k.flags[f], 1);
  }
  EXPECT_EQ(other->keys->Entries(), 11u);  // no namesake: unchanged
  EXPECT_EQ(other->keys->frames, 10);
  // The loaded tree is gone again.
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

TEST_F(AnimationTest, LoadAnimSeqFailuresChangeNothing) {
  struct Case {
    const char* what;
    ModelReaders::LoadFn reader;
    bool animated_target;
  };
  const Case cases[] = {
      {"file that does not load", LoadNothing, true},
      {"file without animation", LoadStatic, true},
      {"target without animation", LoadFiveFrames, false},
  };
  for (const Case& c : cases) {
    Mesh* m = StaticMesh({3});
    if (c.animated_target) m->CreateBone(m);
    const size_t entities = Entity::entity_list.size();
    ModelReaders::b3d = c.reader;
    EXPECT_EQ(m->LoadAnimSeq("x.b3d"), 0) << c.what;
    EXPECT_EQ(m->no_seqs, 0) << c.what;
    EXPECT_EQ(m->anim_seqs_last[0], 0) << c.what;
    EXPECT_EQ(Entity::entity_list.size(), entities) << c.what;
    m->FreeEntity();
  }
}

}  // namespace
