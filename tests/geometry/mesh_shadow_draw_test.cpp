// The geometry-only draw used by shadows and stencils, seen in the frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "tests/support/gl_harness.h"

namespace {

class MeshShadowDrawTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    // What the callers set up: positions only, flat white, orthographic view
    // of x and y in -4..4 (the stored z, negated, lies in -1..1).
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
  }
  void TearDown() override {
    glDisableClientState(GL_VERTEX_ARRAY);
    while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
    gltest::GLTest::TearDown();
  }

  // Pixel at world (x, y) of the orthographic view.
  static gltest::Rgba At(float x, float y) {
    return gltest::ReadPixel(static_cast<int>((x + 4) / 8 * gltest::kWidth),
                             static_cast<int>((y + 4) / 8 * gltest::kHeight));
  }
};

TEST_F(MeshShadowDrawTest, DrawsTheSurfacesUnderTheWorldMatrix) {
  Mesh* quad = Mesh::CreateQuad();  // -1..1 on x and y
  quad->PositionEntity(2, 0, 0);
  quad->UpdateShadow();
  EXPECT_PIXEL_NEAR(At(2, 0), 255, 255, 255, 2);
  EXPECT_PIXEL_NEAR(At(2.8f, 0.8f), 255, 255, 255, 2);
  EXPECT_PIXEL_NEAR(At(0, 0), 0, 0, 0, 2);     // the quad moved away from the origin
  EXPECT_PIXEL_NEAR(At(-2, 0), 0, 0, 0, 2);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshShadowDrawTest, SpritesDrawUnderTheirDrawMatrix) {
  Sprite* sprite = Sprite::CreateSprite();
  sprite->PositionEntity(-2, 0, 0);  // ignored: the draw matrix decides
  sprite->mat_sp.LoadIdentity();
  sprite->mat_sp.grid[3][1] = 2;  // up by 2
  sprite->UpdateShadow();
  EXPECT_PIXEL_NEAR(At(0, 2), 255, 255, 255, 2);
  EXPECT_PIXEL_NEAR(At(-2, 0), 0, 0, 0, 2);
}

TEST_F(MeshShadowDrawTest, SurfacesWhoseCornersPassTheArraysAreSkipped) {
  Mesh* m = Mesh::CreateMesh();
  Surface* bad = m->CreateSurface();
  bad->AddVertex(-1, -1, 0);
  bad->AddVertex(1, -1, 0);
  bad->AddVertex(0, 1, 0);
  bad->AddTriangle(0, 1, 2);
  bad->vert_col.resize(8);  // colours for two vertices only: GL would read past them
  Surface* good = m->CreateSurface();
  good->AddVertex(2, 2, 0);
  good->AddVertex(3, 2, 0);
  good->AddVertex(2.5f, 3, 0);
  good->AddTriangle(0, 1, 2);
  m->UpdateShadow();
  EXPECT_PIXEL_NEAR(At(0, -0.5f), 0, 0, 0, 2);        // skipped
  EXPECT_PIXEL_NEAR(At(2.5f, 2.3f), 255, 255, 255, 2);  // the next surface still drawn
}

}  // namespace
