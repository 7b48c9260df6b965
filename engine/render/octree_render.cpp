// The draw of octrees: every camera pass walks the cells with frustum
// culling and the cells' near and far distances, draws opaque blocks at once
// with their template placed in the cell, and hands transparent blocks
// (through temporary meshes) and mesh contents to the camera's render list.
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/matrix.h"
#include "engine/geometry/mesh.h"
#include "engine/special/octree.h"

namespace {

struct DrawPass {
  OcTree* tree;
  Camera* cam;
  float lx, ly, lz;  // the camera in the octree's space
  float radius_factor;
};

// A temporary mesh standing for a transparent block in one cell: it shares
// the template's surfaces and brush and takes the cell's matrix.
Mesh* TempMesh(Mesh* block, const Matrix& cell) {
  Mesh* m = Mesh::NewMesh();
  for (Surface* s : block->surf_list) m->AttachSurface(s);
  for (Surface* s : block->anim_surf_list) m->AttachAnimSurface(s);
  m->no_surfs = block->no_surfs;
  m->shared_surf = 1;
  m->shared_anim_surf = 1;
  m->brush = block->brush;
  m->mat = cell;
  return m;
}

void DrawCell(const DrawPass& p, OcTreeNode* n) {
  const auto& g = p.tree->mat.grid;
  // The centre in world space (stored form).
  const float x = n->cx, y = n->cy, z = -n->cz;
  const float wx = x * g[0][0] + y * g[1][0] + z * g[2][0] + g[3][0];
  const float wy = x * g[0][1] + y * g[1][1] + z * g[2][1] + g[3][1];
  const float wz = x * g[0][2] + y * g[1][2] + z * g[2][2] + g[3][2];
  const float radius = n->half_w * p.radius_factor;
  for (const auto& pl : p.cam->frustum)
    if (pl[0] * wx + pl[1] * wy + pl[2] * wz + pl[3] <= -radius) return;

  const float dx = p.lx - n->cx, dy = p.ly - n->cy, dz = p.lz - n->cz;
  const float d2 = dx * dx + dy * dy + dz * dz;
  if (d2 > n->near_sq && n->mesh != nullptr) {
    Mesh* mesh = n->mesh;
    if (n->block == 1) {
      Matrix cell = p.tree->mat;
      for (int k = 0; k < 3; ++k) {
        cell.grid[0][k] *= n->half_w;
        cell.grid[1][k] *= n->half_h;
        cell.grid[2][k] *= n->half_d;
      }
      cell.grid[3][0] = wx;
      cell.grid[3][1] = wy;
      cell.grid[3][2] = wz;
      if (mesh->Alpha() != 0) {
        Mesh* temp = TempMesh(mesh, cell);
        temp->alpha_order = p.cam->EntityDistanceSquared(temp);
        p.tree->temp_meshes.push_back(temp);
        p.cam->RenderListAdd(temp);
      } else {
        mesh->mat = cell;
        mesh->Render();
      }
    } else {
      if (mesh->Alpha() != 0) mesh->alpha_order = p.cam->EntityDistanceSquared(mesh);
      p.cam->RenderListAdd(mesh);
      mesh->hide = 1;
    }
  }
  if (n->HasChildren() && d2 < n->far_sq)
    for (OcTreeNode* c : n->child) DrawCell(p, c);
}

}  // namespace

void OcTree::UpdateTerrain() {
  FreeTempMeshes();
  if (eyepoint == nullptr) return;
  DrawPass p{this, eyepoint, 0.0f, 0.0f, 0.0f, NodeRadiusFactor()};
  TFormPoint(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1), nullptr, this);
  p.lx = tformed_x;
  p.ly = tformed_y;
  p.lz = tformed_z;
  DrawCell(p, &root);
}
