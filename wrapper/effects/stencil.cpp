/*
 * Wraps engine stencil masks in TStencil wrappers held by stencil_map. Each operation fetches the
 * live stencil through stencil(), which answers null once exists is 0, and calls the flat function
 * only when there is one. StencilMesh also copies again the child mirror the mesh was taken from.
 * FreeStencil frees the engine stencil only once.
 */
#include "wrapper/effects/stencil.h"

#include "wrapper/binding/family_map.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/scene/world_state.h"

namespace quarvel {

// ---- TStencil -----------------------------------------------------------------------

FamilyMap& TStencil::Family() {
  // Looked up by name once, on the first call.
  static FamilyMap& map = FamilyMap::Of("stencil_map");
  return map;
}

void TStencil::InitFields() { exists = 1; }

Ref<TStencil> TStencil::CreateStencil() { return CreateObject(qvCreateStencil()); }

int TStencil::StencilAlpha(float alpha) {
  if (Stencil* s = stencil()) qvStencilAlpha(s, alpha);
  return 0;
}

int TStencil::StencilClsColor(float red, float green, float blue) {
  if (Stencil* s = stencil()) qvStencilClsColor(s, red, green, blue);
  return 0;
}

int TStencil::StencilClsMode(int clear_color, int clear_depth) {
  if (Stencil* s = stencil()) qvStencilClsMode(s, clear_color, clear_depth);
  return 0;
}

int TStencil::StencilMesh(const Ref<TMesh>& mesh, int mode) {
  Stencil* s = stencil();
  // Both a live stencil and an engine mesh are needed; a Null wrapper gives a null mesh.
  Mesh* m = mesh != nullptr ? mesh->mesh() : nullptr;
  if (s == nullptr || m == nullptr) return 0;
  qvStencilMesh(s, m, mode);
  // The parent is read through the mesh's weak reference; with no parent, the root's child mirror
  // is copied instead, provided RootChildList returns one.
  if (const Ref<TEntity> parent = mesh->parent.lock())
    parent->CopyList(parent->child_list);
  else if (MirrorOf<TEntity>* root = RootChildList())
    TWorldState::root_ent()->CopyList(*root);
  return 0;
}

int TStencil::StencilMode(int mode, int comparison) {
  if (Stencil* s = stencil()) qvStencilMode(s, mode, comparison);
  return 0;
}

int TStencil::UseStencil(const Ref<TStencil>& stencil) {
  // A Null or freed stencil reaches the engine as null: the test goes off.
  qvUseStencil(stencil != nullptr ? stencil->stencil() : nullptr);
  return 0;
}

int TStencil::FreeStencil() {
  Stencil* s = stencil();
  if (s == nullptr) return 0;
  // exists drops to 0 before the engine call, so a second FreeStencil returns at the check above.
  exists = 0;
  // Keeps this wrapper alive until the engine stencil is freed and marked.
  const Ref<Wrapper> keep = shared_from_this();
  qvFreeStencil(s);
  MarkFreed(s);
  return 0;
}

}  // namespace quarvel
