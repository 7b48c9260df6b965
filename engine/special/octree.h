// OcTree: a terrain-kind entity that places meshes in a fixed octree of
// cubic cells and draws them by cell, with frustum culling and per-cell
// near and far distances.
//
// A cell holds at most one content:
// - a mesh: an ordinary mesh made a (hidden) child of the octree; the draw
//   puts it into the camera's render list when its cell shows;
// - a block: a template mesh whose unit geometry is drawn scaled and placed
//   to fill the cell, so one template can fill many cells. The template is
//   taken out of the scene tree; the octree does not own it. A transparent
//   block is drawn through a temporary mesh per cell (sharing the template's
//   surfaces) so that it sorts with the other transparent objects.
// A cell's content shows when the camera is farther than its near distance,
// and its children are drawn when the camera is nearer than its far distance.
//
// Cells are in the octree's local space (public convention, like positions):
// the root is centred at the origin with the half sizes given at creation.
// Child i (0-7) has half its parent's half sizes and is offset by + its own
// half sizes on x for bit 0 of i, on y for bit 1, on z for bit 2. A point
// belongs to a cell when centre - half <= coordinate < centre + half on
// every axis.
#pragma once

#include <vector>

#include "engine/special/terrain.h"

class Mesh;

struct OcTreeNode {
  OcTreeNode* child[8] = {};  // all null or all set; owned
  int block = 0;              // 0 the content is a mesh, 1 a block
  float cx = 0.0f, cy = 0.0f, cz = 0.0f;              // centre
  float half_w = 0.0f, half_h = 0.0f, half_d = 0.0f;  // half sizes
  float near_sq = 0.0f;       // squared near distance
  float far_sq = 1000000.0f;  // squared far distance
  Mesh* mesh = nullptr;       // the content, or null

  OcTreeNode() = default;
  OcTreeNode(const OcTreeNode&) = delete;
  OcTreeNode& operator=(const OcTreeNode&) = delete;
  ~OcTreeNode();

  bool HasChildren() const { return child[0] != nullptr; }
  bool Contains(float x, float y, float z) const {
    return cx - half_w <= x && x < cx + half_w && cy - half_h <= y && y < cy + half_h &&
           cz - half_d <= z && z < cz + half_d;
  }
  // Makes the eight children (when there are none yet).
  void Split();
  // Deletes every cell below this one.
  void DeleteChildren();
};

class OcTree : public Terrain {
 public:
  OcTreeNode root;                   // the root cell, held in the octree
  std::vector<Mesh*> temp_meshes;    // meshes made for transparent blocks by the last draw
  std::vector<Mesh*> shown_meshes;   // meshes shown by the last collision preparation

  Entity* CopyEntity(Entity* parent) override;  // 0
  void FreeEntity() override;                   // 1
  void UpdateTerrain() override;                // 4: draws for eyepoint (engine/render)
  // 5: gathers the blocks of near distance 0 whose cells the sweep's line
  // crosses into col_tree, and shows such cells' meshes to the tests.
  void TreeCheck(const CollisionSweep* sweep) override;

  static OcTree* CreateOcTree(float width, float height, float depth, Entity* parent = nullptr);
  // Makes the mesh a hidden child of the octree (keeping its world
  // position) and, when (x, y, z) lies in the root cell, puts it into the
  // cell of that level that contains the point.
  void OctreeMesh(Mesh* mesh, int level, float x, float y, float z, float near_dist,
                  float far_dist);
  // When (x, y, z) lies in the root cell, puts the mesh as a block into the
  // cell of that level that contains the point.
  void OctreeBlock(Mesh* mesh, int level, float x, float y, float z, float near_dist,
                   float far_dist);

  // Destroys the temporary meshes of the last draw.
  void FreeTempMeshes();
  // Hides the meshes the last collision preparation showed.
  void HideShownMeshes();
  // A point of the octree's space taken into world space (public form).
  void WorldPublicPoint(float x, float y, float z, float* out) const;
  // The node radius factor: a cell's bounding radius is its half_w times it.
  float NodeRadiusFactor() const;

  // Empties every cell of every octree that holds the mesh, and drops it from
  // their shown meshes (called when the mesh is freed).
  static void ForgetMesh(Mesh* mesh);

 protected:
  OcTree() = default;
  ~OcTree() override;
  bool IsHeightGrid() const override { return false; }

 private:
  void Place(OcTreeNode* node, int level, float x, float y, float z, Mesh* mesh, int kind,
             float near_dist, float far_dist);
};
