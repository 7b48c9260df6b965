// One texture unit set for one texture, as mesh drawing and shader slots
// both need it: the unit made active (and its client unit, for coordinate
// arrays), the target enabled on fixed-function units, the texture bound,
// the alpha test from the masked flag, the anisotropy level, filtering and
// wrapping from the flags, the fixed sampling of cube maps, and the texture
// environment of the combine mode. Coordinate generation, the coordinate
// array and the texture matrix stay with the caller.
#pragma once

#include <GL/glew.h>

class Texture;

struct TextureUnitSetup {
  int unit = 0;
  GLenum target = GL_TEXTURE_2D;       // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_3D
  bool client_unit = true;             // make the client unit active too
  bool fixed = true;                   // enable the target and set the environment
  GLint unmipped_filter = GL_NEAREST;  // filtering of a texture without mip-maps
  bool modes_past_5_modulate = false;  // combine modes past 5 act as modulate (shader slots)
};

void SetTextureUnit(const Texture& t, GLuint name, const TextureUnitSetup& setup);
