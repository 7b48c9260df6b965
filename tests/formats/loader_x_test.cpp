// The DirectX text reader: the text steps, the template tree, small files
// that show each rule, the real files of the test-model package, and damaged
// input (truncations and byte flips) under the sanitizers.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/formats/loader_x.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "tests/geometry/geometry_fixtures.h"
#include "tests/support/gl_harness.h"

namespace {

const std::string kModels = "/usr/share/assimp/models/X/";

// Materials load their textures, which are uploaded: the tests run with the
// test window's context current.
class LoaderXTest : public geotest::GeometryTest {
 protected:
  void SetUp() override { ASSERT_TRUE(gltest::EnsureContext()); }
  void TearDown() override {
    geotest::GeometryTest::TearDown();
    Texture::ClearTextures();
  }

  // Writes text to a file of its own and loads it.
  Mesh* LoadText(const std::string& text) {
    const std::string path = ::testing::TempDir() + "loader_x_" + std::to_string(getpid()) + "_" +
                             std::to_string(counter_++) + ".x";
    std::ofstream(path, std::ios::binary) << text;
    Mesh* m = LoaderX::LoadX(path);
    std::remove(path.c_str());
    return m;
  }

  static int TotalTris(Mesh* m) {
    int n = 0;
    for (Surface* s : m->surf_list) n += s->no_tris;
    return n;
  }

  int counter_ = 0;
};

const char* kHeader = "xof 0303txt 0032\n";

// A unit cube of 8 vertices and 12 triangle faces.
std::string CubeMesh(const std::string& extra = "") {
  return "Mesh cube {\n 8;\n"
         " -1;-1;-1;, 1;-1;-1;, 1;1;-1;, -1;1;-1;,\n"
         " -1;-1;1;, 1;-1;1;, 1;1;1;, -1;1;1;;\n"
         " 12;\n"
         " 3;0,2,1;, 3;0,3,2;, 3;4,5,6;, 3;4,6,7;,\n"
         " 3;0,1,5;, 3;0,5,4;, 3;2,3,7;, 3;2,7,6;,\n"
         " 3;1,2,6;, 3;1,6,5;, 3;0,4,7;, 3;0,7,3;;\n" +
         extra + "}\n";
}

std::string Translate(float x, float y, float z) {
  std::ostringstream s;
  s << "FrameTransformMatrix {1,0,0,0, 0,1,0,0, 0,0,1,0, " << x << "," << y << "," << z
    << ",1;;}\n";
  return s.str();
}

TEST(LoaderXText, PrepareDropsControlBytesAndBlanksBesideBraces) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Frame a {\n\t x }", "Frame a{x}"},
      {"a   {   b   }   c", "a{b}c"},
      {"a b", "a b"},
      {"x\r\ny", "xy"},
      {"} {", "}{"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoaderX::PrepareText(c.in), c.out) << c.in;
}

TEST(LoaderXText, NumbersReadAsTheCLibraryReadsPrefixes) {
  EXPECT_DOUBLE_EQ(LoaderX::ToDouble(" 1.5;"), 1.5);
  EXPECT_DOUBLE_EQ(LoaderX::ToDouble("+2e1x"), 20.0);
  EXPECT_DOUBLE_EQ(LoaderX::ToDouble("-0.25e"), -0.25);
  EXPECT_DOUBLE_EQ(LoaderX::ToDouble("abc"), 0.0);
  EXPECT_DOUBLE_EQ(LoaderX::ToDouble(""), 0.0);
  EXPECT_EQ(LoaderX::ToInt(" 42;"), 42);
  EXPECT_EQ(LoaderX::ToInt("-7,"), -7);
  EXPECT_EQ(LoaderX::ToInt("3.9"), 3);
  EXPECT_EQ(LoaderX::ToInt("x"), 0);
  EXPECT_EQ(LoaderX::ToInt("99999999999"), 2147483647);
}

TEST(LoaderXText, SplitBlockEndAndFirstLetter) {
  auto parts = LoaderX::SplitString("a;;b;", ';');
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], "");
  EXPECT_EQ(parts[3], "");
  EXPECT_EQ(LoaderX::FindBlockEnd("a{b}c}d"), 5);
  EXPECT_EQ(LoaderX::FindBlockEnd("a{b}"), -1);
  EXPECT_EQ(LoaderX::FirstLetter("1;2.5e-3;Mesh"), 9);
  EXPECT_EQ(LoaderX::FirstLetter("1;2;3"), -1);
  // Control bytes are not part of the text: a line break inside a number
  // leaves its exponent mark a number's; a blank does not.
  EXPECT_EQ(LoaderX::FirstLetter("1.5\r\ne-3;Mesh"), 9);
  EXPECT_EQ(LoaderX::FirstLetter("1.5e\n+3;Mesh"), 8);
  EXPECT_EQ(LoaderX::FirstLetter("1.5 e-3;Mesh"), 4);
  EXPECT_EQ(LoaderX::FirstLetter("11111111222222223333333e"), 23);
}

TEST(LoaderXText, TreeKeepsSiblingsAndSearchesInFileOrder) {
  LoaderX::Template root;
  const std::string text = LoaderX::PrepareText(
      "Frame A {" + Translate(1, 0, 0) + "Frame B {" + CubeMesh("MeshNormals {0;;}") +
      "}} AnimTicksPerSecond {24;} Material Red {1;0;0;1;;}");
  ASSERT_TRUE(LoaderX::ParseTemplates(text, root));
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].type, "frame");
  EXPECT_EQ(root.children[0].name, "A");
  EXPECT_EQ(root.children[1].type, "animtickspersecond");
  EXPECT_EQ(root.children[2].name, "Red");
  auto frames = LoaderX::FindTemplates(root, "frame");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1]->name, "B");
  // A search for another type stops at meshes below the start.
  EXPECT_TRUE(LoaderX::FindTemplates(root, "meshnormals").empty());
  auto meshes = LoaderX::FindTemplates(root, "mesh");
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(LoaderX::FindTemplates(*meshes[0], "meshnormals").size(), 1u);
}

TEST(LoaderXText, NestingDeeperThanTheCapFails) {
  std::string text;
  for (int i = 0; i < LoaderX::kMaxDepth + 2; ++i) text += "Frame f{";
  LoaderX::Template root;
  EXPECT_FALSE(LoaderX::ParseTemplates(text, root));
}

TEST_F(LoaderXTest, CubeWithoutFramesNormalsOrMaterials) {
  Mesh* m = LoadText(kHeader + CubeMesh());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  ASSERT_EQ(m->no_surfs, 1);
  Surface* s = m->GetSurface(1);
  EXPECT_EQ(s->no_verts, 8);
  EXPECT_EQ(s->no_tris, 12);
  // Smoothed normals: unit length, pointing away from the centre.
  for (int v = 0; v < 8; ++v) {
    const float nx = s->VertexNX(v), ny = s->VertexNY(v), nz = s->VertexNZ(v);
    EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-4f);
    EXPECT_GT(nx * s->VertexX(v) + ny * s->VertexY(v) + nz * s->VertexZ(v), 0.0f);
  }
}

TEST_F(LoaderXTest, QuadFacesSplitAndOtherPolygonsAddNothing) {
  Mesh* m = LoadText(std::string(kHeader) +
                     "Mesh q {5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;2;0;;"
                     " 2; 4;0,1,2,3;, 5;0,1,2,3,4;;}");
  ASSERT_NE(m, nullptr);
  Surface* s = m->GetSurface(1);
  ASSERT_EQ(s->no_tris, 2);
  const int want[2][3] = {{0, 1, 2}, {2, 3, 0}};
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s->TriangleVertex(t, c), want[t][c]);
}

// The parts of a face's index list read as atoi reads them, however the
// list is written; the part count decides the polygon.
TEST_F(LoaderXTest, FaceIndexPartsReadAsAtoiReadsThem) {
  const struct {
    const char* face;
    std::vector<int> corners;  // three a triangle
  } cases[] = {
      {"3;0,1,2;", {0, 1, 2}},
      {"3;0,1,2,;", {0, 1, 2, 2, 0, 0}},  // a fourth, empty part reads 0: a quad
      {"3;00,01,2x;", {0, 1, 2}},
      {"3;+1,-0,2;", {1, 0, 2}},
      {"3; 3 ,\r\n4,\t0;", {3, 4, 0}},
      {"4;0,1,2,3,4,5;", {}},             // six parts add nothing
      {"3;0,1,2,3,4;", {}},               // nor five
      {"3;4294967297,1,2;", {}},          // saturates to a vertex not there
      {"3;0,1;", {}},
  };
  for (const auto& c : cases) {
    Mesh* m = LoadText(std::string(kHeader) + "Mesh m {5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;2;0;; 1; " +
                       c.face + ";}");
    ASSERT_NE(m, nullptr) << c.face;
    std::vector<int> corners;
    Surface* s = m->GetSurface(1);
    for (int t = 0; t < s->no_tris; ++t)
      for (int k = 0; k < 3; ++k) corners.push_back(s->TriangleVertex(t, k));
    EXPECT_EQ(corners, c.corners) << c.face;
    m->FreeEntity();
  }
}

TEST_F(LoaderXTest, FrameMatricesPlaceVerticesAndNestedFramesCompose) {
  // One frame: translated by 10 in x.
  Mesh* one = LoadText(kHeader + std::string("Frame F {") + Translate(10, 0, 0) + CubeMesh() + "}");
  ASSERT_NE(one, nullptr);
  EXPECT_FLOAT_EQ(one->GetSurface(1)->VertexX(1), 11.0f);
  EXPECT_FLOAT_EQ(one->GetSurface(1)->VertexY(1), -1.0f);

  // A mesh inside two frames is read once, placed by both matrices.
  Mesh* two = LoadText(kHeader + std::string("Frame Outer {") + Translate(10, 0, 0) +
                       "Frame Inner {" + Translate(0, 5, 0) + CubeMesh() + "}}");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(TotalTris(two), 12);
  EXPECT_FLOAT_EQ(two->GetSurface(1)->VertexX(1), 11.0f);
  EXPECT_FLOAT_EQ(two->GetSurface(1)->VertexY(1), 4.0f);
}

TEST_F(LoaderXTest, WorldFramesAreSkippedButTheirInnerFramesRead) {
  Mesh* only_world = LoadText(kHeader + std::string("Frame wOrLd {") + CubeMesh() + "}");
  ASSERT_NE(only_world, nullptr);
  EXPECT_EQ(TotalTris(only_world), 0);
  Mesh* inner = LoadText(kHeader + std::string("Frame World {") + Translate(100, 0, 0) +
                         "Frame A {" + Translate(1, 0, 0) + CubeMesh() + "}}");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(TotalTris(inner), 12);
  EXPECT_FLOAT_EQ(inner->GetSurface(1)->VertexX(1), 2.0f);
}

TEST_F(LoaderXTest, ALaterTemplateBesideAFrameKeepsTheFramesMeshes) {
  Mesh* m = LoadText(kHeader + std::string("Frame F {") + CubeMesh() +
                     "} AnimTicksPerSecond {24;} AnimationSet s {}");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TotalTris(m), 12);
}

TEST_F(LoaderXTest, MaterialListMovesFacesIntoPaintedSurfaces) {
  const std::string list =
      "MeshMaterialList {2; 12; 0,0,0,0,0,0,1,1,1,1,1,1;; {Red} {Blue}}";
  Mesh* m = LoadText(std::string(kHeader) +
                     "Material Red {1.0;0.0;0.0;1.0;; 0.0; 0;0;0;; 0;0;0;; "
                     "TextureFilename {\"no_such_texture.png\";}}\n"
                     "Material Blue {0.0;0.0;1.0;0.5;; 0.0; 0;0;0;; 0;0;0;;}\n" +
                     CubeMesh(list));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->no_surfs, 2);  // the emptied base surface is dropped
  ASSERT_EQ(m->surf_list.size(), 2u);
  Surface* red = m->GetSurface(1);
  Surface* blue = m->GetSurface(2);
  EXPECT_EQ(red->no_verts, 18);
  EXPECT_EQ(blue->no_verts, 18);
  EXPECT_EQ(red->no_tris, 6);
  EXPECT_FLOAT_EQ(red->brush->red, 1.0f);
  EXPECT_FLOAT_EQ(red->brush->blue, 0.0f);
  EXPECT_EQ(red->brush->tex[0], nullptr);  // the texture file is missing
  EXPECT_FLOAT_EQ(blue->brush->blue, 1.0f);
  EXPECT_FLOAT_EQ(blue->brush->alpha, 0.5f);
}

TEST_F(LoaderXTest, InlineMaterialsAndAPartialList) {
  // Only the first 4 faces are listed (material 0); the rest stay in the base.
  const std::string list =
      "MeshMaterialList {1; 4; 0,0,0,0;; Material {0.0;1.0;0.0;1.0;; 0; 0;0;0;; 0;0;0;;}}";
  Mesh* m = LoadText(kHeader + CubeMesh(list));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->no_surfs, 2);
  EXPECT_EQ(m->GetSurface(1)->no_tris, 8);
  EXPECT_EQ(m->GetSurface(2)->no_tris, 4);
  EXPECT_FLOAT_EQ(m->GetSurface(2)->brush->green, 1.0f);
}

TEST_F(LoaderXTest, NormalsAndCoordinatesByVertex) {
  Mesh* m = LoadText(kHeader + CubeMesh("MeshNormals {8; 0;0;1;, 0;1;0;;}"
                                        "MeshTextureCoords {2; 0.25;0.75;, 0.5;0.5;;}"));
  ASSERT_NE(m, nullptr);
  Surface* s = m->GetSurface(1);
  EXPECT_FLOAT_EQ(s->VertexNZ(0), 1.0f);
  EXPECT_FLOAT_EQ(s->VertexNY(1), 1.0f);
  EXPECT_FLOAT_EQ(s->VertexU(0), 0.25f);
  EXPECT_FLOAT_EQ(s->VertexV(0), 0.75f);  // v is not negated
  // Vertices the lists do not reach keep a zero normal and coordinates.
  EXPECT_EQ(s->VertexNX(5), 0.0f);
  EXPECT_EQ(s->VertexNY(5), 0.0f);
  EXPECT_EQ(s->VertexNZ(5), 0.0f);
  EXPECT_EQ(s->VertexU(2), 0.0f);
}

// A mesh without normals gets normals made over every surface the model
// has at that point, file normals of earlier meshes included; a later
// mesh's file normals stay. The first mesh's faces all move into a
// material's surface, so its base surface is dropped before the normals
// are made.
TEST_F(LoaderXTest, AMeshWithoutNormalsMakesThemForEverySurfaceSoFar) {
  const std::string normals = "MeshNormals {8; 0;0;1;, 0;1;0;;}";
  const std::string list = "MeshMaterialList {1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; {Red}}";
  Mesh* m = LoadText(std::string(kHeader) + "Material Red {1.0;0.0;0.0;1.0;; 0.0; 0;0;0;; 0;0;0;;}\n" +
                     "Frame a {\n" + CubeMesh(normals + list) + "}\n" +
                     "Frame b {\n" + Translate(5, 0, 0) + CubeMesh() + "}\n" +
                     "Frame c {\n" + Translate(10, 0, 0) + CubeMesh(normals) + "}\n");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->no_surfs, 3);
  Surface* a = m->GetSurface(1);
  Surface* b = m->GetSurface(2);
  Surface* c = m->GetSurface(3);
  // a and b are the same cube: a's corners, made from b's at its first
  // position, have b's smoothed normals there, not the file's; c keeps the
  // file's normals.
  ASSERT_EQ(a->no_verts, 36);
  ASSERT_EQ(b->no_verts, 8);
  ASSERT_FLOAT_EQ(a->VertexX(0), b->VertexX(0) - 5.0f);
  ASSERT_FLOAT_EQ(a->VertexZ(0), b->VertexZ(0));
  EXPECT_NEAR(a->VertexNX(0), b->VertexNX(0), 1e-5f);
  EXPECT_NEAR(a->VertexNY(0), b->VertexNY(0), 1e-5f);
  EXPECT_NEAR(a->VertexNZ(0), b->VertexNZ(0), 1e-5f);
  EXPECT_LT(a->VertexNZ(0), 0.9f);
  EXPECT_FLOAT_EQ(c->VertexNZ(0), 1.0f);
  EXPECT_FLOAT_EQ(c->VertexNY(1), 1.0f);
  EXPECT_EQ(c->VertexNZ(5), 0.0f);
}

// Numbers are read from the text once its control bytes and blanks are
// gone: a number broken over lines or by blanks is one number, and ";" +
// line break + ";" ends a list.
TEST_F(LoaderXTest, NumbersAndListsAcrossLineBreaksAndBlanks) {
  Mesh* m = LoadText(std::string(kHeader) +
                     "Mesh m {5;\n"
                     " 1\n2;0;0;, 1 .5;0;0;, -\r\n3;0;0;,\n"
                     " 2.5E+1;1234567890123456789;0.000000000000000001;,\n"
                     " 1,5;00012.50;+0.25;\n;\n"
                     " 2;\n 3;0,1,2;,3;4, 3 ,\n1;;}");
  ASSERT_NE(m, nullptr);
  Surface* s = m->GetSurface(1);
  ASSERT_EQ(s->no_verts, 5);
  const float want[5][3] = {{12, 0, 0}, {1.5f, 0, 0}, {-3, 0, 0}, {25, 1.23456789e18f, 1e-18f},
                            {15, 12.5f, 0.25f}};
  for (int v = 0; v < 5; ++v) {
    EXPECT_FLOAT_EQ(s->VertexX(v), want[v][0]) << v;
    EXPECT_FLOAT_EQ(s->VertexY(v), want[v][1]) << v;
    EXPECT_FLOAT_EQ(s->VertexZ(v), want[v][2]) << v;
  }
  ASSERT_EQ(s->no_tris, 2);
  const int corners[2][3] = {{0, 1, 2}, {4, 3, 1}};
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s->TriangleVertex(t, c), corners[t][c]) << t;
}

// A material count far beyond the materials a list names makes no run of
// empty surfaces (nor a vast allocation): the named materials get their
// surfaces, and past them only the numbers the entries use.
TEST_F(LoaderXTest, MaterialCountsFarBeyondTheMaterials) {
  const std::string materials = "Material Red {1;0;0;1;;}\nMaterial Blue {0;0;1;1;;}\n";
  // The names read as the text after ";;" split at "}", so a list naming n
  // materials holds n + 1 names, the last one empty.
  const struct {
    const char* list;
    std::vector<int> tris;       // triangles per surface, in order
    std::vector<float> greens;   // brush green per surface: Red and Blue 0, unpainted 1
  } cases[] = {
      {"2147483647; 12; 0,0,0,0,0,0,1,1,1,1,1,1;; {Red}", {6, 6}, {0, 1}},
      {"99999999; 12; 7,7,7,7,7,7,7,7,7,7,7,2000000;; {Blue}", {0, 0, 11, 1}, {0, 1, 1, 1}},
      {"3; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; {Red} {Blue} {None}", {12, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    Mesh* m = LoadText(kHeader + materials + CubeMesh("MeshMaterialList {" + std::string(c.list) + "}"));
    ASSERT_NE(m, nullptr) << c.list;
    std::vector<int> tris;
    std::vector<float> greens;
    for (Surface* s : m->surf_list) {
      tris.push_back(s->no_tris);
      greens.push_back(s->brush != nullptr ? s->brush->green : -1.0f);
    }
    EXPECT_EQ(tris, c.tris) << c.list;
    EXPECT_EQ(greens, c.greens) << c.list;
    EXPECT_EQ(m->no_surfs, static_cast<int>(c.tris.size())) << c.list;
    m->FreeEntity();
  }
}

TEST_F(LoaderXTest, CountsAndIndicesBeyondWhatTheFileHolds) {
  Mesh* m = LoadText(std::string(kHeader) +
                     "Mesh m {100; 0;0;0;, 1;0;0;, 0;1;0;;"      // 3 vertices present
                     " 9; 3;0,1,2;, 3;0,1,60000;, 3;-1,0,1;;"    // 2 bad faces
                     " MeshNormals {50; 0;0;1;;}"
                     " MeshMaterialList {1; 40; 0,0,0,0,0,0;; Material {1;1;1;1;;}}}");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TotalTris(m), 1);
  for (Surface* s : m->surf_list) EXPECT_LE(s->no_verts, 3);
  Mesh* missing = LoadText(std::string(kHeader) + "Mesh m {}");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(TotalTris(missing), 0);
}

TEST_F(LoaderXTest, LargeMeshContinuesInFurtherSurfaces) {
  // A strip of 40,000 quads: 80,002 vertices, 80,000 triangles.
  const int quads = 40000;
  std::string text = std::string(kHeader) + "Mesh big {" + std::to_string(2 * (quads + 1)) + ";";
  for (int i = 0; i <= quads; ++i)
    text += std::to_string(i) + ";0;0;," + std::to_string(i) + ";1;0;" + (i == quads ? ";" : ",");
  text += std::to_string(quads) + ";";
  for (int i = 0; i < quads; ++i) {
    const int a = 2 * i;
    text += "4;" + std::to_string(a) + "," + std::to_string(a + 2) + "," + std::to_string(a + 3) +
            "," + std::to_string(a + 1) + (i + 1 == quads ? ";;" : ";,");
  }
  text += "}";
  Mesh* m = LoadText(text);
  ASSERT_NE(m, nullptr);
  EXPECT_GE(m->no_surfs, 2);
  EXPECT_EQ(TotalTris(m), 2 * quads);
  for (Surface* s : m->surf_list) EXPECT_LE(s->no_verts, Surface::kMaxVerts);
}

TEST_F(LoaderXTest, OnlyTheTextFormIsRead) {
  const size_t entities = Entity::entity_list.size();
  const size_t brushes = Brush::brush_list.size();
  for (const char* header : {"xof 0303bin 0032", "xof 0303bzip0032", "xof 0303tzip0032",
                             "xof 0201txt 0032", "abc 0303txt 0032", "xof 03"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadText(std::string(header) + "\n" + CubeMesh()), nullptr) << header;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  EXPECT_EQ(Entity::entity_list.size(), entities);
  EXPECT_EQ(Brush::brush_list.size(), brushes);
  // Version 0302 reads like 0303.
  Mesh* old = LoadText("xof 0302txt 0064\n" + CubeMesh());
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(TotalTris(old), 12);
}

TEST_F(LoaderXTest, NumbersUnderACommaDecimalLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  const char* set = nullptr;
  for (const char* n : names)
    if ((set = std::setlocale(LC_ALL, n)) != nullptr) break;
  if (set == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
  Mesh* m = LoadText(kHeader + std::string("Frame F {") + Translate(0.5f, 0, 0) + CubeMesh() + "}");
  std::setlocale(LC_ALL, "C");
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->GetSurface(1)->VertexX(1), 1.5f);
}

struct RealFile {
  const char* name;
  int triangles;
};

TEST_F(LoaderXTest, RealTextFilesGiveEachMeshOnce) {
  const RealFile files[] = {{"test.x", 12},
                            {"anim_test.x", 840},
                            {"BCN_Epileptic.X", 5126},
                            {"kwxport_test_cubewithvcolors.x", 12},
                            {"test_cube_text.x", 12}};
  for (const RealFile& f : files) {
    Mesh* m = LoaderX::LoadX(kModels + f.name);
    ASSERT_NE(m, nullptr) << f.name;
    EXPECT_EQ(TotalTris(m), f.triangles) << f.name;
    for (Surface* s : m->surf_list)
      for (int t = 0; t < s->no_tris; ++t)
        for (int c = 0; c < 3; ++c) EXPECT_LT(s->TriangleVertex(t, c), s->no_verts);
    m->FreeEntity();
  }
}

TEST_F(LoaderXTest, RealBinaryAndCompressedFilesFailWithOneLine) {
  for (const char* name : {"test_cube_binary.x", "test_cube_compressed.x", "fromtruespace_bin32.x"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoaderX::LoadX(kModels + name), nullptr) << name;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
    EXPECT_NE(out.find(name), std::string::npos) << out;
  }
}

// Damaged input: every result is a model or the failure result, nothing is
// read outside the buffers (the sanitizers watch), and a failure leaves no
// entity or brush behind.
TEST_F(LoaderXTest, TruncationsAndByteFlipsNeverCrash) {
  std::ifstream in(kModels + "kwxport_test_cubewithvcolors.x", std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(real.empty());
  const std::string fixture =
      kHeader + std::string("Material Red {1;0;0;1;;}\nFrame F {") + Translate(1, 2, 3) +
      CubeMesh("MeshNormals {8; 0;0;1;;} MeshTextureCoords {8; 0;0;;}"
               "MeshMaterialList {1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; {Red}}") +
      "}";
  std::mt19937 rng(12345);
  testing::internal::CaptureStdout();
  for (const std::string& source : {fixture, real}) {
    for (size_t cut = 0; cut < source.size(); cut += source.size() / 97 + 1) {
      if (Mesh* m = LoadText(source.substr(0, cut))) m->FreeEntity();
    }
    for (int i = 0; i < 300; ++i) {
      std::string damaged = source;
      for (int k = 0; k < 4; ++k)
        damaged[rng() % damaged.size()] = static_cast<char>(rng() & 0xff);
      if (Mesh* m = LoadText(damaged)) {
        for (Surface* s : m->surf_list)
          for (int t = 0; t < s->no_tris; ++t)
            for (int c = 0; c < 3; ++c) ASSERT_LT(s->TriangleVertex(t, c), s->no_verts);
        m->FreeEntity();
      }
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Entity::entity_list.empty());
}

}  // namespace
