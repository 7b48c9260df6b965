// The wrapper's 3DS readers with GL: map file names load from beside the
// model (its directory is the working directory for the load), the loaded
// texture takes the map's layer and parameters in T3DS and keeps the brush
// white, T3DS2 paints a surface with its material's texture, and the
// texture records the map chunks start are freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wrapper_gl.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/readers/3ds_writer.h"
#include "tests/wrapper/readers/reader_gl_fixture.h"
#include "tests/wrapper/texture_files.h"
#include "toolkit/paths.h"
#include "wrapper/material/pixmap_loader.h"
#include "wrapper/material/texture.h"
#include "wrapper/readers/3ds_anim_reader.h"
#include "wrapper/readers/3ds_reader.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/brush.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
using namespace tdstest;
namespace fs = std::filesystem;

class TDSTextureGLTest : public meshes::ReaderTextureGLTest {
 protected:
  TDSTextureGLTest() : ReaderTextureGLTest("lb_tdstex_") {}
  void SetUp() override {
    ReaderTextureGLTest::SetUp();
    if (HasFatalFailure()) return;
    Tga(dir_ / "models" / "paint.tga");
  }
  void TearDown() override {
    MeshLoader("3ds", 0);
    ReaderTextureGLTest::TearDown();
  }
  static Ref<TMesh> Child(const Ref<TEntity>& e, int n) { return std::dynamic_pointer_cast<TMesh>(e->GetChild(n)); }
  static Ref<TTexture> Slot(const Ref<TBrush>& b, int layer) {
    return b != nullptr ? std::dynamic_pointer_cast<TTexture>(b->tex[static_cast<std::size_t>(layer)]) : nullptr;
  }
};

// Material Red: a diffuse colour and a second-layer map of maps/paint.tga
// with a u scale; material Gone: a map whose file is missing.
std::string Model() {
  return File3DS(Material("Red", DiffuseB(250, 10, 10) + Map(0xA33A, "maps/paint.tga", Chunk(0xA356, F32(2.0f)))) +
                 Material("Gone", DiffuseB(1, 2, 3) + Map(0xA200, "maps/gone.tga")) +
                 Object("Box", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("Red", {0, 1}) + FaceMat("Gone", {2}))));
}

TEST_F(TDSTextureGLTest, MapFilesLoadFromBesideTheModel) {
  WriteAll((dir_ / "models" / "car.3ds").string(), Model());
  const std::string before = toolkit::CurrentDir();
  const std::size_t textures = TTexture::Family().size();
  Ref<TMesh> root = LoadAnimMesh("models/car.3ds", nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(toolkit::CurrentDir(), before);
  ASSERT_EQ(root->CountChildren(), 3);
  Ref<TBrush> red = Child(root, 2)->GetSurface(1)->GetSurfaceBrush();
  Ref<TTexture> paint = Slot(red, 1);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(*paint->width, 2);
  EXPECT_FLOAT_EQ(*paint->u_scale, 2.0f);
  EXPECT_EQ(Slot(red, 0), nullptr);
  // A textured brush keeps white; the missing texture lets the colour apply.
  EXPECT_FLOAT_EQ(*red->red, 1.0f);
  Ref<TBrush> gone = Child(root, 3)->GetSurface(1)->GetSurfaceBrush();
  EXPECT_EQ(Slot(gone, 0), nullptr);
  EXPECT_NEAR(*gone->blue * 255.0f, 3.0f, 1e-3f);
  // The loaded texture is the only texture wrapper left: both records the
  // map chunks started were freed.
  EXPECT_EQ(TTexture::Family().size(), textures + 1);
}

TEST_F(TDSTextureGLTest, KeyframerReaderPaintsSurfacesWithTheMaterialsTexture) {
  WriteAll((dir_ / "models" / "car.3ds").string(), Model());
  MeshLoader("3ds2", 0);
  Ref<TMesh> root = LoadAnimMesh("models/car.3ds", nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->CountChildren(), 1);
  // The last face-material list (Gone) has no texture: its colour paints
  // over the first list's look, and the texture of Red stays in layer 1.
  Ref<TBrush> b = Child(root, 1)->GetSurface(1)->GetSurfaceBrush();
  Ref<TTexture> paint = Slot(b, 1);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(*paint->width, 2);
  EXPECT_FLOAT_EQ(*paint->u_scale, 1.0f);  // map parameters reach no texture here
  EXPECT_NEAR(*b->green * 255.0f, 2.0f, 1e-3f);
  // Red alone: white under the texture.
  const std::string red_only = File3DS(Material("Red", DiffuseB(250, 10, 10) + Map(0xA200, "maps/paint.tga")) +
                                       Object("Box", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("Red", {0}))));
  WriteAll((dir_ / "models" / "red.3ds").string(), red_only);
  root = LoadAnimMesh("models/red.3ds", nullptr);
  ASSERT_NE(root, nullptr);
  b = Child(root, 1)->GetSurface(1)->GetSurfaceBrush();
  ASSERT_NE(Slot(b, 0), nullptr);
  EXPECT_FLOAT_EQ(*b->green, 1.0f);
  EXPECT_EQ(toolkit::CurrentDir(), dir_.string());
}

}  // namespace
