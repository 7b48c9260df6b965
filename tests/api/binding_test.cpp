// Statics and global collections by class and member number: which pairs
// reach which statics, that the engine sees writes through them, and the
// cursor walk over every kind of collection.
#include "engine/api/binding.h"
#include "engine/api/quarvel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"
#include "engine/special/terrain.h"

namespace {

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { Global::ClearWorld(1, 1, 1); }
  void TearDown() override { Global::ClearWorld(1, 1, 1); }
};

// Every (class, member) pair that a static accessor serves, and the static it
// must reach. Every other pair, in every family, must answer null.
struct IntStatic {
  int class_no, member_no;
  std::int32_t* target;
};
struct FloatStatic {
  int class_no, member_no;
  float* target;
};

const std::vector<IntStatic>& IntStatics() {
  static const std::vector<IntStatic> table = {
      {9, 7, &CollisionPivots::exist},      {21, 1, &Global::width},
      {21, 2, &Global::height},             {21, 3, &Global::Mode},
      {21, 4, &Global::depth},              {21, 5, &Global::rate},
      {21, 10, &Global::vbo_enabled},       {21, 11, &Global::vbo_min_tris},
      {21, 12, &Global::Shadows_enabled},   {21, 14, &Global::fog_enabled},
      {21, 17, &Global::alpha_enable},      {21, 18, &Global::blend_mode},
      {21, 19, &Global::fx1},               {21, 20, &Global::fx2},
      {25, 1, &Light::light_no},            {25, 2, &Light::no_lights},
      {25, 3, &Light::max_lights},          {25, 4, &Light::gl_light[0]},
      {35, 11, &Pick::picked_triangle},     {52, 22, &Texture::anisotropy_supported},
      {46, 11, &ShadowObject::parallel},    {46, 15, &ShadowObject::midStencilVal},
      {59, 10, &BatchSprite::current_batch}, {51, 2, &Terrain::triangleindex},
  };
  return table;
}

const std::vector<FloatStatic>& FloatStatics() {
  static const std::vector<FloatStatic> table = {
      {6, 26, &Camera::projected_x},    {6, 27, &Camera::projected_y},
      {6, 28, &Camera::projected_z},    {12, 71, &Entity::tformed_x},
      {12, 72, &Entity::tformed_y},     {12, 73, &Entity::tformed_z},
      {21, 6, &Global::ambient_red},    {21, 7, &Global::ambient_green},
      {21, 8, &Global::ambient_blue},   {21, 13, &Global::anim_speed},
      {35, 2, &Pick::picked_x},         {35, 3, &Pick::picked_y},
      {35, 4, &Pick::picked_z},         {35, 5, &Pick::picked_nx},
      {35, 6, &Pick::picked_ny},        {35, 7, &Pick::picked_nz},
      {35, 8, &Pick::picked_time},      {52, 23, &Texture::anisotropy},
      {46, 9, &ShadowObject::VolumeLength}, {46, 12, &ShadowObject::light_x},
      {46, 13, &ShadowObject::light_y},     {46, 14, &ShadowObject::light_z},
      {46, 16, &ShadowObject::ShadowRed},   {46, 17, &ShadowObject::ShadowGreen},
      {46, 18, &ShadowObject::ShadowBlue},  {46, 19, &ShadowObject::ShadowAlpha},
  };
  return table;
}

TEST_F(BindingTest, NumericStaticsReachExactlyTheirStatics) {
  for (int c = -1; c <= 64; ++c) {
    for (int m = -1; m <= 80; ++m) {
      std::int32_t* want_int = nullptr;
      for (const IntStatic& s : IntStatics())
        if (s.class_no == c && s.member_no == m) want_int = s.target;
      float* want_float = nullptr;
      for (const FloatStatic& s : FloatStatics())
        if (s.class_no == c && s.member_no == m) want_float = s.target;
      // The terrain stream is handed out by its storage, not a static's address.
      if (c == 51 && m == 4) want_float = Terrain::vertices.data();
      EXPECT_EQ(qvGlobalIntPtr(c, m), want_int) << c << "/" << m;
      EXPECT_EQ(qvGlobalFloatPtr(c, m), want_float) << c << "/" << m;
      // The one byte static: whether shadow volumes get their near cap.
      EXPECT_EQ(qvGlobalBytePtr(c, m), c == 46 && m == 10 ? &ShadowObject::top_caps : nullptr)
          << c << "/" << m;
    }
  }
}

TEST_F(BindingTest, WritesThroughStaticAddressesReachTheEngine) {
  // Width and height start at the defaults until graphics start-up.
  ASSERT_NE(qvGlobalIntPtr(21, 1), nullptr);
  int* width = qvGlobalIntPtr(21, 1);
  int* height = qvGlobalIntPtr(21, 2);
  EXPECT_EQ(*width, 640);  // until the graphics start stores the real size
  EXPECT_EQ(*height, 480);
  const int old_w = *width, old_h = *height;
  *width = 320;
  *height = 200;
  // A new camera takes its viewport from the graphics size.
  Camera* cam = Camera::CreateCamera();
  EXPECT_EQ(cam->vwidth, 320);
  EXPECT_EQ(cam->vheight, 200);
  *width = old_w;
  *height = old_h;

  // The ambient colour written through the float statics is what the engine holds.
  Global::AmbientLight(255.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(*qvGlobalFloatPtr(21, 6), 1.0f);
  *qvGlobalFloatPtr(21, 7) = 0.25f;
  EXPECT_FLOAT_EQ(Global::ambient_green, 0.25f);

  // The eight GL light names are a fixed array behind (25, 4).
  const int* gl_light = qvGlobalIntPtr(25, 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gl_light[i], Light::gl_light[i]);

  // The shadow colour set through the engine is read through class 46.
  ShadowObject::ShadowColor(0, 51, 255, 255);
  EXPECT_FLOAT_EQ(*qvGlobalFloatPtr(46, 17), 0.2f);
  EXPECT_FLOAT_EQ(*qvGlobalFloatPtr(46, 19), 1.0f);

  // Transform results land in the statics handed out under class 12.
  Entity::TFormPoint(1.0f, 2.0f, 3.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(*qvGlobalFloatPtr(12, 71), 1.0f);
  EXPECT_FLOAT_EQ(*qvGlobalFloatPtr(12, 72), 2.0f);
  EXPECT_FLOAT_EQ(*qvGlobalFloatPtr(12, 73), 3.0f);
}

TEST_F(BindingTest, ObjectStaticsAnswerTheirCurrentValue) {
  EXPECT_EQ(qvGlobalEntityObj(21, 15), Global::root_ent);
  EXPECT_NE(qvGlobalEntityObj(21, 15), nullptr);

  Camera* cam = Camera::CreateCamera();
  Global::camera_in_use = cam;
  EXPECT_EQ(qvGlobalCameraObj(21, 16), cam);
  Global::camera_in_use = nullptr;
  EXPECT_EQ(qvGlobalCameraObj(21, 16), nullptr);

  // The six collision pivots, in order.
  Pivot* pivots[6];
  for (int i = 0; i < 6; ++i) {
    pivots[i] = Pivot::CreatePivot();
    CollisionPivots::pivot[i] = pivots[i];
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(qvGlobalEntityObj(9, 8 + i), pivots[i]);
  for (Entity*& p : CollisionPivots::pivot) p = nullptr;

  Pick::picked_ent = cam;
  EXPECT_EQ(qvGlobalPickedEntityObj(35, 9), cam);
  Pick::picked_ent = nullptr;

  // Pairs outside each accessor's own ones answer null.
  const struct {
    int c, m;
  } wrong[] = {{21, 14}, {21, 16}, {9, 7}, {9, 14}, {35, 9}, {21, 9}, {0, 0}, {12, 1}};
  for (const auto& w : wrong) {
    if (!(w.c == 21 && w.m == 16)) {
      EXPECT_EQ(qvGlobalCameraObj(w.c, w.m), nullptr);
    }
    if (!(w.c == 35 && w.m == 9)) {
      EXPECT_EQ(qvGlobalPickedEntityObj(w.c, w.m), nullptr);
    }
    if (!(w.c == 21 && w.m == 9)) {
      EXPECT_EQ(qvGlobalShaderObj(w.c, w.m), nullptr);
    }
    EXPECT_EQ(qvGlobalPickedSurfaceObj(w.c, w.m), nullptr);
  }
  EXPECT_EQ(qvGlobalEntityObj(21, 16), nullptr);
  EXPECT_EQ(qvGlobalEntityObj(9, 7), nullptr);
  EXPECT_EQ(qvGlobalEntityObj(9, 14), nullptr);
}

TEST_F(BindingTest, ListSizesFollowTheEngineCollections) {
  EXPECT_EQ(qvGlobalListSize(12, 1), 0);
  EXPECT_EQ(qvGlobalListSize(6, 1), 0);
  Pivot* a = Pivot::CreatePivot();
  Camera::CreateCamera(a);
  Light::CreateLight(1);
  Brush::CreateBrush(255, 255, 255);
  Texture* t = Texture::CreateTexture(4, 4, 1, 1);
  a->EntityPickMode(2);

  EXPECT_EQ(qvGlobalListSize(12, 1), 3);  // pivot, camera, light
  EXPECT_EQ(qvGlobalListSize(6, 1), 1);
  EXPECT_EQ(qvGlobalListSize(25, 5), 1);
  EXPECT_EQ(qvGlobalListSize(5, 12), 1);
  EXPECT_EQ(qvGlobalListSize(35, 1), 1);
  EXPECT_EQ(qvGlobalListSize(52, 20), static_cast<int>(Texture::tex_list.size()));
  EXPECT_EQ(qvGlobalListSize(52, 2), static_cast<int>(Texture::tex_list_loaded.size()));
  // Pairs that name no collection, and the collections this build does not hold.
  for (auto [c, l] : std::vector<std::pair<int, int>>{
           {5, 1}, {12, 2}, {6, 2}, {25, 4}, {52, 3}, {46, 2}, {1, 2}, {51, 1}})
    EXPECT_EQ(qvGlobalListSize(c, l), 0) << c << "/" << l;
  t->FreeTexture();
}

// Walks a collection from cursor 0 the way a mirroring pass does.
template <class T, class F>
std::vector<T*> Mirror(F item, int class_no, int list_no) {
  std::vector<T*> out;
  const int n = qvGlobalListSize(class_no, list_no);
  std::int32_t cursor = 0;
  for (int i = 0; i < n; ++i) out.push_back(item(class_no, list_no, &cursor));
  EXPECT_EQ(cursor, n);
  return out;
}

TEST_F(BindingTest, MirroringEveryCollectionGivesItsElementsInOrder) {
  Pivot* p = Pivot::CreatePivot();
  Camera* c1 = Camera::CreateCamera();
  Camera* c2 = Camera::CreateCamera(p);
  Light* l1 = Light::CreateLight(1);
  Light* l2 = Light::CreateLight(2);
  Brush* b1 = Brush::CreateBrush(1, 2, 3);
  Brush* b2 = Brush::CreateBrush(4, 5, 6);
  p->EntityPickMode(1);
  c2->EntityPickMode(1);

  EXPECT_EQ(Mirror<Entity>(qvGlobalEntityListItem, 12, 1),
            (std::vector<Entity*>{p, c1, c2, l1, l2}));
  EXPECT_EQ(Mirror<Entity>(qvGlobalEntityListItem, 35, 1), (std::vector<Entity*>{p, c2}));
  EXPECT_EQ(Mirror<Camera>(qvGlobalCameraListItem, 6, 1), (std::vector<Camera*>{c1, c2}));
  EXPECT_EQ(Mirror<Light>(qvGlobalLightArrayItem, 25, 5), (std::vector<Light*>{l1, l2}));
  EXPECT_EQ(Mirror<Brush>(qvGlobalBrushListItem, 5, 12), (std::vector<Brush*>{b1, b2}));

  Mesh* caster = Mesh::CreateCube();
  ShadowObject* s1 = ShadowObject::CreateShadow(caster, 0);
  ShadowObject* s2 = ShadowObject::CreateShadow(caster, 1);
  EXPECT_EQ(Mirror<ShadowObject>(qvGlobalShadowListItem, 46, 1),
            (std::vector<ShadowObject*>{s1, s2}));
  s1->FreeShadow();
  s2->FreeShadow();
  EXPECT_EQ(qvGlobalListSize(46, 1), 0);

  Texture* t1 = Texture::NewTexture();
  Texture* t2 = Texture::NewTexture();
  qvGlobalTextureListAdd(20, t1);
  qvGlobalTextureListAdd(20, t2);
  qvGlobalTextureListAdd(2, t2);
  EXPECT_EQ(Mirror<Texture>(qvGlobalTextureListItem, 52, 20), (std::vector<Texture*>{t1, t2}));
  EXPECT_EQ(Mirror<Texture>(qvGlobalTextureListItem, 52, 2), (std::vector<Texture*>{t2}));
  delete t1;  // takes itself out of both lists
  delete t2;
  EXPECT_EQ(qvGlobalListSize(52, 20), 0);
}

// The cursor rules, checked on one collection of each storage kind.
TEST_F(BindingTest, CursorRulesHoldForEveryKindOfCollection) {
  struct Case {
    const char* what;
    int class_no, list_no;
    void* (*item)(int, int, std::int32_t*);
  };
  const Case cases[] = {
      {"entity list", 12, 1,
       [](int c, int l, std::int32_t* k) -> void* { return qvGlobalEntityListItem(c, l, k); }},
      {"camera list", 6, 1,
       [](int c, int l, std::int32_t* k) -> void* { return qvGlobalCameraListItem(c, l, k); }},
      {"light array", 25, 5,
       [](int c, int l, std::int32_t* k) -> void* { return qvGlobalLightArrayItem(c, l, k); }},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Global::ClearWorld(1, 1, 1);
    // Empty: null, and the cursor still moves on.
    std::int32_t cursor = 0;
    EXPECT_EQ(cs.item(cs.class_no, cs.list_no, &cursor), nullptr);
    EXPECT_EQ(cursor, 1);

    Camera* c1 = Camera::CreateCamera();
    Light* l1 = Light::CreateLight(1);
    Camera* c2 = Camera::CreateCamera();
    Light* l2 = Light::CreateLight(1);
    Camera* c3 = Camera::CreateCamera();
    Light* l3 = Light::CreateLight(1);
    std::vector<void*> all;
    if (cs.class_no == 12) all = {c1, l1, c2, l2, c3, l3};
    if (cs.class_no == 6) all = {c1, c2, c3};
    if (cs.class_no == 25) all = {l1, l2, l3};
    const int n = static_cast<int>(all.size());
    ASSERT_EQ(qvGlobalListSize(cs.class_no, cs.list_no), n);

    const struct {
      std::int32_t start;
      void* want;
    } steps[] = {
        {0, all.front()},  {1, all[1]},        {n - 1, all.back()}, {n, all.back()},
        {n + 7, all.back()}, {-1, all.back()}, {-500, all.back()},  {INT32_MIN, all.back()},
    };
    for (const auto& st : steps) {
      cursor = st.start;
      EXPECT_EQ(cs.item(cs.class_no, cs.list_no, &cursor), st.want) << "cursor " << st.start;
      EXPECT_EQ(cursor, static_cast<std::int32_t>(static_cast<std::uint32_t>(st.start) + 1u));
    }
    // The largest cursor wraps round instead of overflowing.
    cursor = INT32_MAX;
    EXPECT_EQ(cs.item(cs.class_no, cs.list_no, &cursor), all.back());
    EXPECT_EQ(cursor, INT32_MIN);

    // A pair the function does not serve: null, and the cursor stays.
    cursor = 2;
    EXPECT_EQ(cs.item(cs.class_no + 1, cs.list_no, &cursor), nullptr);
    EXPECT_EQ(cs.item(cs.class_no, cs.list_no + 1, &cursor), nullptr);
    EXPECT_EQ(cursor, 2);
  }
}

TEST_F(BindingTest, CollectionPairsNotServedLeaveTheCursorAlone) {
  std::int32_t cursor = 3;
  EXPECT_EQ(qvGlobalShadowListItem(46, 2, &cursor), nullptr);
  EXPECT_EQ(cursor, 3);
}

// The batch table is served by batch id, its empty entries included.
TEST_F(BindingTest, BatchTableIsServedByBatchId) {
  BatchSprite::batch_list.clear();
  BatchSprite::current_batch = 0;
  EXPECT_EQ(qvGlobalListSize(59, 9), 0);
  std::int32_t cursor = 0;
  EXPECT_EQ(qvGlobalBatchSpriteArrayItem(59, 9, &cursor), nullptr);
  EXPECT_EQ(cursor, 1);

  BatchSpriteMesh* second = BatchSprite::CreateBatchMesh(2);
  EXPECT_EQ(*qvGlobalIntPtr(59, 10), 2);
  const std::vector<BatchSpriteMesh*> table =
      Mirror<BatchSpriteMesh>(qvGlobalBatchSpriteArrayItem, 59, 9);
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(table[1], BatchSprite::batch_list[1]);
  EXPECT_EQ(table[2], second);
  EXPECT_EQ(table[5], nullptr);
  cursor = 2;
  EXPECT_EQ(qvGlobalBatchSpriteArrayItem(58, 9, &cursor), nullptr);
  EXPECT_EQ(cursor, 2);

  Global::ClearWorld(1, 0, 0);
  BatchSprite::batch_list.clear();
  BatchSprite::current_batch = 0;
}

TEST_F(BindingTest, NewestElementIsFetchedWithTheCursorLeftAtTheEnd) {
  Pivot::CreatePivot();
  Pivot::CreatePivot();
  std::vector<Entity*> mirror = Mirror<Entity>(qvGlobalEntityListItem, 12, 1);
  std::int32_t cursor = static_cast<std::int32_t>(mirror.size());
  // The engine appends one entity; one item call at the old cursor finds it.
  Pivot* added = Pivot::CreatePivot();
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), added);
  EXPECT_EQ(cursor, 3);
}

TEST_F(BindingTest, WalkStaysCorrectWhenTheListChangesBetweenCalls) {
  std::vector<Pivot*> p;
  for (int i = 0; i < 6; ++i) p.push_back(Pivot::CreatePivot());
  std::int32_t cursor = 0;
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[0]);
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[1]);
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[2]);
  // Freeing the element last handed out, and one before it, moves the rest forward.
  p[2]->FreeEntity();
  p[0]->FreeEntity();
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[5]);  // position 3 of 4: past the end
  cursor = 1;
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[3]);
  // A remove and an add leave the size as it was but still change the answer.
  cursor = 2;
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[4]);
  qvGlobalEntityListRemove(1, p[1]);
  qvGlobalEntityListAdd(1, p[1]);
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), p[1]);
  // Walking back and jumping ahead give the elements at those positions.
  const std::vector<Entity*> order = {p[3], p[4], p[5], p[1]};
  for (std::int32_t k : {3, 0, 2, 1, 3, 0}) {
    cursor = k;
    EXPECT_EQ(qvGlobalEntityListItem(12, 1, &cursor), order[static_cast<std::size_t>(k)]);
  }
}

TEST_F(BindingTest, CameraAndTextureWalksFollowReorderingAndReplacement) {
  Camera* c1 = Camera::CreateCamera();
  Camera* c2 = Camera::CreateCamera();
  Camera* c3 = Camera::CreateCamera();
  std::int32_t cursor = 0;
  EXPECT_EQ(qvGlobalCameraListItem(6, 1, &cursor), c1);
  EXPECT_EQ(qvGlobalCameraListItem(6, 1, &cursor), c2);
  // The world render sorts the cameras by order, greatest first.
  c3->order = 5;
  c1->order = -5;
  Global::SortCameras();
  EXPECT_EQ(qvGlobalCameraListItem(6, 1, &cursor), c1);  // position 2 is now c1
  cursor = 1;
  EXPECT_EQ(qvGlobalCameraListItem(6, 1, &cursor), c2);
  cursor = 0;
  EXPECT_EQ(qvGlobalCameraListItem(6, 1, &cursor), c3);

  Texture* t[4];
  for (Texture*& x : t) {
    x = Texture::NewTexture();
    qvGlobalTextureListAdd(20, x);
  }
  cursor = 0;
  EXPECT_EQ(qvGlobalTextureListItem(52, 20, &cursor), t[0]);
  EXPECT_EQ(qvGlobalTextureListItem(52, 20, &cursor), t[1]);
  // One out, one in: the same size, a different element at position 2.
  delete t[2];
  Texture* fresh = Texture::NewTexture();
  qvGlobalTextureListAdd(20, fresh);
  EXPECT_EQ(qvGlobalTextureListItem(52, 20, &cursor), t[3]);
  EXPECT_EQ(qvGlobalTextureListItem(52, 20, &cursor), fresh);
  delete t[0];
  delete t[1];
  delete t[3];
  delete fresh;
}

TEST_F(BindingTest, InterleavedWalksOfSeveralListsStayApart) {
  Pivot* a = Pivot::CreatePivot();
  Pivot* b = Pivot::CreatePivot();
  a->EntityPickMode(1);
  b->EntityPickMode(1);
  Pivot* c = Pivot::CreatePivot(a);
  std::int32_t all = 0, picks = 0, children = 0;
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &all), a);
  EXPECT_EQ(qvGlobalEntityListItem(35, 1, &picks), a);
  EXPECT_EQ(qvEntityListItem(a, 2, &children), c);
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &all), b);
  EXPECT_EQ(qvGlobalEntityListItem(35, 1, &picks), b);
  EXPECT_EQ(qvGlobalEntityListItem(12, 1, &all), c);
}

TEST_F(BindingTest, AddAndRemoveOnTheEntityCameraAndTextureLists) {
  Pivot* p = Pivot::CreatePivot();
  // The animate list takes duplicates; one remove takes every occurrence out.
  const int before = qvGlobalListSize(12, 26);
  qvGlobalEntityListAdd(26, p);
  qvGlobalEntityListAdd(26, p);
  EXPECT_EQ(qvGlobalListSize(12, 26), before + 2);
  qvGlobalEntityListRemove(26, p);
  EXPECT_EQ(qvGlobalListSize(12, 26), before);
  // Unknown list numbers change nothing.
  qvGlobalEntityListAdd(2, p);
  qvGlobalEntityListAdd(35, p);
  EXPECT_EQ(qvGlobalListSize(12, 1), 1);
  EXPECT_EQ(qvGlobalListSize(35, 1), 0);

  Camera* cam = Camera::CreateCamera();
  qvGlobalCameraListAdd(1, cam);
  qvGlobalCameraListAdd(2, cam);
  EXPECT_EQ(qvGlobalListSize(6, 1), 2);
  qvGlobalCameraListRemove(1, cam);
  EXPECT_EQ(qvGlobalListSize(6, 1), 0);
  qvGlobalCameraListAdd(1, cam);  // freeing the camera takes it out again

  Texture* t = Texture::NewTexture();
  qvGlobalTextureListAdd(2, t);
  qvGlobalTextureListAdd(2, t);
  qvGlobalTextureListAdd(7, t);
  EXPECT_EQ(qvGlobalListSize(52, 2), 2);
  EXPECT_EQ(qvGlobalListSize(52, 20), 0);
  qvGlobalTextureListRemove(2, t);
  EXPECT_EQ(qvGlobalListSize(52, 2), 0);
  delete t;
}

TEST_F(BindingTest, TextureListAddressesAreFixedAndFeedTheListSearch) {
  Texture* probe = Texture::NewTexture();
  void* loaded = qvGlobalTextureListPtr(nullptr, 2);
  void* handles = qvGlobalTextureListPtr(probe, 20);
  EXPECT_EQ(loaded, static_cast<void*>(&Texture::tex_list_loaded));
  EXPECT_EQ(handles, static_cast<void*>(&Texture::tex_list));
  EXPECT_EQ(qvGlobalTextureListPtr(probe, 2), loaded);
  EXPECT_EQ(qvGlobalTextureListPtr(probe, 3), nullptr);

  // The search finds a listed texture with the same file, flags and mode.
  Texture* cached = Texture::NewTexture();
  cached->file = "stone.png";
  cached->flags = 9;
  qvGlobalTextureListAdd(2, cached);
  probe->file = "stone.png";
  probe->flags = 9;
  EXPECT_EQ(qvTexInList(probe, loaded), cached);
  probe->flags = 1;
  EXPECT_EQ(qvTexInList(probe, loaded), nullptr);
  delete cached;
  delete probe;
}

}  // namespace

// The change counts: kept by appends at the tail, moved by every other change
// of each counted collection, and distinct between collections.
TEST_F(BindingTest, ChangeCountsMoveWithEveryChangeButAnAppendAtTheTail) {
  Pivot* root_child = Pivot::CreatePivot();
  Pivot* kid = Pivot::CreatePivot(root_child);
  Camera::CreateCamera();
  Brush* brush = Brush::CreateBrush(1, 2, 3);
  root_child->EntityPickMode(1);
  Texture* t = Texture::NewTexture();
  qvGlobalTextureListAdd(20, t);

  struct Counted {
    const char* what;
    std::uint64_t (*changes)(Pivot* owner);
    void (*append)(Pivot* owner);  // one element at the tail
    void (*reshape)(Pivot* owner);  // anything else
  };
  static Brush* s_brush;
  static Texture* s_tex;
  static Pivot* s_kid;
  static Mesh* s_caster;
  static ShadowObject* s_first_shadow;
  static ShadowObject* s_second_shadow;
  s_caster = qvCreateCube(nullptr);
  s_first_shadow = qvCreateShadow(s_caster, 0);
  s_brush = brush;
  s_tex = t;
  s_kid = kid;
  const Counted cases[] = {
      {"entities", [](Pivot*) { return qvGlobalListChanges(12, 1); },
       [](Pivot*) { Pivot::CreatePivot(); }, [](Pivot*) { Entity::entity_list.Remove(s_kid); }},
      {"animated", [](Pivot*) { return qvGlobalListChanges(12, 26); },
       [](Pivot* p) { qvGlobalEntityListAdd(26, p); },
       [](Pivot* p) { qvGlobalEntityListRemove(26, p); }},
      {"pickable", [](Pivot*) { return qvGlobalListChanges(35, 1); },
       [](Pivot*) { s_kid->EntityPickMode(1); }, [](Pivot* p) { p->EntityPickMode(0); }},
      {"children", [](Pivot* p) { return qvEntityListChanges(p, 2); },
       [](Pivot* p) { Pivot::CreatePivot(p); }, [](Pivot* p) { qvEntityListRemove(p, 2, s_kid); }},
      {"cameras", [](Pivot*) { return qvGlobalListChanges(6, 1); },
       [](Pivot*) { Camera::CreateCamera(); }, [](Pivot*) { Global::SortCameras(); }},
      {"brushes", [](Pivot*) { return qvGlobalListChanges(5, 12); },
       [](Pivot*) { Brush::CreateBrush(0, 0, 0); }, [](Pivot*) { s_brush->FreeBrush(); }},
      {"textures", [](Pivot*) { return qvGlobalListChanges(52, 20); },
       [](Pivot*) { qvGlobalTextureListAdd(20, s_tex); },
       [](Pivot*) { qvGlobalTextureListRemove(20, s_tex); }},
      {"shadows", [](Pivot*) { return qvGlobalListChanges(46, 1); },
       [](Pivot*) { s_second_shadow = qvCreateShadow(s_caster, 0); },
       [](Pivot*) { qvFreeShadow(s_first_shadow); }},
  };
  std::vector<std::uint64_t> seen;
  for (const Counted& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t before = c.changes(root_child);
    EXPECT_NE(before, 0u);
    c.append(root_child);
    EXPECT_EQ(c.changes(root_child), before);
    c.reshape(root_child);
    EXPECT_NE(c.changes(root_child), before);
    seen.push_back(c.changes(root_child));
  }
  for (std::size_t i = 0; i < seen.size(); ++i)
    for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]);

  // Taking out what is not there changes nothing.
  const std::uint64_t anim = qvGlobalListChanges(12, 26);
  qvGlobalEntityListRemove(26, kid);
  EXPECT_EQ(qvGlobalListChanges(12, 26), anim);
  // A child list made later at the same address never repeats a count.
  Pivot* gone = Pivot::CreatePivot();
  const std::uint64_t old_count = qvEntityListChanges(gone, 2);
  gone->FreeEntity();
  Pivot* again = Pivot::CreatePivot();
  EXPECT_NE(qvEntityListChanges(again, 2), old_count);
  // Collections without a count, and pairs not served, answer 0.
  EXPECT_EQ(qvEntityListChanges(again, 3), 0u);
  for (auto [cl, l] : std::vector<std::pair<int, int>>{{25, 5}, {12, 2}, {51, 2}})
    EXPECT_EQ(qvGlobalListChanges(cl, l), 0u) << cl << "/" << l;
  kid->FreeEntity();  // taken out of every list above, so the world clear would miss it
  qvFreeShadow(s_second_shadow);
  delete t;
}
