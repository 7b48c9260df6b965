// An MD2 model drawn: the mesh (whose surface count reads -1) shows frame 0
// until it is animated, then the positions its animation surface holds; and
// it is culled by where its frames reach, its own bounds holding nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "tests/formats/md2_writer.h"
#include "tests/render/render_fixture.h"

namespace {

const std::string kModels = "/usr/share/assimp/models/MD2/";

class MD2DrawTest : public rendertest::RenderTest {
 protected:
  // Writes the file and reads it as LoadAnimMesh does.
  static Mesh* Load(const md2test::Md2File& file) {
    const std::string path = ::testing::TempDir() + "md2_draw_" + std::to_string(getpid()) + ".md2";
    std::ofstream(path, std::ios::binary) << file.Bytes();
    Mesh* m = Mesh::LoadAnimMesh(path);
    std::remove(path.c_str());
    return m;
  }
};

// A square two units wide in the file's x-y plane: frame 0 around x = 0,
// frame 1 around x = reach + 1.
md2test::Md2File TwoFrameSquare(float reach = 2.0f) {
  md2test::Md2File f;
  f.st = {0, 0, 64, 0, 64, 32, 0, 32};
  f.tris = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
  for (float x : {-1.0f, reach}) {
    md2test::Md2File::Frame fr;
    fr.move[0] = x;
    fr.move[1] = -1.0f;
    fr.verts = {{0, 0, 0, 5}, {2, 0, 0, 5}, {2, 2, 0, 5}, {0, 2, 0, 5}};
    f.frames.push_back(fr);
  }
  return f;
}

TEST_F(MD2DrawTest, FrameZeroThenTheAnimatedFrame) {
  cam->CameraClsColor(0, 0, 64);
  Mesh* m = Load(TwoFrameSquare());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), -1);
  m->PositionEntity(0.0f, 0.0f, 5.0f);
  m->EntityColor(255, 160, 0, 0);
  m->EntityFX(1 | 16);  // full-bright, both sides

  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 255, 160, 0, 3);
  const auto frame1 = Project(3.0f, 0.0f, 5.0f);
  EXPECT_PIXEL_NEAR(PixelAt(frame1), 0, 0, 64, 3);

  m->SetAnimTime(1.0f, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Centre(), 0, 0, 64, 3);
  EXPECT_PIXEL_NEAR(PixelAt(frame1), 255, 160, 0, 3);

  // Half-way: the square around x = 1.5.
  m->SetAnimTime(0.5f, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(PixelAt(Project(1.5f, 0.0f, 5.0f)), 255, 160, 0, 3);
  EXPECT_PIXEL_NEAR(PixelAt(Project(-0.8f, 0.0f, 5.0f)), 0, 0, 64, 3);
}

// Frame 1 stands 40 units right of frame 0. The model stands 40 units left
// of the view's middle, so that frame 0 and its origin lie outside the
// view: the poses that reach into the view are drawn. A copy behind the
// camera is never listed, whatever its pose. The model's own bounds still
// hold nothing.
TEST_F(MD2DrawTest, CulledByWhereItsFramesReach) {
  cam->CameraClsColor(0, 0, 64);
  Mesh* m = Load(TwoFrameSquare(39.0f));
  ASSERT_NE(m, nullptr);
  EXPECT_LT(m->MeshWidth(), -1.9e9f);
  m->PositionEntity(-40.0f, 0.0f, 20.0f);
  m->EntityColor(255, 160, 0, 0);
  m->EntityFX(1 | 16);
  Mesh* behind = static_cast<Mesh*>(m->CopyEntity(nullptr));
  behind->PositionEntity(0.0f, 0.0f, -60.0f);

  const struct {
    float time;
    bool in_view;
  } poses[] = {{0.0f, false}, {0.75f, true}, {1.0f, true}, {0.9f, true}};
  for (const auto& p : poses) {
    SCOPED_TRACE(p.time);
    m->SetAnimTime(p.time, 0);
    behind->SetAnimTime(p.time, 0);
    RenderFrame();
    const std::vector<Mesh*> listed = RenderListMeshes();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), behind), 0);
    if (p.in_view) {
      EXPECT_EQ(Camera::CountRenderedTriangles(), 2);
      EXPECT_PIXEL_NEAR(PixelAt(Project(-40.0f + 40.0f * p.time, 0.0f, 20.0f)), 255, 160, 0, 3);
    }
  }
}

// The real models read whole: a model and copies behind the camera draw no
// triangle, while a model in view draws its triangles at every frame of its
// animation.
TEST_F(MD2DrawTest, RealModelsBehindTheCameraDrawNothingAndInViewEveryFrame) {
  cam->CameraClsColor(0, 0, 64);
  for (const char* name : {"sydney.md2", "faerie.md2"}) {
    SCOPED_TRACE(name);
    // Stood on its feet (the file's z up) on a pivot in front of the camera.
    Pivot* stand = Pivot::CreatePivot();
    Mesh* m = Mesh::LoadAnimMesh(kModels + name, stand);
    Mesh* away = Mesh::LoadAnimMesh(kModels + name);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(away, nullptr);
    ASSERT_EQ(m->surf_list.size(), 1u);
    const int triangles = m->surf_list.front()->no_tris;
    const int frames = m->anim_seqs_last[0] + 1;
    ASSERT_GT(frames, 100);
    // Every frame's box centred on the pivot, 2 sizes in front of the camera.
    const md2test::Reach reach = md2test::ReachOf(m->surf_list.front()->vert_coords);
    const float d = 2.0f * reach.Size();
    stand->PositionEntity(0.0f, 0.0f, d);
    stand->RotateEntity(90.0f, 0.0f, 0.0f);
    m->PositionEntity(-reach.Centre(0), -reach.Centre(1), -reach.Centre(2));
    m->EntityColor(255, 160, 0, 0);
    m->EntityFX(1 | 16);
    // Behind the camera: a model read on its own, and copies of it.
    std::vector<Mesh*> behind{away};
    for (int i = 0; i < 8; ++i) behind.push_back(static_cast<Mesh*>(away->CopyEntity(nullptr)));
    for (std::size_t i = 0; i < behind.size(); ++i)
      behind[i]->PositionEntity(reach.Size() * (static_cast<float>(i) - 4.0f), 0.0f, -d);
    m->HideEntity();
    RenderFrame();
    EXPECT_EQ(Camera::CountRenderedTriangles(), 0);
    EXPECT_EQ(gltest::CountPixelsAwayFrom(0, 0, 64, 8), 0);

    m->ShowEntity();
    for (int f = 0; f < frames; ++f) {
      m->SetAnimTime(static_cast<float>(f), 0);
      RenderFrame();
      ASSERT_EQ(Camera::CountRenderedTriangles(), triangles) << "frame " << f;
      ASSERT_GT(gltest::CountPixelsAwayFrom(0, 0, 64, 8), 100) << "frame " << f;
    }
    stand->FreeEntity();
    for (Mesh* b : behind) b->FreeEntity();
  }
}

}  // namespace
