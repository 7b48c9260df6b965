// 3D-texture materials: the equally sized frames of one image, read left to
// right along each row of frames and the rows from the top down, become the
// slices of a GL_TEXTURE_3D image, frame 0 the first slice.
#include <GL/glew.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/gl_seam.h"
#include "engine/material/texture.h"

namespace {

void CantLoad(const std::string& name) { Texture::ReportCantLoad(name); }

// The decoded image, released on every way out.
struct DecodedImage {
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  ~DecodedImage() {
    if (pixels != nullptr) stbi_image_free(pixels);
  }
};

}  // namespace

Texture* Texture::LoadMaterial(const std::string& file, int flags, int frame_width,
                               int frame_height, int /*first_frame*/, int frame_count) {
  const std::string resolved = File::ResourceFilePath(file);
  if (resolved.empty()) return nullptr;
  // The image is uploaded at once: that needs a GL context.
  if (frame_width <= 0 || frame_height <= 0 || frame_count <= 0 || !ContextCurrent()) {
    CantLoad(resolved);
    return nullptr;
  }

  DecodedImage img;
  int channels = 0;
  img.pixels = stbi_load(resolved.c_str(), &img.width, &img.height, &channels, 4);
  if (img.pixels == nullptr || img.width <= 0 || img.height <= 0) {
    CantLoad(resolved);
    return nullptr;
  }

  // Every frame must lie inside the image.
  if (frame_width > img.width || frame_height > img.height) {
    CantLoad(resolved);
    return nullptr;
  }
  const int64_t columns = img.width / frame_width;
  const int64_t rows = img.height / frame_height;
  if (static_cast<int64_t>(frame_count) > columns * rows) {
    CantLoad(resolved);
    return nullptr;
  }
  const uint64_t slice = static_cast<uint64_t>(frame_width) * static_cast<uint64_t>(frame_height) * 4u;
  const uint64_t total = slice * static_cast<uint64_t>(frame_count);
  if (total / static_cast<uint64_t>(frame_count) != slice ||
      total > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    CantLoad(resolved);
    return nullptr;
  }

  Texture* tex = NewTexture();
  tex->file = resolved;
  tex->flags = flags;
  tex->FilterFlags();

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_3D, name);
  tex->no_frames = frame_count;

  std::vector<unsigned char> volume(static_cast<std::size_t>(total));
  for (int i = 0; i < frame_count; ++i) {
    const int x = frame_width * static_cast<int>(i % columns);
    const int y = frame_height * static_cast<int>(i / columns);
    CopyPixels(img.pixels, img.width, img.height, x, y, volume.data() + slice * i, frame_width,
               frame_height, 4, 0);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glTexParameteri(GL_TEXTURE_3D, GL_GENERATE_MIPMAP, 1);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, frame_width, frame_height, frame_count, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, volume.data());

  tex->width = frame_width;
  tex->height = frame_height;
  tex->texture = name;
  // In neither texture list, so FreeTexture may destroy it like a texture
  // made by CreateTexture.
  tex->created = 1;
  return tex;
}
