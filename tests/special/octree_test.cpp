// Octree: cells, placing meshes and blocks, what freed templates leave
// behind, copying and freeing.
#include <gtest/gtest.h>

#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/special/octree.h"
#include "tests/special/terrain_fixtures.h"

namespace {

using terraintest::TerrainTest;

// Compares addresses only, so it may be asked about a freed entity.
bool Listed(const void* e) {
  for (const Entity* x : Entity::entity_list)
    if (x == e) return true;
  return false;
}

bool InRootChildren(const Entity* e) {
  for (const Entity* c : Global::root_ent->child_list)
    if (c == e) return true;
  return false;
}

TEST_F(TerrainTest, OctreeRootSpansMinusToPlusItsHalfSizes) {
  OcTree* o = OcTree::CreateOcTree(100.0f, 50.0f, 20.0f);
  EXPECT_EQ(o->root.half_w, 100.0f);
  EXPECT_EQ(o->root.half_h, 50.0f);
  EXPECT_EQ(o->root.half_d, 20.0f);
  EXPECT_FALSE(o->root.HasChildren());
  EXPECT_EQ(o->root.far_sq, 1000000.0f);
  EXPECT_EQ(o->root.near_sq, 0.0f);
  EXPECT_TRUE(o->root.Contains(-100.0f, -50.0f, -20.0f));
  EXPECT_FALSE(o->root.Contains(100.0f, 0.0f, 0.0f));
  EXPECT_FALSE(Entity::entity_list.Contains(o));
  EXPECT_TRUE(InRootChildren(o));
  EXPECT_EQ(o->class_name, "");

  // A block outside the root cell is not stored; one at -100 is.
  Mesh* t = Mesh::CreateCube();
  o->OctreeBlock(t, 0, 100.0f, 0.0f, 0.0f, 0.0f, 10.0f);
  EXPECT_EQ(o->root.mesh, nullptr);
  EXPECT_TRUE(InRootChildren(t));
  o->OctreeBlock(t, 0, -100.0f, 0.0f, 0.0f, 0.0f, 10.0f);
  EXPECT_EQ(o->root.mesh, t);
  EXPECT_EQ(o->root.block, 1);
}

TEST_F(TerrainTest, BlockGoesIntoTheCellOfItsLevelThatHoldsThePoint) {
  OcTree* o = OcTree::CreateOcTree(100.0f, 100.0f, 100.0f);
  Mesh* t = Mesh::CreateCube();
  o->OctreeBlock(t, 2, 30.0f, 0.0f, 0.0f, 0.0f, 500.0f);
  ASSERT_TRUE(o->root.HasChildren());
  for (int i = 0; i < 8; ++i) {
    const OcTreeNode* c = o->root.child[i];
    EXPECT_EQ(c->half_w, 50.0f);
    EXPECT_EQ(c->cx, (i & 1) ? 50.0f : -50.0f);
    EXPECT_EQ(c->cy, (i & 2) ? 50.0f : -50.0f);
    EXPECT_EQ(c->cz, (i & 4) ? 50.0f : -50.0f);
    EXPECT_EQ(c->HasChildren(), i == 7) << i;  // 0 belongs to the upper half
  }
  const OcTreeNode* cell = o->root.child[7]->child[0];
  EXPECT_EQ(cell->cx, 25.0f);
  EXPECT_EQ(cell->cy, 25.0f);
  EXPECT_EQ(cell->cz, 25.0f);
  EXPECT_EQ(cell->half_w, 25.0f);
  EXPECT_EQ(cell->mesh, t);
  EXPECT_EQ(cell->block, 1);
  EXPECT_EQ(cell->near_sq, 0.0f);
  EXPECT_EQ(cell->far_sq, 250000.0f);
  // The template left the scene tree.
  EXPECT_FALSE(InRootChildren(t));
  EXPECT_EQ(t->parent, nullptr);

  // Content placed again in the same cell replaces it.
  Mesh* other = Mesh::CreateCube();
  o->OctreeBlock(other, 2, 40.0f, 10.0f, 10.0f, 3.0f, 4.0f);
  EXPECT_EQ(cell->mesh, other);
  EXPECT_EQ(cell->near_sq, 9.0f);
}

TEST_F(TerrainTest, TemplateUnderAParentLeavesItAndForgetsIt) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Pivot* holder = Pivot::CreatePivot();
  Mesh* t = Mesh::CreateCube(holder);
  o->OctreeBlock(t, 1, 1.0f, 1.0f, 1.0f, 0.0f, 100.0f);
  EXPECT_EQ(holder->CountChildren(), 0);
  EXPECT_EQ(t->parent, nullptr);
  // Freeing the former parent leaves the template alone; freeing the
  // template then empties its cell.
  holder->FreeEntity();
  EXPECT_EQ(o->root.child[7]->mesh, t);
  t->FreeEntity();
  EXPECT_EQ(o->root.child[7]->mesh, nullptr);
}

TEST_F(TerrainTest, MeshContentBecomesAHiddenChildThatMovesWithTheOctree) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  o->PositionEntity(100.0f, 0.0f, 0.0f);
  Mesh* m = Mesh::CreateCube();
  m->PositionEntity(102.0f, 3.0f, 4.0f);
  o->OctreeMesh(m, 1, 2.0f, 3.0f, 4.0f, 0.0f, 50.0f);
  EXPECT_EQ(m->parent, o);
  EXPECT_EQ(m->hide, 1);
  EXPECT_FLOAT_EQ(m->EntityX(1), 102.0f);
  EXPECT_EQ(o->root.child[7]->mesh, m);
  EXPECT_EQ(o->root.child[7]->block, 0);
  o->MoveEntity(5.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(m->EntityX(1), 107.0f);

  // Outside the root cell: made a hidden child all the same, in no cell.
  Mesh* lost = Mesh::CreateCube();
  o->OctreeMesh(lost, 1, 50.0f, 0.0f, 0.0f, 0.0f, 50.0f);
  EXPECT_EQ(lost->parent, o);
  EXPECT_EQ(lost->hide, 1);

  // A freed mesh content leaves its cell.
  m->FreeEntity();
  EXPECT_EQ(o->root.child[7]->mesh, nullptr);
}

TEST_F(TerrainTest, FreedTemplateEmptiesEveryCellOfEveryOctree) {
  OcTree* a = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* t = Mesh::CreateCube();
  a->OctreeBlock(t, 1, 1.0f, 1.0f, 1.0f, 0.0f, 100.0f);
  a->OctreeBlock(t, 1, -1.0f, -1.0f, -1.0f, 0.0f, 100.0f);
  OcTree* b = static_cast<OcTree*>(a->CopyEntity(nullptr));
  EXPECT_EQ(b->root.child[0]->mesh, t);
  EXPECT_EQ(b->root.child[7]->mesh, t);
  // ClearWorld frees the template (it is listed) and the copy.
  Global::ClearWorld(1, 0, 0);
  EXPECT_EQ(a->root.child[0]->mesh, nullptr);
  EXPECT_EQ(a->root.child[7]->mesh, nullptr);
  ASSERT_EQ(Terrain::terrain_list.size(), 1u);
}

TEST_F(TerrainTest, OctreeCopyKeepsBlocksAndDropsMeshContent) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* t = Mesh::CreateCube();
  Mesh* m = Mesh::CreateCube();
  o->OctreeBlock(t, 2, 1.0f, 1.0f, 1.0f, 0.0f, 100.0f);
  o->OctreeMesh(m, 1, -1.0f, -1.0f, -1.0f, 2.0f, 30.0f);
  OcTree* c = static_cast<OcTree*>(o->CopyEntity(nullptr));
  EXPECT_TRUE(Entity::entity_list.Contains(c));
  ASSERT_TRUE(c->root.HasChildren());
  EXPECT_EQ(c->root.child[7]->child[0]->mesh, t);
  EXPECT_EQ(c->root.child[7]->child[0]->block, 1);
  EXPECT_EQ(c->root.child[0]->mesh, nullptr);
  EXPECT_EQ(c->root.child[0]->near_sq, 4.0f);
  EXPECT_EQ(c->root.child[0]->far_sq, 900.0f);
  // The mesh content came along as an ordinary child.
  EXPECT_EQ(c->CountChildren(), 1);
  EXPECT_NE(c->root.child[7]->child[0], o->root.child[7]->child[0]);
}

TEST_F(TerrainTest, FreeingAnOctreeFreesItsMeshesButNotItsTemplates) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* t = Mesh::CreateCube();
  Mesh* m = Mesh::CreateCube();
  o->OctreeBlock(t, 3, 1.0f, 1.0f, 1.0f, 0.0f, 100.0f);
  o->OctreeMesh(m, 3, 2.0f, 2.0f, 2.0f, 0.0f, 100.0f);
  o->FreeEntity();
  EXPECT_TRUE(Terrain::terrain_list.empty());
  EXPECT_FALSE(Listed(m));
  EXPECT_TRUE(Listed(t));
}

}  // namespace
