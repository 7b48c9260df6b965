// Texture records with made-up GL names, for tests that put textures in brush
// slots without GL (nothing binds them). The caller deletes what `owned`
// collects once the brushes holding them are gone.
#pragma once

#include <vector>

#include "engine/material/texture.h"

namespace texrec {

// A texture record named gl_name; with frames > 1 its frames are named
// gl_name + 100, + 101, ...
inline Texture* MadeUpTexture(unsigned int gl_name, int frames, std::vector<Texture*>& owned) {
  Texture* t = Texture::NewTexture();
  t->texture = gl_name;
  t->no_frames = frames;
  for (int i = 0; i < frames && frames > 1; ++i) t->frames.push_back(gl_name + 100 + i);
  owned.push_back(t);
  return t;
}

}  // namespace texrec
