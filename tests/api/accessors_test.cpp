// Members of one object by member number: each accessor family against the
// members it must reach (and null for every other number), writes that the
// engine sees, per-object lists, growable arrays, and strings in and out.
#include "engine/api/binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/matrix.h"
#include "engine/core/pivot.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"

namespace {

class AccessorsTest : public ::testing::Test {
 protected:
  void SetUp() override { Global::ClearWorld(1, 1, 1); }
  void TearDown() override { Global::ClearWorld(1, 1, 1); }
};

// Checks one accessor family over the member numbers -1 to 100: the numbers
// in `served` answer their member's address, every other number null.
template <class Obj, class T, class F>
void ExpectFamily(const char* family, Obj* obj, F accessor,
                  std::vector<std::pair<int, T*>> served) {
  SCOPED_TRACE(family);
  for (int m = -1; m <= 100; ++m) {
    T* want = nullptr;
    for (const auto& [no, addr] : served)
      if (no == m) want = addr;
    EXPECT_EQ(accessor(obj, m), want) << "member " << m;
  }
}

TEST_F(AccessorsTest, EntityMembersByNumber) {
  Pivot* parent = Pivot::CreatePivot();
  Pivot* e = Pivot::CreatePivot(parent);
  ExpectFamily<Entity, std::int32_t>(
      "int", e, qvEntityIntPtr,
      {{20, &e->order},         {22, &e->hide},         {27, &e->anim},
       {28, &e->anim_render},   {29, &e->anim_mode},    {32, &e->anim_seq},
       {33, &e->anim_trans},    {34, &e->anim_dir},     {35, e->anim_seqs_first.data()},
       {36, e->anim_seqs_last.data()}, {37, &e->no_seqs}, {38, &e->anim_update},
       {39, &e->anim_list},     {40, &e->collision_type}, {49, &e->no_collisions},
       {60, &e->spare_flag},    {62, &e->coll_moving},  {69, &e->pick_mode},
       {70, &e->obscurer}});
  ExpectFamily<Entity, float>(
      "float", e, qvEntityFloatPtr,
      {{6, &e->px},       {7, &e->py},       {8, &e->pz},       {9, &e->sx},
       {10, &e->sy},      {11, &e->sz},      {12, &e->rx},      {13, &e->ry},
       {14, &e->rz},      {15, &e->qw},      {16, &e->qx},      {17, &e->qy},
       {18, &e->qz},      {21, &e->alpha_order}, {23, &e->cull_radius}, {30, &e->anim_time},
       {31, &e->anim_speed}, {41, &e->radius_x}, {42, &e->radius_y}, {43, &e->box_x},
       {44, &e->box_y},   {45, &e->box_z},   {46, &e->box_w},   {47, &e->box_h},
       {48, &e->box_d},   {51, &e->old_x},   {52, &e->old_y},   {53, &e->old_z},
       {54, &e->spare_x}, {55, &e->spare_y}, {56, &e->spare_z}, {57, &e->final_x},
       {58, &e->final_y}, {59, &e->final_z}, {63, &e->spare_1}, {64, &e->spare_2},
       {65, &e->spare_3}, {66, &e->spare_4}, {67, &e->spare_5}, {68, &e->spare_6}});
  ExpectFamily<Entity, Matrix>("matrix", e, qvEntityMatrixObj,
                               {{4, &e->mat}, {5, &e->rotmat}, {61, &e->old_mat}});
  ExpectFamily<Entity, Brush>("brush", e, qvEntityBrushObj, {{19, &e->brush}});
  ExpectFamily<Entity, Entity>("parent", e, qvEntityParentObj, {{3, parent}});
}

TEST_F(AccessorsTest, WritingAnEntityPositionLeavesItsWorldMatrixAlone) {
  Pivot* e = Pivot::CreatePivot();
  *qvEntityFloatPtr(e, 6) = 5.0f;
  EXPECT_FLOAT_EQ(e->EntityX(0), 5.0f);
  EXPECT_FLOAT_EQ(qvEntityMatrixObj(e, 4)->grid[3][0], 0.0f);
  // Writing the order through its address is what the renderer reads.
  *qvEntityIntPtr(e, 20) = -3;
  EXPECT_EQ(e->order, -3);
  // The embedded brush is the entity's own: a colour set on the entity shows there.
  e->EntityColor(255.0f, 0.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(*qvBrushFloatPtr(qvEntityBrushObj(e, 19), 4), 0.0f);
}

TEST_F(AccessorsTest, CameraLightBrushMembersByNumber) {
  Camera* c = Camera::CreateCamera();
  ExpectFamily<Camera, std::uint8_t>("camera byte", c, qvCameraBytePtr,
                                     {{10, &c->cls_color}, {11, &c->cls_zbuffer}});
  ExpectFamily<Camera, std::int32_t>(
      "camera int", c, qvCameraIntPtr,
      {{3, &c->vx}, {4, &c->vy}, {5, &c->vwidth}, {6, &c->vheight}, {15, &c->proj_mode},
       {16, &c->fog_mode}, {22, &c->project_enabled}, {25, &c->Viewport[0]}});
  ExpectFamily<Camera, float>(
      "camera float", c, qvCameraFloatPtr,
      {{7, &c->cls_r}, {8, &c->cls_g}, {9, &c->cls_b}, {12, &c->range_near},
       {13, &c->range_far}, {14, &c->zoom}, {17, &c->fog_r}, {18, &c->fog_g}, {19, &c->fog_b},
       {20, &c->fog_range_near}, {21, &c->fog_range_far}, {23, &c->mod_mat[0]},
       {24, &c->proj_mat[0]}, {29, &c->frustum[0][0]}});

  Light* l = Light::CreateLight(2);
  ExpectFamily<Light, std::uint8_t>("light byte", l, qvLightBytePtr,
                                    {{6, &l->cast_shadow}, {7, &l->light_type}});
  ExpectFamily<Light, float>("light float", l, qvLightFloatPtr,
                             {{8, &l->Range}, {9, &l->red}, {10, &l->green}, {11, &l->blue},
                              {12, &l->inner_ang}, {13, &l->outer_ang}});
  EXPECT_EQ(*qvLightBytePtr(l, 7), 2);

  Brush* b = Brush::CreateBrush(255, 255, 255);
  ExpectFamily<Brush, std::int32_t>("brush int", b, qvBrushIntPtr,
                                    {{1, &b->no_texs}, {8, &b->blend}, {9, &b->fx}});
  ExpectFamily<Brush, std::int32_t>("brush int array", b, qvBrushIntArrayPtr,
                                    {{10, &b->cache_frame[0]}});
  ExpectFamily<Brush, float>("brush float", b, qvBrushFloatPtr,
                             {{3, &b->red}, {4, &b->green}, {5, &b->blue}, {6, &b->alpha},
                              {7, &b->shine}});
}

TEST_F(AccessorsTest, BrushWritesAndTextureSlotsAreWhatTheEngineCompares) {
  Brush* a = Brush::CreateBrush(255, 255, 255);
  Brush* b = Brush::CreateBrush(255, 255, 255);
  ASSERT_NE(Brush::CompareBrushes(a, b), 0);  // equal brushes
  *qvBrushFloatPtr(b, 6) = 0.5f;
  EXPECT_EQ(Brush::CompareBrushes(a, b), 0);
  *qvBrushFloatPtr(b, 6) = 1.0f;
  *qvBrushIntPtr(b, 9) = 16;
  EXPECT_EQ(Brush::CompareBrushes(a, b), 0);

  Texture* t = Texture::CreateTexture(8, 8, 1, 1);
  a->BrushTexture(t, 0, 3);
  for (int i = -1; i <= 8; ++i)
    EXPECT_EQ(qvBrushTextureObj(a, 11, i), i == 3 ? t : nullptr) << "slot " << i;
  EXPECT_EQ(qvBrushTextureObj(a, 10, 3), nullptr);
  t->FreeTexture();
  EXPECT_EQ(qvBrushTextureObj(a, 11, 3), nullptr);  // a freed texture leaves the slot
}

TEST_F(AccessorsTest, MeshSurfaceSpriteMembersByNumber) {
  Mesh* m = Mesh::CreateMesh();
  ExpectFamily<Mesh, std::int32_t>("mesh int", m, qvMeshIntPtr,
                                   {{1, &m->no_surfs}, {7, &m->reset_col_tree},
                                    {8, &m->reset_bounds}, {15, &m->shared_surf},
                                    {16, &m->shared_anim_surf}});
  ExpectFamily<Mesh, float>("mesh float", m, qvMeshFloatPtr,
                            {{9, &m->min_x}, {10, &m->min_y}, {11, &m->min_z}, {12, &m->max_x},
                             {13, &m->max_y}, {14, &m->max_z}});
  ExpectFamily<Mesh, Matrix>("mesh matrix", m, qvMeshMatrixObj, {{5, &m->mat_sp}});

  Surface* s = m->CreateSurface();
  s->AddVertex(1, 2, 3);
  s->AddVertex(4, 5, 6);
  s->AddVertex(7, 8, 9);
  s->AddTriangle(0, 1, 2);
  for (auto* v : {&s->vert_bone1_no, &s->vert_bone2_no, &s->vert_bone3_no, &s->vert_bone4_no})
    v->resize(3, 0);
  for (auto* v : {&s->vert_weight1, &s->vert_weight2, &s->vert_weight3, &s->vert_weight4})
    v->resize(3, 0.0f);
  ExpectFamily<Surface, std::uint16_t>("surface short", s, qvSurfaceShortPtr,
                                       {{8, s->tris.data()}});
  ExpectFamily<Surface, std::int32_t>(
      "surface int", s, qvSurfaceIntPtr,
      {{1, &s->no_verts}, {2, &s->no_tris}, {9, s->vert_bone1_no.data()},
       {10, s->vert_bone2_no.data()}, {11, s->vert_bone3_no.data()},
       {12, s->vert_bone4_no.data()}, {20, &s->vert_array_size}, {21, &s->tri_array_size},
       {22, &s->vmin}, {23, &s->vmax}, {24, &s->vbo_enabled}, {25, &s->reset_vbo},
       {26, &s->alpha_enable}});
  ExpectFamily<Surface, std::int32_t>("surface int array", s, qvSurfaceIntArrayPtr,
                                      {{19, &s->vbo_id[0]}});
  ExpectFamily<Surface, float>(
      "surface float", s, qvSurfaceFloatPtr,
      {{3, s->vert_coords.data()}, {4, s->vert_norm.data()}, {5, s->vert_tex_coords0.data()},
       {6, s->vert_tex_coords1.data()}, {7, s->vert_col.data()}, {13, s->vert_weight1.data()},
       {14, s->vert_weight2.data()}, {15, s->vert_weight3.data()}, {16, s->vert_weight4.data()}});
  ExpectFamily<Surface, Brush>("surface brush", s, qvSurfaceBrushObj, {{17, s->brush}});
  EXPECT_EQ(qvSurfaceShaderObj(s, 18), s->ShaderMat);
  EXPECT_EQ(qvSurfaceShaderObj(s, 17), nullptr);
  // The arrays hold the stored form: z negated.
  EXPECT_FLOAT_EQ(qvSurfaceFloatPtr(s, 3)[2], -3.0f);
  // A write through the vertex array is what the surface answers.
  qvSurfaceFloatPtr(s, 3)[3] = 40.0f;
  EXPECT_FLOAT_EQ(s->VertexX(1), 40.0f);

  Sprite* sp = Sprite::CreateSprite();
  ExpectFamily<Sprite, float>("sprite float", sp, qvSpriteFloatPtr,
                              {{1, &sp->angle}, {2, &sp->scale_x}, {3, &sp->scale_y},
                               {4, &sp->handle_x}, {5, &sp->handle_y}});
  ExpectFamily<Sprite, std::int32_t>("sprite int", sp, qvSpriteIntPtr,
                                     {{6, &sp->view_mode}, {7, &sp->render_mode}});
}

TEST_F(AccessorsTest, TextureBoneKeyAndValueMembersByNumber) {
  Texture* t = Texture::CreateTexture(16, 8, 1, 1);
  ExpectFamily<Texture, std::int32_t>(
      "texture int", t, qvTextureIntPtr,
      {{5, &t->flags}, {6, &t->blend}, {7, &t->coords}, {14, &t->width}, {15, &t->height},
       {16, &t->no_frames}, {18, &t->cube_face}, {19, &t->cube_mode}, {21, &t->format}});
  ExpectFamily<Texture, float>("texture float", t, qvTextureFloatPtr,
                               {{8, &t->u_scale}, {9, &t->v_scale}, {10, &t->u_pos},
                                {11, &t->v_pos}, {12, &t->angle}});
  ExpectFamily<Texture, std::uint32_t>("texture names", t, qvTextureGLNamePtr,
                                       {{1, &t->texture}});  // no frames or targets yet
  EXPECT_EQ(*qvTextureIntPtr(t, 14), 16);

  Bone* b = Mesh::NewBone();
  ExpectFamily<Bone, float>(
      "bone float", b, qvBoneFloatPtr,
      {{1, &b->n_px}, {2, &b->n_py}, {3, &b->n_pz}, {4, &b->n_sx}, {5, &b->n_sy},
       {6, &b->n_sz}, {7, &b->n_rx}, {8, &b->n_ry}, {9, &b->n_rz}, {10, &b->n_qw},
       {11, &b->n_qx}, {12, &b->n_qy}, {13, &b->n_qz}, {18, &b->kx}, {19, &b->ky},
       {20, &b->kz}, {21, &b->kqw}, {22, &b->kqx}, {23, &b->kqy}, {24, &b->kqz}});
  ExpectFamily<Bone, Matrix>("bone matrix", b, qvBoneMatrixObj,
                             {{15, &b->mat2}, {16, &b->inv_mat}, {17, &b->tform_mat}});
  EXPECT_EQ(qvBoneKeysObj(b, 14), nullptr);  // a bare bone has no table
  AnimationKeys* k = qvNewAnimationKeys(b);
  ExpectFamily<Bone, AnimationKeys>("bone keys", b, qvBoneKeysObj, {{14, k}});

  k->ResizeAll(2);
  ExpectFamily<AnimationKeys, std::int32_t>("keys int", k, qvAnimationKeysIntPtr,
                                            {{1, &k->frames}, {2, k->flags.data()}});
  ExpectFamily<AnimationKeys, float>(
      "keys float", k, qvAnimationKeysFloatPtr,
      {{3, k->px.data()}, {4, k->py.data()}, {5, k->pz.data()}, {6, k->sx.data()},
       {7, k->sy.data()}, {8, k->sz.data()}, {9, k->qw.data()}, {10, k->qx.data()},
       {11, k->qy.data()}, {12, k->qz.data()}});
  b->FreeEntity();
  t->FreeTexture();

  auto mat = std::unique_ptr<Matrix>(qvNewMatrix());
  auto vec = std::unique_ptr<Vector>(qvNewVector());
  auto quat = std::unique_ptr<Quaternion>(qvNewQuaternion());
  ExpectFamily<Matrix, float>("matrix", mat.get(), qvMatrixFloatPtr, {{1, &mat->grid[0][0]}});
  ExpectFamily<Vector, float>("vector", vec.get(), qvVectorFloatPtr,
                              {{1, &vec->x}, {2, &vec->y}, {3, &vec->z}});
  ExpectFamily<Quaternion, float>("quaternion", quat.get(), qvQuaternionFloatPtr,
                                  {{1, &quat->x}, {2, &quat->y}, {3, &quat->z}, {4, &quat->w}});
  // New value objects: the identity matrix, and zeros (not the identity rotation).
  const float* g = qvMatrixFloatPtr(mat.get(), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(*qvVectorFloatPtr(vec.get(), i), 0.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(*qvQuaternionFloatPtr(quat.get(), i), 0.0f);
}

TEST_F(AccessorsTest, ShadowMembersByNumber) {
  Mesh* caster = Mesh::CreateCube();
  ShadowObject* s = ShadowObject::CreateShadow(caster, 1);
  ExpectFamily<ShadowObject, std::uint8_t>(
      "shadow byte", s, qvShadowObjectBytePtr,
      {{6, &s->Render}, {7, &s->Static}, {8, &s->VCreated}});
  ExpectFamily<ShadowObject, std::int32_t>("shadow int", s, qvShadowObjectIntPtr,
                                           {{3, &s->cnt_tris}});
  ExpectFamily<ShadowObject, Mesh>("shadow mesh", s, qvShadowObjectMeshObj,
                                   {{2, caster}, {4, s->ShadowMesh}});
  ExpectFamily<ShadowObject, Surface>("shadow surface", s, qvShadowObjectSurfaceObj,
                                      {{5, s->ShadowVolume}});
  EXPECT_EQ(*qvShadowObjectBytePtr(s, 7), 1);
  EXPECT_EQ(*qvShadowObjectIntPtr(s, 3), 11);  // a cube's twelve triangles, the last numbered 11
  s->FreeShadow();
}

TEST_F(AccessorsTest, StringsInAndOut) {
  Pivot* e = Pivot::CreatePivot();
  Pivot* child = Pivot::CreatePivot(e);
  std::string text = "lamp post";
  qvEntitySetString(child, 24, text.c_str());
  text.assign("changed afterwards");  // the engine keeps its own copy
  EXPECT_STREQ(qvEntityString(child, 24), "lamp post");
  EXPECT_EQ(e->FindChild("lamp post"), child);
  EXPECT_STREQ(qvEntityString(child, 25), "Pivot");
  qvEntitySetString(child, 25, "Marker");
  EXPECT_EQ(child->EntityClass(), "Marker");
  // Unserved numbers leave the object alone and answer null.
  qvEntitySetString(child, 23, "ignored");
  EXPECT_STREQ(qvEntityString(child, 24), "lamp post");
  EXPECT_STREQ(qvEntityString(child, 25), "Marker");
  EXPECT_EQ(qvEntityString(child, 23), nullptr);
  // The empty text clears a name.
  qvEntitySetString(child, 24, "");
  EXPECT_STREQ(qvEntityString(child, 24), "");

  Brush* b = Brush::CreateBrush(0, 0, 0);
  qvBrushSetString(b, 2, "marble");
  EXPECT_EQ(b->name, "marble");
  EXPECT_STREQ(qvBrushString(b, 2), "marble");
  qvBrushSetString(b, 3, "ignored");
  EXPECT_EQ(b->name, "marble");
  EXPECT_EQ(qvBrushString(b, 1), nullptr);

  Texture* t = Texture::CreateTexture(4, 4, 1, 1);
  qvTextureSetString(t, 3, "wall.png");
  qvTextureSetString(t, 13, "/data/wall.png");
  qvTextureSetString(t, 4, "ignored");
  EXPECT_STREQ(qvTextureString(t, 3), "wall.png");
  EXPECT_STREQ(qvTextureString(t, 13), "/data/wall.png");
  EXPECT_EQ(t->file, "wall.png");
  EXPECT_EQ(qvTextureString(t, 4), nullptr);
  t->FreeTexture();
}

TEST_F(AccessorsTest, ChildListIsReadAddedToAndRemovedFrom) {
  Pivot* p = Pivot::CreatePivot();
  Pivot* a = Pivot::CreatePivot(p);
  Pivot* b = Pivot::CreatePivot(p);
  EXPECT_EQ(qvEntityListSize(p, 2), 2);
  EXPECT_EQ(qvEntityListSize(p, 3), 0);
  std::int32_t cursor = 0;
  EXPECT_EQ(qvEntityListItem(p, 2, &cursor), a);
  EXPECT_EQ(qvEntityListItem(p, 2, &cursor), b);
  EXPECT_EQ(qvEntityListItem(p, 2, &cursor), b);  // past the end: the last
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(qvEntityListItem(p, 1, &cursor), nullptr);
  EXPECT_EQ(cursor, 3);

  // Adding to the list neither sets the parent nor moves anything.
  Pivot* q = Pivot::CreatePivot();
  Pivot* other = Pivot::CreatePivot(q);
  other->PositionEntity(1.0f, 2.0f, 3.0f);
  qvEntityListAdd(p, 2, other);
  qvEntityListAdd(p, 2, other);
  EXPECT_EQ(qvEntityListSize(p, 2), 4);
  EXPECT_EQ(other->parent, q);
  EXPECT_EQ(qvEntityListSize(q, 2), 1);
  EXPECT_FLOAT_EQ(other->EntityX(1), 1.0f);
  qvEntityListRemove(p, 2, other);  // every occurrence
  EXPECT_EQ(qvEntityListSize(p, 2), 2);
  EXPECT_EQ(qvEntityListSize(q, 2), 1);

  // Freeing an entity that stands in a foreign child list takes it out of
  // that list too: walking the list afterwards meets only live entities.
  qvEntityListAdd(p, 2, other);
  qvEntityListAdd(a, 2, other);
  other->FreeEntity();
  EXPECT_EQ(qvEntityListSize(p, 2), 2);
  EXPECT_EQ(qvEntityListSize(a, 2), 0);
  EXPECT_EQ(qvEntityListSize(q, 2), 0);
  cursor = 0;
  EXPECT_EQ(qvEntityListItem(p, 2, &cursor), a);
  EXPECT_EQ(qvEntityListItem(p, 2, &cursor), b);

  // Freeing an entity whose child list holds another's child frees that one
  // with it, and its own parent's list lets go of it.
  Pivot* holder = Pivot::CreatePivot();
  Pivot* owner = Pivot::CreatePivot();
  Pivot* lent = Pivot::CreatePivot(owner);
  Pivot::CreatePivot(lent);
  qvEntityListAdd(holder, 2, lent);
  const int before = qvGlobalListSize(12, 1);
  holder->FreeEntity();
  EXPECT_EQ(qvGlobalListSize(12, 1), before - 3);
  EXPECT_EQ(qvEntityListSize(owner, 2), 0);

  // An own child taken out of its parent's list no longer points at the
  // parent, which can then go without it.
  Pivot* keeper = Pivot::CreatePivot();
  Pivot* dropped = Pivot::CreatePivot(keeper);
  qvEntityListRemove(keeper, 2, dropped);
  EXPECT_EQ(dropped->parent, nullptr);
  keeper->FreeEntity();
  dropped->EntityParent(b, 0);
  EXPECT_EQ(dropped->parent, b);

  // An entity lent to the root entity's child list leaves that list when freed.
  Entity* root = qvGlobalEntityObj(21, 15);
  const int top_level = qvEntityListSize(root, 2);
  qvEntityListAdd(root, 2, a);
  a->FreeEntity();
  EXPECT_EQ(qvEntityListSize(root, 2), top_level);
  cursor = 0;
  for (int i = 0; i < top_level; ++i) EXPECT_NE(qvEntityListItem(root, 2, &cursor), a);
}

// A child lent into another entity's child list leaves that list when it is
// freed, whatever became of the entity holding the list: whether that entity
// left the global list first or is being freed itself (ASan reads the lists
// walked afterwards).
TEST_F(AccessorsTest, LentChildLeavesEveryListWhateverTheOrder) {
  struct Case {
    const char* name;
    bool unlist_holder;  // the holder leaves the global list first
    int how;             // 0 free the owner, 1 free the holder, 2 clear the world
  };
  const Case cases[] = {
      {"owner freed, holder unlisted", true, 0},
      {"owner freed, holder listed", false, 0},
      {"holder freed", false, 1},
      {"holder freed while unlisted", true, 1},
      {"world cleared", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pivot* holder = Pivot::CreatePivot();
    Pivot* owner = Pivot::CreatePivot();
    Pivot* lent = Pivot::CreatePivot(owner);
    Pivot* kept = Pivot::CreatePivot(holder);
    qvEntityListAdd(holder, 2, lent);
    if (c.unlist_holder) Entity::entity_list.Remove(holder);

    if (c.how == 0) {
      owner->FreeEntity();
      // The holder's list names only its own child now; moving it walks it.
      EXPECT_EQ(qvEntityListSize(holder, 2), 1);
      holder->PositionEntity(1.0f, 2.0f, 3.0f);
      EXPECT_FLOAT_EQ(kept->EntityX(1), 1.0f);
      if (c.unlist_holder) Entity::entity_list.push_back(holder);
      holder->FreeEntity();
    } else if (c.how == 1) {
      holder->FreeEntity();  // frees what its list names, the lent child too
      EXPECT_EQ(qvEntityListSize(owner, 2), 0);
      owner->PositionEntity(1.0f, 0.0f, 0.0f);
      owner->FreeEntity();
    } else {
      Global::ClearWorld(1, 0, 0);
    }
    EXPECT_EQ(qvGlobalListSize(12, 1), 0);
    Global::ClearWorld(1, 0, 0);
  }
}

TEST_F(AccessorsTest, MeshSurfaceListsKeepTheirHoldsSound) {
  Mesh* owner = Mesh::CreateMesh();
  Surface* s = owner->CreateSurface();
  Mesh* other = Mesh::CreateMesh();
  qvMeshListAdd(other, 2, s);
  qvMeshListAdd(other, 3, s);
  qvMeshListAdd(other, 4, s);  // not a surface list
  EXPECT_EQ(qvMeshListSize(other, 2), 1);
  EXPECT_EQ(qvMeshListSize(other, 3), 1);
  EXPECT_EQ(other->no_surfs, 0);  // the count is the caller's to keep
  std::int32_t cursor = 0;
  EXPECT_EQ(qvMeshListItem(other, 3, &cursor), s);
  EXPECT_EQ(qvMeshListItem(other, 4, &cursor), nullptr);
  EXPECT_EQ(cursor, 1);

  // The owner goes first: the surface lives on in the other mesh's lists.
  owner->FreeEntity();
  s->AddVertex(0, 0, 0);
  EXPECT_EQ(s->CountVertices(), 1);
  // Taking it out of the lists leaves it to the caller, alive.
  qvMeshListRemove(other, 2, s);
  qvMeshListRemove(other, 3, s);
  EXPECT_EQ(qvMeshListSize(other, 2), 0);
  EXPECT_EQ(s->CountVertices(), 1);
  other->FreeEntity();
  delete s;  // the caller's to free now
}

TEST_F(AccessorsTest, BonesArrayAddRemoveSetResize) {
  Mesh* m = Mesh::CreateMesh();
  Bone* b1 = m->CreateBone(m);
  Bone* b2 = m->CreateBone(m);
  Bone* b3 = Mesh::NewBone();
  EXPECT_EQ(qvMeshArrayPtr(m, 4), static_cast<void*>(&m->bones));
  EXPECT_EQ(qvMeshArrayPtr(m, 3), nullptr);
  EXPECT_EQ(qvMeshListSize(m, 4), 2);

  qvMeshArrayAdd(m, 4, b3);
  qvMeshArrayAdd(m, 4, b1);
  qvMeshArrayAdd(m, 2, b1);  // not the bones array
  EXPECT_EQ(m->bones, (std::vector<Bone*>{b1, b2, b3, b1}));
  qvMeshArrayRemove(m, 4, b1);  // both occurrences, the rest in order
  EXPECT_EQ(m->bones, (std::vector<Bone*>{b2, b3}));

  std::int32_t cursor = -1;
  EXPECT_EQ(qvMeshArrayItem(m, 4, &cursor), b3);
  EXPECT_EQ(qvMeshArrayItem(m, 4, &cursor), b2);
  EXPECT_EQ(qvMeshArrayItem(m, 2, &cursor), nullptr);
  EXPECT_EQ(cursor, 1);

  EXPECT_EQ(qvMeshArrayResize(m, 4, 4), static_cast<void*>(&m->bones));
  EXPECT_EQ(m->bones, (std::vector<Bone*>{b2, b3, nullptr, nullptr}));
  qvMeshArraySet(m, 4, 3, b1);
  qvMeshArraySet(m, 4, 4, b1);   // past the end: ignored
  qvMeshArraySet(m, 4, -1, b1);  // negative: ignored
  EXPECT_EQ(m->bones, (std::vector<Bone*>{b2, b3, nullptr, b1}));
  EXPECT_EQ(qvMeshArrayResize(m, 4, -2), nullptr);
  EXPECT_EQ(m->bones.size(), 4u);
  qvMeshArrayResize(m, 4, 1);
  EXPECT_EQ(m->bones, (std::vector<Bone*>{b2}));
  b3->FreeEntity();
}

TEST_F(AccessorsTest, SurfaceArraysGrowAndAreFetchedAgain) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  qvSurfaceFloatArrayAdd(s, 3, 1.0f);
  qvSurfaceFloatArrayAdd(s, 3, 2.0f);
  qvSurfaceFloatArrayAdd(s, 3, 3.0f);
  qvSurfaceFloatArrayAdd(s, 8, 9.0f);  // the triangle array takes no floats
  qvSurfaceFloatArrayAdd(s, 9, 9.0f);  // nor does a bone-number array
  EXPECT_EQ(s->no_verts, 0);
  const float* first = qvSurfaceFloatPtr(s, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::vector<float>(first, first + 3), (std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(s->tris.empty());
  EXPECT_TRUE(s->vert_bone1_no.empty());

  // Growing moves the storage; the address fetched again reads every value.
  for (int i = 0; i < 5000; ++i) qvSurfaceFloatArrayAdd(s, 13, static_cast<float>(i));
  const float* weights = qvSurfaceFloatPtr(s, 13);
  for (int i = 0; i < 5000; i += 499) EXPECT_EQ(weights[i], static_cast<float>(i));

  // Resizing: new values 0, a shorter size keeps the head.
  qvSurfaceFloatArrayResize(s, 5, 2);
  float* uv = qvSurfaceFloatPtr(s, 5);
  uv[0] = 0.5f;
  uv[1] = 0.75f;
  uv = qvSurfaceFloatArrayResize(s, 5, 8);
  ASSERT_EQ(uv, qvSurfaceFloatPtr(s, 5));
  EXPECT_EQ(std::vector<float>(uv, uv + 8), (std::vector<float>{0.5f, 0.75f, 0, 0, 0, 0, 0, 0}));
  uv = qvSurfaceFloatArrayResize(s, 5, 1);
  EXPECT_EQ(uv[0], 0.5f);
  EXPECT_EQ(s->vert_tex_coords0.size(), 1u);
  // Unserved arrays and negative sizes change nothing.
  EXPECT_EQ(qvSurfaceFloatArrayResize(s, 8, 4), nullptr);
  EXPECT_EQ(qvSurfaceFloatArrayResize(s, 5, -1), nullptr);
  EXPECT_EQ(s->vert_tex_coords0.size(), 1u);

  std::int32_t* bones = qvSurfaceIntArrayResize(s, 11, 3);
  ASSERT_EQ(bones, qvSurfaceIntPtr(s, 11));
  EXPECT_EQ(std::vector<int>(bones, bones + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(qvSurfaceIntArrayResize(s, 13, 3), nullptr);
  EXPECT_EQ(qvSurfaceIntArrayResize(s, 8, 3), nullptr);
}

TEST_F(AccessorsTest, SurfaceArrayCopyAppendsAndSurvivesCopyingItself) {
  Mesh* m = Mesh::CreateMesh();
  Surface* a = m->CreateSurface();
  Surface* b = m->CreateSurface();
  for (int i = 0; i < 6; ++i) {
    qvSurfaceFloatArrayAdd(a, 3, static_cast<float>(i));
    qvSurfaceFloatArrayAdd(b, 3, static_cast<float>(10 + i));
  }
  float* coords = qvSurfaceFloatArrayCopy(a, 3, b);
  ASSERT_EQ(coords, qvSurfaceFloatPtr(a, 3));
  EXPECT_EQ(std::vector<float>(coords, coords + 12),
            (std::vector<float>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(b->vert_coords.size(), 6u);

  // Copying an array onto itself doubles it (its storage moves on the way).
  b->vert_coords.shrink_to_fit();
  coords = qvSurfaceFloatArrayCopy(b, 3, b);
  EXPECT_EQ(std::vector<float>(coords, coords + 12),
            (std::vector<float>{10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15}));
  // Only the vertex arrays 3 to 7 are copied.
  EXPECT_EQ(qvSurfaceFloatArrayCopy(a, 13, b), nullptr);
  EXPECT_EQ(qvSurfaceFloatArrayCopy(a, 8, b), nullptr);
}

TEST_F(AccessorsTest, TextureNameArraysAreReplacedWithZeroNames) {
  Texture* t = Texture::CreateTexture(4, 4, 1, 1);
  EXPECT_EQ(qvTextureGLNamePtr(t, 4), nullptr);
  EXPECT_EQ(qvTextureGLNamePtr(t, 17), nullptr);
  std::uint32_t* frames = qvTextureArrayResize(t, 4, 3);
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames, qvTextureGLNamePtr(t, 4));
  EXPECT_EQ(std::vector<std::uint32_t>(frames, frames + 3), (std::vector<std::uint32_t>{0, 0, 0}));
  frames[1] = 77;
  *qvTextureIntPtr(t, 16) = 3;      // the frame count is the caller's to keep
  EXPECT_EQ(t->FrameName(1), 77u);  // the engine draws frame 1 with the name written

  std::uint32_t* targets = qvTextureArrayResize(t, 17, 2);
  EXPECT_EQ(targets, qvTextureGLNamePtr(t, 17));
  EXPECT_EQ(t->framebuffer, (std::vector<unsigned int>{0, 0}));
  // A new array replaces the old: its names start at 0 again.
  frames = qvTextureArrayResize(t, 4, 2);
  EXPECT_EQ(std::vector<std::uint32_t>(frames, frames + 2), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(qvTextureArrayResize(t, 4, 0), nullptr);
  EXPECT_EQ(qvTextureGLNamePtr(t, 4), nullptr);
  EXPECT_EQ(qvTextureArrayResize(t, 5, 2), nullptr);
  t->FreeTexture();
}

TEST_F(AccessorsTest, KeyTablesAreMadeEmptyAndResizedByArray) {
  auto loose = std::unique_ptr<AnimationKeys>(qvNewAnimationKeys(nullptr));
  EXPECT_EQ(*qvAnimationKeysIntPtr(loose.get(), 1), 0);
  EXPECT_EQ(loose->Entries(), 0u);

  Mesh* m = Mesh::CreateMesh();
  Bone* bone = m->CreateBone(m);
  AnimationKeys* old = bone->keys;
  old->ResizeAll(1);
  old->px[0] = 4.0f;
  AnimationKeys* k = qvNewAnimationKeys(bone);
  EXPECT_EQ(bone->keys, k);
  EXPECT_EQ(old->px[0], 4.0f);  // a table replaced on a bone stays readable

  std::int32_t* flags = qvAnimationKeysIntArrayResize(k, 2, 4);
  ASSERT_EQ(flags, qvAnimationKeysIntPtr(k, 2));
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{0, 0, 0, 0}));
  for (int a = 3; a <= 12; ++a) {
    float* v = qvAnimationKeysFloatArrayResize(k, a, 4);
    ASSERT_EQ(v, qvAnimationKeysFloatPtr(k, a)) << a;
    v[3] = static_cast<float>(a);
  }
  EXPECT_EQ(k->Entries(), 4u);
  EXPECT_EQ(k->px[3], 3.0f);
  EXPECT_EQ(k->qz[3], 12.0f);
  EXPECT_EQ(qvAnimationKeysIntArrayResize(k, 1, 4), nullptr);
  EXPECT_EQ(qvAnimationKeysFloatArrayResize(k, 2, 4), nullptr);
  EXPECT_EQ(qvAnimationKeysFloatArrayResize(k, 13, 4), nullptr);
  EXPECT_EQ(qvAnimationKeysFloatArrayResize(k, 4, -4), nullptr);
  EXPECT_EQ(k->py.size(), 4u);

  // Lengths of the arrays as they stand, for readers by address.
  qvAnimationKeysFloatArrayResize(k, 7, 9);
  EXPECT_EQ(qvAnimationKeysArrayLength(k, 2), 4);
  EXPECT_EQ(qvAnimationKeysArrayLength(k, 7), 9);
  EXPECT_EQ(qvAnimationKeysArrayLength(loose.get(), 12), 0);
  for (int n : {-1, 0, 1, 13}) EXPECT_EQ(qvAnimationKeysArrayLength(k, n), 0) << n;
}

TEST_F(AccessorsTest, SurfaceArrayLengthsAndHoldsAreWhatTheEngineHas) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  for (int a = 3; a <= 16; ++a) EXPECT_EQ(qvSurfaceArrayLength(s, a), 0) << a;
  s->AddVertex(0, 0, 0);
  s->AddVertex(1, 0, 0);
  s->AddVertex(0, 1, 0);
  s->AddTriangle(0, 1, 2);
  const int verts = s->vert_array_size;
  EXPECT_EQ(qvSurfaceArrayLength(s, 3), verts * 3);
  EXPECT_EQ(qvSurfaceArrayLength(s, 5), verts * 2);
  EXPECT_EQ(qvSurfaceArrayLength(s, 7), verts * 4);
  EXPECT_EQ(qvSurfaceArrayLength(s, 8), static_cast<int>(s->tris.size()));
  qvSurfaceIntArrayResize(s, 11, 5);
  qvSurfaceFloatArrayResize(s, 16, 6);
  EXPECT_EQ(qvSurfaceArrayLength(s, 11), 5);
  EXPECT_EQ(qvSurfaceArrayLength(s, 16), 6);
  for (int n : {-1, 1, 2, 17, 19}) EXPECT_EQ(qvSurfaceArrayLength(s, n), 0) << n;
  // Cleared arrays keep their storage but hold nothing.
  s->ClearSurface(1, 1);
  EXPECT_EQ(qvSurfaceArrayLength(s, 3), 0);
  EXPECT_EQ(qvSurfaceArrayLength(s, 8), 0);

  // One hold per list entry, whichever mesh's list it is.
  EXPECT_EQ(qvSurfaceUseCount(s), 1);
  Mesh* other = Mesh::CreateMesh();
  qvMeshListAdd(other, 2, s);
  qvMeshListAdd(other, 3, s);
  EXPECT_EQ(qvSurfaceUseCount(s), 3);
  qvMeshListRemove(other, 3, s);
  EXPECT_EQ(qvSurfaceUseCount(s), 2);
  other->FreeEntity();
  EXPECT_EQ(qvSurfaceUseCount(s), 1);
  m->FreeEntity();
}

// The place calls against the accessors: over member numbers -1 to 120, a
// number with a place is answered by the class's address accessors exactly
// there, in objects of several kinds, and every number without one is
// answered (if at all) outside the object: no member that lies inside it is
// left to the slower accessor calls.
TEST_F(AccessorsTest, MemberPlacesAreWhereTheAccessorsPoint) {
  using Answer = std::function<const void*(int)>;
  // An accessor's answers for one object.
  const auto Of = [](auto* object, auto* accessor) -> Answer {
    return [object, accessor](int m) { return static_cast<const void*>(accessor(object, m)); };
  };
  struct Case {
    const char* name;
    const void* object;
    std::size_t size;
    std::int32_t (*place)(int);
    std::vector<Answer> accessors;
  };
  Mesh* mesh = Mesh::CreateCube();
  Camera* camera = Camera::CreateCamera();
  Light* light = Light::CreateLight(2);
  Sprite* sprite = Sprite::CreateSprite();
  Surface* surface = mesh->GetSurface(1);
  Brush* brush = Brush::CreateBrush(1, 0.5f, 0.25f);
  Bone* bone = Mesh::NewBone();
  const auto entity_case = [&Of](const char* name, Entity* e) {
    return Case{name, e, sizeof(Entity), qvEntityMemberPlace,
                {Of(e, qvEntityIntPtr), Of(e, qvEntityFloatPtr)}};
  };
  const std::vector<Case> cases = {
      entity_case("entity (mesh)", mesh),
      entity_case("entity (camera)", camera),
      entity_case("entity (sprite)", sprite),
      {"mesh", mesh, sizeof(Mesh), qvMeshMemberPlace,
       {Of(mesh, qvMeshIntPtr), Of(mesh, qvMeshFloatPtr)}},
      {"surface", surface, sizeof(Surface), qvSurfaceMemberPlace,
       {Of(surface, qvSurfaceIntPtr), Of(surface, qvSurfaceIntArrayPtr), Of(surface, qvSurfaceFloatPtr),
        Of(surface, qvSurfaceShortPtr)}},
      {"brush", brush, sizeof(Brush), qvBrushMemberPlace,
       {Of(brush, qvBrushIntPtr), Of(brush, qvBrushIntArrayPtr), Of(brush, qvBrushFloatPtr)}},
      {"bone", bone, sizeof(Bone), qvBoneMemberPlace,
       {Of(bone, qvBoneFloatPtr)}},
      {"sprite", sprite, sizeof(Sprite), qvSpriteMemberPlace,
       {Of(sprite, qvSpriteIntPtr), Of(sprite, qvSpriteFloatPtr)}},
      {"camera", camera, sizeof(Camera), qvCameraMemberPlace,
       {Of(camera, qvCameraBytePtr), Of(camera, qvCameraIntPtr), Of(camera, qvCameraFloatPtr)}},
      {"light", light, sizeof(Light), qvLightMemberPlace,
       {Of(light, qvLightBytePtr), Of(light, qvLightFloatPtr)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* first = static_cast<const char*>(c.object);
    int placed = 0;
    for (int m = -1; m <= 120; ++m) {
      const std::int32_t place = c.place(m);
      int answered = 0;
      for (const Answer& a : c.accessors) {
        const auto* got = static_cast<const char*>(a(m));
        if (got == nullptr) continue;
        ++answered;
        if (place >= 0)
          EXPECT_EQ(got, first + place) << "member " << m;
        else
          EXPECT_FALSE(got >= first && got < first + c.size) << "member " << m << " lies inside without a place";
      }
      if (place >= 0) {
        EXPECT_GT(answered, 0) << "member " << m << " has a place but no accessor serves it";
        ++placed;
      }
    }
    EXPECT_GT(placed, 0);
  }
  bone->FreeEntity();
  brush->FreeBrush();
  mesh->FreeEntity();
}

}  // namespace
