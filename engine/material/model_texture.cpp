// The texture entries of the model readers: a texture record of a model file
// loads through the texture loader and its cache, or stays a placeholder.
#include "engine/material/model_texture.h"

#include <algorithm>

#include "engine/material/texture.h"

Texture* LoadModelTexture(const std::string& file, int flags) {
  std::string name = file;
  return Texture::LoadTexture(name, flags);
}

ModelTexture LoadModelTexture(const std::string& file, const ModelTextureSettings& settings) {
  // The record the loader fills (or, on a cache hit, leaves as it was). Its
  // transform is taken as the file gives it, not through the texture
  // commands, which store the inverse.
  Texture* record = Texture::NewTexture();
  record->blend = settings.blend;
  record->coords = settings.coords;
  record->u_pos = settings.u_pos;
  record->v_pos = settings.v_pos;
  record->u_scale = settings.u_scale;
  record->v_scale = settings.v_scale;
  record->angle = settings.angle;

  std::string name = file;
  Texture* got = Texture::LoadTexture(name, settings.flags, record);

  ModelTexture out;
  if (got == nullptr) {
    out.texture = record;
    out.source = ModelTexture::Source::kPlaceholder;
  } else if (got == record) {
    out.texture = record;
    out.source = ModelTexture::Source::kLoaded;
  } else {
    delete record;
    out.texture = got;
    out.source = ModelTexture::Source::kCached;
  }
  out.flags = out.texture->flags;
  out.gl_name = out.texture->texture;
  return out;
}

void SettleModelTexture(const ModelTexture& t, bool named) {
  if (t.texture == nullptr || t.source != ModelTexture::Source::kPlaceholder) return;
  if (named) {
    Texture::tex_list_placeholders.push_back(t.texture);
  } else {
    delete t.texture;
  }
}

void DropModelTexture(const ModelTexture& t) {
  if (t.texture == nullptr) return;
  switch (t.source) {
    case ModelTexture::Source::kLoaded:
    case ModelTexture::Source::kPlaceholder:
      delete t.texture;
      break;
    case ModelTexture::Source::kCached: {
      // The loader handed the cached texture out once more; give that handle
      // back (the latest one), leaving the cache and older handles alone.
      auto& handles = Texture::tex_list;
      const auto rit = std::find(handles.rbegin(), handles.rend(), t.texture);
      if (rit != handles.rend()) handles.erase(std::next(rit).base());
      break;
    }
  }
}

void SetModelTextureParameter(Texture* texture, ModelTextureParameter which, float value) {
  if (texture == nullptr) return;
  switch (which) {
    case ModelTextureParameter::kUScale: texture->u_scale = value; break;
    case ModelTextureParameter::kVScale: texture->v_scale = value; break;
    case ModelTextureParameter::kUPos: texture->u_pos = value; break;
    case ModelTextureParameter::kVPos: texture->v_pos = value; break;
    case ModelTextureParameter::kAngle: texture->angle = value; break;
  }
}
