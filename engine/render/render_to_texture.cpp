// Filling a texture from the frame: a camera rendered into it (colour, or one
// cube face) or into its depth, the back buffer or the depth buffer copied
// into it, RGBA buffers uploaded and read back, and the rectangle copy that
// cuts frames out of an image.
//
// A texture's render-target objects are made on first use: a camera render
// keeps [0] a framebuffer and [1] a depth-stencil renderbuffer, a depth
// render keeps [0] a framebuffer alone. A texture switched from one kind to
// the other drops the old objects and starts again as on first use, so
// neither ever reads a name the other did not make.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"

namespace {

// Cube faces by cube_face: 0 -X, 1 +Z, 2 +X, 3 -Z, 4 -Y, 5 +Y; 0 = no face.
GLenum CubeFace(int face) {
  static constexpr GLenum kFaces[6] = {
      GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
      GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
      GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y};
  return face >= 0 && face < 6 ? kFaces[face] : 0;
}

// Binds the texture to its target (cube map or 2D) and answers the image
// target: the selected face of a cube map (0 when none) or GL_TEXTURE_2D.
GLenum BindImageTarget(Texture& t) {
  if ((t.flags & TEX_CUBEMAP) != 0) {
    glBindTexture(GL_TEXTURE_CUBE_MAP, t.EnsureGLName());
    return CubeFace(t.cube_face);
  }
  glBindTexture(GL_TEXTURE_2D, t.EnsureGLName());
  return GL_TEXTURE_2D;
}

GLenum BindTarget(const Texture& t) {
  return (t.flags & TEX_CUBEMAP) != 0 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// Render-target kinds, told apart by the number of names kept.
constexpr std::size_t kCameraTargetNames = 2;
constexpr std::size_t kDepthTargetNames = 1;

void DropTargets(Texture& t) {
  if (!t.framebuffer.empty() && t.framebuffer[0] != 0) glDeleteFramebuffers(1, &t.framebuffer[0]);
  if (t.framebuffer.size() > 1 && t.framebuffer[1] != 0)
    glDeleteRenderbuffers(1, &t.framebuffer[1]);
  t.framebuffer.clear();
}

}  // namespace

void Texture::BufferToTex(const unsigned char* buffer, int /*frame*/) {
  if (buffer == nullptr || width <= 0 || height <= 0) return;
  const GLenum target = BindImageTarget(*this);
  if (target == 0) return;
  UploadMipmappedRGBA(target, width, height, buffer);
}

void Texture::BackBufferToTex(int /*frame*/) {
  const GLenum target = BindImageTarget(*this);
  const GLenum bound = BindTarget(*this);
  if (target != 0) {
    glCopyTexImage2D(target, 0, GL_RGBA, 0, Global::height - height, width, height, 0);
    // The copy has one level: the rest of the chain is made from it now,
    // so a mip-mapped texture shows this copy rather than an incomplete
    // chain, and GL keeps the levels in step with later copies.
    glGenerateMipmap(bound);
  }
  glTexParameteri(bound, GL_GENERATE_MIPMAP, 1);
}

void Texture::CameraToTex(Camera* camera, int /*frame*/) {
  if (camera == nullptr) return;
  Global::camera_in_use = camera;
  const GLenum bound = BindTarget(*this);
  glBindTexture(bound, EnsureGLName());

  if (framebuffer.size() != kCameraTargetNames) {
    DropTargets(*this);
    framebuffer.assign(kCameraTargetNames, 0u);
    glGenFramebuffers(1, &framebuffer[0]);
    glGenRenderbuffers(1, &framebuffer[1]);
    if (bound == GL_TEXTURE_CUBE_MAP) {
      for (int f = 0; f < 6; ++f)
        glTexImage2D(CubeFace(f), 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
  const GLenum image = bound == GL_TEXTURE_CUBE_MAP ? CubeFace(cube_face) : GL_TEXTURE_2D;
  if (image != 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, image, texture, 0);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, framebuffer[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_STENCIL, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            framebuffer[1]);

  camera->Render();
  if (Global::Shadows_enabled == 1) ShadowObject::Update(camera);

  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glBindTexture(bound, texture);
  glGenerateMipmap(bound);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void Texture::TexToBuffer(unsigned char* buffer, int /*frame*/) {
  if (buffer == nullptr || width <= 0 || height <= 0) return;
  // A cube map reads its selected face (none: nothing is read).
  const GLenum image = BindImageTarget(*this);
  if (image == 0) return;
  // GL writes level 0 at its own size, which need not be the size recorded
  // here: the caller's buffer holds width x height pixels, so a different
  // image is read aside and its overlap copied.
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(image, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(image, 0, GL_TEXTURE_HEIGHT, &h);
  if (w <= 0 || h <= 0) return;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  if (w == width && h == height) {
    glGetTexImage(image, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    return;
  }
  std::vector<unsigned char> level(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glGetTexImage(image, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  const int cw = std::min(w, width), ch = std::min(h, height);
  for (int y = 0; y < ch; ++y)
    std::memcpy(buffer + static_cast<std::size_t>(y) * width * 4,
                level.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(cw) * 4);
}

void Texture::DepthBufferToTex(Camera* camera) {
  // Depth goes into 2D textures only: a cube map cannot be bound as one.
  if ((flags & TEX_CUBEMAP) != 0) return;
  glBindTexture(GL_TEXTURE_2D, EnsureGLName());
  if (camera == nullptr) {
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, Global::height - height, width, height,
                     0);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
    return;
  }
  Global::camera_in_use = camera;
  if (framebuffer.size() != kDepthTargetNames) {
    DropTargets(*this);
    framebuffer.assign(kDepthTargetNames, 0u);
    glGenFramebuffers(1, &framebuffer[0]);
    // Depth alone: no colour buffer is drawn or read.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_BYTE, nullptr);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  camera->Render();
  glBindTexture(GL_TEXTURE_2D, texture);
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Texture::CopyPixels(const unsigned char* src, int src_width, int /*src_height*/, int x, int y,
                         unsigned char* dst, int width, int height, int bytes_per_pixel, int flip) {
  if (src == nullptr || dst == nullptr || width <= 0 || height <= 0 || bytes_per_pixel <= 0) return;
  const std::size_t row = static_cast<std::size_t>(width) * bytes_per_pixel;
  const std::size_t stride = static_cast<std::size_t>(src_width) * bytes_per_pixel;
  for (int r = 0; r < height; ++r) {
    const int sy = flip != 0 ? y + height - 1 - r : y + r;
    std::memcpy(dst + static_cast<std::size_t>(r) * row,
                src + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(x) * bytes_per_pixel,
                row);
  }
}
