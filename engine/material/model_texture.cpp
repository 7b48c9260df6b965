// The texture entries of the model readers: a texture record of a model file
// loads through the texture loader and its cache, or stays a placeholder.
#include "engine/material/model_texture.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>

#include "engine/material/texture.h"

namespace {

// Gives back the latest handle the loader handed out for the texture.
void GiveBackHandle(Texture* texture) {
  auto& handles = Texture::tex_list;
  const auto rit = std::find(handles.rbegin(), handles.rend(), texture);
  if (rit != handles.rend()) handles.erase(std::next(rit).base());
}

// The placeholders kept for named textures, by file and settings, and the
// key each was kept under (a placeholder freed since, whose address a later
// one may have taken, no longer answers to the old key).
std::unordered_map<std::string, Texture*>& KeptByKey() {
  static auto* kept = new std::unordered_map<std::string, Texture*>();
  return *kept;
}
std::unordered_map<const Texture*, std::string>& KeyOfKept() {
  static auto* keys = new std::unordered_map<const Texture*, std::string>();
  return *keys;
}

std::string PlaceholderKey(const std::string& file, const ModelTextureSettings& s) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "|%d|%d|%d|%a|%a|%a|%a|%a", s.flags, s.blend, s.coords,
                static_cast<double>(s.u_pos), static_cast<double>(s.v_pos),
                static_cast<double>(s.u_scale), static_cast<double>(s.v_scale),
                static_cast<double>(s.angle));
  return file + numbers;
}

// The placeholder kept under the key that still stands in the list, or null.
Texture* KeptPlaceholder(const std::string& key) {
  const auto it = KeptByKey().find(key);
  if (it == KeptByKey().end()) return nullptr;
  Texture* t = it->second;
  const auto& listed = Texture::tex_list_placeholders;
  const auto back = KeyOfKept().find(t);
  if (back == KeyOfKept().end() || back->second != key ||
      std::find(listed.begin(), listed.end(), t) == listed.end()) {
    KeptByKey().erase(it);
    return nullptr;
  }
  return t;
}

}  // namespace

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
    out.key = PlaceholderKey(file, settings);
    if (Texture* kept = KeptPlaceholder(out.key)) {
      delete record;
      out.texture = kept;
      out.source = ModelTexture::Source::kKeptPlaceholder;
    } else {
      out.texture = record;
      out.source = ModelTexture::Source::kPlaceholder;
    }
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
  if (t.texture == nullptr || t.source == ModelTexture::Source::kKeptPlaceholder) return;
  if (t.source != ModelTexture::Source::kPlaceholder) {
    // The texture stays in the cache, which owns it; the handle the load took
    // goes back, so that loading a model again and again hands out none.
    GiveBackHandle(t.texture);
    return;
  }
  if (named) {
    Texture::tex_list_placeholders.push_back(t.texture);
    KeptByKey()[t.key] = t.texture;
    KeyOfKept()[t.texture] = t.key;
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
    case ModelTexture::Source::kCached:
      // The loader handed the cached texture out once more; the cache and
      // older handles stay.
      GiveBackHandle(t.texture);
      break;
    case ModelTexture::Source::kKeptPlaceholder:
      break;  // an earlier model's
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

ModelTextureMark MarkModelTextures() {
  ModelTextureMark mark;
  mark.loaded = Texture::tex_list_loaded.size();
  mark.handles = Texture::tex_list.size();
  mark.placeholders = Texture::tex_list_placeholders.size();
  return mark;
}

void DropModelTexturesSince(const ModelTextureMark& mark) {
  // Handles first: freeing a texture takes its handles out of the list too.
  while (Texture::tex_list.size() > mark.handles) Texture::tex_list.pop_back();
  while (Texture::tex_list_loaded.size() > mark.loaded) delete Texture::tex_list_loaded.back();
  while (Texture::tex_list_placeholders.size() > mark.placeholders)
    delete Texture::tex_list_placeholders.back();
}
