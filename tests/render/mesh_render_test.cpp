// The mesh draw, checked by reading pixels back: lighting, blending, texture
// layers and their combine modes, full-bright and vertex colours, culling,
// fog, and the buffer-object and client-array paths.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/brush.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::Byte;

class MeshRenderTest : public rendertest::RenderTest {};

// ---- Lighting -----------------------------------------------------------------------

// A lit cube, turned so that three faces show, under one coloured directional
// light: each face covers the pixels around its projected centre with the
// fixed-function lighting result ambient x colour + max(N.L, 0) x light x colour,
// and the clear colour stays around it.
TEST_F(MeshRenderTest, LitCubeFacesGetTheLightingEquationShade) {
  Global::AmbientLight(51, 51, 51);  // 0.2
  cam->CameraClsColor(0, 0, 64);
  Light* light = Light::CreateLight(1);
  light->LightColor(255, 230, 200);
  light->RotateEntity(35, -50, 0);

  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(0, 0, 7);
  cube->RotateEntity(25, 40, 0);
  const float c[3] = {0.9f, 0.6f, 0.3f};
  cube->EntityColor(c[0] * 255, c[1] * 255, c[2] * 255, 0);
  RenderFrame();
  gltest::SaveFramebufferPNG("lit_cube.png");

  // Light direction (toward the light) in world space: against its forward axis.
  Entity::TFormVector(0, 0, 1, light, nullptr);
  const float lx = -Entity::TFormedX(), ly = -Entity::TFormedY(), lz = -Entity::TFormedZ();
  const float light_rgb[3] = {1.0f, 230 / 255.0f, 200 / 255.0f};

  struct Face {
    float nx, ny, nz;
  };
  const Face faces[] = {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}};  // the three facing the camera
  int lit_faces = 0;
  for (const Face& f : faces) {
    Entity::TFormNormal(f.nx, f.ny, f.nz, cube, nullptr);
    const float ndotl = std::max(0.0f, Entity::TFormedX() * lx + Entity::TFormedY() * ly +
                                           Entity::TFormedZ() * lz);
    if (ndotl > 0.2f) ++lit_faces;
    const auto p = ProjectLocal(cube, f.nx, f.ny, f.nz);
    SCOPED_TRACE(testing::Message() << "face normal (" << f.nx << ", " << f.ny << ", " << f.nz
                                    << ") at " << p.x << "," << p.y << " N.L " << ndotl);
    EXPECT_PIXEL_NEAR(PixelAt(p), Byte(0.2f * c[0] + ndotl * light_rgb[0] * c[0]),
                      Byte(0.2f * c[1] + ndotl * light_rgb[1] * c[1]),
                      Byte(0.2f * c[2] + ndotl * light_rgb[2] * c[2]), 3);
  }
  EXPECT_GE(lit_faces, 2) << "the scene should light at least two faces differently";

  // Outside the silhouette: the clear colour. The cube's corners lie within
  // sqrt(3) of its centre.
  const auto centre = ProjectLocal(cube, 0, 0, 0);
  const int reach = static_cast<int>(160.0f * std::sqrt(3.0f) / (7.0f - std::sqrt(3.0f))) + 3;
  for (int dx : {-reach, reach})
    EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(centre.x + dx, centre.y), 0, 0, 64, 1);
  for (int dy : {-reach, reach})
    EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(centre.x, centre.y + dy), 0, 0, 64, 1);
}

// Full-bright draws the material colour whatever the lights do. A frame that
// ends with a full-bright mesh does not leave the next frame's first
// full-bright mesh lit: the light update switches the GL lights on again.
TEST_F(MeshRenderTest, FullBrightIgnoresLightsInEveryFrame) {
  Global::AmbientLight(0, 0, 0);
  Light::CreateLight(1);  // shines along +z, straight onto the quads
  Mesh* first = FlatQuad(-3, 0, 5, 102, 102, 102);
  first->EntityOrder(1);  // drawn first
  Mesh* lit = Mesh::CreateQuad();
  lit->PositionEntity(0, 0, 5);
  lit->EntityColor(102, 102, 102, 0);
  Mesh* last = FlatQuad(3, 0, 5, 102, 102, 102);
  last->EntityOrder(-1);  // drawn last: the frame ends full-bright

  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    // Between frames a full-bright mesh is drawn on its own (as the flat
    // layer's render command does), so the frame starts with the
    // full-bright state in force.
    if (frame > 0) last->Render();
    RenderFrame();
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(first, 0, 0, 0)), 102, 102, 102, 2);
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(last, 0, 0, 0)), 102, 102, 102, 2);
    // The lit quad faces the light: 0.4 x (0 ambient + 1 x N.L of 1).
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(lit, 0, 0, 0)), 102, 102, 102, 2);
  }
  // With the light hidden the lit quad goes black, the full-bright ones stay.
  Light::light_list[0]->HideEntity();
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(lit, 0, 0, 0)), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(first, 0, 0, 0)), 102, 102, 102, 2);
}

// Vertex colours (effect 2) replace the material colour at each corner.
TEST_F(MeshRenderTest, VertexColoursShowAtTheirCorners) {
  Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255, 1.5f);
  quad->EntityFX(1 | 2);
  Surface* s = quad->GetSurface(1);
  const int col[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int v = 0; v < 4; ++v) s->VertexColor(v, col[v][0], col[v][1], col[v][2], 1.0f);
  RenderFrame();
  gltest::SaveFramebufferPNG("vertex_colours.png");
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    // A point just inside corner v.
    const float x = s->VertexX(v) * 0.95f, y = s->VertexY(v) * 0.95f;
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(quad, x, y, 0)), col[v][0], col[v][1], col[v][2], 20);
  }
  // Without the effect the same surface draws in its material colour.
  quad->EntityFX(1);
  quad->EntityColor(40, 80, 120, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 40, 80, 120, 2);
}

// ---- Culling --------------------------------------------------------------------------

TEST_F(MeshRenderTest, BackFacesAreCulledUnlessTheEffectSaysOtherwise) {
  struct Case {
    float yaw;
    int fx;
    bool visible;
  };
  const Case cases[] = {
      {0, 1, true}, {180, 1, false}, {180, 1 | 16, true}, {0, 1 | 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " fx " << c.fx);
    Mesh* quad = FlatQuad(0, 0, 5, 255, 200, 0);
    quad->RotateEntity(0, c.yaw, 0);
    quad->EntityFX(c.fx);
    RenderFrame();
    if (c.visible) {
      EXPECT_PIXEL_NEAR(Centre(), 255, 200, 0, 2);
    } else {
      EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 2);
    }
    quad->FreeEntity();
  }
}

// ---- Blending -------------------------------------------------------------------------

// A half-transparent full-bright quad over the clear colour, for each blend
// mode; the entity's mode wins over the surface's unless it is 0.
TEST_F(MeshRenderTest, BlendModesCombineWithTheBackground) {
  const float bg[3] = {200 / 255.0f, 100 / 255.0f, 40 / 255.0f};
  const float fg[3] = {60 / 255.0f, 160 / 255.0f, 240 / 255.0f};
  const float a = 0.5f;
  struct Case {
    const char* what;
    int entity_blend;
    int surface_blend;
    float expect[3];
  };
  const Case cases[] = {
      {"alpha", 1, 0, {fg[0] * a + bg[0] * (1 - a), fg[1] * a + bg[1] * (1 - a), fg[2] * a + bg[2] * (1 - a)}},
      {"multiply", 2, 0, {fg[0] * bg[0], fg[1] * bg[1], fg[2] * bg[2]}},
      {"add", 3, 0, {fg[0] * a + bg[0], fg[1] * a + bg[1], fg[2] * a + bg[2]}},
      {"surface add under entity 0", 0, 3, {fg[0] * a + bg[0], fg[1] * a + bg[1], fg[2] * a + bg[2]}},
      {"entity multiply over surface add", 2, 3, {fg[0] * bg[0], fg[1] * bg[1], fg[2] * bg[2]}},
  };
  cam->CameraClsColor(200, 100, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh* quad = FlatQuad(0, 0, 5, 60, 160, 240);
    quad->EntityAlpha(a);
    quad->GetSurface(1)->brush->blend = c.surface_blend;
    quad->brush.blend = c.entity_blend;
    RenderFrame();
    EXPECT_PIXEL_NEAR(Centre(), Byte(c.expect[0]), Byte(c.expect[1]), Byte(c.expect[2]), 3);
    quad->FreeEntity();
  }
}

// Blend modes 4 and 5 keep whatever function is in force: after an additive
// mesh, a mode-4 mesh draws additively too.
TEST_F(MeshRenderTest, BlendModeFourKeepsTheFunctionInForce) {
  cam->CameraClsColor(100, 100, 100);
  Mesh* first = FlatQuad(-2, 0, 5, 50, 50, 50);
  first->EntityBlend(3);
  first->EntityOrder(2);  // drawn first
  Mesh* second = FlatQuad(2, 0, 5, 50, 50, 50);
  second->EntityBlend(4);
  second->EntityAlpha(0.99f);  // transparent, so blending is on
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(first, 0, 0, 0)), 150, 150, 150, 2);
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(second, 0, 0, 0)), 150, 150, 150, 2);
}

// ---- Texture layers -------------------------------------------------------------------

// Two layers: the surface's texture A on unit 0 (modulate) and the entity's
// texture B on unit 1, combined with B's combine mode, on a white full-bright
// quad.
TEST_F(MeshRenderTest, TwoTextureLayersCombineByMode) {
  const float A[3] = {0.8f, 0.4f, 0.2f};
  struct Case {
    const char* what;
    int mode;
    float B[3];
    float expect[3];
  };
  const float B1[3] = {0.25f, 0.5f, 0.75f};
  auto mix = [&](float f) {
    return std::array<float, 3>{B1[0] * f + A[0] * (1 - f), B1[1] * f + A[1] * (1 - f),
                                B1[2] * f + A[2] * (1 - f)};
  };
  const auto interp = mix(0.25f);
  // dot3: 4 x ((a - .5).(b - .5)) on every channel.
  const float B4[3] = {0.9f, 0.6f, 0.1f};
  float d = 0;
  for (int k = 0; k < 3; ++k) d += (A[k] - 0.5f) * (B4[k] - 0.5f);
  const Case cases[] = {
      {"replace", 0, {B1[0], B1[1], B1[2]}, {B1[0], B1[1], B1[2]}},
      {"decal (opaque texture)", 1, {B1[0], B1[1], B1[2]}, {B1[0], B1[1], B1[2]}},
      {"modulate", 2, {B1[0], B1[1], B1[2]}, {A[0] * B1[0], A[1] * B1[1], A[2] * B1[2]}},
      {"add", 3, {B1[0], B1[1], B1[2]}, {A[0] + B1[0], A[1] + B1[1], A[2] + B1[2]}},
      {"dot3", 4, {B4[0], B4[1], B4[2]}, {4 * d, 4 * d, 4 * d}},
      {"modulate twice", 5, {B1[0], B1[1], B1[2]}, {2 * A[0] * B1[0], 2 * A[1] * B1[1], 2 * A[2] * B1[2]}},
      // GL_BLEND mixes toward the unit's environment colour, which mode 6
      // does not set: GL's default, black, here.
      {"blend", 6, {B1[0], B1[1], B1[2]}, {A[0] * (1 - B1[0]), A[1] * (1 - B1[1]), A[2] * (1 - B1[2])}},
      {"subtract", 7, {B1[0], B1[1], B1[2]}, {A[0] - B1[0], A[1] - B1[1], A[2] - B1[2]}},
      {"interpolate 0.25", 8, {B1[0], B1[1], B1[2]}, {interp[0], interp[1], interp[2]}},
      {"out of range is modulate", 12, {B1[0], B1[1], B1[2]}, {A[0] * B1[0], A[1] * B1[1], A[2] * B1[2]}},
      // After modulate twice on the same unit (the cases above), dot3 and
      // subtract are not doubled: each combine mode sets its own scale.
      {"dot3 after modulate twice", 4, {B4[0], B4[1], B4[2]}, {4 * d, 4 * d, 4 * d}},
  };
  Texture* ta = SolidTexture(Byte(A[0]), Byte(A[1]), Byte(A[2]));
  const GLfloat black[4] = {0, 0, 0, 0};
  glActiveTexture(GL_TEXTURE1);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, black);
  glActiveTexture(GL_TEXTURE0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture* tb = SolidTexture(Byte(c.B[0]), Byte(c.B[1]), Byte(c.B[2]));
    tb->TextureBlend(c.mode);
    tb->TextureMultitex(0.25f);
    Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
    quad->GetSurface(1)->brush->BrushTexture(ta, 0, 0);
    quad->EntityTexture(tb, 0, 1);
    RenderFrame();
    EXPECT_PIXEL_NEAR(Centre(), Byte(c.expect[0]), Byte(c.expect[1]), Byte(c.expect[2]), 3);
    quad->FreeEntity();
  }
}

// Combine mode 9 applies the texture's own environment entries.
TEST_F(MeshRenderTest, CustomCombineEntriesAreApplied) {
  Texture* ta = SolidTexture(100, 50, 25);
  Texture* tb = SolidTexture(50, 50, 50);
  tb->TextureBlend(9);
  tb->tex_env_target[0] = GL_TEXTURE_ENV;
  tb->tex_env_pname[0] = GL_TEXTURE_ENV_MODE;
  tb->tex_env_int[0] = GL_ADD;
  tb->tex_env_count = 1;
  Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
  quad->EntityTexture(ta, 0, 0);
  quad->EntityTexture(tb, 0, 1);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 150, 100, 75, 2);
}

// A texture's scale, position and angle reach its texture matrix: a 2 x 1
// texture (red, green) shows its left half on the whole quad when scaled by
// one half in u, and the right half when also moved by one half.
TEST_F(MeshRenderTest, TextureMatrixFollowsScaleAndPosition) {
  Texture* t = Texture::CreateTexture(2, 1, 1, 1);
  t->flags = 1 | TEX_CLAMP_U | TEX_CLAMP_V;
  glBindTexture(GL_TEXTURE_2D, t->EnsureGLName());
  const unsigned char px[8] = {255, 0, 0, 255, 0, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  textures.push_back(t);

  Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
  quad->EntityTexture(t, 0, 0);
  RenderFrame();
  const auto left = ProjectLocal(quad, -0.5f, 0, 0), right = ProjectLocal(quad, 0.5f, 0, 0);
  EXPECT_PIXEL_NEAR(PixelAt(left), 255, 0, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(right), 0, 255, 0, 2);

  t->ScaleTexture(2, 1);  // u scaled by 1/2: only the left texel shows
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(left), 255, 0, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(right), 255, 0, 0, 2);

  t->PositionTexture(-0.5f, 0);  // and moved by half the texture: the right texel
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(left), 0, 255, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(right), 0, 255, 0, 2);
}

// Anisotropic filtering: the GL maximum, capped by the engine-wide level and
// then by the texture's own, for textures with flag 1024; level 1 for the
// others.
TEST_F(MeshRenderTest, AnisotropyFollowsFlagAndCaps) {
  if (!GLEW_EXT_texture_filter_anisotropic) GTEST_SKIP() << "no anisotropic filtering";
  GLfloat max_level = 1;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_level);
  ASSERT_GT(max_level, 4.0f);
  struct Case {
    bool flag;
    float engine_level, own_level, expect;
  };
  const Case cases[] = {
      {true, 0, 0, max_level}, {true, 4, 0, 4}, {true, 4, 2, 2}, {true, 2, 4, 2},
      {true, max_level + 8, 0, max_level}, {false, 4, 2, 1},
  };
  Texture::anisotropy_supported = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.engine_level << " " << c.own_level);
    Texture* t = SolidTexture(255, 255, 255);
    if (c.flag) t->flags |= TEX_ANISOTROPIC;
    t->TextureAnIsotropic(c.own_level);
    Texture::anisotropy = c.engine_level;
    Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
    quad->EntityTexture(t, 0, 0);
    RenderFrame();
    glBindTexture(GL_TEXTURE_2D, t->texture);
    GLfloat level = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    EXPECT_FLOAT_EQ(level, c.expect);
    quad->FreeEntity();
  }
  Texture::anisotropy_supported = 0;
  Texture::anisotropy = 0;
}

// After a draw with texture layers, no unit keeps its texture-coordinate
// array switched on, nor its texture enabled.
TEST_F(MeshRenderTest, EveryUsedUnitIsResetAfterTheDraw) {
  Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
  for (int i = 0; i < 3; ++i) quad->EntityTexture(SolidTexture(200, 200, 200), 0, i);
  RenderFrame();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    glActiveTexture(GL_TEXTURE0 + i);
    glClientActiveTexture(GL_TEXTURE0 + i);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  const float t = 200 / 255.0f;  // three modulating layers
  EXPECT_PIXEL_NEAR(Centre(), Byte(t * t * t), Byte(t * t * t), Byte(t * t * t), 2);
}

// ---- Shading state --------------------------------------------------------------------

// Linear fog: quads farther away take more of the fog colour, by
// (end - distance) / (end - start); the no-fog effect keeps a quad clear.
TEST_F(MeshRenderTest, FogColourGrowsWithDistance) {
  cam->CameraFogMode(1);
  cam->CameraFogRange(2, 22);
  cam->CameraFogColor(255, 0, 0);
  const float dist[] = {4, 9, 14, 19};
  std::vector<Mesh*> quads;
  for (int i = 0; i < 4; ++i) {
    const float x = (i - 1.5f) * 0.45f * dist[i];  // spread across the window
    quads.push_back(FlatQuad(x, 0, dist[i], 255, 255, 255, 0.1f * dist[i]));
  }
  Mesh* clear = FlatQuad(0, 3, 14, 255, 255, 255, 1.0f);
  clear->EntityFX(1 | 8);
  RenderFrame();
  gltest::SaveFramebufferPNG("fog.png");
  int last_green = 256;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(dist[i]);
    const float f = (22 - dist[i]) / 20;  // share of the quad's own colour
    const auto p = PixelAt(ProjectLocal(quads[i], 0, 0, 0));
    EXPECT_PIXEL_NEAR(p, 255, Byte(f), Byte(f), 4);
    EXPECT_LT(p.g, last_green);
    last_green = p.g;
  }
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(clear, 0, 0, 0)), 255, 255, 255, 2);
  // Fog mode 2 is the same linear fog.
  cam->CameraFogMode(2);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(quads[3], 0, 0, 0)), 255, Byte(3.0f / 20), Byte(3.0f / 20), 4);
}

// ---- Buffer objects and client arrays -----------------------------------------------

// A surface drawn from buffers that later falls under vbo_min_tris deletes
// its buffers and forgets their names, draws from client arrays, and gets
// fresh buffers (with its current arrays) when it qualifies again.
TEST_F(MeshRenderTest, SmallSurfacesFallBackToClientArrays) {
  Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
  Surface* s = quad->GetSurface(1);
  s->vbo_enabled = 1;
  Global::vbo_min_tris = 0;
  RenderFrame();
  ASSERT_NE(s->vbo_id[0], 0);
  std::vector<GLuint> old_names(s->vbo_id, s->vbo_id + 6);
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 2);

  Global::vbo_min_tris = 3;  // two triangles are now too few
  quad->EntityColor(0, 255, 0, 0);
  RenderFrame();
  for (int b = 0; b < 6; ++b) {
    EXPECT_EQ(s->vbo_id[b], 0) << b;
    EXPECT_FALSE(glIsBuffer(old_names[b])) << b;
  }
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);

  // Edited while on client arrays, then back on buffers: the new positions show.
  s->VertexCoords(0, -0.2f, -0.2f, 0);
  s->VertexCoords(1, -0.2f, 0.2f, 0);
  s->VertexCoords(2, 0.2f, 0.2f, 0);
  s->VertexCoords(3, 0.2f, -0.2f, 0);
  Global::vbo_min_tris = 0;
  RenderFrame();
  EXPECT_NE(s->vbo_id[0], 0);
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(quad, 0.6f, 0, 0)), 0, 0, 0, 2);
}

// A triangle naming a vertex the surface does not have keeps the surface from
// being drawn, on client arrays and buffers alike (GL reads the arrays without
// bounds checks); once the triangles are mended it draws again.
TEST_F(MeshRenderTest, CornersPastTheVerticesAreNeverDrawn) {
  for (int vbo = 0; vbo < 2; ++vbo) {
    SCOPED_TRACE(vbo);
    Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
    Surface* s = quad->GetSurface(1);
    s->vbo_enabled = vbo;
    EXPECT_EQ(s->MaxCorner(), 3);
    RenderFrame();
    EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 2);

    s->AddTriangle(0, 1, 60000);
    EXPECT_EQ(s->MaxCorner(), 60000);
    RenderFrame();
    EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 2);

    // Fewer vertices than the corners name: cleared and rebuilt with three.
    s->ClearSurface(1, 1);
    s->AddVertex(-1, -1, 0);
    s->AddVertex(-1, 1, 0);
    s->AddVertex(1, 1, 0);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    RenderFrame();
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(quad, -0.5f, 0.5f, 0)), 0, 0, 0, 2);

    s->RemoveTri(1);
    EXPECT_EQ(s->MaxCorner(), 2);
    RenderFrame();
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(quad, -0.5f, 0.5f, 0)), 255, 255, 255, 2);
    quad->FreeEntity();
  }
}

// A surface with vbo_enabled 0 never gets buffers.
TEST_F(MeshRenderTest, SurfacesWithoutBufferObjectsStayOnClientArrays) {
  Mesh* quad = FlatQuad(0, 0, 4, 10, 20, 30);
  quad->GetSurface(1)->vbo_enabled = 0;
  RenderFrame();
  EXPECT_EQ(quad->GetSurface(1)->vbo_id[0], 0);
  EXPECT_PIXEL_NEAR(Centre(), 10, 20, 30, 2);
}

// An animated mesh draws the positions of its animated surfaces; one whose
// animated surface is missing draws its own positions.
TEST_F(MeshRenderTest, AnimatedPositionsComeFromTheAnimatedSurface) {
  for (int vbo = 0; vbo < 2; ++vbo) {
    SCOPED_TRACE(vbo);
    Mesh* quad = FlatQuad(0, 0, 4, 255, 255, 255);
    Surface* s = quad->GetSurface(1);
    s->vbo_enabled = vbo;
    quad->anim = 1;
    quad->anim_render = 1;
    RenderFrame();  // no animated surface yet
    EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 2);

    Surface* moved = s->Copy();
    for (int v = 0; v < 4; ++v) moved->VertexCoords(v, s->VertexX(v) + 2.5f, s->VertexY(v), 0);
    quad->AttachAnimSurface(moved);
    RenderFrame();
    EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 2);
    EXPECT_PIXEL_NEAR(PixelAt(ProjectLocal(quad, 2.5f, 0, 0)), 255, 255, 255, 2);
    quad->FreeEntity();
  }
}

// A mesh with a non-zero order draws without depth test or depth writes;
// depth writes are back on afterwards.
TEST_F(MeshRenderTest, OrderedMeshesDrawWithoutDepth) {
  Mesh* near_quad = FlatQuad(0, 0, 4, 255, 0, 0);
  Mesh* far_quad = FlatQuad(0, 0, 8, 0, 255, 0, 2.0f);
  far_quad->EntityOrder(-1);  // drawn last, over the nearer quad
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  (void)near_quad;
}

// Within a pass the draw sends alpha test, depth test, culling, shading and
// the ambient light model only on a change, so a state one mesh's texture
// layer turns on must not reach the next mesh: after a masked-texture quad
// (alpha test on), a quad at alpha 0.4 still blends over the background
// instead of failing the test.
TEST_F(MeshRenderTest, AlphaTestOfAMaskedLayerDoesNotReachTheNextMesh) {
  cam->CameraClsColor(200, 100, 40);
  Mesh* masked = FlatQuad(-1.5f, 0, 5, 255, 255, 255, 0.5f);
  Texture* t = SolidTexture(0, 255, 0);
  t->flags |= TEX_MASKED;
  masked->EntityTexture(t);
  Mesh* faint = FlatQuad(0, 0, 5, 60, 160, 240, 0.5f);
  faint->EntityAlpha(0.4f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(-1.5f, 0, 5)), 0, 255, 0, 3);
  EXPECT_PIXEL_NEAR(Centre(), Byte(0.4f * 60 / 255 + 0.6f * 200 / 255), Byte(0.4f * 160 / 255 + 0.6f * 100 / 255),
                    Byte(0.4f * 240 / 255 + 0.6f * 40 / 255), 3);
}

}  // namespace

// GL state that an application changes with raw calls between frames (not
// inside the 2D overlay, which puts its own changes back) leaves no trace in
// the next frame when the frame sets it: lighting, shading, culling, the
// alpha and depth tests. Each frame draws the same pixels as the frame
// before the call. A lit sphere, an open cylinder whose inside is in view
// and a blended quad show them. (What the frame does not set again is
// listed in the README.)
TEST_F(MeshRenderTest, RawStateChangesBetweenFramesLeaveNoTrace) {
  Global::AmbientLight(51, 51, 51);
  cam->CameraClsColor(0, 0, 64);
  Light* light = Light::CreateLight(1);
  light->LightColor(255, 230, 200);
  light->RotateEntity(35, -50, 0);
  Mesh* ball = Mesh::CreateSphere(6);
  ball->PositionEntity(-1, 0, 7);
  ball->RotateEntity(25, 40, 0);
  ball->EntityColor(230, 150, 80, 0);
  Mesh* open = Mesh::CreateCylinder(8, 0);  // its inside shows only unculled
  open->PositionEntity(2, 0, 6);
  open->RotateEntity(60, 0, 0);
  Mesh* glass = FlatQuad(0, 1, 4, 200, 255, 120);
  glass->EntityAlpha(0.4f);

  auto frame = [this] {
    RenderFrame();
    std::vector<unsigned char> px(static_cast<size_t>(gltest::kWidth) * gltest::kHeight * 4);
    glReadPixels(0, 0, gltest::kWidth, gltest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  struct Change {
    const char* what;
    void (*call)();
    void (*put_back)();
  };
  const Change changes[] = {
      {"lighting off", [] { glDisable(GL_LIGHTING); }, [] { glEnable(GL_LIGHTING); }},
      {"flat shading", [] { glShadeModel(GL_FLAT); }, [] { glShadeModel(GL_SMOOTH); }},
      {"culling off", [] { glDisable(GL_CULL_FACE); }, [] { glEnable(GL_CULL_FACE); }},
      {"alpha test on", [] { glEnable(GL_ALPHA_TEST); }, [] { glDisable(GL_ALPHA_TEST); }},
      {"depth test off", [] { glDisable(GL_DEPTH_TEST); }, [] { glEnable(GL_DEPTH_TEST); }},
  };
  const std::vector<unsigned char> before = frame();
  for (const Change& c : changes) {
    c.call();
    const std::vector<unsigned char> after = frame();
    int differing = 0;
    for (size_t i = 0; i < before.size(); i += 4)
      if (std::memcmp(&before[i], &after[i], 3) != 0) ++differing;
    EXPECT_EQ(differing, 0) << c.what;
    c.put_back();
  }
}
