// The world: anti-aliasing settings, the cube-map layout, ambient light,
// collision pairs, the camera sort and render order, reading the GL version,
// clearing the world, the GL start state and anti-aliased rendering.
#include "engine/core/global.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/material/texture.h"
#include "tests/core/world_fixtures.h"
#include "tests/support/gl_harness.h"

namespace {

using worldtest::RecordingCamera;
using worldtest::WorldGLTest;
using worldtest::WorldTest;

// ---- Anti-aliasing settings ---------------------------------------------------

struct AntiAliasCase {
  // samples is the argument to AntiAlias. enabled and passes are the expected aa_enabled and
  // aa_samples.
  int samples;
  int enabled;
  int passes;
  float first[2];  // offsets of the first pass
  float last[2];   // offsets of the last pass
};

// Counts 1, 2, 3, 4, 5, 6, 8, 9, 12 and 16 each load a jitter table, and count 1 uses the 2-pass
// table. Any other count (7, -1, 10, 17) switches anti-aliasing off and sets aa_samples to 0.
TEST(AntiAliasTest, EachCountSelectsItsTableOrSwitchesOff) {
  const AntiAliasCase cases[] = {
      {1, 1, 2, {0.25f, 0.75f}, {0.75f, 0.25f}},
      {2, 1, 2, {0.25f, 0.75f}, {0.75f, 0.25f}},
      {3, 1, 3, {0.5033923f, 0.8317967f}, {0.2261829f, 0.41315535f}},
      {4, 1, 4, {0.375f, 0.25f}, {0.625f, 0.75f}},
      {5, 1, 5, {0.5f, 0.5f}, {0.1f, 0.7f}},
      {6, 1, 6, {0.46464646f, 0.46464646f}, {0.2020202f, 0.2020202f}},
      {8, 1, 8, {0.5625f, 0.4375f}, {0.1875f, 0.3125f}},
      {9, 1, 9, {0.5f, 0.5f}, {0.8333333f, 0.055555556f}},
      {12, 1, 12, {0.41666666f, 0.625f}, {0.5833333f, 0.875f}},
      {16, 1, 16, {0.375f, 0.4375f}, {0.625f, 0.8125f}},
      {7, 0, 0, {0, 0}, {0, 0}},
      {-1, 0, 0, {0, 0}, {0, 0}},
      {10, 0, 0, {0, 0}, {0, 0}},
      {17, 0, 0, {0, 0}, {0, 0}},
  };
  for (const AntiAliasCase& c : cases) {
    SCOPED_TRACE("samples " + std::to_string(c.samples));
    // Starting from 4 each time makes sure a case's result comes from its own call and not from
    // the previous case.
    Global::AntiAlias(4);  // something else first
    Global::AntiAlias(c.samples);
    EXPECT_EQ(Global::aa_enabled, c.enabled);
    EXPECT_EQ(Global::aa_samples, c.passes);
    // Offsets are compared only when a table was loaded.
    if (c.passes > 0) {
      EXPECT_FLOAT_EQ(Global::aa_jitter[0][0], c.first[0]);
      EXPECT_FLOAT_EQ(Global::aa_jitter[0][1], c.first[1]);
      EXPECT_FLOAT_EQ(Global::aa_jitter[c.passes - 1][0], c.last[0]);
      EXPECT_FLOAT_EQ(Global::aa_jitter[c.passes - 1][1], c.last[1]);
    }
  }
  // The Global statics persist for the whole test program, so anti-aliasing is left off for the
  // tests that follow.
  Global::AntiAlias(0);
}

// Unlike an unsupported count, 0 clears only aa_enabled: the 4-pass count and its offsets stay in
// place.
TEST(AntiAliasTest, ZeroSwitchesOffButKeepsCountAndOffsets) {
  Global::AntiAlias(4);
  Global::AntiAlias(0);
  EXPECT_EQ(Global::aa_enabled, 0);
  EXPECT_EQ(Global::aa_samples, 4);
  EXPECT_FLOAT_EQ(Global::aa_jitter[3][0], 0.625f);
}

// A table is copied into aa_jitter only over its own length. Entries beyond it keep the values of
// an earlier table, so only the first aa_samples entries have meaning.
TEST(AntiAliasTest, ShorterTableLeavesLaterOffsetsAlone) {
  Global::AntiAlias(16);
  Global::AntiAlias(2);
  EXPECT_FLOAT_EQ(Global::aa_jitter[1][0], 0.75f);   // from the 2-sample table
  EXPECT_FLOAT_EQ(Global::aa_jitter[2][0], 0.875f);  // still the 16-sample table's
  EXPECT_FLOAT_EQ(Global::aa_jitter[15][1], 0.8125f);
  Global::AntiAlias(0);
}

// ---- Cube-map layout ------------------------------------------------------------

class CubeMapLayoutTest : public ::testing::Test {
 protected:
  // The -1 sentinels show which slots CubeMapLayout wrote. flip_cube_map starts at 1 so that the
  // effect of "noflipcubemap" can be seen.
  void SetUp() override {
    for (int i = 0; i < 6; ++i) {
      Global::cube_face_target[i] = -1;
      Global::cube_frame_order[i] = -1;
    }
    Global::flip_cube_map = 1;
  }
};

// Under "faces", an argument's position chooses the GL target (in order -X, +Z, +X, -Z, +Y, -Y),
// and its value chooses the face slot that stores that target.
TEST_F(CubeMapLayoutTest, FacesMapToTheirTargets) {
  Global::CubeMapLayout("faces", 0, 1, 2, 3, 4, 5);
  const int want[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                       GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                       GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_face_target[i], want[i]) << "face " << i;

  // A permuted layout: face 5 takes -X, face 0 takes -Y.
  Global::CubeMapLayout("faces", 5, 4, 3, 2, 1, 0);
  EXPECT_EQ(Global::cube_face_target[5], GL_TEXTURE_CUBE_MAP_NEGATIVE_X);
  EXPECT_EQ(Global::cube_face_target[0], GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
}

// Under "frames", each argument value is stored at its own position.
TEST_F(CubeMapLayoutTest, FramesAreStoredInOrder) {
  Global::CubeMapLayout("frames", 3, 4, 5, 0, 1, 2);
  const int want[6] = {3, 4, 5, 0, 1, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_frame_order[i], want[i]);
}

// A number outside 0 to 5 is skipped. For "faces", that target is dropped, so slots 1, 2 and 4
// keep -1. For "frames", the slot at that argument's position keeps -1.
TEST_F(CubeMapLayoutTest, NumbersOutsideTheSixFacesAreIgnored) {
  Global::CubeMapLayout("faces", 0, 6, -1, 3, 99, 5);
  EXPECT_EQ(Global::cube_face_target[0], GL_TEXTURE_CUBE_MAP_NEGATIVE_X);
  EXPECT_EQ(Global::cube_face_target[3], GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
  EXPECT_EQ(Global::cube_face_target[5], GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
  for (int i : {1, 2, 4}) EXPECT_EQ(Global::cube_face_target[i], -1) << "face " << i;

  Global::CubeMapLayout("frames", 0, 1, 6, 3, -2, 5);
  const int want[6] = {0, 1, -1, 3, -1, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_frame_order[i], want[i]) << "face " << i;
}

// None of these near-miss keywords writes anything. The numbers are not used by the flip keywords,
// which only set flip_cube_map to 0 or 1.
TEST_F(CubeMapLayoutTest, KeywordsMatchWholeAndCaseSensitive) {
  for (const char* keyword : {"Faces", "face", "faces ", "", "FRAMES"})
    Global::CubeMapLayout(keyword, 0, 1, 2, 3, 4, 5);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Global::cube_face_target[i], -1);
    EXPECT_EQ(Global::cube_frame_order[i], -1);
  }
  Global::CubeMapLayout("noflipcubemap", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Global::flip_cube_map, 0);
  Global::CubeMapLayout("NoFlipCubeMap", 0, 0, 0, 0, 0, 0);
  Global::CubeMapLayout("flipcubemap ", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Global::flip_cube_map, 0);
  Global::CubeMapLayout("flipcubemap", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Global::flip_cube_map, 1);
}

// ---- Ambient light, collision pairs, statics ------------------------------------

TEST(GlobalStateTest, StaticsStartAtTheirDefaults) {
  // Nothing else in this program changes these before the first test runs.
  EXPECT_EQ(Global::Mode, 0);
  EXPECT_EQ(Global::vbo_min_tris, 0);
  EXPECT_EQ(Global::alpha_enable, -1);
  EXPECT_EQ(Global::blend_mode, -1);
  EXPECT_EQ(Global::fx1, -1);
  EXPECT_EQ(Global::fx2, -1);
  // The root entity exists before any test runs, has no parent, and is not itself in entity_list.
  ASSERT_NE(Global::root_ent, nullptr);
  EXPECT_EQ(Global::root_ent->class_name, "");
  EXPECT_EQ(Global::root_ent->parent, nullptr);
  EXPECT_FALSE(Entity::entity_list.Contains(Global::root_ent));
}

// Each component is divided by 255: 128 gives about 0.50196, and 127.5 gives exactly 0.5.
TEST(GlobalStateTest, AmbientLightScalesTo0To1) {
  Global::AmbientLight(255.0f, 0.0f, 128.0f);
  EXPECT_FLOAT_EQ(Global::ambient_red, 1.0f);
  EXPECT_FLOAT_EQ(Global::ambient_green, 0.0f);
  EXPECT_NEAR(Global::ambient_blue, 0.5019608f, 1e-6f);
  Global::AmbientLight(127.5f, 127.5f, 127.5f);
  EXPECT_FLOAT_EQ(Global::ambient_red, 0.5f);
}

// A second call with the same source and destination types replaces the pair's method and
// response, so the pair (1, 2) ends with method 1 and response 1. The reversed pair (2, 1) is a
// separate entry added at the back.
TEST(CollisionPairTest, OnePairPerSourceAndDestination) {
  Global::ClearCollisions();
  Global::Collisions(1, 2, 2, 2);
  Global::Collisions(1, 2, 1, 1);
  ASSERT_EQ(CollisionPair::cp_list.size(), 1u);
  const CollisionPair* p = CollisionPair::cp_list.front();
  EXPECT_EQ(p->src_type, 1);
  EXPECT_EQ(p->des_type, 2);
  EXPECT_EQ(p->col_method, 1);
  EXPECT_EQ(p->response, 1);

  Global::Collisions(2, 1, 3, 2);
  ASSERT_EQ(CollisionPair::cp_list.size(), 2u);
  EXPECT_EQ(CollisionPair::cp_list.back()->src_type, 2);
  EXPECT_EQ(CollisionPair::cp_list.back()->col_method, 3);

  Global::ClearCollisions();
  EXPECT_TRUE(CollisionPair::cp_list.empty());
}

// The cases show that leading spaces are skipped and only the first "major.minor" is taken
// ("1.5.0" gives 1.5). Text that does not start with a number, an empty string and null all give
// 0.
TEST(GLVersionTest, LeadingNumberIsReadInTheCLocale) {
  struct Case {
    const char* text;
    double want;
  };
  const Case cases[] = {
      {"1.4 Mesa 7.0", 1.4},
      {"2.1", 2.1},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 4.5},
      {"  1.5.0 NVIDIA", 1.5},
      {"", 0.0},
      {"OpenGL ES 3.2", 0.0},
      {nullptr, 0.0},
  };
  // A locale with a decimal comma must not change how the version reads.
  const std::string old_locale = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* loc : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // A locale not installed on the machine makes setlocale return null, and that locale is
    // skipped.
    if (std::setlocale(LC_NUMERIC, loc) == nullptr) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(loc) + " / " + (c.text ? c.text : "(null)"));
      EXPECT_DOUBLE_EQ(Global::ParseGLVersion(c.text), c.want);
    }
  }
  // The saved locale is restored, because LC_NUMERIC is process-wide and would affect later tests.
  std::setlocale(LC_NUMERIC, old_locale.c_str());
}

// ---- Camera sort and the world render --------------------------------------------

TEST_F(WorldTest, SortPutsGreatestOrderFirstAndKeepsCreationOrderOfEqualOnes) {
  // Cameras render in descending order, and equal orders keep creation order. For orders {-1, 3,
  // -1, 3, 0}, the order-3 cameras 1 and 3 come first, then camera 4, then cameras 0 and 2.
  struct Case {
    std::vector<int> orders;    // in creation order
    std::vector<int> expected;  // indices into `orders`, in rendering order
  };
  const Case cases[] = {
      {{5, 10, 5}, {1, 0, 2}},
      {{0, 0, 0, 0}, {0, 1, 2, 3}},
      {{-1, 3, -1, 3, 0}, {1, 3, 4, 0, 2}},
      {{1, 2, 3}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    // The world is reset per case, so cameras from the previous case do not join the sort.
    worldtest::ResetWorld();
    std::vector<Camera*> cams;
    for (int o : c.orders) {
      cams.push_back(RecordingCamera::Create());
      cams.back()->order = o;
    }
    Global::RenderWorld();
    std::vector<Camera*> want;
    for (int i : c.expected) want.push_back(cams[i]);
    EXPECT_EQ(RecordingCamera::Passes(), want);
    // The list itself stays sorted.
    EXPECT_EQ(std::vector<Camera*>(Camera::cam_list.begin(), Camera::cam_list.end()), want);
  }
}

// Camera b is hidden through its parent and c is hidden itself, so only a draws. camera_in_use
// still ends as c, the last camera the loop reaches.
TEST_F(WorldTest, HiddenCameraIsSkippedButStillBecomesTheCameraInUse) {
  Pivot* hidden_parent = Pivot::CreatePivot(nullptr);
  RecordingCamera* a = RecordingCamera::Create();
  RecordingCamera* b = RecordingCamera::Create(hidden_parent);
  RecordingCamera* c = RecordingCamera::Create();
  a->order = 3;
  b->order = 2;
  c->order = 1;
  hidden_parent->HideEntity();
  c->HideEntity();
  Global::RenderWorld();
  EXPECT_EQ(RecordingCamera::Passes(), std::vector<Camera*>{a});
  EXPECT_EQ(Global::camera_in_use, c);
  // Shadows_enabled other than exactly 1 runs no shadow pass: nothing more
  // happens, in particular no further camera pass.
  Global::Shadows_enabled = 2;
  RecordingCamera::Passes().clear();
  Global::RenderWorld();
  EXPECT_EQ(RecordingCamera::Passes(), std::vector<Camera*>{a});
  Global::Shadows_enabled = 0;
}

// Freeing the camera clears Global::camera_in_use, so that pointer cannot refer to the freed
// camera.
TEST_F(WorldTest, FreeingTheCameraInUseForgetsIt) {
  Camera* cam = Camera::CreateCamera();
  Global::camera_in_use = cam;
  cam->FreeEntity();
  EXPECT_EQ(Global::camera_in_use, nullptr);
}

TEST_F(WorldTest, UpdateWorldStoresTheSpeed) {
  Global::UpdateWorld(0.25f);
  EXPECT_FLOAT_EQ(Global::anim_speed, 0.25f);
  Global::UpdateWorld(1.0f);
  EXPECT_FLOAT_EQ(Global::anim_speed, 1.0f);
}

// ---- Animation step ------------------------------------------------------------------

struct AnimCase {
  const char* what;
  int mode;
  int dir;
  float time;
  float speed;  // the mesh's own speed; the world speed is 1
  int trans;
  float want_time;
  int want_mode;
  int want_dir;
  int want_update;
};

// Sequence 1 spans frames 1 to 10, taken from index 1 of the first and last vectors. Looping from
// 9.5 by 1 reaches 10.5 and comes back as 1.5, while reaching exactly 10 is kept. A ping-pong step
// too large for either direction leaves the time unchanged.
TEST_F(WorldTest, AnimationStepAdvancesByMode) {
  // Sequence 1 runs from frame 1 to frame 10.
  const AnimCase cases[] = {
      {"loop wraps past the last frame", 1, 1, 9.5f, 1, 0, 1.5f, 1, 1, 1},
      {"loop takes the last frame itself", 1, 1, 9.0f, 1, 0, 10.0f, 1, 1, 1},
      {"once stops at the last frame", 3, 1, 9.5f, 1, 0, 10.0f, 0, 1, 1},
      {"once before the end", 3, 1, 5.0f, 2, 0, 7.0f, 3, 1, 1},
      {"ping-pong turns at the end", 2, 1, 9.5f, 1, 0, 8.5f, 2, -1, 1},
      {"ping-pong turns at the start", 2, -1, 1.5f, 1, 0, 1.5f, 2, 1, 1},
      {"ping-pong backwards", 2, -1, 5.0f, 1, 0, 4.0f, 2, -1, 1},
      {"ping-pong too fast for both ways", 2, 1, 5.0f, 20, 0, 5.0f, 2, 1, 1},
      {"ping-pong other direction", 2, 0, 5.0f, 1, 0, 5.0f, 2, 0, 1},
      {"stopped poses and stops updating", 0, 1, 4.0f, 1, 0, 4.0f, 0, 1, 0},
      {"mode 4 poses from the bones only", 4, 1, 4.0f, 1, 0, 4.0f, 4, 1, 1},
      {"unknown mode", 9, 1, 4.0f, 1, 0, 4.0f, 9, 1, 1},
      {"transition half way", 1, 1, 0.0f, 1, 3, 0.5f, 1, 1, 1},
  };
  for (const AnimCase& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh* m = Mesh::CreateMesh();
    m->anim = 1;
    m->anim_update = 1;
    m->anim_seq = 1;
    m->anim_seqs_first = {0, 1};
    m->anim_seqs_last = {20, 10};
    m->anim_mode = c.mode;
    m->anim_dir = c.dir;
    m->anim_time = c.time;
    m->anim_speed = c.speed;
    m->anim_trans = c.trans;
    // The mesh is pushed onto animate_list by hand and flagged with anim_list, since UpdateWorld
    // steps the entities on that list.
    Entity::animate_list.push_back(m);
    m->anim_list = 1;
    Global::UpdateWorld(1.0f);
    EXPECT_FLOAT_EQ(m->anim_time, c.want_time);
    EXPECT_EQ(m->anim_mode, c.want_mode);
    EXPECT_EQ(m->anim_dir, c.want_dir);
    EXPECT_EQ(m->anim_update, c.want_update);
    // Each mesh is freed so that the next case's UpdateWorld does not also step it.
    m->FreeEntity();
  }
}

// anim_trans counts down once per step. At 3 the time moves halfway (0.5), at 2 it lands on the
// first frame (3), and once the count reaches 0 a normal step gives 3 + 1 = 4.
TEST_F(WorldTest, TransitionEndsOnTheFirstFrameThenPlays) {
  Mesh* m = Mesh::CreateMesh();
  m->anim = 1;
  m->anim_update = 1;
  m->anim_mode = 1;
  m->anim_speed = 1;
  m->anim_seq = 1;
  m->anim_seqs_first = {0, 3};
  m->anim_seqs_last = {20, 10};
  m->anim_trans = 3;
  m->anim_time = 0;
  Global::UpdateEntityAnim(m);
  EXPECT_FLOAT_EQ(m->anim_time, 0.5f);
  EXPECT_EQ(m->anim_trans, 2);
  Global::UpdateEntityAnim(m);
  EXPECT_FLOAT_EQ(m->anim_time, 3.0f);  // weight 1 reached: now the first frame
  EXPECT_EQ(m->anim_trans, 1);
  Global::UpdateEntityAnim(m);
  EXPECT_EQ(m->anim_trans, 0);
  EXPECT_FLOAT_EQ(m->anim_time, 4.0f);  // a normal step from the first frame
}

// The step must leave the time at 2 when anim or anim_update is 0, and for the sequence numbers 5
// and -1.
TEST_F(WorldTest, AnimationStepNeedsAnimationUpdateAndAKnownSequence) {
  struct Case {
    int anim, update, seq;
  };
  const Case cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 5}, {1, 1, -1}};
  for (const Case& c : cases) {
    Mesh* m = Mesh::CreateMesh();
    m->anim = c.anim;
    m->anim_update = c.update;
    m->anim_seq = c.seq;
    m->anim_mode = 1;
    m->anim_speed = 1;
    m->anim_time = 2;
    Global::UpdateEntityAnim(m);
    EXPECT_EQ(m->anim_time, 2.0f) << c.anim << " " << c.update << " " << c.seq;
    m->FreeEntity();
  }
}

// A world speed of 0 moves the looping mesh nowhere, yet the stopped mesh still clears
// anim_update. At 0.5 the mesh's own speed of 1 becomes a step of 0.5, so the time goes from 3 to
// 3.5. The pivot on animate_list is passed over.
TEST_F(WorldTest, WorldSpeedScalesEveryStepAndNonMeshesAreSkipped) {
  Mesh* looping = Mesh::CreateMesh();
  Mesh* stopped = Mesh::CreateMesh();
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  for (Mesh* m : {looping, stopped}) {
    m->anim = 1;
    m->anim_update = 1;
    m->anim_speed = 1;
    m->anim_time = 3;
    m->anim_seqs_last = {10};
    Entity::animate_list.push_back(m);
    m->anim_list = 1;
  }
  looping->anim_mode = 1;
  stopped->anim_mode = 0;
  Entity::animate_list.push_back(pivot);
  pivot->anim_list = 1;
  Global::UpdateWorld(0.0f);
  EXPECT_FLOAT_EQ(looping->anim_time, 3.0f);
  EXPECT_EQ(stopped->anim_update, 0);
  Global::UpdateWorld(0.5f);
  EXPECT_FLOAT_EQ(looping->anim_time, 3.5f);
}

// ---- Clearing the world ------------------------------------------------------------

TEST_F(WorldTest, ClearWorldFreesEntitiesAndKeepsBrushesAndTextures) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot::CreatePivot(p);
  Camera* cam = Camera::CreateCamera(p);
  Camera::CreateCamera();
  Light::CreateLight(2, cam);
  Light::CreateLight(1);
  p->EntityPickMode(1);
  cam->EntityType(3);
  Global::Collisions(3, 4, 1, 1);
  Brush* brush = Brush::CreateBrush(10, 20, 30);
  Texture* tex = Texture::CreateTexture(4, 4, 1, 1);
  Texture::tex_list.push_back(tex);

  // The first flag frees every entity and empties the entity, camera, pick, collision-type,
  // collision-pair and light lists. Brushes and textures stay.
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Global::root_ent->child_list.empty());
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Entity::animate_list.empty());
  EXPECT_TRUE(Camera::cam_list.empty());
  EXPECT_TRUE(Pick::pick_list.empty());
  EXPECT_TRUE(CollisionTypes::List(3)->empty());
  EXPECT_TRUE(CollisionPair::cp_list.empty());
  EXPECT_TRUE(Light::light_list.empty());
  EXPECT_EQ(Light::no_lights, 0);
  ASSERT_EQ(Brush::brush_list.size(), 1u);
  EXPECT_EQ(Brush::brush_list.front(), brush);
  EXPECT_EQ(Texture::tex_list.size(), 1u);

  // The second flag frees brushes. The texture is removed and deleted by hand, since neither call
  // here cleared textures.
  Global::ClearWorld(0, 1, 0);
  EXPECT_TRUE(Brush::brush_list.empty());
  Texture::tex_list.remove(tex);
  delete tex;
}

// An entity kind whose release leaves it listed: clearing must still end.
class StickyEntity : public Entity {
 public:
  static StickyEntity* Create() {
    StickyEntity* e = new StickyEntity();
    e->class_name = "Sticky";
    e->AddParent(nullptr);
    e->AddToEntityList();
    e->UpdateMat(true);
    return e;
  }
  Entity* CopyEntity(Entity*) override { return nullptr; }
  // Re-adding itself after the base release means that a loop waiting for entity_list to empty
  // would never end.
  void FreeEntity() override {
    ++frees;
    Entity::FreeEntity();
    AddToEntityList();  // stays listed, and alive
  }
  // The entity survives ClearWorld, so the test deletes it through this method after checking it.
  void Destroy() { delete this; }
  int frees = 0;

 protected:
  StickyEntity() = default;
};

// The pivot and child created after the sticky entity are still freed, and sticky is released
// exactly once.
TEST_F(WorldTest, ClearWorldEndsWhenAnEntityStaysListed) {
  StickyEntity* sticky = StickyEntity::Create();
  Pivot* after = Pivot::CreatePivot(nullptr);
  Pivot::CreatePivot(after);
  Global::ClearWorld(1, 0, 0);
  EXPECT_EQ(sticky->frees, 1);
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Global::root_ent->child_list.empty());
  sticky->Destroy();
}

TEST_F(WorldTest, ClearWorldFreesEachBrushOnceEvenWhenListedTwice) {
  Brush* a = Brush::CreateBrush(1, 2, 3);
  Brush::CreateBrush(4, 5, 6);
  // The brush listed twice must be freed only once while the list still ends empty.
  Brush::brush_list.push_back(a);  // listed a second time, as the flat layer may do
  Global::ClearWorld(0, 1, 0);
  EXPECT_TRUE(Brush::brush_list.empty());
}

// ---- GL start state -----------------------------------------------------------------

TEST_F(WorldGLTest, GraphicsInitSetsTheStartState) {
  // vbo_enabled is forced to 1 and the fx caches are given stale values. The test then checks that
  // GraphicsInit keeps buffer objects on and resets every cache to -1. The original vbo_enabled is
  // restored at the end.
  const int vbo_before = Global::vbo_enabled;
  Global::vbo_enabled = 1;
  Global::fx2 = 0;  // as after a draw without vertex colours
  Global::fx1 = 1;
  Texture::ClearTextureFilters();
  Global::GraphicsInit();
  // None of the state calls in GraphicsInit may raise a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  GLint v = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  EXPECT_EQ(v, GL_LEQUAL);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &v);
  EXPECT_EQ(v, GL_NICEST);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
  EXPECT_EQ(v, GL_GEQUAL);
  GLfloat ref = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  EXPECT_FLOAT_EQ(ref, 0.5f);
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST,
                     GL_NORMALIZE, GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
    EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  GLfloat ambient[4] = {};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ambient[i], 0.5f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  GLboolean two_side = GL_TRUE;
  glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &two_side);
  EXPECT_EQ(two_side, GL_FALSE);

  // GraphicsInit installs exactly one default texture filter: empty text with flags 9.
  ASSERT_EQ(Texture::tex_filter_list.size(), 1u);
  EXPECT_EQ(Texture::tex_filter_list.front().Text, "");
  EXPECT_EQ(Texture::tex_filter_list.front().flags, 9);
  // This GL is well past 1.5: buffer objects stay on.
  EXPECT_EQ(Global::vbo_enabled, 1);
  // The draw caches mirror the states just set, so they must not claim a
  // state left over from earlier draws (the colour array is on again now).
  EXPECT_EQ(Global::alpha_enable, -1);
  EXPECT_EQ(Global::blend_mode, -1);
  EXPECT_EQ(Global::fx1, -1);
  EXPECT_EQ(Global::fx2, -1);
  Texture::ClearTextureFilters();
  Global::vbo_enabled = vbo_before;
}

// ---- Anti-aliased rendering ---------------------------------------------------------

// Draws, in the camera's view, a white quad whose left edge lies exactly on
// the window's middle column boundary (eye x = 0), on the cleared black.
void DrawRightHalfQuad() {
  // Lighting, depth, culling, fog and texturing are turned off, so the quad is plain white
  // whatever state the world render left.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glVertex3f(0.0f, -100.0f, -10.0f);
  glVertex3f(100.0f, -100.0f, -10.0f);
  glVertex3f(100.0f, 100.0f, -10.0f);
  glVertex3f(0.0f, 100.0f, -10.0f);
  glEnd();
}

// The quad spans far beyond the view at depth 10, so every pixel of the window is white.
void DrawFullScreenQuad() {
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glVertex3f(-100.0f, -100.0f, -10.0f);
  glVertex3f(100.0f, -100.0f, -10.0f);
  glVertex3f(100.0f, 100.0f, -10.0f);
  glVertex3f(-100.0f, 100.0f, -10.0f);
  glEnd();
}

// Without jitter the camera draws once, and the edge is hard. With 4 passes the camera draws 4
// times, and aa_pass returns to 0. The edge column must blend to a grey with equal channels.
// Pixels three columns away must stay pure, as the jitter offsets lie within one pixel.
TEST_F(WorldGLTest, AntiAliasingBlendsTheEdgePixelBetweenBothColours) {
  RecordingCamera* cam = RecordingCamera::Create();
  cam->draw = DrawRightHalfQuad;
  const int mid = gltest::kWidth / 2;
  const int y = gltest::kHeight / 2;

  Global::AntiAlias(0);
  Global::RenderWorld();
  // Without jitter the edge column is fully covered: hard black and white.
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid - 1, y), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid, y), 255, 255, 255, 2);
  EXPECT_EQ(RecordingCamera::Passes().size(), 1u);

  RecordingCamera::Passes().clear();
  Global::AntiAlias(4);
  Global::RenderWorld();
  EXPECT_EQ(RecordingCamera::Passes().size(), 4u);
  EXPECT_EQ(Global::aa_pass, 0);
  const gltest::Rgba edge = gltest::ReadPixel(mid, y);
  EXPECT_GT(edge.r, 20) << gltest::ToString(edge);
  EXPECT_LT(edge.r, 235) << gltest::ToString(edge);
  EXPECT_EQ(edge.r, edge.g);
  EXPECT_EQ(edge.r, edge.b);
  // Away from the edge the picture is unchanged.
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid - 3, y), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid + 3, y), 255, 255, 255, 2);
  Global::AntiAlias(0);
}

// This runs the same edge check through a real mesh instead of a camera callback. EntityFX(1)
// makes the cube full-bright, so lighting cannot darken it.
TEST_F(WorldGLTest, AntiAliasingSmoothsTheEdgeOfAMesh) {
  // A full-bright white cube spanning eye x 0 to 2 at depth 9 to 11: its
  // left edge lies on the boundary of the middle pixel column.
  Camera::CreateCamera();
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(1, 0, 10);
  cube->EntityFX(1);
  const int mid = gltest::kWidth / 2;
  const int y = gltest::kHeight / 2;

  Global::AntiAlias(0);
  Global::RenderWorld();
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid - 1, y), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid, y), 255, 255, 255, 2);

  Global::AntiAlias(8);
  Global::RenderWorld();
  const gltest::Rgba edge = gltest::ReadPixel(mid, y);
  EXPECT_GT(edge.r, 20) << gltest::ToString(edge);
  EXPECT_LT(edge.r, 235) << gltest::ToString(edge);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid - 3, y), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(mid + 3, y), 255, 255, 255, 2);
  Global::AntiAlias(0);
}

// Each pass adds its share of the colour. After 3, 5 or 9 passes, a full-white screen must sum
// back to within 3 of 255.
TEST_F(WorldGLTest, AntiAliasingWeightsEachPassByOneOverTheCount) {
  RecordingCamera* cam = RecordingCamera::Create();
  cam->draw = DrawFullScreenQuad;
  // Counts whose reciprocal is not a whole number: every pass adds its share
  // and the sum returns the full colour.
  for (int samples : {3, 5, 9}) {
    SCOPED_TRACE(samples);
    Global::AntiAlias(samples);
    Global::RenderWorld();
    EXPECT_PIXEL_NEAR(gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2), 255, 255, 255,
                      3);
  }
  Global::AntiAlias(0);
}

}  // namespace
