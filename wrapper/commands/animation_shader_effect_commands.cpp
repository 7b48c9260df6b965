// The extended commands of animation, shaders and render effects.
#include <string>

#include "wrapper/commands.h"
#include "wrapper/commands/dispatch.h"

namespace quarvel {

using dispatch::Ask;
using dispatch::Do;
using dispatch::DoFlat;

// ---- Animation -------------------------------------------------------------------

int AddAnimSeq(const Ref<TEntity>& entity, int length) {
  // Ask passes the member's own answer back as the command's result, which is why ShaderTexture
  // below can cast Ask's result to a texture.
  return Ask(entity, &TEntity::AddAnimSeq, length);
}

int AlignToVector(const Ref<TEntity>& entity, float x, float y, float z, int axis, int rate) {
  // Only whole-number rates reach the entity.
  return Do(entity, &TEntity::AlignToVector, x, y, z, axis, static_cast<float>(rate));
}

int LoadAnimSeq(const Ref<TEntity>& entity, const std::string& file) {
  // The file name is passed through as given; any loading and its answer come from the entity's
  // member.
  return Ask(entity, &TEntity::LoadAnimSeq, file);
}

int SetAnimKey(const Ref<TEntity>& entity, float frame, int position_key, int rotation_key,
               int scale_key) {
  // The frame is a float while the three key flags are ints, in the order position, rotation,
  // scale.
  return Ask(entity, &TEntity::SetAnimKey, frame, position_key, rotation_key, scale_key);
}

// ---- Planes and intersection -----------------------------------------------------------

Ref<TMesh> CreatePlane(int divisions, const Ref<TEntity>& parent) {
  // A static creator: there is no receiver to check, and parent goes to it as given.
  return TMesh::CreatePlane(divisions, parent);
}
int MeshesIntersect(const Ref<TMesh>& mesh1, const Ref<TMesh>& mesh2) {
  // mesh1 is the receiver and mesh2 the argument, so their order decides which wrapper Ask
  // dispatches on.
  return Ask(mesh1, &TMesh::MeshesIntersect, mesh2);
}

// ---- Post-processing -----------------------------------------------------------------

Ref<TPostFX> CreatePostFX(const Ref<TCamera>& camera, int passes) {
  // The camera wrapper and pass count go to the static creator as given; the commands below then
  // address passes by number.
  return TPostFX::CreatePostFX(camera, passes);
}
int AddRenderTarget(const Ref<TPostFX>& fx, int pass, int colour_count, int depth, int bits,
                    float scale) {
  return Ask(fx, &TPostFX::AddRenderTarget, pass, colour_count, depth, bits, scale);
}
int PostFXShader(const Ref<TPostFX>& fx, int pass, const Ref<TShader>& shader) {
  return Ask(fx, &TPostFX::PostFXShader, pass, shader);
}
int PostFXShaderPass(const Ref<TPostFX>& fx, int pass, const std::string& uniform_name,
                     int value) {
  return Ask(fx, &TPostFX::PostFXShaderPass, pass, uniform_name, value);
}
int PostFXBuffer(const Ref<TPostFX>& fx, int pass, int source_pass, int attachment, int unit) {
  return Ask(fx, &TPostFX::PostFXBuffer, pass, source_pass, attachment, unit);
}
int PostFXTexture(const Ref<TPostFX>& fx, int pass, const Ref<TTexture>& texture, int unit,
                  int frame) {
  // The texture is widened to the base Wrapper because that is the type the member takes;
  // ShaderMaterial does the same for materials.
  return Ask(fx, &TPostFX::PostFXTexture, pass, Ref<Wrapper>(texture), unit, frame);
}
int PostFXFunction(const Ref<TPostFX>& fx, int pass, TPostFX::Callback function) {
  // The callback is forwarded unchanged along with the pass number.
  return Ask(fx, &TPostFX::PostFXFunction, pass, function);
}

// ---- Shaders and materials -----------------------------------------------------------

Ref<TShader> LoadShader(const std::string& name, const std::string& vertex_file,
                        const std::string& fragment_file) {
  // File-based loading takes paths, while CreateShader below takes the source text itself; in
  // both, the name comes first.
  return TShader::LoadShader(name, vertex_file, fragment_file);
}
Ref<TShader> CreateShader(const std::string& name, const std::string& vertex_source,
                          const std::string& fragment_source) {
  return TShader::CreateShader(name, vertex_source, fragment_source);
}
Ref<TShader> LoadShaderVGF(const std::string& name, const std::string& vertex_file,
                           const std::string& geometry_file, const std::string& fragment_file) {
  // The VGF variants add a geometry stage between vertex and fragment, in that argument order.
  return TShader::LoadShaderVGF(name, vertex_file, geometry_file, fragment_file);
}
Ref<TShader> CreateShaderVGF(const std::string& name, const std::string& vertex_source,
                             const std::string& geometry_source,
                             const std::string& fragment_source) {
  return TShader::CreateShaderVGF(name, vertex_source, geometry_source, fragment_source);
}
int ShadeSurface(const Ref<TSurface>& surface, const Ref<TShader>& shader) {
  // DoFlat calls the flat engine function with the engine instances of both wrappers, so the
  // surface and shader are unwrapped here rather than dispatched on a wrapper member.
  return DoFlat(TSurface::GetInstance(surface), qvShadeSurface, TShader::GetInstance(shader));
}
int ShadeMesh(const Ref<TMesh>& mesh, const Ref<TShader>& shader) {
  // The mesh's engine instance is fetched through the entity getter, which answers an entity, and
  // is then cast down to the Mesh that the flat call takes.
  return DoFlat(static_cast<Mesh*>(TEntity::GetInstance(mesh)), qvShadeMesh,
                TShader::GetInstance(shader));
}
int ShadeEntity(const Ref<TEntity>& entity, const Ref<TShader>& shader) {
  return DoFlat(TEntity::GetInstance(entity), qvShadeEntity, TShader::GetInstance(shader));
}
Ref<TTexture> ShaderTexture(const Ref<TShader>& shader, const Ref<TTexture>& texture,
                            const std::string& sampler, int unit) {
  // Ask answers a base wrapper; dynamic_pointer_cast turns it into a texture, or into Null when it
  // is not one.
  return std::dynamic_pointer_cast<TTexture>(
      Ask(shader, &TShader::ShaderTexture, Ref<Wrapper>(texture), sampler, unit));
}
int SetFloat(const Ref<TShader>& shader, const std::string& name, float x) {
  return Do(shader, &TShader::SetFloat, name, x);
}
int SetFloat2(const Ref<TShader>& shader, const std::string& name, float x, float y) {
  return Do(shader, &TShader::SetFloat2, name, x, y);
}
int SetFloat3(const Ref<TShader>& shader, const std::string& name, float x, float y, float z) {
  return Do(shader, &TShader::SetFloat3, name, x, y, z);
}
int SetFloat4(const Ref<TShader>& shader, const std::string& name, float x, float y, float z,
              float w) {
  return Do(shader, &TShader::SetFloat4, name, x, y, z, w);
}
int UseFloat(const Ref<TShader>& shader, const std::string& name, float* x) {
  // The Use variants pass the caller's addresses, not values, so the shader is handed the
  // variables themselves rather than a copy taken now.
  return Do(shader, &TShader::UseFloat, name, x);
}
int UseFloat2(const Ref<TShader>& shader, const std::string& name, float* x, float* y) {
  return Do(shader, &TShader::UseFloat2, name, x, y);
}
int UseFloat3(const Ref<TShader>& shader, const std::string& name, float* x, float* y, float* z) {
  return Do(shader, &TShader::UseFloat3, name, x, y, z);
}
int UseFloat4(const Ref<TShader>& shader, const std::string& name, float* x, float* y, float* z,
              float* w) {
  return Do(shader, &TShader::UseFloat4, name, x, y, z, w);
}
int SetInteger(const Ref<TShader>& shader, const std::string& name, int x) {
  return Do(shader, &TShader::SetInteger, name, x);
}
int SetInteger2(const Ref<TShader>& shader, const std::string& name, int x, int y) {
  return Do(shader, &TShader::SetInteger2, name, x, y);
}
int SetInteger3(const Ref<TShader>& shader, const std::string& name, int x, int y, int z) {
  return Do(shader, &TShader::SetInteger3, name, x, y, z);
}
int SetInteger4(const Ref<TShader>& shader, const std::string& name, int x, int y, int z, int w) {
  return Do(shader, &TShader::SetInteger4, name, x, y, z, w);
}
int UseInteger(const Ref<TShader>& shader, const std::string& name, int* x) {
  return Do(shader, &TShader::UseInteger, name, x);
}
int UseInteger2(const Ref<TShader>& shader, const std::string& name, int* x, int* y) {
  return Do(shader, &TShader::UseInteger2, name, x, y);
}
int UseInteger3(const Ref<TShader>& shader, const std::string& name, int* x, int* y, int* z) {
  return Do(shader, &TShader::UseInteger3, name, x, y, z);
}
int UseInteger4(const Ref<TShader>& shader, const std::string& name, int* x, int* y, int* z,
                int* w) {
  return Do(shader, &TShader::UseInteger4, name, x, y, z, w);
}
int UseSurface(const Ref<TShader>& shader, const std::string& name, const Ref<TSurface>& surface,
               int mode) {
  // The surface wrapper and mode go to the member unchanged; UseEntity below has the same shape.
  return Do(shader, &TShader::UseSurface, name, surface, mode);
}
int UseMatrix(const Ref<TShader>& shader, const std::string& name, int mode) {
  return Do(shader, &TShader::UseMatrix, name, mode);
}
int ShaderMaterial(const Ref<TShader>& shader, const Ref<TMaterial>& material,
                   const std::string& sampler, int unit) {
  return Do(shader, &TShader::ShaderMaterial, Ref<Wrapper>(material), sampler, unit);
}
int AmbientShader(const Ref<TShader>& shader) {
  // A Null shader changes nothing: the current ambient shader stays in place and the answer is 0,
  // just as on success.
  if (shader == nullptr) return 0;
  TGlobal::ambient_shader() = shader;  // the previous one is let go
  // The global holds the new shader before its member is called, and the answer is 0 whatever the
  // member does.
  shader->AmbientShader();
  return 0;
}
int UseEntity(const Ref<TShader>& shader, const std::string& name, const Ref<TEntity>& entity,
              int mode) {
  return Do(shader, &TShader::UseEntity, name, entity, mode);
}
int ShaderFunction(const Ref<TShader>& shader, TShader::Callback enable,
                   TShader::Callback disable) {
  return Do(shader, &TShader::ShaderFunction, enable, disable);
}
// Ask relays the member's program number as the command's int.
int GetShaderProgram(const Ref<TShader>& shader) { return Ask(shader, &TShader::GetShaderProgram); }

// ---- Materials --------------------------------------------------------------------

Ref<TMaterial> LoadMaterial(const std::string& file, int flags, int frame_width,
                            int frame_height, int first_frame, int frame_count) {
  return TMaterial::LoadMaterial(file, flags, frame_width, frame_height, first_frame,
                                 frame_count);
}

// ---- Shadows ----------------------------------------------------------------------

Ref<TShadowObject> CreateShadow(const Ref<TMesh>& mesh, int static_flag) {
  return TShadowObject::CreateShadow(mesh, static_flag);
}

int FreeShadow(const Ref<TShadowObject>& shadow) {
  // Ask relays the shadow's free result as the command's int.
  return Ask(shadow, &TShadowObject::FreeShadow);
}

// The flag is written only when the wrapper, its engine shadow and the flag pointer all exist; the
// answer is 0 either way.
int ResetShadow(const Ref<TShadowObject>& shadow) {
  // Clearing the volume-built flag makes the next update build it again.
  if (shadow != nullptr && shadow->shadow() != nullptr && shadow->VCreated != nullptr)
    *shadow->VCreated = 0;
  return 0;
}

int ShadowColor(int red, int green, int blue, int alpha) {
  // This is a global setting with no receiver, so there is nothing to check and the answer is
  // always 0.
  qvShadowColor(red, green, blue, alpha);
  return 0;
}

// ---- Stencils -------------------------------------------------------------------------

Ref<TStencil> CreateStencil() { return TStencil::CreateStencil(); }
int StencilAlpha(const Ref<TStencil>& stencil, float alpha) {
  // The stencil setters all go through Do on the stencil wrapper, with their numbers unchanged.
  return Do(stencil, &TStencil::StencilAlpha, alpha);
}
int StencilClsColor(const Ref<TStencil>& stencil, float red, float green, float blue) {
  return Do(stencil, &TStencil::StencilClsColor, red, green, blue);
}
int StencilClsMode(const Ref<TStencil>& stencil, int clear_color, int clear_depth) {
  return Do(stencil, &TStencil::StencilClsMode, clear_color, clear_depth);
}
int StencilMesh(const Ref<TStencil>& stencil, const Ref<TMesh>& mesh, int mode) {
  // The mesh wrapper is passed on as a wrapper, not unwrapped as the flat Shade calls do.
  return Do(stencil, &TStencil::StencilMesh, mesh, mode);
}
int StencilMode(const Ref<TStencil>& stencil, int mode, int comparison) {
  return Do(stencil, &TStencil::StencilMode, mode, comparison);
}
int UseStencil(const Ref<TStencil>& stencil) {
  // Null is no receiver here: it switches stencil testing off.
  qvUseStencil(TStencil::GetInstance(stencil));
  // The answer is 0 for any stencil, Null included.
  return 0;
}

}  // namespace quarvel
