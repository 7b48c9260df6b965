// The wrapper's B3D reader with GL: texture records load from beside the
// model (the model's directory is the working directory for the load),
// packed urls name their textures with the url's directory, a texture that
// does not load leaves its brush slots empty, and effect 32 follows the
// texture's alpha flag only for brushes with effect 16.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/formats/b3d_writer.h"
#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wrapper_gl.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/readers/reader_gl_fixture.h"
#include "tests/wrapper/texture_files.h"
#include "toolkit/image_io.h"
#include "toolkit/paths.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"
#include "wrapper/readers/b3d_reader.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/brush.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;
using b3dtest::Writer;

class B3DTextureGLTest : public meshes::ReaderTextureGLTest {
 protected:
  B3DTextureGLTest() : ReaderTextureGLTest("lb_b3dtex_") {}

  // Two textures (the second with flags 2) and three brushes: fx 16 with
  // texture 1, fx 0 with texture 1, and one naming a texture that is missing.
  static std::vector<unsigned char> Model() {
    Writer w;
    w.Begin("TEXS").TexRecord("maps/paint.tga", 1).TexRecord("x\\alpha.tga", 2).TexRecord("missing.tga").End();
    w.Begin("BRUS").Int(1);
    w.BrushRecord("with16", {1}, 1, 1, 1, 1, 0, 1, 16);
    w.BrushRecord("plain", {1}, 1, 1, 1, 1, 0, 1, 0);
    w.BrushRecord("missing", {2}, 1, 1, 1, 1, 0, 1, 0);
    w.BrushRecord("paint", {0}, 1, 1, 1, 1, 0, 1, 0);
    w.End();
    std::vector<b3dtest::Vertex> three(3);
    w.Node("car").MeshChunk().Vrts(0, 0, 0, three);
    for (int b = 0; b < 4; ++b) w.Tris(b, {{0, 1, 2}});
    return w.Finish();
  }

  static Ref<TTexture> Slot0(const Ref<TMesh>& m, int surface) {
    Ref<TBrush> b = m->GetSurface(surface)->GetSurfaceBrush();
    return b != nullptr ? std::dynamic_pointer_cast<TTexture>(b->tex[0]) : nullptr;
  }
  static int Fx(const Ref<TMesh>& m, int surface) { return *m->GetSurface(surface)->GetSurfaceBrush()->fx; }
};

TEST_F(B3DTextureGLTest, BareTextureNamesLoadFromBesideTheModel) {
  Tga(dir_ / "models" / "paint.tga");
  Tga(dir_ / "models" / "alpha.tga");
  b3dtest::WriteFile((dir_ / "models" / "car.b3d").string(), Model());
  const std::string before = toolkit::CurrentDir();
  Ref<TMesh> m = LoadAnimMesh("models/car.b3d", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(toolkit::CurrentDir(), before);
  ASSERT_EQ(m->CountSurfaces(), 4);
  Ref<TTexture> paint = Slot0(m, 4);
  ASSERT_NE(paint, nullptr);
  EXPECT_NE(*paint->texture, 0u);
  EXPECT_EQ(*paint->width, 2);
  // The alpha flag adds effect 32 only to the brush that has 16.
  ASSERT_NE(Slot0(m, 1), nullptr);
  EXPECT_EQ(Fx(m, 1), 48);
  EXPECT_EQ(Fx(m, 2), 0);
  // A texture that does not load leaves its slot empty.
  EXPECT_EQ(Slot0(m, 3), nullptr);
}

TEST_F(B3DTextureGLTest, PackedUrlsNameTexturesWithTheirDirectory) {
  // Only the packed name finds this file: the bare name is not beside it.
  fs::create_directories(dir_ / "incbin::models" / "incbin::models");
  Tga(dir_ / "incbin::models" / "incbin::models" / "paint.tga");
  const std::vector<unsigned char> bytes = Model();
  toolkit::StreamPtr s = toolkit::CreateRamStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  Ref<TMesh> m = TB3D::LoadAnimB3DFromStream(*s, "incbin::models/car.b3d", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TB3D::dir, "incbin::models");
  Ref<TTexture> paint = Slot0(m, 4);
  ASSERT_NE(paint, nullptr);
  EXPECT_NE(*paint->texture, 0u);
  // With a plain url the same record is looked for under its bare name.
  fs::create_directories(dir_ / "plain");
  s = toolkit::CreateRamStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  Ref<TMesh> plain = TB3D::LoadAnimB3DFromStream(*s, "plain/car.b3d", nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Slot0(plain, 4), nullptr);
}

}  // namespace
