// The wrapper's 3DS readers T3DS and T3DS2: the 3DS files of the test-model
// package read with the same faces as the engine's reader, the format's
// edge cases on written fixtures (materials, moved faces, object matrices,
// packed urls, keyframer nodes and tracks), damaged files, the loader list,
// and truncations and byte flips under the sanitizers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/formats/loader_3ds.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/readers/3ds_writer.h"
#include "tests/wrapper/readers/reader_fixture.h"
#include "toolkit/paths.h"
#include "wrapper/readers/3ds_anim_reader.h"
#include "wrapper/readers/3ds_reader.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
using namespace tdstest;
namespace fs = std::filesystem;

// Folder of the test-model package's 3DS files that kRealFiles are read from.
const std::string kModels = "/usr/share/assimp/models/3DS/";
// testFormatDetection has no extension, but it is loaded the same way as the others.
const std::vector<std::string> kRealFiles = {
    "CameraRollAnim.3ds", "CameraRollAnimWithChildObject.3ds", "RotatingCube.3DS", "TargetCameraAnim.3ds",
    "cube_with_diffuse_texture.3DS", "cube_with_specular_texture.3DS", "cubes_with_alpha.3DS", "fels.3ds",
    "test1.3ds", "testFormatDetection"};

// What the faces of a model hold, summed over every corner: how many faces,
// their positions in the file's axes and their texture coordinates.
struct Faces3 {
  // Triangles counted over all surfaces; the two sums below add one term per corner.
  int tris = 0;
  // Weighted sums: x + 2y + 3z per corner, so swapped axes change the total, and u + 3v for the
  // texture coordinates.
  double pos = 0, tex = 0;
};

// For each triangle t, corner k is asked for as index t*3 + k; a corner at (1, 2, 3) adds 1 + 4 +
// 9 = 14 to pos. v is filled but not summed.
void Add(Faces3& out, int tris, const std::function<void(int, int&, double&, double&, double&, double&, double&)>& corner) {
  for (int t = 0; t < tris; ++t) {
    for (int k = 0; k < 3; ++k) {
      int v = 0;
      double x, y, z, u, w;
      corner(t * 3 + k, v, x, y, z, u, w);
      out.pos += x + 2 * y + 3 * z;
      out.tex += u + 3 * w;
    }
  }
  out.tris += tris;
}

// The engine's reader: positions keep the file's axes, corners its order.
Faces3 EngineFaces(Mesh* m) {
  Faces3 f;
  for (Surface* s : m->surf_list) {
    Add(f, s->no_tris, [&](int c, int& v, double& x, double& y, double& z, double& u, double& w) {
      // Corner index c maps to triangle c / 3 and corner c % 3, so c = 7 is corner 1 of triangle
      // 2.
      v = s->TriangleVertex(c / 3, c % 3);
      x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v), u = s->VertexU(v, 0), w = s->VertexV(v, 0);
    });
  }
  return f;
}

// A wrapper model: z mirrored back; the corners are reversed, which a sum
// over the three corners does not see.
Faces3 WrapperFaces(const Ref<TMesh>& root) {
  Faces3 f;
  // Children count from 1, and a child that is not a mesh is skipped.
  for (int i = 1; i <= root->CountChildren(); ++i) {
    auto m = std::dynamic_pointer_cast<TMesh>(root->GetChild(i));
    if (m == nullptr) continue;
    // The surface mirror is refreshed first so that the snapshot holds wrappers for every surface.
    m->CopyList(m->surf_list);
    for (const Ref<TSurface>& s : m->surf_list.Snapshot()) {
      Add(f, s->CountTriangles(), [&](int c, int& v, double& x, double& y, double& z, double& u, double& w) {
        v = s->TriangleVertex(c / 3, c % 3);
        // Negating z brings the wrapper's positions back into the file's axes so they match
        // EngineFaces.
        x = s->VertexX(v), y = s->VertexY(v), z = -s->VertexZ(v), u = s->VertexU(v, 0), w = s->VertexV(v, 0);
      });
    }
  }
  return f;
}

// The base fixture gets a name prefix; TearDown resets the loader flags.
class TDSReaderTest : public meshes::ReaderTest {
 protected:
  TDSReaderTest() : ReaderTest("tds_reader_test_") {}
  // Sets the 3ds and notrans loader flags back, so one test's reader or trans choice never reaches
  // the next.
  void TearDown() override {
    MeshLoader("3ds", 0);
    MeshLoader("notrans", 0);
    ReaderTest::TearDown();
  }
  // Copies the bytes into a memory stream, so fixtures are read without touching the disk.
  static toolkit::StreamPtr Ram(const std::string& bytes) {
    return toolkit::CreateRamStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  // The url is used for texture names and trace lines only; no file is opened.
  static Ref<TMesh> Read1(const std::string& bytes, const std::string& url = "m.3ds") {
    toolkit::StreamPtr s = Ram(bytes);
    return T3DS().Load3DSFromStream(*s, url, nullptr);
  }
  static Ref<TMesh> Read2(const std::string& bytes, const std::string& url = "m.3ds") {
    toolkit::StreamPtr s = Ram(bytes);
    return T3DS2().LoadAnim3DSFromStream(*s, url, nullptr);
  }
  // Null when child n is not a mesh.
  static Ref<TMesh> Child(const Ref<TEntity>& e, int n) { return std::dynamic_pointer_cast<TMesh>(e->GetChild(n)); }
  static std::size_t Textures() { return TTexture::Family().size(); }
};

// ---- Real files ------------------------------------------------------------------------------

TEST_F(TDSReaderTest, RealFilesGiveEveryFaceOnceAsTheEngineReaderDoes) {
  for (const std::string& file : kRealFiles) {
    SCOPED_TRACE(file);
    // The engine's own reader gives the reference counts; its mesh is freed before the wrappers
    // read the same file.
    Mesh* engine = Loader3DS::Load3DS(kModels + file);
    ASSERT_NE(engine, nullptr);
    const Faces3 want = EngineFaces(engine);
    const int engine_surfaces = engine->CountSurfaces();
    engine->FreeEntity();
    // Checked only after the free, so a failure leaks nothing; it also rules out two empty sums
    // matching.
    ASSERT_GT(want.tris, 0);

    Ref<TMesh> one = T3DS::Load3DS(kModels + file, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetString(one->name), "ROOT");
    // One child per engine surface: base meshes and material meshes alike.
    EXPECT_EQ(one->CountChildren(), engine_surfaces);
    const Faces3 got1 = WrapperFaces(one);
    EXPECT_EQ(got1.tris, want.tris);
    // The tolerance is relative with a floor: a sum of 1000 allows 1.001, a sum of 0 allows 0.001.
    EXPECT_NEAR(got1.pos, want.pos, 1e-3 * (1 + std::fabs(want.pos)));
    EXPECT_NEAR(got1.tex, want.tex, 1e-3 * (1 + std::fabs(want.tex)));

    T3DS2 reader;
    // T3DS2 is kept in a named reader and fed a file stream, so its Objlist can be checked
    // afterwards.
    toolkit::StreamPtr stream = toolkit::ReadFile(kModels + file);
    ASSERT_NE(stream, nullptr);
    Ref<TMesh> two = reader.LoadAnim3DSFromStream(*stream, kModels + file, nullptr);
    ASSERT_NE(two, nullptr);
    const Faces3 got2 = WrapperFaces(two);
    EXPECT_EQ(got2.tris, want.tris);
    EXPECT_NEAR(got2.pos, want.pos, 1e-3 * (1 + std::fabs(want.pos)));
    EXPECT_NEAR(got2.tex, want.tex, 1e-3 * (1 + std::fabs(want.tex)));
    // Every object mesh has one surface, and its texture arrays cover its vertices.
    for (const Ref<TMesh>& m : reader.Objlist) {
      ASSERT_LE(m->CountSurfaces(), 1);
      if (m->CountSurfaces() == 0) continue;
      Surface* s = m->GetSurface(1)->surface();
      // Each texture array holds at least two floats per vertex, and array 3 holds exactly three.
      EXPECT_GE(qvSurfaceArrayLength(s, 5), 2 * s->no_verts);
      EXPECT_GE(qvSurfaceArrayLength(s, 6), 2 * s->no_verts);
      EXPECT_EQ(qvSurfaceArrayLength(s, 3), 3 * s->no_verts);
    }
    // A load may change the current directory along the way, but it must restore it.
    EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
    one->FreeEntity();
    two->FreeEntity();
  }
}

// ---- T3DS fixtures --------------------------------------------------------------------------------

TEST_F(TDSReaderTest, BoxOfRedBecomesOneMaterialMesh) {
  // Only T3DS's fixtures count entities, so a base mesh that gets freed shows up as a missing
  // entity.
  const std::int32_t before = Entities();
  // Blue is never used, and Range(0, 12) moves all 12 faces into Red.
  Ref<TMesh> root = Read1(File3DS(Material("Red", DiffuseB(255, 0, 0)) + Material("Blue") +
                                  Object("Box", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("Red", Range(0, 12))))));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetString(root->name), "ROOT");
  EXPECT_EQ(root->GetString(root->class_name), "Mesh");
  ASSERT_EQ(root->CountChildren(), 1);
  Ref<TMesh> box = Child(root, 1);
  EXPECT_EQ(box->GetString(box->name), "Box");
  EXPECT_EQ(box->GetString(box->class_name), "Mesh");
  ASSERT_EQ(box->CountSurfaces(), 1);
  // 36 = 12 faces × 3 corners: a material mesh copies each corner rather than sharing the 8 cube
  // vertices.
  EXPECT_EQ(box->GetSurface(1)->CountVertices(), 36);
  EXPECT_EQ(box->GetSurface(1)->CountTriangles(), 12);
  Ref<TBrush> brush = box->GetSurface(1)->GetSurfaceBrush();
  EXPECT_EQ(brush->GetString(brush->name), "Red");
  EXPECT_EQ(*box->cull_radius, 0.0f);
  // The base mesh was freed: the root and the material mesh are all that is left.
  EXPECT_EQ(Entities(), before + 2);
  EXPECT_TRUE(TEntity::entity_list().Contains(box.get()));
}

// File vertex (1, 2, 3) reads as (1, 2, -3), and face (0, 1, 2) is stored as (2, 1, 0).
TEST_F(TDSReaderTest, PositionsMirrorZAndFacesReverse) {
  Ref<TMesh> root = Read1(File3DS(Object("tri", Vertices({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) + Faces({{0, 1, 2}}))));
  ASSERT_NE(root, nullptr);
  Ref<TSurface> s = Child(root, 1)->GetSurface(1);
  EXPECT_FLOAT_EQ(s->VertexX(0), 1.0f);
  EXPECT_FLOAT_EQ(s->VertexY(0), 2.0f);
  EXPECT_FLOAT_EQ(s->VertexZ(0), -3.0f);
  EXPECT_EQ(s->TriangleVertex(0, 0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 2), 0);
  // Base meshes keep the zero normals AddVertex gives them.
  EXPECT_FLOAT_EQ(s->VertexNX(0) + s->VertexNY(0) + s->VertexNZ(0), 0.0f);
}

// base_left lists the file face numbers the base keeps in order, and material_tris the triangle
// count of the material mesh.
TEST_F(TDSReaderTest, MovedFacesLeaveTheirObjectsBaseMesh) {
  struct Case {
    const char* what;
    std::vector<int> moved;
    std::vector<int> base_left;  // the former face numbers the base keeps, in order
    int material_tris;
  };
  const Case cases[] = {
      {"faces 3 and 7", {3, 7}, {0, 1, 2, 4, 5, 6, 8, 9, 10, 11}, 2},
      {"ten of twelve", Range(0, 10), {10, 11}, 10},
      {"a face listed twice leaves once", {5, 5, 6}, {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<TMesh> root = Read1(File3DS(Material("A") + Object("cube", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", c.moved)))));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->CountChildren(), 2);
    Ref<TSurface> base = Child(root, 1)->GetSurface(1);
    // The base keeps all 8 shared vertices even after faces are moved out of it.
    EXPECT_EQ(base->CountVertices(), 8);
    ASSERT_EQ(base->CountTriangles(), static_cast<int>(c.base_left.size()));
    for (std::size_t t = 0; t < c.base_left.size(); ++t) {
      const auto& f = kCubeFaces[static_cast<std::size_t>(c.base_left[t])];
      // Corner order is reversed, so the base's corner 0 is the file face's corner 2.
      EXPECT_EQ(base->TriangleVertex(static_cast<int>(t), 0), f[2]);
      EXPECT_EQ(base->TriangleVertex(static_cast<int>(t), 2), f[0]);
    }
    // With {5, 5, 6} the material mesh takes 3 triangles, face 5 twice, while the base loses face
    // 5 only once and keeps 10.
    Ref<TSurface> material = Child(root, 2)->GetSurface(1);
    EXPECT_EQ(material->CountTriangles(), c.material_tris);
    // Three copied vertices per moved triangle.
    EXPECT_EQ(material->CountVertices(), 3 * c.material_tris);
    root->FreeEntity();
  }
  // Two objects: the second base loses only its own listed faces.
  Ref<TMesh> root = Read1(File3DS(Material("A") + Object("one", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0, 1}))) +
                                  Object("two", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {2})))));
  ASSERT_NE(root, nullptr);
  // Children come in file order: base one, material one, base two, material two; the bases keep 12
  // − 2 = 10 and 12 − 1 = 11 triangles.
  ASSERT_EQ(root->CountChildren(), 4);
  EXPECT_EQ(Child(root, 1)->CountTriangles(), 10);
  EXPECT_EQ(Child(root, 3)->GetString(Child(root, 3)->name), "two");
  EXPECT_EQ(Child(root, 3)->CountTriangles(), 11);
  EXPECT_EQ(Child(root, 4)->GetString(Child(root, 4)->name), "two");
}

TEST_F(TDSReaderTest, UnknownMaterialsAndLongListsLoseNoFace) {
  // A list naming no material of this file is passed by; faces stay in the base.
  Ref<TMesh> root = Read1(File3DS(Material("A") + Object("cube", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("Z", {1, 2})))));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->CountChildren(), 1);
  EXPECT_EQ(Child(root, 1)->CountTriangles(), 12);
  // 30,000 faces in one list: more copies than 16-bit corners reach go on in
  // a second surface of the material mesh.
  std::vector<std::array<float, 3>> verts(3);
  // 30,000 faces × 3 copied corners make 90,000 vertices, more than the 65,536 one surface may
  // hold.
  std::vector<std::array<int, 3>> faces(30000, {0, 1, 2});
  root = Read1(File3DS(Material("A") + Object("big", Vertices(verts) + Faces(faces, FaceMat("A", Range(0, 30000))))));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->CountChildren(), 1);
  Ref<TMesh> m = Child(root, 1);
  EXPECT_EQ(m->CountSurfaces(), 2);
  EXPECT_EQ(m->CountTriangles(), 30000);
  // Neither surface goes past the 16-bit corner range.
  for (int i = 1; i <= m->CountSurfaces(); ++i) EXPECT_LE(m->GetSurface(i)->CountVertices(), 65536);
}

TEST_F(TDSReaderTest, TransMovesMaterialMeshesBackThroughTheObjectMatrix) {
  const std::string file = File3DS(Material("A") + Object("o", Vertices(kCorners) + Translation(10, 0, 0) +
                                                                   Faces(kCubeFaces, FaceMat("A", {0}))));
  // The same bytes are read with trans off and then on; only the material mesh's vertices may
  // change.
  for (const bool trans : {false, true}) {
    SCOPED_TRACE(trans);
    // With trans on, the material copy is moved back by the object's (10, 0, 0): x goes from 1 to
    // 1 − 10 = −9.
    MeshLoader(trans ? "trans" : "notrans", 0);
    Ref<TMesh> root = Read1(file);
    ASSERT_NE(root, nullptr);
    Ref<TSurface> material = Child(root, 2)->GetSurface(1);
    // Face 0 is (0, 1, 2): its first copy is corner 2, (1, 1, 0).
    EXPECT_FLOAT_EQ(material->VertexX(0), trans ? -9.0f : 1.0f);
    EXPECT_FLOAT_EQ(material->VertexY(0), 1.0f);
    EXPECT_FLOAT_EQ(material->VertexZ(0), 0.0f);
    // The base mesh is never moved.
    EXPECT_FLOAT_EQ(Child(root, 1)->GetSurface(1)->VertexX(1), 1.0f);
    root->FreeEntity();
  }
}

// The texture name takes the directory of the url, not the map's own folder: plain paths keep only
// the file name, a zip url keeps its path, and an incbin url gets the file name appended after a
// slash.
TEST_F(TDSReaderTest, TextureNamesOfPackedUrlsAndTheTraceLines) {
  const std::string file =
      File3DS(Material("Red", DiffuseF(1.0f, 0.5f, 0.0f) + Map(0xA200, "maps/paint.bmp", Chunk(0xA356, F32(2.0f)))) +
              Object("Box", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("Red", {0}))));
  struct Case {
    const char* url;
    const char* texname;
  };
  for (const Case& c : {Case{"zip::pack.zip//models/car.3ds", "zip::pack.zip//models/paint.bmp"},
                        Case{"incbin::car.3ds", "incbin::car.3ds/paint.bmp"}, Case{"models/car.3ds", "paint.bmp"}}) {
    SCOPED_TRACE(c.url);
    meshes::LogCapture log;
    // Debug tracing is on only around this read, so every captured line comes from it.
    MeshLoader("debug", 0);
    Ref<TMesh> root = Read1(file, c.url);
    MeshLoader("nodebug", 0);
    ASSERT_NE(root, nullptr);
    const std::vector<std::string>& lines = log.lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has(" M3D_3DS_MAPFILENAME: Filename = maps/paint.bmp Texname = " + std::string(c.texname)));
    EXPECT_TRUE(has(" Dir: " + std::string(c.url) + " Size: " + std::to_string(file.size())));
    EXPECT_TRUE(has(" M3D_3DS_OBJECTBLOCK: Box"));
    // The diffuse floats 1.0, 0.5 and 0.0 are printed as 255, 127 and 0, because 0.5 × 255 = 127.5
    // goes down to 127.
    EXPECT_TRUE(has("  M3D_3DS_RGB3F: 255 127 0"));
    EXPECT_TRUE(has(" M3D_3DS_FACEMATLIST: BrushName = Red"));
    // The trace ends with an empty line.
    EXPECT_EQ(lines.back(), "");
    // The texture did not load: the brush takes the diffuse colour.
    Ref<TBrush> b = Child(root, 2)->GetSurface(1)->GetSurfaceBrush();
    // Green is stored as 127/255 rather than 0.5, as the trace line showed.
    EXPECT_FLOAT_EQ(*b->red * 255.0f, 255.0f);
    EXPECT_NEAR(*b->green * 255.0f, 127.0f, 1e-3f);
    EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
    root->FreeEntity();
  }
}

TEST_F(TDSReaderTest, DiffuseColourCarriesAndMaterialsOfAnotherFileAreNotSeen) {
  // A material without a map stays white; the colour read is carried on to
  // the next material's map.
  const std::string file = File3DS(Material("A", DiffuseB(10, 20, 30)) + Material("B", Map(0xA200, "missing.png")) +
                                   Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0}) + FaceMat("B", {1}))));
  Ref<TMesh> root = Read1(file);
  ASSERT_NE(root, nullptr);
  // Three children: the base, then A's material mesh, then B's.
  ASSERT_EQ(root->CountChildren(), 3);
  Ref<TBrush> a = Child(root, 2)->GetSurface(1)->GetSurfaceBrush();
  Ref<TBrush> b = Child(root, 3)->GetSurface(1)->GetSurfaceBrush();
  // A's own diffuse colour does not reach A's brush, which stays white.
  EXPECT_FLOAT_EQ(*a->red, 1.0f);
  // B has no colour chunk, yet carries the 10, 20, 30 read while parsing A.
  EXPECT_NEAR(*b->red * 255.0f, 10.0f, 1e-3f);
  EXPECT_NEAR(*b->blue * 255.0f, 30.0f, 1e-3f);
  // A second file with a material A: its faces get its own brush.
  Ref<TMesh> second = Read1(File3DS(Material("A", DiffuseB(1, 2, 3) + Map(0xA200, "missing.png")) +
                                    Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0})))));
  ASSERT_NE(second, nullptr);
  // The second file's A gets its own brush with green 2/255, so no brush is reused from the first
  // file's A.
  EXPECT_NEAR(*Child(second, 2)->GetSurface(1)->GetSurfaceBrush()->green * 255.0f, 2.0f, 1e-3f);
}

TEST_F(TDSReaderTest, TextureRecordsThatNothingUsesAreFreed) {
  const std::size_t textures = Textures();
  // A map without a file name, one whose file is missing, and map parameters after both.
  Ref<TMesh> root = Read1(File3DS(Material("A", Map(0xA200, "", Chunk(0xA354, F32(3.0f)))) +
                                  Material("B", Map(0xA33A, "missing.png", Chunk(0xA35C, F32(45.0f)))) +
                                  Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0})))));
  ASSERT_NE(root, nullptr);
  // The nameless map and the missing file both start texture records, and neither is left in the
  // texture family.
  EXPECT_EQ(Textures(), textures);
}

// ---- T3DS2 fixtures -----------------------------------------------------------------------------

TEST_F(TDSReaderTest, KeyframerReaderObjectsAndDummies) {
  const std::string file =
      File3DS(Material("Shiny", DiffuseB(0, 128, 255) + ShininessI(50)) + Material("Dull", DiffuseB(9, 9, 9)) +
                  Object("Body", Vertices({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) + Faces({{0, 1, 2}}, FaceMat("Shiny", {0}))) +
                  Object("Wheel", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("Dull", {0}))),
              KeyFramer(MeshInfo(HierInfo("$$$DUMMY") + Chunk(0xB011, Str("Hinge"))) +
                        MeshInfo(HierInfo("Body") + Chunk(0xB011, Str("Other")))));
  T3DS2 reader;
  toolkit::StreamPtr s = Ram(file);
  Ref<TMesh> root = reader.LoadAnim3DSFromStream(*s, "m.3ds", nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetString(root->name), "ROOT");
  // Body, Wheel and the dummy Hinge; the dummy's second name is ignored, and so is Body's.
  ASSERT_EQ(root->CountChildren(), 3);
  EXPECT_EQ(Child(root, 1)->GetString(Child(root, 1)->name), "Body");
  EXPECT_EQ(Child(root, 2)->GetString(Child(root, 2)->name), "Wheel");
  Ref<TMesh> hinge = Child(root, 3);
  EXPECT_EQ(hinge->GetString(hinge->name), "Hinge");
  EXPECT_EQ(hinge->CountSurfaces(), 0);
  // GetObject counts from 0 over objects only: index 1 is Wheel, while index 2 and −1 fall
  // outside.
  EXPECT_EQ(reader.GetObject(1), Child(root, 2));
  EXPECT_EQ(reader.GetObject(2), nullptr);
  EXPECT_EQ(reader.GetObject(-1), nullptr);
  // A file vertex (1, 2, 3) reads back as (1, 2, -3); vertex colours start at 0.
  Ref<TSurface> body = Child(root, 1)->GetSurface(1);
  EXPECT_FLOAT_EQ(body->VertexX(0), 1.0f);
  EXPECT_FLOAT_EQ(body->VertexZ(0), -3.0f);
  EXPECT_FLOAT_EQ(body->VertexRed(0), 0.0f);
  EXPECT_EQ(body->TriangleVertex(0, 0), 2);
  // Materials paint the whole surface: colour, and shininess as a fraction / 255.
  Ref<TBrush> shiny = body->GetSurfaceBrush();
  EXPECT_NEAR(*shiny->green * 255.0f, 128.0f, 1e-3f);
  // ShininessI(50) becomes 50 / 100 / 255, and Dull, with no shininess chunk, gets 1/255.
  EXPECT_FLOAT_EQ(*shiny->shine, 0.5f / 255.0f);
  Ref<TBrush> dull = Child(root, 2)->GetSurface(1)->GetSurfaceBrush();
  EXPECT_FLOAT_EQ(*dull->shine, 1.0f / 255.0f);
  // Wheel keeps all 12 faces in one mesh even though face 0 is listed for Dull.
  EXPECT_EQ(Child(root, 2)->CountTriangles(), 12);
  EXPECT_EQ(*Child(root, 1)->cull_radius, 0.0f);
}

TEST_F(TDSReaderTest, KeyframerObjectMatricesAndRepeatedVertexLists) {
  const std::string file = File3DS(Object("o", Vertices({{0, 0, 0}, {1, 0, 0}}) + Vertices({{0, 1, 0}}) + MapList({{0.5f, 0.25f}}) +
                                               Translation(0, 5, 0) + Faces({{0, 1, 2}})));
  for (const bool trans : {false, true}) {
    SCOPED_TRACE(trans);
    MeshLoader(trans ? "trans" : "notrans", 0);
    Ref<TMesh> root = Read2(file);
    ASSERT_NE(root, nullptr);
    Ref<TSurface> s = Child(root, 1)->GetSurface(1);
    // Both lists: three vertices, and texture pairs for all of them.
    ASSERT_EQ(s->CountVertices(), 3);
    EXPECT_GE(qvSurfaceArrayLength(s->surface(), 5), 6);
    EXPECT_GE(qvSurfaceArrayLength(s->surface(), 6), 6);
    // Two vertex chunks add up to 3 vertices; vertex 2 at y = 1 is moved back by the matrix's 5 to
    // −4 when trans is on.
    EXPECT_FLOAT_EQ(s->VertexY(2), trans ? -4.0f : 1.0f);
    EXPECT_FLOAT_EQ(s->VertexU(0), 0.5f);
    // V is stored negated, so the file's 0.25 reads back as −0.25.
    EXPECT_FLOAT_EQ(s->VertexV(0, 1), -0.25f);
    // The one map pair covers vertex 0 only; vertices past it keep 0.
    EXPECT_FLOAT_EQ(s->VertexU(2), 0.0f);
    root->FreeEntity();
  }
}

// Each case lists the entries expected to hold a key, and the entry whose pos must equal the last
// key's value, or −1 when pos should stay empty.
TEST_F(TDSReaderTest, TracksKeepKeysByFrame) {
  struct Case {
    const char* what;
    unsigned track;
    std::vector<Key> keys;
    std::vector<int> entries;  // entries holding a key
    int last_pos_entry;        // entry whose pos holds the last value, or -1
  };
  const Case cases[] = {
      {"frames 0, 10, 20", 0xB020, {{0, 0, {1, 2, 3}}, {10, 0, {4, 5, 6}}, {20, 0, {7, 8, 9}}}, {0, 2}, 2},
      {"spline floats skipped", 0xB020, {{0, 1 | 8, {1, 2, 3}}, {1, 16, {4, 5, 6}}}, {0, 1}, 1},
      {"negative frames passed by", 0xB020, {{-3, 0, {1, 2, 3}}, {1, 0, {4, 5, 6}}}, {1}, 1},
      {"rotation values dropped", 0xB021, {{0, 0, {90, 0, 1, 0}}}, {0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chunk = Track(c.track, c.keys);
    T3DS2 reader;
    // substr(6) drops the track chunk's 2-byte id and 4-byte length, so the parser starts at the
    // track data.
    toolkit::StreamPtr s = Ram(chunk.substr(6));
    reader.Attach(*s);
    // No node, the whole input as the size, an empty key array to fill, and the track id that
    // picks which field is filled.
    const AnimKeys keys = reader.ParseAnimKeys(nullptr, reader.InputSize(), {}, static_cast<int>(c.track));
    // The array length always equals the number of keys written, even where some entries stay
    // null.
    ASSERT_EQ(keys.size(), c.keys.size());
    for (std::size_t e = 0; e < keys.size(); ++e) {
      const bool held = std::find(c.entries.begin(), c.entries.end(), static_cast<int>(e)) != c.entries.end();
      EXPECT_EQ(keys[e] != nullptr, held) << e;
    }
    if (c.last_pos_entry >= 0) {
      const std::vector<float> want(c.keys.back().value.begin(), c.keys.back().value.end());
      EXPECT_EQ(keys[static_cast<std::size_t>(c.last_pos_entry)]->pos, want);
    } else {
      EXPECT_TRUE(keys[0]->pos.empty());
    }
  }
  // A scale track fills size on the same keys; the array keeps the longer count.
  T3DS2 reader;
  const std::string both = Track(0xB020, {{0, 0, {1, 2, 3}}}).substr(6);
  toolkit::StreamPtr s = Ram(Track(0xB022, {{0, 0, {2, 2, 2}}, {1, 0, {3, 3, 3}}}).substr(6));
  reader.Attach(*s);
  AnimKeys keys = reader.ParseAnimKeys(nullptr, reader.InputSize(), {}, 0xB022);
  ASSERT_EQ(keys.size(), 2u);
  // Scale values go into size; the second key fills entry 1.
  EXPECT_EQ(keys[1]->size, (std::vector<float>{3, 3, 3}));
  // The key record itself.
  TAnimKey k;
  // An empty key holds the rotation {1, 0, 0, 0}, and Create puts its third argument into size.
  EXPECT_EQ(k.Empty().rot, (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(k.Create({1, 2, 3}, {}, {4}).size, (std::vector<float>{4}));
  EXPECT_TRUE(k.Interpolate(nullptr, 0.5f)->pos.empty());
}

// The whole trace is compared line by line, so any change in the reader's debug output shows up
// here.
TEST_F(TDSReaderTest, KeyframerTraceLines) {
  meshes::LogCapture log;
  MeshLoader("debug", 0);
  Ref<TMesh> root = Read2(File3DS(Material("M", DiffuseB(1, 2, 3) + Map(0xA200, "dir/tex.png")) + Chunk(0x0100, F32(1.0f)),
                                  KeyFramer(MeshInfo(HierInfo("$$$DUMMY", 7) + Chunk(0xB013, F32(1) + F32(2) + F32(3))))),
                          "zip::a.zip//m/x.3ds");
  MeshLoader("nodebug", 0);
  ASSERT_NE(root, nullptr);
  // The missing texture gives one stream line, yet the MAT TEX line still names the texture
  // relative to the url's folder.
  const std::vector<std::string> want = {
      " Filename: zip::a.zip//m/x.3ds", " CHUNK_M3DVERSION: 3", " CHUNK_3DEDITOR", "  CHUNK_MATBLOCK",
      "   CHUNK_MATNAME: M", " CHUNK_RGB3B: 1,2,3", "   CHUNK_DIFFUSE: 1 2 3", "   CHUNK_TEXTUREMAP1",
      "    CHUNK_MAPFILENAME: dir/tex.png", " Invalid texture stream: tex.png",
      " MAT TEX name=zip::a.zip//m/tex.png matname=M texname=dir/tex.png", "  CHUNK_MASTERSCALE: 1.00000000",
      " CHUNK_KEYFRAMER", "  CHUNK_MESHINFO", "   CHUNK_HIERINFO: $$$DUMMY, parent=7",
      "   CHUNK_PIVOT: 1.00000000,2.00000000,3.00000000", ""};
  EXPECT_EQ(log.lines(), want);
}

// Both readers put the model's root under the given parent, and the parent's x position reaches
// the root and its children.
TEST_F(TDSReaderTest, UnderAParentTheModelTakesItsPlace) {
  Ref<TEntity> parent = TMesh::CreateMesh(nullptr);
  parent->PositionEntity(5, 0, 0);
  const std::string file = File3DS(Material("A") + Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0}))));
  for (const int reader : {1, 2}) {
    SCOPED_TRACE(reader);
    toolkit::StreamPtr s = Ram(file);
    Ref<TMesh> root = reader == 1 ? T3DS().Load3DSFromStream(*s, "m.3ds", parent)
                                  : T3DS2().LoadAnim3DSFromStream(*s, "m.3ds", parent);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), parent);
    // grid[12] holds the 5 from the parent's position, in the root's matrix and in its child's.
    EXPECT_FLOAT_EQ(root->mat->grid[12], 5.0f);
    EXPECT_FLOAT_EQ(Child(root, 1)->mat->grid[12], 5.0f);
    // EntityX with 1 reads the global x, which equals the parent's 5.
    EXPECT_FLOAT_EQ(Child(root, 1)->EntityX(1), 5.0f);
    root->FreeEntity();
  }
}

// Many objects, every other one with all its faces moved (its base mesh is
// freed again; the last one's at the end of the load): the mirrors of the model's child list and of the entity list
// stay in step through the frees, and a copy of them with the shortcut gives
// just what a full copy gives.
TEST_F(TDSReaderTest, ManyObjectsLeaveTheMirrorsAsFullCopiesMakeThem) {
  // 25 objects: the even ones move all faces, so their base is freed, and the odd ones keep a
  // base; T3DS gives 12 + 25 = 37 children, T3DS2 gives 25.
  std::string objects;
  std::vector<std::string> expected;  // T3DS's children of the model, by name
  std::vector<std::string> objects2;  // T3DS2's: one mesh per object
  for (int o = 0; o < 25; ++o) {
    const std::string name = "o" + std::to_string(o);
    const bool whole = o % 2 == 0;
    objects += Object(name, Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", whole ? Range(0, 12) : Range(0, 4))));
    if (!whole) expected.push_back(name);  // the base keeps faces
    expected.push_back(name);              // the material mesh
    objects2.push_back(name);
  }
  const std::string file = File3DS(Material("A") + objects);
  const auto names = [](const MirrorOf<TEntity>& m) {
    std::vector<std::string> out;
    for (const Ref<TEntity>& e : m) out.push_back(e->GetString(e->name));
    return out;
  };
  const auto listed = [](const MirrorOf<TEntity>& m) {
    std::vector<const TEntity*> out;
    for (const Ref<TEntity>& e : m) out.push_back(e.get());
    return out;
  };
  for (const int reader : {1, 2}) {
    SCOPED_TRACE(reader);
    Ref<TMesh> root = reader == 1 ? Read1(file) : Read2(file);
    ASSERT_NE(root, nullptr);
    MirrorOf<TEntity>& children = root->child_list;
    MirrorOf<TEntity>& all = TEntity::entity_list();
    // The mirrors must agree with the engine lists straight after the load, before any copy.
    EXPECT_TRUE(children.InStep());
    EXPECT_TRUE(all.InStep());
    EXPECT_EQ(names(children), reader == 1 ? expected : objects2);
    EXPECT_EQ(static_cast<int>(children.size()), qvEntityListSize(root->entity(), 2));
    for (MirrorOf<TEntity>* m : {&children, &all}) {
      // A copy with the shortcut on, then one with it off, must give the same elements in the same
      // order with the same cursor.
      m->CopyAll();
      const std::vector<const TEntity*> with = listed(*m);
      const std::int32_t cursor = m->cursor;
      SetMirrorShortcut(false);
      m->CopyAll();
      SetMirrorShortcut(true);
      EXPECT_EQ(with, listed(*m));
      EXPECT_EQ(cursor, m->cursor);
    }
    root->FreeEntity();
  }
}

// ---- Failures ------------------------------------------------------------------------------------

TEST_F(TDSReaderTest, DamagedFilesGiveNullOneLineAndLeaveNothing) {
  // A map without a file name: the texture record it starts is freed too.
  const std::string material = Material("A", DiffuseB(1, 2, 3) + Map(0xA200, ""));
  const struct {
    const char* what;
    std::string file;
    // Shows which reader refuses the file; a reader that accepts it returns a model.
    bool first, second;  // which readers refuse it
  } cases[] = {
      {"chunk length under 6", File3DS(material + U16(0x4000) + U32(2) + std::string(10, 'x')), true, true},
      {"chunk length 0", File3DS(material + U16(0x1234) + U32(0) + std::string(10, 'x')), true, true},
      {"chunk past its parent", File3DS(Chunk(0x4000, Str("o") + U16(0x4100) + U32(400) + Vertices(kCorners))), true, true},
      {"header cut short at the end", File3DS(material + Object("o", Vertices(kCorners)) + "abc"), true, true},
      {"vertex count past the end", File3DS(Object("o", Chunk(0x4110, U16(9) + std::string(12 * 8, '\0')))), true, true},
      {"face count past the end", File3DS(Object("o", Vertices(kCorners) + Chunk(0x4120, U16(3) + std::string(16, '\0')))), true, true},
      {"corner at the vertex count", File3DS(Object("o", Vertices(kCorners) + Faces({{0, 1, 8}}))), true, true},
      {"face before any vertex", File3DS(Object("o", Faces({{0, 1, 2}}))), true, true},
      {"material face at the face count", File3DS(material + Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {12})))), true, false},
      {"material list cut short", File3DS(material + Object("o", Vertices(kCorners) + Faces(kCubeFaces, Chunk(0x4130, Str("A") + U16(4) + U16(1))))), true, true},
      {"map list over the vertex count", File3DS(Object("o", Vertices({{0, 0, 0}}) + MapList({{0, 0}, {1, 1}}))), true, true},
      {"matrix cut short", File3DS(Object("o", Vertices(kCorners) + Chunk(0x4160, F32(1)))), true, true},
      {"track keys past the end", File3DS(material, KeyFramer(MeshInfo(Chunk(0xB020, U16(0) + std::string(8, '\0') + U32(50))))), false, true},
      {"MAIN a byte short", [] { std::string f = File3DS(Object("o", Vertices(kCorners))); f[2] = static_cast<char>(f[2] - 1); return f; }(), true, true},
      {"not a 3DS file", "BB3D and more", true, true},
  };
  // Every case runs through both readers, with the counts taken before each read.
  for (const auto& c : cases) {
    for (const int reader : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + " reader " + std::to_string(reader));
      const std::int32_t entities = Entities();
      const std::size_t brushes = Brushes(), textures = Textures();
      meshes::LogCapture log;
      const Ref<TMesh> m = reader == 1 ? Read1(c.file, "dir/m.3ds") : Read2(c.file, "dir/m.3ds");
      const bool refused = reader == 1 ? c.first : c.second;
      // T3DS refuses a material face equal to the face count, which T3DS2 accepts; only T3DS2
      // reads tracks, so only it refuses keys past the end.
      EXPECT_EQ(m == nullptr, refused);
      if (refused) {
        // A refused file logs exactly one line and leaves no entity, brush or texture behind.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], " Invalid 3DS file: dir/m.3ds");
        EXPECT_EQ(Entities(), entities);
        EXPECT_EQ(Brushes(), brushes);
        EXPECT_EQ(Textures(), textures);
      } else if (m != nullptr) {
        m->FreeEntity();
      }
      EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
    }
  }
  // The test-model package's empty file.
  const std::string empty = "/usr/share/assimp/models/invalid/empty.3ds";
  {
    meshes::LogCapture log;
    // An empty file gives the file line, while a missing one below gives the stream line.
    EXPECT_EQ(T3DS::Load3DS(empty, nullptr), nullptr);
    EXPECT_EQ(T3DS2::LoadAnim3DS(empty, nullptr), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{" Invalid 3DS file: " + empty, " Invalid 3DS file: " + empty}));
  }
  meshes::LogCapture log;
  EXPECT_EQ(T3DS::Load3DS((dir_ / "none.3ds").string(), nullptr), nullptr);
  EXPECT_EQ(T3DS2::LoadAnim3DS((dir_ / "none.3ds").string(), nullptr), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{" Invalid 3DS stream: " + (dir_ / "none.3ds").string(),
                                                    " Invalid 3DS stream: " + (dir_ / "none.3ds").string()}));
}

// Cuts and random byte flips of three sources must each give either nothing, leaving nothing
// behind, or a model whose every corner is below its surface's vertex count.
TEST_F(TDSReaderTest, TruncationsAndByteFlipsGiveAModelOrNothing) {
  const std::string fixture =
      File3DS(Material("A", DiffuseF(1, 0.5f, 0) + ShininessI(20) + Map(0xA200, "no_such.png", Chunk(0xA356, F32(2.0f)))) +
                  Object("cube", Vertices(kCorners) + MapList({{0, 0}, {1, 1}}) + Translation(1, 2, 3) +
                                     Faces(kCubeFaces, FaceMat("A", {1, 3, 5}))),
              KeyFramer(MeshInfo(HierInfo("$$$DUMMY") + Chunk(0xB011, Str("d")) +
                                 Track(0xB020, {{0, 3, {1, 2, 3}}, {5, 0, {4, 5, 6}}}) + Track(0xB021, {{0, 0, {1, 0, 0, 1}}}))));
  // A fixed seed, so every run flips the same bytes.
  std::mt19937 rng(4242);
  // Captures the log for the whole run, so the many invalid-file lines are kept out of the output.
  meshes::LogCapture quiet;
  // trans is on, so the matrix path that moves vertices back runs too.
  MeshLoader("trans", 0);
  auto check = [&](const std::string& bytes) {
    for (const int reader : {1, 2}) {
      const std::int32_t entities = Entities();
      const std::size_t brushes = Brushes();
      const Ref<TMesh> m = reader == 1 ? Read1(bytes) : Read2(bytes);
      // A refused read leaves the entity and brush counts as they were.
      if (m == nullptr) {
        EXPECT_EQ(Entities(), entities);
        EXPECT_EQ(Brushes(), brushes);
      } else {
        for (int i = 1; i <= m->CountChildren(); ++i) {
          Ref<TMesh> c = Child(m, i);
          for (int n = 1; n <= c->CountSurfaces(); ++n) {
            Ref<TSurface> s = c->GetSurface(n);
            for (int t = 0; t < s->CountTriangles(); ++t)
              for (int k = 0; k < 3; ++k) ASSERT_LT(s->TriangleVertex(t, k), s->CountVertices());
          }
        }
        m->FreeEntity();
      }
      // ASSERT inside the lambda only leaves the lambda; the HasFatalFailure checks below end the
      // test.
      ASSERT_EQ(toolkit::CurrentDir(), start_dir_);
    }
  };
  for (const std::string& source : {fixture, ReadAll(kModels + "test1.3ds"), ReadAll(kModels + "CameraRollAnim.3ds")}) {
    ASSERT_GT(source.size(), 6u);
    // About 150 cuts per source: a 3000-byte file gives a step of 3000 / 150 + 1 = 21.
    const std::size_t step = source.size() / 150 + 1;
    for (std::size_t cut = 0; cut < source.size(); cut += step) {
      std::string cut_file = source.substr(0, cut);
      // MAIN keeps the cut length, so the cut reaches the chunks inside.
      if (cut_file.size() >= 6) {
        const std::uint32_t len = static_cast<std::uint32_t>(cut_file.size());
        // The 4 length bytes after MAIN's 2-byte id are written from the host's uint32.
        std::memcpy(cut_file.data() + 2, &len, 4);
      }
      check(cut_file);
      if (HasFatalFailure()) return;
    }
    for (int i = 0; i < 300; ++i) {
      std::string damaged = source;
      // Positions run from 6 to size − 1, so the MAIN header is never flipped.
      for (int k = 0; k < 3; ++k) damaged[6 + rng() % (damaged.size() - 6)] = static_cast<char>(rng() & 0xff);
      check(damaged);
      if (HasFatalFailure()) return;
    }
  }
}

// ---- The loader list -------------------------------------------------------------------------------

TEST_F(TDSReaderTest, TheLoaderListReadsThreeDSThroughTheChosenReader) {
  const std::string file = File3DS(Material("A") + Object("Body", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0, 1}))),
                                   KeyFramer(MeshInfo(HierInfo("$$$DUMMY") + Chunk(0xB011, Str("Hinge")))));
  const std::string path = (dir_ / "model.3ds").string();
  WriteAll(path, file);
  // T3DS: base and material meshes.
  Ref<TMesh> one = LoadAnimMesh(path, nullptr);
  ASSERT_NE(one, nullptr);
  // Two children: the base with 10 faces and the material mesh with faces 0 and 1.
  EXPECT_EQ(one->CountChildren(), 2);
  // T3DS2: the object and the dummy.
  MeshLoader("3ds2", 0);
  // T3DS2 gives the object Body and the dummy Hinge.
  Ref<TMesh> two = LoadAnimMesh(path, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(two->CountChildren(), 2);
  EXPECT_EQ(Child(two, 2)->GetString(Child(two, 2)->name), "Hinge");
  // LoadMesh collapses either into one static mesh with every face.
  for (const char* which : {"3ds", "3ds2"}) {
    MeshLoader(which, 0);
    Ref<TMesh> flat = LoadMesh(path, nullptr);
    ASSERT_NE(flat, nullptr) << which;
    EXPECT_EQ(flat->CountChildren(), 0);
    // Either reader's model collapses to 12 triangles: 10 + 2 from T3DS, or one mesh with all 12
    // from T3DS2.
    EXPECT_EQ(flat->CountTriangles(), 12);
    EXPECT_EQ(flat->GetString(flat->name), "ROOT");
  }
  // Extensions compare exactly: ".3DS" has no wrapper reader.
  const std::string upper = (dir_ / "MODEL.3DS").string();
  WriteAll(upper, file);
  meshes::LogCapture log;
  // MODEL.3DS matches no reader, so only the list's line is logged.
  EXPECT_EQ(LoadAnimMesh(upper, nullptr), nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{" LoadAnimMesh failed: " + upper});
  // A damaged file through the list: Null, the reader's line, then the list's.
  std::string bad = file;
  // MAIN's length is raised by one, so the reader refuses the file first and the list logs its own
  // line after.
  bad[2] = static_cast<char>(bad[2] + 1);
  WriteAll(path, bad);
  meshes::LogCapture log2;
  EXPECT_EQ(LoadAnimMesh(path, nullptr), nullptr);
  EXPECT_EQ(log2.lines(), (std::vector<std::string>{" Invalid 3DS file: " + path, " LoadAnimMesh failed: " + path}));
}

}  // namespace
