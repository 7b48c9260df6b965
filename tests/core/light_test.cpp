// Lights: creation and the eight-light limit, copies and release, the
// settings, and the GL light parameters that each camera pass sends.
#include "engine/core/light.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "tests/core/world_fixtures.h"
#include "tests/support/gl_harness.h"

namespace {

using worldtest::WorldGLTest;
using worldtest::WorldTest;

std::vector<Light*> Lights() { return Light::light_list; }

TEST_F(WorldTest, CreateLightSetsTypeShadowAndDefaults) {
  struct Case {
    int type;
    int want_type;
    int want_shadow;
  };
  const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {-3, 3, 0}, {0, 0, 0}, {5, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    Light* l = Light::CreateLight(c.type);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->light_type, c.want_type);
    EXPECT_EQ(l->cast_shadow, c.want_shadow);
    EXPECT_EQ(l->class_name, "Light");
    EXPECT_EQ(l->parent, nullptr);
    EXPECT_FLOAT_EQ(l->Range, 0.001f);
    EXPECT_EQ(l->red + l->green + l->blue, 3.0f);
    EXPECT_EQ(l->inner_ang, 0.0f);
    EXPECT_EQ(l->outer_ang, 45.0f);
    EXPECT_EQ(Light::light_list.back(), l);
    EXPECT_EQ(Entity::entity_list.back(), l);
    l->FreeEntity();
  }
}

TEST_F(WorldTest, LightUnderAParentTakesItsWorldMatrix) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(4, 5, 6);
  Light* l = Light::CreateLight(2, p);
  EXPECT_EQ(l->parent, p);
  EXPECT_FLOAT_EQ(l->EntityX(1), 4.0f);
  EXPECT_FLOAT_EQ(l->EntityZ(1), 6.0f);
}

TEST_F(WorldTest, SettersScaleAndHalve) {
  Light* l = Light::CreateLight(3);
  l->LightColor(255, 51, 0);
  EXPECT_FLOAT_EQ(l->red, 1.0f);
  EXPECT_FLOAT_EQ(l->green, 0.2f);
  EXPECT_FLOAT_EQ(l->blue, 0.0f);
  l->LightRange(50);
  EXPECT_FLOAT_EQ(l->Range, 0.02f);
  l->LightConeAngles(20, 60);
  EXPECT_FLOAT_EQ(l->inner_ang, 10.0f);
  EXPECT_FLOAT_EQ(l->outer_ang, 30.0f);
}

TEST_F(WorldTest, TheNinthLightIsRefused) {
  for (int i = 0; i < 8; ++i) ASSERT_NE(Light::CreateLight(2), nullptr) << i;
  EXPECT_EQ(Light::no_lights, 8);
  EXPECT_EQ(Light::CreateLight(2), nullptr);
  EXPECT_EQ(Light::no_lights, 8);
  EXPECT_EQ(Light::light_list.size(), 8u);
  // A copy counts like a created light, so it is refused too.
  EXPECT_EQ(Light::light_list.front()->CopyEntity(nullptr), nullptr);
  EXPECT_EQ(Light::no_lights, 8);
  EXPECT_EQ(Light::light_list.size(), 8u);
  // A raised limit still cannot pass the eight GL lights.
  Light::max_lights = 12;
  EXPECT_EQ(Light::CreateLight(2), nullptr);
  Light::max_lights = 8;
}

TEST_F(WorldTest, CopiesAreCountedAndReleasedLikeLights) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(0, 10, 0);
  Light* src = Light::CreateLight(-3);
  src->PositionEntity(1, 2, 3);
  src->LightColor(255, 0, 0);
  src->LightRange(20);
  src->LightConeAngles(10, 40);
  src->name = "spot";
  src->HideEntity();
  Light* child = Light::CreateLight(1, src);

  Light* copy = static_cast<Light*>(src->CopyEntity(parent));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Light::no_lights, 4);  // src, child, copy and the child's copy
  ASSERT_EQ(Light::light_list.size(), 4u);
  EXPECT_EQ(Light::light_list.back(), copy);
  EXPECT_EQ(copy->parent, parent);
  EXPECT_EQ(copy->name, "spot");
  EXPECT_EQ(copy->hide, 0);
  EXPECT_FLOAT_EQ(copy->EntityY(1), 12.0f);
  EXPECT_EQ(copy->light_type, 3);
  EXPECT_EQ(copy->cast_shadow, 0);
  EXPECT_FLOAT_EQ(copy->red, 1.0f);
  EXPECT_FLOAT_EQ(copy->Range, 0.05f);
  EXPECT_FLOAT_EQ(copy->inner_ang, 5.0f);
  EXPECT_FLOAT_EQ(copy->outer_ang, 20.0f);
  ASSERT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->class_name, "Light");

  // Freeing everything brings the count back to zero, never below.
  copy->FreeEntity();
  EXPECT_EQ(Light::no_lights, 2);
  src->FreeEntity();  // takes child with it
  EXPECT_EQ(Light::no_lights, 0);
  EXPECT_TRUE(Light::light_list.empty());
  (void)child;
}

TEST_F(WorldTest, FreeingTheMiddleLightKeepsTheOthersInOrder) {
  Light* a = Light::CreateLight(1);
  Light* b = Light::CreateLight(2);
  Light* c = Light::CreateLight(3);
  b->FreeEntity();
  EXPECT_EQ(Light::no_lights, 2);
  EXPECT_EQ(Lights(), (std::vector<Light*>{a, c}));
}

// ---- GL parameters -----------------------------------------------------------

std::vector<float> LightParam(GLenum light, GLenum pname, int n) {
  std::vector<float> v(4, -99.0f);
  glGetLightfv(light, pname, v.data());
  v.resize(n);
  return v;
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, float tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "[" << i << "]";
}

TEST_F(WorldGLTest, EachTypeSendsItsParameters) {
  // The camera stands at the origin facing +z, so eye coordinates are the
  // stored form of world coordinates.
  Camera* cam = Camera::CreateCamera();

  Light* dir = Light::CreateLight(1);
  dir->RotateEntity(0, 90, 0);  // facing -x
  dir->LightColor(255, 128, 0);

  Light* point = Light::CreateLight(2);
  point->PositionEntity(1, 2, 3);
  point->LightRange(40);

  Light* spot = Light::CreateLight(3);
  spot->PositionEntity(0, 5, 0);
  spot->RotateEntity(90, 0, 0);  // pitched a quarter turn: forward along the y axis
  spot->LightConeAngles(20, 60);
  spot->LightRange(10);

  Global::RenderWorld();
  ASSERT_EQ(dir->pass_slot, 0);
  ASSERT_EQ(point->pass_slot, 1);
  ASSERT_EQ(spot->pass_slot, 2);
  for (GLenum l : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) {
    EXPECT_TRUE(glIsEnabled(l));
    ExpectNear(LightParam(l, GL_SPECULAR, 4), {1, 1, 1, 1}, 0);
  }

  // Directional: a direction (w 0), the light's forward axis turned into
  // "towards the light": forward is -x, so the light sits at +x.
  ExpectNear(LightParam(GL_LIGHT0, GL_POSITION, 4), {1, 0, 0, 0}, 1e-5f);
  ExpectNear(LightParam(GL_LIGHT0, GL_DIFFUSE, 4), {1, 128.0f / 255.0f, 0, 1}, 1e-5f);
  ExpectNear(LightParam(GL_LIGHT0, GL_SPOT_CUTOFF, 1), {180}, 0);

  // Point: its origin, with linear attenuation 1/range and none constant.
  ExpectNear(LightParam(GL_LIGHT1, GL_POSITION, 4), {1, 2, -3, 1}, 1e-5f);
  ExpectNear(LightParam(GL_LIGHT1, GL_LINEAR_ATTENUATION, 1), {1.0f / 40.0f}, 1e-7f);
  ExpectNear(LightParam(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1), {0}, 0);
  ExpectNear(LightParam(GL_LIGHT1, GL_SPOT_CUTOFF, 1), {180}, 0);

  // Spot: origin, axis along its forward (its local +z in world space,
  // stored form), half the outer angle as the cut-off, exponent 10.
  ExpectNear(LightParam(GL_LIGHT2, GL_POSITION, 4), {0, 5, 0, 1}, 1e-5f);
  Entity::TFormVector(0, 0, 1, spot, nullptr);
  EXPECT_NEAR(std::fabs(Entity::TFormedY()), 1.0f, 1e-5f);
  ExpectNear(LightParam(GL_LIGHT2, GL_SPOT_DIRECTION, 3),
             {Entity::TFormedX(), Entity::TFormedY(), -Entity::TFormedZ()}, 1e-5f);
  ExpectNear(LightParam(GL_LIGHT2, GL_SPOT_CUTOFF, 1), {30}, 0);
  ExpectNear(LightParam(GL_LIGHT2, GL_SPOT_EXPONENT, 1), {10}, 0);
  ExpectNear(LightParam(GL_LIGHT2, GL_LINEAR_ATTENUATION, 1), {0.1f}, 1e-7f);
  ExpectNear(LightParam(GL_LIGHT2, GL_CONSTANT_ATTENUATION, 1), {0}, 0);
  (void)cam;
}

TEST_F(WorldGLTest, PositionsAreSentInTheCamerasEyeSpace) {
  Camera* cam = Camera::CreateCamera();
  cam->PositionEntity(0, 0, -10);
  Light* point = Light::CreateLight(2);
  point->PositionEntity(3, 0, 0);
  Global::RenderWorld();
  // 3 to the right and 10 ahead of the eye.
  ExpectNear(LightParam(GL_LIGHT0, GL_POSITION, 4), {3, 0, -10, 1}, 1e-5f);
  (void)cam;
}

TEST_F(WorldGLTest, SlotsFollowListOrderForEveryCameraAndFrame) {
  Camera::CreateCamera();
  Camera::CreateCamera();
  Light* a = Light::CreateLight(2);
  Light* b = Light::CreateLight(2);
  Light* c = Light::CreateLight(2);
  a->LightColor(255, 0, 0);
  b->LightColor(0, 255, 0);
  c->LightColor(0, 0, 255);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    Global::RenderWorld();
    EXPECT_EQ(a->pass_slot, 0);
    EXPECT_EQ(b->pass_slot, 1);
    EXPECT_EQ(c->pass_slot, 2);
    ExpectNear(LightParam(GL_LIGHT0, GL_DIFFUSE, 3), {1, 0, 0}, 0);
    ExpectNear(LightParam(GL_LIGHT1, GL_DIFFUSE, 3), {0, 1, 0}, 0);
    ExpectNear(LightParam(GL_LIGHT2, GL_DIFFUSE, 3), {0, 0, 1}, 0);
  }
}

TEST_F(WorldGLTest, OnlyTheLightsOwnHideFlagSwitchesItOff) {
  Camera::CreateCamera();
  Pivot* hidden_parent = Pivot::CreatePivot(nullptr);
  Light* hidden = Light::CreateLight(2);
  Light* under_hidden = Light::CreateLight(2, hidden_parent);
  hidden->HideEntity();
  hidden_parent->HideEntity();
  for (int frame = 0; frame < 2; ++frame) {
    Global::RenderWorld();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  }
  hidden->ShowEntity();
  Global::RenderWorld();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  (void)under_hidden;
}

TEST_F(WorldGLTest, FreeingALightSwitchesOffTheCountedSlots) {
  Camera::CreateCamera();
  Light::CreateLight(2);
  Light* b = Light::CreateLight(2);
  Light::CreateLight(2);
  Global::RenderWorld();
  for (GLenum l : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) EXPECT_TRUE(glIsEnabled(l));
  b->FreeEntity();
  for (GLenum l : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) EXPECT_FALSE(glIsEnabled(l));
  // The next pass switches the remaining two on again.
  Global::RenderWorld();
  int on = 0;
  for (GLenum l : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) on += glIsEnabled(l) ? 1 : 0;
  EXPECT_EQ(on, 2);
}

}  // namespace
