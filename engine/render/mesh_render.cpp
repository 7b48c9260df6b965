// Mesh::Render, the fixed-function draw of meshes and sprites, and
// Mesh::UpdateShadow, the geometry-only draw of the stencil and shadow passes.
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
// A shader function may free what the draw is reading: the mesh, a surface
// of it, the shader itself. What is freed is drawn no further, and its
// record waits for the end of the draw that holds it (Mesh::DrawHold,
// Surface::DrawHold, Shader::DrawHold); the surfaces are walked from a list
// taken before the first function ran.
//
// It runs inside a camera pass: the camera's view matrix on the modelview
// stack, the lights updated, and the engine start state in force (vertex and
// normal arrays enabled, lighting on, alpha function GEQUAL 0.5).
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_layer.h"

namespace {

// Where the draw of one surface takes its arrays from.
struct DrawSource {
  Surface* surf;      // normals, colours, texture coordinates, triangles
  Surface* pos_surf;  // positions: the animated surface, or surf itself
  bool buffers;       // from buffer objects (else client arrays)
  bool pos_buffers;   // positions from pos_surf's buffer object
};

// The material of one surface: the entity's brush merged with the surface's.
struct SurfaceMaterial {
  const Brush* ebrush;
  const Brush* sbrush;
  GLfloat color[4];  // colour and alpha, multiplied
  float shine;
  int blend;         // the entity's blend mode unless it is 0
  int fx;            // the effect bits of both
};

// What a surface's draw switched that goes back after it.
struct SurfaceRestore {
  bool depth_writes = false;  // depth writes went off for blending
  bool fog = false;           // fog went off (effect 8)
  Shader* shader = nullptr;   // the shader turned on
  int layers = 0;             // texture layers set up
  bool tex_gen = false;       // some layer generated coordinates
};

// One surface a draw walks, with the animated copy drawn with it (or null).
struct SurfacePair {
  Surface* surf;
  Surface* anim;
};

// The surfaces of the draws running, each draw's above those of the draw
// it runs in (a shader function may draw): kept across draws, so nothing is
// allocated once it has grown.
std::vector<SurfacePair>& WalkedSurfaces() {
  static std::vector<SurfacePair> walked;
  return walked;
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

// Buffer objects or client arrays. Positions come from the animated copy
// when it is drawn: from its array, never from a buffer object. Posed
// positions change at every animation step, and a buffer object refilled
// for every copy in every frame costs the GL far more than the same
// positions read from memory at the draw; the animated copy's other arrays
// are never drawn, so it gets no buffer objects at all.
DrawSource ChooseSource(Surface* surf, Surface* anim_surf, bool use_anim) {
  DrawSource src{surf, use_anim ? anim_surf : surf, false, false};
  if (surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris) {
    src.buffers = ReadyBuffers(surf);
    src.pos_buffers = src.buffers && !use_anim;
  } else if (surf->vbo_id[0] != 0) {
    // Small surfaces draw from client arrays: their buffers go, names and all.
    surf->FreeVBO();
  }
  return src;
}

SurfaceMaterial MergeMaterial(const Brush& ebrush, const Brush& sbrush) {
  SurfaceMaterial m{&ebrush,
                    &sbrush,
                    {ebrush.red * sbrush.red, ebrush.green * sbrush.green, ebrush.blue * sbrush.blue,
                     ebrush.alpha * sbrush.alpha},
                    ebrush.shine,
                    ebrush.blend != 0 ? ebrush.blend : sbrush.blend,
                    ebrush.fx | sbrush.fx};
  if (m.shine == 0.0f) m.shine = sbrush.shine;
  if (m.shine != 0.0f && sbrush.shine != 0.0f) m.shine *= sbrush.shine;
  return m;
}

// Blending, blend function, vertex colours, shading, fog and culling by the
// material and the surface; records what goes back after.
void SetMaterialState(const Surface& surf, const SurfaceMaterial& m, SurfaceRestore& restore) {
  draw_state::SetAlphaEnable(surf.alpha_enable == 1);
  if (surf.alpha_enable == 1) {
    glDepthMask(GL_FALSE);
    restore.depth_writes = true;
  }
  draw_state::SetBlend(m.blend, m.sbrush);
  draw_state::SetVertexColors((m.fx & 2) != 0);
  draw_state::SetShadeModel((m.fx & 4) != 0 ? GL_FLAT : GL_SMOOTH);
  if ((m.fx & 8) != 0 && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    restore.fog = true;
  }
  draw_state::SetCullFace((m.fx & 16) == 0);
}

// Positions (perhaps animated), normals, colours and triangles; answers the
// triangles' client array (null when they come from a buffer object).
const GLvoid* BindSurfaceArrays(const DrawSource& src, int fx) {
  Surface* surf = src.surf;
  if (!src.buffers) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, src.pos_surf->vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
    if ((fx & 2) != 0) glColorPointer(4, GL_FLOAT, 0, surf->vert_col.data());
    return surf->tris.data();
  }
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
  return nullptr;
}

// Full-bright or lit with the scene's ambient light, and the material.
void SetLighting(const SurfaceMaterial& m) {
  draw_state::SetFullBrightAmbient((m.fx & 1) != 0);
  draw_state::SetMaterial(m.color, m.shine);
}

// The coordinate array of texture set 0 or 1 of the surface.
LayerCoords SurfaceCoords(const DrawSource& src, int set) {
  const Surface& s = *src.surf;
  LayerCoords c;
  c.array = true;
  if (src.buffers) {
    c.buffer = static_cast<GLuint>(s.vbo_id[1 + set]);
    c.components = set == 1 ? s.vbo_tex1_size : 2;
  } else {
    c.components = set == 1 ? s.tex_coords1_size : 2;
    c.pointer = set == 1 ? s.vert_tex_coords1.data() : s.vert_tex_coords0.data();
  }
  return c;
}

// The surface's shader, or a texture layer for each texture of the two
// brushes (the entity's first) up to the larger texture count.
void SetUpLayers(Mesh& mesh, Surface* surf, const SurfaceMaterial& m, const DrawSource& src,
                 SurfaceRestore& restore) {
  if (Shader* shader = surf->ShaderMat) {
    shader->TurnOn(&mesh.mat, surf, nullptr, &mesh.brush);
    restore.shader = shader;
    return;
  }
  const Brush& e = *m.ebrush;
  const Brush& s = *m.sbrush;
  restore.layers = std::clamp(std::max(e.no_texs, s.no_texs), 0, Brush::kMaxTextures);
  LayerGen gen;
  for (int i = 0; i < restore.layers; ++i) {
    const Brush* from = e.tex[i] != nullptr ? &e : s.tex[i] != nullptr ? &s : nullptr;
    if (from == nullptr) continue;
    Texture* t = from->tex[i];
    GLuint name = static_cast<GLuint>(from->cache_frame[i]);
    // A layer whose GL name was not made yet when it was set.
    if (name == 0) name = t->EnsureGLName();
    TextureLayer layer;
    layer.unit.unit = i;
    layer.unit.target = (t->flags & TEX_CUBEMAP) != 0 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    layer.coords = SurfaceCoords(src, t->coords != 0 ? 1 : 0);
    if (SetUpTextureLayer(*t, name, layer, gen).any) gen.any = true;
  }
  restore.tex_gen = gen.any;
}

// The triangles, under the mesh's matrix (a sprite's own for a sprite).
void DrawTriangles(const Mesh& mesh, bool sprite, const DrawSource& src, const GLvoid* tris, int fx) {
  const Surface& surf = *src.surf;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(sprite ? &mesh.mat_sp.grid[0][0] : &mesh.mat.grid[0][0]);
  int tri_count = std::max(surf.no_tris, 0);
  if (!src.buffers) tri_count = std::min<int>(tri_count, static_cast<int>(surf.tris.size() / 3));
  // GL reads the vertex arrays without bounds checks: a surface whose
  // corners name vertices it does not have is not drawn.
  if (surf.MaxCorner() < DrawableVertices(surf, *src.pos_surf, src.buffers, (fx & 2) != 0))
    glDrawElements(GL_TRIANGLES, tri_count * 3, GL_UNSIGNED_SHORT, tris);
  glPopMatrix();
}

// The layer units, depth writes, fog and shader as they were before the
// surface.
void RestoreAfterSurface(const SurfaceRestore& r, int order) {
  LayerPutBack how;
  how.gen_st = how.gen_cube = r.tex_gen;
  PutBackTextureLayers(r.layers, how);
  if (r.depth_writes && order == 0) glDepthMask(GL_TRUE);
  if (r.fog) glEnable(GL_FOG);
  if (r.shader != nullptr) {
    r.shader->TurnOff();
    // The shader's enable and disable functions are the application's.
    draw_state::MaterialChanged();
    draw_state::ForgetMeshRun();
  }
}

}  // namespace

void Mesh::Render() {
  // A shader's enable and disable functions are the application's, and may
  // free this mesh (or a tree or world it is in): the hold keeps the record
  // and the surfaces the loop reads until the draw returns.
  DrawHold hold(this);
  // A mesh with a render order is drawn over everything, without writing depth.
  draw_state::BeginOrderedDepth(order, false);
  const bool sprite = dynamic_cast<Sprite*>(this) != nullptr;

  // The surfaces in list order, each with the animated copy that goes with
  // it, before any function runs: a function may take surfaces out of the
  // lists (freeing them), which the walk must not step through.
  std::vector<SurfacePair>& walked = WalkedSurfaces();
  const std::size_t first = walked.size();
  auto anim_it = anim_surf_list.begin();
  for (Surface* surf : surf_list) {
    if (surf == nullptr) continue;
    walked.push_back({surf, anim_it != anim_surf_list.end() ? *anim_it : nullptr});
    if (anim != 0 && anim_it != anim_surf_list.end()) ++anim_it;
  }
  const std::size_t last = walked.size();
  const std::uint64_t surfs_seen = surf_list.changes(), anims_seen = anim_surf_list.changes();

  for (std::size_t i = first; i < last; ++i) {
    Surface* surf = walked[i].surf;
    Surface* anim_surf = walked[i].anim;
    // A function of an earlier surface took some out: those may be gone.
    if (surf_list.changes() != surfs_seen && surf_list.count(surf) == 0) continue;
    if (anim_surf != nullptr && anim_surf_list.changes() != anims_seen &&
        anim_surf_list.count(anim_surf) == 0)
      anim_surf = nullptr;
    // The animated copy; a missing one (or one with fewer vertices) gives
    // way to the surface's own positions.
    const bool use_anim = PosedCopy(surf, anim_surf) != nullptr;

    // What this surface's functions may free and the draw reads after them.
    Surface::DrawHold surf_hold(surf);
    Surface::DrawHold anim_hold(use_anim ? anim_surf : nullptr);
    Shader::DrawHold shader_hold(surf->ShaderMat);
    const DrawSource src = ChooseSource(surf, anim_surf, use_anim);
    const SurfaceMaterial m =
        MergeMaterial(brush, surf->brush != nullptr ? *surf->brush : DefaultBrush());
    SurfaceRestore restore;
    SetMaterialState(*surf, m, restore);
    const GLvoid* tris = BindSurfaceArrays(src, m.fx);
    SetLighting(m);
    SetUpLayers(*this, surf, m, src, restore);
    // Freed by the enable function (the flat layer's free empties a surface
    // that a mesh still lists): not drawn, but the shader is turned off.
    if (!hold.Freed() && !surf_hold.Freed() && !anim_hold.Freed() && !shader_hold.Freed() &&
        !surf->freed)
      DrawTriangles(*this, sprite, src, tris, m.fx);
    RestoreAfterSurface(restore, order);
    if (hold.Freed()) break;
  }
  walked.resize(first);
  if (order != 0) glDepthMask(GL_TRUE);
}

// ---- Geometry-only draw --------------------------------------------------------

namespace {

// Whether every corner of the surface's triangles names a vertex that the
// arrays drawn from hold (GL reads client arrays without bounds checks).
bool CornersWithin(const Surface& s, const std::vector<float>& coords) {
  const size_t verts = std::min({coords.size() / 3, s.vert_norm.size() / 3, s.vert_col.size() / 4});
  if (verts > static_cast<size_t>(Surface::kMaxIndex)) return true;
  const size_t n = static_cast<size_t>(std::max(s.no_tris, 0)) * 3;
  if (n > s.tris.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (s.tris[i] >= verts) return false;
  return true;
}

}  // namespace

void Mesh::UpdateShadow() {
  Sprite* sprite = dynamic_cast<Sprite*>(this);
  const Matrix& m = sprite != nullptr ? mat_sp : mat;
  auto anim_it = anim_surf_list.begin();
  for (Surface* s : surf_list) {
    Surface* a = anim_it != anim_surf_list.end() ? *anim_it : nullptr;
    const std::vector<float>& coords = (anim_render != 0 && a != nullptr) ? a->vert_coords : s->vert_coords;
    if (CornersWithin(*s, coords)) {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      glVertexPointer(3, GL_FLOAT, 0, coords.data());
      glNormalPointer(GL_FLOAT, 0, s->vert_norm.data());
      glColorPointer(4, GL_FLOAT, 0, s->vert_col.data());
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glMultMatrixf(&m.grid[0][0]);
      glDrawElements(GL_TRIANGLES, std::max(s->no_tris, 0) * 3, GL_UNSIGNED_SHORT, s->tris.data());
      glPopMatrix();
    }
    if (anim != 0 && anim_it != anim_surf_list.end()) ++anim_it;
  }
}
