// Sprite: creation, copying, freeing and the sprite settings. The facing of a
// sprite toward a camera (Camera::UpdateSprite) lives with the camera pass in
// engine/render/camera_render.cpp, and loading a sprite with its texture
// (LoadSprite) with the texture loader in engine/material/texture_load.cpp.
#include "engine/geometry/sprite.h"

#include <vector>

namespace {

// The quad: position (x, y, 0) and texture coordinates (u, v) of vertices
// 0-3, and its two triangles.
struct QuadVertex {
  float x, y, u, v;
};
constexpr QuadVertex kQuad[4] = {
    {-1.0f, -1.0f, 0.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 1.0f, 1.0f},
};

}  // namespace

Sprite* Sprite::NewSprite() { return new Sprite(); }

Sprite* Sprite::CreateSprite(Entity* parent) {
  Sprite* s = new Sprite();
  s->class_name = "Sprite";
  s->EnterScene(parent);

  Surface* surf = s->CreateSurface(nullptr);
  for (const QuadVertex& q : kQuad) surf->AddVertex(q.x, q.y, 0.0f, q.u, q.v);
  surf->AddTriangle(0, 1, 2);
  surf->AddTriangle(0, 2, 3);

  s->EntityFX(1, 0);
  return s;
}

Entity* Sprite::CopyEntity(Entity* new_parent) { return CopyTree(new_parent, false); }

void Sprite::CopyStart(CopyJob& job) {
  if (job.deep) {
    Mesh::CopyStart(job);
    return;
  }
  job.copy = new Sprite();
}

void Sprite::CopyFinish(CopyJob& job) {
  if (job.deep) {
    Mesh::CopyFinish(job);
    return;
  }
  Sprite* s = static_cast<Sprite*>(job.copy);
  CopyBaseFinish(s, job.parent);
  s->brush = brush;

  // The copy draws the same quad: it holds a use of each surface.
  for (Surface* surf : surf_list) s->AttachSurface(surf);
  s->no_surfs = no_surfs;
  s->mat_sp = mat_sp;

  s->angle = angle;
  s->scale_x = scale_x;
  s->scale_y = scale_y;
  s->handle_x = handle_x;
  s->handle_y = handle_y;
  s->view_mode = view_mode;
  s->render_mode = render_mode;
}

void Sprite::FreeEntity() {
  Entity::FreeEntity();
  // Leaves the render list and lets go of this sprite's use of the quad:
  // copies still drawing it keep it alive, and the last one to go frees it.
  ReleaseAndDelete();
}

void Sprite::RotateSprite(float ang) { angle = ang; }

void Sprite::ScaleSprite(float x, float y) {
  scale_x = x;
  scale_y = y;
}

void Sprite::HandleSprite(float x, float y) {
  handle_x = x;
  handle_y = y;
}

void Sprite::SpriteViewMode(int mode) { view_mode = mode; }

void Sprite::SpriteRenderMode(int mode) { render_mode = mode; }

Surface* Sprite::QuadSurface() { return surf_list.empty() ? nullptr : surf_list.front(); }

void Sprite::SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height,
                             int coord_set) {
  Surface* surf = QuadSurface();
  if (surf == nullptr) return;
  const float tw = static_cast<float>(tex_width), th = static_cast<float>(tex_height);
  const float left = static_cast<float>(x) / tw;
  const float right = static_cast<float>(x + width) / tw;
  const float top = static_cast<float>(y) / th;
  const float bottom = static_cast<float>(y + height) / th;
  surf->VertexTexCoords(0, left, bottom, 0.0f, coord_set);
  surf->VertexTexCoords(1, left, top, 0.0f, coord_set);
  surf->VertexTexCoords(2, right, top, 0.0f, coord_set);
  surf->VertexTexCoords(3, right, bottom, 0.0f, coord_set);
}

void Sprite::SpriteVertexColor(int vertex, float red, float green, float blue) {
  Surface* surf = QuadSurface();
  if (surf == nullptr || vertex < 0 || vertex > 3) return;
  surf->VertexColor(vertex, red, green, blue, 1.0f);
}
