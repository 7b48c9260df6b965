// The DDS reader's own flat entry points, called directly by the wrapper's
// DDS module: plain functions over C strings, ints and record addresses. The
// tag tables are expanded from the member catalogue (dds_members.inc).
#include "engine/material/dds.h"

extern "C" {

DDS* qvLoadDDS(const char* file, int flip, unsigned char* memory, int size) {
  // A null file name becomes an empty string, and any nonzero flip becomes 1.
  return DDS::LoadDDS(file ? std::string(file) : std::string(), flip != 0 ? 1 : 0, memory, size);
}

// A null record is ignored.
void qvFreeDDS(DDS* dds, int free_buffer) {
  if (dds) dds->FreeDDS(free_buffer);
}

int qvDDSMipmapCount(int width, int height) { return DDS::MipmapCount(width, height); }

void qvDDSCopyRect(const unsigned char* src, int src_width, int src_height, int x, int y,
                   unsigned char* dst, int width, int height, int bytes_per_pixel, int flip,
                   int gl_format) {
  DDS::CopyRect(src, src_width, src_height, x, y, dst, width, height, bytes_per_pixel, flip,
                gl_format);
}

unsigned char* qvDDSPointer(DDS* dds, int tag) {
  if (!dds) return nullptr;
  // QV_DDS_Pointer is defined just before the catalogue is included, so each pointer entry there
  // becomes a case that returns that member's value.
  switch (tag) {
#define QV_DDS_Pointer(number, name) \
  case number:                       \
    return dds->name;
#include "engine/material/dds_members.inc"
    default:
      return nullptr;
  }
}

int* qvDDSInt(DDS* dds, int tag) {
  if (!dds) return nullptr;
  switch (tag) {
// Here the catalogue's QV_DDS_Int entries become cases that return the member's address, so the
// caller can read or write the field in place.
#define QV_DDS_Int(number, name) \
  case number:                   \
    return &dds->name;
#include "engine/material/dds_members.inc"
    default:
      return nullptr;
  }
}

int* qvDDSFormatInt(DDS* dds, int tag) {
  if (!dds) return nullptr;
  switch (tag) {
// Format, components and target are answered through their own tag kind and function.
#define QV_DDS_FormatInt(number, name) \
  case number:                         \
    return &dds->name;
#include "engine/material/dds_members.inc"
    default:
      return nullptr;
  }
}

void qvDDSTextureParameters(int flags) { DDS::TextureParameters(flags); }

void qvDDSUploadTexture2D(DDS* dds, int mip) {
  if (dds) dds->UploadTexture2D(mip);
}

void qvDDSUploadTextureSubImage2D(DDS* dds, int x, int y, int w, int h, unsigned char* scratch,
                                  int mip, int gl_target, int flip) {
  if (dds) dds->UploadTextureSubImage2D(x, y, w, h, scratch, mip, gl_target, flip);
}

void qvDDSUploadTextureCubeMap(DDS* dds) {
  if (dds) dds->UploadTextureCubeMap();
}

DDS* qvDDSMipmap(DDS* dds, int tag, int i) {
  // Negative indices are refused here, before the unsigned comparison with the vector size.
  if (!dds || i < 0) return nullptr;
  std::vector<DDS>* levels = nullptr;
  switch (tag) {
#define QV_DDS_Levels(number, name) \
  case number:                      \
    levels = &dds->name;            \
    break;
#include "engine/material/dds_members.inc"
    default:
      return nullptr;
  }
  // The returned address points into the vector. It stays valid only while that vector is not
  // resized and its record is not freed.
  if (size_t(i) >= levels->size()) return nullptr;
  return &(*levels)[size_t(i)];
}

}  // extern "C"
