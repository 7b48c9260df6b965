/*
 * Binds a camera's post-processing chain to a TPostFX wrapper held in the postfx_map family.
 * CreatePostFX asks the engine for the chain and wraps the result through CreateObject. Every
 * other operation looks up the live engine chain with chain() and calls the flat function only
 * when one exists, and it answers 0 either way.
 */
#include "wrapper/effects/post_fx.h"

#include "wrapper/binding/family_map.h"
#include "wrapper/material/shader.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/texture_slots.h"

namespace quarvel {

FamilyMap& TPostFX::Family() {
  // The function-local static looks the map up by name once, on the first call.
  static FamilyMap& map = FamilyMap::Of("postfx_map");
  return map;
}

// A chain has no engine fields to bind, so this only marks the wrapper as existing.
void TPostFX::InitFields() { exists = 1; }

Ref<TPostFX> TPostFX::CreatePostFX(const Ref<TCamera>& camera, int passes) {
  // The camera's engine instance goes to the engine together with the pass count; CreateObject
  // wraps whatever chain comes back.
  return CreateObject(qvCreatePostFX(InstanceAs<Camera>(camera), passes));
}

int TPostFX::AddRenderTarget(int pass, int colour_count, int depth, int bits, float scale) {
  if (PostFX* c = chain()) qvAddRenderTarget(c, pass, colour_count, depth, bits, scale);
  return 0;
}

int TPostFX::PostFXShader(int pass, const Ref<TShader>& shader) {
  if (PostFX* c = chain()) qvPostFXShader(c, pass, TShader::GetInstance(shader));
  return 0;
}

int TPostFX::PostFXShaderPass(int pass, const std::string& uniform_name, int value) {
  // The uniform name reaches the engine as a C string that stays valid only for this call.
  if (PostFX* c = chain()) qvPostFXShaderPass(c, pass, uniform_name.c_str(), value);
  return 0;
}

int TPostFX::PostFXBuffer(int pass, int source_pass, int attachment, int unit) {
  if (PostFX* c = chain()) qvPostFXBuffer(c, pass, source_pass, attachment, unit);
  return 0;
}

int TPostFX::PostFXTexture(int pass, const Ref<Wrapper>& texture, int unit, int frame) {
  // TextureInstance turns the wrapper into the engine texture handed to the pass at the given unit
  // and frame.
  if (PostFX* c = chain()) qvPostFXTexture(c, pass, TextureInstance(texture), unit, frame);
  return 0;
}

int TPostFX::PostFXFunction(int pass, Callback function) {
  if (PostFX* c = chain()) qvPostFXFunction(c, pass, function);
  return 0;
}

}  // namespace quarvel
