// BatchSpriteMesh: making a batch mesh, rebuilding its quads at each render,
// and freeing it together with the sprites of its batch.
#include "engine/special/batch_sprite_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/maths.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/special/batch_sprite.h"

BatchSpriteMesh* BatchSpriteMesh::Create(Entity* parent) {
  BatchSpriteMesh* m = new BatchSpriteMesh();
  m->EnterScene(parent);
  m->surf = m->CreateSurface(nullptr);
  m->surf->ClearSurface(1, 1);
  // Full-bright, vertex colours and the alpha pass.
  m->EntityFX(35, 0);
  m->brush.shine = 0.0f;
  m->class_name = "BatchSpriteMesh";
  // Set in the negative form that keeps the radius: never culled until the
  // first render measures the quads.
  m->cull_radius = -999999.0f;

  // The view sprite draws nothing visible: transparent black vertices in the
  // alpha pass. The camera pass turns it to the camera like any sprite.
  m->view_sprite = Sprite::CreateSprite(m);
  m->view_sprite->EntityFX(35, 0);
  if (Surface* quad = m->view_sprite->QuadSurface())
    for (int v = 0; v < 4; ++v) quad->VertexColor(v, 0.0f, 0.0f, 0.0f, 0.0f);
  return m;
}

void BatchSpriteMesh::UpdateQuad(BatchSprite* sprite, const Matrix& orient, float bmin[3],
                                 float bmax[3]) {
  if (sprite->brush.alpha == 0.0f) return;
  const int slot = sprite->vertex_slot;
  // A slot the surface does not hold (its arrays changed from outside) is
  // left alone rather than written past the end.
  if (slot < 0 || slot + 4 > surf->no_verts ||
      static_cast<size_t>(slot + 4) * 3 > surf->vert_coords.size() ||
      static_cast<size_t>(slot + 4) * 4 > surf->vert_col.size())
    return;

  const auto& sm = sprite->mat.grid;
  float r0[3], r1[3], t[3];
  if (sprite->view_mode == 2) {
    for (int k = 0; k < 3; ++k) {
      r0[k] = sm[0][k];
      r1[k] = sm[1][k];
      t[k] = sm[3][k];
    }
    if (sprite->scale_x != 1.0f || sprite->scale_y != 1.0f) {
      for (int k = 0; k < 3; ++k) {
        r0[k] *= sprite->scale_x;
        r1[k] *= sprite->scale_y;
      }
    }
  } else {
    const auto& om = orient.grid;
    for (int k = 0; k < 3; ++k) {
      r0[k] = om[0][k];
      r1[k] = om[1][k];
      t[k] = sm[3][k] - mat.grid[3][k];
    }
    if (sprite->angle != 0.0f) {
      const float c = static_cast<float>(cosdeg(sprite->angle));
      const float s = static_cast<float>(sindeg(sprite->angle));
      for (int k = 0; k < 3; ++k) {
        const float a = r0[k], b = r1[k];
        r0[k] = c * a + s * b;
        r1[k] = c * b - s * a;
      }
    }
    if (sprite->scale_x != 1.0f || sprite->scale_y != 1.0f) {
      for (int k = 0; k < 3; ++k) {
        r0[k] *= sprite->scale_x;
        r1[k] *= sprite->scale_y;
      }
    }
    if (sprite->handle_x != 0.0f || sprite->handle_y != 0.0f)
      for (int k = 0; k < 3; ++k) t[k] -= sprite->handle_x * r0[k] + sprite->handle_y * r1[k];
  }

  // The sprite's draw matrix: the quad's axes and centre.
  const Matrix& src = sprite->view_mode == 2 ? sprite->mat : orient;
  Matrix& sp = sprite->mat_sp;
  for (int k = 0; k < 3; ++k) {
    sp.grid[0][k] = r0[k];
    sp.grid[1][k] = r1[k];
    sp.grid[2][k] = src.grid[2][k];
    sp.grid[3][k] = t[k];
  }
  for (int r = 0; r < 4; ++r) sp.grid[r][3] = src.grid[r][3];

  // Corners T - r0 - r1, T - r0 + r1, T + r0 + r1, T + r0 - r1 (stored form).
  constexpr float kCorner[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
  float* pos = surf->vert_coords.data() + static_cast<size_t>(slot) * 3;
  float* col = surf->vert_col.data() + static_cast<size_t>(slot) * 4;
  const float rgba[4] = {sprite->brush.red, sprite->brush.green, sprite->brush.blue,
                         sprite->brush.alpha};
  for (int v = 0; v < 4; ++v) {
    for (int k = 0; k < 3; ++k) {
      const float p = t[k] + kCorner[v][0] * r0[k] + kCorner[v][1] * r1[k];
      pos[v * 3 + k] = p;
      const float pub = k == 2 ? -p : p;
      bmin[k] = std::min(bmin[k], pub);
      bmax[k] = std::max(bmax[k], pub);
    }
    for (int c = 0; c < 4; ++c) col[v * 4 + c] = rgba[c];
  }
  surf->reset_vbo |= Surface::kDirtyCoords | Surface::kDirtyColors;
}

const Matrix& BatchSpriteMesh::Orientation() const {
  // The view sprite is a child like any other and may have been freed from
  // outside: it orients the quads only while it is still a child. The list
  // is searched by address, so a freed sprite is never read.
  if (view_sprite != nullptr &&
      std::find(child_list.begin(), child_list.end(), view_sprite) != child_list.end())
    return view_sprite->mat;
  return mat;
}

void BatchSpriteMesh::Render() {
  UpdateQuads();
  Mesh::Render();
}

void BatchSpriteMesh::UpdateQuads() {
  // Quads are drawn unrotated and unscaled, at the batch mesh's position.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mat.grid[r][c] = r == c ? 1.0f : 0.0f;

  if (surf != nullptr) {
    float bmin[3] = {1e9f, 1e9f, 1e9f};
    float bmax[3] = {-1e9f, -1e9f, -1e9f};
    const Matrix& orient = Orientation();
    for (BatchSprite* s : sprite_list) {
      UpdateQuad(s, orient, bmin, bmax);
      surf->reset_vbo |= Surface::kDirtyTris;
    }
    if (sprite_count > 0) {
      min_x = bmin[0];
      min_y = bmin[1];
      min_z = bmin[2];
      max_x = bmax[0];
      max_y = bmax[1];
      max_z = bmax[2];
      const float d = std::max({max_x - min_x, max_y - min_y, max_z - min_z});
      cull_radius = std::sqrt(3.0f * (d / 2.0f) * (d / 2.0f));
    } else {
      // The batch emptied: the next sprite starts again at slot 0.
      surf->ClearSurface(1, 1);
      sprite_list.clear();
      free_slots.clear();
    }
  }
}

void BatchSpriteMesh::ReleaseSprite(BatchSprite* sprite) {
  const int slot = sprite->vertex_slot;
  if (surf != nullptr)
    for (int v = 0; v < 4; ++v) surf->VertexColor(slot + v, 0.0f, 0.0f, 0.0f, 0.0f);
  free_slots.push_back(slot);
  sprite_count -= 1;
  if (sprite->listed_) {
    sprite_list.erase(sprite->list_pos_);
    sprite->listed_ = false;
  }
}

void BatchSpriteMesh::FreeEntity() {
  // The sprites go first, while the surface they give their slots back to
  // still exists.
  // Each sprite's free gives its slot back and leaves sprite_list.
  while (!sprite_list.empty()) sprite_list.front()->FreeEntity();
  if (batch_id > 0 && static_cast<size_t>(batch_id) < BatchSprite::batch_list.size() &&
      BatchSprite::batch_list[static_cast<size_t>(batch_id)] == this)
    BatchSprite::batch_list[static_cast<size_t>(batch_id)] = nullptr;
  surf = nullptr;
  view_sprite = nullptr;  // freed below with the children
  Entity::FreeEntity();
  ReleaseAndDelete();
}
