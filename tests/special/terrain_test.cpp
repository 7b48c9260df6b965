// Height-map terrain: creation, thresholds, loading, heights, the surface
// height under a point, normals, copying and freeing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/global.h"
#include "engine/core/log.h"
#include "engine/core/pivot.h"
#include "engine/geometry/col_tree.h"
#include "engine/special/geosphere.h"
#include "engine/special/terrain.h"
#include "tests/special/terrain_fixtures.h"

namespace {

using terraintest::TerrainTest;
using terraintest::WriteGreyPNG;

// Checks by pointer identity whether an entity hangs directly under the root entity, which is
// where a terrain made without a parent is expected to be attached.
bool InRootChildren(const Entity* e) {
  for (const Entity* c : Global::root_ent->child_list)
    if (c == e) return true;
  return false;
}

// A linear search of the static terrain list by pointer, used to tell whether creation registered
// a terrain and whether freeing or clearing removed it.
bool InTerrainList(const Terrain* t) {
  for (const Terrain* x : Terrain::terrain_list)
    if (x == t) return true;
  return false;
}

// ---- Creation ---------------------------------------------------------------------

struct ThresholdCase {
  int size;
  // Depths above this must hold exactly 0, because the tolerance in the loop below is want * 1e-5,
  // which is 0 there.
  int last_filled;  // highest depth with a threshold; -1 for none
};

// Each filled threshold is size² / (4194304 · 2^depth); for size 128 that gives 16384 / 4194304 =
// 1/256 at depth 0 and 1/512 at depth 1, as checked at the end. The table also shows the depth
// count growing with size up to the 21 slots, while sizes 99 and 1 still fill through depth 10.
TEST_F(TerrainTest, CreationFillsThresholdsUpToTheDepthTheSizeAllows) {
  const ThresholdCase cases[] = {{128, 11}, {99, 10}, {1000, 20}, {5000, 20}, {256, 12}, {1, 10}};
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.size);
    Terrain* t = Terrain::CreateTerrain(c.size);
    for (int i = 0; i < 21; ++i) {
      const double want = i <= c.last_filled
                              ? static_cast<double>(c.size) * c.size / (4194304.0 * std::pow(2.0, i))
                              : 0.0;
      EXPECT_NEAR(t->level2dzsize[i], want, want * 1e-5) << "depth " << i;
    }
  }
  Terrain* t = Terrain::CreateTerrain(128);
  EXPECT_FLOAT_EQ(t->level2dzsize[0], 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(t->level2dzsize[1], 1.0f / 512.0f);
}

// A created terrain is registered only in the terrain list, not the entity list. Without a parent
// it sits under the root, and with one it sits in that parent's child list.
TEST_F(TerrainTest, CreatedTerrainStandsInTheTerrainListUnderTheRootButNotInTheEntityList) {
  Pivot* parent = Pivot::CreatePivot();
  Terrain* loose = Terrain::CreateTerrain(16);
  Terrain* child = Terrain::CreateTerrain(16, parent);

  EXPECT_TRUE(InTerrainList(loose));
  EXPECT_TRUE(InTerrainList(child));
  EXPECT_FALSE(Entity::entity_list.Contains(loose));
  EXPECT_FALSE(Entity::entity_list.Contains(child));
  EXPECT_EQ(loose->parent, nullptr);
  EXPECT_TRUE(InRootChildren(loose));
  EXPECT_EQ(child->parent, parent);
  EXPECT_TRUE(parent->child_list.Contains(child));
  EXPECT_EQ(loose->class_name, "");
  EXPECT_EQ(loose->name, "");

  EXPECT_EQ(loose->size, 16.0f);
  EXPECT_EQ(loose->vsize, 30.0f);
  // The grid has (size + 1)² entries, so 289 for size 16, and all of them start with zero height
  // and a zero y normal until UpdateNormals runs.
  EXPECT_EQ(loose->GridEntries(), 17 * 17);
  ASSERT_NE(loose->height, nullptr);
  ASSERT_NE(loose->normals, nullptr);
  for (long long k = 0; k < 17 * 17; ++k) {
    EXPECT_EQ(loose->height[k], 0.0f);
    EXPECT_EQ(loose->normals[k * 3 + 1], 0.0f);
  }
  ASSERT_NE(loose->col_tree, nullptr);
  EXPECT_EQ(loose->col_tree->CountTriangles(), 0);
  // Creation gives the terrain the global ambient shader, an empty collision tree and no eyepoint.
  EXPECT_EQ(loose->ShaderMat, Global::ambient_shader);
  EXPECT_EQ(loose->eyepoint, nullptr);
}

// A size of 0 or below allocates no arrays, yet every call must still work: writes are dropped,
// reads give 0, and UpdateNormals and FreeEntity run without touching memory.
TEST_F(TerrainTest, SizeZeroOrNegativeMakesNoArraysAndReadsZero) {
  for (int size : {0, -7, -2000}) {
    SCOPED_TRACE(size);
    Terrain* t = Terrain::CreateTerrain(size);
    EXPECT_EQ(t->height, nullptr);
    EXPECT_EQ(t->normals, nullptr);
    EXPECT_EQ(t->GridEntries(), 0);
    EXPECT_EQ(t->vsize, 30.0f);
    EXPECT_TRUE(InTerrainList(t));
    EXPECT_EQ(t->col_tree->CountTriangles(), 0);
    t->ModifyTerrain(0, 0, 5.0f);
    EXPECT_EQ(t->TerrainHeight(0, 0), 0.0f);
    EXPECT_EQ(t->TerrainY(0.5f, 0.0f, -0.5f), 0.0f);
    t->UpdateNormals();
    t->FreeEntity();
    EXPECT_FALSE(InTerrainList(t));
  }
}

// ---- Loading ----------------------------------------------------------------------

TEST_F(TerrainTest, LoadedImageRowsBecomeGridRowsScaledToOne) {
  const std::string path = "terrain_4x4.png";
  std::vector<std::uint8_t> px(16);
  // Pixel i holds i * 17, so the 16 pixels span 0 to 255 evenly and each loaded height is a
  // multiple of 1/15.
  for (int i = 0; i < 16; ++i) px[i] = static_cast<std::uint8_t>(i * 17);
  WriteGreyPNG(path, 4, 4, px);

  // The image width becomes the size, so a 4-pixel-wide image gives size 4 and a 5 × 5 grid of 25
  // entries.
  Terrain* t = Terrain::LoadTerrain(path);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 4.0f);
  EXPECT_EQ(t->vsize, 30.0f);
  EXPECT_EQ(t->GridEntries(), 25);
  // Image row x becomes grid row x. For example, (1, 2) reads pixel 6, which is 102 / 255 = 0.4.
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z)
      EXPECT_FLOAT_EQ(t->TerrainHeight(x, z), static_cast<float>((x * 4 + z) * 17) / 255.0f)
          << x << "," << z;
  // The normals were computed: interior (1, 1) from its neighbours.
  const float* n = t->normals + (1 * 4 + 1) * 3;
  EXPECT_FLOAT_EQ(n[0], t->TerrainHeight(0, 1) - t->TerrainHeight(2, 1));
  // The y component is 2 · vsize / size, here 2 · 30 / 4 = 15.
  EXPECT_FLOAT_EQ(n[1], 2.0f * 30.0f / 4.0f);
  EXPECT_FLOAT_EQ(n[2], t->TerrainHeight(1, 0) - t->TerrainHeight(1, 2));
  std::remove(path.c_str());
}

// The size comes from the width alone, so the two image rows fill grid rows 0 and 1, and rows 2
// and 3 keep their zero heights.
TEST_F(TerrainTest, ImageWithFewerRowsThanColumnsReadsZeroForTheMissingRows) {
  const std::string path = "terrain_4x2.png";
  WriteGreyPNG(path, 4, 2, std::vector<std::uint8_t>(8, 255));
  Terrain* t = Terrain::LoadTerrain(path);
  EXPECT_EQ(t->size, 4.0f);
  for (int z = 0; z < 4; ++z) {
    EXPECT_EQ(t->TerrainHeight(0, z), 1.0f);
    EXPECT_EQ(t->TerrainHeight(1, z), 1.0f);
    EXPECT_EQ(t->TerrainHeight(2, z), 0.0f);
    EXPECT_EQ(t->TerrainHeight(3, z), 0.0f);
  }
  std::remove(path.c_str());
}

// Both failures fall back to a flat size-128 terrain that is still fully built: it has thresholds,
// is registered and has normals.
TEST_F(TerrainTest, MissingOrTooWideImageGivesTheFlatTerrain) {
  const std::string wide = "terrain_wide.png";
  WriteGreyPNG(wide, Terrain::kMaxMapWidth + 1, 1,
               std::vector<std::uint8_t>(Terrain::kMaxMapWidth + 1, 200));
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {{"no_such_height_map.png", "Error: Can't Find Resource File Path"},
                        {wide, "Error: Height map wider than 8192"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // With no log hook installed, the error text is expected on stdout, so it is captured here and
    // searched for.
    testing::internal::CaptureStdout();
    Terrain* t = Terrain::LoadTerrain(c.file);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, 128.0f);
    EXPECT_EQ(t->vsize, 30.0f);
    EXPECT_EQ(t->GridEntries(), 129 * 129);
    EXPECT_FLOAT_EQ(t->level2dzsize[0], 1.0f / 256.0f);
    EXPECT_TRUE(InTerrainList(t));
    for (int x = 0; x < 128; x += 9)
      for (int z = 0; z < 128; z += 7) EXPECT_EQ(t->TerrainHeight(x, z), 0.0f);
    // The flat fallback's y normal is 2 · 30 / 128 = 0.46875. The entry index uses row stride 128,
    // the size.
    EXPECT_FLOAT_EQ(t->normals[(5 * 128 + 5) * 3 + 1], 2.0f * 30.0f / 128.0f);
  }
  std::remove(wide.c_str());
}

// With a hook installed, each error line goes to the hook instead of stdout. Loading a geosphere
// from the too-wide file yields the same line and the same flat size-128 fallback.
TEST_F(TerrainTest, HeightMapLinesGoThroughTheEngineLog) {
  // It is static so that the capture-free lambda given to SetLogHook can reach it.
  static std::vector<std::string> lines;
  lines.clear();
  const std::string wide = "terrain_wide_log.png";
  WriteGreyPNG(wide, Terrain::kMaxMapWidth + 1, 1,
               std::vector<std::uint8_t>(Terrain::kMaxMapWidth + 1, 9));
  // The previous hook is kept and put back before the assertions, so a failure does not leave this
  // test's hook active for later tests.
  const LogHook before = SetLogHook([](const std::string& line) { lines.push_back(line); });
  testing::internal::CaptureStdout();
  Terrain::LoadTerrain(wide);
  Terrain::LoadTerrain("no_such_height_map.png");
  // A geosphere reads its map the same way: too wide, it is the flat one.
  Geosphere* g = Geosphere::LoadGeosphere(wide);
  const std::string out = testing::internal::GetCapturedStdout();
  SetLogHook(before);
  std::remove(wide.c_str());
  EXPECT_EQ(out, "");
  ASSERT_EQ(lines.size(), 3u);
  // A rfind from position 0 that returns 0 means the line starts with the given text.
  EXPECT_EQ(lines[0].rfind("Error: Height map wider than 8192 pixels '", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Error: Can't Find Resource File Path", 0), 0u) << lines[1];
  // The geosphere's line equals the first terrain line word for word, including the quoted file
  // name.
  EXPECT_EQ(lines[2], lines[0]);
  EXPECT_EQ(g->size, 128.0f);
  EXPECT_EQ(g->GridEntries(), 129 * 129);
}

// ---- Heights ----------------------------------------------------------------------

TEST_F(TerrainTest, SizesPastTheWidestHeightMapMakeNothingAndSayWhy) {
  // Their arrays would take gigabytes to terabytes: refused before any is asked for.
  static std::vector<std::string> lines;
  const LogHook before = SetLogHook([](const std::string& line) { lines.push_back(line); });
  // The two counts taken before the loop are compared afterwards, which shows that a refused size
  // registers nothing and attaches nothing to the root.
  const std::size_t terrains = Terrain::terrain_list.size();
  const std::size_t roots = Global::root_ent->child_list.size();
  // The sizes run from one past the widest height map up to int's maximum. Each must give nullptr
  // and exactly one log line per kind.
  for (const int size : {Terrain::kMaxMapWidth + 1, 65536, 1 << 20, 0x7fffffff}) {
    SCOPED_TRACE(size);
    lines.clear();
    EXPECT_EQ(Terrain::CreateTerrain(size), nullptr);
    EXPECT_EQ(Geosphere::CreateGeosphere(size), nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error: Terrain size " + std::to_string(size) + " is larger than 8192");
    EXPECT_EQ(lines[1], "Error: Geosphere size " + std::to_string(size) + " is larger than 8192");
  }
  SetLogHook(before);
  EXPECT_EQ(Terrain::terrain_list.size(), terrains);
  EXPECT_EQ(Global::root_ent->child_list.size(), roots);
}

// Heights live at x · size + z, a stride of size rather than size + 1. So for size 8, (2, 8) lands
// on 24, which is also (3, 0), while (8, 8) lands on 72, still inside the 81 entries.
TEST_F(TerrainTest, ModifyAndReadHeightsWithTheRowStrideAndOutsideChecks) {
  Terrain* t = Terrain::CreateTerrain(8);
  t->ModifyTerrain(3, 4, 0.75f);
  EXPECT_EQ(t->TerrainHeight(3, 4), 0.75f);
  EXPECT_EQ(t->height[3 * 8 + 4], 0.75f);
  // (x, S) is the entry (x + 1, 0).
  t->ModifyTerrain(2, 8, 0.5f);
  EXPECT_EQ(t->TerrainHeight(3, 0), 0.5f);
  t->ModifyTerrain(8, 8, 0.25f);
  EXPECT_EQ(t->TerrainHeight(8, 8), 0.25f);
  EXPECT_EQ(t->height[8 * 8 + 8], 0.25f);

  // Outside 0..S: nothing stored, 0 read.
  const int outside[][2] = {{-1, 0}, {0, -1}, {9, 0}, {0, 9}, {100000, 100000}, {-100000, 3}};
  // This snapshot proves that none of the outside writes reached the array.
  const std::vector<float> before(t->height, t->height + t->GridEntries());
  for (const auto& p : outside) {
    t->ModifyTerrain(p[0], p[1], 9.0f);
    EXPECT_EQ(t->TerrainHeight(p[0], p[1]), 0.0f);
  }
  EXPECT_EQ(std::vector<float>(t->height, t->height + t->GridEntries()), before);
}

// A world point is taken into the terrain's own space. After moving to (10, 0, 20) and scaling by
// 2, the point (14, 10) becomes ((14 − 10) / 2, (10 − 20) / 2) = (2, −5).
TEST_F(TerrainTest, TerrainXAndZTakeAWorldPointIntoTheTerrainsPublicSpace) {
  Terrain* t = Terrain::CreateTerrain(8);
  EXPECT_FLOAT_EQ(t->TerrainX(3.0f, 2.0f, -5.0f), 3.0f);
  EXPECT_FLOAT_EQ(t->TerrainZ(3.0f, 2.0f, -5.0f), -5.0f);
  t->PositionEntity(10.0f, 0.0f, 20.0f);
  t->ScaleEntity(2.0f, 1.0f, 2.0f);
  EXPECT_FLOAT_EQ(t->TerrainX(14.0f, 0.0f, 10.0f), 2.0f);
  EXPECT_FLOAT_EQ(t->TerrainZ(14.0f, 0.0f, 10.0f), -5.0f);
}

TEST_F(TerrainTest, TerrainYFollowsAPlanarRampEverywhereIncludingOffTheGrid) {
  Terrain* t = Terrain::CreateTerrain(8);
  // h(x, z) = (x + 2z) / 100, a plane.
  for (int x = 0; x <= 8; ++x)
    for (int z = 0; z < 8; ++z) t->ModifyTerrain(x, z, (x + 2.0f * z) / 100.0f);
  // Column z = 8 aliases (x + 1, 0), so the points below keep to cells
  // below z = 7, which never read it.
  const float points[][2] = {{0.25f, 0.5f}, {3.7f, 2.2f}, {5.5f, 6.5f}, {1.0f, 1.0f},
                             {6.9f, 0.1f},  {-3.0f, 2.5f}, {20.0f, 3.0f}};
  // Public z is the negated grid z, and the result is height times vsize. For example, (3.7, 2.2)
  // gives (3.7 + 4.4) / 100 · 30 = 2.43. The points at x −3 and 20 show that the plane is followed
  // off the grid as well.
  for (const auto& p : points) {
    SCOPED_TRACE(p[0]);
    const float gx = p[0], gz = p[1];
    const float want = (gx + 2.0f * gz) / 100.0f * 30.0f;
    // The y argument, 123, has no effect on the answer.
    EXPECT_NEAR(t->TerrainY(gx, 123.0f, -gz), want, 1e-4f);
  }
  // A moved terrain: the answer stays in terrain space.
  t->PositionEntity(100.0f, 50.0f, 0.0f);
  // After the move, world (103, −2) is grid (3, 2). The result, 7 / 100 · 30 = 2.1, does not
  // include the terrain's y offset of 50.
  EXPECT_NEAR(t->TerrainY(103.0f, 0.0f, -2.0f), (3.0f + 4.0f) / 100.0f * 30.0f, 1e-4f);
}

TEST_F(TerrainTest, TerrainYCutsTheCellAlongTheDiagonalParallelToTheRootHypotenuse) {
  Terrain* t = Terrain::CreateTerrain(4);
  // Cell (1, 1) is cut from (1, 2) to (2, 1). Raising its corner (1, 1)
  // tilts only the near triangle (fx + fz <= 1).
  t->ModifyTerrain(1, 1, 1.0f);
  EXPECT_NEAR(t->TerrainY(1.0f, 0.0f, -1.0f), 30.0f, 1e-4f);
  // Here fx = fz = 0.25, so the near triangle gives 1 − 0.5 = 0.5 of the raised corner, which is
  // 15 after scaling by 30.
  EXPECT_NEAR(t->TerrainY(1.25f, 0.0f, -1.25f), 15.0f, 1e-4f);  // near triangle: 1 - fx - fz
  EXPECT_NEAR(t->TerrainY(1.75f, 0.0f, -1.75f), 0.0f, 1e-4f);   // far triangle: flat
  // Raise (2, 2) instead: now the far triangle rises and the near stays flat.
  t->ModifyTerrain(1, 1, 0.0f);
  t->ModifyTerrain(2, 2, 1.0f);
  EXPECT_NEAR(t->TerrainY(1.25f, 0.0f, -1.25f), 0.0f, 1e-4f);
  EXPECT_NEAR(t->TerrainY(1.75f, 0.0f, -1.75f), 15.0f, 1e-4f);
}

// ---- Normals ------------------------------------------------------------------------

TEST_F(TerrainTest, NormalsByCentralDifferencesWithBorderYOnly) {
  // The heights are x² + z, so neighbouring differences vary from cell to cell and a wrong index
  // would show up.
  Terrain* t = Terrain::CreateTerrain(4);
  for (int x = 0; x <= 4; ++x)
    for (int z = 0; z < 4; ++z) t->ModifyTerrain(x, z, static_cast<float>(x * x + z));
  // Mark the border's x and z so we can see they stay.
  for (long long k = 0; k < t->GridEntries(); ++k) {
    // The −9 sentinels show which x and z components UpdateNormals rewrites; only interior entries
    // should lose them.
    t->normals[k * 3] = -9.0f;
    t->normals[k * 3 + 2] = -9.0f;
  }
  t->UpdateNormals();
  // ny is 2 · 30 / 4 = 15 at every entry, border or interior.
  const float ny = 2.0f * 30.0f / 4.0f;
  for (int x = 1; x <= 3; ++x) {
    for (int z = 1; z <= 3; ++z) {
      const float* n = t->normals + (x * 4 + z) * 3;
      // For example, at (2, 1) this is height[5] − height[13] = (1 + 1) − (9 + 1) = −8.
      EXPECT_FLOAT_EQ(n[0], t->height[(x - 1) * 4 + z] - t->height[(x + 1) * 4 + z]);
      EXPECT_FLOAT_EQ(n[1], ny);
      EXPECT_FLOAT_EQ(n[2], t->height[x * 4 + z - 1] - t->height[x * 4 + z + 1]);
    }
  }
  // A border entry keeps its x and z.
  EXPECT_EQ(t->normals[0], -9.0f);
  EXPECT_EQ(t->normals[1], ny);
  EXPECT_EQ(t->normals[2], -9.0f);
}

// On grids this small, the y normal must still be 2 · 30 / size, which is 60 for size 1.
TEST_F(TerrainTest, NormalsOfTinyGridsStayInsideTheirArrays) {
  // Size 1: the border rule names index -1; it is left out (ASan guards).
  for (int size : {1, 2, 3}) {
    Terrain* t = Terrain::CreateTerrain(size);
    t->UpdateNormals();
    EXPECT_FLOAT_EQ(t->normals[1], 2.0f * 30.0f / static_cast<float>(size));
  }
}

// ---- Copying and freeing ---------------------------------------------------------------

TEST_F(TerrainTest, CopyHasItsOwnArraysAndTheSourcesSettings) {
  Pivot* parent = Pivot::CreatePivot();
  Terrain* src = Terrain::CreateTerrain(8);
  src->ModifyTerrain(2, 3, 0.5f);
  src->UpdateNormals();
  src->vsize = 12.0f;
  src->PositionEntity(5.0f, 6.0f, 7.0f);
  src->EntityColor(10.0f, 20.0f, 30.0f, 0);
  Pivot* kid = Pivot::CreatePivot(src);
  (void)kid;

  // Unlike a created terrain, a copy also enters the entity list. It brings along the source's
  // child pivot, its settings, its position and its colour, but gets new height, normal and
  // collision arrays.
  Terrain* copy = static_cast<Terrain*>(src->CopyEntity(parent));
  ASSERT_NE(copy, src);
  EXPECT_TRUE(InTerrainList(copy));
  EXPECT_TRUE(Entity::entity_list.Contains(copy));
  EXPECT_EQ(copy->parent, parent);
  EXPECT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->size, 8.0f);
  EXPECT_EQ(copy->vsize, 12.0f);
  EXPECT_EQ(copy->ShaderMat, src->ShaderMat);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(copy->level2dzsize[i], src->level2dzsize[i]);
  EXPECT_NE(copy->height, src->height);
  EXPECT_NE(copy->normals, src->normals);
  EXPECT_EQ(std::vector<float>(copy->normals, copy->normals + 81 * 3),
            std::vector<float>(src->normals, src->normals + 81 * 3));
  EXPECT_EQ(copy->TerrainHeight(2, 3), 0.5f);
  EXPECT_FLOAT_EQ(copy->EntityX(1), 5.0f);
  // EntityColor takes values from 0 to 255, and the brush stores them divided by 255.
  EXPECT_FLOAT_EQ(copy->brush.green, 20.0f / 255.0f);
  EXPECT_NE(copy->col_tree, src->col_tree);
  EXPECT_EQ(copy->col_tree->CountTriangles(), 0);

  // A write to the copy must leave the source's value at 0.5, which shows the height arrays are
  // not shared.
  copy->ModifyTerrain(2, 3, 0.9f);
  EXPECT_EQ(src->TerrainHeight(2, 3), 0.5f);
}

// ClearWorld(1, 0, 0) frees the copy, which is in the entity list, but keeps the created terrain.
// It detaches the created terrain from the root, and the terrain stays usable afterwards.
TEST_F(TerrainTest, ClearWorldSparesCreatedTerrainsButFreesCopies) {
  Terrain* created = Terrain::CreateTerrain(4);
  Terrain* copy = static_cast<Terrain*>(created->CopyEntity(nullptr));
  (void)copy;
  EXPECT_EQ(Terrain::terrain_list.size(), 2u);
  Global::ClearWorld(1, 0, 0);
  ASSERT_EQ(Terrain::terrain_list.size(), 1u);
  EXPECT_EQ(Terrain::terrain_list.front(), created);
  EXPECT_FALSE(InRootChildren(created));
  // Still usable.
  created->ModifyTerrain(1, 1, 0.5f);
  EXPECT_EQ(created->TerrainHeight(1, 1), 0.5f);
}

TEST_F(TerrainTest, FreeingATerrainFreesItsChildrenAndLeavesTheLists) {
  Pivot* parent = Pivot::CreatePivot();
  Terrain* t = Terrain::CreateTerrain(4, parent);
  Terrain* inner = Terrain::CreateTerrain(4, t);
  (void)inner;
  EXPECT_EQ(Terrain::terrain_list.size(), 2u);
  // Freeing the pivot cascades down to t and then inner, and each one leaves the terrain list.
  parent->FreeEntity();
  EXPECT_TRUE(Terrain::terrain_list.empty());
}

}  // namespace
