// TStencil: the wrapper of a stencil mask. It forwards each operation to
// the flat function of the same name with the instances of its wrapper
// arguments (null for Null and for freed wrappers); the meaning of the
// number arguments (modes, comparisons) is the engine's.
//
// A stencil is freed once through FreeStencil; a freed wrapper does
// nothing and answers 0 or Null.
//
// Ownership: stencil_map holds the wrappers.
#pragma once

#include "engine/api/quarvel.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TMesh;

class TStencil : public Wrapper, public FamilyOps<TStencil, Stencil> {
 public:
  using Engine = Stencil;

  static FamilyMap& Family();
  Stencil* stencil() const { return exists == 1 ? LiveAs<Stencil>() : nullptr; }

  // ---- Methods ----------------------------------------------------------------
  TStencil() = default;
  ~TStencil() override = default;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  // Sets exists to 1.
  void InitFields() override;
  static Ref<TStencil> CreateStencil();
  int StencilAlpha(float alpha);
  int StencilClsColor(float red, float green, float blue);
  int StencilClsMode(int clear_color, int clear_depth);
  // Adds the mesh to the mask; the engine takes it out of its parent's (or
  // the root's) children, and that child mirror is copied again.
  int StencilMesh(const Ref<TMesh>& mesh, int mode);
  int StencilMode(int mode, int comparison);
  // Applies the stencil to what is drawn next; Null switches the stencil
  // test off.
  static int UseStencil(const Ref<TStencil>& stencil);
  // Frees the engine stencil once (its meshes stay).
  int FreeStencil();
};

}  // namespace quarvel
