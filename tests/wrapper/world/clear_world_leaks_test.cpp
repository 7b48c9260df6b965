// Clearing the world through the wrapper leaves nothing of the engine's
// behind: no placeholder record a model reader made for a texture file that
// did not load, no bone made without a parent. The counts are checked
// directly, and the program then ends without any clean-up of its own, so
// that the leak check at exit (LeakSanitizer in the test build) sees
// whatever the clear left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/core/entity.h"
#include "engine/material/texture.h"
#include "tests/formats/b3d_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/toolkit_canvas.h"
#include "wrapper/commands.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/material/texture.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;

std::int32_t EngineEntities() { return qvGlobalListSize(12, 1); }

// A model of one triangle whose brush names a texture file that is not there.
std::vector<unsigned char> NamingMissingTexture(const std::string& texture) {
  b3dtest::Writer w;
  w.Begin("TEXS").TexRecord(texture).End();
  w.Begin("BRUS").Int(1).BrushRecord("b", {0}).End();
  w.Node("m").MeshChunk(0).Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(0, {{0, 1, 2}}).End();
  return w.Finish();
}

class ClearWorldLeavesNothingTest : public gltest::ToolkitCanvasTest {
 protected:
  void SetUp() override {
    gltest::ToolkitCanvasTest::SetUp();
    InitEngineModule();
    ASSERT_EQ(StartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 2, 60, -1, 1), 0);
    dir_ = testfs::FreshScratchDir("lb_clear_world_leaks_", true);
  }
  void TearDown() override {
    MeshLoader("trw", 0);
    fs::remove_all(dir_);
    gl_seam::PopStateStacks();
    gltest::ToolkitCanvasTest::TearDown();
  }
  fs::path dir_;
};

TEST_F(ClearWorldLeavesNothingTest, PlaceholderTexturesAndParentlessBonesGo) {
  const std::int32_t entities = EngineEntities();

  // Files read by the engine's readers, each naming a texture that does not
  // load: the reader keeps a placeholder record for it.
  MeshLoader("vorn", 0);
  for (int i = 0; i < 3; ++i) {
    const std::string file = (dir_ / ("m" + std::to_string(i) + ".b3d")).string();
    b3dtest::WriteFile(file, NamingMissingTexture("missing" + std::to_string(i) + ".png"));
    const Ref<TMesh> m = i == 1 ? LoadAnimMesh(file) : LoadMesh(file);
    ASSERT_NE(m, nullptr) << i;
  }
  ASSERT_EQ(Texture::tex_list_placeholders.size(), 3u);

  // A bone made without a parent goes with its mesh.
  for (int i = 0; i < 101; ++i) {
    const Ref<TMesh> m = CreateMesh();
    const Ref<TBone> bone = CreateBone(m);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(qvGetParent(bone->entity()), nullptr);
    FreeEntity(m);
    EXPECT_EQ(bone->exists, 0);
  }
  EXPECT_EQ(EngineEntities(), entities + 3);

  // A bone whose own wrapper was freed, of a mesh still there, and one of a
  // mesh that another mesh's bones name too: both are left to the clear.
  const Ref<TMesh> kept = CreateMesh();
  FreeEntity(CreateBone(kept));
  const Ref<TMesh> first = CreateMesh();
  const Ref<TMesh> second = CreateMesh();
  const Ref<TBone> shared = CreateBone(first);
  second->MeshListAdd(second->bones, shared);
  FreeEntity(first);
  EXPECT_EQ(EngineEntities(), entities + 3 + 1 + 1 + 1 + 1);

  ClearWorld(1, 1, 1);
  EXPECT_EQ(EngineEntities(), 0);
  EXPECT_EQ(Entity::entity_list.size(), 0u);
  EXPECT_EQ(Texture::tex_list_placeholders.size(), 0u);
  EXPECT_EQ(Texture::tex_list_loaded.size(), 0u);
  EXPECT_EQ(Texture::LiveCount(), 0);
  EXPECT_EQ(shared->exists, 0);
}

}  // namespace
