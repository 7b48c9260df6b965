// The DDS module: DDS files through the toolkit's pixmap-loader chain and
// their uploads to GL.
//
// TDDS mirrors one record of the engine's DDS reader (an image with its
// levels, or a cube map with its six faces) and uploads it. The image loader
// TPixmapLoaderDDS hands a stream to the reader, wraps the record it gets,
// appends the wrapper to dds_list and answers level 0 as a pixmap (format 4
// for three components, 6 for four; compressed files put their blocks in).
// The texture pipeline then uploads from the record, and LoadImageDDS and
// LoadAnimImageDDS make images of the toolkit's 2D module. The record lives
// until FreeDDS; a DDS file loaded only as a pixmap leaves its TDDS on dds_list.
//
// This module reaches the reader through its own flat entry points
// (engine/material/dds.h), the one direct use of the engine the wrapper has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/material/dds.h"
#include "toolkit/draw2d.h"
#include "toolkit/pixmap.h"
#include "wrapper/binding/object_list.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TDDS : public Wrapper, public FamilyOps<TDDS, DDS> {
 public:
  using Engine = DDS;

  // ---- Fields, in declaration order -------------------------------------------
  std::uint8_t* buffer = nullptr;         // the record's file buffer (the value)
  // Wrappers of the sub-records: a 2D image's levels below the top, a cube
  // map's six faces. One Null element at construction.
  std::vector<Ref<TDDS>> mipmaps{nullptr};
  std::int32_t* width = nullptr;
  std::int32_t* height = nullptr;
  std::int32_t* depth = nullptr;
  std::int32_t* mipmapcount = nullptr;
  std::int32_t* pitch = nullptr;
  std::int32_t* size = nullptr;
  std::uint8_t* dxt = nullptr;            // this level's data (the value)
  std::int32_t* format = nullptr;
  std::int32_t* components = nullptr;
  std::int32_t* target = nullptr;
  toolkit::PixmapPtr pixmap;              // level 0 as a pixmap (made by the loader)
  std::unique_ptr<std::uint8_t[]> trw_buffer;  // the wrapper's copy of the file

  static FamilyMap& Family();
  // The wrappers the loader made, the newest last.
  static ListOf<TDDS>& dds_list();
  // How many records the loader has made so far: a load that moved it made
  // the last element of dds_list.
  static std::uint64_t loads();
  DDS* record() const { return LiveAs<DDS>(); }

  // ---- Methods ----------------------------------------------------------------
  TDDS();
  ~TDDS() override;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;
  // The decimal text of an address.
  static std::string StringPtr(const void* address);
  void DebugFields(int debug_subs, int debug_level) override;
  // Frees the record (not the file buffer, which is the wrapper's and goes
  // too) and unbinds this wrapper and its sub-records' wrappers; only for a
  // record the loader made, once.
  void FreeDDS();
  // Bytes per row (per row of 4x4 blocks when compressed).
  static int GetPitch(int width_value, int format_value, int components_value);
  int IsCompressed() const;
  // Filtering and clamping of the bound GL_TEXTURE_2D from image flags (2 filtered, 4 mip-mapped).
  static void ImageParameters(int image_flags);
  // Filtering and wrapping of the bound GL_TEXTURE_2D from texture flags (8, 16, 32).
  static void TextureParameters(int texture_flags);
  // Level 0 and, with mip, the stored levels into the bound 2D texture.
  void UploadTexture2D(int mip);
  // The rectangle (x, y, w, h) and, with mip, its levels into target,
  // through scratch (w * h * 4 bytes), flipped vertically when flip is set.
  void UploadTextureSubImage2D(int x, int y, int w, int h, std::uint8_t* scratch, int mip,
                               int gl_target, int flip);
  // The six faces with their levels into the bound cube map.
  void UploadTextureCubeMap();

 protected:
  void ReleaseFields() override;

 private:
  friend class TPixmapLoaderDDS;
  bool top_ = false;  // made by the loader for a whole file
};

class TPixmapLoaderDDS : public toolkit::PixmapLoader {
 public:
  // Null when the data is not a DDS image (the chain moves on).
  toolkit::PixmapPtr LoadPixmap(toolkit::Stream& stream) override;
};

// The module start-up: the first call makes dds_list and dds_map and enters
// one TPixmapLoaderDDS at the head of the pixmap-loader chain.
void InitDDSModule();

// A one-frame image of the 2D module from a DDS file, read back from GL
// (decompressed); Null, with " No pixmap image loaded: " + url, when the file
// is no DDS image the DDS loader read.
toolkit::ImagePtr LoadImageDDS(const std::string& url, int flags, int mask_red, int mask_green,
                               int mask_blue);
// The same with count frames of cell_width x cell_height, cells counted row
// by row from first; Null for a cell size of 0 or when the file holds too
// few cells (the record is then kept).
toolkit::ImagePtr LoadAnimImageDDS(const std::string& url, int cell_width, int cell_height,
                                   int first_cell, int cell_count, int flags, int mask_red,
                                   int mask_green, int mask_blue);

}  // namespace quarvel
