// ParticleBatch::Render: the points of a particle batch drawn as GL point
// sprites (plain points for a batch without a texture), then aged.
//
// The points are in world space (no modelview change) and the shared GL state
// caches of the mesh render (blending, blend function, full-bright, vertex
// colours) are kept true. Lighting goes off through the full-bright cache, so
// the point colours never depend on what was drawn before.
#include <GL/glew.h>

#include <cstdint>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/geometry/surface.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_layer.h"
#include "engine/special/particle_batch.h"

namespace {

// The layer of the point sprites, on unit 0: the texture as it is sampled
// already, coordinates from the sprites, the combine modes 0-5; the alpha test
// only switched on (for a masked texture).
TextureLayer SpriteLayer() {
  TextureLayer layer;
  layer.unit.sampling = false;
  layer.unit.basic_combine = true;
  layer.unit.alpha_test_off = false;
  layer.gen = LayerCoordGen::kNone;
  layer.matrix = false;
  return layer;
}

}  // namespace

void ParticleBatch::Render() {
  // The shader's functions may free the batch (clearing the world does).
  DrawHold hold(this);
  MarkDrawn();
  Surface* s = surf_list.empty() ? nullptr : surf_list.front();
  if (s == nullptr) return;
  const int count = PointCount();

  draw_state::SetAlphaTest(false);
  draw_state::SetDepthTest(order == 0);
  // Full-bright as the mesh render makes it: the lights off with the cache,
  // and a white ambient, so the points show their own colours.
  draw_state::SetFullBright(true);
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  draw_state::SetLightModelAmbient(white);
  draw_state::SetVertexColors(true);
  const bool blended = s->alpha_enable == 1;
  draw_state::SetAlphaEnable(blended);
  if (blended) glDepthMask(GL_FALSE);
  draw_state::SetBlend(brush.blend);

  // The shader's functions may free the shader or the surface too.
  Shader* shader = s->ShaderMat;
  Shader::DrawHold shader_hold(shader);
  Surface::DrawHold surf_hold(s);
  Texture* tex = brush.tex[0];
  bool sprites = false;
  if (shader != nullptr) {
    shader->TurnOn(&mat, s, nullptr, &brush);
  } else if (tex != nullptr) {
    sprites = true;
    glEnable(GL_POINT_SPRITE);
    const GLfloat attenuation[3] = {0.0f, 0.0f, 1.0f};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glEnable(GL_POINT_SMOOTH);
    const Camera* cam = Global::camera_in_use;
    const std::int64_t vheight = cam != nullptr ? cam->vheight : Global::height;
    glPointSize(static_cast<float>(static_cast<std::int64_t>(tex->width) * vheight) * 0.5f);
    GLuint name = static_cast<GLuint>(brush.cache_frame[0]);
    if (name == 0) name = tex->EnsureGLName();
    SetUpTextureLayer(*tex, name, SpriteLayer(), LayerGen());
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  } else {
    // No texture to size and paint them: plain points of one pixel.
    const GLfloat none[3] = {1.0f, 0.0f, 0.0f};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
    glPointSize(1.0f);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
  }

  // Client arrays; the normal array, which points were never given, is off
  // for the draw.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (count > 0 && !hold.Freed() && !shader_hold.Freed() && !surf_hold.Freed()) {
    glColorPointer(4, GL_FLOAT, 0, s->vert_col.data());
    glVertexPointer(3, GL_FLOAT, 0, s->vert_coords.data());
    glDrawArrays(GL_POINTS, 0, count);
  }
  glEnableClientState(GL_NORMAL_ARRAY);

  if (sprites) {
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    draw_state::SetAlphaTest(false);
  }
  glDisable(GL_POINT_SPRITE);
  glDisable(GL_POINT_SMOOTH);
  if (blended) glDepthMask(GL_TRUE);

  if (!hold.Freed()) AgePoints();
  if (shader != nullptr) shader->TurnOff();
}
