// Texture loading: image files (decoded by stb_image) and DDS files become
// GL textures, animation strips (one GL texture per frame) or cube maps cut
// from a grid of faces; loaded textures are kept in a cache keyed by file
// name, flags and combine mode; Copy reloads a texture with the cache bypassed.
#include <GL/glew.h>
#include <GL/glu.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/global.h"
#include "engine/core/log.h"
#include "engine/geometry/sprite.h"
#include "engine/material/dds.h"
#include "engine/material/texture.h"

void Texture::ReportCantLoad(const std::string& name) {
  LogError("Error: Can't Load File '" + name + "'");
}

namespace {

// On only inside Texture::Copy: the load must make a new texture.
bool g_cache_bypass = false;

void CantLoad(const std::string& name) { Texture::ReportCantLoad(name); }

// Replaces file by the path it resolves to; when there is none, reports the
// name as given and answers false.
bool ResolveOrReport(std::string& file) {
  const std::string given = file;
  file = File::ResourceFilePath(file);
  if (!file.empty()) return true;
  CantLoad(given);
  return false;
}

bool IsDDSName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext == ".dds" || ext == ".DDS";
}

// Alpha from brightness: a third of r + g + b, taken as the product with
// 0.3333333333333333 truncated toward zero. That constant lies just below a
// third, so a sum divisible by three gives one less than a third of it
// (white 254, (2, 2, 2) 1, black 0) and any other sum its plain third.
int AlphaFromBrightness(int r, int g, int b) {
  const int sum = r + g + b;
  if (sum == 0) return 0;
  return sum % 3 == 0 ? sum / 3 - 1 : sum / 3;
}

// Flags 2 (alpha from brightness) and 4 (black transparent), in that order,
// on `count` four-byte pixels whose alpha is byte 3 (RGBA or BGRA).
void ApplyLoadFlags(unsigned char* px, size_t count, int flags) {
  if (!(flags & (TEX_ALPHA | TEX_MASKED))) return;
  for (size_t i = 0; i < count; ++i) {
    unsigned char* p = px + i * 4;
    if (flags & TEX_ALPHA) p[3] = static_cast<unsigned char>(AlphaFromBrightness(p[0], p[1], p[2]));
    if ((flags & TEX_MASKED) && p[0] == 0 && p[1] == 0 && p[2] == 0) p[3] = 0;
  }
}

bool IsCubeFaceTarget(int target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// One load in progress: the texture it fills, the decoded image, and what is
// needed to undo it when the load fails.
class PendingLoad {
 public:
  PendingLoad(Texture* supplied, std::string name, int flags) : supplied_(supplied) {
    tex_ = supplied ? supplied : Texture::NewTexture();
    if (supplied) {
      saved_file_ = supplied->file;
      saved_flags_ = supplied->flags;
    }
    tex_->file = std::move(name);
    tex_->flags = flags;
    tex_->FilterFlags();
  }
  ~PendingLoad() {
    if (dds_) dds_->FreeDDS(1);
    if (pixels_) stbi_image_free(pixels_);
  }
  PendingLoad(const PendingLoad&) = delete;
  PendingLoad& operator=(const PendingLoad&) = delete;

  Texture* tex() { return tex_; }

  // The cached texture with this load's key, handed out once more; the
  // texture of this load is dropped (a supplied one is left as it was).
  Texture* CacheHit() {
    if (g_cache_bypass) return nullptr;
    Texture* hit = tex_->TexInList(Texture::tex_list_loaded);
    if (!hit) return nullptr;
    Drop();
    Texture::tex_list.push_back(hit);
    return hit;
  }

  // Reads the file: DDS through the DDS reader, anything else through
  // stb_image as RGBA. Flags 2 and 4 act on the pixels (for DDS on level 0 of
  // an uncompressed four-component image). False when nothing was decoded.
  bool Decode() {
    const std::string& name = tex_->file;
    if (IsDDSName(name)) {
      dds_ = DDS::LoadDDS(name, 0, nullptr, 0);
      if (!dds_) return false;
      width_ = dds_->width;
      height_ = dds_->height;
      // Three-component images have no alpha byte to write: the flags leave
      // them as they are. A cube map's flags act on every face's level 0.
      if (!dds_->IsCompressed() && dds_->components == 4) {
        if (dds_->target == DDS::kTargetCube) {
          for (DDS& face : dds_->mipmaps) ApplyLoadFlags(face.dxt, size_t(face.size) / 4, tex_->flags);
        } else {
          ApplyLoadFlags(dds_->dxt, size_t(dds_->size) / 4, tex_->flags);
        }
      }
      return true;
    }
    int channels = 0;
    pixels_ = stbi_load(name.c_str(), &width_, &height_, &channels, 4);
    if (!pixels_) return false;
    ApplyLoadFlags(pixels_, size_t(width_) * size_t(height_), tex_->flags);
    return true;
  }

  // The failure result: the error line, nothing left in the lists, the
  // texture of this load dropped.
  Texture* Fail(const std::string& name) {
    CantLoad(name);
    Drop();
    return nullptr;
  }

  // Enters the filled texture in both lists and hands it out.
  Texture* Succeed() {
    if (dds_) tex_->format = dds_->format;
    Texture::tex_list.push_back(tex_);
    Texture::tex_list_loaded.push_back(tex_);
    Texture* t = tex_;
    tex_ = nullptr;
    return t;
  }

  DDS* dds() { return dds_; }
  const unsigned char* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void Drop() {
    if (!tex_) return;
    if (supplied_) {
      supplied_->file = saved_file_;
      supplied_->flags = saved_flags_;
    } else {
      delete tex_;
    }
    tex_ = nullptr;
  }

  Texture* supplied_;
  Texture* tex_ = nullptr;
  std::string saved_file_;
  int saved_flags_ = 0;
  DDS* dds_ = nullptr;
  unsigned char* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Copies a w x h rectangle at (x, y) out of RGBA pixels that are `stride`
// pixels wide into packed rows, bottom row first when `flip` is set.
void CutRGBA(const unsigned char* px, int stride, int x, int y, int w, int h, bool flip,
             unsigned char* out) {
  const size_t row = size_t(w) * 4;
  for (int j = 0; j < h; ++j) {
    const int sy = flip ? y + h - 1 - j : y + j;
    std::memcpy(out + size_t(j) * row, px + (size_t(sy) * size_t(stride) + size_t(x)) * 4, row);
  }
}

GLuint NewName() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

}  // namespace

Texture* Texture::LoadTexture(std::string& file, int flags, Texture* texture) {
  file = File::ResourceFilePath(file);
  if (file.empty()) return nullptr;
  return LoadAnimTexture(file, flags, 0, 0, 0, 1, texture);
}

Texture* Texture::LoadAnimTexture(std::string& file, int flags, int frame_width, int frame_height,
                                  int first_frame, int frame_count, Texture* texture) {
  if (flags & TEX_CUBEMAP) {
    return LoadCubeMapTexture(file, flags, frame_width, frame_height, first_frame, frame_count,
                              texture);
  }
  if (!ResolveOrReport(file)) return nullptr;

  PendingLoad load(texture, file, flags);
  if (Texture* hit = load.CacheHit()) return hit;
  if (!load.Decode()) return load.Fail(file);
  Texture* tex = load.tex();
  const int w = load.width();
  const int h = load.height();
  DDS* dds = load.dds();

  const bool strip = frame_count >= 2 && (frame_width != 0 || frame_height != 0);
  if (!strip) {
    const GLuint name = NewName();
    if (dds) {
      glBindTexture(dds->target, name);
      if (dds->target == DDS::kTargetCube) {
        dds->UploadTextureCubeMap();
        tex->flags |= TEX_CUBEMAP;
      } else {
        DDS::TextureParameters(tex->flags);
        dds->UploadTexture2D(tex->flags & TEX_MIPMAP);
      }
    } else {
      glBindTexture(GL_TEXTURE_2D, name);
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, load.pixels());
    }
    tex->texture = name;
    tex->width = w;
    tex->height = h;
    return load.Succeed();
  }

  // A grid of frames read left to right, top to bottom: every frame must lie
  // inside the image.
  if (frame_width <= 0 || frame_height <= 0 || frame_width > w || frame_height > h ||
      first_frame < 0) {
    return load.Fail(file);
  }
  const int columns = w / frame_width;
  const int rows = h / frame_height;
  int column = first_frame % columns;
  int row = (first_frame / columns) % rows;
  if (int64_t(row) + (int64_t(column) + frame_count - 1) / columns >= rows) return load.Fail(file);

  tex->no_frames = frame_count;
  tex->frames.assign(size_t(frame_count), 0);
  std::vector<unsigned char> scratch(size_t(frame_width) * size_t(frame_height) * 4);
  for (int i = 0; i < frame_count; ++i) {
    const int x = column * frame_width;
    const int y = row * frame_height;
    const GLuint name = NewName();
    glBindTexture(GL_TEXTURE_2D, name);
    if (dds) {
      DDS::TextureParameters(tex->flags);
      dds->UploadTextureSubImage2D(x, y, frame_width, frame_height, scratch.data(),
                                   tex->flags & TEX_MIPMAP, GL_TEXTURE_2D, 0);
    } else {
      CutRGBA(load.pixels(), w, x, y, frame_width, frame_height, false, scratch.data());
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, frame_width, frame_height, GL_RGBA,
                        GL_UNSIGNED_BYTE, scratch.data());
    }
    tex->frames[size_t(i)] = name;
    if (++column == columns) {
      column = 0;
      ++row;
    }
  }
  tex->texture = tex->frames[0];
  tex->width = frame_width;
  tex->height = frame_height;
  return load.Succeed();
}

Texture* Texture::LoadCubeMapTexture(std::string file, int flags, int face_width, int face_height,
                                     int /*unused_a*/, int /*unused_b*/, Texture* texture) {
  if (!ResolveOrReport(file)) return nullptr;

  PendingLoad load(texture, file, flags);
  if (Texture* hit = load.CacheHit()) return hit;
  if (!load.Decode()) return load.Fail(file);
  Texture* tex = load.tex();
  const int w = load.width();
  const int h = load.height();
  DDS* dds = load.dds();

  // Every face named by the layout must lie inside the image.
  if (face_width <= 0 || face_height <= 0 || face_width > w || face_height > h) {
    return load.Fail(file);
  }
  const int columns = w / face_width;
  const int rows = h / face_height;
  for (int i = 0; i < 6; ++i) {
    if (Global::cube_frame_order[i] < 0) return load.Fail(file);
  }

  tex->no_frames = 1;
  tex->frames.assign(6, 0);
  std::vector<unsigned char> scratch(size_t(face_width) * size_t(face_height) * 4);
  const GLuint name = NewName();
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  const bool flip = Global::flip_cube_map != 0;
  for (int i = 0; i < 6; ++i) {
    const int n = Global::cube_frame_order[i];
    const int column = n % columns;
    const int row = (n / columns) % rows;
    const int target = Global::cube_face_target[i];
    if (!IsCubeFaceTarget(target)) continue;  // the layout names no face for it
    const int x = column * face_width;
    const int y = row * face_height;
    if (dds) {
      dds->UploadTextureSubImage2D(x, y, face_width, face_height, scratch.data(),
                                   tex->flags & TEX_MIPMAP, target, flip ? 1 : 0);
    } else {
      CutRGBA(load.pixels(), w, x, y, face_width, face_height, flip, scratch.data());
      gluBuild2DMipmaps(GLenum(target), GL_RGBA, face_width, face_height, GL_RGBA,
                        GL_UNSIGNED_BYTE, scratch.data());
    }
  }
  tex->texture = name;
  tex->width = w;
  tex->height = h;
  return load.Succeed();
}

Texture* Texture::Copy(int new_flags) {
  Texture* t = NewTexture();
  t->file = file;
  t->blend = blend;
  t->coords = coords;
  t->u_scale = u_scale;
  t->v_scale = v_scale;
  t->u_pos = u_pos;
  t->v_pos = v_pos;
  t->angle = angle;
  t->file_abs = file_abs;
  if (new_flags != 0) {
    flags = new_flags;
  } else {
    new_flags = flags;
  }
  std::string name = file;
  g_cache_bypass = true;
  Texture* result = no_frames < 2
                        ? LoadTexture(name, new_flags, t)
                        : LoadAnimTexture(name, new_flags, width, height, 0, no_frames, t);
  g_cache_bypass = false;
  if (!result) {
    delete t;
    return nullptr;
  }
  return result;
}

// A sprite showing the image of a file.
Sprite* Sprite::LoadSprite(std::string file, int flags, Entity* parent) {
  Sprite* s = CreateSprite(parent);
  if (Texture* tex = Texture::LoadTexture(file, flags)) s->EntityTexture(tex, 0, 0, 0);
  if ((flags & (TEX_ALPHA | TEX_MASKED)) == 0) s->EntityBlend(3, 0);
  return s;
}
