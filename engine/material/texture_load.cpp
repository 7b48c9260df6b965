// Texture loading: image files (decoded by stb_image) and DDS files become
// GL textures, animation strips (one GL texture per frame) or cube maps cut
// from a grid of faces; loaded textures are kept in a cache keyed by file
// name, flags and combine mode; Copy reloads a texture with the cache bypassed.
// A load made while no GL context is current keeps its decoded image and
// makes its GL names when graphics start (texture_deferred.h).
#include <GL/glew.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/log.h"
#include "engine/geometry/sprite.h"
#include "engine/material/dds.h"
#include "engine/material/texture.h"
#include "engine/material/texture_deferred.h"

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

// A decoded image: a DDS record, or RGBA pixels from stb_image. Owns both.
class DecodedImage {
 public:
  DecodedImage() = default;
  ~DecodedImage() {
    if (dds) dds->FreeDDS(1);
    if (pixels) stbi_image_free(pixels);
  }
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;

  // Reads the file: DDS through the DDS reader, anything else through
  // stb_image as RGBA. Flags 2 and 4 act on the pixels (for DDS on level 0 of
  // an uncompressed four-component image). False when nothing was decoded.
  bool Decode(const std::string& name, int flags) {
    if (IsDDSName(name)) {
      dds = DDS::LoadDDS(name, 0, nullptr, 0);
      if (!dds) return false;
      width = dds->width;
      height = dds->height;
      // Three-component images have no alpha byte to write: the flags leave
      // them as they are. A cube map's flags act on every face's level 0.
      if (!dds->IsCompressed() && dds->components == 4) {
        if (dds->target == DDS::kTargetCube) {
          for (DDS& face : dds->mipmaps) ApplyLoadFlags(face.dxt, size_t(face.size) / 4, flags);
        } else {
          ApplyLoadFlags(dds->dxt, size_t(dds->size) / 4, flags);
        }
      }
      return true;
    }
    int channels = 0;
    pixels = stbi_load(name.c_str(), &width, &height, &channels, 4);
    if (!pixels) return false;
    ApplyLoadFlags(pixels, size_t(width) * size_t(height), flags);
    return true;
  }

  DDS* dds = nullptr;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// One load in progress: the texture it fills, the decoded image, and what is
// needed to undo it when the load fails.
class PendingLoad {
 public:
  PendingLoad(Texture* supplied, std::string name, int flags)
      : supplied_(supplied), image_(std::make_unique<DecodedImage>()) {
    tex_ = supplied ? supplied : Texture::NewTexture();
    // A supplied texture that the cache holds for the picture it has.
    const bool was_cached = supplied && supplied->TexInList(Texture::tex_list_loaded) == supplied;
    if (supplied) {
      saved_file_ = supplied->file;
      saved_flags_ = supplied->flags;
    }
    tex_->file = std::move(name);
    tex_->flags = flags;
    tex_->FilterFlags();
    // Given another file or other flags, it is loaded into: under its new key
    // the cache would find it itself, still showing the old picture.
    reload_ = was_cached && (tex_->file != saved_file_ || tex_->flags != saved_flags_);
  }
  PendingLoad(const PendingLoad&) = delete;
  PendingLoad& operator=(const PendingLoad&) = delete;

  // The cached texture with this load's key, handed out once more; the
  // texture of this load is dropped (a supplied one is left as it was).
  Texture* CacheHit() {
    if (g_cache_bypass || reload_) return nullptr;
    Texture* hit = tex_->TexInList(Texture::tex_list_loaded);
    if (!hit) return nullptr;
    Drop();
    Texture::tex_list.push_back(hit);
    return hit;
  }

  bool Decode() { return image_->Decode(tex_->file, tex_->flags); }

  // The failure result: the error line, nothing left in the lists, the
  // texture of this load dropped.
  Texture* Fail(const std::string& name) {
    CantLoad(name);
    Drop();
    return nullptr;
  }

  // The texture to fill, once the image is known to fit it: one loaded
  // into lets go of its old picture and frames only now, so that a failed
  // load leaves it as it was.
  Texture* Fill() {
    if (reload_) tex_->ForgetImage();
    return tex_;
  }

  // Enters the filled texture in both lists (one loaded into keeps its one
  // place in the cache) and hands it out.
  Texture* Succeed() {
    if (image_ && image_->dds) tex_->format = image_->dds->format;
    Texture::tex_list.push_back(tex_);
    if (!reload_) Texture::tex_list_loaded.push_back(tex_);
    Texture* t = tex_;
    tex_ = nullptr;
    return t;
  }

  DecodedImage& image() { return *image_; }
  // The decoded image, handed over to an upload that waits for a context.
  std::unique_ptr<DecodedImage> TakeImage() { return std::move(image_); }

  ~PendingLoad() = default;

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
  bool reload_ = false;
  std::unique_ptr<DecodedImage> image_;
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

// How a decoded image becomes the texture's GL names.
struct UploadPlan {
  enum class Kind { kSingle, kStrip, kCube } kind = Kind::kSingle;
  int frame_width = 0, frame_height = 0;  // a strip's frames, a cube's faces
  int column = 0, row = 0;                // a strip: the first frame's cell
  int frame_count = 1;
  int cube_order[6] = {};   // a cube: the cell of each face, taken at the load,
  int cube_target[6] = {};  // the face it goes to,
  bool flip = false;        // and whether the faces are flipped
};

// Makes the GL names of `tex` from the image as the plan cuts it; the
// texture's size, frame count and frame array are set already.
void Upload(Texture* tex, DecodedImage& image, const UploadPlan& plan) {
  DDS* dds = image.dds;
  const int w = image.width;
  const int h = image.height;
  if (plan.kind == UploadPlan::Kind::kSingle) {
    const GLuint name = NewName();
    if (dds) {
      glBindTexture(dds->target, name);
      if (dds->target == DDS::kTargetCube) {
        dds->UploadTextureCubeMap();
      } else {
        DDS::TextureParameters(tex->flags);
        dds->UploadTexture2D(tex->flags & TEX_MIPMAP);
      }
    } else {
      glBindTexture(GL_TEXTURE_2D, name);
      UploadMipmappedRGBA(GL_TEXTURE_2D, w, h, image.pixels);
    }
    tex->texture = name;
    return;
  }

  const int fw = plan.frame_width;
  const int fh = plan.frame_height;
  std::vector<unsigned char> scratch(size_t(fw) * size_t(fh) * 4);
  if (plan.kind == UploadPlan::Kind::kStrip) {
    const int columns = w / fw;
    int column = plan.column;
    int row = plan.row;
    for (int i = 0; i < plan.frame_count; ++i) {
      const int x = column * fw;
      const int y = row * fh;
      const GLuint name = NewName();
      glBindTexture(GL_TEXTURE_2D, name);
      if (dds) {
        DDS::TextureParameters(tex->flags);
        dds->UploadTextureSubImage2D(x, y, fw, fh, scratch.data(), tex->flags & TEX_MIPMAP,
                                     GL_TEXTURE_2D, 0);
      } else {
        CutRGBA(image.pixels, w, x, y, fw, fh, false, scratch.data());
        UploadMipmappedRGBA(GL_TEXTURE_2D, fw, fh, scratch.data());
      }
      if (size_t(i) < tex->frames.size()) tex->frames[size_t(i)] = name;
      if (++column == columns) {
        column = 0;
        ++row;
      }
    }
    tex->texture = tex->frames.empty() ? 0 : tex->frames[0];
    return;
  }

  const int columns = w / fw;
  const int rows = h / fh;
  const GLuint name = NewName();
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  for (int i = 0; i < 6; ++i) {
    const int n = plan.cube_order[i];
    const int column = n % columns;
    const int row = (n / columns) % rows;
    const int target = plan.cube_target[i];
    if (!IsCubeFaceTarget(target)) continue;  // the layout names no face for it
    const int x = column * fw;
    const int y = row * fh;
    if (dds) {
      dds->UploadTextureSubImage2D(x, y, fw, fh, scratch.data(), tex->flags & TEX_MIPMAP, target,
                                   plan.flip ? 1 : 0);
    } else {
      CutRGBA(image.pixels, w, x, y, fw, fh, plan.flip, scratch.data());
      UploadMipmappedRGBA(static_cast<unsigned>(target), fw, fh, scratch.data());
    }
  }
  tex->texture = name;
}

// Loads made while no GL context was current: the image and how to cut it,
// kept until graphics start (UploadDeferredTextures).
struct DeferredUpload {
  std::unique_ptr<DecodedImage> image;
  UploadPlan plan;
};

std::unordered_map<Texture*, DeferredUpload>& DeferredUploads() {
  static std::unordered_map<Texture*, DeferredUpload> uploads;
  return uploads;
}

// Uploads now with a context current, else keeps the image for the start.
void UploadOrDefer(Texture* tex, PendingLoad& load, const UploadPlan& plan) {
  if (ContextCurrent()) {
    Upload(tex, load.image(), plan);
    return;
  }
  if (load.image().dds) tex->format = load.image().dds->format;
  DeferredUploads()[tex] = DeferredUpload{load.TakeImage(), plan};
}

}  // namespace

void UploadDeferredTextures() {
  if (!ContextCurrent()) return;
  std::unordered_map<Texture*, DeferredUpload> uploads;
  uploads.swap(DeferredUploads());
  for (auto& [tex, upload] : uploads) Upload(tex, *upload.image, upload.plan);
}

void ForgetDeferredUpload(Texture* texture) {
  std::unordered_map<Texture*, DeferredUpload>& uploads = DeferredUploads();
  if (!uploads.empty()) uploads.erase(texture);
}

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
  const int w = load.image().width;
  const int h = load.image().height;
  DDS* dds = load.image().dds;

  const bool strip = frame_count >= 2 && (frame_width != 0 || frame_height != 0);
  if (!strip) {
    Texture* tex = load.Fill();
    if (dds && dds->target == DDS::kTargetCube) tex->flags |= TEX_CUBEMAP;
    tex->width = w;
    tex->height = h;
    UploadOrDefer(tex, load, UploadPlan{});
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
  UploadPlan plan;
  plan.kind = UploadPlan::Kind::kStrip;
  plan.frame_width = frame_width;
  plan.frame_height = frame_height;
  plan.column = first_frame % columns;
  plan.row = (first_frame / columns) % rows;
  plan.frame_count = frame_count;
  if (int64_t(plan.row) + (int64_t(plan.column) + frame_count - 1) / columns >= rows)
    return load.Fail(file);

  Texture* tex = load.Fill();
  tex->no_frames = frame_count;
  tex->frames.assign(size_t(frame_count), 0);
  tex->width = frame_width;
  tex->height = frame_height;
  UploadOrDefer(tex, load, plan);
  return load.Succeed();
}

Texture* Texture::LoadCubeMapTexture(std::string file, int flags, int face_width, int face_height,
                                     int /*unused_a*/, int /*unused_b*/, Texture* texture) {
  if (!ResolveOrReport(file)) return nullptr;

  PendingLoad load(texture, file, flags);
  if (Texture* hit = load.CacheHit()) return hit;
  if (!load.Decode()) return load.Fail(file);
  const int w = load.image().width;
  const int h = load.image().height;

  // Every face named by the layout must lie inside the image.
  if (face_width <= 0 || face_height <= 0 || face_width > w || face_height > h) {
    return load.Fail(file);
  }
  for (int i = 0; i < 6; ++i) {
    if (Global::cube_frame_order[i] < 0) return load.Fail(file);
  }

  UploadPlan plan;
  plan.kind = UploadPlan::Kind::kCube;
  plan.frame_width = face_width;
  plan.frame_height = face_height;
  for (int i = 0; i < 6; ++i) {
    plan.cube_order[i] = Global::cube_frame_order[i];
    plan.cube_target[i] = Global::cube_face_target[i];
  }
  plan.flip = Global::flip_cube_map != 0;
  Texture* tex = load.Fill();
  tex->no_frames = 1;
  tex->frames.assign(6, 0);
  tex->width = w;
  tex->height = h;
  UploadOrDefer(tex, load, plan);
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
