// Loading a model and freeing it again leaves nothing behind, through every
// load path (the flat functions, and the wrapper's loader list with its own
// readers or the engine's): after the first cycle, which may fill the
// texture cache, the engine's listed and live brushes, its texture handles,
// cache and placeholder records, its entities and the wrapper's brush and
// texture mirrors stay where they are (the textures through the engine's
// readers). Reading animation sequences into a
// mesh (LoadAnimSeq) keeps none of the textures the read files name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/material/texture.h"
#include "tests/formats/b3d_writer.h"
#include "tests/wrapper/readers/3ds_writer.h"
#include "tests/wrapper/readers/reader_gl_fixture.h"
#include "wrapper/commands.h"
#include "wrapper/material/texture.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;

const std::string kDoors = "/usr/share/games/minetest/games/minetest_game/mods/doors/";
const char* const kImage = "doors_door_wood.png";

// What a cycle must not add to: brushes and entities, and with `textures`
// the texture handles, cache and placeholder records.
std::vector<long long> Counts(bool textures) {
  std::vector<long long> out = {static_cast<long long>(Brush::brush_list.size()), Brush::LiveCount(),
                                static_cast<long long>(Entity::entity_list.size()),
                                static_cast<long long>(TBrush::brush_list().Snapshot().size())};
  if (textures) {
    for (const long long n : {Texture::tex_list.size(), Texture::tex_list_loaded.size(),
                              Texture::tex_list_placeholders.size(), TTexture::tex_list().Snapshot().size(),
                              TTexture::tex_list_loaded().Snapshot().size()})
      out.push_back(n);
  }
  return out;
}

// A skinned model whose brushes name a texture that loads and one that does not.
std::vector<unsigned char> SkinnedWithTextures() {
  b3dtest::Writer w;
  w.Begin("TEXS").TexRecord(kImage).TexRecord("missing.png").End();
  w.Begin("BRUS").Int(2).BrushRecord("wood", {0, 1}).BrushRecord("plain", {1, -1}, 1, 0, 0).End();
  w.Node("body").MeshChunk(0);
  std::vector<b3dtest::Vertex> v(6);
  for (int i = 0; i < 6; ++i) {
    v[static_cast<std::size_t>(i)].x = static_cast<float>(i % 3);
    v[static_cast<std::size_t>(i)].y = static_cast<float>(i / 3);
    v[static_cast<std::size_t>(i)].tex = {0.5f, 0.25f};
  }
  w.Vrts(0, 1, 2, v);
  w.Tris(0, {{0, 1, 2}});
  w.Tris(1, {{3, 4, 5}});
  w.End();  // MESH
  w.Anim(4);
  w.Node("hip").BoneChunk({{0, 1.0f}, {3, 1.0f}});
  b3dtest::Key k0, k4;
  k4.frame = 4;
  k4.px = 2;
  w.Keys(1, {k0, k4});
  w.End().End();
  return w.Finish();
}

// Two objects with materials: one mapped with an image that loads, one with
// an image that does not.
std::string BoxesWithMaterials() {
  using namespace tdstest;
  const std::vector<std::array<float, 3>> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<std::array<int, 3>> faces = {{0, 1, 2}, {0, 2, 3}};
  return File3DS(Material("Wood", DiffuseB(200, 100, 50) + Map(0xA200, kImage)) +
                 Material("Gone", DiffuseB(10, 20, 30) + Map(0xA200, "missing.png")) +
                 Object("a", Vertices(corners) + Faces(faces, FaceMat("Wood", {0, 1}))) +
                 Object("b", Vertices(corners) + Faces(faces, FaceMat("Gone", {0}) + FaceMat("Wood", {1}))));
}

// The models and the image in the scratch directory, the working directory.
class LoadFreeCycleTest : public meshes::ReaderTextureGLTest {
 protected:
  LoadFreeCycleTest() : ReaderTextureGLTest("load_free_cycles_test_") {}

  void SetUp() override {
    ReaderTextureGLTest::SetUp();
    if (HasFatalFailure()) return;
    fs::copy_file(kDoors + "models/door_b.b3d", dir_ / "door_b.b3d");
    fs::copy_file(kDoors + "textures/" + kImage, dir_ / kImage);
    b3dtest::WriteFile((dir_ / "skinned.b3d").string(), SkinnedWithTextures());
    const std::string boxes = BoxesWithMaterials();
    b3dtest::WriteFile((dir_ / "boxes.3ds").string(), std::vector<unsigned char>(boxes.begin(), boxes.end()));
  }
  void TearDown() override {
    MeshLoader("trw", 0);
    ReaderTextureGLTest::TearDown();
  }
};

struct LoadPath {
  const char* name;
  std::function<bool(const std::string& file)> cycle;  // loads, frees; false when nothing loaded
  bool textures = true;  // the texture counts are checked too
};

bool WrapperCycle(const char* mode, bool anim, const std::string& file) {
  MeshLoader(mode, 0);
  const Ref<TMesh> m = anim ? LoadAnimMesh(file, nullptr) : LoadMesh(file, nullptr);
  if (m == nullptr) return false;
  m->FreeEntity();
  return true;
}

const std::vector<LoadPath>& Paths() {
  static const std::vector<LoadPath> paths = {
      {"qvLoadMesh",
       [](const std::string& f) {
         Mesh* m = qvLoadMesh(f.c_str(), nullptr);
         if (m != nullptr) qvFreeEntity(m);
         return m != nullptr;
       }},
      {"qvLoadAnimMesh",
       [](const std::string& f) {
         Mesh* m = qvLoadAnimMesh(f.c_str(), nullptr);
         if (m != nullptr) qvFreeEntity(m);
         return m != nullptr;
       }},
      // The wrapper's readers take a texture handle per record and load.
      {"LoadMesh, wrapper readers", [](const std::string& f) { return WrapperCycle("trw", false, f); }, false},
      {"LoadAnimMesh, wrapper readers", [](const std::string& f) { return WrapperCycle("trw", true, f); }, false},
      {"LoadMesh, engine readers", [](const std::string& f) { return WrapperCycle("vorn", false, f); }},
      {"LoadAnimMesh, engine readers", [](const std::string& f) { return WrapperCycle("vorn", true, f); }},
  };
  return paths;
}

TEST_F(LoadFreeCycleTest, EveryLoadPathFreedAgainLeavesNoBrushOrTextureBehind) {
  meshes::LogCapture quiet;
  for (const char* file : {"door_b.b3d", "skinned.b3d", "boxes.3ds"}) {
    for (const LoadPath& path : Paths()) {
      SCOPED_TRACE(std::string(file) + " through " + path.name);
      ASSERT_TRUE(path.cycle(file));
      const std::vector<long long> after_first = Counts(path.textures);
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(path.cycle(file));
      EXPECT_EQ(Counts(path.textures), after_first);
    }
  }
}

TEST_F(LoadFreeCycleTest, LoadAnimSeqKeepsNoTextureOfTheFilesItReads) {
  meshes::LogCapture quiet;
  MeshLoader("trw", 0);
  const Ref<TMesh> m = LoadAnimMesh("skinned.b3d", nullptr);
  ASSERT_NE(m, nullptr);
  // The mesh's own textures are in place before the reads.
  const std::vector<long long> before = Counts(true);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(LoadAnimSeq(m, "skinned.b3d"), i);
  EXPECT_EQ(Counts(true), before);
  // Each read appended its four frames to the timeline.
  EXPECT_EQ(m->anim_seqs_last[0], 4 * 6);
  // A file that holds no animation changes nothing, textures included.
  EXPECT_EQ(LoadAnimSeq(m, "boxes.3ds"), 0);
  EXPECT_EQ(Counts(true), before);
  // Clearing the world leaves no texture of the engine's behind.
  TGlobal::ClearWorld(1, 1, 1);
  EXPECT_EQ(Texture::tex_list_placeholders.size(), 0u);
  EXPECT_EQ(Texture::tex_list.size(), 0u);
}

}  // namespace
