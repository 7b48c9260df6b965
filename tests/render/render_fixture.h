// Shared set-up for the render tests: a GL context with the engine's start
// state, a camera at the origin looking down +z over the whole 320 x 240
// window, helpers to make solid textures and to find where a world point
// lands on the screen, and a clean world after every test.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "tests/support/gl_harness.h"

namespace rendertest {

// Channel value (0-255) of a 0-1 intensity, clamped as GL clamps colours.
inline int Byte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The engine's graphics started on the hidden window (once per program),
// the graphics area its size. The context must be current.
inline void StartEngineGraphics() {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  static bool started = false;
  if (!started) {
    Global::GraphicsInit();
    started = true;
  }
}

class RenderTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    StartEngineGraphics();
    // Earlier tests in this program may have left GL state behind: unknown
    // caches make the next draw set every cached state again.
    Global::alpha_enable = Global::blend_mode = Global::fx1 = Global::fx2 = -1;
    Global::AmbientLight(0, 0, 0);
    Global::vbo_min_tris = 0;
    cam = Camera::CreateCamera();
  }

  void TearDown() override {
    gltest::GLTest::TearDown();
    Global::ClearWorld(1, 0, 1);  // entities and loaded textures
    for (Texture* t : textures) t->FreeTexture();
    textures.clear();
    Global::AmbientLight(127.5f, 127.5f, 127.5f);
  }

  // One frame of every camera, finished so that the pixels can be read.
  void RenderFrame() {
    Global::RenderWorld();
    glFinish();
  }

  // A 1 x 1 texture of one colour (0-255), no mipmaps, combine mode 2.
  Texture* SolidTexture(int r, int g, int b, int a = 255) {
    Texture* t = Texture::CreateTexture(1, 1, 1, 1);
    t->flags = 1;  // the default filter adds mipmapping; these have one level
    const GLuint name = t->EnsureGLName();
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char px[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                 static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(t);
    return t;
  }

  // Window pixel (x from the left, y from the top) where a world point
  // (public space) lands, through the camera's last pass.
  struct ScreenPoint {
    int x, y;
  };
  ScreenPoint Project(float x, float y, float z) {
    cam->CameraProject(x, y, z);
    return {static_cast<int>(std::lround(Camera::ProjectedX())),
            static_cast<int>(std::lround(Camera::ProjectedY()))};
  }
  // Where a point of an entity's own space lands.
  ScreenPoint ProjectLocal(Entity* e, float x, float y, float z) {
    Entity::TFormPoint(x, y, z, e, nullptr);
    return Project(Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
  }
  gltest::Rgba PixelAt(ScreenPoint p) { return gltest::ReadPixelTop(p.x, p.y); }
  gltest::Rgba Centre() { return gltest::ReadPixelTop(gltest::kWidth / 2, gltest::kHeight / 2); }

  // A full-bright quad facing the camera at (x, y, z), scaled to half-size s.
  Mesh* FlatQuad(float x, float y, float z, int r, int g, int b, float s = 1.0f) {
    Mesh* m = Mesh::CreateQuad();
    m->PositionEntity(x, y, z);
    m->ScaleEntity(s, s, s);
    m->EntityColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 0);
    m->EntityFX(1);
    return m;
  }

  std::vector<Mesh*> RenderListMeshes() {
    return std::vector<Mesh*>(Camera::render_list.begin(), Camera::render_list.end());
  }

  Camera* cam = nullptr;
  std::vector<Texture*> textures;
};

}  // namespace rendertest
