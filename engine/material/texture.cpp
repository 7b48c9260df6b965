#include "engine/material/texture.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/brush.h"
#include "engine/core/gl_seam.h"
#include "engine/core/release_entries.h"
#include "engine/material/shader.h"
#include "engine/material/texture_deferred.h"

TrackedList<Texture*> Texture::tex_list_loaded;
TrackedList<Texture*> Texture::tex_list;
int Texture::anisotropy_supported = 0;
float Texture::anisotropy = 0.0f;
std::list<TextureFilterEntry> Texture::tex_filter_list;
std::list<Texture*> Texture::tex_list_placeholders;

namespace {
int g_live_textures = 0;
}  // namespace

Texture::Texture() { ++g_live_textures; }

int Texture::LiveCount() { return g_live_textures; }

Texture::~Texture() {
  --g_live_textures;
  ForgetImage();
  if (ContextCurrent()) {
    // Render targets: [0] a framebuffer object, [1] (when made) its depth and
    // stencil renderbuffer.
    if (!framebuffer.empty() && framebuffer[0] != 0 && glDeleteFramebuffers != nullptr)
      glDeleteFramebuffers(1, &framebuffer[0]);
    if (framebuffer.size() > 1 && framebuffer[1] != 0 && glDeleteRenderbuffers != nullptr)
      glDeleteRenderbuffers(1, &framebuffer[1]);
  }
  if (held_by_nothing) return;
  tex_list_loaded.remove(this);
  tex_list.remove(this);
  tex_list_placeholders.remove(this);
  // Nothing that draws may keep pointing at it.
  Brush::ForgetTexture(this);
  Shader::ForgetTexture(this);
  TextureReleased(this);
}

void Texture::ForgetImage() {
  ForgetDeferredUpload(this);
  if (ContextCurrent()) {
    // One deletion per distinct name: frame 0 of a strip is also `texture`.
    std::vector<GLuint> names;
    if (texture != 0) names.push_back(texture);
    for (unsigned int f : frames) {
      if (f != 0 && std::find(names.begin(), names.end(), f) == names.end()) names.push_back(f);
    }
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  }
  texture = 0;
  frames.clear();
  no_frames = 1;
  width = 0;
  height = 0;
  format = 0;
}

Texture* Texture::NewTexture() { return new Texture(); }

Texture* Texture::CreateTexture(int width, int height, int flags, int /*frame_count*/) {
  Texture* t = new Texture();
  t->flags = flags;
  t->FilterFlags();
  t->width = width;
  t->height = height;
  // The GL name is made now when a context is current (the accessors then
  // read a real name at once; callers bind it themselves), else on first
  // use with one (EnsureGLName).
  t->created = 1;
  t->EnsureGLName();
  return t;
}

bool Texture::FreeTexture() {
  tex_list.remove(this);
  // Another handle with the same key still stands: the texture stays shared.
  for (Texture* t : tex_list) {
    if (t != nullptr && SameKey(*t)) return false;
  }
  // A texture that was never cached is left alone, except one made by
  // CreateTexture, which nothing else could ever free.
  if (!created) {
    bool cached = false;
    for (Texture* t : tex_list_loaded) {
      if (t != nullptr && SameKey(*t)) {
        cached = true;
        break;
      }
    }
    if (!cached) return false;
  }
  delete this;
  return true;
}

void Texture::TextureBlend(int mode) { blend = mode; }

void Texture::TextureCoords(int set) { coords = set; }

void Texture::ScaleTexture(float u, float v) {
  u_scale = 1.0f / u;
  v_scale = 1.0f / v;
}

void Texture::PositionTexture(float u, float v) {
  u_pos = -u;
  v_pos = -v;
}

void Texture::RotateTexture(float a) { angle = a; }

void Texture::TextureMultitex(float factor) { multitex_factor = factor; }

void Texture::TextureAnIsotropic(float level) { aniso_level = level; }

void Texture::TextureFilter(const std::string& text, int flags) {
  tex_filter_list.push_back(TextureFilterEntry{text, flags});
}

void Texture::ClearTextureFilters() { tex_filter_list.clear(); }

void Texture::FilterFlags() {
  // Byte-exact substring match; an empty text matches every name.
  for (const TextureFilterEntry& e : tex_filter_list) {
    if (file.find(e.Text) != std::string::npos) flags |= e.flags;
  }
}

Texture* Texture::TexInList(const std::list<Texture*>& list) {
  for (Texture* t : list) {
    if (t != nullptr && SameKey(*t)) return t;
  }
  return nullptr;
}

bool Texture::SameKey(const Texture& other) const {
  // The ints first: a cache walk then compares names only for candidates.
  return flags == other.flags && blend == other.blend && file == other.file;
}

unsigned int Texture::FrameName(int frame) {
  if (no_frames > 2) {
    frame = std::clamp(frame, 0, no_frames - 1);
    if (static_cast<size_t>(frame) < frames.size()) return frames[frame];
  }
  return EnsureGLName();
}

unsigned int Texture::EnsureGLName() {
  if (texture == 0 && created && ContextCurrent()) {
    GLuint name = 0;
    glGenTextures(1, &name);
    // Bound once on its target, so that GL holds a texture object under the
    // name from now on; the unit's own binding is put back.
    const bool cube = (flags & TEX_CUBEMAP) != 0;
    GLint before = 0;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &before);
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, static_cast<GLuint>(before));
    texture = name;
  }
  return texture;
}

void Texture::ClearTextures() {
  // Each cached texture is destroyed whatever other handles share its key, so
  // the loop always ends; the handle list is then emptied without freeing the
  // textures it names.
  while (!tex_list_loaded.empty()) delete tex_list_loaded.front();
  while (!tex_list_placeholders.empty()) delete tex_list_placeholders.front();
  tex_list.clear();
}
