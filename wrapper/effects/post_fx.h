// TPostFX: the wrapper of a camera's post-processing chain. It forwards
// each operation to the flat function of the same name with the instances
// of its wrapper arguments (null for Null and for freed wrappers) and
// copies of its texts. The comments of the commands in wrapper/commands.h
// say what each number argument (counts, formats, attachments, units) means.
//
// A chain has no free operation: hiding its camera (HideEntity, on the
// camera or a parent) turns the chain off until the camera is shown again,
// and a chain whose camera was freed stops rendering.
//
// Ownership: postfx_map holds the wrappers.
#pragma once

#include <string>

#include "engine/api/quarvel.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TCamera;
class TShader;

class TPostFX : public Wrapper, public FamilyOps<TPostFX, PostFX> {
 public:
  using Engine = PostFX;
  using Callback = qvPostFXCallback;

  static FamilyMap& Family();
  PostFX* chain() const { return LiveAs<PostFX>(); }

  // ---- Methods ----------------------------------------------------------------
  TPostFX() = default;
  ~TPostFX() override = default;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;
  // A chain of `passes` passes run after the camera renders; Null when the
  // engine makes none (no camera, a pass count out of range).
  static Ref<TPostFX> CreatePostFX(const Ref<TCamera>& camera, int passes);
  int AddRenderTarget(int pass, int colour_count, int depth, int bits, float scale);
  int PostFXShader(int pass, const Ref<TShader>& shader);
  int PostFXShaderPass(int pass, const std::string& uniform_name, int value);
  int PostFXBuffer(int pass, int source_pass, int attachment, int unit);
  // texture: a tex_map wrapper; any other wrapper passes as Null.
  int PostFXTexture(int pass, const Ref<Wrapper>& texture, int unit, int frame);
  // Run by the engine once per frame after the pass.
  int PostFXFunction(int pass, Callback function);
};

}  // namespace quarvel
