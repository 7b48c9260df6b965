// The engine's 3DS reader: small files built chunk by chunk that show each
// rule (base and material surfaces, moved faces, the carried diffuse colour,
// texture maps and their parameters), the real files of the test-model
// package, damaged files, and truncations and byte flips under the
// sanitizers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/formats/loader_3ds.h"
#include "engine/formats/model_readers.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "tests/geometry/geometry_fixtures.h"
#include "tests/support/gl_harness.h"

namespace {

// Folder of the real 3DS files used by RealFiles and TruncationsAndByteFlipsNeverCrash; those
// tests need the files to be present at this path.
const std::string kModels = "/usr/share/assimp/models/3DS/";

// ---- Writing chunks ----------------------------------------------------------------

template <class T>
std::string Raw(T v) {
  // Copies the value's bytes as they lie in memory, so on a little-endian host the result matches
  // the file's byte order.
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}
// Narrows to 16 bits before writing, so counts above 65535 wrap; every count written here stays
// below that.
std::string U16(int v) { return Raw(static_cast<std::uint16_t>(v)); }
std::string F32(float v) { return Raw(v); }
// Appends the terminating zero byte that the reader expects after each name.
std::string Str(const std::string& s) { return s + std::string(1, '\0'); }

// The stored length counts the 6-byte header (2-byte id, 4-byte length) as well as the body, e.g.
// an empty body gives length 6.
std::string Chunk(unsigned id, const std::string& body) {
  return U16(static_cast<int>(id)) + Raw(static_cast<std::uint32_t>(body.size() + 6)) + body;
}
// Wraps the editor chunks in the outer chunk whose length spans the whole file, after a version
// chunk holding 3; main_extra lets a test put chunks between the two.
std::string File3DS(const std::string& editor, const std::string& main_extra = "") {
  return Chunk(0x4D4D, Chunk(0x0002, Raw(std::uint32_t{3})) + main_extra + Chunk(0x3D3D, editor));
}

std::string Vertices(const std::vector<std::array<float, 3>>& v) {
  std::string b = U16(static_cast<int>(v.size()));
  for (const auto& p : v) b += F32(p[0]) + F32(p[1]) + F32(p[2]);
  return Chunk(0x4110, b);
}
// Each face is four 16-bit words: three corner indices and a zero flag word. Children such as
// FaceMat lists are nested inside the face chunk, after the faces.
std::string Faces(const std::vector<std::array<int, 3>>& f, const std::string& children = "") {
  std::string b = U16(static_cast<int>(f.size()));
  for (const auto& t : f) b += U16(t[0]) + U16(t[1]) + U16(t[2]) + U16(0);
  return Chunk(0x4120, b + children);
}
// A name then a count then face indices. The count comes from the vector, so duplicates and
// out-of-range indices are written as given.
std::string FaceMat(const std::string& name, const std::vector<int>& faces) {
  std::string b = Str(name) + U16(static_cast<int>(faces.size()));
  for (int f : faces) b += U16(f);
  return Chunk(0x4130, b);
}
std::string MapList(const std::vector<std::array<float, 2>>& uv) {
  std::string b = U16(static_cast<int>(uv.size()));
  for (const auto& p : uv) b += F32(p[0]) + F32(p[1]);
  return Chunk(0x4140, b);
}
std::string Object(const std::string& name, const std::string& trimesh) {
  return Chunk(0x4000, Str(name) + Chunk(0x4100, trimesh));
}
// The name chunk always comes first in the material, and the rest follows it.
std::string Material(const std::string& name, const std::string& rest = "") {
  return Chunk(0xAFFF, Chunk(0xA000, Str(name)) + rest);
}
std::string DiffuseF(float r, float g, float b) { return Chunk(0xA020, Chunk(0x0010, F32(r) + F32(g) + F32(b))); }
// Three raw bytes, 0 to 255 each, narrowed through char.
std::string DiffuseB(int r, int g, int b) {
  return Chunk(0xA020, Chunk(0x0011, std::string{char(r), char(g), char(b)}));
}
// The map chunk holds a fixed percentage child (100), the file name, then any parameter chunks, in
// that order.
std::string Map(unsigned id, const std::string& file, const std::string& params = "") {
  return Chunk(id, Chunk(0x0030, U16(100)) + Chunk(0xA300, Str(file)) + params);
}

// A cube: 8 corners, 12 faces.
const std::vector<std::array<float, 3>> kCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Twelve triangles over the eight corners, two for each side; the tests use indices into this list
// as face numbers.
const std::vector<std::array<int, 3>> kCubeFaces = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7},
                                                    {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                                    {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// Half-open: Range(0, 12) gives 0 to 11, and from >= to gives an empty list.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

// Global because the log hook takes a plain function. Collect drops lines while no test has set
// it.
std::vector<std::string>* g_lines = nullptr;
void Collect(const std::string& line) {
  if (g_lines != nullptr) g_lines->push_back(line);
}

class Loader3DSTest : public geotest::GeometryTest {
 protected:
  // The pointer is set before the hook is installed, so no line logged by this test is lost.
  void SetUp() override {
    ASSERT_TRUE(gltest::EnsureContext());
    g_lines = &lines_;
    old_hook_ = SetLogHook(&Collect);
  }
  // The hook is restored before the pointer is cleared, so a late line never reaches a dangling
  // vector. Textures are cleared after the base teardown.
  void TearDown() override {
    SetLogHook(old_hook_);
    g_lines = nullptr;
    geotest::GeometryTest::TearDown();
    Texture::ClearTextures();
  }

  // Process id and a per-test counter keep names distinct across parallel runs and repeated loads
  // within one test.
  std::string Path(const std::string& ext = ".3ds") {
    return ::testing::TempDir() + "l3ds_" + std::to_string(getpid()) + "_" + std::to_string(counter_++) + ext;
  }
  // The file is removed as soon as the reader returns, so the mesh must not need the file
  // afterwards.
  Mesh* Load(const std::string& bytes) {
    const std::string path = Path();
    std::ofstream(path, std::ios::binary) << bytes;
    Mesh* m = Loader3DS::Load3DS(path);
    std::remove(path.c_str());
    return m;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static Surface* Surf(Mesh* m, int n) { return m->GetSurface(n); }

  std::vector<std::string> lines_;
  LogHook old_hook_ = nullptr;
  int counter_ = 0;
};

// The outer chunk's length must equal the file size. A length one short, a wrong outer id and a
// 2-byte file all fail without a log line or an entity.
TEST_F(Loader3DSTest, MainMustSpanTheFile) {
  std::string ok = File3DS("");
  std::string short_main = ok;
  const std::uint32_t len = static_cast<std::uint32_t>(ok.size() - 1);
  // Overwrites the 4 length bytes that follow the 2-byte id.
  std::memcpy(short_main.data() + 2, &len, 4);
  EXPECT_EQ(Load(short_main), nullptr);
  EXPECT_EQ(Load(Chunk(0x4D4E, "")), nullptr);
  EXPECT_EQ(Load("MM"), nullptr);
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(Entity::entity_list.empty());

  // A valid outer chunk with no editor chunk still yields a mesh, with zero surfaces.
  Mesh* m = Load(Chunk(0x4D4D, Chunk(0x0002, Raw(std::uint32_t{3}))));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->CountSurfaces(), 0);
  EXPECT_TRUE(m->surf_list.empty());
}

// Vertices and corner indices come out in the order the file gives them.
TEST_F(Loader3DSTest, PositionsAndCornersKeepTheFilesOrder) {
  Mesh* m = Load(File3DS(Object("o", Vertices({{1, 2, 3}, {4, 2, 3}, {1, 5, 3}}) + Faces({{0, 1, 2}}))));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  Surface* s = Surf(m, 1);
  EXPECT_EQ(s->VertexX(0), 1.0f);
  EXPECT_EQ(s->VertexY(0), 2.0f);
  EXPECT_EQ(s->VertexZ(0), 3.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s->TriangleVertex(0, c), c);
  // Smoothed normals: the one face's normal, along z.
  EXPECT_NEAR(std::fabs(s->VertexNZ(0)), 1.0f, 1e-5f);
  // All three points lie in the plane z = 3, so the normal has no x part. Only the absolute z is
  // checked because its sign follows the winding.
  EXPECT_NEAR(s->VertexNX(0), 0.0f, 1e-5f);
}

// Faces moved into material surfaces: all of them, some of them, and the
// base surface's remaining faces in their order.
TEST_F(Loader3DSTest, FaceMaterialListsMoveFaces) {
  // Case one lists all 12 faces: only the material surface is left, with 36 copied vertices. A
  // repeated face 3 is copied twice (6 vertices) but leaves the base only once (11 triangles).
  const struct {
    std::vector<int> listed;
    int surfaces;
    int base_tris;       // -1: no base surface left
    int material_verts;  // of the material surface
  } cases[] = {{Range(0, 12), 1, -1, 36}, {Range(0, 10), 2, 2, 30}, {{3, 7}, 2, 10, 6}, {{3, 3}, 2, 11, 6}};
  for (const auto& c : cases) {
    Mesh* m = Load(File3DS(Material("A", DiffuseB(10, 20, 30)) +
                           Object("cube", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", c.listed)))));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->CountSurfaces(), c.surfaces);
    // The material surface is the last one; the base surface, when it remains, is the first.
    Surface* mat = Surf(m, c.surfaces);
    EXPECT_EQ(mat->no_verts, c.material_verts);
    EXPECT_EQ(mat->no_tris, static_cast<int>(c.listed.size()));
    // Copies of the listed faces' corners, in corner order.
    for (size_t k = 0; k < c.listed.size(); ++k)
      for (int corner = 0; corner < 3; ++corner) {
        const int v = mat->TriangleVertex(static_cast<int>(k), corner);
        const auto& p = kCorners[static_cast<size_t>(kCubeFaces[static_cast<size_t>(c.listed[k])][corner])];
        EXPECT_EQ(mat->VertexX(v), p[0]);
        EXPECT_EQ(mat->VertexY(v), p[1]);
        EXPECT_EQ(mat->VertexZ(v), p[2]);
      }
    if (c.base_tris >= 0) {
      Surface* base = Surf(m, 1);
      // The base keeps all 8 shared vertices even when it loses faces.
      EXPECT_EQ(base->no_verts, 8);
      ASSERT_EQ(base->no_tris, c.base_tris);
    }
  }
  // Faces 3 and 7 moved: former 4, 5, 6 are 3, 4, 5 and former 8 is 6.
  Mesh* m = Load(File3DS(Material("A") + Object("cube", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {3, 7})))));
  ASSERT_NE(m, nullptr);
  Surface* base = Surf(m, 1);
  const struct {
    int now, before;
  } moves[] = {{2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 8}, {9, 11}};
  for (const auto& mv : moves)
    for (int corner = 0; corner < 3; ++corner)
      EXPECT_EQ(base->TriangleVertex(mv.now, corner), kCubeFaces[static_cast<size_t>(mv.before)][corner]) << mv.now;
}

// Copying three vertices per listed face gives 90,000 vertices, and these must spread over two
// surfaces that each stay within kMaxVerts.
TEST_F(Loader3DSTest, LongMaterialListsGoOnInFurtherSurfaces) {
  // 30,000 faces: 90,000 copied vertices, more than one surface can address.
  const int n = 30000;
  std::vector<std::array<int, 3>> faces(static_cast<size_t>(n), {0, 1, 2});
  Mesh* m = Load(File3DS(Material("A", DiffuseB(0, 0, 255) + Map(0xA200, "no_such.png")) +
                         Object("o", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + Faces(faces, FaceMat("A", Range(0, n))))));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  int tris = 0;
  for (Surface* s : m->surf_list) {
    EXPECT_LE(s->no_verts, Surface::kMaxVerts);
    EXPECT_EQ(s->no_verts, s->no_tris * 3);
    // The map's file is missing, so the byte colour 0,0,255 reaches the brush of every
    // continuation surface: blue 1, red 0.
    EXPECT_FLOAT_EQ(s->brush->blue, 1.0f);
    EXPECT_FLOAT_EQ(s->brush->red, 0.0f);
    for (int t = 0; t < s->no_tris; ++t) ASSERT_LT(s->TriangleVertex(t, 2), s->no_verts);
    tris += s->no_tris;
  }
  EXPECT_EQ(tris, n);
}

// Both files name their material "A"; the differing colours show that the second load does not
// reuse the first file's brush.
TEST_F(Loader3DSTest, MaterialSurfacesArePaintedWithTheirFilesBrush) {
  // The same material name in two files: each file's faces get its own.
  Mesh* red = Load(File3DS(Material("A", DiffuseB(255, 0, 0) + Map(0xA200, "missing_red.png")) +
                           Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", Range(0, 12))))));
  Mesh* green = Load(File3DS(Material("A", DiffuseB(0, 255, 0) + Map(0xA200, "missing_green.png")) +
                             Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", Range(0, 12))))));
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  EXPECT_FLOAT_EQ(Surf(red, 1)->brush->red, 1.0f);
  EXPECT_FLOAT_EQ(Surf(red, 1)->brush->green, 0.0f);
  EXPECT_FLOAT_EQ(Surf(green, 1)->brush->red, 0.0f);
  EXPECT_FLOAT_EQ(Surf(green, 1)->brush->green, 1.0f);
  EXPECT_EQ(Surf(red, 1)->brush->name, "A");
  // A list naming no material of the file leaves the faces in the base.
  Mesh* none = Load(File3DS(Material("A") + Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("B", {0})))));
  ASSERT_NE(none, nullptr);
  ASSERT_EQ(none->CountSurfaces(), 1);
  EXPECT_EQ(Surf(none, 1)->no_tris, 12);
}

// The diffuse colour reaches a brush only at a file-name chunk, when no
// texture loaded; it carries from one material to the next.
TEST_F(Loader3DSTest, DiffuseColourAndTextureMaps) {
  const std::string image = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
  // Expected colours per case. A float 0.5 arrives as 127/255, showing the float is brought to a
  // byte. A loaded texture or an absent map leaves the brush white.
  const struct {
    const char* what;
    std::string material;
    float r, g, b;
    bool textured;
  } cases[] = {
      {"float colour, missing texture", DiffuseF(1.0f, 0.5f, 0.0f) + Map(0xA200, "no_such.png"), 1.0f, 127 / 255.0f, 0.0f, false},
      {"float colour, texture loads", DiffuseF(1.0f, 0.5f, 0.0f) + Map(0xA200, image), 1, 1, 1, true},
      {"colour, no texture map", DiffuseB(10, 20, 30), 1, 1, 1, false},
      {"colour before, missing texture", DiffuseB(10, 20, 30) + Map(0xA33A, "no_such.png"), 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, false},
  };
  for (const auto& c : cases) {
    Mesh* m = Load(File3DS(Material("A", c.material) +
                           Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", Range(0, 12))))));
    ASSERT_NE(m, nullptr) << c.what;
    const Brush* b = Surf(m, 1)->brush;
    EXPECT_FLOAT_EQ(b->red, c.r) << c.what;
    EXPECT_FLOAT_EQ(b->green, c.g) << c.what;
    EXPECT_FLOAT_EQ(b->blue, c.b) << c.what;
    EXPECT_EQ(b->tex[0] != nullptr, c.textured) << c.what;
  }
  // Carried: the second material has no diffuse chunk of its own.
  Mesh* m = Load(File3DS(Material("A", DiffuseB(40, 50, 60)) + Material("B", Map(0xA200, "no_such.png")) +
                         Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("B", Range(0, 12))))));
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(Surf(m, 1)->brush->red, 40 / 255.0f);
}

TEST_F(Loader3DSTest, MapLayersAndParametersReachTheLoadedTexture) {
  const std::string image = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
  // Each parameter chunk goes to its own field: 0xA356 to u_scale, 0xA354 to v_scale, 0xA358 to
  // u_pos, 0xA35A to v_pos, 0xA35C to angle.
  const std::string params = Chunk(0xA356, F32(2.0f)) + Chunk(0xA354, F32(3.0f)) + Chunk(0xA358, F32(0.25f)) +
                             Chunk(0xA35A, F32(0.5f)) + Chunk(0xA35C, F32(45.0f));
  Mesh* m = Load(File3DS(Material("A", Map(0xA33A, image, params)) +
                         Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", Range(0, 12))))));
  ASSERT_NE(m, nullptr);
  const Brush* b = Surf(m, 1)->brush;
  // A map under 0xA33A fills texture slot 1 and sets flag bit 4; slot 0 stays empty.
  EXPECT_EQ(b->tex[0], nullptr);
  ASSERT_NE(b->tex[1], nullptr);
  EXPECT_EQ(b->tex[1]->flags & 4, 4);
  EXPECT_FLOAT_EQ(b->tex[1]->u_scale, 2.0f);
  EXPECT_FLOAT_EQ(b->tex[1]->v_scale, 3.0f);
  EXPECT_FLOAT_EQ(b->tex[1]->u_pos, 0.25f);
  EXPECT_FLOAT_EQ(b->tex[1]->v_pos, 0.5f);
  EXPECT_FLOAT_EQ(b->tex[1]->angle, 45.0f);
  // A map whose file does not load keeps its parameters to itself.
  Mesh* other = Load(File3DS(Material("B", Map(0xA200, "no_such.png", params)) +
                             Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("B", Range(0, 12))))));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Surf(other, 1)->brush->no_texs, 0);
}

// A bare texture name loads from beside the model, whatever the working
// directory: the model's folder is remembered as the resource folder.
TEST_F(Loader3DSTest, BareTextureNamesLoadFromBesideTheModel) {
  const std::string dir = ::testing::TempDir() + "l3ds_dir_" + std::to_string(getpid());
  // Makes a fresh folder so the bare name can only be found beside the model, not in the working
  // directory.
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  {
    std::ifstream in(std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png", std::ios::binary);
    std::ofstream(dir + "/beside.png", std::ios::binary) << in.rdbuf();
  }
  const std::string model = dir + "/model.3ds";
  std::ofstream(model, std::ios::binary)
      << File3DS(Material("A", DiffuseB(9, 9, 9) + Map(0xA200, "beside.png")) +
                 Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", Range(0, 12)))));
  Mesh* m = Loader3DS::Load3DS(model);
  // Cleanup runs before the assertions, so a failing ASSERT does not leave files behind.
  std::remove(model.c_str());
  std::remove((dir + "/beside.png").c_str());
  std::remove(dir.c_str());
  ASSERT_NE(m, nullptr);
  const Brush* b = m->GetSurface(1)->brush;
  ASSERT_NE(b->tex[0], nullptr);
  // Red 1 rather than 9/255 shows that the texture did load.
  EXPECT_FLOAT_EQ(b->red, 1.0f);  // textured: the diffuse colour is not applied
}

TEST_F(Loader3DSTest, TextureCoordinatesFlipVAndReachOnlyWhatIsThere) {
  // Eight pairs, one per cube corner. V is stored negated: 0.5 becomes -0.5 and 0.75 becomes
  // -0.75, and both coordinate sets get the same values.
  const std::vector<std::array<float, 2>> uv = {{0.25f, 0.5f}, {1, 0}, {0, 1}, {0.5f, 0.5f},
                                                {0, 0},        {1, 1}, {0, 0}, {1, 0.75f}};
  // Before the face list: the material copies take set 0 along.
  Mesh* before = Load(File3DS(Material("A") + Object("o", Vertices(kCorners) + MapList(uv) +
                                                               Faces(kCubeFaces, FaceMat("A", {0})))));
  ASSERT_NE(before, nullptr);
  Surface* base = Surf(before, 1);
  EXPECT_FLOAT_EQ(base->VertexU(0, 0), 0.25f);
  EXPECT_FLOAT_EQ(base->VertexV(0, 0), -0.5f);
  EXPECT_FLOAT_EQ(base->VertexU(0, 1), 0.25f);
  EXPECT_FLOAT_EQ(base->VertexV(7, 1), -0.75f);
  Surface* mat = Surf(before, 2);
  EXPECT_FLOAT_EQ(mat->VertexU(0, 0), 0.25f);
  EXPECT_FLOAT_EQ(mat->VertexV(0, 0), -0.5f);
  // After it: the copies were made already and keep zeros.
  Mesh* after = Load(File3DS(Material("A") + Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {0})) +
                                                              MapList(uv))));
  ASSERT_NE(after, nullptr);
  EXPECT_FLOAT_EQ(Surf(after, 2)->VertexU(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Surf(after, 1)->VertexU(0, 0), 0.25f);
}

TEST_F(Loader3DSTest, ChunksOutOfPlaceAreSkipped) {
  // Vertices, faces and texture coordinates before any object; a material
  // name and colour before any material; map parameters before any map.
  const std::string loose = Vertices(kCorners) + Faces(kCubeFaces) + MapList({{0, 0}}) +
                            Chunk(0xA000, Str("X")) + DiffuseB(1, 2, 3) + Chunk(0xA356, F32(9.0f));
  Mesh* m = Load(File3DS(loose + Object("o", Vertices(kCorners) + Faces({{0, 1, 2}}))));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  EXPECT_EQ(Surf(m, 1)->no_verts, 8);
  EXPECT_EQ(Surf(m, 1)->no_tris, 1);
  // The name chunk outside a material must not create a brush.
  EXPECT_TRUE(Brush::brush_list.empty());
}

TEST_F(Loader3DSTest, DamagedFilesGiveNothingAndOneLine) {
  // Nesting the object kMaxDepth + 2 levels deep goes past the reader's depth limit.
  std::string deep = Object("o", Vertices(kCorners));
  for (int i = 0; i < Loader3DS::kMaxDepth + 2; ++i) deep = Chunk(0xA010, deep);
  // A valid material with a loadable texture comes before each fault, so a failed load must also
  // undo that brush and texture.
  const std::string material = Material("A", DiffuseB(1, 2, 3) + Map(0xA200, std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png"));
  const struct {
    const char* what;
    std::string editor;
  } cases[] = {
      {"chunk length under 6", material + Chunk(0x4000, Str("o")).substr(0, 2) + Raw(std::uint32_t{2}) + std::string(10, 'x')},
      {"chunk length 0", material + U16(0x1234) + Raw(std::uint32_t{0}) + std::string(10, 'x')},
      {"chunk past its parent", Chunk(0x4000, Str("o") + U16(0x4100) + Raw(std::uint32_t{400}) + Vertices(kCorners))},
      {"header cut short at the end", material + Object("o", Vertices(kCorners)) + "abc"},
      {"vertex count past the end", material + Object("o", Chunk(0x4110, U16(9) + std::string(12 * 8, '\0')))},
      {"face count past the end", material + Object("o", Vertices(kCorners) + Chunk(0x4120, U16(3) + std::string(16, '\0')))},
      {"corner at the vertex count", material + Object("o", Vertices(kCorners) + Faces({{0, 1, 8}}))},
      {"face before any vertex", material + Object("o", Faces({{0, 1, 2}}))},
      {"material face at the face count", material + Object("o", Vertices(kCorners) + Faces(kCubeFaces, FaceMat("A", {12})))},
      {"material list cut short", material + Object("o", Vertices(kCorners) + Faces(kCubeFaces, Chunk(0x4130, Str("A") + U16(4) + U16(1))))},
      {"map list over the vertex count", material + Object("o", Vertices({{0, 0, 0}}) + MapList({{0, 0}, {1, 1}}))},
      {"vertex list in a short chunk", material + Object("o", Chunk(0x4110, U16(1) + F32(1)))},
      {"nested too deep", deep},
  };
  for (const auto& c : cases) {
    lines_.clear();
    // The texture count before the load; a failed load must leave it unchanged.
    const int textures = static_cast<int>(Texture::tex_list.size());
    EXPECT_EQ(Load(File3DS(c.editor)), nullptr) << c.what;
    ASSERT_EQ(lines_.size(), 1u) << c.what;
    // rfind from position 0 checks that the line starts with this prefix.
    EXPECT_EQ(lines_[0].rfind("Error: Can't Load 3DS File '", 0), 0u) << lines_[0];
    EXPECT_TRUE(Entity::entity_list.empty()) << c.what;
    EXPECT_TRUE(Brush::brush_list.empty()) << c.what;
    EXPECT_EQ(static_cast<int>(Texture::tex_list.size()), textures) << c.what;
  }
}

// Both entry points take a ".3ds" path to this reader, and both yield the cube's one surface of 12
// triangles.
TEST_F(Loader3DSTest, ModelLoadingChoosesTheReaderByExactExtension) {
  const std::string bytes = File3DS(Object("o", Vertices(kCorners) + Faces(kCubeFaces)));
  const std::string path = Path(".3ds");
  std::ofstream(path, std::ios::binary) << bytes;
  Mesh* anim = Mesh::LoadAnimMesh(path);
  Mesh* flat = Mesh::LoadMesh(path);
  std::remove(path.c_str());
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(anim->CountSurfaces(), 1);
  EXPECT_EQ(flat->GetSurface(1)->no_tris, 12);
}

// The real files: every object's faces once, in base or material surfaces
// (the totals are what each file's face lists and face-material lists hold).
TEST_F(Loader3DSTest, RealFiles) {
  // Expected totals per file: surfaces, triangles over all surfaces, and vertices over all
  // surfaces, including material copies.
  const struct {
    const char* file;
    int surfaces, tris, verts;
  } cases[] = {
      {"CameraRollAnim.3ds", 1, 12, 26},
      {"CameraRollAnimWithChildObject.3ds", 2, 24, 52},
      {"RotatingCube.3DS", 1, 12, 26},
      {"TargetCameraAnim.3ds", 1, 12, 26},
      {"cube_with_diffuse_texture.3DS", 1, 12, 36},
      {"cube_with_specular_texture.3DS", 1, 12, 36},
      {"cubes_with_alpha.3DS", 5, 60, 180},
      {"fels.3ds", 1, 768, 2304},
      {"test1.3ds", 9, 108, 324},
      {"testFormatDetection", 4, 1368, 4104},
  };
  for (const auto& c : cases) {
    Mesh* m = Loader3DS::Load3DS(kModels + c.file);
    ASSERT_NE(m, nullptr) << c.file;
    EXPECT_EQ(m->CountSurfaces(), c.surfaces) << c.file;
    int tris = 0, verts = 0;
    for (Surface* s : m->surf_list) {
      tris += s->no_tris;
      verts += s->no_verts;
      for (int t = 0; t < s->no_tris; ++t)
        for (int k = 0; k < 3; ++k) ASSERT_LT(s->TriangleVertex(t, k), s->no_verts);
    }
    EXPECT_EQ(tris, c.tris) << c.file;
    EXPECT_EQ(verts, c.verts) << c.file;
    // Freed each time so that entities from one file do not pile up into the next.
    m->FreeEntity();
  }
  // test1.3ds: three materials, the first object's faces painted with the
  // brush named "2 - Default".
  Mesh* m = Loader3DS::Load3DS(kModels + "test1.3ds");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetSurface(1)->brush->name, "2 - Default");
  EXPECT_EQ(m->GetSurface(2)->brush->name, "1 - Default");
  // None of the real files may log a load failure.
  for (const std::string& line : lines_) EXPECT_EQ(line.find("Can't Load 3DS"), std::string::npos) << line;
}

TEST_F(Loader3DSTest, TruncationsAndByteFlipsNeverCrash) {
  const std::string fixture =
      File3DS(Material("A", DiffuseF(1, 0.5f, 0) + Map(0xA200, "no_such.png", Chunk(0xA356, F32(2.0f)))) +
              Object("cube", Vertices(kCorners) + MapList({{0, 0}, {1, 1}}) + Faces(kCubeFaces, FaceMat("A", {1, 3, 5}))));
  // A fixed seed makes the byte flips the same on every run.
  std::mt19937 rng(777);
  for (const std::string& source : {fixture, ReadAll(kModels + "test1.3ds"), ReadAll(kModels + "fels.3ds")}) {
    ASSERT_FALSE(source.empty());
    // About 120 cut points per source, whatever its size; the +1 keeps the step above zero for
    // sources under 120 bytes.
    const size_t step = source.size() / 120 + 1;
    for (size_t cut = 0; cut < source.size(); cut += step) {
      std::string cut_file = source.substr(0, cut);
      // Keep MAIN's length equal to the file, so the cut reaches the chunks.
      if (cut_file.size() >= 6) {
        const std::uint32_t len = static_cast<std::uint32_t>(cut_file.size());
        std::memcpy(cut_file.data() + 2, &len, 4);
      }
      if (Mesh* m = Load(cut_file)) m->FreeEntity();
    }
    for (int i = 0; i < 250; ++i) {
      std::string damaged = source;
      // Flips three bytes from offset 6 on, so the outer header stays valid and parsing reaches
      // the damage.
      for (int k = 0; k < 3; ++k) damaged[6 + rng() % (damaged.size() - 6)] = static_cast<char>(rng() & 0xff);
      if (Mesh* m = Load(damaged)) {
        for (Surface* s : m->surf_list)
          for (int t = 0; t < s->no_tris; ++t)
            for (int c = 0; c < 3; ++c) ASSERT_LT(s->TriangleVertex(t, c), s->no_verts);
        m->FreeEntity();
      }
    }
    while (!Brush::brush_list.empty()) Brush::brush_list.front()->FreeBrush();
  }
  // Each mesh that loaded was freed, so none may remain once all sources are done.
  EXPECT_TRUE(Entity::entity_list.empty());
}

}  // namespace
