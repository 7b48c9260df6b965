// Mesh::Render, the fixed-function draw of meshes and sprites.
//
// Each surface is drawn once, in list order, with the material that combines
// the entity's brush and the surface's brush: colour and alpha multiplied,
// the entity's blend mode unless it is 0, the effect bits of both. The
// surface either turns its shader on around the draw or gets up to eight
// fixed-function texture layers from the two brushes. Surfaces with enough
// triangles draw from buffer objects, the others from client arrays.
//
// Four GL states are cached across surfaces, meshes and frames (blending,
// blend mode, full-bright, vertex colours) and switched only through
// draw_state, like every other renderer that changes them; alpha test,
// depth test, shade model, culling and the ambient light model are cached
// across the meshes of one camera pass (draw_state's mesh run).
//
// It runs inside a camera pass: the camera's view matrix on the modelview
// stack, the lights updated, and the engine start state in force (vertex and
// normal arrays enabled, lighting on, alpha function GEQUAL 0.5).
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/render/fixed_tex_env.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_unit.h"

namespace {

void SetTexGenMode(GLenum mode, bool r_too) {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
  if (r_too) glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
}

void DisableTexGen() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

// Where the draw of one surface takes its arrays from.
struct DrawSource {
  Surface* surf;      // normals, colours, texture coordinates, triangles
  Surface* pos_surf;  // positions: the animated surface, or surf itself
  bool buffers;       // from buffer objects (else client arrays)
  bool pos_buffers;   // positions from pos_surf's buffer object
};

// How many vertices a draw of the surface may name: its vertex count, and
// from client arrays no more than the arrays it reads hold.
int DrawableVertices(const Surface& surf, const Surface& pos_surf, bool buffers, bool colors) {
  int n = std::max(surf.no_verts, 0);
  if (buffers) return n;
  n = std::min<int>(n, static_cast<int>(pos_surf.vert_coords.size() / 3));
  n = std::min<int>(n, static_cast<int>(surf.vert_norm.size() / 3));
  if (colors) n = std::min<int>(n, static_cast<int>(surf.vert_col.size() / 4));
  return n;
}

// Sets up layer i from texture t (GL name `name`); answers whether the layer
// generates texture coordinates.
bool SetTextureLayer(int i, Texture& t, GLuint name, const DrawSource& src,
                     bool earlier_tex_gen) {
  const bool cube = (t.flags & TEX_CUBEMAP) != 0;
  TextureUnitSetup unit;
  unit.unit = i;
  unit.target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  SetTextureUnit(t, name, unit);

  bool tex_gen = false;
  if ((t.flags & TEX_SPHEREMAP) != 0) {
    SetTexGenMode(GL_SPHERE_MAP, false);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (!cube) {
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_R);
    }
    tex_gen = true;
  }
  if (cube) {
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    if (t.cube_mode == 1) SetTexGenMode(GL_REFLECTION_MAP, true);
    if (t.cube_mode == 2) SetTexGenMode(GL_NORMAL_MAP, true);
    tex_gen = true;
  }
  if (!tex_gen && earlier_tex_gen) DisableTexGen();

  // Texture coordinates of the layer's set.
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const int set = t.coords != 0 ? 1 : 0;
  Surface* s = src.surf;
  if (src.buffers) {
    const int comps = set == 1 ? s->vbo_tex1_size : 2;
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s->vbo_id[1 + set]));
    glTexCoordPointer(comps, GL_FLOAT, 0, nullptr);
  } else {
    const int comps = set == 1 ? s->tex_coords1_size : 2;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glTexCoordPointer(comps, GL_FLOAT, 0,
                      set == 1 ? s->vert_tex_coords1.data() : s->vert_tex_coords0.data());
  }

  LoadTextureMatrix(t, cube);
  return tex_gen;
}

// Stands in for the brush of a surface that has none.
Brush& DefaultBrush() {
  static Brush brush;
  return brush;
}

// Brings a surface's buffer objects up to date; false when it has none
// afterwards (no buffer-object support).
bool ReadyBuffers(Surface* s) {
  if (!s->VBOUpToDate()) s->UpdateVBO();
  return s->vbo_id[0] != 0;
}

}  // namespace

void Mesh::Render() {
  draw_state::SetAlphaTest(false);
  draw_state::SetDepthTest(order == 0);
  if (order != 0) glDepthMask(GL_FALSE);
  if (surf_list.empty()) {
    if (order != 0) glDepthMask(GL_TRUE);
    return;
  }

  const bool sprite = dynamic_cast<Sprite*>(this) != nullptr;
  Brush& ebrush = brush;
  auto anim_it = anim_surf_list.begin();

  for (Surface* surf : surf_list) {
    if (surf == nullptr) continue;
    // The animated copy that goes with this surface; a missing one (or one
    // with fewer vertices) gives way to the surface's own positions.
    Surface* anim_surf = anim_it != anim_surf_list.end() ? *anim_it : nullptr;
    if (anim != 0 && anim_it != anim_surf_list.end()) ++anim_it;
    const bool use_anim = anim_render != 0 && anim_surf != nullptr &&
                          anim_surf->no_verts >= surf->no_verts &&
                          anim_surf->vert_coords.size() >= static_cast<size_t>(surf->no_verts) * 3;

    // 1. Buffer objects or client arrays.
    DrawSource src{surf, use_anim ? anim_surf : surf, false, false};
    if (surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris) {
      src.buffers = ReadyBuffers(surf);
      if (src.buffers && use_anim) {
        // Animated positions change every frame: they are drawn from the
        // animated surface's array, so no buffer is filled anew each frame.
        src.pos_buffers = false;
      } else {
        src.pos_buffers = src.buffers;
      }
    } else if (surf->vbo_id[0] != 0) {
      // Small surfaces draw from client arrays: their buffers go, names and all.
      surf->FreeVBO();
    }

    // 2. Material.
    Brush& sbrush = surf->brush != nullptr ? *surf->brush : DefaultBrush();
    const GLfloat color[4] = {ebrush.red * sbrush.red, ebrush.green * sbrush.green,
                              ebrush.blue * sbrush.blue, ebrush.alpha * sbrush.alpha};
    float shine = ebrush.shine;
    if (shine == 0.0f) shine = sbrush.shine;
    if (shine != 0.0f && sbrush.shine != 0.0f) shine *= sbrush.shine;

    // 3. Blend mode and effects.
    const int blend = ebrush.blend != 0 ? ebrush.blend : sbrush.blend;
    const int fx = ebrush.fx | sbrush.fx;

    // 4. Blending.
    bool depth_off = false;
    draw_state::SetAlphaEnable(surf->alpha_enable == 1);
    if (surf->alpha_enable == 1) {
      glDepthMask(GL_FALSE);
      depth_off = true;
    }

    // 5. Blend function.
    draw_state::SetBlend(blend, &sbrush);

    // 6. Full-bright.
    GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    draw_state::SetFullBright((fx & 1) != 0);
    if ((fx & 1) == 0) {
      ambient[0] = Global::ambient_red;
      ambient[1] = Global::ambient_green;
      ambient[2] = Global::ambient_blue;
    }

    // 7. Vertex colours.
    draw_state::SetVertexColors((fx & 2) != 0);

    // 8-10. Shading, fog, culling.
    draw_state::SetShadeModel((fx & 4) != 0 ? GL_FLAT : GL_SMOOTH);
    bool fog_off = false;
    if ((fx & 8) != 0 && Global::fog_enabled == 1) {
      glDisable(GL_FOG);
      fog_off = true;
    }
    draw_state::SetCullFace((fx & 16) == 0);

    // 11. Arrays: positions (perhaps animated), normals, colours, triangles.
    const GLvoid* tri_ptr = nullptr;
    if (src.buffers) {
      if (src.pos_buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(src.pos_surf->vbo_id[0]));
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
      } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 0, src.pos_surf->vert_coords.data());
      }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(surf->vbo_id[5]));
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(surf->vbo_id[3]));
      glNormalPointer(GL_FLOAT, 0, nullptr);
      if ((fx & 2) != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(surf->vbo_id[4]));
        glColorPointer(4, GL_FLOAT, 0, nullptr);
      }
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      glVertexPointer(3, GL_FLOAT, 0, src.pos_surf->vert_coords.data());
      glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
      if ((fx & 2) != 0) glColorPointer(4, GL_FLOAT, 0, surf->vert_col.data());
      tri_ptr = surf->tris.data();
    }

    // 12. Lighting.
    draw_state::SetLightModelAmbient(ambient);
    draw_state::SetMaterial(color, shine);

    // 13. Shader, or the texture layers.
    Shader* shader = surf->ShaderMat;
    int layers = 0;
    bool tex_gen = false;
    if (shader != nullptr) {
      shader->TurnOn(&mat, surf, nullptr, &ebrush);
    } else {
      layers = std::clamp(std::max(ebrush.no_texs, sbrush.no_texs), 0, Brush::kMaxTextures);
      for (int i = 0; i < layers; ++i) {
        Texture* t = nullptr;
        GLuint name = 0;
        if (ebrush.tex[i] != nullptr) {
          t = ebrush.tex[i];
          name = static_cast<GLuint>(ebrush.cache_frame[i]);
        } else if (sbrush.tex[i] != nullptr) {
          t = sbrush.tex[i];
          name = static_cast<GLuint>(sbrush.cache_frame[i]);
        }
        if (t == nullptr) continue;
        // A layer whose GL name was not made yet when it was set.
        if (name == 0) name = t->EnsureGLName();
        if (SetTextureLayer(i, *t, name, src, tex_gen)) tex_gen = true;
      }
    }

    // 14. Draw.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(sprite ? &mat_sp.grid[0][0] : &mat.grid[0][0]);
    int tri_count = std::max(surf->no_tris, 0);
    if (!src.buffers) tri_count = std::min<int>(tri_count, static_cast<int>(surf->tris.size() / 3));
    // GL reads the vertex arrays without bounds checks: a surface whose
    // corners name vertices it does not have is not drawn.
    if (surf->MaxCorner() < DrawableVertices(*surf, *src.pos_surf, src.buffers, (fx & 2) != 0))
      glDrawElements(GL_TRIANGLES, tri_count * 3, GL_UNSIGNED_SHORT, tri_ptr);
    glPopMatrix();

    // 15. Reset the layer units, texture-coordinate arrays included.
    for (int i = 0; i < layers; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glClientActiveTexture(GL_TEXTURE0 + i);
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      glDisable(GL_TEXTURE_2D);
      if (tex_gen) DisableTexGen();
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (layers > 0) glMatrixMode(GL_MODELVIEW);

    // 16. Depth writes, fog, shader.
    if (depth_off && order == 0) glDepthMask(GL_TRUE);
    if (fog_off) glEnable(GL_FOG);
    if (shader != nullptr) {
      shader->TurnOff();
      // The shader's enable and disable functions are the application's.
      draw_state::MaterialChanged();
      draw_state::ForgetMeshRun();
    }
  }

  if (order != 0) glDepthMask(GL_TRUE);
}
