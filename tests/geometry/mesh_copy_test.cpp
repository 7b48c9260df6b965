// Mesh copies (deep copies, instances, repeats), collapsing, merged loading
// and bones.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/api/binding.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/pivot.h"
#include "engine/formats/model_readers.h"
#include "engine/geometry/animation_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

// Adds two globals to the base fixture's cleanup: the posing entry and the four model reader
// hooks. Tests overwrite these, and resetting them stops one test's choice from reaching the next.
class MeshCopyTest : public geotest::GeometryTest {
 protected:
  // Puts the globals back first, then lets the base teardown free the bare meshes, every listed
  // entity and every listed brush.
  void TearDown() override {
    // saved_pose_ is read when the fixture object is built, before the test body runs. So this
    // restores the engine's entry even after a test such as RepeatOfAnAnimatedMeshBakesEveryFrame
    // swaps in its own.
    AnimationEntries::animate_mesh = saved_pose_;
    // Every reader a test assigns is dropped here, so a later LoadMesh cannot reach a reader left
    // over from an earlier test.
    ModelReaders::b3d = ModelReaders::tds = ModelReaders::md2 = ModelReaders::x = nullptr;
    geotest::GeometryTest::TearDown();
  }

  // The posing entry as the engine sets it, put back after each test.
  const AnimationEntries::PoseFn saved_pose_ = AnimationEntries::animate_mesh;

  // A mesh with two surfaces (a triangle and a quad), painted red and blue.
  static Mesh* TwoSurfaceMesh(Entity* parent = nullptr) {
    // With the default nullptr parent the mesh is top level; ChildrenAreCopiedDeepOrAsInstances
    // passes a parent to build a child mesh the same way.
    Mesh* m = Mesh::CreateMesh(parent);
    Surface* a = m->CreateSurface();
    geotest::AddTris(a, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Each vertex of the triangle gets one distinct attribute so copies can be compared array by
    // array: a normal on vertex 0, a color with alpha 0.5 on vertex 1 and texture coordinates on
    // vertex 2.
    a->VertexNormal(0, 0.0f, 0.0f, 1.0f);
    a->VertexColor(1, 255.0f, 0.0f, 0.0f, 0.5f);
    a->VertexTexCoords(2, 0.25f, 0.75f);
    Surface* b = m->CreateSurface();
    // The quad at z = 1 is split along the 0–2 diagonal, giving 4 vertices and 2 triangles.
    geotest::AddTris(b, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2}, {0, 2, 3}});
    // Colors are given on a 0–255 scale; SourceAndSharersMayBeFreedInAnyOrder reads this red back
    // from the brush as 1.0.
    a->brush->BrushColor(255.0f, 0.0f, 0.0f);
    b->brush->BrushColor(0.0f, 0.0f, 255.0f);
    return m;
  }

  // Copies the surface list into a vector in list order, so whole lists of surface pointers can be
  // compared with EXPECT_EQ.
  static std::vector<Surface*> Surfaces(const Mesh* m) { return {m->surf_list.begin(), m->surf_list.end()}; }
};

// ---- Deep copies and instances -------------------------------------------------

TEST_F(MeshCopyTest, DeepCopyOwnsEqualSurfacesInstanceSharesThem) {
  Mesh* src = TwoSurfaceMesh();
  src->NameEntity("crate");
  // Entity-level color; the copies must carry the same brush.red.
  src->EntityColor(10.0f, 20.0f, 30.0f, 0);
  src->PositionEntity(1.0f, 2.0f, 3.0f);
  src->TurnEntity(0.0f, 30.0f, 0.0f);
  // The source is hidden, yet both copies must come out with hide at 0.
  src->HideEntity();

  Mesh* deep = src->CopyMesh();
  // CopyEntity hands back an Entity*, so it is cast to Mesh*; a nullptr parent makes the instance
  // top level.
  Mesh* inst = static_cast<Mesh*>(src->CopyEntity(nullptr));

  for (Mesh* c : {deep, inst}) {
    EXPECT_EQ(c->name, "crate");
    EXPECT_EQ(c->class_name, "Mesh");
    EXPECT_EQ(c->hide, 0);
    EXPECT_FLOAT_EQ(c->brush.red, src->brush.red);
    EXPECT_EQ(c->no_surfs, 2);
    EXPECT_FLOAT_EQ(c->EntityYaw(), src->EntityYaw());
    // The whole 4x4 matrix must match, covering both the (1, 2, 3) position and the 30 degree
    // turn, not only the yaw.
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(c->mat.grid[r][col], src->mat.grid[r][col]);
    // Both copies are listed, so the fixture's teardown frees them along with the source.
    EXPECT_TRUE(Entity::entity_list.Contains(c));
  }

  // The deep copy: new surfaces with the same contents and brush values.
  EXPECT_EQ(deep->shared_surf, 0);
  // s and d are in list order, so index i pairs each surface with its copy.
  const std::vector<Surface*> s = Surfaces(src), d = Surfaces(deep);
  ASSERT_EQ(d.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(d[i], s[i]);
    EXPECT_NE(d[i]->brush, s[i]->brush);
    // CompareBrushes returns 1 for equal brush values even though the brush pointers differ.
    EXPECT_EQ(Brush::CompareBrushes(d[i]->brush, s[i]->brush), 1);
    EXPECT_EQ(d[i]->no_verts, s[i]->no_verts);
    EXPECT_EQ(d[i]->no_tris, s[i]->no_tris);
    EXPECT_EQ(d[i]->vert_coords, s[i]->vert_coords);
    EXPECT_EQ(d[i]->vert_norm, s[i]->vert_norm);
    EXPECT_EQ(d[i]->vert_col, s[i]->vert_col);
    EXPECT_EQ(d[i]->vert_tex_coords0, s[i]->vert_tex_coords0);
    EXPECT_EQ(d[i]->tris, s[i]->tris);
    EXPECT_EQ(d[i]->reset_vbo, -1);
  }
  // Writing vertex 0 of the copy leaves the source at x = 0. This shows the arrays are separate
  // storage, not just equal values.
  d[0]->VertexCoords(0, 9.0f, 9.0f, 9.0f);
  EXPECT_FLOAT_EQ(s[0]->VertexX(0), 0.0f);

  // The instance: the very same surfaces, so edits show through both.
  EXPECT_EQ(Surfaces(inst), s);
  // After one instance the instance's shared_surf reads 1 and the source's reads 2; the deep copy
  // stays at 0.
  EXPECT_EQ(inst->shared_surf, 1);
  EXPECT_EQ(src->shared_surf, 2);
  // GetSurface counts from 1, so surface 2 is the quad and vertex 3 is its (0, 1, 1) corner. The 7
  // written through the instance shows up in the source.
  inst->GetSurface(2)->VertexCoords(3, 7.0f, 7.0f, 7.0f);
  EXPECT_FLOAT_EQ(src->GetSurface(2)->VertexX(3), 7.0f);

  // Transforms stay independent.
  inst->PositionEntity(-5.0f, 0.0f, 0.0f);
  // EntityX(1) reads the global x. The source keeps 1.0 after the instance moves to -5.
  EXPECT_FLOAT_EQ(src->EntityX(1), 1.0f);
  EXPECT_FLOAT_EQ(inst->EntityX(1), -5.0f);
}

// The source's (1, 2, 3) is kept as the copy's local position under the pivot at y = 5. Both copy
// kinds therefore report a global position of (1, 7, 3).
TEST_F(MeshCopyTest, CopiesUnderAParentTakeItsWorldMatrix) {
  Mesh* src = TwoSurfaceMesh();
  src->PositionEntity(1.0f, 2.0f, 3.0f);
  Pivot* lift = Pivot::CreatePivot();
  lift->PositionEntity(0.0f, 5.0f, 0.0f);
  for (Mesh* c : {src->CopyMesh(lift), static_cast<Mesh*>(src->CopyEntity(lift))}) {
    EXPECT_EQ(c->GetParent(), lift);
    EXPECT_FLOAT_EQ(c->EntityX(1), 1.0f);
    EXPECT_FLOAT_EQ(c->EntityY(1), 7.0f);
    EXPECT_FLOAT_EQ(c->EntityZ(1), 3.0f);
  }
}

// Children are copied in order by both copy kinds. GetChild counts from 1: the child mesh comes
// first and the pivot second.
TEST_F(MeshCopyTest, ChildrenAreCopiedDeepOrAsInstances) {
  Mesh* src = TwoSurfaceMesh();
  Mesh* child = TwoSurfaceMesh(src);
  child->NameEntity("wheel");
  Pivot* marker = Pivot::CreatePivot(src);
  marker->NameEntity("marker");

  Mesh* deep = src->CopyMesh();
  Mesh* inst = static_cast<Mesh*>(src->CopyEntity(nullptr));
  for (Mesh* c : {deep, inst}) {
    ASSERT_EQ(c->CountChildren(), 2);
    EXPECT_EQ(c->GetChild(1)->name, "wheel");
    EXPECT_EQ(c->GetChild(2)->name, "marker");
    EXPECT_EQ(c->GetChild(2)->class_name, "Pivot");
  }
  Mesh* deep_child = static_cast<Mesh*>(deep->GetChild(1));
  Mesh* inst_child = static_cast<Mesh*>(inst->GetChild(1));
  // Only the deep copy gives the child mesh surfaces of its own. The instance's child shares the
  // original child's surfaces, which raises that child's shared_surf to 2.
  EXPECT_NE(deep_child->GetSurface(1), child->GetSurface(1));
  EXPECT_EQ(inst_child->GetSurface(1), child->GetSurface(1));
  EXPECT_EQ(child->shared_surf, 2);
}

TEST_F(MeshCopyTest, DeepCopiesStopAtTheFirstChildThatIsNoMesh) {
  // src > pivot > mesh, and src > sprite: the mesh below the pivot is copied
  // as an instance, the sprite as a plain mesh with surfaces of its own.
  Mesh* src = TwoSurfaceMesh();
  Pivot* marker = Pivot::CreatePivot(src);
  Mesh* below = TwoSurfaceMesh(marker);
  Sprite* sprite = Sprite::CreateSprite(src);

  Mesh* deep = src->CopyMesh();
  ASSERT_EQ(deep->CountChildren(), 2);
  Entity* marker_copy = deep->GetChild(1);
  ASSERT_EQ(marker_copy->CountChildren(), 1);
  Mesh* below_copy = static_cast<Mesh*>(marker_copy->GetChild(1));
  // Below the pivot the deep copy no longer copies deeply: the mesh under the marker shares its
  // surfaces with the original.
  EXPECT_EQ(below_copy->GetSurface(1), below->GetSurface(1));
  Entity* sprite_copy = deep->GetChild(2);
  // The deep copy turns the sprite into a plain Mesh with surfaces of its own. The instance, by
  // contrast, stays a Sprite and shares the sprite's surfaces.
  EXPECT_EQ(dynamic_cast<Sprite*>(sprite_copy), nullptr);
  EXPECT_NE(static_cast<Mesh*>(sprite_copy)->GetSurface(1), sprite->GetSurface(1));

  Entity* inst = src->CopyEntity(nullptr);
  ASSERT_EQ(inst->CountChildren(), 2);
  EXPECT_NE(dynamic_cast<Sprite*>(inst->GetChild(2)), nullptr);
  EXPECT_EQ(static_cast<Mesh*>(inst->GetChild(2))->GetSurface(1), sprite->GetSurface(1));
}

TEST_F(MeshCopyTest, DeepChainsCopyWithoutExhaustingTheStack) {
  // Deep enough that copying child by child through the call stack would
  // overflow it.
  constexpr int kDepth = 200000;
  Mesh* top = TwoSurfaceMesh();
  Mesh* bottom = top;
  // Each new mesh is the child of the last, giving a single chain of kDepth = 200000 entities.
  for (int i = 1; i < kDepth; ++i) bottom = Mesh::CreateMesh(bottom);
  bottom->NameEntity("bottom");
  bottom->PositionEntity(0, 0, 1);
  top->PositionEntity(1, 0, 0);

  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "CopyMesh" : "CopyEntity");
    // Read fresh on each pass, so each copy must add exactly kDepth entries whichever kind it is.
    const std::size_t listed = Entity::entity_list.size();
    Entity* copy = deep ? top->CopyMesh(nullptr) : top->CopyEntity(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Entity::entity_list.size(), listed + kDepth);
    // Copies enter the entity list deepest first, the top one last.
    EXPECT_EQ(Entity::entity_list.back(), copy);
    // The first entry the copy added, at position listed, is the deepest mesh. This confirms the
    // deepest-first order.
    EXPECT_EQ((*std::next(Entity::entity_list.begin(), static_cast<long>(listed)))->name, "bottom");
    // CountAllChildren(0) counts every descendant: 200000 - 1 = 199999.
    EXPECT_EQ(copy->CountAllChildren(0), kDepth - 1);

    Entity* e = copy;
    while (e->CountChildren() == 1) e = e->GetChild(1);
    EXPECT_EQ(e->name, "bottom");
    // The middle meshes sit at their local origin. The leaf's global position is therefore the
    // top's x of 1 plus its own z of 1.
    EXPECT_FLOAT_EQ(e->EntityX(1), 1.0f);
    EXPECT_FLOAT_EQ(e->EntityZ(1), 1.0f);
    Mesh* top_copy = static_cast<Mesh*>(copy);
    // Only the CopyEntity pass shares the top's surfaces; the CopyMesh pass has its own.
    EXPECT_EQ(top_copy->GetSurface(1) == top->GetSurface(1), !deep);
    // Frees the whole copied chain of 200000 before the next pass.
    copy->FreeEntity();
  }
  top->FreeEntity();
}

TEST_F(MeshCopyTest, CopiesJoinTheListsTheirSourceStandsIn) {
  Mesh* src = TwoSurfaceMesh();
  // Collision type 4, pick mode 2 and an animation give the source an entry in three global lists.
  src->EntityType(4);
  src->EntityPickMode(2);
  src->Animate(1, 1.0f, 0, 0);
  Mesh* deep = src->CopyMesh();
  Mesh* inst = static_cast<Mesh*>(src->CopyEntity(nullptr));
  Mesh* rep = src->RepeatMesh();
  for (Mesh* c : {deep, inst, rep}) {
    // Carrying the fields is not enough: each copy must also be entered into the type-4 collision
    // list and the pick list.
    EXPECT_TRUE(CollisionTypes::List(4)->Contains(c));
    EXPECT_TRUE(Pick::pick_list.Contains(c));
    EXPECT_EQ(c->collision_type, 4);
    EXPECT_EQ(c->pick_mode, 2);
  }
  EXPECT_TRUE(Entity::animate_list.Contains(deep));
  EXPECT_TRUE(Entity::animate_list.Contains(inst));
  EXPECT_EQ(deep->anim_list, 1);
  // A repeat is never animated by the world update, and its flag agrees.
  EXPECT_FALSE(Entity::animate_list.Contains(rep));
  EXPECT_EQ(rep->anim_list, 0);
}

// ---- Freeing shared surfaces in either order ---------------------------------------

TEST_F(MeshCopyTest, SourceAndSharersMayBeFreedInAnyOrder) {
  enum class Make { kInstance, kRepeat };
  for (Make make : {Make::kInstance, Make::kRepeat}) {
    for (bool source_first : {true, false}) {
      Mesh* src = TwoSurfaceMesh();
      src->TreeCheck();
      // Builds either kind of sharer of the source's surfaces. TreeCheck, called just before, gave
      // the source a collision tree for the sharer to hold as well.
      Mesh* other = make == Make::kInstance ? static_cast<Mesh*>(src->CopyEntity(nullptr)) : src->RepeatMesh();
      ASSERT_TRUE(other->col_tree);
      EXPECT_EQ(other->col_tree, src->col_tree);
      // keep is whichever mesh is not freed first, so all four orders are covered.
      Mesh* keep = source_first ? other : src;
      (source_first ? src : other)->FreeEntity();
      // What is left still holds live surfaces and a live tree (the
      // sanitizers would report a read of freed memory).
      ASSERT_EQ(keep->surf_list.size(), 2u);
      // surf_list.back() is the quad, whose vertex 1 sits at x = 1.
      EXPECT_FLOAT_EQ(keep->surf_list.back()->VertexX(1), 1.0f);
      EXPECT_FLOAT_EQ(keep->surf_list.front()->brush->red, 1.0f);
      // use_count 1 means the freed mesh gave up its reference, leaving the survivor as the tree's
      // only holder.
      EXPECT_EQ(keep->col_tree.use_count(), 1);
      keep->FreeEntity();
    }
  }
}

// ---- Repeats --------------------------------------------------------------------

TEST_F(MeshCopyTest, RepeatDrawsTheSourcesSurfacesButCountsNone) {
  Mesh* src = TwoSurfaceMesh();
  src->NameEntity("tree");
  src->PositionEntity(4.0f, 0.0f, 0.0f);
  Mesh* rep = src->RepeatMesh();
  // A repeat's surf_list holds the source's surfaces, yet CountSurfaces reports -1 and
  // GetSurface(1) returns nullptr.
  EXPECT_EQ(rep->CountSurfaces(), -1);
  EXPECT_EQ(rep->GetSurface(1), nullptr);
  EXPECT_EQ(Surfaces(rep), Surfaces(src));
  EXPECT_EQ(rep->shared_surf, 1);
  EXPECT_EQ(src->shared_surf, 2);
  EXPECT_EQ(rep->name, "tree");
  // The name is copied but the position is not: the source is at x = 4, the repeat at 0.
  EXPECT_FLOAT_EQ(rep->EntityX(1), 0.0f);  // made at the origin
  EXPECT_EQ(rep->anim, 0);
  EXPECT_TRUE(src->col_tree);  // built for sharing
  rep->FreeEntity();
  // Freeing the repeat leaves the source's surfaces intact: the quad's vertex 2, the corner (1, 1,
  // 1), still has y = 1.
  EXPECT_EQ(src->CountSurfaces(), 2);
  EXPECT_FLOAT_EQ(src->GetSurface(2)->VertexY(2), 1.0f);
}

// A pose that writes the frame number into every animated position.
void PoseByFrameNumber(Entity* e, float frame, int, int) {
  // Sets every coordinate of every animated surface to the frame number, so any one coordinate of
  // a baked copy tells which frame it holds.
  for (Surface* a : static_cast<Mesh*>(e)->anim_surf_list)
    for (float& c : a->vert_coords) c = frame;
}

TEST_F(MeshCopyTest, RepeatOfAnAnimatedMeshBakesEveryFrame) {
  // Replaces the engine's posing entry; the fixture's teardown restores it.
  AnimationEntries::animate_mesh = PoseByFrameNumber;
  Mesh* src = TwoSurfaceMesh();
  // The bone switches the mesh to bone animation, which gives it one animated surface per static
  // surface, so 2.
  src->CreateBone(src);
  // Sequence 0 ends at frame 9, so frames 0 to 9 are baked: ten frames.
  src->anim_seqs_last[0] = 9;
  src->Animate(1, 1.0f, 0, 0);
  ASSERT_EQ(src->anim_surf_list.size(), 2u);

  Mesh* rep = src->RepeatMesh();
  // Repeating marks both the source and the repeat with anim 64.
  EXPECT_EQ(src->anim, 64);
  EXPECT_EQ(rep->anim, 64);
  EXPECT_EQ(rep->anim_render, 1);
  // 10 frames times 2 animated surfaces gives 20 entries.
  ASSERT_EQ(rep->anim_surf_list.size(), 20u);
  EXPECT_EQ(std::vector<Surface*>(src->anim_surf_list.begin(), src->anim_surf_list.end()),
            std::vector<Surface*>(rep->anim_surf_list.begin(), rep->anim_surf_list.end()));
  EXPECT_EQ(rep->shared_anim_surf, 1);
  EXPECT_EQ(src->shared_anim_surf, 2);
  // Frame after frame, one copy per animated surface.
  int i = 0;
  for (const Surface* a : rep->anim_surf_list) {
    // The two surfaces of each frame sit side by side. Entries 0 and 1 hold frame 0, and so on up
    // to entries 18 and 19, which hold frame 9.
    const float frame = static_cast<float>(i / 2);
    ASSERT_FALSE(a->vert_coords.empty());
    EXPECT_FLOAT_EQ(a->vert_coords.front(), frame) << i;
    EXPECT_EQ(a->reset_vbo, -1);
    ++i;
  }
  // A second repeat of the baked mesh shares the frames as they are.
  Mesh* rep2 = src->RepeatMesh();
  EXPECT_EQ(rep2->anim, 64);
  EXPECT_EQ(rep2->anim_surf_list.size(), 20u);
  EXPECT_EQ(rep2->anim_surf_list.front(), src->anim_surf_list.front());
  // The frames outlive whichever mesh goes first.
  src->FreeEntity();
  rep->FreeEntity();
  // The last entry is the second surface of frame 9. It stays readable once rep2 is its only
  // holder.
  EXPECT_FLOAT_EQ(rep2->anim_surf_list.back()->vert_coords.front(), 9.0f);
}

// ---- Bones ----------------------------------------------------------------------

TEST_F(MeshCopyTest, CreateBoneSwitchesAStaticMeshToBoneAnimationOnce) {
  Mesh* m = Mesh::CreateMesh();
  geotest::AddTris(m->CreateSurface(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // Five vertices but only one triangle, so the per-vertex bone arrays must follow the vertex
  // count, not the triangle count.
  geotest::AddTris(m->CreateSurface(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}}, {{0, 1, 2}});
  Pivot* holder = Pivot::CreatePivot();
  holder->PositionEntity(0.0f, 3.0f, 0.0f);

  // The bone is made under the holder pivot rather than under the mesh.
  Bone* b = m->CreateBone(holder);
  EXPECT_EQ(b->class_name, "Bone");
  EXPECT_EQ(b->GetParent(), holder);
  // The bone's matrix carries the holder's y of 3 in row 3, column 1.
  EXPECT_FLOAT_EQ(b->mat.grid[3][1], 3.0f);
  ASSERT_NE(b->keys, nullptr);
  EXPECT_EQ(b->keys->frames, 0);
  EXPECT_EQ(b->keys->Entries(), 0u);
  EXPECT_EQ(m->bones, std::vector<Bone*>{b});
  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->anim_render, 1);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);
  // Each bone array holds one entry more than its surface's vertex count: 3 vertices give 4
  // entries, 5 vertices give 6. The no_verts check reads back 3 and 5.
  const size_t expect[] = {4, 6};
  int i = 0;
  for (const Surface* a : m->anim_surf_list) {
    for (const std::vector<int>* n : {&a->vert_bone1_no, &a->vert_bone4_no}) EXPECT_EQ(n->size(), expect[i]);
    for (const std::vector<float>* w : {&a->vert_weight1, &a->vert_weight4}) EXPECT_EQ(w->size(), expect[i]);
    EXPECT_EQ(a->no_verts, static_cast<int>(expect[i]) - 1);
    ++i;
  }
  // A second bone is only appended; the two animated surfaces are not rebuilt or doubled.
  m->CreateBone(m);
  EXPECT_EQ(m->bones.size(), 2u);
  EXPECT_EQ(m->anim_surf_list.size(), 2u);

  // NewBone makes a bone with no keys, an empty class name and no place in the entity list. That
  // is why the test frees it by hand.
  Bone* bare = Mesh::NewBone();
  EXPECT_EQ(bare->keys, nullptr);
  EXPECT_EQ(bare->class_name, "");
  EXPECT_FALSE(Entity::entity_list.Contains(bare));
  bare->FreeEntity();
}

TEST_F(MeshCopyTest, BonesAreCopiedWithTheirMesh) {
  Mesh* src = TwoSurfaceMesh();
  Bone* hip = src->CreateBone(src);
  hip->NameEntity("hip");
  Bone* knee = src->CreateBone(hip);
  knee->NameEntity("knee");
  for (Bone* b : {hip, knee}) {
    // Room for three key entries, with 2 frames in use and a position key of 5 at index 1. The two
    // other fields let the copies be checked.
    b->keys->ResizeAll(3);
    b->keys->frames = 2;
    b->keys->px[1] = 5.0f;
    b->n_px = 1.5f;
    b->inv_mat.grid[3][0] = 2.0f;
  }

  Mesh* deep = src->CopyMesh();
  Mesh* inst = static_cast<Mesh*>(src->CopyEntity(nullptr));
  for (Mesh* c : {deep, inst}) {
    ASSERT_EQ(c->bones.size(), 2u);
    EXPECT_EQ(c->bones[0]->name, "hip");
    EXPECT_EQ(c->bones[1]->name, "knee");
    // The hierarchy is rebuilt inside the copy: the hip's parent is the copy mesh and the knee's
    // parent is the copied hip.
    EXPECT_EQ(c->bones[0]->GetParent(), c);
    EXPECT_EQ(c->bones[1]->GetParent(), c->bones[0]);
    for (int i = 0; i < 2; ++i) {
      Bone* copy = c->bones[i];
      Bone* orig = src->bones[i];
      EXPECT_NE(copy, orig);
      EXPECT_EQ(copy->class_name, "Bone");
      EXPECT_FLOAT_EQ(copy->n_px, 1.5f);
      EXPECT_FLOAT_EQ(copy->inv_mat.grid[3][0], 2.0f);
      ASSERT_NE(copy->keys, orig->keys);
      EXPECT_EQ(copy->keys->frames, 2);
      EXPECT_EQ(copy->keys->px, orig->keys->px);
      // Each copy keys on its own.
      copy->keys->px[1] = -1.0f;
      EXPECT_FLOAT_EQ(orig->keys->px[1], 5.0f);
    }
    // The animated copies of the surfaces are the copy's own.
    ASSERT_EQ(c->anim_surf_list.size(), 2u);
    EXPECT_NE(c->anim_surf_list.front(), src->anim_surf_list.front());
    EXPECT_EQ(c->anim_surf_list.front()->vert_bone1_no.size(), 4u);
    // Even the instance, which shares the static surfaces, owns its animated surfaces, so
    // shared_anim_surf is 0 for both kinds.
    EXPECT_EQ(c->shared_anim_surf, 0);
  }
}

TEST_F(MeshCopyTest, CopyBonesListGathersBonesBelowInDescendantOrder) {
  Mesh* m = TwoSurfaceMesh();
  Pivot* p = Pivot::CreatePivot(m);
  Bone* b1 = m->CreateBone(p);
  Bone* b2 = m->CreateBone(b1);
  Bone* b3 = m->CreateBone(m);
  // CopyBonesList appends to the list without clearing it, so the leading nullptr stays in front.
  std::vector<Bone*> list{nullptr};
  Mesh::CopyBonesList(m, list);
  // b1 and b2 are reached through the pivot, a child that is not a bone. Since the pivot was made
  // before b3, its branch comes first.
  EXPECT_EQ(list, (std::vector<Bone*>{nullptr, b1, b2, b3}));
  list.clear();
  Mesh::CopyBonesList(b1, list);  // below only, not the entity itself
  EXPECT_EQ(list, std::vector<Bone*>{b2});
}

TEST_F(MeshCopyTest, AFreedBoneLeavesTheBoneArraysThatNamedIt) {
  Mesh* m = TwoSurfaceMesh();
  Bone* keep = m->CreateBone(m);
  // The bone without a parent still enters m->bones when made; freeing it removes it from there.
  Bone* lone = m->CreateBone(nullptr);  // a bone outside the mesh's tree
  Mesh* copy = m->CopyMesh();
  // The lone bone is not below m, so the copy takes only keep.
  ASSERT_EQ(copy->bones.size(), 1u);
  copy->bones.push_back(lone);
  lone->FreeEntity();
  EXPECT_EQ(m->bones, std::vector<Bone*>{keep});
  // The freed bone is erased from the array, not left as a null: the size drops from 2 back to 1.
  EXPECT_EQ(copy->bones.size(), 1u);
  EXPECT_NE(copy->bones[0], lone);
}

// Random bones named by random meshes in every way an array can take one
// (the bone's own making, copies, direct writes, the flat layer's add, set,
// remove and resize, and writes through the array it hands out), meshes in
// the scene and outside it; bones and meshes freed in random order. After
// every step no mesh names a bone that is gone, and a mesh keeps every live
// bone it named: a bone's free finds the arrays through the index of which
// meshes name it, and each of these ways must enter the pair.
TEST_F(MeshCopyTest, FreedBonesLeaveEveryArrayThatNamedThemHoweverTheyCameIn) {
  // Fixed seeds make each failing sequence repeatable, and SCOPED_TRACE reports which seed failed.
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Picks a uniform element. Callers only pass non-empty vectors: meshes always holds the two
    // bare ones, and bones is checked first.
    const auto pick = [&](auto& v) { return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]; };
    // The bare meshes are not listed, so gather adds them by hand. Cases 10 and 12 never copy or
    // free them.
    std::vector<Mesh*> bare = {Bare(), Bare()};
    std::vector<Mesh*> meshes;
    std::vector<Bone*> bones;
    // The live meshes and bones, listed or bare, as the scene now holds them.
    const auto gather = [&] {
      meshes = bare;
      bones.clear();
      for (Entity* e : Entity::entity_list) {
        if (Bone* b = dynamic_cast<Bone*>(e)) bones.push_back(b);
        else if (Mesh* m = dynamic_cast<Mesh*>(e)) meshes.push_back(m);
      }
    };
    const auto check = [&](int step) {
      gather();
      // Null entries are allowed, since cases 3 to 8 may write a null when no bone is live.
      const std::set<const Bone*> live(bones.begin(), bones.end());
      for (const Mesh* m : meshes)
        for (const Bone* b : m->bones)
          ASSERT_TRUE(b == nullptr || live.count(b) != 0) << "step " << step << ": a mesh names a freed bone";
    };
    // Three listed meshes plus the two bare ones give five to pick from at the start.
    for (int i = 0; i < 3; ++i) Mesh::CreateMesh();
    gather();
    for (int step = 0; step < 600; ++step) {
      Mesh* m = pick(meshes);
      Bone* b = bones.empty() ? nullptr : pick(bones);
      const int index = m->bones.empty() ? 0 : std::uniform_int_distribution<int>(0, static_cast<int>(m->bones.size()) - 1)(rng);
      // Thirteen operations, 0 to 12, chosen with equal odds.
      switch (std::uniform_int_distribution<int>(0, 12)(rng)) {
        case 0: Mesh::CreateMesh(std::uniform_int_distribution<int>(0, 1)(rng) ? pick(meshes) : nullptr); break;
        case 1: m->CreateBone(m); break;
        case 2: m->CreateBone(b != nullptr ? static_cast<Entity*>(b) : pick(meshes)); break;
        case 3: m->bones.push_back(b); break;
        case 4: if (!m->bones.empty()) m->bones.set(static_cast<std::size_t>(index), b); break;
        case 5: qvMeshArrayAdd(m, 4, b); break;
        case 6: qvMeshArraySet(m, 4, index, b); break;
        case 7: qvMeshArrayRemove(m, 4, b); break;
        // Writes straight into the array the flat layer hands out, bypassing all its setters.
        case 8: static_cast<std::vector<Bone*>*>(qvMeshArrayPtr(m, 4))->push_back(b); break;
        case 9: qvMeshArrayResize(m, 4, std::uniform_int_distribution<int>(0, 6)(rng)); break;
        case 10: if (std::find(bare.begin(), bare.end(), m) == bare.end()) m->CopyEntity(nullptr); break;
        case 11: if (b != nullptr) b->FreeEntity(); break;
        case 12:
          // Frees a listed mesh only while more than three meshes exist.
          if (std::find(bare.begin(), bare.end(), m) == bare.end() && meshes.size() > 3) m->FreeEntity();
          break;
      }
      check(step);
      // Stops at the first failed check rather than repeating the same failure over the remaining
      // steps.
      if (HasFatalFailure()) return;
    }
    while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
    // With every bone gone, each bare mesh's array may hold only the null entries written while no
    // bone was live.
    for (Mesh* m : bare) EXPECT_EQ(m->bones, std::vector<Bone*>(m->bones.size(), nullptr));
  }
}

// ---- Collapsing and merged loading -------------------------------------------------

TEST_F(MeshCopyTest, CollapseAnimMeshGathersTheTreeInWorldSpace) {
  Mesh* root = Mesh::CreateMesh();
  geotest::AddTris(root->CreateSurface(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  root->PositionEntity(10.0f, 0.0f, 0.0f);
  Mesh* child = Mesh::CreateMesh(root);
  geotest::AddTris(child->CreateSurface(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  child->PositionEntity(0.0f, 0.0f, 5.0f);

  // The collapsed result is a new mesh with an empty class name, and it is not listed. That is why
  // the test frees it itself.
  Mesh* target = root->CollapseAnimMesh(nullptr);
  EXPECT_EQ(target->class_name, "");
  EXPECT_FALSE(Entity::entity_list.Contains(target));
  ASSERT_EQ(target->CountSurfaces(), 1);
  Surface* s = target->GetSurface(1);
  // Both meshes' vertices are gathered into one surface: 3 + 3 = 6.
  ASSERT_EQ(s->no_verts, 6);
  // Vertex 1, at (1, 0, 0), moves by the root's x of 10 to 11. Vertex 4 is the child's vertex 1,
  // which also gets the child's z of 5.
  EXPECT_FLOAT_EQ(s->VertexX(1), 11.0f);
  EXPECT_FLOAT_EQ(s->VertexX(4), 11.0f);
  EXPECT_FLOAT_EQ(s->VertexZ(4), 5.0f);
  EXPECT_EQ(s->no_tris, 2);
  // The sources keep their vertices in world space.
  EXPECT_FLOAT_EQ(root->GetSurface(1)->VertexX(0), 10.0f);
  target->FreeEntity();
}

// A model file: a root mesh at x = 10 with two child meshes, all painted
// alike; the second child sits below the first.
Mesh* ThreeMeshModel(const std::string&, Entity* parent) {
  Mesh* root = Mesh::CreateMesh(parent);
  root->PositionEntity(10.0f, 0.0f, 0.0f);
  Mesh* a = Mesh::CreateMesh(root);
  a->PositionEntity(0.0f, 1.0f, 0.0f);
  Mesh* b = Mesh::CreateMesh(a);
  b->PositionEntity(0.0f, 0.0f, 2.0f);
  for (Mesh* m : {root, a, b}) geotest::AddTris(m->CreateSurface(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // The model carries a bone, so the merge has to drop both the animation and the bones.
  root->CreateBone(root);
  return root;
}
// A function-local static, so the lambdas without captures that
// LoadMeshChoosesTheReaderByTheExactEnding installs as readers can still record which reader ran.
std::string& LastReader() {
  static std::string which;
  return which;
}
// Names the mesh after the reader. A result passed on unchanged keeps that name, while a merged
// one comes back with an empty name.
Mesh* Tagged(const char* tag) {
  LastReader() = tag;
  Mesh* m = Mesh::CreateMesh();
  m->NameEntity(tag);
  return m;
}
Mesh* Read3DS(const std::string&, Entity*) { return Tagged("3ds"); }
Mesh* ReadX(const std::string&, Entity*) { return Tagged("x"); }
// Stands for a reader that fails, as with a missing file.
Mesh* ReadNone(const std::string&, Entity*) { return nullptr; }

TEST_F(MeshCopyTest, LoadMeshMergesTheModelIntoOneStaticMesh) {
  ModelReaders::b3d = ThreeMeshModel;
  Pivot* parent = Pivot::CreatePivot();
  parent->PositionEntity(0.0f, 0.0f, 100.0f);
  Mesh* m = Mesh::LoadMesh("model.b3d", parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->GetParent(), parent);
  // The merged mesh sits under the pivot and takes its global z of 100.
  EXPECT_FLOAT_EQ(m->EntityZ(1), 100.0f);
  EXPECT_EQ(m->CountChildren(), 0);
  EXPECT_TRUE(m->bones.empty());
  EXPECT_EQ(m->anim, 0);
  ASSERT_EQ(m->CountSurfaces(), 1);
  Surface* s = m->GetSurface(1);
  // Three meshes of three vertices each give 9 vertices and 3 triangles.
  ASSERT_EQ(s->no_verts, 9);
  EXPECT_EQ(s->no_tris, 3);
  // Root, then descendants depth first, each in world space.
  const float expect[][3] = {{11, 0, 0}, {11, 1, 0}, {11, 1, 2}};
  for (int i = 0; i < 3; ++i) {
    // Vertex i*3+1 is each mesh's (1, 0, 0) corner. The root adds 10 to x, then a adds 1 to y,
    // then b adds 2 to z: (11, 0, 0), (11, 1, 0), (11, 1, 2).
    EXPECT_FLOAT_EQ(s->VertexX(i * 3 + 1), expect[i][0]) << i;
    EXPECT_FLOAT_EQ(s->VertexY(i * 3 + 1), expect[i][1]) << i;
    EXPECT_FLOAT_EQ(s->VertexZ(i * 3 + 1), expect[i][2]) << i;
  }
  // The loaded model is gone: the parent pivot, the merged mesh and nothing else.
  EXPECT_EQ(Entity::entity_list.size(), 2u);
}

TEST_F(MeshCopyTest, LoadMeshChoosesTheReaderByTheExactEnding) {
  // Lambdas without captures convert to plain function pointers, so they can be assigned to the
  // hooks.
  ModelReaders::b3d = [](const std::string&, Entity*) { return Tagged("b3d"); };
  ModelReaders::md2 = [](const std::string&, Entity*) { return Tagged("md2"); };
  ModelReaders::tds = Read3DS;
  ModelReaders::x = ReadX;
  struct Case {
    const char* file;
    const char* reader;
    bool merged;
  };
  // Only the exact lowercase endings ".3ds" and ".x" reach their own readers. "ship.3DS" and
  // "ship.X" fall through to the b3d reader and are merged.
  const Case cases[] = {
      {"ship.3ds", "3ds", false}, {"ship.x", "x", false},    {"ship.3DS", "b3d", true},
      {"ship.X", "b3d", true},    {"ship.md2", "md2", true}, {"ship.b3d", "b3d", true},
  };
  for (const Case& c : cases) {
    Mesh* m = Mesh::LoadMesh(c.file, nullptr);
    ASSERT_NE(m, nullptr) << c.file;
    EXPECT_EQ(LastReader(), c.reader) << c.file;
    // The 3DS and DirectX results are passed on as they are; the others merged.
    EXPECT_EQ(m->name, c.merged ? "" : c.reader) << c.file;
    m->FreeEntity();
  }
  // Freeing each result leaves nothing listed, whether it was merged or passed on.
  EXPECT_TRUE(Entity::entity_list.empty());

  ModelReaders::b3d = ReadNone;
  // A reader that returns nullptr makes LoadMesh return nullptr and leaves the list empty.
  EXPECT_EQ(Mesh::LoadMesh("missing.b3d", nullptr), nullptr);
  EXPECT_TRUE(Entity::entity_list.empty());
}

}  // namespace
