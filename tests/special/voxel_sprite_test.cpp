// Voxel sprites: the three stacks and their level-of-detail lists, the
// choice of stack and level for a view, materials, and the stack facing the
// camera on the screen from client arrays and from buffers.
#include <GL/glew.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/special/voxel_sprite.h"
#include "tests/render/render_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

class VoxelSpriteTest : public ::testing::Test {
 protected:
  void TearDown() override { Global::ClearWorld(1, 0, 0); }
};

TEST_F(VoxelSpriteTest, StacksHoldTwoNPlusOneQuadsAcrossEachAxis) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2);
  EXPECT_EQ(v->class_name, "VoxelSprite");
  EXPECT_TRUE(Entity::entity_list.Contains(v));
  ASSERT_EQ(v->CountSurfaces(), 3);
  EXPECT_EQ(v->min_x, -1.0f);
  EXPECT_EQ(v->max_z, 1.0f);
  EXPECT_EQ(v->reset_bounds, 0);
  EXPECT_NEAR(v->cull_radius, -std::sqrt(3.0f), 1e-6f);
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Surface* s = v->GetSurface(axis + 1);
    ASSERT_EQ(s->no_verts, 20);
    EXPECT_EQ(s->no_tris, 5);
    EXPECT_EQ(s->tex_coords1_size, 3);
    EXPECT_TRUE(s->vert_tex_coords0.empty());
    // Slice i = -1 (quad 1): p = -0.5, s = 0.25; its third vertex is (+1, +1) across.
    const int q = 1 * 4 + 2;
    const float pos[3] = {s->VertexX(q), s->VertexY(q), s->VertexZ(q)};
    const float tex[3] = {s->vert_tex_coords1[q * 3], s->vert_tex_coords1[q * 3 + 1],
                          s->vert_tex_coords1[q * 3 + 2]};
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(pos[k], k == axis ? -0.5f : 1.0f) << k;
      EXPECT_FLOAT_EQ(tex[k], k == axis ? 0.25f : 1.0f) << k;
    }
    EXPECT_FLOAT_EQ(s->VertexNZ(q), 1.0f);
    EXPECT_FLOAT_EQ(s->VertexAlpha(q), 1.0f);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s->tris[i], i);
  }
}

// The worked example: 17 quads a stack; level L holds every 2^L-th quad and
// draws all of them but the last.
TEST_F(VoxelSpriteTest, LevelListsOfEightSlices) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(8);
  const std::vector<std::vector<int>> held = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
      {0, 2, 4, 6, 8, 10, 12, 14, 16},
      {0, 4, 8, 12, 16},
      {0, 8, 16},
      {0, 16}};
  const std::vector<int> drawn_count = {17, 8, 4, 2, 1};
  for (int axis = 0; axis < 3; ++axis) {
    Surface* s = v->GetSurface(axis + 1);
    int offset = 0;
    for (int level = 0; level < 5; ++level) {
      SCOPED_TRACE(::testing::Message() << "axis " << axis << " level " << level);
      EXPECT_EQ(v->lod_offset[axis][level], offset);
      for (size_t k = 0; k < held[level].size(); ++k)
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(s->tris[offset + k * 4 + c], held[level][k] * 4 + c);
      int first = -1, count = -1;
      ASSERT_TRUE(v->DrawRange(axis, level, &first, &count));
      EXPECT_EQ(first, offset);
      EXPECT_EQ(count / 4, drawn_count[level]);
      offset += static_cast<int>(held[level].size()) * 4;
    }
    EXPECT_EQ(static_cast<int>(s->tris.size()), offset);
    for (int level = 5; level < VoxelSprite::kLevels; ++level) {
      EXPECT_EQ(v->lod_offset[axis][level], 0);
      int first = 0, count = 0;
      EXPECT_FALSE(v->DrawRange(axis, level, &first, &count)) << level;
    }
    int first = 0, count = 0;
    EXPECT_FALSE(v->DrawRange(axis, 16, &first, &count));
    EXPECT_FALSE(v->DrawRange(axis, -1, &first, &count));
  }
}

TEST_F(VoxelSpriteTest, SliceCountsOutsideTheRange) {
  for (int n : {0, -3}) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(n);
    ASSERT_EQ(v->CountSurfaces(), 3) << n;
    for (int a = 1; a <= 3; ++a) {
      EXPECT_EQ(v->GetSurface(a)->no_verts, 0) << n;
      EXPECT_TRUE(v->GetSurface(a)->tris.empty()) << n;
    }
    int first = 0, count = 0;
    EXPECT_FALSE(v->DrawRange(2, 0, &first, &count)) << n;
  }
  VoxelSprite* big = VoxelSprite::CreateVoxelSprite(100000);
  EXPECT_EQ(big->GetSurface(1)->no_verts, 4 * (2 * VoxelSprite::kMaxSlices + 1));
  EXPECT_LE(big->GetSurface(1)->no_verts, 65536);
}

// The stacks are surfaces an application can reach: one whose indices come
// to name vertices its arrays no longer hold draws nothing (GL would read
// past the arrays), while the other stacks still draw.
TEST_F(VoxelSpriteTest, StackChangedFromOutsideDrawsNothingPastItsVertices) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(8);
  int first = 0, count = 0;
  ASSERT_TRUE(v->DrawRange(2, 0, &first, &count));
  Surface* z = v->GetSurface(3);
  z->ClearSurface(1, 0);  // the vertices go, the index lists stay
  for (int level = 0; level < 5; ++level)
    EXPECT_FALSE(v->DrawRange(2, level, &first, &count)) << level;
  EXPECT_TRUE(v->DrawRange(0, 0, &first, &count));
  // A triangle naming a vertex the x stack does not have (added where the
  // quad count says the triangles end, inside the level lists).
  Surface* x = v->GetSurface(1);
  ASSERT_NE(x->AddTriangle(0, 1, x->no_verts), 0);
  EXPECT_FALSE(v->DrawRange(0, 0, &first, &count));
  EXPECT_TRUE(v->DrawRange(1, 3, &first, &count));
  EXPECT_EQ(count, 8);
}

TEST_F(VoxelSpriteTest, MaterialsFillTheSlotsAndANinthIsIgnored) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(1);
  Texture* m = Texture::NewTexture();
  Texture* other = Texture::NewTexture();
  v->VoxelSpriteMaterial(m);
  v->VoxelSpriteMaterial(m);  // the same material on units 0 and 1
  EXPECT_EQ(v->materials[0], m);
  EXPECT_EQ(v->materials[1], m);
  for (int i = 2; i < 8; ++i) v->VoxelSpriteMaterial(other);
  v->VoxelSpriteMaterial(m);
  EXPECT_EQ(v->no_materials, 8);
  EXPECT_EQ(v->materials[7], other);
  v->FreeEntity();  // the materials are only referenced
  delete m;
  delete other;
}

TEST_F(VoxelSpriteTest, CopyIsAPlainMesh) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2);
  Entity* c = v->CopyEntity(nullptr);
  EXPECT_EQ(dynamic_cast<VoxelSprite*>(c), nullptr);
  ASSERT_NE(dynamic_cast<Mesh*>(c), nullptr);
  EXPECT_EQ(dynamic_cast<Mesh*>(c)->CountSurfaces(), 3);
}

// The stack from the modelview matrix (column order: the view-direction
// components of the sprite's axes are elements 2, 6 and 10).
TEST(VoxelViewTest, AxisNearestTheViewDirectionWithTiesInOrder) {
  struct Case {
    float x, y, z;
    int axis;
  };
  const Case cases[] = {
      {0, 0, 1, 2},      {0, 0, -1, 2},   {-1, 0, 0, 0},  {0, 0.9f, 0.1f, 1},
      {0.7f, 0.7f, 0, 0}, {0, 0.6f, -0.6f, 1}, {0.5f, 0, 0.5f, 0}, {0.4f, 0.4f, 0.4f, 0},
  };
  for (const Case& c : cases) {
    float m[16] = {};
    m[2] = c.x;
    m[6] = c.y;
    m[10] = c.z;
    EXPECT_EQ(VoxelSprite::ViewAxis(m), c.axis) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(VoxelViewTest, LevelIsTheDistanceInSixteenthsOfTheFarRange) {
  struct Case {
    float eye_z, level;
  };
  const Case cases[] = {{-5, 0}, {-62.4f, 0}, {-62.6f, 1}, {-500, 8}, {-999, 15}, {-1000, 16},
                        {-5000, 80}, {3, 0}, {0, 0}};
  for (const Case& c : cases) {
    float m[16] = {};
    m[14] = c.eye_z;
    EXPECT_EQ(VoxelSprite::DetailLevel(m, 1000.0f), static_cast<int>(c.level)) << c.eye_z;
  }
}

// ---- On the screen ---------------------------------------------------------------------

// A 2 x 2 x 2 volume: red where u >= 0.5, green where v >= 0.5, blue in the
// second slice (frames side by side in the strip).
std::string WriteVolumeStrip(const std::filesystem::path& dir) {
  const std::string path = (dir / "voxel_strip.png").string();
  unsigned char px[4 * 2 * 4];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned char* p = px + (y * 4 + x) * 4;
      p[0] = (x % 2) == 1 ? 255 : 0;
      p[1] = y == 1 ? 255 : 0;
      p[2] = x >= 2 ? 255 : 0;
      p[3] = 255;
    }
  EXPECT_NE(stbi_write_png(path.c_str(), 4, 2, 4, px, 16), 0);
  return path;
}

class VoxelRenderTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    if (HasFatalFailure()) return;
    // Nearest sampling: no file-name filter adds mip-mapping.
    Texture::ClearTextureFilters();
    dir_ = testfs::FreshScratchDir("lb_voxel_", true);
    path = WriteVolumeStrip(dir_);
    material = Texture::LoadMaterial(path, 1, 2, 2, 0, 2);
    ASSERT_NE(material, nullptr);
    material->TextureBlend(0);  // the texels as they are
  }
  void TearDown() override {
    rendertest::RenderTest::TearDown();
    if (material != nullptr) material->FreeTexture();
    Texture::TextureFilter("", 9);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  VoxelSprite* MakeSprite(bool buffers) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(4);
    for (Surface* s : v->surf_list) s->vbo_enabled = buffers ? 1 : 0;
    v->VoxelSpriteMaterial(material);
    v->PositionEntity(0, 0, 5);
    return v;
  }

  // Pixels at the four quarter points of the sprite's front face.
  std::vector<gltest::Rgba> Quarters() {
    std::vector<gltest::Rgba> out;
    for (float y : {-0.5f, 0.5f})
      for (float x : {-0.5f, 0.5f}) out.push_back(PixelAt(Project(x, y, 4)));
    return out;
  }

  std::filesystem::path dir_;
  std::string path;
  Texture* material = nullptr;
};

TEST_F(VoxelRenderTest, FacingStackShowsItsSliceAndSwitchesWhenTurned) {
  for (bool buffers : {false, true}) {
    SCOPED_TRACE(buffers ? "buffers" : "client arrays");
    VoxelSprite* v = MakeSprite(buffers);
    // Seen along z: the front slice is the first (no blue); red grows with
    // x, green with y.
    RenderFrame();
    std::vector<gltest::Rgba> q = Quarters();
    EXPECT_PIXEL_NEAR(q[0], 0, 0, 0, 4);
    EXPECT_PIXEL_NEAR(q[1], 255, 0, 0, 4);
    EXPECT_PIXEL_NEAR(q[2], 0, 255, 0, 4);
    EXPECT_PIXEL_NEAR(q[3], 255, 255, 0, 4);
    // Turned a quarter about y, its x axis points at the camera: the x stack,
    // whose slices run across the volume's first axis (no red), with the
    // third axis across the screen.
    v->TurnEntity(0, 90, 0);
    RenderFrame();
    q = Quarters();
    for (const gltest::Rgba& p : q) EXPECT_LE(p.r, 4);
    EXPECT_NE(q[0].b, q[1].b);
    EXPECT_EQ(q[0].g, 0);
    EXPECT_EQ(q[2].g, 255);
    v->FreeEntity();
  }
}

TEST_F(VoxelRenderTest, ArraysAndBuffersGiveTheSamePicture) {
  std::vector<std::vector<gltest::Rgba>> frames;
  for (bool buffers : {false, true}) {
    VoxelSprite* v = MakeSprite(buffers);
    v->TurnEntity(20, 30, 0);
    RenderFrame();
    std::vector<gltest::Rgba> frame;
    for (int y = 0; y < gltest::kHeight; y += 4)
      for (int x = 0; x < gltest::kWidth; x += 4) frame.push_back(gltest::ReadPixel(x, y));
    frames.push_back(frame);
    v->FreeEntity();
  }
  int differ = 0, lit = 0;
  for (size_t i = 0; i < frames[0].size(); ++i) {
    const gltest::Rgba &a = frames[0][i], &b = frames[1][i];
    if (a.r != b.r || a.g != b.g || a.b != b.b) ++differ;
    if (a.r + a.g + a.b > 0) ++lit;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 100);
}

TEST_F(VoxelRenderTest, WithoutMaterialsTheQuadsAreLitWithTheBrushColour) {
  Global::AmbientLight(255, 255, 255);
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2);
  v->PositionEntity(0, 0, 5);
  v->EntityColor(255, 128, 0, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 128, 0, 4);
}

}  // namespace
