// Flat commands for textures, brushes, stencil masks, stencil shadows and
// post-processing chains.

#include <string>
#include <unordered_set>

#include "engine/api/flag.h"
#include "engine/api/quarvel.h"
#include "engine/core/brush.h"
#include "engine/render/post_fx.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/material/model_texture.h"
#include "engine/material/texture.h"

namespace {
// The index of the next free entry of a texture's own environment table, or
// -1 when the call only empties the table (a target or parameter name of 0)
// or the table is full.
int NextTexEnvEntry(Texture* texture, int target, int pname) {
  // A target or parameter name of 0 is the signal to empty the table: the count drops to 0, and -1
  // tells the caller to write nothing.
  if (target == 0 || pname == 0) {
    texture->tex_env_count = 0;
    return -1;
  }
  // When the table already holds kMaxTexEnv entries, the new one is dropped without error and the
  // count stays where it is.
  if (texture->tex_env_count >= Texture::kMaxTexEnv) return -1;
  // The next free slot is the current count; the caller fills it and only then raises the count.
  return texture->tex_env_count;
}
}  // namespace

extern "C" {

// ---- Textures -----------------------------------------------------------------------

Texture* qvNewTexture() { return Texture::NewTexture(); }

Texture* qvCreateTexture(int width, int height, int flags, int frames) {
  return Texture::CreateTexture(width, height, flags, frames);
}

// The texture argument is passed on to LoadTexture together with the copied file name.
Texture* qvLoadTexture(const char* file, int flags, Texture* texture) {
  std::string name(file);
  return Texture::LoadTexture(name, flags, texture);
}

Texture* qvLoadAnimTexture(const char* file, int flags, int frame_width, int frame_height,
                           int first_frame, int frame_count, Texture* texture) {
  std::string name(file);
  return Texture::LoadAnimTexture(name, flags, frame_width, frame_height, first_frame,
                                  frame_count, texture);
}

Texture* qvLoadMaterial(const char* file, int flags, int frame_width, int frame_height,
                        int first_frame, int frame_count) {
  return Texture::LoadMaterial(std::string(file), flags, frame_width, frame_height, first_frame,
                               frame_count);
}

void qvFreeTexture(Texture* texture) { texture->FreeTexture(); }

std::int32_t qvReleaseTexture(Texture* texture) {
  // Gives 1 when FreeTexture reports true and 0 otherwise, including for a null texture, so the
  // bool reaches C as an int.
  if (texture == nullptr) return 0;
  return texture->FreeTexture() ? 1 : 0;
}

void qvDestroyTexture(Texture* texture, std::int32_t held_by_nothing) {
  if (texture == nullptr) return;
  // The flag is written on the object just before delete, so it is the value the object holds
  // while being destroyed.
  texture->held_by_nothing = held_by_nothing != 0;
  delete texture;
}

void qvGiveBackTextureHandle(Texture* texture) { GiveBackTextureHandle(texture); }

void qvClearTextures(void (*freeing)(const void* address)) {
  // Before clearing, each texture address in the loaded and placeholder lists is handed to
  // freeing, loaded ones first. A null callback skips that step, but the textures are still
  // cleared.
  if (freeing != nullptr) {
    // A texture stands once in one of the two lists (placeholders are never
    // cached), but the flat layer can append to the cache: each address is
    // told once.
    std::unordered_set<const Texture*> told;
    const auto tell = [&](const Texture* t) {
      // insert().second is true only the first time an address is seen, so a texture found in both
      // lists, or twice in one, is told once; null entries are never told.
      if (t != nullptr && told.insert(t).second) freeing(t);
    };
    for (const Texture* t : Texture::tex_list_loaded) tell(t);
    for (const Texture* t : Texture::tex_list_placeholders) tell(t);
  }
  // Clearing comes after every call to freeing, so the callback gets each address before
  // ClearTextures runs.
  Texture::ClearTextures();
}

void qvTextureBlend(Texture* texture, int mode) { texture->TextureBlend(mode); }
void qvTextureCoords(Texture* texture, int set) { texture->TextureCoords(set); }
void qvScaleTexture(Texture* texture, float u_scale, float v_scale) {
  texture->ScaleTexture(u_scale, v_scale);
}
void qvPositionTexture(Texture* texture, float u, float v) { texture->PositionTexture(u, v); }
void qvRotateTexture(Texture* texture, float angle) { texture->RotateTexture(angle); }
void qvTextureMultitex(Texture* texture, float factor) { texture->TextureMultitex(factor); }
void qvTextureAnIsotropic(Texture* texture, float level) { texture->TextureAnIsotropic(level); }

void qvTextureFilter(const char* match_text, int flags) {
  Texture::TextureFilter(std::string(match_text), flags);
}

void qvClearTextureFilters() { Texture::ClearTextureFilters(); }

// Only the flags field changes; nothing is reloaded or re-filtered here.
void qvTextureFlags(Texture* texture, int flags) { texture->flags = flags; }
int qvTextureWidth(Texture* texture) { return texture->width; }
int qvTextureHeight(Texture* texture) { return texture->height; }
// The pointer comes from the texture's file string and stays valid only while that string is
// neither changed nor destroyed.
const char* qvTextureName(Texture* texture) { return texture->file.c_str(); }
void qvSetCubeFace(Texture* texture, int face) { texture->cube_face = face; }
void qvSetCubeMode(Texture* texture, int mode) { texture->cube_mode = mode; }

// Adds one integer texture-environment entry. For example, with two entries stored and a non-zero
// target and pname, the values go into slot 2, the blend becomes custom and the count becomes 3. A
// 0 target or pname empties the table instead.
void qvTextureGLTexEnvi(Texture* texture, int target, int pname, int value) {
  if (texture == nullptr) return;
  const int i = NextTexEnvEntry(texture, target, pname);
  if (i < 0) return;
  texture->tex_env_target[i] = target;
  texture->tex_env_pname[i] = pname;
  texture->tex_env_int[i] = value;
  // Each added entry switches the texture to the custom combine mode.
  texture->TextureBlend(TEX_COMBINE_CUSTOM);
  // The count rises only after the slot is filled, so NextTexEnvEntry never hands out a slot that
  // is half written.
  ++texture->tex_env_count;
}

void qvTextureGLTexEnvf(Texture* texture, int target, int pname, float value) {
  if (texture == nullptr) return;
  const int i = NextTexEnvEntry(texture, target, pname);
  if (i < 0) return;
  texture->tex_env_target[i] = target;
  texture->tex_env_pname[i] = pname;
  // A float entry stores 0 as its integer value and keeps the float alongside it.
  texture->tex_env_int[i] = 0;
  texture->tex_env_float[i] = value;
  // The float value also overwrites the texture's multitex_factor.
  texture->multitex_factor = value;
  texture->TextureBlend(TEX_COMBINE_CUSTOM);
  ++texture->tex_env_count;
}

void qvBufferToTex(Texture* texture, unsigned char* buffer, int frame) {
  texture->BufferToTex(buffer, frame);
}

void qvTexToBuffer(Texture* texture, unsigned char* buffer, int frame) {
  texture->TexToBuffer(buffer, frame);
}

void qvBackBufferToTex(Texture* texture, int frame) { texture->BackBufferToTex(frame); }

void qvCameraToTex(Texture* texture, Camera* camera, int frame) {
  texture->CameraToTex(camera, frame);
}

void qvDepthBufferToTex(Texture* texture, Camera* camera) { texture->DepthBufferToTex(camera); }

// ---- Brushes -------------------------------------------------------------------------

Brush* qvCreateBrush(float red, float green, float blue) {
  return Brush::CreateBrush(red, green, blue);
}

Brush* qvLoadBrush(const char* file, int flags, float u_scale, float v_scale) {
  return Brush::LoadBrush(std::string(file), flags, u_scale, v_scale);
}

void qvFreeBrush(Brush* brush) { brush->FreeBrush(); }
void qvBrushColor(Brush* brush, float red, float green, float blue) {
  brush->BrushColor(red, green, blue);
}
void qvBrushAlpha(Brush* brush, float alpha) { brush->BrushAlpha(alpha); }
void qvBrushShininess(Brush* brush, float shininess) { brush->BrushShininess(shininess); }
void qvBrushTexture(Brush* brush, Texture* texture, int frame, int index) {
  brush->BrushTexture(texture, frame, index);
}
void qvBrushBlend(Brush* brush, int blend) { brush->BrushBlend(blend); }
void qvBrushFX(Brush* brush, int fx) { brush->BrushFX(fx); }
Texture* qvGetBrushTexture(Brush* brush, int index) { return brush->GetBrushTexture(index); }

void qvBrushGLColor(Brush* brush, float red, float green, float blue, float alpha) {
  // The four values are written straight into the brush fields rather than going through
  // BrushColor or BrushAlpha.
  brush->red = red;
  brush->green = green;
  brush->blue = blue;
  brush->alpha = alpha;
}

void qvBrushGLBlendFunc(Brush* brush, int source_factor, int destination_factor) {
  brush->glblend_src = source_factor;
  brush->glblend_dst = destination_factor;
  // Blend mode 6 is the one in which the renderer uses the brush's own factors.
  brush->BrushBlend(6);
}

// ---- Stencil masks ---------------------------------------------------------------------

Stencil* qvCreateStencil() { return Stencil::CreateStencil(); }

void qvFreeStencil(Stencil* stencil) {
  // A null stencil is ignored.
  if (stencil != nullptr) stencil->FreeStencil();
}

void qvStencilMesh(Stencil* stencil, Mesh* mesh, int mode) { stencil->StencilMesh(mesh, mode); }

void qvStencilMode(Stencil* stencil, int mode, int comparison) {
  stencil->StencilMode(mode, comparison);
}

void qvStencilClsColor(Stencil* stencil, float red, float green, float blue) {
  stencil->StencilClsColor(red, green, blue);
}

void qvStencilClsMode(Stencil* stencil, int clear_color, int clear_stencil) {
  stencil->StencilClsMode(clear_color, clear_stencil);
}

void qvStencilAlpha(Stencil* stencil, float alpha) { stencil->StencilAlpha(alpha); }

void qvUseStencil(Stencil* stencil) {
  // A null stencil turns stenciling off through StopStencil instead of selecting a stencil.
  if (stencil == nullptr) {
    StopStencil();
    return;
  }
  stencil->UseStencil();
}

// ---- Stencil shadows --------------------------------------------------------------------

ShadowObject* qvCreateShadow(Mesh* caster, int static_shadow) {
  return ShadowObject::CreateShadow(caster, Flag(static_shadow));
}

void qvFreeShadow(ShadowObject* shadow) { shadow->FreeShadow(); }

// Resetting only zeroes VCreated; the shadow is otherwise left as it is.
void qvResetShadow(ShadowObject* shadow) { shadow->VCreated = 0; }

// ---- Post-processing chains ---------------------------------------------------------------

PostFX* qvCreatePostFX(Camera* camera, int passes) { return PostFX::CreatePostFX(camera, passes); }

void qvAddRenderTarget(PostFX* chain, int pass, int colour_count, int depth, int bits,
                       float scale) {
  // The int depth goes through Flag before AddRenderTarget sees it; the other numbers are passed
  // on unchanged.
  chain->AddRenderTarget(pass, colour_count, Flag(depth), bits, scale);
}

void qvPostFXShader(PostFX* chain, int pass, Shader* shader) { chain->PostFXShader(pass, shader); }

void qvPostFXShaderPass(PostFX* chain, int pass, const char* uniform_name, int value) {
  // The name is copied into a std::string and only its c_str pointer is passed, which stays valid
  // for the length of this call.
  const std::string name(uniform_name);
  chain->PostFXShaderPass(pass, name.c_str(), value);
}

void qvPostFXBuffer(PostFX* chain, int pass, int source_pass, int attachment, int unit) {
  chain->PostFXBuffer(pass, source_pass, attachment, unit);
}

void qvPostFXTexture(PostFX* chain, int pass, Texture* texture, int unit, int frame) {
  chain->PostFXTexture(pass, texture, unit, frame);
}

void qvPostFXFunction(PostFX* chain, int pass, qvPostFXCallback callback) {
  chain->PostFXFunction(pass, callback);
}

}  // extern "C"
