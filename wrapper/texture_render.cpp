// Render to texture below GL 2.1: a camera's picture or depth rendered into
// the texture through EXT framebuffer objects. The framebuffer object and
// its depth renderbuffer are made once and kept in the engine texture's
// render-target array (framebuffer), which the engine deletes with the texture.
#include <GL/glew.h>

#include "toolkit/graphics.h"
#include "wrapper/camera.h"
#include "wrapper/global.h"
#include "wrapper/hardware_info.h"
#include "wrapper/texture.h"

namespace quarvel {

namespace {

// Face slots of cube_face: 0 -X, 1 +Z, 2 +X, 3 -Z, 4 -Y, 5 +Y.
GLenum CubeFaceTarget(int face) {
  static const GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                                   GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y};
  return face >= 0 && face < 6 ? kFaces[face] : 0;
}

// Whether depth and stencil come packed in one renderbuffer: the hardware
// report's GL_EXT_packed_depth_stencil flag.
bool PackedDepthStencil() { return THardwareInfo::packed_depth_stencil != 0; }

// The render-target record of two names; the framebuffer object of a
// record made by a depth render is kept as its first name.
std::uint32_t* TargetRecord(Texture* t) {
  std::uint32_t* names = qvTextureGLNamePtr(t, qv::Texture::framebuffer);
  const std::int32_t length = qvTextureArrayLength(t, qv::Texture::framebuffer);
  if (names != nullptr && length >= 2) return names;
  const std::uint32_t kept = names != nullptr ? names[0] : 0u;
  names = qvTextureArrayResize(t, qv::Texture::framebuffer, 2);
  if (names != nullptr) names[0] = kept;
  return names;
}

// The camera renders, and its stencil shadows follow when they are on.
void RenderCamera(const Ref<TCamera>& camera) {
  camera->Render();
  if (TGlobal::Shadows_enabled != nullptr && *TGlobal::Shadows_enabled == 1)
    qvShadowObjectUpdate(camera->camera());
}

}  // namespace

void TTexture::CameraToTexEXT(const Ref<TCamera>& camera, int /*frame*/) {
  Texture* t = bound();
  if (t == nullptr || camera == nullptr || camera->camera() == nullptr) return;
  TGlobal::camera_in_use() = camera;
  const bool cube = (*flags & 128) != 0;
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  const GLuint name = *texture;
  const int w = *width, h = *height;
  glBindTexture(target, name);
  if (framebuffer == nullptr || qvTextureArrayLength(t, qv::Texture::framebuffer) < 2 ||
      framebuffer[1] == 0) {
    std::uint32_t* names = TargetRecord(t);
    if (names == nullptr) return;
    if (names[0] == 0) glGenFramebuffersEXT(1, &names[0]);
    glGenRenderbuffersEXT(1, &names[1]);
    if (cube) {
      for (GLenum face : {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y})
        glTexImage2D(face, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    framebuffer = names;
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer[0]);
  if (cube) {
    if (const GLenum face = CubeFaceTarget(*cube_face))
      glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, face, name, 0);
  } else {
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, name, 0);
  }
  const bool packed = PackedDepthStencil();
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, framebuffer[1]);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, packed ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT,
                           w, h);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                               framebuffer[1]);
  if (packed)
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 framebuffer[1]);
  RenderCamera(camera);
  glBindTexture(target, name);
  glGenerateMipmapEXT(target);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

void TTexture::DepthBufferToTexEXT(const Ref<TCamera>& camera, int /*frame*/) {
  Texture* t = bound();
  if (t == nullptr) return;
  const bool with_camera = camera != nullptr && camera->camera() != nullptr;
  if (with_camera) TGlobal::camera_in_use() = camera;
  const GLuint name = *texture;
  const int w = *width, h = *height;
  glBindTexture(GL_TEXTURE_2D, name);
  if (!with_camera) {
    const int screen_height =
        TGlobal::height != nullptr ? *TGlobal::height : toolkit::GraphicsHeight();
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, screen_height - h, w, h, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
    return;
  }
  if (framebuffer == nullptr) {
    std::uint32_t* names = TargetRecord(t);
    if (names == nullptr) return;
    glGenFramebuffersEXT(1, &names[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_BYTE, nullptr);
    framebuffer = names;
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer[0]);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
  // Depth only: the framebuffer object draws and reads no colour buffer
  // (its own state, so the window's buffers are untouched).
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  RenderCamera(camera);
  glBindTexture(GL_TEXTURE_2D, name);
  glGenerateMipmapEXT(GL_TEXTURE_2D);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

}  // namespace quarvel
