// Drawing the terrain family, checked by reading pixels back: the terrain's
// surface where it projects, a geosphere's outline, octree blocks in their
// cells with their near and far distances and sorted transparency, shaders,
// texture layers and the GL state a terrain leaves behind.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/material/shader.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"
#include "tests/render/render_fixture.h"

namespace {

class TerrainDrawTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    if (HasFatalFailure()) return;
    cam->CameraClsColor(0, 0, 0);
  }
  void TearDown() override {
    // Created terrains are not in the entity list: ClearWorld would spare them.
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    rendertest::RenderTest::TearDown();
  }

  // An orthographic view whose window spans 2 * half_width world units across.
  void Orthographic(float half_width) {
    cam->CameraProjMode(2);
    cam->CameraRange(1.0f, 1000.0f);
    cam->CameraZoom(1.0f / half_width);
  }

  static void Paint(Entity* e, int r, int g, int b) {
    e->EntityColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 0);
    e->EntityFX(1);
  }

  gltest::Rgba Below(ScreenPoint p, int dy) { return gltest::ReadPixelTop(p.x, p.y + dy); }
};

// ---- Terrain -------------------------------------------------------------------------

TEST_F(TerrainDrawTest, PlanarRampSeenFromTheSideHasItsSilhouetteOnTheRamp) {
  Terrain* t = Terrain::CreateTerrain(16);
  t->vsize = 10.0f;
  for (int x = 0; x <= 16; ++x)
    for (int z = 0; z < 16; ++z) t->ModifyTerrain(x, z, static_cast<float>(x) / 16.0f);
  t->PositionEntity(-8.0f, 0.0f, 0.0f);
  Paint(t, 255, 0, 0);
  Orthographic(12.0f);
  // Looking down a little, the view's middle through (0, 5, -8).
  cam->PositionEntity(0.0f, 5.0f + 52.0f * std::tan(20.0f * 3.14159265f / 180.0f), -60.0f);
  cam->RotateEntity(-20.0f, 0.0f, 0.0f);
  RenderFrame();
  ASSERT_GT(Terrain::triangleindex, 0);
  // The top of the silhouette is the far edge (public z = 0), whose height
  // rises along the ramp.
  for (float gx : {2.0f, 6.0f, 10.0f, 14.0f}) {
    SCOPED_TRACE(gx);
    const auto p = Project(gx - 8.0f, gx / 16.0f * 10.0f, 0.0f);
    EXPECT_PIXEL_NEAR(Below(p, 3), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(Below(p, -3), 0, 0, 0, 2);
  }
}

TEST_F(TerrainDrawTest, RaisedVertexNearTheCameraShowsWhereItProjects) {
  Terrain* t = Terrain::CreateTerrain(64);
  t->ModifyTerrain(20, 28, 0.5f);  // 15 units up
  t->UpdateNormals();
  Paint(t, 0, 255, 0);
  cam->CameraRange(0.5f, 1000.0f);
  cam->PositionEntity(20.0f, 12.0f, -18.0f);
  cam->RotateEntity(0.0f, 180.0f, 0.0f);  // towards the tip at public z = -28
  RenderFrame();
  const auto tip = Project(20.0f, 15.0f, -28.0f);
  ASSERT_GT(tip.y, 5);
  EXPECT_PIXEL_NEAR(Below(tip, 4), 0, 255, 0, 2);
  EXPECT_PIXEL_NEAR(Below(tip, -4), 0, 0, 0, 2);
  // The ground left and right of the spike, at the spike's height, is sky.
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(tip.x - 40, tip.y + 4), 0, 0, 0, 2);
}

TEST_F(TerrainDrawTest, TextureLayersTakeGridXZLinearFilteringAndModulateFromMode6) {
  Terrain* t = Terrain::CreateTerrain(2);
  t->ScaleEntity(10.0f, 1.0f, 10.0f);
  t->PositionEntity(-10.0f, 0.0f, 10.0f);
  Paint(t, 255, 255, 255);
  // Texels (u, v): (0, 0) red, (1, 0) green, (0, 1) blue, (1, 1) white.
  Texture* tex = Texture::CreateTexture(2, 2, 1, 1);
  tex->flags = 1;
  tex->blend = 6;   // drawn as modulate on a terrain
  tex->coords = 1;  // ignored: grid x and z are the coordinates
  const GLuint name = tex->EnsureGLName();
  glBindTexture(GL_TEXTURE_2D, name);
  const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  textures.push_back(tex);
  t->EntityTexture(tex, 0, 0, 0);

  Orthographic(12.0f);
  cam->PositionEntity(0.0f, 50.0f, 0.0f);
  cam->RotateEntity(-90.0f, 0.0f, 0.0f);
  RenderFrame();
  struct Case {
    float gx, gz;
    int r, g, b;
  };
  // Grid x = u, grid z = v; the texture repeats once per grid unit.
  const Case cases[] = {{0.25f, 0.25f, 255, 0, 0}, {0.75f, 0.25f, 0, 255, 0},
                        {0.25f, 0.75f, 0, 0, 255}, {1.25f, 1.75f, 0, 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gx << "," << c.gz);
    const auto p = ProjectLocal(t, c.gx, 0.0f, -c.gz);
    EXPECT_PIXEL_NEAR(PixelAt(p), c.r, c.g, c.b, 8);
  }
  glBindTexture(GL_TEXTURE_2D, name);
  GLint min_filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  EXPECT_EQ(min_filter, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The units go back to rest: no texturing, no coordinate array.
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(TerrainDrawTest, ShadedTerrainDrawsThroughItsShaderAndTurnsItOff) {
  Shader* shader = Shader::CreateShaderMaterial("flat green");
  ASSERT_EQ(shader->CreateShader("void main() { gl_Position = ftransform(); }", kShaderVertex), 1);
  ASSERT_EQ(shader->CreateShader("void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }",
                                 kShaderFragment),
            1);
  ASSERT_EQ(shader->LinkShader(), 1);
  Terrain* t = Terrain::CreateTerrain(8);
  t->PositionEntity(-4.0f, 0.0f, 4.0f);
  Paint(t, 255, 0, 0);
  t->EntityTexture(SolidTexture(0, 0, 255), 0, 0, 0);
  t->ShaderMat = shader;
  Orthographic(8.0f);
  cam->PositionEntity(0.0f, 20.0f, 0.0f);
  cam->RotateEntity(-90.0f, 0.0f, 0.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_NE(static_cast<GLuint>(program), shader->program->program);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  shader->FreeShader();
  EXPECT_EQ(t->ShaderMat, nullptr);
}

// A terrain's shader runs the application's functions while the world is
// drawn; what they free (the terrain, what the walk has still to visit, the
// camera) goes without the frame reading it afterwards, and the rest of the
// frame is drawn.
TEST_F(TerrainDrawTest, ShaderFunctionsThatFreeDuringTheDrawLeaveTheRestDrawn) {
  static Entity* victim;
  auto free_victim = [] {
    if (victim == nullptr) return;
    Entity* e = victim;
    victim = nullptr;
    e->FreeEntity();
  };
  enum Target { kSelf, kLaterMesh, kLaterTerrain, kCamera };
  struct Case {
    const char* what;
    Target target;
    bool in_enable;  // else in the disable function
  };
  const Case cases[] = {
      {"enable frees the terrain it draws", kSelf, true},
      {"disable frees the terrain it draws", kSelf, false},
      {"enable frees a mesh the walk visits later", kLaterMesh, true},
      {"enable frees a terrain the walk meets later", kLaterTerrain, true},
      {"disable frees the camera", kCamera, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shader* freeing = Shader::CreateShaderMaterial("freeing");
    ASSERT_EQ(freeing->CreateShader("void main() { gl_Position = ftransform(); }", kShaderVertex), 1);
    ASSERT_EQ(freeing->CreateShader("void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }",
                                    kShaderFragment),
              1);
    ASSERT_EQ(freeing->LinkShader(), 1);
    if (c.in_enable) freeing->ShaderFunction(free_victim, nullptr);
    else freeing->ShaderFunction(nullptr, free_victim);

    if (cam == nullptr) cam = Camera::CreateCamera();
    cam->CameraClsColor(0, 0, 0);
    Orthographic(8.0f);
    cam->PositionEntity(0.0f, 20.0f, 0.0f);
    cam->RotateEntity(-90.0f, 0.0f, 0.0f);
    // The walk meets them in the order they were made: terrain, cube, terrain.
    Terrain* t = Terrain::CreateTerrain(8);
    t->PositionEntity(-4.0f, 0.0f, 4.0f);
    t->ShaderMat = freeing;
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(6.0f, 1.0f, 0.0f);
    Paint(cube, 0, 255, 0);
    Terrain* later = Terrain::CreateTerrain(2);
    later->PositionEntity(-8.0f, 0.0f, -2.0f);
    Paint(later, 0, 0, 255);

    Entity* gone = nullptr;
    switch (c.target) {
      case kSelf: gone = t; break;
      case kLaterMesh: gone = cube; break;
      case kLaterTerrain: gone = later; break;
      case kCamera: gone = cam; break;
    }
    victim = gone;
    RenderFrame();
    EXPECT_EQ(victim, nullptr) << "the function ran";
    EXPECT_EQ(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), gone),
              Entity::entity_list.end());
    EXPECT_EQ(std::find(Terrain::terrain_list.begin(), Terrain::terrain_list.end(), gone),
              Terrain::terrain_list.end());
    if (c.target == kCamera) {
      cam = nullptr;
    } else {
      const ScreenPoint cube_at = Project(6.0f, 2.0f, 0.0f);
      const ScreenPoint later_at = Project(-7.0f, 0.0f, -3.0f);
      // Whatever was not freed is drawn in this frame and the next.
      for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 1) RenderFrame();
        EXPECT_PIXEL_NEAR(PixelAt(cube_at), 0, c.target == kLaterMesh ? 0 : 255, 0, 2);
        EXPECT_PIXEL_NEAR(PixelAt(later_at), 0, 0, c.target == kLaterTerrain ? 0 : 255, 2);
        if (c.target != kSelf) EXPECT_PIXEL_NEAR(Centre(), 255, 0, 0, 2);
      }
    }
    victim = nullptr;
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    Global::ClearWorld(1, 0, 0);
    if (cam != nullptr && std::find(Entity::entity_list.begin(), Entity::entity_list.end(), cam) ==
                              Entity::entity_list.end())
      cam = nullptr;
    freeing->FreeShader();
  }
  if (cam == nullptr) cam = Camera::CreateCamera();
}

TEST_F(TerrainDrawTest, TerrainDrawnOverTheOthersLeavesDepthWritesOn) {
  Terrain* t = Terrain::CreateTerrain(8);
  t->PositionEntity(-4.0f, 0.0f, 4.0f);
  t->EntityOrder(1);
  Paint(t, 255, 0, 0);
  cam->PositionEntity(0.0f, 20.0f, 0.0f);
  cam->RotateEntity(-90.0f, 0.0f, 0.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 0, 0, 2);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
}

TEST_F(TerrainDrawTest, HiddenOrTransparentTerrainIsNotBuilt) {
  Terrain* t = Terrain::CreateTerrain(8);
  t->PositionEntity(-4.0f, 0.0f, 4.0f);
  cam->PositionEntity(0.0f, 20.0f, 0.0f);
  cam->RotateEntity(-90.0f, 0.0f, 0.0f);
  RenderFrame();
  EXPECT_EQ(t->eyepoint, cam);
  EXPECT_GT(Terrain::triangleindex, 0);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) t->HideEntity();
    if (pass == 1) {
      t->ShowEntity();
      t->EntityAlpha(0.0f);
    }
    Terrain::triangleindex = -1;
    RenderFrame();
    EXPECT_EQ(Terrain::triangleindex, -1) << pass;
  }
}

// ---- Geosphere -----------------------------------------------------------------------

TEST_F(TerrainDrawTest, GeosphereOutlineIsTheCircleOfItsDisplacedRadius) {
  Geosphere* g = Geosphere::CreateGeosphere(256);  // S 128
  for (long long k = 0; k < g->GridEntries(); ++k) g->height[k] = 0.5f;
  g->ModifyGeosphere(0, 0, 2.0f);  // the north pole bulges
  Paint(g, 255, 255, 0);
  Orthographic(200.0f);
  cam->CameraRange(1.0f, 2000.0f);
  cam->PositionEntity(0.0f, 0.0f, -400.0f);
  RenderFrame();
  const float r = 128.0f * (1.0f + 0.5f * 0.05f);
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / 8.0f;
    if (std::fabs(std::sin(a) - 1.0f) < 0.1f) continue;  // the pole, below
    SCOPED_TRACE(i);
    const float c = std::cos(a), s = std::sin(a);
    EXPECT_PIXEL_NEAR(PixelAt(Project(c * r * 0.96f, s * r * 0.96f, 0.0f)), 255, 255, 0, 2);
    EXPECT_PIXEL_NEAR(PixelAt(Project(c * r * 1.04f, s * r * 1.04f, 0.0f)), 0, 0, 0, 2);
  }
  // The pole stands out to 128 * (1 + 2 * 0.05).
  EXPECT_PIXEL_NEAR(PixelAt(Project(0.0f, 128.0f * 1.1f - 3.0f, 0.0f)), 255, 255, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(0.0f, 128.0f * 1.1f + 3.0f, 0.0f)), 0, 0, 0, 2);
}

// ---- Octree --------------------------------------------------------------------------

TEST_F(TerrainDrawTest, BlocksFillTheirCells) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* cube = Mesh::CreateCube();  // -1 to 1: the template's unit geometry
  Paint(cube, 255, 0, 255);
  o->OctreeBlock(cube, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);
  Orthographic(16.0f);
  cam->PositionEntity(0.0f, 0.0f, -50.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(5.0f, 5.0f, 0.0f)), 255, 0, 255, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(9.5f, 9.5f, 0.0f)), 255, 0, 255, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(0.5f, 0.5f, 0.0f)), 255, 0, 255, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-0.7f, 5.0f, 0.0f)), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(10.7f, 5.0f, 0.0f)), 0, 0, 0, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(5.0f, -0.7f, 0.0f)), 0, 0, 0, 2);
  // Moving the octree moves the block.
  o->PositionEntity(-10.0f, 0.0f, 0.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(-5.0f, 5.0f, 0.0f)), 255, 0, 255, 2);
  EXPECT_PIXEL_NEAR(PixelAt(Project(5.0f, 5.0f, 0.0f)), 0, 0, 0, 2);
}

TEST_F(TerrainDrawTest, NearAndFarDistancesSwitchContentAndChildren) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* small = Mesh::CreateCube();
  small->ScaleMesh(0.2f, 0.2f, 0.2f);  // fills the middle fifth of its cell
  Paint(small, 255, 0, 0);
  Mesh* big = Mesh::CreateCube();
  Paint(big, 0, 255, 0);
  o->OctreeBlock(small, 0, 0.0f, 0.0f, 0.0f, 30.0f, 40.0f);  // root: near 30, far 40
  o->OctreeBlock(big, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);
  Orthographic(16.0f);
  struct Case {
    float distance;
    bool root_content, children;
  };
  const Case cases[] = {{60.0f, true, false}, {35.0f, true, true}, {20.0f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    cam->PositionEntity(0.0f, 0.0f, -c.distance);
    RenderFrame();
    const auto red_only = PixelAt(Project(-1.0f, -1.0f, 0.0f));
    const auto green_only = PixelAt(Project(7.0f, 7.0f, 0.0f));
    if (c.root_content) {
      EXPECT_PIXEL_NEAR(red_only, 255, 0, 0, 2);
    } else {
      EXPECT_PIXEL_NEAR(red_only, 0, 0, 0, 2);
    }
    if (c.children) {
      EXPECT_PIXEL_NEAR(green_only, 0, 255, 0, 2);
    } else {
      EXPECT_PIXEL_NEAR(green_only, 0, 0, 0, 2);
    }
  }
}

TEST_F(TerrainDrawTest, TransparentBlocksSortByTheirOwnDistance) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* red = Mesh::CreateCube();
  Paint(red, 255, 0, 0);
  red->EntityAlpha(0.5f);
  Mesh* green = Mesh::CreateCube();
  Paint(green, 0, 255, 0);
  green->EntityAlpha(0.5f);
  // Cell 3 (x+, y+, z-) is drawn before cell 7 (z+) but is the nearer one.
  o->OctreeBlock(green, 1, 5.0f, 5.0f, -5.0f, 0.0f, 100.0f);
  o->OctreeBlock(red, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);
  o->OctreeBlock(green, 1, -5.0f, -5.0f, -5.0f, 0.0f, 100.0f);  // the same template again
  Orthographic(16.0f);
  cam->PositionEntity(0.0f, 0.0f, -50.0f);
  RenderFrame();
  EXPECT_EQ(o->temp_meshes.size(), 3u);
  // Far red first, then near green over it: green/2 + red/4.
  EXPECT_PIXEL_NEAR(PixelAt(Project(5.0f, 5.0f, -10.0f)), 64, 128, 0, 3);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-5.0f, -5.0f, -10.0f)), 0, 128, 0, 3);
  // The next frame replaces the temporary meshes; freed with the octree,
  // they leave the render list.
  RenderFrame();
  EXPECT_EQ(o->temp_meshes.size(), 3u);
  const std::vector<Mesh*> temps = o->temp_meshes;
  o->FreeEntity();
  for (const Mesh* listed : Camera::render_list)
    for (const Mesh* t : temps) EXPECT_NE(listed, t);
}

TEST_F(TerrainDrawTest, MeshContentIsDrawnWhenItsCellShows) {
  OcTree* o = OcTree::CreateOcTree(10.0f, 10.0f, 10.0f);
  Mesh* m = Mesh::CreateCube();
  Paint(m, 0, 0, 255);
  m->PositionEntity(5.0f, 5.0f, 5.0f);
  o->OctreeMesh(m, 1, 5.0f, 5.0f, 5.0f, 0.0f, 100.0f);
  Orthographic(16.0f);
  cam->PositionEntity(0.0f, 0.0f, -50.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(5.0f, 5.0f, 0.0f)), 0, 0, 255, 2);
  EXPECT_EQ(m->hide, 1);
  // Turned away, nothing.
  cam->TurnEntity(0.0f, 180.0f, 0.0f);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 2);
}

}  // namespace
