/*
 * Sets the sampling and texture-environment state of the active texture unit from a texture's flag
 * bits and combine mode. The 2D filter and wrap calls act on whatever texture is bound to the
 * active unit, so the caller binds it first. SetTextureCombineMode handles modes 6 to 9 itself and
 * passes every other value to SetBasicCombineMode.
 */
#include "engine/material/texture_params.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/material/texture.h"

namespace {
constexpr GLenum kDot3RGBExt = 0x8740;  // GL_DOT3_RGB_EXT
}  // namespace

void SetTexture2DFilterAndWrap(int flags) {
  // A mip-mapped minification filter needs a full mip chain, so only textures flagged with bit 8
  // get trilinear filtering; all others sample nearest on both filters.
  if ((flags & 8) != 0) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  // The two axes are independent. For example, flags 16 clamps u and repeats v, and flags 48
  // clamps both.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & 16) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & 32) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

// The constant colour of combine mode 8 and of custom environment-colour
// entries: white, with the texture's interpolation factor as alpha.
static void SetEnvColor(GLenum target, const Texture& t) {
  const GLfloat c[4] = {1.0f, 1.0f, 1.0f, t.multitex_factor};
  glTexEnvfv(target, GL_TEXTURE_ENV_COLOR, c);
}

// The environment of combine modes 0-5, and modulate for any other value.
void SetBasicCombineMode(int blend) {
  switch (blend) {
    case 0:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      break;
    case 1:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
      break;
    case 3:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 4:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, kDot3RGBExt);
      // The combine modes share the unit's scale: undo a doubling left by mode 5.
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 5:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      // Modulate then doubles the result. For example, a texel of 0.5 times a previous colour of
      // 0.8 gives 0.4, which scales to 0.8, and results clamp at 1.
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
      break;
    default:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
  }
}

// The texture-environment settings of a texture's combine mode.
void SetTextureCombineMode(const Texture& t) {
  switch (t.blend) {
    case 6:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      break;
    case 7:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
      // The result is previous minus texture. For example, 0.7 - 0.2 gives 0.5, and a negative
      // result clamps to 0.
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 8:
      SetEnvColor(GL_TEXTURE_ENV, t);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
      // The result is texture*a + previous*(1-a), where a is the constant alpha. With a factor of
      // 0.25, a white texel over black gives 0.25.
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 9: {
      // A negative count applies nothing, and a count above the table size stops at kMaxTexEnv.
      const int count = std::clamp(t.tex_env_count, 0, Texture::kMaxTexEnv);
      for (int k = 0; k < count; ++k) {
        const GLenum target = static_cast<GLenum>(t.tex_env_target[k]);
        const GLenum pname = static_cast<GLenum>(t.tex_env_pname[k]);
        // A zero parameter marks an unused entry.
        if (pname == 0) continue;
        // Colour entries ignore their table values and use white with the texture's factor as
        // alpha.
        if (pname == GL_TEXTURE_ENV_COLOR) {
          SetEnvColor(target, t);
        } else if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE) {
          glTexEnvf(target, pname, t.tex_env_float[k]);
        } else {
          // Every other parameter, enum values included, is read from the integer column and
          // passed as a float.
          glTexEnvf(target, pname, static_cast<GLfloat>(t.tex_env_int[k]));
        }
      }
      break;
    }
    default:
      SetBasicCombineMode(t.blend);
      break;
  }
}
