// JPEG reading through libjpeg.
//
// libjpeg reports fatal errors through error_exit, which must not return; it
// longjmps back into the one small function that holds the setjmp and has
// only trivially destructible locals, so no destructor is ever skipped. The
// decoder reads from memory and treats running out of bytes as an error
// rather than padding the image, so a cut file is told apart from a damaged one.
#include <cstdio>  // jpeglib.h needs size_t and FILE first
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/image_io.h"

namespace toolkit {

namespace {

struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_source_mgr src;
  std::jmp_buf jump;
  bool truncated;
  const uint8_t* data;
  size_t size;
  uint8_t* (*alloc)(void* owner, uint32_t width, uint32_t height, int channels, size_t* pitch);
  void* owner;
};

JpegJob* JobOf(j_common_ptr cinfo) { return static_cast<JpegJob*>(cinfo->client_data); }

[[noreturn]] void JpegFail(j_common_ptr cinfo) { std::longjmp(JobOf(cinfo)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

// All bytes are handed over at the start: being asked for more means the file ended early.
boolean SourceFill(j_decompress_ptr cinfo) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  job->truncated = true;
  std::longjmp(job->jump, 1);
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) SourceFill(cinfo);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Runs the decode. Only trivially destructible locals: libjpeg may leave it by longjmp.
bool RunJpegRead(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr cinfo = &job->cinfo;
  jpeg_create_decompress(cinfo);
  cinfo->client_data = job;  // create clears the record but keeps err; set ours after it
  job->src.init_source = SourceInit;
  job->src.fill_input_buffer = SourceFill;
  job->src.skip_input_data = SourceSkip;
  job->src.resync_to_restart = jpeg_resync_to_restart;
  job->src.term_source = SourceTerm;
  job->src.next_input_byte = job->data;
  job->src.bytes_in_buffer = job->size;
  cinfo->src = &job->src;

  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
    cinfo->out_color_space = JCS_GRAYSCALE;
  } else if (cinfo->jpeg_color_space == JCS_YCbCr || cinfo->jpeg_color_space == JCS_RGB) {
    cinfo->out_color_space = JCS_RGB;
  } else {
    return false;  // CMYK and YCCK have no RGB conversion here
  }
  if (cinfo->image_width == 0 || cinfo->image_height == 0) return false;
  // Sizes against the bytes there: a Huffman-coded sequential file spends at
  // least two bits on every 8x8 block, so larger claims are damage. Progressive
  // files keep every coefficient in memory; that memory is capped instead.
  const uint64_t pixels = static_cast<uint64_t>(cinfo->image_width) * cinfo->image_height;
  if (!cinfo->progressive_mode && !cinfo->arith_code && pixels > 512ull * job->size + (1u << 20))
    return false;
  cinfo->mem->max_memory_to_use = 256L << 20;
  jpeg_start_decompress(cinfo);
  const int channels = cinfo->output_components;
  if (channels != 1 && channels != 3) return false;

  size_t pitch = 0;
  uint8_t* rows =
      job->alloc(job->owner, cinfo->output_width, cinfo->output_height, channels, &pitch);
  if (!rows) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = rows + static_cast<size_t>(cinfo->output_scanline) * pitch;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct JpegOwner {
  PixmapPtr pixmap;
};

uint8_t* AllocJpegPixmap(void* owner, uint32_t width, uint32_t height, int channels,
                         size_t* pitch) {
  if (width > 0xffffu || height > 0xffffu) return nullptr;  // JPEG's own limit
  try {
    PixmapPtr pixmap = CreatePixmap(static_cast<int>(width), static_cast<int>(height),
                                    channels == 1 ? PF_I8 : PF_RGB888);
    if (!pixmap) return nullptr;
    *pitch = static_cast<size_t>(pixmap->Pitch());
    static_cast<JpegOwner*>(owner)->pixmap = std::move(pixmap);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return static_cast<JpegOwner*>(owner)->pixmap->Pixels();
}

}  // namespace

PixmapPtr JpegPixmapLoader::LoadPixmap(Stream& stream) {
  uint8_t marker[2];
  if (stream.Read(marker, 2) != 2) throw StreamError("JPEG marker cut short");
  if (marker[0] != 0xFF || marker[1] != 0xD8) return nullptr;
  stream.Seek(stream.Pos() - 2);
  const std::vector<uint8_t> bytes = ReadRemaining(stream);

  JpegOwner owner;
  JpegJob job;
  std::memset(&job, 0, sizeof job);
  job.cinfo.err = jpeg_std_error(&job.err);
  job.err.error_exit = JpegFail;
  job.err.output_message = JpegQuiet;
  job.cinfo.client_data = &job;
  job.data = bytes.data();
  job.size = bytes.size();
  job.alloc = AllocJpegPixmap;
  job.owner = &owner;
  const bool ok = RunJpegRead(&job);
  jpeg_destroy_decompress(&job.cinfo);
  if (ok) return owner.pixmap;
  if (job.truncated) throw StreamError("JPEG data cut short");
  return nullptr;
}

void InitJpegLoader() {
  static bool done = false;
  if (done) return;
  done = true;
  AddPixmapLoader(std::make_shared<JpegPixmapLoader>());
}

}  // namespace toolkit
