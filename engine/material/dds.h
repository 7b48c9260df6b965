// DDS: the in-memory form of a DirectDraw Surface file and its reader.
//
// One record per image, per cube face and per mip level. The top record holds
// the file's memory; every level and face record points into it. The reader
// accepts DXT1, DXT3 and DXT5 compressed images and 24- and 32-bit
// uncompressed ones, 2D images and cube maps with their stored mip levels, can
// flip them vertically, and uploads them to GL whole, face by face, or as a
// rectangle cut out of level 0 (with the matching rectangles of the levels).
//
// A cube map's top record holds the six faces (+X, -X, +Y, -Y, +Z, -Z) in
// `mipmaps`, each face with its own levels, and `mipmapcount` says 6. It also
// carries the faces' format, components, target and size, and face 0's level 0
// as its own `dxt`, `pitch` and `size`, so that code which reads only the top
// record finds a usable first image. The 2D upload paths treat a cube top as
// face 0 with face 0's levels.
//
// Files are checked against their own size before anything is read or
// flipped: a truncated or hostile file is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DDS {
 public:
  // GL enums the reader hands out (kept here so no GL header is needed).
  static constexpr int kFormatDXT1 = 0x83F0;  // GL_COMPRESSED_RGB_S3TC_DXT1_EXT
  static constexpr int kFormatDXT3 = 0x83F2;  // GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
  static constexpr int kFormatDXT5 = 0x83F3;  // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
  static constexpr int kFormatRGB = 0x1907;   // GL_RGB
  static constexpr int kFormatRGBA = 0x1908;  // GL_RGBA
  static constexpr int kFormatBGR = 0x80E0;   // GL_BGR
  static constexpr int kFormatBGRA = 0x80E1;  // GL_BGRA
  static constexpr int kTarget2D = 0x0DE1;    // GL_TEXTURE_2D
  static constexpr int kTargetCube = 0x8513;  // GL_TEXTURE_CUBE_MAP

  // Members in field-tag order (the flat accessors hand them out by the tags
  // of engine/material/dds_members.inc).
  unsigned char* buffer = nullptr;  // the whole file's memory; only the top record holds it
  std::vector<DDS> mipmaps;         // further levels, or a cube map's six faces
  int width = 0;
  int height = 0;
  int depth = 0;                    // at least 1 in a loaded record
  int mipmapcount = 0;              // further levels stored (6 faces for a cube top)
  int pitch = 0;                    // bytes per row (per block row when compressed)
  int size = 0;                     // bytes of this level
  unsigned char* dxt = nullptr;     // this level's data inside the buffer
  int format = 0;                   // GL format
  int components = 0;               // 3 or 4 (0 for an unknown FourCC)
  int target = 0;                   // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP

  // Reads a DDS image from memory (when given; `memory_size` bytes) or from
  // the named file. Returns a new top record, or null when the data is not a
  // usable DDS image: missing file, wrong magic, volume texture, unsupported
  // pixel format, or fewer bytes than the header declares. Nothing is printed.
  static DDS* LoadDDS(const std::string& file, int flip, unsigned char* memory, int memory_size);

  // Destroys this top record with all nested records. With `free_buffer` set
  // the file memory is deleted as well (once the last record that points into
  // it is gone, so a copy of a record never sees it freed under it); without
  // it the memory stays whoever's it was (a buffer the reader allocated then
  // belongs to the caller, who frees it with delete[]).
  void FreeDDS(int free_buffer);

  bool IsCompressed() const;
  // floor(log2(max(width, height))) + 1; 0 when both are below 1.
  static int MipmapCount(int width, int height);
  // Filtering and wrapping of the texture bound to GL_TEXTURE_2D from texture
  // flags 8 (mip-mapped), 16 and 32 (clamp u, v).
  static void TextureParameters(int flags);

  // Uploads level 0 (and, with `mip`, the stored levels) to the texture bound
  // to GL_TEXTURE_2D. With `mip` set and no complete chain stored, the
  // missing levels are generated (or the chain is cut at the last stored
  // level) so that mip-mapped sampling still works.
  void UploadTexture2D(int mip);
  // Cuts the rectangle (x, y, w, h) out of level 0 (and, with `mip`, the
  // matching rectangles of the stored levels) through `scratch` (w * h * 4
  // bytes) and uploads it to `gl_target`. A rectangle outside the image
  // uploads nothing.
  void UploadTextureSubImage2D(int x, int y, int w, int h, unsigned char* scratch, int mip,
                               int gl_target, int flip);
  // Uploads the six faces with all their stored levels to the bound cube map.
  void UploadTextureCubeMap();
  // Flips this record's image vertically in place.
  void Flip();

  // Copies the rectangle (x, y, width, height) of a source image that is
  // `src_width` x `src_height` pixels into packed destination rows; S3TC
  // formats are copied as 4x4 blocks. With `flip` the rows come out bottom
  // first (blocks flipped too). A rectangle that does not lie inside the
  // source copies nothing and answers false.
  static bool CopyRect(const unsigned char* src, int src_width, int src_height, int x, int y,
                       unsigned char* dst, int width, int height, int bytes_per_pixel, int flip,
                       int gl_format);

  // Flip `count` consecutive blocks vertically (all four pixel rows).
  static void FlipBlocksDXT1(unsigned char* blocks, int count);
  static void FlipBlocksDXT3(unsigned char* blocks, int count);
  static void FlipBlocksDXT5(unsigned char* blocks, int count);

  // Bytes of one 4x4 block for an S3TC format, else 0.
  static int BlockBytes(int gl_format);

 private:
  // Shared by every record that points into one file buffer; deletes the
  // buffer when the last of them goes and a FreeDDS asked for it.
  struct BufferShare {
    unsigned char* data = nullptr;
    bool delete_requested = false;
    ~BufferShare() {
      if (delete_requested) delete[] data;
    }
  };
  std::shared_ptr<BufferShare> share_;
  bool cube_top_ = false;  // a cube map's top record: sub-records are faces

  // The record whose levels a 2D upload of this record uses (face 0 for a cube top).
  const DDS& Level0Record() const { return cube_top_ && !mipmaps.empty() ? mipmaps[0] : *this; }
  // Reverses the first `rows` pixel rows (1 to 4) of `count` blocks.
  static void FlipBlocks(unsigned char* blocks, int count, int gl_format, int rows);
};

// The reader's own flat entry points (plain functions with C strings and ints).
extern "C" {
DDS* qvLoadDDS(const char* file, int flip, unsigned char* memory, int size);
void qvFreeDDS(DDS* dds, int free_buffer);
int qvDDSMipmapCount(int width, int height);
void qvDDSCopyRect(const unsigned char* src, int src_width, int src_height, int x, int y,
                   unsigned char* dst, int width, int height, int bytes_per_pixel, int flip,
                   int gl_format);
// The pointer value of the tag of buffer or dxt; 0 for other tags.
unsigned char* qvDDSPointer(DDS* dds, int tag);
// The address of width, height, depth, mipmapcount, pitch or size by tag;
// null otherwise.
int* qvDDSInt(DDS* dds, int tag);
// The address of format, components or target by tag; null otherwise.
int* qvDDSFormatInt(DDS* dds, int tag);
// The address of element i of `mipmaps` by its tag; null for other tags and for
// an index outside the vector.
DDS* qvDDSMipmap(DDS* dds, int tag, int i);
// The uploads of a record (null does nothing): filtering and wrapping from
// texture flags on GL_TEXTURE_2D, the whole image into the bound 2D texture,
// a rectangle of it through `scratch` (w * h * 4 bytes) into `gl_target`,
// and a cube map's six faces into the bound cube map.
void qvDDSTextureParameters(int flags);
void qvDDSUploadTexture2D(DDS* dds, int mip);
void qvDDSUploadTextureSubImage2D(DDS* dds, int x, int y, int w, int h, unsigned char* scratch,
                                  int mip, int gl_target, int flip);
void qvDDSUploadTextureCubeMap(DDS* dds);
}
