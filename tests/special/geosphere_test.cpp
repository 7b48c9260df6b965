// Geosphere: creation and the octahedral map, storing heights, loading and
// resampling an image, the mesh build's roots and lifted corners, copying.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/special/geosphere.h"
#include "tests/special/terrain_fixtures.h"

namespace {

using terraintest::TerrainTest;
using terraintest::ViewCamera;
using terraintest::WriteGreyPNG;

// Returns the five floats of grid entry (u, v), whose row stride is the integer size. Slots 0 to 2
// are read as the normal and slots 3 and 4 as the texture coordinates. With size 128, entry (64,
// 64) starts at float (64 * 128 + 64) * 5 = 41280; the long long keeps that product from
// overflowing int.
const float* Info(const Geosphere* g, int u, int v) {
  return g->vertex_info + (static_cast<long long>(u) * static_cast<int>(g->size) + v) * 5;
}

// A size of 256 gives a grid of half that, 128, centred on 64. Only the first six LOD distances
// are filled, as lod_table times 256; the rest stay zero. The geosphere is not put in the entity
// list.
TEST_F(TerrainTest, GeosphereOfSize256) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  EXPECT_EQ(g->size, 128.0f);
  EXPECT_EQ(g->centre, 64.0f);
  EXPECT_FLOAT_EQ(g->vsize, 0.05f);
  for (int i = 0; i < 21; ++i)
    EXPECT_FLOAT_EQ(g->level2dzsize[i], i <= 5 ? Geosphere::lod_table[i] * 256.0f : 0.0f) << i;
  EXPECT_EQ(g->GridEntries(), 129 * 129);
  EXPECT_EQ(g->InfoEntries(), 129 * 129);
  EXPECT_EQ(g->normals, nullptr);
  EXPECT_EQ(g->class_name, "");
  EXPECT_FALSE(Entity::entity_list.Contains(g));
  // The equator's +x corner (128, 64) and -x corner (0, 64).
  EXPECT_NEAR(Info(g, 128, 64)[3], 0.0f, 1e-4f);
  EXPECT_NEAR(Info(g, 128, 64)[4], 64.0f, 1e-4f);
  EXPECT_NEAR(Info(g, 0, 64)[3], -64.0f, 1e-4f);
  EXPECT_NEAR(Info(g, 0, 64)[4], 64.0f, 1e-4f);
  // The +z corner (64, 128): longitude atan2(1, 0) = pi / 2.
  EXPECT_NEAR(Info(g, 64, 128)[3], 128.0f * (0.5f - 1.0f) * 0.5f, 1e-3f);
}

TEST_F(TerrainTest, SmallGeospheresHaveNoArrays) {
  // Sizes 0, 1, 3 and -8 leave both arrays null, but the geosphere is still listed as a terrain.
  for (int n : {0, 1, 3, -8}) {
    SCOPED_TRACE(n);
    Geosphere* g = Geosphere::CreateGeosphere(n);
    EXPECT_EQ(g->height, nullptr);
    EXPECT_EQ(g->vertex_info, nullptr);
    EXPECT_EQ(g->GridEntries(), 0);
    bool listed = false;
    for (Terrain* t : Terrain::terrain_list) listed = listed || t == g;
    EXPECT_TRUE(listed);
    g->ModifyGeosphere(0, 0, 1.0f);
    Camera* cam = ViewCamera(0.0f, 0.0f, -50.0f, 0.0f, 0.0f);
    g->eyepoint = cam;
    g->BuildLOD();  // reads zeros, never the missing arrays
    // Each triangle adds three vertices of eight floats, so 24 floats per triangle.
    EXPECT_EQ(Terrain::vertices.size(), static_cast<std::size_t>(Terrain::triangleindex) * 24);
  }
}

// Image pixel (x, y) and the grid entry (u, v) it is expected to write.
struct ModifyCase {
  int x, y;
  int u, v;  // the grid entry reached
};

TEST_F(TerrainTest, ModifyGeosphereReachesThePolesAndTheEquatorCorners) {
  Geosphere* g = Geosphere::CreateGeosphere(256);  // S 128, R 64
  // Every x on row 0 reaches the pole entry (64, 64); row 64 walks the four equator corners.
  const ModifyCase cases[] = {
      {0, 0, 64, 64},      {100, 0, 64, 64},   {255, 0, 64, 64},  // north pole
      {0, 64, 128, 64},    {64, 64, 64, 128},  {128, 64, 0, 64},  {192, 64, 64, 0},
      {0, 128, 128, 128},
  };
  float value = 1.0f;
  for (const ModifyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    value += 1.0f;
    g->ModifyGeosphere(c.x, c.y, value);
    // The height array is indexed here with a row stride of 128.
    EXPECT_EQ(g->height[c.u * 128 + c.v], value);
  }
  // Outside the image coordinates nothing is stored.
  const std::vector<float> before(g->height, g->height + g->GridEntries());
  // Negative, too-wide, too-tall and very large coordinates must all leave the heights unchanged.
  const int outside[][2] = {{-1, 0}, {256, 0}, {0, 129}, {0, -1}, {1 << 30, 1 << 30}};
  for (const auto& p : outside) g->ModifyGeosphere(p[0], p[1], 99.0f);
  EXPECT_EQ(std::vector<float>(g->height, g->height + g->GridEntries()), before);
}

TEST_F(TerrainTest, FarEyeSeesTheEightFacesWithCornersReversed) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  g->ModifyGeosphere(0, 0, 2.0f);  // the north pole, 2 * 0.05 higher
  Camera* cam = ViewCamera(0.0f, 0.0f, -100000.0f, 0.0f, 0.0f, 1000000.0f);
  g->eyepoint = cam;
  g->BuildLOD();
  // From far away, each of the eight octahedral faces stays a single triangle.
  ASSERT_EQ(Terrain::triangleindex, 8);
  const float* v = Terrain::vertices.data();
  // Face (north, +x, +z) emitted as +z, +x, north.
  EXPECT_FLOAT_EQ(v[2], 128.0f);
  EXPECT_FLOAT_EQ(v[8], 128.0f);
  // Vertex 2 starts at float 16, so float 17 is its y. The pole is raised to 128 * (1 + 2 * 0.05)
  // = 140.8 by height 2 times vsize.
  EXPECT_FLOAT_EQ(v[17], 128.0f * (1.0f + 2.0f * 0.05f));
  EXPECT_FLOAT_EQ(v[16], 0.0f);
  EXPECT_FLOAT_EQ(v[18], 0.0f);
  // Each vertex carries the vertex information of its map position: the
  // north pole's texture coordinates are those of entry (64, 64).
  EXPECT_EQ(v[22], Info(g, 64, 64)[3]);
  EXPECT_EQ(v[23], Info(g, 64, 64)[4]);
}

TEST_F(TerrainTest, NearEyeLiftsSplitCornersOntoTheDisplacedSphere) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  for (long long k = 0; k < g->GridEntries(); ++k) g->height[k] = 1.0f;
  // With every height 1, the displaced radius is 128 * 1.05 = 134.4.
  const float radius = 128.0f * (1.0f + 0.05f);
  // Above the north pole, near enough for some splits.
  Camera* cam = ViewCamera(0.0f, 160.0f, 0.0f, -90.0f, 0.0f, 1000000.0f);
  g->eyepoint = cam;
  g->BuildLOD();
  ASSERT_GT(Terrain::triangleindex, 8);
  int lifted = 0;
  for (int i = 0; i < Terrain::triangleindex * 3; ++i) {
    const float* p = &Terrain::vertices[i * 8];
    const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Every vertex lies on the displaced sphere or inside it (on a chord).
    EXPECT_LE(r, radius * 1.0001f);
    // A vertex counts as lifted if it lies on the sphere strictly between the equator and the
    // pole, so it must be a split corner rather than an octahedron corner.
    if (std::fabs(r - radius) < 1e-3f && p[1] > 0.0f && p[1] < radius * 0.999f) ++lifted;
  }
  EXPECT_GT(lifted, 0);
}

// A 16 by 8 image gives size 8 (half the width) and centre 4. The grey value 51 becomes height 51
// / 255 = 0.2.
TEST_F(TerrainTest, LoadedGeosphereResamplesTheImageAndTurnsFlatNormalsOutward) {
  const std::string path = "geo_16x8.png";
  WriteGreyPNG(path, 16, 8, std::vector<std::uint8_t>(128, 51));
  Geosphere* g = Geosphere::LoadGeosphere(path);
  EXPECT_EQ(g->size, 8.0f);
  EXPECT_EQ(g->centre, 4.0f);
  for (int u = 0; u <= 8; ++u)
    for (int v = 0; v < 8; ++v) EXPECT_FLOAT_EQ(g->height[u * 8 + v], 51.0f / 255.0f);
  // Flat image: every normal is 256 times the outward direction.
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const float* e = Info(g, u, v);
      // With no slope, each stored normal has length 256.
      EXPECT_NEAR(std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]), 256.0f, 1e-2f);
    }
  }
  std::remove(path.c_str());
}

TEST_F(TerrainTest, TinyOrMissingImagesLoadWithoutReadingPastThePixels) {
  const std::string tiny = "geo_4x1.png";
  WriteGreyPNG(tiny, 4, 1, {10, 20, 30, 40});
  Geosphere* g = Geosphere::LoadGeosphere(tiny);
  // A 4 by 1 image gives size 2. Every resampled height must stay within the largest pixel value,
  // 40 / 255.
  EXPECT_EQ(g->size, 2.0f);
  EXPECT_EQ(g->centre, 1.0f);
  for (long long k = 0; k < g->GridEntries(); ++k) EXPECT_LE(g->height[k], 40.0f / 255.0f);
  std::remove(tiny.c_str());

  testing::internal::CaptureStdout();
  // A missing file prints the error and falls back to a flat grid with the same numbers as
  // CreateGeosphere(256).
  Geosphere* flat = Geosphere::LoadGeosphere("no_such_planet.png");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error: Can't Find Resource File Path"), std::string::npos);
  EXPECT_EQ(flat->size, 128.0f);
  EXPECT_EQ(flat->centre, 64.0f);
  EXPECT_FLOAT_EQ(flat->level2dzsize[5], Geosphere::lod_table[5] * 256.0f);
  for (long long k = 0; k < flat->GridEntries(); ++k) ASSERT_EQ(flat->height[k], 0.0f);
}

TEST_F(TerrainTest, GeosphereCopyOwnsItsArrays) {
  Geosphere* g = Geosphere::CreateGeosphere(64);
  g->ModifyGeosphere(3, 5, 0.5f);
  g->vsize = 0.2f;
  Geosphere* c = static_cast<Geosphere*>(g->CopyEntity(nullptr));
  EXPECT_EQ(c->size, g->size);
  EXPECT_EQ(c->centre, g->centre);
  EXPECT_EQ(c->vsize, 0.2f);
  // The copy gets its own arrays with equal contents; writing to the copy's heights leaves the
  // original's unchanged.
  EXPECT_NE(c->height, g->height);
  EXPECT_NE(c->vertex_info, g->vertex_info);
  EXPECT_EQ(std::vector<float>(c->height, c->height + c->GridEntries()),
            std::vector<float>(g->height, g->height + g->GridEntries()));
  EXPECT_EQ(std::vector<float>(c->vertex_info, c->vertex_info + c->InfoEntries() * 5),
            std::vector<float>(g->vertex_info, g->vertex_info + g->InfoEntries() * 5));
  for (int i = 0; i < 21; ++i) EXPECT_EQ(c->level2dzsize[i], g->level2dzsize[i]);
  // The copy is put in the entity list, although the original geosphere is not listed there.
  EXPECT_TRUE(Entity::entity_list.Contains(c));
  c->height[0] = 7.0f;
  EXPECT_NE(g->height[0], 7.0f);
}

}  // namespace
