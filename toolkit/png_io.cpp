// PNG reading and writing through libpng.
//
// libpng reports errors by longjmp. Every libpng call that can fail runs
// inside one small function that holds the setjmp and has only trivially
// destructible locals, so a jump never skips a destructor; C++ objects (the
// pixmap, the byte buffers) live in the caller and are reached through a job
// record. Callbacks never let a C++ exception pass through libpng's frames.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/image_io.h"

namespace toolkit {

namespace {

// ---- reading ----------------------------------------------------------------

struct PngReadJob {
  // The whole PNG file, held in memory by the loader. pos is how far the read callback has
  // consumed, and it never passes size.
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  // Set only when the read callback runs out of bytes, so the loader can tell a file that was cut
  // short (a StreamError) from one libpng rejects (null).
  bool truncated = false;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Called once the decoded size is known; gives the rows to fill (null to stop).
  uint8_t* (*alloc)(void* owner, uint32_t width, uint32_t height, int channels,
                    size_t* pitch) = nullptr;
  // Passed back unchanged as alloc's first argument. The loader points it at a PngReadOwner, so
  // the pixmap lives outside the decode's frame.
  void* owner = nullptr;
};

// libpng's read callback. The test is written as size - pos < count, so it cannot wrap, and pos
// never exceeds size. png_error does not return, so the memcpy runs only when enough bytes remain.
void PngReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
  if (job->size - job->pos < count) {
    job->truncated = true;
    png_error(png, "unexpected end of file");
  }
  std::memcpy(out, job->data + job->pos, count);
  job->pos += count;
}

// The error handler for both the read and the write struct: it jumps back to the setjmp in
// RunPngRead or RunPngWrite, which then returns false. PngQuiet drops warnings.
[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngQuiet(png_structp, png_const_charp) {}

// Runs the decode. Only trivially destructible locals: libpng may leave it by longjmp.
bool RunPngRead(PngReadJob* job) {
  // setjmp gives nonzero when PngFail jumps back here. The structs are released afterwards by the
  // caller.
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_read_fn(png, job, PngReadBytes);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int color = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Deflate packs at most about 1032:1, so rows that could not come from the
  // bytes there are refused before anything is allocated.
  const uint64_t raw = static_cast<uint64_t>(height) * (png_get_rowbytes(png, info) + 1);
  // Example: a 40-byte file that claims 100000 rows of 4000 bytes gives raw = 400100000. That is
  // far above 1100 * 40 + 65536 = 109536, so it is refused. The 65536 of slack lets small files
  // holding small images through.
  if (width == 0 || height == 0 || raw > 1100ull * job->size + 65536) return false;

  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // These transforms bring every input to 8-bit samples. Palettes become RGB, grey below 8 bits is
  // widened, tRNS becomes an alpha channel and 16-bit samples are stripped. Grey with alpha is
  // widened to RGB because no two-channel pixmap format exists.
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (trns) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (color == PNG_COLOR_TYPE_GRAY_ALPHA || (color == PNG_COLOR_TYPE_GRAY && trns))
    png_set_gray_to_rgb(png);
  // Gives the number of passes, which is 7 for Adam7 and 1 otherwise. Every row is read once per
  // pass into the same buffer, and libpng merges the passes.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int channels = png_get_channels(png, info);
  // Anything the transforms could not bring to 8-bit grey, RGB or RGBA is refused before a pixmap
  // is made.
  if (png_get_bit_depth(png, info) != 8 || (channels != 1 && channels != 3 && channels != 4))
    return false;
  // Each png_read_row writes rowbytes bytes, so this keeps every row within the width * channels
  // bytes that the pixmap's pitch holds.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * channels) return false;

  size_t pitch = 0;
  // alloc gives the first row. Rows are pitch bytes apart, which can be more than width * channels
  // because of the pixmap's row alignment.
  uint8_t* rows = job->alloc(job->owner, width, height, channels, &pitch);
  if (!rows) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows + y * pitch, nullptr);
  // Reads the chunks after the image data, so a file that stops after its pixels still fails here.
  png_read_end(png, nullptr);
  return true;
}

// Keeps the pixmap in the loader's frame, outside RunPngRead, so a longjmp never skips its
// shared_ptr destructor.
struct PngReadOwner {
  PixmapPtr pixmap;
};

// The alloc callback. The channel count picks the format (1 grey, 3 RGB, 4 RGBA), and sizes that
// do not fit an int are refused. CreatePixmap gives null above kMaxPixmapBytes. A bad_alloc
// becomes a null return, which RunPngRead turns into false.
uint8_t* AllocPngPixmap(void* owner, uint32_t width, uint32_t height, int channels,
                        size_t* pitch) {
  const int format = channels == 1 ? PF_I8 : channels == 3 ? PF_RGB888 : PF_RGBA8888;
  if (width > 0x7fffffffu || height > 0x7fffffffu) return nullptr;
  try {
    PixmapPtr pixmap = CreatePixmap(static_cast<int>(width), static_cast<int>(height), format);
    if (!pixmap) return nullptr;
    *pitch = static_cast<size_t>(pixmap->Pitch());
    static_cast<PngReadOwner*>(owner)->pixmap = std::move(pixmap);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The pixels of the pixmap stored just above, zero-filled by CreatePixmap.
  return static_cast<PngReadOwner*>(owner)->pixmap->Pixels();
}

// ---- writing ------------------------------------------------------------------

struct PngWriteJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const Pixmap* pixmap = nullptr;  // PF_I8, PF_RGB888 or PF_RGBA8888
  // The zlib compression level, clamped to 0 .. 9 by EncodePng.
  int level = 6;
  // Encoded bytes are appended here, so bytes already in the vector stay in front of them.
  std::vector<uint8_t>* out = nullptr;
};

// The catch-all turns a failed insert into false, so the write callback can report it through
// png_error.
bool AppendBytes(std::vector<uint8_t>* out, const uint8_t* data, size_t count) noexcept {
  try {
    out->insert(out->end(), data, data + count);
    return true;
  } catch (...) {
    return false;
  }
}

void PngWriteBytes(png_structp png, png_bytep data, size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  // png_error does not return; it ends in PngFail's jump.
  if (!AppendBytes(job->out, data, count)) png_error(png, "out of memory");
}

// Nothing to flush, because the output goes to a vector.
void PngFlush(png_structp) {}

// Runs the encode. Only trivially destructible locals: libpng may leave it by longjmp.
bool RunPngWrite(PngWriteJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_structp png = job->png;
  const Pixmap* pm = job->pixmap;
  // Only these three formats get here, because EncodePng converts the others, so any format other
  // than I8 or RGB888 is RGBA.
  const int color = pm->Format() == PF_I8       ? PNG_COLOR_TYPE_GRAY
                    : pm->Format() == PF_RGB888 ? PNG_COLOR_TYPE_RGB
                                                : PNG_COLOR_TYPE_RGBA;
  png_set_write_fn(png, job, PngWriteBytes, PngFlush);
  png_set_compression_level(png, job->level);
  // The image is always 8 bits per sample and never interlaced, so it is written one pixmap row at
  // a time.
  png_set_IHDR(png, job->info, static_cast<png_uint_32>(pm->Width()),
               static_cast<png_uint_32>(pm->Height()), 8, color, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, job->info);
  // Each row starts at a pitch offset, so the alignment padding is skipped; libpng takes width *
  // channels bytes from each row.
  for (int y = 0; y < pm->Height(); ++y)
    png_write_row(png, pm->Pixels() + static_cast<size_t>(y) * pm->Pitch());
  png_write_end(png, nullptr);
  return true;
}

// Gives false for an empty pixmap, a conversion that fails, or any libpng error.
bool EncodePng(const Pixmap& pixmap, int level, std::vector<uint8_t>& out) {
  if (pixmap.Width() < 1 || pixmap.Height() < 1) return false;
  PixmapPtr converted;
  const Pixmap* source = &pixmap;
  // BGR is converted to RGB, and every other format outside the three PNG layouts is converted to
  // RGBA.
  switch (pixmap.Format()) {
    case PF_I8:
    case PF_RGB888:
    case PF_RGBA8888: break;
    case PF_BGR888: converted = ConvertPixmap(pixmap, PF_RGB888); break;
    default: converted = ConvertPixmap(pixmap, PF_RGBA8888); break;
  }
  // When ConvertPixmap gave null, source is still the original pixmap, and its format then fails
  // this test.
  if (converted) source = converted.get();
  else if (source->Format() != PF_I8 && source->Format() != PF_RGB888 &&
           source->Format() != PF_RGBA8888)
    return false;

  PngWriteJob job;
  job.pixmap = source;
  job.level = std::clamp(level, 0, 9);
  job.out = &out;
  // PngFail jumps back into RunPngWrite; warnings are never printed.
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  const bool ok = job.info && RunPngWrite(&job);
  png_destroy_write_struct(&job.png, &job.info);
  return ok;
}

}  // namespace

// Reads the 8-byte signature first. Too few bytes is a StreamError, and a mismatch gives null. On
// a match the stream goes back 8 bytes so libpng sees the signature, then the rest of the stream
// is read into memory.
PixmapPtr PngPixmapLoader::LoadPixmap(Stream& stream) {
  uint8_t signature[8];
  if (stream.Read(signature, 8) != 8) throw StreamError("PNG signature cut short");
  if (png_sig_cmp(signature, 0, 8) != 0) return nullptr;
  stream.Seek(stream.Pos() - 8);
  const std::vector<uint8_t> bytes = ReadRemaining(stream);

  PngReadOwner owner;
  PngReadJob job;
  job.data = bytes.data();
  job.size = bytes.size();
  job.alloc = AllocPngPixmap;
  job.owner = &owner;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  if (!job.png) return nullptr;
  job.info = png_create_info_struct(job.png);
  // RunPngRead runs only when both libpng structs were made.
  const bool ok = job.info && RunPngRead(&job);
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  if (ok) return owner.pixmap;
  // Checked after the structs are destroyed. A failed decode that was not a truncation gives null.
  if (job.truncated) throw StreamError("PNG data cut short");
  return nullptr;
}

// The done flag keeps repeated calls from putting a second PNG loader into the chain.
void InitPngLoader() {
  static bool done = false;
  if (done) return;
  done = true;
  AddPixmapLoader(std::make_shared<PngPixmapLoader>());
}

bool SavePixmapPNG(const Pixmap& pixmap, Stream& stream, int level) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(pixmap, level, bytes)) return false;
  return stream.Write(bytes.data(), bytes.size()) == bytes.size();
}

bool SavePixmapPNG(const Pixmap& pixmap, const std::string& path, int level) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(pixmap, level, bytes)) return false;
  StreamPtr file = WriteFile(path);
  if (!file) return false;
  const bool ok = file->Write(bytes.data(), bytes.size()) == bytes.size();
  file->Close();
  return ok;
}

}  // namespace toolkit
