// One texture unit set for one texture, as every textured draw and the
// shader slots need it: the unit made active (and its client unit, for
// coordinate arrays), the target enabled on fixed-function units, the texture
// bound, the alpha test from the masked flag, the anisotropy level, filtering
// and wrapping from the flags, the fixed sampling of cube maps, and the
// texture environment of the combine mode. Coordinate generation, the
// coordinate array and the texture matrix stay with the caller (see
// texture_layer.h). The defaults are those of the mesh draw.
#pragma once

#include <GL/glew.h>

class Texture;

struct TextureUnitSetup {
  int unit = 0;
  GLenum target = GL_TEXTURE_2D;       // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_3D
  bool client_unit = true;             // make the client unit active too
  bool fixed = true;                   // enable the target and set the environment
  // Filtering, wrapping and anisotropy set on the texture; false leaves the
  // texture's own (the point sprites of particles).
  bool sampling = true;
  bool anisotropy = true;              // the anisotropy level, when the context has it
  bool wrap_from_flags = true;         // the clamp flags choose the wrap (else repeat)
  GLint unmipped_filter = GL_NEAREST;  // filtering of a texture without mip-maps
  bool modes_past_5_modulate = false;  // combine modes past 5 act as modulate (shader slots)
  bool basic_combine = false;          // modes 0-5 alone, any other modulate (SetBasicCombineMode)
  // An unmasked texture switches the alpha test off; false leaves it as it
  // is (the point sprites of particles only switch it on).
  bool alpha_test_off = true;
};

void SetTextureUnit(const Texture& t, GLuint name, const TextureUnitSetup& setup);
