// The DDS reader's own flat entry points, called directly by the wrapper's
// DDS module: plain functions over C strings, ints and record addresses.
#include "engine/material/dds.h"

extern "C" {

DDS* qvLoadDDS(const char* file, int flip, unsigned char* memory, int size) {
  return DDS::LoadDDS(file ? std::string(file) : std::string(), flip != 0 ? 1 : 0, memory, size);
}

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
  switch (tag) {
    case 1:
      return dds->buffer;
    case 9:
      return dds->dxt;
    default:
      return nullptr;
  }
}

int* qvDDSInt(DDS* dds, int tag) {
  if (!dds) return nullptr;
  switch (tag) {
    case 3:
      return &dds->width;
    case 4:
      return &dds->height;
    case 5:
      return &dds->depth;
    case 6:
      return &dds->mipmapcount;
    case 7:
      return &dds->pitch;
    case 8:
      return &dds->size;
    default:
      return nullptr;
  }
}

int* qvDDSFormatInt(DDS* dds, int tag) {
  if (!dds) return nullptr;
  switch (tag) {
    case 10:
      return &dds->format;
    case 11:
      return &dds->components;
    case 12:
      return &dds->target;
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
  if (!dds || tag != 2 || i < 0 || size_t(i) >= dds->mipmaps.size()) return nullptr;
  return &dds->mipmaps[size_t(i)];
}

}  // extern "C"
