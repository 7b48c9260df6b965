// Render to texture below GL 2.1: a camera's picture or depth rendered into
// the texture through EXT framebuffer objects. The framebuffer object and
// its depth renderbuffer are made once and kept in the engine texture's
// render-target array (framebuffer), which the engine deletes with the texture.
#include "toolkit/graphics.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/gl/hardware_info.h"
#include "wrapper/material/texture.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/world_state.h"

namespace quarvel {

namespace {

// Face slots of cube_face: 0 -X, 1 +Z, 2 +X, 3 -Z, 4 -Y, 5 +Y.
unsigned CubeFaceTarget(int face) {
  static const unsigned kFaces[6] = {gl_seam::kCubeMapNegativeX, gl_seam::kCubeMapPositiveZ,
                                     gl_seam::kCubeMapPositiveX, gl_seam::kCubeMapNegativeZ,
                                     gl_seam::kCubeMapNegativeY, gl_seam::kCubeMapPositiveY};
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
  if (TWorldState::Shadows_enabled != nullptr && *TWorldState::Shadows_enabled == 1)
    qvShadowObjectUpdate(camera->camera());
}

}  // namespace

void TTexture::CameraToTexEXT(const Ref<TCamera>& camera, int /*frame*/) {
  Texture* t = bound();
  if (t == nullptr || camera == nullptr || camera->camera() == nullptr) return;
  TWorldState::camera_in_use() = camera;
  const bool cube = (*flags & 128) != 0;
  const unsigned target = cube ? gl_seam::kTextureCubeMap : gl_seam::kTexture2D;
  const unsigned name = *texture;
  const int w = *width, h = *height;
  gl_seam::BindTexture(target, name);
  if (framebuffer == nullptr || qvTextureArrayLength(t, qv::Texture::framebuffer) < 2 ||
      framebuffer[1] == 0) {
    std::uint32_t* names = TargetRecord(t);
    if (names == nullptr) return;
    if (names[0] == 0) names[0] = gl_seam::NewFramebuffer();
    names[1] = gl_seam::NewRenderbuffer();
    gl_seam::AllocateColorTexture(cube, w, h);
    framebuffer = names;
  }
  const unsigned attach_at = cube ? CubeFaceTarget(*cube_face) : gl_seam::kTexture2D;
  gl_seam::AttachColorTarget(framebuffer[0], attach_at, name, framebuffer[1], w, h,
                             PackedDepthStencil());
  RenderCamera(camera);
  gl_seam::FinishTarget(target, name, true);
}

void TTexture::DepthBufferToTexEXT(const Ref<TCamera>& camera, int /*frame*/) {
  Texture* t = bound();
  if (t == nullptr) return;
  const bool with_camera = camera != nullptr && camera->camera() != nullptr;
  if (with_camera) TWorldState::camera_in_use() = camera;
  const unsigned name = *texture;
  const int w = *width, h = *height;
  gl_seam::BindTexture(gl_seam::kTexture2D, name);
  if (!with_camera) {
    const int screen_height =
        TWorldState::height != nullptr ? *TWorldState::height : toolkit::GraphicsHeight();
    gl_seam::CopyDepthToTexture(screen_height, w, h);
    return;
  }
  if (framebuffer == nullptr) {
    std::uint32_t* names = TargetRecord(t);
    if (names == nullptr) return;
    names[0] = gl_seam::NewFramebuffer();
    gl_seam::AllocateDepthTexture(w, h);
    framebuffer = names;
  }
  gl_seam::AttachDepthTarget(framebuffer[0], name);
  RenderCamera(camera);
  gl_seam::FinishTarget(gl_seam::kTexture2D, name, false);
}

}  // namespace quarvel
