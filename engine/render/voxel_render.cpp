// VoxelSprite::Render: the stack facing the camera drawn with the sprite's
// materials, one 3D texture per unit, at the level of detail of its
// distance.
//
// Face culling goes off and the normal array on. Lighting and vertex colours
// follow the brush's full-bright and vertex-colour bits through the shared
// caches, as the mesh render does, so the picture never depends on what was
// drawn before. Each material unit is put back afterwards (texture matrix, 3D
// target, coordinate array, alpha test), so no later draw reads this
// sprite's texture coordinates.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/camera.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_layer.h"
#include "engine/special/voxel_sprite.h"

namespace {

// Fixed-function texture units of the context, at least one.
int TextureUnits() { return std::max(FixedUnits(), 1); }

// The layer of material i: a 3D texture, repeating, with the surface's
// 3-component coordinates (set 1), the combine modes 0-5; no texture matrix.
TextureLayer MaterialLayer(int i, const Surface& s, bool buffers) {
  TextureLayer layer;
  layer.unit.unit = i;
  layer.unit.target = GL_TEXTURE_3D;
  layer.unit.anisotropy = false;
  layer.unit.wrap_from_flags = false;
  layer.unit.basic_combine = true;
  layer.gen = LayerCoordGen::kNone;
  layer.coords.array = true;
  layer.coords.components = 3;
  if (buffers) {
    layer.coords.buffer = static_cast<GLuint>(s.vbo_id[2]);
  } else {
    layer.coords.pointer = s.vert_tex_coords1.data();
  }
  layer.matrix = false;
  return layer;
}

}  // namespace

void VoxelSprite::Render() {
  const Camera* cam = Global::camera_in_use;

  // The buffers are filled once: positions, normals and colours as usual,
  // then the 3-component coordinates and every level's indices.
  if (!uploaded_) {
    uploaded_ = true;
    for (Surface* s : surf_list) {
      if (s == nullptr || s->vbo_enabled != 1) continue;
      s->reset_vbo = Surface::kDirtyCoords | Surface::kDirtyNormals | Surface::kDirtyColors;
      s->UpdateVBO();
      if (s->vbo_id[0] == 0) continue;
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[2]));
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s->vert_tex_coords1.size() * sizeof(float)),
                   s->vert_tex_coords1.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[5]));
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(s->tris.size() * sizeof(unsigned short)), s->tris.data(),
                   GL_STATIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
  }

  // Transform, lighting and material.
  glMatrixMode(GL_MODELVIEW);
  draw_state::SetCullFace(false);
  glPushMatrix();
  glMultMatrixf(&mat.grid[0][0]);
  glEnableClientState(GL_NORMAL_ARRAY);
  draw_state::SetFullBrightAmbient((brush.fx & 1) != 0);
  draw_state::SetVertexColors((brush.fx & 2) != 0);
  const GLfloat color[4] = {brush.red, brush.green, brush.blue, brush.alpha};
  draw_state::SetMaterial(color, brush.shine);

  // Level and stack.
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const int lvl = DetailLevel(m, cam != nullptr ? cam->range_far : 1000.0f);
  const int axis = ViewAxis(m);
  auto it = surf_list.begin();
  for (int a = 0; a < axis && it != surf_list.end(); ++a) ++it;
  Surface* s = it != surf_list.end() ? *it : nullptr;
  int first = 0, count = 0;
  const bool draw = s != nullptr && DrawRange(axis, lvl, &first, &count);
  const bool buffers = s != nullptr && s->vbo_enabled == 1 && s->vbo_id[0] != 0;

  // One material per unit, as many as GL has units for.
  const int units = s != nullptr ? std::clamp(std::min(no_materials, TextureUnits()), 0, kMaxMaterials) : 0;
  for (int i = 0; i < units; ++i) {
    Texture* t = materials[i];
    if (t == nullptr) {
      glActiveTexture(GL_TEXTURE0 + i);
      glClientActiveTexture(GL_TEXTURE0 + i);
      continue;
    }
    SetUpTextureLayer(*t, t->texture, MaterialLayer(i, *s, buffers), LayerGen());
  }

  // Arrays and the draw.
  if (draw) {
    if (buffers) {
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[0]));
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[3]));
      glNormalPointer(GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[4]));
      glColorPointer(4, GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[5]));
      glDrawElements(GL_QUADS, count, GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(first) * sizeof(unsigned short)));
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      glVertexPointer(3, GL_FLOAT, 0, s->vert_coords.data());
      glNormalPointer(GL_FLOAT, 0, s->vert_norm.data());
      glColorPointer(4, GL_FLOAT, 0, s->vert_col.data());
      glDrawElements(GL_QUADS, count, GL_UNSIGNED_SHORT, s->tris.data() + first);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }

  // Back to the camera's matrix; the material units put back.
  glPopMatrix();
  LayerPutBack how;
  how.target = GL_TEXTURE_3D;
  how.to_unit_0 = true;
  PutBackTextureLayers(units, how);
  if (units > 0) draw_state::SetAlphaTest(false);
}
