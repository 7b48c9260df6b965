// Clearing the world through the wrapper, the world update's collision
// pivots and the globals dump, on the toolkit's hidden canvas after the
// engine was started on it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/collision/constraint.h"
#include "engine/collision/rigid_body.h"
#include "tests/support/toolkit_canvas.h"
#include "tests/wrapper/scene_world.h"
#include "toolkit/runtime.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/commands.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/material/texture.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"
#include "wrapper/special/physics.h"
#include "wrapper/special/terrain.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;

// Reads the size of an engine global list through the flat layer; the tests hold it against the
// entities they made, for example 16 after the first test's set-up: ten wrappers made there plus
// the six collision pivots the wrapper's update wraps.
std::int32_t EngineEntities() { return qvGlobalListSize(12, 1); }
// Counts the list of the engine object that scene::ResetWorld also treats as the root, so zero
// means nothing hangs under the root.
std::int32_t RootChildren() { return qvEntityListSize(qvGlobalEntityObj(21, 15), 2); }
// Nonzero once an engine update has made its collision pivots, zero again after they were freed,
// as the tests below assert.
bool EnginePivotsMade() { return *qvGlobalIntPtr(9, 7) != 0; }

// Each test starts on a fresh wrapper world over a started engine, and ends with its entities
// cleared and the world reset, so nothing carries into the next test.
class ClearWorldTest : public gltest::ToolkitCanvasTest {
 protected:
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    InitEngineModule();
    // Zeroing the flag after the reset makes the first wrapper update of a test wrap a new set of
    // collision pivots, taking the flag from 0 to 1 as the tests assert.
    scene::ResetWorld();
    collision_pivots_wrapped = 0;
    ASSERT_EQ(StartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 2, 60, -1, 1), 0);
  }
  void TearDown() override {
    // Only the entity switch is on: brushes and textures a test made are left for ResetWorld and
    // the canvas tear-down.
    TGlobal::ClearWorld(1, 1, 0);
    scene::ResetWorld();
    gl_seam::PopStateStacks();
    gltest::ToolkitCanvasTest::TearDown();
  }

  // Every mirror of entities, with its cursor.
  static void ExpectMirrorsEmpty() {
    // The root's child list is among them, so this dereferences the root wrapper and may only run
    // while one is bound.
    const std::vector<std::pair<const char*, MirrorOf<TEntity>*>> mirrors = {
        {"entity_list", &TEntity::entity_list()},
        {"animate_list", &TEntity::animate_list()},
        {"pick_list", &TPick::pick_list()},
        {"root child_list", &TGlobal::root_ent()->child_list}};
    // A cleared mirror must have both no members and its iteration cursor back at 0.
    for (const auto& [name, m] : mirrors) {
      EXPECT_TRUE(m->empty()) << name;
      EXPECT_EQ(m->cursor, 0) << name;
    }
    EXPECT_TRUE(TCamera::camera_list().empty());
    EXPECT_EQ(TCamera::camera_list().cursor, 0);
    EXPECT_TRUE(TLight::light_list().empty());
    EXPECT_EQ(TLight::light_list().cursor, 0);
  }
};

// Ten entity wrappers are made here and a brush, which is no entity; the update adds the six
// collision pivots, giving 10 + 6.
TEST_F(ClearWorldTest, EntitiesGoWithTheirWrappersAndTheRootStays) {
  const Ref<TPivot> lamp_post = TPivot::CreatePivot(nullptr);
  const Ref<TLight> lamp1 = TLight::CreateLight(2, lamp_post);
  const Ref<TLight> lamp2 = TLight::CreateLight(3, lamp_post);
  const Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  const Ref<TPivot> b = TPivot::CreatePivot(a);
  const Ref<TPivot> c = TPivot::CreatePivot(b);
  const Ref<TCamera> camera = TCamera::CreateCamera(nullptr);
  const Ref<TLight> sun = TLight::CreateLight(1, nullptr);
  const Ref<TMesh> cube = TMesh::CreateMesh(nullptr);
  const Ref<TSurface> cube_surface = cube->CreateSurface(nullptr);
  ASSERT_NE(cube_surface, nullptr);
  cube_surface->AddVertex(1, 2, 3, 0, 0, 0);
  const Ref<TMesh> ball = TMesh::CreateSphere(8, b);
  a->EntityPickMode(1, 0);
  cube->EntityPickMode(2, 1);
  const Ref<TBrush> brush = TBrush::CreateBrush(255, 0, 0);
  TGlobal::UpdateWorld(1.0f);
  ASSERT_EQ(collision_pivots_wrapped, 1);
  ASSERT_EQ(EngineEntities(), 10 + 6);
  ASSERT_EQ(TEntity::entity_list().size(), 16u);
  ASSERT_EQ(TGlobal::camera_in_use(), camera);

  // Entities only: the root's wrapper survives with exists 1, the camera in use is dropped, and
  // the collision pivots go with the rest, taking the wrapped flag back to 0.
  TGlobal::ClearWorld(1, 0, 0);
  EXPECT_EQ(EngineEntities(), 0);
  EXPECT_EQ(RootChildren(), 0);
  EXPECT_EQ(qvGlobalListSize(6, 1), 0);  // cameras
  EXPECT_EQ(qvGlobalListSize(35, 1), 0);  // pickable entities
  EXPECT_EQ(*TLight::no_lights, 0);
  EXPECT_FALSE(EnginePivotsMade());
  EXPECT_EQ(collision_pivots_wrapped, 0);
  ExpectMirrorsEmpty();
  EXPECT_EQ(TGlobal::camera_in_use(), nullptr);
  ASSERT_NE(TGlobal::root_ent(), nullptr);
  EXPECT_EQ(TGlobal::root_ent()->exists, 1);

  // Every wrapper held is released and answers as freed.
  const std::vector<Ref<TEntity>> held = {lamp_post, lamp1, lamp2, a, b, c, camera, sun, cube, ball,
                                          collision_pivots()[0], collision_pivots()[5]};
  // Calls on a freed wrapper do nothing and answer zero, and freeing it again is harmless; the
  // list includes two wrapped collision pivots.
  for (const Ref<TEntity>& w : held) {
    EXPECT_EQ(w->exists, 0);
    EXPECT_EQ(w->entity(), nullptr);
    w->PositionEntity(1, 2, 3);
    EXPECT_EQ(w->EntityX(), 0.0f);
    EXPECT_EQ(w->CountChildren(), 0);
    w->FreeEntity();
  }
  // After the loop drops the held references only the root's wrapper is left in the family.
  EXPECT_EQ(TEntity::Family().size(), 1u);  // the root's wrapper
  EXPECT_EQ(cube_surface->exists, 0);
  EXPECT_EQ(cube_surface->CountVertices(), 0);
  EXPECT_EQ(cube->CountSurfaces(), 0);
  // Brushes are left alone.
  EXPECT_EQ(brush->exists, 1);
  // The brush switch was 0, so the brush survives in both the wrapper's list and the engine's.
  EXPECT_EQ(TBrush::brush_list().size(), 1u);
  EXPECT_EQ(qvGlobalListSize(5, 12), 1);

  // The world goes on: new entities and a new set of collision pivots.
  const Ref<TPivot> again = TPivot::CreatePivot(nullptr);
  TGlobal::UpdateWorld(1.0f);
  EXPECT_EQ(collision_pivots_wrapped, 1);
  EXPECT_EQ(collision_pivots()[0]->exists, 1);
  // Seven: the new pivot plus six freshly wrapped collision pivots.
  EXPECT_EQ(EngineEntities(), 7);
  EXPECT_EQ(TEntity::entity_list().size(), 7u);
}

// Freeing a chain of 35000 nested pivots, first by freeing its head and then by clearing the
// world, must finish without exhausting the call stack.
TEST_F(ClearWorldTest, ChainsDeeperThanTheCallStackAreFreedAndCleared) {
  // Freeing once took a call frame per level, so that chains of some tens of
  // thousands of nested pivots overflowed the stack.
  const int depth = 35000;
  // Each level is parented to the one made before it, so the head is the only top-level pivot.
  const auto chain = [depth] {
    std::vector<Ref<TPivot>> levels = {TPivot::CreatePivot(nullptr)};
    for (int i = 1; i < depth; ++i) levels.push_back(TPivot::CreatePivot(levels.back()));
    return levels;
  };
  const std::int32_t before = EngineEntities();
  std::vector<Ref<TPivot>> first = chain();
  ASSERT_EQ(EngineEntities(), before + depth);
  // Freeing the head alone takes every level with it: the engine count is back to where it was,
  // and a middle level has neither entity nor children.
  first.front()->FreeEntity();
  EXPECT_EQ(EngineEntities(), before);
  EXPECT_EQ(first.back()->exists, 0);
  EXPECT_EQ(first[depth / 2]->entity(), nullptr);
  EXPECT_TRUE(first[depth / 2]->child_list.empty());
  // The references are dropped before the second chain is built, so both chains are never held at
  // once.
  first.clear();

  std::vector<Ref<TPivot>> second = chain();
  // The update adds the collision pivots, so the clear below must take the chain and those six
  // together to reach zero entities.
  TGlobal::UpdateWorld(1.0f);
  TGlobal::ClearWorld(1, 0, 0);
  EXPECT_EQ(EngineEntities(), 0);
  EXPECT_EQ(second.back()->exists, 0);
  ExpectMirrorsEmpty();
}

// Counts are taken relative to what the lists held before, since other code may already have
// entries there.
TEST_F(ClearWorldTest, ConstraintsAndRigidBodiesOfClearedEntitiesGoWithThem) {
  const Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  const Ref<TPivot> b = TPivot::CreatePivot(a);
  const Ref<TPivot> c = TPivot::CreatePivot(nullptr);
  // Terrains under the root are no members of the entity list: clearing
  // the world's entities leaves them, and the constraint between them works on.
  const Ref<TTerrain> t1 = TTerrain::CreateTerrain(4, nullptr);
  const Ref<TTerrain> t2 = TTerrain::CreateTerrain(4, nullptr);
  const std::size_t constraints = Constraint::constraint_list.size();
  const std::size_t bodies = RigidBody::rigid_body_list.size();
  // Three constraints (named, kept, idle) and one rigid body are added; b is freed while idle
  // still names it.
  const Ref<TConstraint> named = TConstraint::CreateConstraint(a, c, 2.0f);
  const Ref<TConstraint> kept = TConstraint::CreateConstraint(t1, t2, 2.0f);
  const Ref<TRigidBody> body = TRigidBody::CreateRigidBody(a, b, c, b, c);
  // An end freed before the clear: the record does nothing from then on.
  const Ref<TConstraint> idle = TConstraint::CreateConstraint(b, c, 1.0f);
  b->FreeEntity();
  ASSERT_EQ(Constraint::constraint_list.size(), constraints + 3);
  ASSERT_EQ(RigidBody::rigid_body_list.size(), bodies + 1);

  // Three clears in a row: only the constraint between the two terrains, which the clear leaves,
  // remains, and repeated clears change the counts no further.
  for (int reset = 0; reset < 3; ++reset) {
    SCOPED_TRACE(reset);
    TGlobal::ClearWorld(1, 0, 0);
    EXPECT_EQ(Constraint::constraint_list.size(), constraints + 1);
    EXPECT_EQ(RigidBody::rigid_body_list.size(), bodies);
  }
  // The constraint on cleared pivots, the one whose end was freed earlier and the rigid body all
  // answer as freed, with no live record behind them.
  for (const Ref<Wrapper>& gone : {Ref<Wrapper>(named), Ref<Wrapper>(idle), Ref<Wrapper>(body)}) {
    EXPECT_EQ(gone->exists, 0);
    EXPECT_EQ(gone->Live(), nullptr);
  }
  EXPECT_EQ(TConstraint::GetInstance(named), nullptr);
  EXPECT_EQ(TRigidBody::GetInstance(body), nullptr);
  // Freeing through the flat layer is harmless now, and the kept one still works.
  qvFreeConstraint(TConstraint::GetInstance(named));
  qvFreeRigidBody(TRigidBody::GetInstance(body));
  ASSERT_NE(TConstraint::GetInstance(kept), nullptr);
  EXPECT_EQ(kept->exists, 1);
  // The kept constraint and both terrains outlived the clears, so the test frees them itself.
  qvFreeConstraint(TConstraint::GetInstance(kept));
  t1->FreeEntity();
  t2->FreeEntity();
}

// A terrain under the root outlives the clear, out of the scene. It must not
// stay behind as an invisible floor of its collision type: a sphere of the
// next scene falls through where it lies, meeting nothing.
TEST_F(ClearWorldTest, ATerrainThatOutlivesTheClearStopsNothingAfterIt) {
  // The terrain is typed before the clear and must still exist after it, having been left out of
  // the cleared entities.
  const Ref<TTerrain> terrain = CreateTerrain(8);
  PositionEntity(terrain, -4, 0, 4);
  EntityType(terrain, 2);
  TGlobal::ClearWorld(1, 0, 0);
  ASSERT_EQ(terrain->exists, 1);

  // A sphere of radius 1 at y 3, moved down by 6 with collisions on: meeting nothing, it ends at 3
  // - 6 = -3.
  const Ref<TPivot> ball = CreatePivot();
  PositionEntity(ball, 0, 3, 0);
  EntityRadius(ball, 1);
  EntityType(ball, 1);
  Collisions(1, 2, 2, 2);
  TranslateEntity(ball, 0, -6, 0, 1);
  UpdateWorld(1);
  EXPECT_EQ(CountCollisions(ball), 0);
  EXPECT_NEAR(EntityY(ball, 1), -3.0f, 1e-4f);

  // Typed again, it is met again.
  EntityType(terrain, 2);
  PositionEntity(ball, 0, 3, 0);
  ResetEntity(ball);
  TranslateEntity(ball, 0, -6, 0, 1);
  UpdateWorld(1);
  EXPECT_EQ(CountCollisions(ball), 1);
  EXPECT_NEAR(EntityY(ball, 1), 1.0f, 0.05f);
  terrain->FreeEntity();
}

// A clear with nothing wrapped to free must make a single pass and must not free engine pivots the
// wrapper never wrapped.
TEST_F(ClearWorldTest, ASecondClearMakesOneEmptyPassAndLeavesTheEnginePivotsAlone) {
  TPivot::CreatePivot(nullptr);
  TGlobal::ClearWorld(1, 0, 0);
  // The engine makes its pivots again without the wrapper's update: they
  // are not wrapped, so the wrapper does not ask the engine to free them.
  qvUpdateWorld(1.0f);
  ASSERT_TRUE(EnginePivotsMade());
  TGlobal::ClearWorld(1, 0, 0);
  EXPECT_TRUE(EnginePivotsMade());
  // The six unwrapped collision pivots survive the clear.
  EXPECT_EQ(EngineEntities(), 6);
  ExpectMirrorsEmpty();

  int count = 0;
  // Starting at 0, one pass brings the count to -1.
  TGlobal::FreeAllEntities(count);
  EXPECT_EQ(count, -1) << "one pass";
  // The unwrapped pivots are freed here directly, since no wrapper clear will touch them.
  qvFreeCollisionPivots();
}

// Each pass lowers the count by one; passes stop after one that freed nothing, or, as the second
// half shows, when the count runs out.
TEST_F(ClearWorldTest, FreeingStopsAfterAPassThatFreesNothing) {
  // A pivot made without a parent hangs under the root and is top-level.
  const Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  TPivot::CreatePivot(a);
  TPivot::CreatePivot(a);
  const Ref<TCamera> camera = TCamera::CreateCamera(nullptr);
  ASSERT_EQ(a->GetParent(), TGlobal::root_ent());
  int count = 4;
  // From 4: the first pass frees the top-level a (its two children with it) and the camera, the
  // second frees nothing and ends, leaving 4 - 2 = 2.
  TGlobal::FreeAllEntities(count);
  EXPECT_EQ(count, 2) << "a pass that freed both, then one that freed nothing";
  EXPECT_EQ(EngineEntities(), 0);
  EXPECT_EQ(a->exists, 0);
  EXPECT_EQ(camera->exists, 0);
  EXPECT_EQ(TGlobal::root_ent()->exists, 1);
  // Counting down to nothing ends the passes too.
  TPivot::CreatePivot(nullptr);
  count = 0;
  TGlobal::FreeAllEntities(count);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(EngineEntities(), 0);
}

// With only the brush switch on, the brush freed beforehand is not freed again, and the pivot
// stays as the single engine entity.
TEST_F(ClearWorldTest, BrushesAreFreedByTheirSwitch) {
  const Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  const Ref<TBrush> red = TBrush::CreateBrush(255, 0, 0);
  const Ref<TBrush> green = TBrush::CreateBrush(0, 255, 0);
  green->FreeBrush();
  TGlobal::ClearWorld(0, 1, 0);
  EXPECT_EQ(red->exists, 0);
  EXPECT_TRUE(TBrush::brush_list().empty());
  EXPECT_EQ(TBrush::brush_list().cursor, 0);
  EXPECT_EQ(qvGlobalListSize(5, 12), 0);
  EXPECT_EQ(p->exists, 1);
  EXPECT_EQ(EngineEntities(), 1);
}

// Two loads of one file and one of another; with only the texture switch on, all three answer as
// freed with width 0 while the pivot stays.
TEST_F(ClearWorldTest, LoadedTexturesAreFreedByTheirSwitch) {
  const std::string grid = std::string(LB_TEST_DATA_DIR) + "/images/grid48x32.png";
  const Ref<TTexture> a = TTexture::LoadTexture(grid, 1, nullptr);
  const Ref<TTexture> b = TTexture::LoadTexture(grid, 1, nullptr);
  const Ref<TTexture> c = TTexture::LoadTexture(std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png", 3, nullptr);
  ASSERT_TRUE(a && b && c);
  ASSERT_GT(qvGlobalListSize(52, 2), 0);
  const Ref<TPivot> p = TPivot::CreatePivot(nullptr);
  TGlobal::ClearWorld(0, 0, 1);
  for (const Ref<TTexture>& t : {a, b, c}) {
    EXPECT_EQ(t->exists, 0);
    EXPECT_EQ(t->TextureWidth(), 0);
  }
  EXPECT_EQ(qvGlobalListSize(52, 2), 0);
  EXPECT_TRUE(TTexture::tex_list_loaded().empty());
  EXPECT_EQ(TTexture::tex_list_loaded().cursor, 0);
  EXPECT_TRUE(TTexture::tex_list().empty());
  EXPECT_EQ(TTexture::tex_list().cursor, 0);
  EXPECT_EQ(p->exists, 1);
}

// Each wrapped pivot wraps the engine object read with index 8 + i, i from 0 to 5, and is listed
// in the entity mirror.
TEST_F(ClearWorldTest, CollisionPivotsAreWrappedOnceAndReleasedTogether) {
  EXPECT_EQ(collision_pivots_wrapped, 0);
  TGlobal::UpdateWorld(1.0f);
  ASSERT_EQ(collision_pivots_wrapped, 1);
  std::vector<Ref<TPivot>> first(collision_pivots(), collision_pivots() + 6);
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(first[i], nullptr);
    EXPECT_EQ(first[i]->instance, qvGlobalEntityObj(9, 8 + i)) << i;
    EXPECT_TRUE(TEntity::entity_list().Contains(first[i].get())) << i;
  }
  // Later updates keep the wrappers.
  TGlobal::UpdateWorld(1.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(collision_pivots()[i], first[i]);

  // Releasing frees the engine pivots too, so the entity mirror and the root's children are empty
  // and the flag is 0.
  TGlobal::FreeCollisionPivots();
  EXPECT_EQ(collision_pivots_wrapped, 0);
  EXPECT_FALSE(EnginePivotsMade());
  EXPECT_EQ(EngineEntities(), 0);
  EXPECT_TRUE(TEntity::entity_list().empty());
  EXPECT_TRUE(TGlobal::root_ent()->child_list.empty());
  for (const Ref<TPivot>& w : first) {
    EXPECT_EQ(w->exists, 0);
    EXPECT_EQ(w->entity(), nullptr);
  }
  // Released once: a second call does nothing, the engine is not asked.
  qvUpdateWorld(1.0f);
  // The flag is 0, so this call leaves the pivots the flat update just made; the next wrapper
  // update wraps them afresh, as new wrappers.
  TGlobal::FreeCollisionPivots();
  EXPECT_TRUE(EnginePivotsMade());
  TGlobal::UpdateWorld(1.0f);
  EXPECT_EQ(collision_pivots_wrapped, 1);
  EXPECT_NE(collision_pivots()[0], first[0]);
  EXPECT_EQ(collision_pivots()[0]->exists, 1);
}

// After the camera and entity mirrors are emptied, copying refills them from the engine's global
// lists: the camera alone, then a, its child and the camera; a per-entity child list is not
// refilled.
TEST_F(ClearWorldTest, CopyListServesTheStaticListsOnly) {
  const Ref<TPivot> a = TPivot::CreatePivot(nullptr);
  const Ref<TPivot> child = TPivot::CreatePivot(a);
  const Ref<TCamera> camera = TCamera::CreateCamera(nullptr);
  TCamera::camera_list().Clear();
  TEntity::entity_list().Clear();
  EXPECT_EQ(CopyGlobalList(TCamera::camera_list()), 0);
  EXPECT_EQ(TCamera::camera_list().Snapshot(), std::vector<Ref<TCamera>>{camera});
  TGlobal::CopyList(TEntity::entity_list());
  EXPECT_EQ(TEntity::entity_list().size(), 3u);
  a->child_list.Clear();
  TGlobal::CopyList(a->child_list);
  EXPECT_TRUE(a->child_list.empty());
}

// Mode 0 adds to the surface list and mode 1 to the animated one, each in the engine and in the
// mirror; a null mesh returns 0 and lists nothing.
TEST_F(ClearWorldTest, MeshSurfaceListAddListsTheSurfaceInTheEngineAndTheMirror) {
  const Ref<TMesh> source = TMesh::CreateMesh(nullptr);
  const Ref<TMesh> target = TMesh::CreateMesh(nullptr);
  const Ref<TSurface> s = source->CreateSurface(nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MeshSurfaceListAdd(target, s, 0), 0);
  EXPECT_EQ(qvMeshListSize(target->mesh(), 2), 1);
  EXPECT_EQ(target->surf_list.Snapshot(), std::vector<Ref<TSurface>>{s});
  EXPECT_EQ(MeshSurfaceListAdd(target, s, 1), 0);
  EXPECT_EQ(target->anim_surf_list.Snapshot(), std::vector<Ref<TSurface>>{s});
  EXPECT_EQ(qvMeshListSize(target->mesh(), 3), 1);
  EXPECT_EQ(qvMeshListSize(target->mesh(), 2), 1);
  EXPECT_EQ(MeshSurfaceListAdd(nullptr, s, 0), 0);
}

TEST_F(ClearWorldTest, RenderCameraRunsOnePassOfThatCamera) {
  const Ref<TCamera> left = TCamera::CreateCamera(nullptr);
  const Ref<TCamera> right = TCamera::CreateCamera(nullptr);
  left->CameraViewport(0, 0, gltest::kWidth / 2, gltest::kHeight);
  left->CameraClsColor(255, 0, 0);
  right->CameraViewport(gltest::kWidth / 2, 0, gltest::kWidth / 2, gltest::kHeight);
  right->CameraClsColor(0, 0, 255);
  // The whole canvas is cleared green with the scissor off, then scissoring is turned back on so
  // each camera's clear stays inside its viewport.
  glClearColor(0, 1, 0, 1);
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // A hidden camera renders too when it is asked for by itself.
  left->HideEntity();
  // Only the left camera runs: its half turns red while the right half stays green, and the
  // engine's current camera becomes the left one.
  TGlobal::RenderCamera(left);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(10, 10), 255, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(gltest::kWidth - 10, 10), 0, 255, 0, 2);
  EXPECT_EQ(qvGlobalCameraObj(21, 16), left->camera());
  TGlobal::RenderCamera(right);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(gltest::kWidth - 10, 10), 0, 0, 255, 2);
  // Null and freed cameras render nothing.
  right->CameraClsColor(255, 255, 255);
  right->FreeEntity();
  // The freed right camera and a null camera render nothing, so the right half keeps the blue of
  // its last pass, not the white set before the free.
  TGlobal::RenderCamera(right);
  TGlobal::RenderCamera(nullptr);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(gltest::kWidth - 10, 10), 0, 0, 255, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::vector<std::string> DumpGlobals(int debug_subs, int debug_level) {
  std::vector<std::string> lines;
  // The sink captures lines by reference, so it is reset before returning; otherwise later logging
  // would write into a vector that no longer exists.
  toolkit::SetDebugLogSink([&lines](const std::string& line) { lines.push_back(line); });
  TGlobal::DebugGlobals(debug_subs, debug_level);
  toolkit::SetDebugLogSink(nullptr);
  return lines;
}

// A flat dump has 22 lines, with the root's address at index 18 and 0 for the camera in use, since
// no camera was made.
TEST_F(ClearWorldTest, TheGlobalsDumpDescendsIntoTheRootOnlyWhenAsked) {
  const std::string root = AddressText(TGlobal::root_ent()->instance);
  const std::vector<std::string> flat = DumpGlobals(0, 0);
  ASSERT_EQ(flat.size(), 22u);
  EXPECT_EQ(flat[0], " Global: ");
  EXPECT_EQ(flat[1], " width: " + std::to_string(gltest::kWidth));
  EXPECT_EQ(flat[14], " ambient_red: " + toolkit::FloatToString(*TGlobal::ambient_red));
  EXPECT_EQ(flat[18], " root_ent: " + root);
  EXPECT_EQ(flat[19], " camera_in_use: 0");
  EXPECT_EQ(flat[21], "");

  // With sub-dumps on, the root's pivot is printed right after its line, pushing the camera line
  // to third from the end.
  const std::vector<std::string> deep = DumpGlobals(1, 0);
  ASSERT_GT(deep.size(), flat.size());
  EXPECT_EQ(deep[18], " root_ent: " + root);
  EXPECT_EQ(deep[19], "   Pivot instance: " + root);
  EXPECT_EQ(deep.back(), "");
  EXPECT_EQ(deep[deep.size() - 3], " camera_in_use: 0");
}

}  // namespace
