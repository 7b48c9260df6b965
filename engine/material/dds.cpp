// The DDS reader: header parsing, size checks, records per level and face,
// vertical flipping, rectangle copies and GL upload.
#include "engine/material/dds.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "engine/core/file.h"
#include "engine/material/texture_params.h"

namespace {

// Header layout (offsets from the start of the file, magic included).
constexpr size_t kHeaderBytes = 128;
// Offsets count the four magic bytes, and every field read below ends no later than byte 116, so
// the 128-byte header check covers them all.
constexpr size_t kOffHeight = 12;
constexpr size_t kOffWidth = 16;
constexpr size_t kOffDepth = 24;
constexpr size_t kOffMipCount = 28;
constexpr size_t kOffPixelFlags = 80;
constexpr size_t kOffFourCC = 84;
constexpr size_t kOffBitCount = 88;
constexpr size_t kOffRedMask = 92;
constexpr size_t kOffGreenMask = 96;
constexpr size_t kOffBlueMask = 100;
constexpr size_t kOffAlphaMask = 104;
constexpr size_t kOffCaps2 = 112;

// Bits of the pixel-format flags word and of the caps2 word; LoadDDS refuses volume textures and
// reads a set cube bit as six faces.
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRGB = 0x40;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

// Larger sizes are refused: no GL takes them, and they keep every size
// computation far from overflow.
constexpr uint32_t kMaxDimension = 65536;

// Builds the value little-endian, byte by byte, so the result does not depend on host byte order
// or pointer alignment; the caller must ensure four readable bytes.
uint32_t ReadU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes per row and per level of one image of the given size.
struct LevelSize {
  int64_t pitch = 0;
  int64_t size = 0;
};

// Compressed levels are counted in 4x4 blocks rounded up. A 5x5 DXT1 level has 2 blocks a row, so
// pitch 8*2 = 16 and size 16*2*1 = 32. A 5x5 RGB level has pitch 15 and size 75. Depth multiplies
// the size but not the pitch.
LevelSize SizeOfLevel(int64_t w, int64_t h, int64_t d, int block_bytes, int components) {
  LevelSize s;
  if (block_bytes > 0) {
    s.pitch = block_bytes * ((w + 3) / 4);
    s.size = s.pitch * ((h + 3) / 4) * d;
  } else {
    s.pitch = w * components;
    s.size = s.pitch * h * d;
  }
  return s;
}

// Rows of 3-byte pixels are not 4-byte aligned: they go up with alignment 1.
void SetUnpackForUncompressed(int components, int row_length) {
  // Four-byte pixels always give rows that are a multiple of 4 bytes; ROW_LENGTH equal to the
  // width describes tightly packed rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, components == 4 ? 4 : 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
}

void ResetUnpack() {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void UploadLevel(int gl_target, int level, int format, int components, int w, int h, int size,
                 const void* data) {
  // Compressed data gives its byte size directly, so only the row length is cleared. Uncompressed
  // data passes components (3 or 4) as the internal format.
  if (DDS::BlockBytes(format) > 0) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glCompressedTexImage2D(gl_target, level, format, w, h, 0, size, data);
  } else {
    SetUnpackForUncompressed(components, w);
    glTexImage2D(gl_target, level, components, w, h, 0, format, GL_UNSIGNED_BYTE, data);
  }
}

// After a mip-mapped upload into GL_TEXTURE_2D that stopped at `last_level`
// while the full chain ends at `full_last_level`: make the texture complete so
// that mip-mapped sampling works. Without stored levels they are generated
// (where GL cannot generate them, sampling is limited to level 0); with a
// partial chain sampling is limited to the stored levels.
void CompleteMipChain(int last_level, int full_last_level) {
  // A chain that already reaches the last level needs nothing.
  if (last_level >= full_last_level) return;
  if (last_level == 0 && glGenerateMipmap) {
    // Drains errors left by earlier calls, so the check after glGenerateMipmap reports only that
    // call.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    if (glGetError() == GL_NO_ERROR) return;
  }
  // Example: a 256x256 texture with four stored levels gives last_level 3 and full_last_level 8,
  // so there is no generation and the maximum level becomes 3.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last_level);
}

}  // namespace

// A DXT1 block packs 4x4 pixels into 8 bytes, and DXT3 and DXT5 add 8 bytes of alpha for 16.
// Callers use the 0 result to choose the uncompressed path.
int DDS::BlockBytes(int gl_format) {
  switch (gl_format) {
    case kFormatDXT1:
      return 8;
    case kFormatDXT3:
    case kFormatDXT5:
      return 16;
    default:
      return 0;
  }
}

bool DDS::IsCompressed() const { return BlockBytes(format) > 0; }

// Counts halvings of the larger side until it reaches 0. For 256x64 it runs 256, 128, ..., 1,
// giving 9 levels. Sizes below 1 give 0.
int DDS::MipmapCount(int width, int height) {
  int m = std::max(width, height);
  int count = 0;
  while (m >= 1) {
    ++count;
    m >>= 1;
  }
  return count;
}

// On success the top record and every face and level record point into `data`, which is either the
// caller's memory or a buffer read here. One BufferShare links that buffer to all of them.
DDS* DDS::LoadDDS(const std::string& file, int flip, unsigned char* memory, int memory_size) {
  unsigned char* data = memory;
  size_t n = 0;
  bool owned = false;
  // Caller memory is never owned, so a refusal leaves it alone. A file read allocates the whole
  // file, and this function owns it until the records take it over.
  if (memory) {
    if (memory_size < 0) return nullptr;
    n = size_t(memory_size);
  } else {
    File* f = File::ReadFile(file);
    if (!f) return nullptr;
    int fsize = f->FileSize();
    if (fsize <= 0) {
      f->CloseFile();
      return nullptr;
    }
    data = new unsigned char[size_t(fsize)];
    int got = f->Read(data, 1, fsize);
    f->CloseFile();
    if (got != fsize) {
      delete[] data;
      return nullptr;
    }
    n = size_t(fsize);
    owned = true;
  }
  // Every refusal after this point goes through here, so an owned buffer is released exactly once.
  auto refuse = [&]() -> DDS* {
    if (owned) delete[] data;
    return nullptr;
  };

  // Header.
  if (n < kHeaderBytes) return refuse();
  // Lowercase letters are upper-cased before the comparison, so the magic matches in either case.
  static const char kMagic[4] = {'D', 'D', 'S', ' '};
  for (int i = 0; i < 4; ++i) {
    unsigned char c = data[i];
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c != static_cast<unsigned char>(kMagic[i])) return refuse();
  }
  const uint32_t caps2 = ReadU32(data + kOffCaps2);
  if (caps2 & kCaps2Volume) return refuse();
  const bool cube = (caps2 & kCaps2Cube) != 0;

  // Pixel format.
  const uint32_t pf_flags = ReadU32(data + kOffPixelFlags);
  const uint32_t bits = ReadU32(data + kOffBitCount);
  const uint32_t rmask = ReadU32(data + kOffRedMask);
  const uint32_t gmask = ReadU32(data + kOffGreenMask);
  const uint32_t bmask = ReadU32(data + kOffBlueMask);
  const uint32_t amask = ReadU32(data + kOffAlphaMask);
  int format = 0;
  int components = 0;
  // A FourCC flag takes precedence over the RGB and alpha flags.
  if (pf_flags & kPixelFourCC) {
    const unsigned char* cc = data + kOffFourCC;
    if (std::memcmp(cc, "DXT1", 4) == 0) {
      format = kFormatDXT1;
      components = 3;
    } else if (std::memcmp(cc, "DXT3", 4) == 0) {
      format = kFormatDXT3;
      components = 4;
    } else if (std::memcmp(cc, "DXT5", 4) == 0) {
      format = kFormatDXT5;
      components = 4;
    }
    // Any other code is accepted with format 0: nothing usable is uploaded.
  } else if ((pf_flags & (kPixelRGB | kPixelAlpha)) && bits == 32) {
    // Only this exact mask set is tagged BGRA. Any other 32-bit mask layout is uploaded as RGBA
    // without further checks.
    const bool bgra = rmask == 0xff0000 && gmask == 0xff00 && bmask == 0xff && amask == 0xff000000u;
    format = bgra ? kFormatBGRA : kFormatRGBA;
    components = 4;
  } else if ((pf_flags & kPixelRGB) && bits == 24) {
    const bool bgr = rmask == 0xff0000 && gmask == 0xff00 && bmask == 0xff;
    format = bgr ? kFormatBGR : kFormatRGB;
    components = 3;
  } else {
    return refuse();
  }
  const int block_bytes = BlockBytes(format);

  // Dimensions and level count, then every level's size against the bytes there.
  const uint32_t w0 = ReadU32(data + kOffWidth);
  const uint32_t h0 = ReadU32(data + kOffHeight);
  // A depth of 0 counts as 1.
  uint32_t d0 = ReadU32(data + kOffDepth);
  if (d0 < 1) d0 = 1;
  if (w0 < 1 || h0 < 1 || w0 > kMaxDimension || h0 > kMaxDimension || d0 > kMaxDimension) {
    return refuse();
  }
  // A stored count of 0 means level 0 only. A count beyond the full chain of the larger side is
  // refused, so the chain never runs past its 1x1 level.
  uint32_t level_count = ReadU32(data + kOffMipCount);
  if (level_count == 0) level_count = 1;
  if (level_count > uint32_t(MipmapCount(int(w0), int(h0)))) return refuse();
  const int images = cube ? 6 : 1;
  {
    // Sums one image's levels in 64 bits. With sides and depth at most 65536, and so at most 17
    // levels, the total stays far from overflow even times six faces. Because n comes from an int,
    // a passing total also ensures that each level size fits the int fields filled below.
    int64_t total = 0;
    int64_t w = w0, h = h0, d = d0;
    for (uint32_t l = 0; l < level_count; ++l) {
      // With an unknown FourCC, components is 0, so every size is 0 and the check passes.
      total += SizeOfLevel(w, h, d, block_bytes, components).size;
      w = std::max<int64_t>(1, w / 2);
      h = std::max<int64_t>(1, h / 2);
      d = std::max<int64_t>(1, d / 2);
    }
    if (total * images > int64_t(n - kHeaderBytes)) return refuse();
  }

  // Records.
  auto share = std::make_shared<BufferShare>();
  share->data = data;
  share->delete_requested = false;
  // Records are filled in file order: level 0 of an image, then its further levels, and for a cube
  // map face after face. ptr advances by each level's size, and the sum was checked against n
  // above.
  unsigned char* ptr = data + kHeaderBytes;
  const int target = cube ? kTargetCube : kTarget2D;
  auto fill = [&](DDS& r, int w, int h, int d) {
    LevelSize s = SizeOfLevel(w, h, d, block_bytes, components);
    r.width = w;
    r.height = h;
    r.depth = d;
    r.pitch = int(s.pitch);
    r.size = int(s.size);
    r.dxt = ptr;
    r.format = format;
    r.components = components;
    r.target = target;
    r.share_ = share;
    ptr += s.size;
    // Each level is flipped in place as it is placed, so flipping modifies the buffer itself,
    // caller memory included.
    if (flip) r.Flip();
  };
  // One image with its further levels: `first` is level 0, levels go to its mipmaps.
  auto read_image = [&](DDS& first) {
    int w = int(w0), h = int(h0), d = int(d0);
    fill(first, w, h, d);
    // mipmapcount counts the levels after level 0 only.
    first.mipmapcount = int(level_count) - 1;
    first.mipmaps.reserve(level_count - 1);
    for (uint32_t l = 1; l < level_count; ++l) {
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
      d = std::max(1, d / 2);
      first.mipmaps.emplace_back();
      fill(first.mipmaps.back(), w, h, d);
    }
  };

  DDS* top = new DDS;
  if (!cube) {
    read_image(*top);
  } else {
    // The six faces go into mipmaps in file order, each face with its own levels.
    top->mipmaps.resize(6);
    for (DDS& face : top->mipmaps) read_image(face);
    // A vertical flip exchanges the +Y and -Y faces.
    if (flip) std::swap(top->mipmaps[2], top->mipmaps[3]);
    // The top record mirrors face 0's level 0, so code that reads only the top record finds an
    // image. Here mipmapcount 6 counts faces.
    const DDS& face0 = top->mipmaps[0];
    top->width = face0.width;
    top->height = face0.height;
    top->depth = face0.depth;
    top->mipmapcount = 6;
    top->pitch = face0.pitch;
    top->size = face0.size;
    top->dxt = face0.dxt;
    top->format = format;
    top->components = components;
    top->target = target;
    top->share_ = share;
    top->cube_top_ = true;
  }
  // Only the top record gets buffer.
  top->buffer = data;
  return top;
}

void DDS::FreeDDS(int free_buffer) {
  // Deletion is only requested here. BufferShare deletes the buffer once the last record holding
  // share_ is destroyed, which need not be this one.
  if (share_ && free_buffer) share_->delete_requested = true;
  delete this;
}

void DDS::TextureParameters(int flags) { SetTexture2DFilterAndWrap(flags); }

void DDS::UploadTexture2D(int mip) {
  // For a cube top this uploads face 0 as a 2D image.
  const DDS& base = Level0Record();
  // A record with format 0 (unknown FourCC) or without data uploads nothing.
  if (base.format == 0 || base.components == 0 || !base.dxt) return;
  // The number of stored levels uploaded is capped by the length of the full chain.
  const int levels = std::min(base.mipmapcount, MipmapCount(base.width, base.height));
  UploadLevel(GL_TEXTURE_2D, 0, base.format, base.components, base.width, base.height, base.size,
              base.dxt);
  int last = 0;
  if (mip) {
    for (int k = 0; k < levels && k < int(base.mipmaps.size()); ++k) {
      const DDS& l = base.mipmaps[size_t(k)];
      // Stops at the first empty level, so the uploaded levels stay contiguous from 0 to last.
      if (l.width == 0 || l.height == 0 || !l.dxt) break;
      UploadLevel(GL_TEXTURE_2D, k + 1, base.format, base.components, l.width, l.height, l.size,
                  l.dxt);
      last = k + 1;
    }
  }
  // Restores the default unpack state so that later uploads do not inherit the row length set
  // here.
  ResetUnpack();
  if (mip) CompleteMipChain(last, MipmapCount(base.width, base.height) - 1);
}

void DDS::UploadTextureSubImage2D(int x, int y, int w, int h, unsigned char* scratch, int mip,
                                  int gl_target, int flip) {
  const DDS& base = Level0Record();
  if (base.format == 0 || base.components == 0 || !base.dxt || !scratch) return;
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || int64_t(x) + w > base.width ||
      int64_t(y) + h > base.height) {
    return;
  }
  // bpp is 0 for compressed formats, where CopyRect works in blocks and ignores it.
  const int bb = BlockBytes(base.format);
  const int bpp = bb > 0 ? 0 : base.components;
  // Byte count of an lw x lh rectangle. DXT1 at 1x1 needs one 8-byte block, more than the 4
  // scratch bytes, so it is refused. DXT5 at 2x2 needs 16 bytes, exactly 2*2*4, so it passes.
  auto bytes_of = [&](int lw, int lh) -> int64_t {
    return bb > 0 ? int64_t((lw + 3) / 4) * bb * ((lh + 3) / 4) : int64_t(lw) * lh * base.components;
  };
  // The scratch buffer holds w * h * 4 bytes: a rectangle whose blocks need
  // more (a compressed one smaller than a block) is not uploaded.
  if (bytes_of(w, h) > int64_t(w) * h * 4) return;

  // The number of extra levels is bounded by the rectangle's own chain as well as by the stored
  // levels.
  const int levels = std::min(base.mipmapcount, MipmapCount(w, h));
  if (!CopyRect(base.dxt, base.width, base.height, x, y, scratch, w, h, bpp, flip, base.format)) {
    return;
  }
  UploadLevel(gl_target, 0, base.format, base.components, w, h, int(bytes_of(w, h)), scratch);
  int last = 0;
  if (mip) {
    // Level i takes the rectangle with origin and size shifted right i times from stored level i.
    // With w=8 and h=2, i=1 gives 4x1 and i=2 stops because the height reaches 0.
    for (int i = 1; i <= levels && i - 1 < int(base.mipmaps.size()); ++i) {
      const int wi = w >> i;
      const int hi = h >> i;
      if (wi == 0 || hi == 0) break;
      const DDS& l = base.mipmaps[size_t(i - 1)];
      if (!l.dxt ||
          !CopyRect(l.dxt, l.width, l.height, x >> i, y >> i, scratch, wi, hi, bpp, flip,
                    base.format)) {
        break;
      }
      UploadLevel(gl_target, i, base.format, base.components, wi, hi, int(bytes_of(wi, hi)),
                  scratch);
      last = i;
    }
  }
  ResetUnpack();
  // CompleteMipChain sets GL_TEXTURE_2D parameters, so other targets skip it.
  if (mip && gl_target == GL_TEXTURE_2D) CompleteMipChain(last, MipmapCount(w, h) - 1);
}

void DDS::UploadTextureCubeMap() {
  // Only a cube top from LoadDDS has its six faces in mipmaps.
  if (!cube_top_ || mipmaps.size() < 6 || format == 0 || components == 0) return;
  for (int i = 0; i < 6; ++i) {
    const DDS& face = mipmaps[size_t(i)];
    // Relies on the cube face targets being consecutive in the order +X, -X, +Y, -Y, +Z, -Z, the
    // order the faces were read.
    const int face_target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + i;
    if (!face.dxt) continue;
    UploadLevel(face_target, 0, format, components, face.width, face.height, face.size, face.dxt);
    for (size_t j = 0; j < face.mipmaps.size(); ++j) {
      const DDS& l = face.mipmaps[j];
      if (!l.dxt) break;
      UploadLevel(face_target, int(j) + 1, format, components, l.width, l.height, l.size, l.dxt);
    }
  }
  ResetUnpack();
}

void DDS::Flip() {
  // Each depth slice is flipped separately, in place in this record's data.
  if (!dxt || width <= 0 || height <= 0) return;
  const int bb = BlockBytes(format);
  const int d = std::max(1, depth);
  // Block rows swap top to bottom, then each block's pixel rows are reversed. Together they move
  // pixel row r to height-1-r when height is a multiple of 4.
  if (bb > 0) {
    const int blocks_per_row = (width + 3) / 4;
    const size_t row_bytes = size_t(blocks_per_row) * size_t(bb);
    const size_t slice = row_bytes * size_t((height + 3) / 4);
    for (int s = 0; s < d; ++s) {
      unsigned char* base = dxt + size_t(s) * slice;
      if (height < 4) {
        // One block row holding fewer than four pixel rows: reverse those rows.
        FlipBlocks(base, blocks_per_row, format, height);
        continue;
      }
      const int rows = height / 4;
      for (int i = 0; i < rows / 2; ++i) {
        std::swap_ranges(base + size_t(i) * row_bytes, base + size_t(i + 1) * row_bytes,
                         base + size_t(rows - 1 - i) * row_bytes);
      }
      // Every block of the slice's full block rows is flipped over all four of its rows.
      FlipBlocks(base, blocks_per_row * rows, format, 4);
    }
  } else {
    const size_t row_bytes = size_t(width) * size_t(components);
    if (row_bytes == 0) return;
    const size_t slice = row_bytes * size_t(height);
    for (int s = 0; s < d; ++s) {
      unsigned char* base = dxt + size_t(s) * slice;
      // Each row swaps with its mirror; the middle row of an odd height stays in place.
      for (int i = 0; i < height / 2; ++i) {
        std::swap_ranges(base + size_t(i) * row_bytes, base + size_t(i + 1) * row_bytes,
                         base + size_t(height - 1 - i) * row_bytes);
      }
    }
  }
}

// Reverses only the first `rows` pixel rows of each block, which covers the visible rows of a
// short image. One row needs no change, and formats other than S3TC return unchanged.
void DDS::FlipBlocks(unsigned char* blocks, int count, int gl_format, int rows) {
  if (rows < 2) return;
  const int bb = BlockBytes(gl_format);
  for (int b = 0; b < count; ++b) {
    unsigned char* p = blocks + size_t(b) * size_t(bb);
    switch (gl_format) {
      case kFormatDXT1:
        // A DXT1 block holds two 16-bit colours, then one byte of 2-bit indices per pixel row.
        std::reverse(p + 4, p + 4 + rows);
        break;
      case kFormatDXT3:
        // Four 16-bit rows of explicit alpha, then the colour block.
        for (int i = 0; i < rows / 2; ++i) {
          std::swap(p[2 * i], p[2 * (rows - 1 - i)]);
          std::swap(p[2 * i + 1], p[2 * (rows - 1 - i) + 1]);
        }
        // The colour block's index rows are bytes 12 to 15.
        std::reverse(p + 12, p + 12 + rows);
        break;
      case kFormatDXT5: {
        // Bytes 2-7: four rows of four 3-bit alpha indices, 12 bits a row, row 0 lowest.
        uint64_t bitsv = 0;
        // The alpha endpoints in bytes 0 and 1 stay. With rows = 4, row 0's 12 bits swap with row
        // 3's and row 1's with row 2's.
        for (int i = 0; i < 6; ++i) bitsv |= uint64_t(p[2 + i]) << (8 * i);
        uint64_t row[4];
        for (int i = 0; i < 4; ++i) row[i] = (bitsv >> (12 * i)) & 0xFFF;
        std::reverse(row, row + rows);
        bitsv = 0;
        for (int i = 0; i < 4; ++i) bitsv |= row[i] << (12 * i);
        for (int i = 0; i < 6; ++i) p[2 + i] = static_cast<unsigned char>(bitsv >> (8 * i));
        std::reverse(p + 12, p + 12 + rows);
        break;
      }
      default:
        return;
    }
  }
}

// Fixed-format wrappers that flip all four rows.
void DDS::FlipBlocksDXT1(unsigned char* blocks, int count) { FlipBlocks(blocks, count, kFormatDXT1, 4); }
void DDS::FlipBlocksDXT3(unsigned char* blocks, int count) { FlipBlocks(blocks, count, kFormatDXT3, 4); }
void DDS::FlipBlocksDXT5(unsigned char* blocks, int count) { FlipBlocks(blocks, count, kFormatDXT5, 4); }

bool DDS::CopyRect(const unsigned char* src, int src_width, int src_height, int x, int y,
                   unsigned char* dst, int width, int height, int bytes_per_pixel, int flip,
                   int gl_format) {
  // Rejects null buffers, empty rectangles or sources, and negative origins.
  if (!src || !dst || width <= 0 || height <= 0 || x < 0 || y < 0 || src_width <= 0 ||
      src_height <= 0) {
    return false;
  }
  const int bb = BlockBytes(gl_format);
  if (bb > 0) {
    // The origin rounds down to whole blocks, and the size rounds up.
    const int64_t bx = x / 4, by = y / 4;
    // Block counts in 64 bits: a width or height near the int limit must not
    // wrap round to a small or negative count.
    const int64_t bw = (int64_t(width) + 3) / 4, bh = (int64_t(height) + 3) / 4;
    const int64_t sbw = (int64_t(src_width) + 3) / 4, sbh = (int64_t(src_height) + 3) / 4;
    if (bx + bw > sbw || by + bh > sbh) return false;
    const size_t row_bytes = size_t(bw * bb);
    for (int64_t j = 0; j < bh; ++j) {
      // With flip, source block rows are taken bottom first, and each copied block is flipped
      // internally over the rectangle's pixel rows, at most four.
      const int64_t sr = flip ? by + bh - 1 - j : by + j;
      unsigned char* out = dst + size_t(j) * row_bytes;
      std::memcpy(out, src + size_t((sr * sbw + bx) * bb), row_bytes);
      if (flip) FlipBlocks(out, int(bw), gl_format, height < 4 ? height : 4);
    }
    return true;
  }
  if (bytes_per_pixel <= 0) return false;
  // The sums are taken in 64 bits so that x + width cannot wrap.
  if (int64_t(x) + width > src_width || int64_t(y) + height > src_height) return false;
  const size_t row_bytes = size_t(width) * size_t(bytes_per_pixel);
  // Source rows are src_width pixels apart, and destination rows are packed at width pixels.
  const size_t stride = size_t(src_width) * size_t(bytes_per_pixel);
  for (int j = 0; j < height; ++j) {
    const int64_t sr = flip ? int64_t(y) + height - 1 - j : int64_t(y) + j;
    std::memcpy(dst + size_t(j) * row_bytes,
                src + size_t(sr) * stride + size_t(x) * size_t(bytes_per_pixel), row_bytes);
  }
  return true;
}
