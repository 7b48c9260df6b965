// Small PNG and JPEG files made in memory for the image loader tests, with
// the reference encoders of libpng and libjpeg.
#pragma once

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tktest {

using Bytes = std::vector<uint8_t>;

// rows must hold height rows, each png_get_rowbytes long, so depths below 8 bits are packed
// several pixels to a byte. For example, RGB at depth 8 and width 3 needs 9 bytes per row.
struct PngSpec {
  int width = 0, height = 0;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  Bytes rows;                        // packed rows, top first, as PNG stores them
  std::vector<png_color> palette;    // for palette images
  Bytes palette_alpha;               // tRNS of a palette image
  bool grey_key = false;             // tRNS of a grey image
  int grey_key_value = 0;
};

// This is the write callback libpng calls with each piece of output; the io pointer is the Bytes
// vector set in MakePng.
inline void AppendPng(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Writes the header, then an optional palette and an optional tRNS, built either from
// palette_alpha or from the grey key, and then all rows. An interlaced spec gets Adam7, and
// png_write_image writes every pass from the same row pointers.
inline Bytes MakePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.palette_alpha.empty())
    png_set_tRNS(png, info, spec.palette_alpha.data(), static_cast<int>(spec.palette_alpha.size()),
                 nullptr);
  if (spec.grey_key) {
    png_color_16 key{};
    key.gray = static_cast<png_uint_16>(spec.grey_key_value);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  // The row stride is read back only after png_write_info, so it follows the header exactly as
  // written. For example, grey at 1 bit and width 5 gives 1 byte per row.
  const size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows(spec.height);
  for (int y = 0; y < spec.height; ++y)
    rows[y] = const_cast<png_bytep>(spec.rows.data()) + y * row_bytes;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// JPEG of grey (components 1) or RGB (3) pixels at quality 95.
inline Bytes MakeJpeg(int width, int height, int components, const Bytes& pixels,
                      bool progressive = false) {
  // pixels must be tightly packed rows of width × components bytes, top row first; RGB at width 4,
  // for example, takes 12 bytes per row.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest has libjpeg allocate the output buffer. The result is copied into Bytes and the
  // buffer freed with free once compression is finished.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE makes the quantization tables stay within baseline limits.
  jpeg_set_quality(&cinfo, 95, TRUE);
  // Progressive output has its scan script set after the defaults, so jpeg_set_defaults does not
  // replace it.
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) +
                   static_cast<size_t>(cinfo.next_scanline) * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(mem, mem + size);
  free(mem);
  return out;
}

// A PNG chunk with its length and CRC.
inline Bytes PngChunk(const char type[4], const Bytes& data) {
  Bytes out;
  const uint32_t n = static_cast<uint32_t>(data.size());
  // Shifts of 24, 16, 8 and 0 write the most significant byte first.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  return out;
}

}  // namespace tktest
