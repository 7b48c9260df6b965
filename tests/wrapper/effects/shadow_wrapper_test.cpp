// The shadow wrapper and the stencil wrapper's masks, on the engine's test
// window: a cube's shadow on a floor through the wrapper, its colour written
// through the bound statics, the shadow list mirror kept in step by tail
// appends, frees after the caster or the volume went first, the debug
// dumps, a mask made of a wrapped mesh, and the shadow of an animated
// model read through the wrapper following its pose.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/support/gl_harness.h"
#include "tests/wrapper/geometry_world.h"
#include "tests/wrapper/scene_world.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/effects/shadow.h"
#include "wrapper/effects/stencil.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/startup.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

class ShadowWrapperTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 0, 0);
    scene::ResetWorld();
    geometry::ResetWorld();
    TShadowObject::Family().Clear();
    TShadowObject::shadow_list().Clear();
    TShadowObject::shadow_list().cursor = 0;
    // Looking straight down on a grey floor (top at y 0) with a green cube
    // standing on it, lit from the upper left.
    camera = TCamera::CreateCamera(nullptr);
    ASSERT_NE(camera, nullptr);
    qvPositionEntity(camera->entity(), 0, 12, 0, 0);
    qvRotateEntity(camera->entity(), -90, 0, 0, 0);
    camera->CameraClsColor(0, 0, 0);
    Mesh* floor = qvCreateCube(nullptr);
    qvScaleEntity(floor, 20, 0.1f, 20, 0);
    qvPositionEntity(floor, 0, -0.1f, 0, 0);
    qvEntityColor(floor, 200, 200, 200);
    qvEntityFX(floor, 1);
    cube = TMesh::CreateObject(qvCreateCube(nullptr));
    qvPositionEntity(cube->entity(), 0, 1, 0, 0);
    qvEntityColor(cube->entity(), 0, 255, 0);
    qvEntityFX(cube->entity(), 1);
    light = TLight::CreateLight(2, nullptr);
    qvPositionEntity(light->entity(), -4, 6, 0, 0);
  }
  void TearDown() override {
    for (const Ref<TShadowObject>& s : TShadowObject::shadow_list().Snapshot()) s->FreeShadow();
    *TShadowObject::ShadowRed = 0.0f;
    qvAmbientLight(127.5f, 127.5f, 127.5f);
    glDisable(GL_STENCIL_TEST);
    gltest::GLTest::TearDown();
    scene::ResetWorld();
    geometry::ResetWorld();
  }
  static void Frame() {
    qvRenderWorld();
    glFinish();
  }
  gltest::Rgba Floor(float x, float z) {
    qvCameraProject(camera->camera(), x, 0, z);
    return gltest::ReadPixelTop(static_cast<int>(std::lround(qvProjectedX())),
                                static_cast<int>(std::lround(qvProjectedY())));
  }
  // The mirrors agree with the engine's lists: as many wrappers as engine
  // elements, cursors at the end, and no freed wrapper listed.
  static void ExpectMirrorsInStep() {
    EXPECT_EQ(static_cast<int>(TShadowObject::shadow_list().size()), qvGlobalListSize(46, 1));
    EXPECT_EQ(TShadowObject::shadow_list().cursor, qvGlobalListSize(46, 1));
    EXPECT_EQ(TEntity::entity_list().cursor, qvGlobalListSize(12, 1));
    EXPECT_EQ(static_cast<int>(TEntity::entity_list().size()), qvGlobalListSize(12, 1) - 1)
        << "every entity but the unwrapped floor";
    for (const Ref<TEntity>& e : TEntity::entity_list()) EXPECT_FALSE(e->freed());
  }

  Ref<TCamera> camera;
  Ref<TMesh> cube;
  Ref<TLight> light;
};

TEST_F(ShadowWrapperTest, CubeShadowDarkensTheFloorAndTakesTheBoundColour) {
  const Ref<TShadowObject> shadow = TShadowObject::CreateShadow(cube, 0);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->Parent, cube);
  ASSERT_NE(shadow->ShadowMesh, nullptr);
  EXPECT_EQ(*TGlobal::Shadows_enabled, 1);
  Frame();
  struct Spot {
    float x, z;
    int grey;
  };
  // From (-4, 6, 0) the cube's top edge at x 1 lands at x 3.5 on the floor.
  const Spot spots[] = {{2.0f, 0.0f, 100}, {3.0f, 0.5f, 100}, {4.5f, 0.0f, 200},
                        {-3.0f, 0.0f, 200}, {2.0f, 3.0f, 200}, {2.0f, -3.0f, 200}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(testing::Message() << "floor at " << s.x << ", " << s.z);
    EXPECT_PIXEL_NEAR(Floor(s.x, s.z), s.grey, s.grey, s.grey, 3);
  }
  EXPECT_EQ(*shadow->VCreated, 1);
  EXPECT_EQ(*shadow->Render, 1);

  // The colour statics are engine memory: red blends into the shadow only
  // (the shadow quad is lit by the world's ambient light, full here).
  qvAmbientLight(255, 255, 255);
  *TShadowObject::ShadowRed = 1.0f;
  Frame();
  EXPECT_PIXEL_NEAR(Floor(2.0f, 0.0f), 228, 100, 100, 3);
  EXPECT_PIXEL_NEAR(Floor(4.5f, 0.0f), 200, 200, 200, 3);

  shadow->ResetShadow();
  EXPECT_EQ(*shadow->VCreated, 0);
}

// The floor pixels the shadow darkens (grey 100 where the floor is 200):
// one flag per pixel of the window.
std::vector<bool> ShadowedFloor() {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(gltest::kWidth) * gltest::kHeight * 4);
  glReadPixels(0, 0, gltest::kWidth, gltest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<bool> out(rgba.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char* p = &rgba[i * 4];
    out[i] = std::abs(p[0] - 100) <= 6 && std::abs(p[1] - 100) <= 6 && std::abs(p[2] - 100) <= 6;
  }
  return out;
}

int Count(const std::vector<bool>& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

int Differing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// A vertex-animated model read through the wrapper (its surface count reads
// -1) casts a shadow, and the shadow follows the pose as the animation
// plays: at each of two poses it falls where the shadow of a still mesh in
// that same pose falls, and the two poses' shadows differ.
TEST_F(ShadowWrapperTest, AnimatedModelCastsTheShadowOfItsPose) {
  TGlobal::InitGlobals();  // the model reader's axis matrix
  InitWrapperModule();     // its normal table and the loader list
  qvHideEntity(cube->entity());
  Ref<TMesh> model = LoadAnimMesh("/usr/share/assimp/models/MD2/sydney.md2");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->CountSurfaces(), -1);
  Mesh* engine_model = static_cast<Mesh*>(model->entity());
  ASSERT_EQ(engine_model->surf_list.size(), 1u);
  ASSERT_EQ(engine_model->anim_surf_list.size(), 1u);
  Surface* frames = engine_model->surf_list.front();
  Surface* posed = engine_model->anim_surf_list.front();
  // Standing on the floor, about four and a half units tall, lit from higher up.
  qvPositionEntity(light->entity(), -5, 10, 0, 0);
  float low = 1e9f;
  for (int v = 0; v < frames->no_verts; ++v) low = std::min(low, frames->VertexY(v));
  const float scale = 0.08f;
  const auto place = [&](Entity* e) {
    qvScaleEntity(e, scale, scale, scale, 0);
    qvPositionEntity(e, 0, -low * scale + 0.05f, 0, 0);
    qvEntityColor(e, 0, 255, 0);
    qvEntityFX(e, 1);
  };
  place(engine_model);
  const Ref<TShadowObject> shadow = TShadowObject::CreateShadow(model, 0);
  ASSERT_NE(shadow, nullptr);

  // Frame 0 at the first update; then a step of 140 frames to a crouch.
  model->Animate(1, 140.0f, 0, 0);
  std::vector<bool> poses[2];
  for (int pose = 0; pose < 2; ++pose) {
    SCOPED_TRACE(pose == 0 ? "frame 0" : "frame 140");
    qvUpdateWorld(1.0f);
    ASSERT_EQ(engine_model->anim_render, 1);
    Frame();
    gltest::SaveFrameIfFailed();
    poses[pose] = ShadowedFloor();

    // A still mesh holding the pose, standing where the model stands.
    Mesh* still = qvCreateMesh(nullptr);
    Surface* s = still->CreateSurface(nullptr);
    for (int v = 0; v < frames->no_verts; ++v)
      s->AddVertex(posed->VertexX(v), posed->VertexY(v), posed->VertexZ(v), 0.0f, 0.0f);
    for (int t = 0; t < frames->CountTriangles(); ++t)
      s->AddTriangle(frames->TriangleVertex(t, 0), frames->TriangleVertex(t, 1), frames->TriangleVertex(t, 2));
    place(still);
    const Ref<TMesh> still_mesh = TMesh::CreateObject(still);
    const Ref<TShadowObject> still_shadow = TShadowObject::CreateShadow(still_mesh, 0);
    qvHideEntity(engine_model);
    Frame();
    const std::vector<bool> expected = ShadowedFloor();
    still_shadow->FreeShadow();
    still_mesh->FreeEntity();
    qvShowEntity(engine_model);

    EXPECT_GT(Count(expected), 200);
    EXPECT_GT(Count(poses[pose]), 200);
    EXPECT_LT(Differing(poses[pose], expected), Count(expected) / 50);
  }
  EXPECT_GT(Differing(poses[0], poses[1]), Count(poses[0]) / 4);
}

TEST_F(ShadowWrapperTest, ShadowListMirrorGrowsByTailReads) {
  const Ref<TShadowObject> a = TShadowObject::CreateShadow(cube, 0);
  const Ref<TMesh> other = TMesh::CreateObject(qvCreateSphere(8, nullptr));
  const Ref<TShadowObject> b = TShadowObject::CreateShadow(other, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(TShadowObject::shadow_list().Snapshot(), (std::vector<Ref<TShadowObject>>{a, b}));
  EXPECT_TRUE(TShadowObject::shadow_list().InStep());
  EXPECT_EQ(*b->Static, 1);
  ExpectMirrorsInStep();

  // Taking a mesh's shadows out of the engine's list copies the mirror again.
  a->RemoveShadowfromMesh(cube);
  EXPECT_EQ(TShadowObject::shadow_list().Snapshot(), (std::vector<Ref<TShadowObject>>{b}));
  EXPECT_EQ(TShadowObject::shadow_list().cursor, 1);
  // Freeing the shadow that left the list leaves the mirror as it is.
  a->FreeShadow();
  EXPECT_EQ(TShadowObject::shadow_list().Snapshot(), (std::vector<Ref<TShadowObject>>{b}));
  ExpectMirrorsInStep();
  EXPECT_EQ(TShadowObject::CreateShadow(nullptr, 0), nullptr);
}

// The caster freed first (the engine drops the shadow from its list), or the
// volume freed by clearing the world: FreeShadow touches neither again and
// leaves mirrors, cursors and maps in step.
TEST_F(ShadowWrapperTest, FreeShadowAfterTheCasterOrTheVolumeWent) {
  for (const bool caster_first : {true, false}) {
    SCOPED_TRACE(caster_first ? "caster freed first" : "world cleared first");
    const Ref<TShadowObject> shadow = TShadowObject::CreateShadow(cube, 0);
    ASSERT_NE(shadow, nullptr);
    ShadowObject* engine = TShadowObject::GetInstance(shadow);
    const Ref<TMesh> volume = shadow->ShadowMesh;
    ASSERT_NE(volume, nullptr);
    Frame();
    if (caster_first) {
      cube->FreeEntity();
      EXPECT_EQ(qvGlobalListSize(46, 1), 0);
    } else {
      scene::ResetWorld();
      // The floor is gone too: only wrapped entities remain listed.
      EXPECT_EQ(qvShadowObjectMeshObj(engine, 4), nullptr);
    }
    shadow->FreeShadow();
    shadow->FreeShadow();
    EXPECT_EQ(shadow->exists, 0);
    EXPECT_EQ(TShadowObject::GetObject(engine), nullptr);
    EXPECT_EQ(shadow->ShadowMesh, nullptr);
    EXPECT_TRUE(volume->freed());
    EXPECT_EQ(TEntity::GetObject(static_cast<Entity*>(volume->instance)), nullptr);
    EXPECT_TRUE(TShadowObject::shadow_list().empty());
    EXPECT_EQ(TShadowObject::shadow_list().cursor, 0);
    EXPECT_EQ(TEntity::entity_list().cursor, qvGlobalListSize(12, 1));
    for (const Ref<TEntity>& e : TEntity::entity_list()) EXPECT_FALSE(e->freed());
    EXPECT_EQ(shadow->UpdateCaster(), 0);
    Frame();
    // A new caster for the next round.
    cube = TMesh::CreateObject(qvCreateCube(nullptr));
  }
}

TEST_F(ShadowWrapperTest, DumpsOfTheStaticsAndOfAShadow) {
  geometry::LogCapture log;
  TShadowObject::DebugGlobals(0, 0);
  const std::vector<std::string> before_values = log.Take();
  ASSERT_EQ(before_values.size(), 13u);
  *TShadowObject::top_caps = 1;
  *TShadowObject::parallel = 0;
  *TShadowObject::midStencilVal = 5;
  *TShadowObject::VolumeLength = 1000.0f;
  *TShadowObject::light_x = -4.0f;
  *TShadowObject::light_y = 6.0f;
  *TShadowObject::light_z = 0.0f;
  *TShadowObject::ShadowRed = 0.0f;
  *TShadowObject::ShadowGreen = 0.0f;
  *TShadowObject::ShadowBlue = 0.0f;
  *TShadowObject::ShadowAlpha = 0.5f;
  TShadowObject::DebugGlobals(0, 0);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            " ShadowObject: ", " top_caps: 1", " parallel: 0",
                            " midStencilVal: 5", " VolumeLength: 1000.00000",
                            " light_x: -4.00000000", " light_y: 6.00000000",
                            " light_z: 0.00000000", " ShadowRed: 0.00000000",
                            " ShadowGreen: 0.00000000", " ShadowBlue: 0.00000000",
                            " ShadowAlpha: 0.500000000", ""}));

  const Ref<TShadowObject> shadow = TShadowObject::CreateShadow(cube, 1);
  ASSERT_NE(shadow, nullptr);
  shadow->DebugFields(0, 0);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            " ShadowObject instance: " + AddressText(shadow->instance),
                            " Render: 0", " Static: 1", " VCreated: 0", " cnt_tris: 11",
                            " Parent: " + AddressText(cube->instance),
                            " ShadowMesh: " + AddressText(shadow->ShadowMesh->instance), ""}));
  // With debug_subs the caster's and the volume's own dumps follow their lines.
  shadow->DebugFields(1, 0);
  const std::vector<std::string> nested = log.Take();
  const auto at = [&nested](const std::string& line) {
    return std::find(nested.begin(), nested.end(), line) - nested.begin();
  };
  const auto parent_line = at(" Parent: " + AddressText(cube->instance));
  ASSERT_LT(parent_line + 1, static_cast<long>(nested.size()));
  EXPECT_EQ(nested[parent_line + 1], "   Mesh instance: " + AddressText(cube->instance));
}

TEST_F(ShadowWrapperTest, StencilMaskOfAWrappedMeshLimitsDrawing) {
  // Looking down +z from the origin at a mask quad and a red quad behind it.
  qvPositionEntity(camera->entity(), 0, 0, 0, 0);
  qvRotateEntity(camera->entity(), 0, 0, 0, 0);
  qvHideEntity(light->entity());
  camera->CameraClsMode(0, 1);
  Frame();
  const Ref<TMesh> mask = TMesh::CreateObject(qvCreateQuad(nullptr));
  qvPositionEntity(mask->entity(), -1, 0, 5, 0);
  MirrorOf<TEntity>* root = RootChildList();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->Contains(mask.get()));
  Mesh* red = qvCreateQuad(nullptr);
  qvPositionEntity(red, 0, 0, 6, 0);
  qvScaleEntity(red, 20, 20, 20, 0);
  qvEntityColor(red, 255, 0, 0);
  qvEntityFX(red, 1);

  const Ref<TStencil> stencil = TStencil::CreateStencil();
  stencil->StencilMesh(mask, 1);
  stencil->StencilMode(1, 1);
  // The engine took the mask out of the root's children: so did the mirror.
  EXPECT_FALSE(root->Contains(mask.get()));
  EXPECT_EQ(root->cursor, root->EngineSize());

  glScissor(0, 0, gltest::kWidth, gltest::kHeight);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  TStencil::UseStencil(stencil);
  Frame();
  TStencil::UseStencil(nullptr);
  const auto at = [this](float x, float y) {
    qvCameraProject(camera->camera(), x, y, 5);
    return gltest::ReadPixelTop(static_cast<int>(std::lround(qvProjectedX())),
                                static_cast<int>(std::lround(qvProjectedY())));
  };
  EXPECT_PIXEL_NEAR(at(-1, 0), 255, 0, 0, 1);
  EXPECT_PIXEL_NEAR(at(1.5f, 0), 0, 0, 255, 1);
  EXPECT_PIXEL_NEAR(at(-1, 2), 0, 0, 255, 1);
  stencil->FreeStencil();
}

}  // namespace
