/*
 * Registers a pixmap loader that parses DDS bytes through qvLoadDDS into a TDDS wrapper, appends
 * that wrapper to dds_list and counts the load. LoadImageDDS and LoadAnimImageDDS start that
 * loader through toolkit::LoadPixmap and find the record it made by comparing the load count
 * before and after. Each then uploads the record into a new GL texture per frame. The texture is
 * either passed to the toolkit through slots 1 and 2 of the compressed-texture hand-off, or read
 * back into the frame's pixmap and deleted. The record is freed at the end. InitDDSModule must run
 * before any load so the loader is registered.
 */
#include "wrapper/material/dds_module.h"

#include <algorithm>
#include <climits>

#include "engine/material/dds_numbers.h"
#include "toolkit/runtime.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/gl/gl_seam.h"

namespace quarvel {

namespace {

int dds_module_started = 0;
// Raised once per successful parse; MadeSince depends on it changing only then.
std::uint64_t dds_loads = 0;

// The record made by the load that moved the count from `before`, else Null.
Ref<TDDS> MadeSince(std::uint64_t before) {
  // An unchanged count means this call parsed no DDS (another loader answered, or parsing failed).
  // Otherwise the loader appended the new wrapper last.
  if (TDDS::loads() == before) return nullptr;
  return TDDS::dds_list().back();
}

// What glGetTexImage reads a record's level 0 as: compressed formats come
// back decompressed.
int ReadFormat(int format) {
  // Block-compressed levels are read back decompressed: DXT1 as RGB, DXT3 and DXT5 as RGBA.
  if (format == DDS::kFormatDXT1) return static_cast<int>(gl_seam::kRGB);
  if (format == DDS::kFormatDXT3 || format == DDS::kFormatDXT5)
    return static_cast<int>(gl_seam::kRGBA);
  return format;
}

// Bytes a rectangle copy of a w x h region writes.
long long CopyBytes(int w, int h, int format, int components) {
  const int block = DDS::BlockBytes(format);
  // A 10 x 6 region in a format with 8-byte blocks rounds up to 3 x 2 blocks, which is 48 bytes;
  // uncompressed with 3 components it is 10*6*3 = 180 bytes. long long keeps large sizes from
  // overflowing int.
  if (block > 0) return (static_cast<long long>(w) + 3) / 4 * ((static_cast<long long>(h) + 3) / 4) * block;
  return static_cast<long long>(w) * h * components;
}

// Reads level 0 of the bound 2D texture into packed rows of `pixels`.
void ReadBack(int read_format, std::uint8_t* pixels) {
  gl_seam::ReadTexture2D(static_cast<unsigned>(read_format), pixels);
}

// The record of the DDS file behind url, read by this very call; logs and
// answers Null when there is none or it has no pixmap.
Ref<TDDS> ReadImageRecord(const std::string& url) {
  // Taken before the load so that MadeSince can tell whether this call produced the record.
  const std::uint64_t before = TDDS::loads();
  toolkit::LoadPixmap(url);
  Ref<TDDS> dds = MadeSince(before);
  if (dds == nullptr || dds->pixmap == nullptr || dds->record() == nullptr) {
    toolkit::DebugLog(" No pixmap image loaded: " + url);
    return nullptr;
  }
  // Hand-off slot 0 at zero selects the read-back path in the callers; here it only leads to a log
  // line.
  if (toolkit::CompressedTextureHandOff()[0] == 0)
    toolkit::DebugLog(" 2D not compressed textures version");
  return dds;
}

}  // namespace

// ---- TDDS -----------------------------------------------------------------------------

TDDS::TDDS() { LogNew("TDDS"); }

TDDS::~TDDS() { LogDel("TDDS"); }

FamilyMap& TDDS::Family() {
  static FamilyMap& map = FamilyMap::Of("dds_map");
  return map;
}

ListOf<TDDS>& TDDS::dds_list() {
  // Never deleted, so the list outlives static destruction.
  static auto* l = new ListOf<TDDS>();  // lives for the whole run
  return *l;
}

std::uint64_t TDDS::loads() { return dds_loads; }

void TDDS::InitFields() {
  // Each field becomes a pointer into the engine's record, so reading through it sees the record's
  // current values.
  DDS* d = record();
  if (d == nullptr) return;
  buffer = qvDDSPointer(d, qv::DDS::buffer);
  dxt = qvDDSPointer(d, qv::DDS::dxt);
  width = qvDDSInt(d, qv::DDS::width);
  height = qvDDSInt(d, qv::DDS::height);
  depth = qvDDSInt(d, qv::DDS::depth);
  mipmapcount = qvDDSInt(d, qv::DDS::mipmapcount);
  pitch = qvDDSInt(d, qv::DDS::pitch);
  size = qvDDSInt(d, qv::DDS::size);
  format = qvDDSFormatInt(d, qv::DDS::format);
  components = qvDDSFormatInt(d, qv::DDS::components);
  target = qvDDSFormatInt(d, qv::DDS::target);
  // With a count of 0 or less, mipmaps is left as it was. An existing wrapper of a sub-record is
  // reused, and a null sub-record leaves a null slot.
  if (*mipmapcount > 0) {
    mipmaps.assign(static_cast<std::size_t>(*mipmapcount), nullptr);
    for (int i = 0; i < *mipmapcount; ++i) {
      DDS* sub = qvDDSMipmap(d, qv::DDS::mipmaps, i);
      if (sub == nullptr) continue;
      Ref<TDDS> w = GetObject(sub);
      mipmaps[static_cast<std::size_t>(i)] = w != nullptr ? w : CreateObject(sub);
    }
  }
  exists = 1;
}

void TDDS::ReleaseFields() {
  buffer = dxt = nullptr;
  width = height = depth = mipmapcount = pitch = size = nullptr;
  format = components = target = nullptr;
  mipmaps.clear();
}

std::string TDDS::StringPtr(const void* address) { return AddressText(address); }

void TDDS::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" DDS instance: ", *this);
  dump.Line(" buffer: " + StringPtr(buffer));
  dump.Line(" dxt: " + StringPtr(dxt));
  dump.Int("width", width);
  dump.Int("height", height);
  dump.Int("depth", depth);
  dump.Int("mipmapcount", mipmapcount);
  dump.Int("pitch", pitch);
  dump.Int("size", size);
  dump.Int("format", format);
  dump.Int("components", components);
  dump.Int("target", target);
  dump.End();
}

void TDDS::FreeDDS() {
  DDS* d = record();
  // Only records made by the loader (top_) are freed, and clearing exists first makes a second
  // call return early.
  if (exists == 0 || d == nullptr || !top_) return;
  exists = 0;
  // keep holds this wrapper alive after dds_list drops it, until the call ends.
  const Ref<TDDS> keep = RefTo(this);
  int* hand_off = toolkit::CompressedTextureHandOff();
  hand_off[1] = 0;
  hand_off[2] = 0;
  dds_list().RemoveFirst(this);
  // Every record under this one goes with it: their wrappers are unbound.
  std::vector<const void*> subs;
  // A depth-first walk over the whole mipmap tree. It collects each bound record address so those
  // wrappers can be marked freed after qvFreeDDS; null or unbound entries are skipped.
  std::vector<Ref<TDDS>> walk(mipmaps.begin(), mipmaps.end());
  while (!walk.empty()) {
    Ref<TDDS> w = walk.back();
    walk.pop_back();
    if (w == nullptr || w->instance == nullptr) continue;
    subs.push_back(w->instance);
    walk.insert(walk.end(), w->mipmaps.begin(), w->mipmaps.end());
  }
  qvFreeDDS(d, 0);
  // The file buffer is this wrapper's whatever the record's size was.
  trw_buffer.reset();
  pixmap.reset();
  for (const void* s : subs) MarkFreed(s);
  MarkFreed(d);
}

int TDDS::GetPitch(int width_value, int format_value, int components_value) {
  // For width 10 there are 3 blocks, giving a pitch of 24 for DXT1 and 48 for DXT3 or DXT5;
  // otherwise the pitch is 10 times the component count. The clamp keeps the result inside int.
  const long long blocks = (static_cast<long long>(width_value) + 3) / 4;
  long long pitch_value = 0;
  if (format_value == DDS::kFormatDXT1)
    pitch_value = 8 * blocks;
  else if (format_value == DDS::kFormatDXT3 || format_value == DDS::kFormatDXT5)
    pitch_value = 16 * blocks;
  else
    pitch_value = static_cast<long long>(width_value) * components_value;
  return static_cast<int>(std::clamp<long long>(pitch_value, INT_MIN, INT_MAX));
}

int TDDS::IsCompressed() const {
  // Without bound fields the record counts as uncompressed.
  if (format == nullptr) return 0;
  return DDS::BlockBytes(*format) > 0 ? 1 : 0;
}

void TDDS::ImageParameters(int image_flags) {
  gl_seam::SetImageParameters((image_flags & toolkit::FILTEREDIMAGE) != 0,
                              (image_flags & toolkit::MIPMAPPEDIMAGE) != 0);
}

void TDDS::TextureParameters(int texture_flags) { qvDDSTextureParameters(texture_flags); }

void TDDS::UploadTexture2D(int mip) { qvDDSUploadTexture2D(record(), mip); }

void TDDS::UploadTextureSubImage2D(int x, int y, int w, int h, std::uint8_t* scratch, int mip,
                                   int gl_target, int flip) {
  qvDDSUploadTextureSubImage2D(record(), x, y, w, h, scratch, mip, gl_target, flip);
}

void TDDS::UploadTextureCubeMap() { qvDDSUploadTextureCubeMap(record()); }

// ---- The image loader -------------------------------------------------------------------

toolkit::PixmapPtr TPixmapLoaderDDS::LoadPixmap(toolkit::Stream& stream) {
  const long long available = stream.Size() - stream.Pos();
  // An empty stream, or one larger than qvLoadDDS's int length can carry, loads nothing.
  if (available <= 0 || available > INT_MAX) return nullptr;
  const std::size_t n = static_cast<std::size_t>(available);
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[n]);
  std::size_t got = 0;
  // Reads in 4096-byte steps. A read of 0 ends the loop early, and only the bytes actually
  // received are parsed.
  while (got < n) {
    const std::size_t step = std::min<std::size_t>(4096, n - got);
    const std::size_t read = stream.Read(bytes.get() + got, step);
    if (read == 0) break;
    got += read;
  }
  DDS* d = qvLoadDDS("", 0, bytes.get(), static_cast<int>(got));
  if (d == nullptr) return nullptr;
  Ref<TDDS> dds = TDDS::CreateObject(d);
  // Marks the records that FreeDDS will free; sub-records wrapped by InitFields do not carry this
  // mark.
  dds->top_ = true;
  TDDS::dds_list().Append(dds);
  ++dds_loads;
  const int comps = *dds->components;
  // Only 3- or 4-component records get a pixmap. For any other count the pixmap stays null, and
  // ReadImageRecord rejects the record.
  const int pixmap_format = comps == 3 ? toolkit::PF_RGB888 : comps == 4 ? toolkit::PF_RGBA8888 : 0;
  if (pixmap_format != 0) {
    const int w = *dds->width, h = *dds->height;
    toolkit::PixmapPtr pixmap = toolkit::CreatePixmap(w, h, pixmap_format, comps);
    // Level 0 as stored: BGR files keep B first, compressed ones put their
    // blocks in (when they fit: the pixmap only carries the size then).
    if (pixmap != nullptr &&
        CopyBytes(w, h, *dds->format, comps) <= static_cast<long long>(pixmap->ByteSize()))
      qvDDSCopyRect(dds->dxt, w, h, 0, 0, pixmap->Pixels(), w, h, comps, 0, *dds->format);
    dds->pixmap = pixmap;
  }
  // The file bytes now belong to the wrapper and are released by FreeDDS.
  dds->trw_buffer = std::move(bytes);
  return dds->pixmap;
}

void InitDDSModule() {
  // Repeated calls do nothing, so the loader is added only once.
  if (dds_module_started != 0) return;
  dds_module_started = 1;
  // Touching both statics creates them at start-up rather than at the first load.
  TDDS::Family();
  TDDS::dds_list();
  toolkit::AddPixmapLoader(std::make_shared<TPixmapLoaderDDS>());
}

// ---- Images -------------------------------------------------------------------------------

toolkit::ImagePtr LoadImageDDS(const std::string& url, int flags, int mask_red, int mask_green,
                               int mask_blue) {
  Ref<TDDS> dds = ReadImageRecord(url);
  if (dds == nullptr) return nullptr;
  toolkit::PixmapPtr pixmap = dds->pixmap;
  // One frame at the pixmap's size.
  toolkit::ImagePtr image = toolkit::CreateImage(pixmap->Width(), pixmap->Height(), 1, flags,
                                                 mask_red, mask_green, mask_blue);
  if (image == nullptr) return nullptr;
  const int read_format = ReadFormat(*dds->format);
  const unsigned name = gl_seam::NewTexture(gl_seam::kTexture2D);
  TDDS::ImageParameters(flags);
  // Passes the masked flag bit itself, which is non-zero when mip-maps are wanted.
  dds->UploadTexture2D(flags & toolkit::MIPMAPPEDIMAGE);
  int* hand_off = toolkit::CompressedTextureHandOff();
  // On hand-off the texture is kept, and its format and name go to slots 1 and 2. Otherwise its
  // level 0 is read back into the pixmap, overwriting the stored bytes, and the texture is
  // deleted.
  if (hand_off[0] != 0) {
    hand_off[1] = *dds->format;
    hand_off[2] = static_cast<int>(name);
  } else {
    ReadBack(read_format, pixmap->Pixels());
    gl_seam::DeleteTexture(name);
  }
  image->frames[0] = pixmap;
  // The image's frame holds its own pointer to the pixmap, so the pixmap outlives the wrapper's
  // reset here.
  dds->FreeDDS();
  return image;
}

toolkit::ImagePtr LoadAnimImageDDS(const std::string& url, int cell_width, int cell_height,
                                   int first_cell, int cell_count, int flags, int mask_red,
                                   int mask_green, int mask_blue) {
  Ref<TDDS> dds = ReadImageRecord(url);
  if (dds == nullptr) return nullptr;
  if (cell_width <= 0 || cell_height <= 0 || first_cell < 0 || cell_count < 1) return nullptr;
  toolkit::PixmapPtr pixmap = dds->pixmap;
  // Only whole cells count. A 256 x 128 pixmap with 64 x 64 cells gives 4 columns and 8 cells, so
  // first_cell 6 with a count of 3 reaches 9 and is rejected.
  const int cols = pixmap->Width() / cell_width;
  const long long cells = static_cast<long long>(cols) * (pixmap->Height() / cell_height);
  if (static_cast<long long>(first_cell) + cell_count > cells) return nullptr;
  toolkit::ImagePtr image = toolkit::CreateImage(cell_width, cell_height, cell_count, flags,
                                                 mask_red, mask_green, mask_blue);
  if (image == nullptr) return nullptr;
  const int read_format = ReadFormat(*dds->format);
  const int bpp = toolkit::BytesPerPixel(pixmap->Format());
  // One scratch buffer for every cell: the upload cuts each rectangle into it.
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(cell_width) * cell_height * 4);
  int* hand_off = toolkit::CompressedTextureHandOff();
  for (int n = first_cell; n < first_cell + cell_count; ++n) {
    // With 4 columns, cell 5 is column 1, row 1, so its rectangle starts at (64, 64).
    const int col = n % cols, row = n / cols;
    toolkit::PixmapPtr cell = toolkit::CreatePixmap(cell_width, cell_height, pixmap->Format(), bpp);
    if (cell == nullptr) return nullptr;
    const unsigned name = gl_seam::NewTexture(gl_seam::kTexture2D);
    TDDS::ImageParameters(flags);
    dds->UploadTextureSubImage2D(col * cell_width, row * cell_height, cell_width, cell_height,
                                 scratch.data(), flags & toolkit::MIPMAPPEDIMAGE,
                                 static_cast<int>(gl_seam::kTexture2D), 0);
    if (hand_off[0] != 0) {
      // Copies the cell's stored bytes into its pixmap when they fit. Each cell overwrites slots 1
      // and 2, so after the loop they name the last cell's texture.
      if (CopyBytes(cell_width, cell_height, *dds->format, *dds->components) <=
          static_cast<long long>(cell->ByteSize()))
        qvDDSCopyRect(dds->dxt, *dds->width, *dds->height, col * cell_width, row * cell_height,
                      cell->Pixels(), cell_width, cell_height, *dds->components, 0, *dds->format);
      hand_off[1] = *dds->format;
      hand_off[2] = static_cast<int>(name);
    } else {
      ReadBack(read_format, cell->Pixels());
      gl_seam::DeleteTexture(name);
    }
    // Frames are numbered from first_cell, so frame 0 is the first requested cell.
    image->frames[static_cast<std::size_t>(n - first_cell)] = cell;
  }
  dds->FreeDDS();
  return image;
}

}  // namespace quarvel
