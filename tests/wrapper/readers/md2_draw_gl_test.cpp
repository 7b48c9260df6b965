// The wrapper's MD2 reader with GL: a model read with LoadAnimMesh counts
// no surface and its sizes answer about -2e9, yet it is culled by where its
// frames reach: models behind the camera draw no triangle, and a model in
// view draws its triangles at every frame of its animation.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/formats/md2_writer.h"
#include "tests/support/gl_harness.h"
#include "tests/support/wrapper_gl.h"
#include "tests/wrapper/mesh_world.h"
#include "wrapper/commands.h"
#include "wrapper/readers/mesh_loader.h"

namespace {

using namespace quarvel;

const std::string kModels = "/usr/share/assimp/models/MD2/";

class MD2DrawGLTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    gltest::StartWrapperTextures();  // with the reader's axis matrix and normal table
    meshes::ResetWorld();
    camera_ = CreateCamera();
    CameraClsColor(camera_, 0, 0, 64);
  }
  void TearDown() override {
    gltest::GLTest::TearDown();
    camera_.reset();
    meshes::ResetWorld();
  }


  Ref<TCamera> camera_;
};

TEST_F(MD2DrawGLTest, ModelsBehindTheCameraDrawNothingAndAModelInViewEveryFrame) {
  for (const char* name : {"sydney.md2", "faerie.md2"}) {
    SCOPED_TRACE(name);
    Ref<TMesh> m = LoadAnimMesh(kModels + name);
    Ref<TMesh> away = LoadAnimMesh(kModels + name);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(CountSurfaces(m), -1);
    EXPECT_LT(MeshWidth(m), -1.9e9f);
    EXPECT_LT(MeshHeight(m), -1.9e9f);
    EXPECT_LT(MeshDepth(m), -1.9e9f);
    const Mesh* engine = static_cast<const Mesh*>(m->entity());
    ASSERT_EQ(engine->surf_list.size(), 1u);
    const int triangles = engine->surf_list.front()->no_tris;
    const int frames = engine->anim_seqs_last[0] + 1;
    ASSERT_GT(frames, 100);
    // Every frame's box centred 2 sizes in front of the camera.
    const md2test::Reach reach = md2test::ReachOf(engine->surf_list.front()->vert_coords);
    const float d = 2.0f * reach.Size();
    PositionEntity(m, -reach.Centre(0), -reach.Centre(1), d - reach.Centre(2));
    EntityColor(m, 255, 160, 0);
    EntityFX(m, 1 | 16);
    // Behind the camera: a model read on its own, and copies of it.
    std::vector<Ref<TEntity>> behind{away};
    for (int i = 0; i < 8; ++i) behind.push_back(CopyEntity(away));
    for (std::size_t i = 0; i < behind.size(); ++i)
      PositionEntity(behind[i], reach.Size() * (static_cast<float>(i) - 4.0f), 0.0f, -d);
    HideEntity(m);
    RenderWorld();
    glFinish();
    EXPECT_EQ(CountRenderedTriangles(), 0);
    EXPECT_EQ(gltest::CountPixelsAwayFrom(0, 0, 64, 8), 0);

    ShowEntity(m);
    for (int f = 0; f < frames; ++f) {
      SetAnimTime(m, static_cast<float>(f));
      RenderWorld();
      glFinish();
      ASSERT_EQ(CountRenderedTriangles(), triangles) << "frame " << f;
      ASSERT_GT(gltest::CountPixelsAwayFrom(0, 0, 64, 8), 100) << "frame " << f;
    }
    FreeEntity(m);
    for (const Ref<TEntity>& b : behind) FreeEntity(b);
  }
}

}  // namespace
