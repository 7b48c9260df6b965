// Model textures: how the model readers (engine/formats) get the textures
// their files name, through the texture loader and its cache.
//
// A reader loads each texture record of its file once, keeps the answers in
// a table, and at the end either settles them (the load succeeded) or drops
// them (it failed, and leaves nothing behind).
#pragma once

#include <cstddef>
#include <string>

class Texture;

// The settings a model file gives a texture record.
struct ModelTextureSettings {
  int flags = 0;     // texture flags (the loader's file-name filters add theirs)
  int blend = 2;     // combine mode
  int coords = 0;    // texture-coordinate set, 0 or 1
  float u_pos = 0.0f, v_pos = 0.0f;
  float u_scale = 1.0f, v_scale = 1.0f;
  float angle = 0.0f;  // degrees
};

struct ModelTexture {
  enum class Source {
    kLoaded,       // loaded by this call: a new entry of the texture cache
    kCached,       // an equal texture the cache already held
    kPlaceholder,  // the file did not load: a record with the settings and no
                   // image (GL name 0), never entered in the cache
    kKeptPlaceholder,  // the file did not load, and an earlier load of it with
                       // equal settings kept its placeholder: that one again
  };
  Texture* texture = nullptr;
  Source source = Source::kPlaceholder;
  int flags = 0;              // the texture's flags
  unsigned int gl_name = 0;   // its GL name (0 for a placeholder)
  std::string key;            // a placeholder's file and settings
};

// The texture of the file with these flags, as Texture::LoadTexture gives it
// (null when it does not load), for a reader that keeps no table.
Texture* LoadModelTexture(const std::string& file, int flags);

// Loads `file` with the settings through the texture loader and its cache.
// A texture that does not load gives a placeholder (after the loader's error
// line).
ModelTexture LoadModelTexture(const std::string& file, const ModelTextureSettings& settings);

// After a successful load: a placeholder that nothing of the model names is
// freed; one that is named stays until the textures are cleared (the world
// is cleared), and is never handed out by the cache. Later loads of the
// same missing file with equal settings name that kept placeholder, so
// loading a model again and again keeps one. Loaded and cached
// textures stay in the cache, which owns them; the handle the load took is
// given back (a model hands out no texture).
void SettleModelTexture(const ModelTexture& texture, bool named);

// The parameters a model file may give a texture after loading it (the map
// parameters of a 3DS material). They are written into the texture itself,
// as the file gives them, so a texture the cache shares takes them for every
// user of its file.
enum class ModelTextureParameter { kUScale, kVScale, kUPos, kVPos, kAngle };
void SetModelTextureParameter(Texture* texture, ModelTextureParameter which, float value);

// After a failed load, in reverse order of loading: a texture loaded by the
// call is freed, a cached one gives back the handle the call took, and a
// placeholder is freed.
void DropModelTexture(const ModelTexture& texture);

// Where the texture lists end before a model is read only for what it holds
// besides its textures (Entity::LoadAnimSeq takes just its keys).
struct ModelTextureMark {
  std::size_t loaded = 0;        // Texture::tex_list_loaded
  std::size_t handles = 0;       // Texture::tex_list
  std::size_t placeholders = 0;  // Texture::tex_list_placeholders
};
ModelTextureMark MarkModelTextures();

// Once that model is freed, undoes what its load did to the lists, which
// only grew at their ends since the mark: handles handed out since are given
// back, and textures loaded and placeholders made since are freed.
void DropModelTexturesSince(const ModelTextureMark& mark);
