// Sprites: creation, loading, settings, copies sharing their quad, the
// facing toward a camera, the quad handed to batch surfaces, and sprites on
// the screen seen from several sides.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/collision/collision_data.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr float kTol = 1e-5f;

class SpriteTest : public ::testing::Test {
 protected:
  void TearDown() override { Global::ClearWorld(1, 0, 0); }

  // Row r (first three elements) of a matrix.
  static void ExpectRow(const Matrix& m, int r, float x, float y, float z) {
    EXPECT_NEAR(m.grid[r][0], x, kTol) << "row " << r;
    EXPECT_NEAR(m.grid[r][1], y, kTol) << "row " << r;
    EXPECT_NEAR(m.grid[r][2], z, kTol) << "row " << r;
  }
};

TEST_F(SpriteTest, NewSpriteIsAFullBrightQuad) {
  Sprite* s = Sprite::CreateSprite();
  EXPECT_EQ(s->class_name, "Sprite");
  ASSERT_EQ(s->CountSurfaces(), 1);
  Surface* q = s->GetSurface(1);
  EXPECT_EQ(q->no_verts, 4);
  EXPECT_EQ(q->no_tris, 2);
  EXPECT_EQ(s->brush.fx, 1);
  EXPECT_EQ(s->brush.blend, 0);
  EXPECT_EQ(s->view_mode, 1);
  EXPECT_EQ(s->render_mode, 1);
  EXPECT_EQ(s->scale_x, 1.0f);
  EXPECT_EQ(s->scale_y, 1.0f);
  EXPECT_TRUE(Entity::entity_list.Contains(s));
  // The quad's corners and texture coordinates, vertex by vertex.
  const float expect[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(q->VertexX(v), expect[v][0]) << v;
    EXPECT_EQ(q->VertexY(v), expect[v][1]) << v;
    EXPECT_EQ(q->VertexU(v, 0), expect[v][2]) << v;
    EXPECT_EQ(q->VertexV(v, 0), expect[v][3]) << v;
  }
  EXPECT_EQ(q->TriangleVertex(0, 0), 0);
  EXPECT_EQ(q->TriangleVertex(1, 2), 3);
}

TEST_F(SpriteTest, TexCoordsAddressAPixelRectangle) {
  Sprite* s = Sprite::CreateSprite();
  s->SpriteTexCoords(0, 0, 32, 32, 128, 64, 0);
  Surface* q = s->GetSurface(1);
  const float expect[4][2] = {{0, 0.5f}, {0, 0}, {0.25f, 0}, {0.25f, 0.5f}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(q->VertexU(v, 0), expect[v][0]) << v;
    EXPECT_FLOAT_EQ(q->VertexV(v, 0), expect[v][1]) << v;
  }
  s->SpriteTexCoords(64, 16, 64, 48, 128, 64, 1);  // set 1, set 0 untouched
  EXPECT_FLOAT_EQ(q->VertexU(0, 1), 0.5f);
  EXPECT_FLOAT_EQ(q->VertexV(0, 1), 1.0f);
  EXPECT_FLOAT_EQ(q->VertexV(1, 1), 0.25f);
  EXPECT_FLOAT_EQ(q->VertexU(2, 0), 0.25f);
}

// A sprite without its quad, or a vertex number outside 0-3, changes nothing
// and touches no memory it should not.
TEST_F(SpriteTest, SettingsWithoutAQuadOrOutOfRangeDoNothing) {
  Sprite* bare = Sprite::NewSprite();
  EXPECT_EQ(bare->class_name, "");
  EXPECT_EQ(bare->CountSurfaces(), 0);
  EXPECT_FALSE(Entity::entity_list.Contains(bare));
  bare->SpriteTexCoords(0, 0, 8, 8, 16, 16, 0);
  bare->SpriteVertexColor(0, 255, 0, 0);
  Surface* target = new Surface();
  Camera* cam = Camera::CreateCamera();
  cam->UpdateSprite(bare);
  cam->AddTransformedSpriteToSurface(bare, target);  // standard quad, white
  EXPECT_EQ(target->no_verts, 4);
  EXPECT_FLOAT_EQ(target->VertexV(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(target->VertexRed(0), 255.0f);
  delete target;
  bare->FreeEntity();

  Sprite* s = Sprite::CreateSprite();
  Surface* q = s->GetSurface(1);
  for (int v : {-1, 4, 100}) s->SpriteVertexColor(v, 0, 0, 0);
  for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(q->VertexRed(v), 255.0f) << v;
  s->SpriteVertexColor(3, 10, 20, 30);
  EXPECT_FLOAT_EQ(q->VertexGreen(3), 20.0f);
  EXPECT_FLOAT_EQ(q->VertexAlpha(3), 1.0f);
}

// Copies draw the same quad: a change to it shows in every copy, freeing
// copies in any order leaves the others drawable, and the quad goes with the
// last of them (the sanitizer checks that nothing is freed twice or leaked).
TEST_F(SpriteTest, CopiesShareTheQuad) {
  Sprite* s = Sprite::CreateSprite();
  s->EntityType(3);
  s->ScaleSprite(2, 3);
  s->HandleSprite(-1, 1);
  s->SpriteViewMode(4);
  s->SpriteRenderMode(2);
  s->RotateSprite(15);
  s->EntityColor(10, 20, 30, 0);
  s->HideEntity();
  auto* c1 = static_cast<Sprite*>(s->CopyEntity(nullptr));
  auto* c2 = static_cast<Sprite*>(c1->CopyEntity(nullptr));
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->GetSurface(1), s->GetSurface(1));
  EXPECT_EQ(c2->GetSurface(1), s->GetSurface(1));
  EXPECT_EQ(c1->class_name, "Sprite");
  EXPECT_EQ(c1->hide, 0);
  EXPECT_EQ(c1->scale_y, 3.0f);
  EXPECT_EQ(c1->handle_x, -1.0f);
  EXPECT_EQ(c1->view_mode, 4);
  EXPECT_EQ(c1->render_mode, 2);
  EXPECT_EQ(c1->angle, 15.0f);
  EXPECT_NEAR(c1->brush.green, 20 / 255.0f, 1e-6f);
  EXPECT_TRUE(CollisionTypes::List(3)->Contains(c2));

  s->SpriteVertexColor(0, 0, 128, 0);
  EXPECT_FLOAT_EQ(c2->GetSurface(1)->VertexGreen(0), 128.0f);

  s->FreeEntity();
  c2->SpriteTexCoords(0, 0, 1, 1, 2, 2, 0);
  EXPECT_FLOAT_EQ(c1->GetSurface(1)->VertexU(2, 0), 0.5f);
  c1->FreeEntity();
  EXPECT_EQ(c2->GetSurface(1)->no_verts, 4);
  c2->FreeEntity();
}

// Facing: the view modes with a camera turned 90 degrees in yaw and 30 in
// pitch.
TEST_F(SpriteTest, ViewModesFaceTheCameraAsTheyShould) {
  Camera* cam = Camera::CreateCamera();
  cam->RotateEntity(30, 90, 0);
  Sprite* s = Sprite::CreateSprite();
  s->PositionEntity(1, 2, 3);

  // Mode 4: rows 0 and 2 follow the yaw only, row 1 stays up.
  s->SpriteViewMode(4);
  cam->UpdateSprite(s);
  const float yaw = cam->EntityYaw(1);
  const float cy = std::cos(yaw * 3.14159265f / 180), sy = std::sin(yaw * 3.14159265f / 180);
  ExpectRow(s->mat_sp, 0, cy, 0, -sy);
  ExpectRow(s->mat_sp, 1, 0, 1, 0);
  ExpectRow(s->mat_sp, 2, sy, 0, cy);
  ExpectRow(s->mat_sp, 3, 1, 2, -3);

  // Mode 3: row 1 tilts by the pitch.
  s->SpriteViewMode(3);
  cam->UpdateSprite(s);
  const float pitch = cam->EntityPitch(1);
  const float cp = std::cos(pitch * 3.14159265f / 180), sp = std::sin(pitch * 3.14159265f / 180);
  ExpectRow(s->mat_sp, 0, cy, 0, -sy);
  ExpectRow(s->mat_sp, 1, sp * sy, cp, sp * cy);
  ExpectRow(s->mat_sp, 3, 1, 2, -3);

  // Mode 1: parallel to the camera's view plane, the camera's own axes.
  s->SpriteViewMode(1);
  cam->UpdateSprite(s);
  for (int r = 0; r < 3; ++r) ExpectRow(s->mat_sp, r, cam->mat.grid[r][0], cam->mat.grid[r][1], cam->mat.grid[r][2]);
  ExpectRow(s->mat_sp, 3, 1, 2, -3);

  // Mode 2: the sprite keeps its own rotation.
  s->SpriteViewMode(2);
  s->RotateEntity(0, 0, 45);
  cam->UpdateSprite(s);
  for (int r = 0; r < 4; ++r) ExpectRow(s->mat_sp, r, s->mat.grid[r][0], s->mat.grid[r][1], s->mat.grid[r][2]);
  EXPECT_NEAR(s->mat_sp.grid[0][1], std::sqrt(0.5f), kTol);
}

// The handle puts a chosen point of the quad at the sprite's position; the
// scale stretches the quad and the handle offset with it; the angle turns
// the quad in its plane.
TEST_F(SpriteTest, HandleScaleAndAngleShapeTheDrawMatrix) {
  Camera* cam = Camera::CreateCamera();
  Sprite* s = Sprite::CreateSprite();
  s->PositionEntity(5, 6, 7);
  auto corner = [&](float x, float y) {  // quad point through mat_sp, public space
    const auto& g = s->mat_sp.grid;
    return std::array<float, 3>{x * g[0][0] + y * g[1][0] + g[3][0], x * g[0][1] + y * g[1][1] + g[3][1],
                                -(x * g[0][2] + y * g[1][2] + g[3][2])};
  };
  s->HandleSprite(-1, -1);
  cam->UpdateSprite(s);
  auto p = corner(-1, -1);
  EXPECT_NEAR(p[0], 5, kTol);
  EXPECT_NEAR(p[1], 6, kTol);
  EXPECT_NEAR(p[2], 7, kTol);
  p = corner(1, 1);
  EXPECT_NEAR(p[0], 7, kTol);
  EXPECT_NEAR(p[1], 8, kTol);

  s->ScaleSprite(2, 1);
  cam->UpdateSprite(s);
  p = corner(-1, -1);
  EXPECT_NEAR(p[0], 5, kTol);
  p = corner(1, -1);
  EXPECT_NEAR(p[0], 9, kTol);  // twice as wide

  s->HandleSprite(0, 0);
  s->ScaleSprite(1, 1);
  s->RotateSprite(90);
  cam->UpdateSprite(s);
  p = corner(1, 0);  // the quad's x axis now points along y
  EXPECT_NEAR(p[0], 5, kTol);
  EXPECT_NEAR(p[1], 7, kTol);
}

// A sprite's quad appended to a surface in world space.
TEST_F(SpriteTest, TransformedQuadGoesToTheSurface) {
  Camera* cam = Camera::CreateCamera();
  Sprite* s = Sprite::CreateSprite();
  s->SpriteTexCoords(0, 0, 16, 16, 32, 32, 0);
  s->EntityColor(255, 128, 0, 0);
  s->EntityAlpha(0.5f);
  Surface* target = new Surface();
  cam->AddTransformedSpriteToSurface(s, target);  // mat_sp is the identity
  ASSERT_EQ(target->no_verts, 4);
  EXPECT_EQ(target->no_tris, 2);
  const float stored[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(target->vert_coords[3 * v], stored[v][0]) << v;
    EXPECT_FLOAT_EQ(target->vert_coords[3 * v + 1], stored[v][1]) << v;
    EXPECT_FLOAT_EQ(target->vert_coords[3 * v + 2], 0.0f) << v;
    EXPECT_FLOAT_EQ(target->VertexU(v, 0), s->GetSurface(1)->VertexU(v, 0)) << v;
    EXPECT_FLOAT_EQ(target->VertexV(v, 0), s->GetSurface(1)->VertexV(v, 0)) << v;
    EXPECT_NEAR(target->VertexGreen(v), 128.0f, 1e-3f) << v;
    EXPECT_FLOAT_EQ(target->VertexAlpha(v), 0.5f) << v;
  }
  EXPECT_EQ(target->TriangleVertex(1, 2), 3);

  // With vertex colours (and bit 32) the quad's own colours and alphas.
  s->EntityFX(1 | 2 | 32);
  s->GetSurface(1)->VertexColor(2, 0, 0, 255, 0.25f);
  s->PositionEntity(0, 0, 10);
  cam->UpdateSprite(s);
  cam->AddTransformedSpriteToSurface(s, target);
  ASSERT_EQ(target->no_verts, 8);
  EXPECT_FLOAT_EQ(target->VertexBlue(6), 255.0f);
  EXPECT_FLOAT_EQ(target->VertexRed(6), 0.0f);
  EXPECT_FLOAT_EQ(target->VertexAlpha(6), 0.25f);
  EXPECT_FLOAT_EQ(target->VertexZ(6), 10.0f);
  delete target;
}

// ---- On the screen -----------------------------------------------------------------

class SpriteRenderTest : public rendertest::RenderTest {};

// A sprite seen from several sides and tilts always shows as the same square
// around the window's centre: it turns to face the camera.
TEST_F(SpriteRenderTest, FacesTheCameraFromEverySide) {
  Sprite* s = Sprite::CreateSprite();
  s->EntityColor(255, 220, 0, 0);
  struct View {
    float pitch, yaw, roll;
  };
  const View views[] = {{0, 0, 0}, {0, 90, 0}, {0, 200, 0}, {45, 30, 0}, {-60, -120, 0}, {20, 60, 30}};
  const float dist = 5;
  // The quad spans 2 units at distance 5: 160 x 1 / 5 = 32 pixels each side.
  const int half = 32;
  for (const View& v : views) {
    SCOPED_TRACE(testing::Message() << "camera turned " << v.pitch << ", " << v.yaw << ", " << v.roll);
    cam->RotateEntity(v.pitch, v.yaw, v.roll);
    cam->PositionEntity(0, 0, 0);
    cam->MoveEntity(0, 0, -dist);  // back off along the view axis
    RenderFrame();
    if (v.yaw == 200) gltest::SaveFramebufferPNG("sprite_from_behind.png");
    const int cx = gltest::kWidth / 2, cy = gltest::kHeight / 2;
    // Inside the square: sprite; beyond its edges: clear colour. A rolled
    // camera rolls the sprite with it, so the square stays upright on screen.
    for (int d : {-half + 4, 0, half - 4}) {
      EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(cx + d, cy), 255, 220, 0, 2);
      EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(cx, cy + d), 255, 220, 0, 2);
    }
    for (int d : {-half - 4, half + 4}) {
      EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(cx + d, cy), 0, 0, 0, 2);
      EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(cx, cy + d), 0, 0, 0, 2);
    }
  }
}

// A textured sprite from a file draws its texture; a file that does not load
// leaves the sprite untextured but whole. The blend follows the flags.
TEST_F(SpriteRenderTest, LoadSpriteTexturesAndBlends) {
  struct Case {
    int flags;
    int blend;
  };
  const std::string file = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
  for (const Case& c : {Case{0, 3}, Case{8, 3}, Case{2, 0}, Case{4, 0}, Case{6, 0}}) {
    SCOPED_TRACE(c.flags);
    Sprite* s = Sprite::LoadSprite(file, c.flags);
    EXPECT_EQ(s->brush.blend, c.blend);
    EXPECT_NE(s->brush.tex[0], nullptr);
    s->FreeEntity();
  }
  // Drawn additively over black: the picture's bands (grey, red, green, blue
  // from the top) show on the quad.
  Sprite* textured = Sprite::LoadSprite(file, 0);
  textured->PositionEntity(0, 0, 3);
  RenderFrame();
  gltest::SaveFramebufferPNG("sprite_textured.png");
  const auto red_band = PixelAt(ProjectLocal(textured, 0, 0.25f, 0));
  const auto blue_band = PixelAt(ProjectLocal(textured, 0, -0.75f, 0));
  EXPECT_GT(red_band.r, red_band.b + 30) << gltest::ToString(red_band);
  EXPECT_GT(blue_band.b, blue_band.r + 30) << gltest::ToString(blue_band);
  textured->FreeEntity();

  Sprite* missing = Sprite::LoadSprite("no/such/sprite.png", 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->brush.tex[0], nullptr);
  EXPECT_EQ(missing->brush.no_texs, 0);
  EXPECT_EQ(missing->CountSurfaces(), 1);
  missing->PositionEntity(0, 0, 5);
  missing->EntityBlend(0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 2);
}

}  // namespace
