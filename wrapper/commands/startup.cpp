#include "wrapper/commands/startup.h"

#include <charconv>
#include <cstring>
#include <string>

#include "engine/api/quarvel.h"
#include "toolkit/graphics.h"
#include "toolkit/image_io.h"
#include "toolkit/runtime.h"
#include "wrapper/commands/debug_view.h"
#include "wrapper/effects/shadow.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/gl/hardware_info.h"
#include "wrapper/material/dds_module.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/maths/quaternion.h"
#include "wrapper/maths/vector.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/surface.h"
#include "wrapper/special/action.h"
#include "wrapper/special/batch_sprite.h"
#include "wrapper/special/terrain.h"
#include "wrapper/world/world.h"

namespace quarvel {

namespace {

// ---- Modules that join the start-up as they are built ---------------------------
// The wrapper's MD2 normal table, copied from the engine's.
void MakeMD2NormalTable() {
  const float* table = qvMD2Normals();
  for (int i = 0; i < 3 * kMD2Normals; ++i) md2_normals[i] = table[i];
}
// The terrain and action lists and the batch-sprite mesh array.
void MakeSpecialLists() {
  TTerrain::terrain_list();
  TBatchSprite::batch_list();
  TAction::action_list();
}
// One TMeshLoaderQuarvel, then one TMeshLoaderMax: each goes to the head of
// the mesh-loader list, so the wrapper's own readers are asked first.
void MakeMeshLoaders() {
  TMeshLoader::Make<TMeshLoaderQuarvel>();
  TMeshLoader::Make<TMeshLoaderMax>();
}

int started_engine_module = 0;
int started_wrapper_module = 0;

}  // namespace

int InitEngineModule() {
  if (started_engine_module != 0) return 0;
  started_engine_module = 1;
  // Every image loader goes to the head of the chain, so they are made from
  // the last asked to the first: JPEG, PNG, the DDS loader (with the wrapper
  // module), then stb_image. stb_image thus decodes every PNG and JPEG as
  // RGBA, and only images another loader delivers without alpha count as
  // having none (flag 2 gives those alpha from brightness).
  toolkit::InitJpegLoader();
  toolkit::InitPngLoader();
  InitWrapperModule();
  InitPixmapLoaderModule();
  // The debug view's type.
  TDebug::Register();
  return 0;
}

int InitWrapperModule() {
  if (started_wrapper_module != 0) return 0;
  started_wrapper_module = 1;
  // The lists and maps are made here, in this order, rather than at their first use.
  InitDDSModule();
  TEntity::entity_list();
  TEntity::animate_list();
  TEntity::Family();
  TEntity::pending_list();
  TCamera::camera_list();
  TLight::light_list();
  TSurface::Family();
  TTexture::tex_list_loaded();
  TTexture::tex_list();
  TTexture::Family();
  TTextureFilter::filter_list();
  TBrush::brush_list();
  TBrush::Family();
  TAnimationKeys::Family();
  MakeMD2NormalTable();
  TPick::pick_list();
  TVector::Family();
  TMatrix::Family();
  TQuaternion::Family();
  FamilyMap::Of("shaderobj_map");
  FamilyMap::Of("shader_map");
  TShadowObject::shadow_list();
  FamilyMap::Of("shadow_map");
  THardwareInfo::desktop_width = toolkit::DesktopWidth();
  THardwareInfo::desktop_height = toolkit::DesktopHeight();
  THardwareInfo::desktop_depth = toolkit::DesktopDepth();
  THardwareInfo::desktop_hertz = toolkit::DesktopHertz();
  FamilyMap::Of("stencil_map");
  FamilyMap::Of("action_map");
  FamilyMap::Of("postfx_map");
  MakeSpecialLists();
  MakeMeshLoaders();
  return 0;
}

int StartFlags(int flags) {
  if (flags == -1) return 62;
  if (flags == -2) return 30;
  return flags;
}

int StartDepth(int depth, int mode, int desktop_depth) {
  if (mode != 0 && mode != 1) return 0;
  return depth == 0 ? desktop_depth : depth;
}

float ParseGLVersion(const char* text) {
  if (text == nullptr) return 0.0f;
  const char* end = text + std::strlen(text);
  const char* p = text;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
    ++p;
  float value = 0.0f;
  const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
  return r.ec == std::errc() ? value : 0.0f;
}

int StartEngineGraphics(int width, int height, int depth, int mode, int rate, int flags,
                        int usecanvas) {
  flags = StartFlags(flags);
  depth = StartDepth(depth, mode, toolkit::DesktopDepth());

  TGlobal::InitGlobals();
  *TGlobal::width = width;
  *TGlobal::height = height;
  *TGlobal::depth = depth;
  *TGlobal::Mode = mode;
  *TGlobal::rate = rate;

  toolkit::SetGraphicsDriverGL(flags);
  if (usecanvas == 0) {
    toolkit::GraphicsPtr context = toolkit::Graphics(width, height, depth, rate, flags);
    if (context == nullptr) {
      toolkit::DebugLog(" StartEngineGraphics: no graphics window could be opened");
      return -1;
    }
    gfx_context() = std::move(context);
  }

  std::string glew_error;
  if (!gl_seam::StartGLEW(glew_error)) {
    toolkit::DebugLog(" GLEW initialisation failed: " + glew_error);
    return -1;
  }

  TGlobal::GraphicsInit();
  qvStartEngineGraphics(width, height, depth, mode, rate);
  // Textures loaded before graphics started get their GL names now.
  TTexture::UploadDeferred();
  THardwareInfo::GetInfo();

  *TGlobal::vbo_enabled = THardwareInfo::vbo;
  if (TTexture::anisotropy_supported != nullptr)
    *TTexture::anisotropy_supported = THardwareInfo::anisotropic_filter;
  gl_version = ParseGLVersion(THardwareInfo::gl_version_text.c_str());
  return 0;
}

}  // namespace quarvel
