// Stencil masks: building the mask from meshes, the stencil test left for
// later draws, and the clear quad over the masked area.
#include "engine/render/stencil.h"

#include <GL/glew.h>

#include <iterator>

#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/keyed_lists.h"
#include "engine/core/maths.h"
#include "engine/geometry/mesh.h"
#include "engine/render/draw_state.h"
#include "engine/render/screen_quad.h"
#include "engine/material/texture.h"

int Stencil::stencil_clear = 0;

namespace {

// One mesh's place in one stencil: where the mesh and its mode stand in the
// stencil's lists. Each place stands in the list of its stencil, of its mesh
// and of the mesh's parent when it was added (the parent it keeps while it is
// out of the tree), so that freeing an entity finds the places that name it
// without visiting any other.
struct StencilPlace {
  Stencil* stencil = nullptr;
  std::list<Mesh*>::iterator mesh;
  std::list<int>::iterator mode;
  KeyedLink<StencilPlace> by_stencil;
  KeyedLink<StencilPlace> by_mesh;
  KeyedLink<StencilPlace> by_parent;
};

using PlacesByStencil = KeyedLists<StencilPlace, &StencilPlace::by_stencil>;
using PlacesByMesh = KeyedLists<StencilPlace, &StencilPlace::by_mesh>;
using PlacesByParent = KeyedLists<StencilPlace, &StencilPlace::by_parent>;

// Never destroyed: stencils may outlive the statics at exit.
PlacesByStencil& ByStencil() {
  static auto* lists = new PlacesByStencil();
  return *lists;
}
PlacesByMesh& ByMesh() {
  static auto* lists = new PlacesByMesh();
  return *lists;
}
PlacesByParent& ByParent() {
  static auto* lists = new PlacesByParent();
  return *lists;
}

// Takes the place out of every list (the stencil's own lists stay as they are).
void DropPlace(StencilPlace* place) {
  ByStencil().Leave(place);
  ByMesh().Leave(place);
  ByParent().Leave(place);
  delete place;
}

}  // namespace

Stencil::Stencil() = default;

// Its places go with it.
Stencil::~Stencil() { ByStencil().TakeAll(this, DropPlace); }

Stencil* Stencil::CreateStencil() {
  if (ContextCurrent()) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    stencil_clear = (bits - 1) ^ 2;
  }
  return new Stencil();
}

void Stencil::FreeStencil() {
  meshes.clear();
  modes.clear();
  delete this;
}

void Stencil::StencilMesh(Mesh* mesh, int mode) {
  if (mesh == nullptr) return;
  // Out of the child list it stands in; the parent pointer stays.
  Entity* parent = mesh->GetParent();
  if (parent != nullptr) {
    parent->child_list.Remove(mesh);
  } else if (Global::root_ent != nullptr) {
    Global::root_ent->child_list.Remove(mesh);
  }
  meshes.push_back(mesh);
  modes.push_back(mode);
  auto* place = new StencilPlace{this, std::prev(meshes.end()), std::prev(modes.end()), {}, {}, {}};
  ByStencil().Enter(this, place);
  ByMesh().Enter(mesh, place);
  ByParent().Enter(mesh->parent, place);
}

void Stencil::StencilClsColor(float red, float green, float blue) {
  cls_r = red * kColorScale;
  cls_g = green * kColorScale;
  cls_b = blue * kColorScale;
}

void Stencil::StencilClsMode(int color_flag, int depth_flag) {
  cls_color = color_flag != 0 ? 1 : 0;
  cls_zbuffer = depth_flag != 0 ? 1 : 0;
}

void Stencil::StencilAlpha(float alpha_value) { alpha = alpha_value; }

void Stencil::StencilMode(int ref_offset, int comparison) {
  ref = ref_offset;
  compare = comparison;
}

void Stencil::UseStencil() {
  // The mask pass: stencil only.
  glClearStencil(stencil_clear);
  glClear(GL_STENCIL_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);

  // Each mesh by its mode.
  auto mode_it = modes.begin();
  for (Mesh* mesh : meshes) {
    const int mode = mode_it != modes.end() ? *mode_it : 0;
    if (mode_it != modes.end()) ++mode_it;
    if (mesh == nullptr) continue;
    switch (mode) {
      case 1:
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        mesh->UpdateShadow();
        break;
      case -1:
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        mesh->UpdateShadow();
        break;
      case 2:
      case -2:
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, mode == 2 ? GL_DECR : GL_INCR);
        mesh->UpdateShadow();
        glCullFace(GL_BACK);
        glStencilOp(GL_KEEP, GL_KEEP, mode == 2 ? GL_INCR : GL_DECR);
        mesh->UpdateShadow();
        break;
      default:
        mesh->UpdateShadow();
        break;
    }
  }

  // Colour writes by the clear mode; the test for what comes next.
  const GLboolean c = cls_color != 0 ? GL_TRUE : GL_FALSE;
  glColorMask(c, c, c, GL_TRUE);
  const GLint reference = stencil_clear + ref;
  switch (compare) {
    case 0:
      glStencilFunc(GL_NOTEQUAL, reference, ~0u);
      break;
    case 1:
      glStencilFunc(GL_EQUAL, reference, ~0u);
      break;
    case 2:
      glStencilFunc(GL_LEQUAL, reference, ~0u);
      break;
    case 3:
      glStencilFunc(GL_GEQUAL, reference, ~0u);
      break;
    default:
      break;
  }
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

  // The clear quad over the pixels that pass.
  screen_quad::Begin();
  const GLfloat ambient[4] = {cls_r, cls_g, cls_b, alpha};
  const GLfloat diffuse[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
  draw_state::MaterialChanged();
  if (alpha < 1.0f) screen_quad::AlphaBlend();
  if (cls_zbuffer != 0) {
    glDepthRange(1.0, 1.0);
    glDepthFunc(GL_ALWAYS);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  screen_quad::FullBright();
  screen_quad::PointArrays(false);
  screen_quad::Draw();

  // Depth as it was; matrices back.
  if (cls_zbuffer != 0) {
    glDepthRange(0.0, 1.0);
    glDepthFunc(GL_LEQUAL);
  } else {
    glEnable(GL_DEPTH_TEST);
  }
  screen_quad::End();
  if (cls_color == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Stencil::ForgetEntity(Entity* entity) {
  if (entity == nullptr) return;
  // Every place of the mesh leaves its stencil, mode and all.
  ByMesh().TakeAll(entity, [](StencilPlace* place) {
    place->stencil->meshes.erase(place->mesh);
    place->stencil->modes.erase(place->mode);
    DropPlace(place);
  });
  // The stencil meshes it was the parent of forget it (one that has changed
  // parents since it was added no longer names it).
  ByParent().TakeAll(entity, [entity](StencilPlace* place) {
    Mesh* m = *place->mesh;
    if (m->parent == entity) m->parent = nullptr;
  });
}

void StopStencil() { glDisable(GL_STENCIL_TEST); }
