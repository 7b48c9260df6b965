/*
 * Configures one texture unit for one texture, with the setup's flags choosing which steps run. It
 * makes the unit active and binds the texture, enabling the target only on fixed-function units.
 * It then sets the alpha test through the draw_state cache and, when asked, sampling. Last, it
 * picks the texture environment.
 */
#include "engine/render/texture_unit.h"

#include "engine/core/gl_seam.h"
#include "engine/material/texture.h"
#include "engine/material/texture_params.h"
#include "engine/render/draw_state.h"

namespace {

// Filtering, wrapping and anisotropy of the bound texture.
void SetSampling(const Texture& t, const TextureUnitSetup& setup) {
  const GLenum target = setup.target;
  // The level starts at the context maximum, then is lowered by the global setting and then by the
  // texture's own, each only when positive and smaller: maximum 16, global 8, texture 4 gives 4;
  // texture 0 gives 8. Textures without the anisotropic flag get 1.
  if (setup.anisotropy && Texture::anisotropy_supported != 0) {
    float level = MaxAnisotropy();
    if (Texture::anisotropy > 0.0f && Texture::anisotropy < level) level = Texture::anisotropy;
    if (t.aniso_level > 0.0f && t.aniso_level < level) level = t.aniso_level;
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    (t.flags & TEX_ANISOTROPIC) != 0 ? level : 1.0f);
  }

  // Mip-mapped textures are always trilinear; unmipped_filter applies only to textures without
  // mip-maps.
  if ((t.flags & TEX_MIPMAP) != 0) {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, setup.unmipped_filter);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, setup.unmipped_filter);
  }
  const bool clamp_u = setup.wrap_from_flags && (t.flags & TEX_CLAMP_U) != 0;
  const bool clamp_v = setup.wrap_from_flags && (t.flags & TEX_CLAMP_V) != 0;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, clamp_u ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, clamp_v ? GL_CLAMP_TO_EDGE : GL_REPEAT);

  // Cube maps sample their faces clamped and unfiltered whatever the flags.
  if (target == GL_TEXTURE_CUBE_MAP) {
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

}  // namespace

void SetTextureUnit(const Texture& t, GLuint name, const TextureUnitSetup& setup) {
  const GLenum target = setup.target;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(setup.unit));
  if (setup.client_unit) glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(setup.unit));
  if (setup.fixed) glEnable(target);
  glBindTexture(target, name);

  // Through draw_state: the draws of a camera pass cache the alpha test.
  if ((t.flags & TEX_MASKED) != 0) {
    draw_state::SetAlphaTest(true);
  } else if (setup.alpha_test_off) {
    draw_state::SetAlphaTest(false);
  }

  if (setup.sampling) SetSampling(t, setup);

  // Non-fixed units, the shader slots, stop after binding and sampling, so no environment is set.
  if (!setup.fixed) return;
  // basic_combine is checked first, then the past-5 rule, and the full combine setup is used
  // otherwise.
  if (setup.basic_combine) {
    SetBasicCombineMode(t.blend);
  } else if (setup.modes_past_5_modulate && (t.blend < 0 || t.blend > 5)) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    SetTextureCombineMode(t);
  }
}
