// The wrapper's texture pipeline: finding the file, the reuse cache, the
// decode through the pixmap-loader chain, alpha and mask, strips, cube maps,
// the uploads (kept for graphics start when no context is current yet), and
// Copy. Also the image helpers.

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "toolkit/stream.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/material/dds_module.h"
#include "wrapper/material/texture.h"
#include "wrapper/material/texture_loading.h"

namespace quarvel {

namespace {

constexpr int kFlagAlpha = 2;
constexpr int kFlagMask = 4;
constexpr int kFlagMip = 8;
constexpr int kFlagCube = 128;

std::string NameOf(const TTexture::Source& source) {
  const std::string* name = std::get_if<std::string>(&source);
  return name != nullptr ? *name : std::string();
}

bool IsCubeFace(int target) {
  return target >= static_cast<int>(gl_seam::kCubeMapPositiveX) &&
         target <= static_cast<int>(gl_seam::kCubeMapNegativeZ);
}

// Plain rows for the uploads below (every row the pipeline uploads is whole
// RGBA pixels).
void PlainUnpack() { gl_seam::PlainUnpack(); }

unsigned NewName(unsigned target) { return gl_seam::NewTexture(target); }

}  // namespace

// One run of the pipeline on one texture: the steps shared by strips and
// cube maps (find, cache, decode, alpha and mask).
class TextureLoad {
 public:
  TextureLoad(const TTexture::Source& source, int flags, Ref<TTexture> tex)
      : name_(NameOf(source)), flags_(flags), tex_(std::move(tex)) {}

  // Steps up to the decode. Answers false when the load is over; result()
  // then holds what it gives.
  bool Prepare(bool strip_exception_applies) {
    if (TTexture::FileFind(name_) == 0) return false;  // result Null
    if (tex_ == nullptr || tex_->engine() == nullptr || tex_->exists == 0) {
      tex_ = TTexture::NewTexture();
      made_ = true;
    }
    if (tex_ == nullptr) return false;
    TTexture& t = *tex_;
    // A texture the cache holds for the picture it has, given another file
    // or other flags, is loaded into: under its new key the cache would find
    // it itself and hand it out still showing the old picture.
    const bool was_cached = !made_ && t.HeldByCache();
    const std::string held_file = t.GetString(t.file);
    const int held_flags = *t.flags;
    t.SetString(t.file, name_);
    t.SetString(t.file_abs, TTexture::FileAbs(name_));
    *t.flags = flags_;
    t.FilterFlags();
    const bool reload = was_cached && (held_file != t.GetString(t.file) || held_flags != *t.flags);

    Ref<TTexture> old = reload ? nullptr : t.TexInList();
    if (old != nullptr && TTexture::tex_reload_bypass == 0) {
      if (old == tex_) {
        // The texture asked to load is the cached one: handed out once more.
        t.TextureListAdd(TTexture::tex_list());
        result_ = tex_;
        return false;
      }
      if (!strip_exception_applies) {
        old->TextureListAdd(TTexture::tex_list());
        Texture* engine = t.engine();
        t.exists = 0;
        TTexture::FreeObject(engine);
        // The engine texture this load made has no other holder; a caller's stays.
        if (made_) {
          MarkFreed(engine);
          qvDestroyTexture(engine, 1);
        }
        toolkit::DebugLog(" Texture already exists: " + name_);
        result_ = old;
        return false;
      }
    }
    if (reload) {
      // It keeps its one place in the cache and is handed out once more;
      // its old picture and frames go.
      t.TextureListAdd(TTexture::tex_list());
      qvTextureForgetImage(t.engine());
      t.BindArrays();
    } else if (old != tex_) {
      t.TextureListAdd(TTexture::tex_list_loaded());
      t.TextureListAdd(TTexture::tex_list());
    }
    result_ = tex_;

    const std::uint64_t before = TDDS::loads();
    toolkit::PixmapPtr pixmap = toolkit::LoadPixmap(name_);
    // Only a record this very decode made belongs to the file.
    if (toolkit::Lower(toolkit::ExtractExt(name_)) == "dds" && TDDS::loads() != before)
      dds_ = TDDS::dds_list().back();
    if (pixmap == nullptr) {
      t.pixmap = nullptr;
      toolkit::DebugLog(" No pixmap texture loaded: " + name_);
      return false;
    }
    const int format = pixmap->Format();
    const bool has_alpha = format == toolkit::PF_RGBA8888 || format == toolkit::PF_BGRA8888 ||
                           format == toolkit::PF_A8;
    if (format != toolkit::PF_RGBA8888) pixmap = toolkit::ConvertPixmap(*pixmap, toolkit::PF_RGBA8888);
    if (pixmap == nullptr) {
      toolkit::DebugLog(" No pixmap texture loaded: " + name_);
      return Refuse();
    }
    if (dds_ == nullptr || dds_->IsCompressed() == 0) {
      if ((flags_ & kFlagAlpha) != 0 && !has_alpha) TTexture::ApplyAlpha(pixmap, t.discard);
      if ((flags_ & kFlagMask) != 0) TTexture::ApplyMask(pixmap, 0, 0, 0);
    }
    t.pixmap = pixmap;
    return true;
  }

  // The image cannot be cut as asked: the texture stays listed without GL texture.
  bool Refuse() {
    tex_->pixmap = nullptr;
    ReleaseRecord();
    return false;
  }
  bool RefuseFrames() {
    toolkit::DebugLog(" Invalid texture frames: " + name_);
    return Refuse();
  }

  void ReleaseRecord() {
    if (dds_ != nullptr) dds_->FreeDDS();
  }

  // The end of a load: the DDS format, the record released, the level count.
  Ref<TTexture> Finish() {
    TTexture& t = *tex_;
    if (dds_ != nullptr) {
      if (dds_->format != nullptr) *t.format = *dds_->format;
      dds_->FreeDDS();
    }
    t.no_mipmaps[0] = t.CountMipmaps();
    return tex_;
  }

  // How the image is cut into GL textures, kept for an upload that waits for
  // graphics to start.
  enum class Cut { kSingle, kStrip, kCube };

  // With no GL context current the upload waits for graphics to start
  // (UploadDeferred); the texture answers its size meanwhile.
  bool Defer(Cut cut, int fw, int fh, int first, int count);
  // The texture of this load, still held by a program, list or brush.
  bool Alive() const { return tex_ != nullptr && tex_->engine() != nullptr && tex_->exists != 0; }
  bool SameTexture(const TextureLoad& other) const { return tex_ == other.tex_; }

  // A whole image: one GL name (a DDS cube map's own faces on the cube target).
  Ref<TTexture> UploadSingle() {
    if (Defer(Cut::kSingle, 0, 0, 0, 1)) return tex_;
    TTexture& t = *tex_;
    const toolkit::Pixmap& pixmap = *t.pixmap;
    if (dds_ != nullptr) {
      const bool cube = dds_->target != nullptr &&
                        *dds_->target == static_cast<int>(gl_seam::kTextureCubeMap);
      *t.texture = NewName(cube ? gl_seam::kTextureCubeMap : gl_seam::kTexture2D);
      TDDS::TextureParameters(*t.flags);
      if (cube) {
        dds_->UploadTextureCubeMap();
        *t.flags |= kFlagCube;
      } else {
        dds_->UploadTexture2D(*t.flags & kFlagMip);
      }
    } else {
      *t.texture = NewName(gl_seam::kTexture2D);
      PlainUnpack();
      gl_seam::UploadMipmapped(gl_seam::kTexture2D, pixmap.Width(), pixmap.Height(),
                               pixmap.Pixels());
    }
    t.gltex = t.texture;
    *t.width = pixmap.Width();
    *t.height = pixmap.Height();
    return Finish();
  }

  // count cells of fw x fh from cell `first` on, row by row.
  Ref<TTexture> UploadStrip(int fw, int fh, int first, int count) {
    if (Defer(Cut::kStrip, fw, fh, first, count)) return tex_;
    TTexture& t = *tex_;
    const toolkit::Pixmap& pixmap = *t.pixmap;
    if (fw <= 0 || fh <= 0 || count < 1 || first < 0) return RefuseFramesResult();
    const int cols = pixmap.Width() / fw, rows = pixmap.Height() / fh;
    const long long cells = static_cast<long long>(cols) * rows;
    if (cells == 0) return RefuseFramesResult();
    if (first > cells - 1) first = static_cast<int>(cells - 1);
    if (first + static_cast<long long>(count) > cells) return RefuseFramesResult();
    toolkit::PixmapPtr cell = toolkit::CreatePixmap(fw, fh, toolkit::PF_RGBA8888, 4);
    std::uint32_t* names =
        qvTextureArrayResize(t.engine(), qv::Texture::frames, static_cast<std::uint32_t>(count));
    if (cell == nullptr || names == nullptr) return RefuseFramesResult();
    *t.no_frames = count;
    t.frames = names;
    t.gltex = names;
    int x = first % cols, y = first / cols;
    PlainUnpack();
    for (int i = 0; i < count; ++i) {
      const unsigned name = NewName(gl_seam::kTexture2D);
      if (dds_ != nullptr) {
        TDDS::TextureParameters(*t.flags);
        dds_->UploadTextureSubImage2D(x * fw, y * fh, fw, fh, cell->Pixels(), *t.flags & kFlagMip,
                                      gl_seam::kTexture2D, 0);
      } else {
        qvCopyPixelRect(pixmap.Pixels(), pixmap.Width(), pixmap.Height(), x * fw, y * fh,
                        cell->Pixels(), fw, fh, 4, 0);
        gl_seam::UploadMipmapped(gl_seam::kTexture2D, fw, fh, cell->Pixels());
      }
      names[i] = name;
      if (++x == cols) {
        x = 0;
        ++y;
      }
    }
    *t.texture = names[0];
    *t.width = fw;
    *t.height = fh;
    return Finish();
  }

  // The six faces cut from the grid by cube_frames, to the targets of cube_faces.
  Ref<TTexture> UploadCube(int fw, int fh) {
    if (Defer(Cut::kCube, fw, fh, 0, 1)) return tex_;
    TTexture& t = *tex_;
    const toolkit::Pixmap& pixmap = *t.pixmap;
    if (dds_ != nullptr && (fw <= 0 || fh <= 0) && dds_->target != nullptr &&
        *dds_->target == static_cast<int>(gl_seam::kTextureCubeMap)) {
      // A DDS cube map asked for without a face size brings its own faces.
      UploadSingle();
      *t.no_frames = 1;
      return tex_;
    }
    if (fw <= 0 || fh <= 0) return RefuseFramesResult();
    const int cols = pixmap.Width() / fw, rows = pixmap.Height() / fh;
    const long long cells = static_cast<long long>(cols) * rows;
    if (cells == 0) return RefuseFramesResult();
    for (int i = 0; i < 6; ++i)
      if (cube_frames[i] < 0 || cube_frames[i] >= cells || !IsCubeFace(cube_faces[i]))
        return RefuseFramesResult();
    toolkit::PixmapPtr cell = toolkit::CreatePixmap(fw, fh, toolkit::PF_RGBA8888, 4);
    if (cell == nullptr) return RefuseFramesResult();
    const unsigned name = NewName(gl_seam::kTextureCubeMap);
    PlainUnpack();
    for (int i = 0; i < 6; ++i) {
      const int n = cube_frames[i];
      const int x = n % cols, y = (n / cols) % rows;
      if (dds_ != nullptr) {
        TDDS::TextureParameters(*t.flags);
        dds_->UploadTextureSubImage2D(x * fw, y * fh, fw, fh, cell->Pixels(), *t.flags & kFlagMip,
                                      cube_faces[i], cube_flip);
      } else {
        qvCopyPixelRect(pixmap.Pixels(), pixmap.Width(), pixmap.Height(), x * fw, y * fh,
                        cell->Pixels(), fw, fh, 4, cube_flip);
        gl_seam::UploadMipmapped(static_cast<unsigned>(cube_faces[i]), fw, fh, cell->Pixels());
      }
    }
    *t.texture = name;
    t.gltex = t.texture;
    *t.no_frames = 1;
    *t.width = fw;
    *t.height = fh;
    return Finish();
  }

  Ref<TTexture> result() const { return result_; }

 private:
  Ref<TTexture> RefuseFramesResult() {
    RefuseFrames();
    return tex_;
  }

  std::string name_;
  int flags_;
  Ref<TTexture> tex_;
  Ref<TTexture> result_;
  Ref<TDDS> dds_;
  bool made_ = false;
};

// ---- Uploads that wait for graphics to start ----------------------------------------------

namespace {

struct DeferredUpload {
  TextureLoad load;
  TextureLoad::Cut cut;
  int fw, fh, first, count;
};

// Never destroyed: the wrapper objects it holds may outlive the families at exit.
std::vector<DeferredUpload>& DeferredUploads() {
  static auto* uploads = new std::vector<DeferredUpload>();
  return *uploads;
}

}  // namespace

bool TextureLoad::Defer(Cut cut, int fw, int fh, int first, int count) {
  if (gl_seam::ContextCurrent()) return false;
  std::vector<DeferredUpload>& uploads = DeferredUploads();
  // A second load into the same texture replaces the first.
  std::erase_if(uploads, [this](const DeferredUpload& u) { return u.load.SameTexture(*this); });
  TTexture& t = *tex_;
  if (cut == Cut::kSingle) {
    *t.width = t.pixmap->Width();
    *t.height = t.pixmap->Height();
  } else if (fw > 0 && fh > 0) {
    *t.width = fw;
    *t.height = fh;
  }
  uploads.push_back(DeferredUpload{*this, cut, fw, fh, first, count});
  return true;
}

void TTexture::UploadDeferred() {
  if (!gl_seam::ContextCurrent()) return;
  std::vector<DeferredUpload> uploads;
  uploads.swap(DeferredUploads());
  for (DeferredUpload& u : uploads) {
    if (!u.load.Alive()) continue;
    switch (u.cut) {
      case TextureLoad::Cut::kSingle: u.load.UploadSingle(); break;
      case TextureLoad::Cut::kStrip: u.load.UploadStrip(u.fw, u.fh, u.first, u.count); break;
      case TextureLoad::Cut::kCube: u.load.UploadCube(u.fw, u.fh); break;
    }
  }
}

// ---- Entry points -------------------------------------------------------------------------

Ref<TTexture> TTexture::LoadedInto(Texture* loaded, Texture* given, const Ref<TTexture>& tex) {
  if (loaded != given) return WrapperFor<TTexture>(loaded);
  // A strip loaded into has a new frame array.
  tex->BindArrays();
  return tex;
}

Ref<TTexture> TTexture::LoadTexture(const std::string& file_name, int flags_value, Ref<TTexture> tex) {
  if (texture_loader_mode == 2) {
    Texture* given = InstanceAs<Texture>(tex);
    Texture* t = qvLoadTexture(file_name.c_str(), flags_value, given);
    if (t == nullptr) return nullptr;
    return LoadedInto(t, given, tex);
  }
  return LoadAnimTextureStream(file_name, flags_value, 0, 0, 0, 1, std::move(tex));
}

Ref<TTexture> TTexture::LoadIntoRecord(const std::string& file, int flags_value, const Ref<TTexture>& record) {
  Texture* engine_record = record != nullptr ? record->engine() : nullptr;
  Ref<TTexture> loaded = LoadTexture(file, flags_value, record);
  if (loaded == record || engine_record == nullptr) return loaded;
  if (record->exists != 0) {
    record->FreeTexture();
  } else {
    // The cache answered and the pipeline set the record's wrapper aside,
    // leaving the engine texture, which no list, brush or shader has held.
    MarkFreed(engine_record);
    qvDestroyTexture(engine_record, 1);
  }
  return loaded;
}

Ref<TTexture> TTexture::LoadAnimTexture(const std::string& file_name, int flags_value,
                                        int frame_width, int frame_height, int first_frame,
                                        int frame_count, Ref<TTexture> tex) {
  if (texture_loader_mode == 2) {
    Texture* given = InstanceAs<Texture>(tex);
    Texture* t = qvLoadAnimTexture(file_name.c_str(), flags_value, frame_width, frame_height,
                                   first_frame, frame_count, given);
    if (t == nullptr) return nullptr;
    return LoadedInto(t, given, tex);
  }
  return LoadAnimTextureStream(file_name, flags_value, frame_width, frame_height, first_frame,
                               frame_count, std::move(tex));
}

Ref<TTexture> TTexture::LoadAnimTextureStream(const Source& source, int flags_value, int fw, int fh,
                                              int first, int count, Ref<TTexture> tex) {
  if ((flags_value & kFlagCube) != 0)
    return LoadCubeMapTextureStream(source, flags_value, fw, fh, first, count, std::move(tex));
  TextureLoad load(source, flags_value, std::move(tex));
  const bool strip_cell = fw > 0 && fh > 0 && count == 1;
  if (!load.Prepare(strip_cell)) return load.result();
  if (count > 1 || (fw > 0 && fh > 0)) return load.UploadStrip(fw, fh, first, count);
  return load.UploadSingle();
}

Ref<TTexture> TTexture::LoadCubeMapTextureStream(const Source& source, int flags_value, int fw,
                                                 int fh, int /*first*/, int /*count*/,
                                                 Ref<TTexture> tex) {
  TextureLoad load(source, flags_value, std::move(tex));
  if (!load.Prepare(false)) return load.result();
  return load.UploadCube(fw, fh);
}

Ref<TTexture> TTexture::Copy(int value) {
  Texture* t = engine();
  if (t == nullptr) return nullptr;
  if (texture_loader_mode == 2) return CreateObject(qvTextureCopy(t, value));
  if (bound() == nullptr) return nullptr;
  Ref<TTexture> result = NewTexture();
  if (result == nullptr) return nullptr;
  const std::string name = GetString(file);
  result->SetString(result->file, name);
  result->SetString(result->file_abs, FileAbs(name));
  *result->blend = *blend;
  *result->coords = *coords;
  *result->u_scale = *u_scale;
  *result->v_scale = *v_scale;
  *result->u_pos = *u_pos;
  *result->v_pos = *v_pos;
  *result->angle = *angle;
  if (value != 0) *flags = value;
  tex_reload_bypass = 1;
  Ref<TTexture> loaded;
  if (*no_frames < 2)
    loaded = LoadAnimTextureStream(name, *flags, 0, 0, 0, 1, result);
  else
    loaded = LoadAnimTextureStream(name, *flags, *width, *height, 0, *no_frames, result);
  tex_reload_bypass = 0;
  if (loaded == nullptr) {
    // The file is gone: the copy made for it has no other holder.
    Texture* orphan = result->engine();
    MarkFreed(orphan);
    qvDestroyTexture(orphan, 0);
  }
  return loaded;
}

// ---- File helpers ---------------------------------------------------------------------------

int TTexture::FileFind(std::string& name) {
  if (toolkit::StreamPtr s = toolkit::ReadFile(name)) {
    s->Close();
    return 1;
  }
  std::string bare = name;
  const std::size_t back = bare.find_last_of('\\');
  if (back != std::string::npos) bare = bare.substr(back + 1);
  const std::size_t slash = bare.find_last_of('/');
  if (slash != std::string::npos) bare = bare.substr(slash + 1);
  name = bare;
  if (toolkit::StreamPtr s = toolkit::ReadFile(bare)) {
    s->Close();
    return 1;
  }
  toolkit::DebugLog(" Invalid texture stream: " + bare);
  return 0;
}

std::string TTexture::FileAbs(const std::string& name) {
  std::string out = name;
  const bool absolute = (!name.empty() && name[0] == '/') || name.find(':') != std::string::npos;
  if (!absolute) out = toolkit::CurrentDir() + "/" + name;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// ---- Image helpers --------------------------------------------------------------------------

int TTexture::Pow2Size(int n) {
  // Capped at 2^30, the largest power of two an int holds.
  int p = 1;
  while (p < n && p < (1 << 30)) p *= 2;
  return p;
}

toolkit::PixmapPtr& TTexture::AdjustPixmap(toolkit::PixmapPtr& pixmap) {
  if (pixmap == nullptr) return pixmap;
  const int w = pixmap->Width(), h = pixmap->Height();
  if (w != Pow2Size(w) || h != Pow2Size(h)) {
    if (toolkit::PixmapPtr resized = toolkit::ResizePixmap(*pixmap, Pow2Size(w), Pow2Size(h)))
      pixmap = resized;
  }
  return pixmap;
}

int TTexture::CheckAlpha(const toolkit::PixmapPtr& pixmap) {
  if (pixmap == nullptr || pixmap->Width() <= 0 || pixmap->Height() <= 0) return 4;
  const int w = pixmap->Width(), h = pixmap->Height();
  const int sx = static_cast<int>(w / std::sqrt(static_cast<double>(w)));
  const int sy = static_cast<int>(h / std::sqrt(static_cast<double>(h)));
  bool all_clear = true, all_opaque = true;
  for (int i = 0; i < sx; ++i)
    for (int j = 0; j < sy; ++j) {
      const std::uint32_t a = pixmap->ReadPixel(i * sx, j * sy) >> 24;
      all_clear = all_clear && a == 0;
      all_opaque = all_opaque && a == 255;
    }
  return all_clear || all_opaque ? 4 : 2;
}

toolkit::PixmapPtr& TTexture::ApplyAlpha(toolkit::PixmapPtr& pixmap, float /*level*/) {
  if (pixmap == nullptr) return pixmap;
  toolkit::Pixmap& p = *pixmap;
  const int format = p.Format();
  if (format == toolkit::PF_RGBA8888 || format == toolkit::PF_BGRA8888) {
    // Both keep the colour in bytes 0-2 and alpha in byte 3.
    for (int y = 0; y < p.Height(); ++y) {
      std::uint8_t* row = p.Pixels() + static_cast<std::size_t>(y) * p.Pitch();
      for (int x = 0; x < p.Width(); ++x) {
        std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
        px[3] = static_cast<std::uint8_t>((px[0] + px[1] + px[2]) / 3);
      }
    }
    return pixmap;
  }
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const std::uint32_t v = p.ReadPixel(x, y);
      const std::uint32_t sum = ((v >> 16) & 255u) + ((v >> 8) & 255u) + (v & 255u);
      p.WritePixel(x, y, ((sum / 3) << 24) | (v & 0xFFFFFFu));
    }
  return pixmap;
}

toolkit::PixmapPtr& TTexture::ApplyMask(toolkit::PixmapPtr& pixmap, int c1, int c2, int c3) {
  if (pixmap == nullptr) return pixmap;
  toolkit::Pixmap& p = *pixmap;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const std::uint32_t v = p.ReadPixel(x, y);
      const int b = static_cast<int>(v & 255u), g = static_cast<int>((v >> 8) & 255u),
                r = static_cast<int>((v >> 16) & 255u);
      if (b == c1 && g == c2 && r == c3) p.WritePixel(x, y, v & 0xFFFFFFu);
    }
  return pixmap;
}

}  // namespace quarvel
