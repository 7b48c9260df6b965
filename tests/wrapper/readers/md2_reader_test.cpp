// The wrapper's MD2 reader: the two real models of the test-model package
// read as the engine reads them but for the axis matrix, their normals
// agreeing with their faces, the layout of the mesh on small written files,
// the trace lines, damaged files refused with one line and nothing left
// behind, the loader list's static collapse, the LoadMD2 command, and
// truncations and byte flips under the sanitizers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/surface.h"
#include "tests/formats/md2_writer.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/readers/reader_fixture.h"
#include "toolkit/paths.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/readers/md2_reader.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;
using md2test::Grid;
using md2test::Md2File;

const std::string kModels = "/usr/share/assimp/models/MD2/";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The engine surface under a wrapper, for the sizes of its arrays.
Surface& Engine(const Ref<TSurface>& s) { return *InstanceAs<Surface>(s); }

// How well a mesh's vertex normals agree with its faces: the mean, over
// every triangle of its surfaces, of the dot product of the triangle's unit
// face direction with the direction of its corners' normals added up (1:
// every normal along its face; about 0: normals across the faces, as when a
// model is lit lying on its back).
double MeanAgreement(const Ref<TMesh>& mesh) {
  double sum = 0.0;
  int faces = 0;
  for (int n = 1; n <= mesh->CountSurfaces(); ++n) {
    Ref<TSurface> s = mesh->GetSurface(n);
    for (int t = 0; t < s->CountTriangles(); ++t) {
      float p[3][3];
      double normal[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        const int v = s->TriangleVertex(t, k);
        p[k][0] = s->VertexX(v);
        p[k][1] = s->VertexY(v);
        p[k][2] = s->VertexZ(v);
        normal[0] += s->VertexNX(v);
        normal[1] += s->VertexNY(v);
        normal[2] += s->VertexNZ(v);
      }
      const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
      const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
      const double f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      const double flen = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
      const double nlen = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
      if (flen < 1e-9) continue;  // a degenerate triangle faces nowhere
      ++faces;
      if (nlen > 1e-9) sum += (f[0] * normal[0] + f[1] * normal[1] + f[2] * normal[2]) / (flen * nlen);
    }
  }
  return faces > 0 ? sum / faces : 0.0;
}

class MD2ReaderTest : public meshes::ReaderTest {
 protected:
  MD2ReaderTest() : ReaderTest("md2_reader_test_") {}
  void TearDown() override {
    SetLoaderMatrix("md2", 1, 0, 0, 0, 0, 1, 0, -1, 0);
    ReaderTest::TearDown();
  }
  std::string Write(const std::string& bytes, const std::string& name = "model.md2") {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Reads the bytes through TMD2 from a memory stream.
  static Ref<TMesh> Read(const std::string& bytes, const std::string& url = "m.md2",
                         const Ref<TEntity>& parent = nullptr) {
    toolkit::StreamPtr s = toolkit::CreateRamStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return TMD2::LoadMD2FromStream(*s, url, parent);
  }
  static std::size_t Surfaces() { return TSurface::Family().size(); }
  // The drawable surface (the surface list keeps it while no_surfs reads -1).
  static Ref<TSurface> First(const Ref<TMesh>& m) {
    m->CopyList(m->surf_list);
    const std::vector<Ref<TSurface>> all = m->surf_list.Snapshot();
    return all.size() == 1 ? all[0] : nullptr;
  }
  static Ref<TSurface> Anim(const Ref<TMesh>& m) {
    m->CopyList(m->anim_surf_list);
    const std::vector<Ref<TSurface>> all = m->anim_surf_list.Snapshot();
    return all.size() == 1 ? all[0] : nullptr;
  }
};

// Both real models, through the loader list with the wrapper's reader and
// with the engine's: the same triangles, texture pairs and key frames;
// positions and normals the engine's turned by the "md2" axis matrix (the
// file's z becomes y), so the figures stand tallest along y here.
TEST_F(MD2ReaderTest, RealModelsReadAsTheEngineReadsThemTurnedUpright) {
  const struct {
    const char* file;
    const char* name;
    int verts, tris, frames;
  } cases[] = {{"sydney.md2", "stand1", 342, 679, 198}, {"faerie.md2", "stand01", 366, 654, 198}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MeshLoader("trw", 0);
    Ref<TMesh> ours = LoadAnimMesh(kModels + c.file);
    ASSERT_NE(ours, nullptr);
    MeshLoader("vorn", 0);
    Ref<TMesh> engine = LoadAnimMesh(kModels + c.file);
    ASSERT_NE(engine, nullptr);

    EXPECT_EQ(ours->GetString(ours->name), c.name);
    EXPECT_EQ(engine->GetString(engine->name), "");
    for (const Ref<TMesh>& m : {ours, engine}) {
      EXPECT_EQ(m->GetString(m->class_name), "Mesh");
      EXPECT_EQ(*m->anim, 2);
      EXPECT_EQ(m->anim_seqs_first[0], 0);
      EXPECT_EQ(m->anim_seqs_last[0], c.frames - 1);
      EXPECT_EQ(m->CountSurfaces(), -1);
      EXPECT_TRUE(TEntity::entity_list().Contains(m.get()));
    }
    Ref<TSurface> a = First(ours), b = First(engine);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(*a->no_verts, c.verts);
    ASSERT_EQ(*b->no_verts, c.verts);
    ASSERT_EQ(a->CountTriangles(), c.tris);
    ASSERT_EQ(b->CountTriangles(), c.tris);
    const std::size_t V = static_cast<std::size_t>(c.verts), F = static_cast<std::size_t>(c.frames);
    ASSERT_EQ(Engine(a).vert_coords.size(), F * V * 3);
    ASSERT_EQ(Engine(a).vert_norm.size(), F * V * 3);
    ASSERT_EQ(Engine(b).vert_coords.size(), F * V * 3);
    // The wrapper's second texture set and colours: one vertex set of zeros.
    EXPECT_EQ(Engine(a).vert_tex_coords1, std::vector<float>(V * 2, 0.0f));
    EXPECT_EQ(Engine(a).vert_col, std::vector<float>(V * 4, 0.0f));

    EXPECT_EQ(Engine(a).tris, Engine(b).tris);
    for (std::size_t i = 0; i < V * 2; ++i)
      ASSERT_NEAR(Engine(a).vert_tex_coords0[i], Engine(b).vert_tex_coords0[i], 1e-6f) << i;
    // Stored forms: engine (x, y, -z), wrapper (x, z, y); the normals are
    // turned as the positions are.
    for (const auto& [p, q] : {std::pair{&Engine(a).vert_coords, &Engine(b).vert_coords},
                               std::pair{&Engine(a).vert_norm, &Engine(b).vert_norm}}) {
      for (std::size_t i = 0; i < F * V * 3; i += 3) {
        ASSERT_FLOAT_EQ((*p)[i], (*q)[i]) << i;
        ASSERT_FLOAT_EQ((*p)[i + 1], -(*q)[i + 2]) << i;
        ASSERT_FLOAT_EQ((*p)[i + 2], (*q)[i + 1]) << i;
      }
    }
    // Upright: frame 0 is tallest along y.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int j = 0; j < c.verts; ++j) {
      const float v[3] = {a->VertexX(j), a->VertexY(j), a->VertexZ(j)};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    EXPECT_GT(hi[1] - lo[1], 1.5f * (hi[0] - lo[0]));
    EXPECT_GT(hi[1] - lo[1], 1.5f * (hi[2] - lo[2]));

    Ref<TSurface> ka = Anim(ours), kb = Anim(engine);
    ASSERT_NE(ka, nullptr);
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(*ka->no_verts, c.verts);
    EXPECT_EQ(Engine(ka).vert_coords, std::vector<float>(V * 3, 0.0f));
    EXPECT_EQ(Engine(ka).vert_weight4, Engine(kb).vert_weight4);
    ASSERT_EQ(Engine(ka).vert_weight4.size(), F);
    EXPECT_EQ(Engine(ka).vert_weight4.back(), static_cast<float>(c.frames - 1));
  }
}

// The model animates between its frames under the world update.
TEST_F(MD2ReaderTest, TheRealModelMovesUnderTheWorldUpdate) {
  Ref<TMesh> m = LoadAnimMesh(kModels + "faerie.md2");
  ASSERT_NE(m, nullptr);
  Ref<TSurface> k = Anim(m);
  ASSERT_NE(k, nullptr);
  m->Animate(1, 0.5f, 0, 0);
  qvUpdateWorld(1.0f);
  const std::vector<float> before = Engine(k).vert_coords;
  for (int i = 0; i < 3; ++i) qvUpdateWorld(1.0f);
  const std::vector<float> after = Engine(k).vert_coords;
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
  // Whatever the frame, the interpolated figure still stands along y.
  float lo = 1e9f, hi = -1e9f, wide = 0;
  for (std::size_t i = 0; i < after.size(); i += 3) {
    lo = std::min(lo, after[i + 1]);
    hi = std::max(hi, after[i + 1]);
    wide = std::max(wide, std::abs(after[i + 2]));
  }
  EXPECT_GT(hi - lo, wide);
}

// The normals are turned into the mesh's axes with the positions, so the
// real models are lit along their faces: as well as by normals worked out
// from the faces themselves (the cube is the yardstick, every normal along
// its face). Left in the file's axes, sydney's read 0.38. Under an axis
// matrix that stretches the model to four times its height the normals
// still follow the stretched faces (turned by the matrix itself, as
// positions are, sydney's read 0.68 where its faces give 0.85).
TEST_F(MD2ReaderTest, NormalsFollowTheFacesOfTheRealModels) {
  EXPECT_GT(MeanAgreement(TMesh::CreateCube(nullptr)), 0.99);
  const struct {
    const char* name;
    float m[9];
  } matrices[] = {{"md2 axes", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
                  {"md2 axes, four times as tall", {1, 0, 0, 0, 0, 4, 0, -1, 0}}};
  for (const auto& c : matrices) {
    SCOPED_TRACE(c.name);
    SetLoaderMatrix("md2", c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], c.m[6], c.m[7], c.m[8]);
    for (const char* file : {"sydney.md2", "faerie.md2"}) {
      SCOPED_TRACE(file);
      Ref<TMesh> m = LoadMesh(kModels + file);
      ASSERT_NE(m, nullptr);
      ASSERT_GE(m->CountSurfaces(), 1);
      const double read = MeanAgreement(m);
      EXPECT_GT(read, 0.8);
      m->UpdateNormals();
      EXPECT_NEAR(read, MeanAgreement(m), 0.03);
    }
  }
}

TEST_F(MD2ReaderTest, LayoutOfTheMeshOnWrittenFiles) {
  // Three frames of ten vertices.
  {
    Ref<TMesh> m = Read(Grid(3, 10).Bytes());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetString(m->name), "stand");
    EXPECT_EQ(m->CountSurfaces(), -1);
    EXPECT_EQ(*m->anim, 2);
    EXPECT_EQ(m->anim_seqs_last[0], 2);
    Ref<TSurface> s = First(m);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s->no_verts, 10);
    ASSERT_EQ(Engine(s).vert_coords.size(), 90u);
    // Frame f, vertex j decodes to (j, f, 2), stored through the axis matrix as (j, 2, f).
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < 10; ++j) {
        const float* p = &Engine(s).vert_coords[static_cast<std::size_t>((f * 10 + j) * 3)];
        EXPECT_EQ(p[0], static_cast<float>(j));
        EXPECT_EQ(p[1], 2.0f);
        EXPECT_EQ(p[2], static_cast<float>(f));
      }
    // Texture pair j is (2j / 64, j / 32).
    EXPECT_FLOAT_EQ(s->VertexU(7), 14.0f / 64.0f);
    EXPECT_FLOAT_EQ(s->VertexV(7), 7.0f / 32.0f);
    Ref<TSurface> k = Anim(m);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(Engine(k).vert_coords, std::vector<float>(30, 0.0f));
    EXPECT_EQ(Engine(k).vert_weight4, (std::vector<float>{0, 1, 2}));
  }
  // One frame: no vertex animation; the key-frame list is {0}.
  {
    Ref<TMesh> m = Read(Grid(1, 4).Bytes());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m->anim, 0);
    EXPECT_EQ(m->anim_seqs_last[0], 0);
    EXPECT_EQ(Engine(Anim(m)).vert_weight4, std::vector<float>{0});
  }
  // Normal number 5 is the file's (0, 0, 1), its up: turned by the matrix
  // as positions are, without their translation, and made unit length again
  // under a matrix that scales; corners reversed.
  {
    Md2File f = Grid(1, 3);
    f.frames[0].verts[1].n = 5;
    const struct {
      float m[9];
      float nx, ny, nz;
    } matrices[] = {{{1, 0, 0, 0, 0, 1, 0, -1, 0}, 0, 1, 0},
                    {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 1},
                    {{3, 0, 0, 0, 0, 3, 0, -3, 0}, 0, 1, 0}};
    for (const auto& c : matrices) {
      SetLoaderMatrix("md2", c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], c.m[6], c.m[7], c.m[8]);
      if (const Ref<TMatrix>& axes = loader_matrix()) axes->SetTranslate(7, 8, 9);
      Ref<TMesh> m = Read(f.Bytes());
      ASSERT_NE(m, nullptr);
      Ref<TSurface> s = First(m);
      EXPECT_FLOAT_EQ(s->VertexNX(1), c.nx);
      EXPECT_FLOAT_EQ(s->VertexNY(1), c.ny);
      EXPECT_FLOAT_EQ(s->VertexNZ(1), c.nz);
      ASSERT_EQ(s->CountTriangles(), 1);
      EXPECT_EQ(s->TriangleVertex(0, 0), 2);
      EXPECT_EQ(s->TriangleVertex(0, 1), 1);
      EXPECT_EQ(s->TriangleVertex(0, 2), 0);
    }
    SetLoaderMatrix("md2", 1, 0, 0, 0, 0, 1, 0, -1, 0);
  }
  // A vertex decoding to (1, 2, 3): (1, 3, -2) through the "md2" matrix,
  // (1, 2, 3) once the matrix is the identity. Scale and translation apply.
  {
    Md2File f = Grid(1, 3);
    f.frames[0].scale[0] = 0.5f;
    f.frames[0].move[0] = 0.5f;
    f.frames[0].verts[0] = {1, 2, 3, 0};
    Ref<TMesh> m = Read(f.Bytes());
    Ref<TSurface> s = First(m);
    EXPECT_FLOAT_EQ(s->VertexX(0), 1.0f);
    EXPECT_FLOAT_EQ(s->VertexY(0), 3.0f);
    EXPECT_FLOAT_EQ(s->VertexZ(0), -2.0f);
    SetLoaderMatrix("MD2", 1, 0, 0, 0, 1, 0, 0, 0, 1);
    s = First(Read(f.Bytes()));
    EXPECT_FLOAT_EQ(s->VertexX(0), 1.0f);
    EXPECT_FLOAT_EQ(s->VertexY(0), 2.0f);
    EXPECT_FLOAT_EQ(s->VertexZ(0), 3.0f);
  }
  // Frame names: the text before the zero padding, blanks trimmed.
  struct NameCase {
    std::string raw, name;
  };
  for (const NameCase& c : {NameCase{"stand", "stand"}, NameCase{"  run 1\t", "run 1"},
                            NameCase{std::string("pain\0junk", 9), "pain"}, NameCase{"", ""},
                            NameCase{"abcdefghijklmnop", "abcdefghijklmnop"}}) {
    Md2File f = Grid(2, 3);
    f.frames[0].name = c.raw;
    f.frames[1].name = "other";
    Ref<TMesh> m = Read(f.Bytes());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetString(m->name), c.name) << c.raw;
  }
  // Under a parent: its child, with its world matrix.
  {
    Ref<TMesh> parent = TMesh::CreateMesh(nullptr);
    parent->PositionEntity(5, 0, 0);
    Ref<TMesh> m = Read(Grid(2, 3).Bytes(), "m.md2", parent);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetParent(), parent);
    EXPECT_FLOAT_EQ(m->EntityX(1), 5.0f);
  }
}

TEST_F(MD2ReaderTest, VersionOtherThanEightIsReadWithALine) {
  Md2File f = Grid(2, 3);
  f.version = 7;
  meshes::LogCapture log;
  Ref<TMesh> m = Read(f.Bytes());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(First(m)->CountTriangles(), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{" Invalid MD2 version: 7"});
}

TEST_F(MD2ReaderTest, TraceLinesWhenSwitchedOn) {
  Md2File f = Grid(2, 3);
  f.frames[0].scale[1] = 0.25f;
  f.frames[1].move[2] = -1.5f;
  f.frames[1].name = "walk";
  MeshLoader("debug", 0);
  meshes::LogCapture log;
  ASSERT_NE(Read(f.Bytes()), nullptr);
  const std::vector<std::string> expected = {
      " skinwidth: 64", " skinheight: 32", " framesize: 52", " num_skins: 0", " num_vertices: 3",
      " num_st: 3", " num_tris: 1", " num_frames: 2", " offset_skins: 196", " offset_st: 68",
      " offset_tris: 80", " offset_frames: 92",
      " frames[0].name: stand", " scale: 1.00000000, 0.250000000, 1.00000000",
      " trans: 0.00000000, 0.00000000, 0.00000000",
      " frames[1].name: walk", " scale: 1.00000000, 1.00000000, 1.00000000",
      " trans: 0.00000000, 0.00000000, -1.50000000", ""};
  EXPECT_EQ(log.lines(), expected);
  // Off: the reader is silent.
  MeshLoader("nodebug", 0);
  meshes::LogCapture quiet;
  ASSERT_NE(Read(f.Bytes()), nullptr);
  EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(MD2ReaderTest, DamagedFilesGiveNullOneLineAndLeaveNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  auto forced = [](std::map<int, std::int32_t> fields) {
    Md2File f = Grid(2, 4);
    f.forced = std::move(fields);
    return f.Bytes();
  };
  // Header field numbers: 2 skinwidth, 3 skinheight, 5 num_skins, 6 num_vertices,
  // 7 num_st, 8 num_tris, 10 num_frames, 11-14 the offsets of skins, st, tris, frames.
  std::vector<Case> cases = {
      {"wrong ident", forced({{0, 0x32504448}})},
      {"negative skins", forced({{5, -1}})},
      {"negative vertices", forced({{6, -4}})},
      {"negative texture pairs", forced({{7, -1}})},
      {"negative triangles", forced({{8, -2}})},
      {"negative frames", forced({{10, -1}})},
      {"no frame", forced({{10, 0}})},
      {"skin width 0", forced({{2, 0}})},
      {"skin height negative", forced({{3, -32}})},
      {"vertices over 65,536", forced({{6, 65537}})},
      {"skins past the end", forced({{5, 4}})},
      {"texture pairs past the end", forced({{7, 1000}})},
      {"triangles past the end", forced({{8, 1000}})},
      {"frames past the end", forced({{10, 3}})},
      {"negative frame offset", forced({{14, -8}})},
      {"texture offset past the end", forced({{12, 1 << 30}})},
      // 2^20 frames of 65,536 vertices: the section's size overflows 32 bits.
      {"frames whose size needs 64 bits", forced({{6, 65536}, {10, 1 << 20}, {14, 68}})},
  };
  {
    Md2File f = Grid(2, 4);
    f.tris[1][2] = 4;
    cases.push_back({"triangle vertex 4 of 4", f.Bytes()});
  }
  {
    Md2File f = Grid(2, 4);
    f.tris[0][4] = 4;
    cases.push_back({"texture pair 4 of 4", f.Bytes()});
  }
  for (int n : {162, 255}) {
    Md2File f = Grid(2, 4);
    f.frames[1].verts[3].n = static_cast<std::uint8_t>(n);
    cases.push_back({n == 162 ? "normal 162" : "normal 255", f.Bytes()});
  }
  cases.push_back({"the header cut short", Grid(2, 4).Bytes().substr(0, 40)});
  cases.push_back({"two bytes", "ID"});
  cases.push_back({"nothing", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t entities = Entities();
    const std::size_t surfaces = Surfaces();
    meshes::LogCapture log;
    EXPECT_EQ(Read(c.bytes, "dir/m.md2"), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{" Invalid MD2 file: dir/m.md2"});
    EXPECT_EQ(Entities(), entities);
    EXPECT_EQ(Surfaces(), surfaces);
    EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
  }
  // Through the loader list: the reader's line, then the list's.
  const std::string path = Write(cases[1].bytes, "bad.md2");
  const std::int32_t entities = Entities();
  meshes::LogCapture log;
  EXPECT_EQ(LoadAnimMesh(path), nullptr);
  EXPECT_EQ(LoadMesh(path), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{" Invalid MD2 file: " + path, " LoadAnimMesh failed: " + path,
                                                   " Invalid MD2 file: " + path, " LoadMesh failed: " + path}));
  EXPECT_EQ(Entities(), entities);
  EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
}

// A stream that claims more bytes than it delivers: the read fails inside
// the reader, which frees what it made, writes its line and passes the error on.
class ShortStream : public toolkit::Stream {
 public:
  ShortStream(std::string bytes, long long claimed) : bytes_(std::move(bytes)), claimed_(claimed) {}
  long long Pos() const override { return pos_; }
  long long Size() const override { return claimed_; }
  long long Seek(long long pos) override { return pos_ = std::clamp(pos, 0LL, claimed_); }
  size_t Read(void* buffer, size_t count) override {
    const long long left = std::max(0LL, static_cast<long long>(bytes_.size()) - pos_);
    const size_t n = std::min(count, static_cast<size_t>(left));
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += static_cast<long long>(n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  void Close() override {}

 private:
  std::string bytes_;
  long long claimed_;
  long long pos_ = 0;
};

TEST_F(MD2ReaderTest, AStreamFailingInsideTheReaderLeavesNothing) {
  const std::string whole = Grid(3, 10).Bytes();
  const std::int32_t entities = Entities();
  const std::size_t surfaces = Surfaces();
  meshes::LogCapture log;
  ShortStream stream(whole.substr(0, whole.size() - 20), static_cast<long long>(whole.size()));
  EXPECT_THROW(TMD2::LoadMD2FromStream(stream, "cut.md2", nullptr), toolkit::StreamError);
  EXPECT_EQ(log.lines(), std::vector<std::string>{" Invalid MD2 file: cut.md2"});
  EXPECT_EQ(Entities(), entities);
  EXPECT_EQ(Surfaces(), surfaces);
}

TEST_F(MD2ReaderTest, TheLoadMD2CommandReadsAnyNameInAnyMode) {
  const std::string path = Write(Grid(3, 10).Bytes(), "model.bin");
  MeshLoader("vorn", 0);  // the loader list would not ask the wrapper's readers
  Ref<TEntity> parent = TMesh::CreateMesh(nullptr);
  Ref<TMesh> m = LoadMD2(path, parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetParent(), parent);
  EXPECT_EQ(*m->anim, 2);
  EXPECT_EQ(*First(m)->no_verts, 10);

  meshes::LogCapture log;
  const std::string missing = (dir_ / "none.md2").string();
  EXPECT_EQ(LoadMD2(missing), nullptr);
  EXPECT_EQ(LoadMD2(""), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{" Invalid MD2 stream: " + missing, " Invalid MD2 stream: "}));
}

// LoadMesh collapses the model to one static mesh holding frame 0: the
// surface that no_surfs -1 hides from the count is merged all the same.
TEST_F(MD2ReaderTest, TheStaticCollapseKeepsFrameZero) {
  const std::string path = Write(Grid(3, 10).Bytes(), "grid.md2");
  Ref<TMesh> anim = LoadAnimMesh(path);
  ASSERT_NE(anim, nullptr);
  Ref<TSurface> frames = First(anim);
  const std::int32_t entities = Entities();
  const std::size_t surfaces = Surfaces();

  Ref<TMesh> parent = TMesh::CreateMesh(nullptr);
  parent->PositionEntity(5, 0, 0);
  for (const Ref<TEntity>& p : {Ref<TEntity>(), Ref<TEntity>(parent)}) {
    SCOPED_TRACE(p == nullptr ? "no parent" : "under a parent");
    Ref<TMesh> flat = LoadMesh(path, p);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetParent(), p);
    EXPECT_EQ(flat->GetString(flat->name), "stand");
    EXPECT_EQ(*flat->anim, 0);
    EXPECT_TRUE(flat->anim_surf_list.Snapshot().empty());
    ASSERT_EQ(flat->CountSurfaces(), 1);
    Ref<TSurface> s = flat->GetSurface(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CountVertices(), 10);
    EXPECT_EQ(s->CountTriangles(), 8);
    // Frame 0's vertices, in the model's own space; the mesh stands where its parent does.
    for (int j = 0; j < 10; ++j) {
      EXPECT_FLOAT_EQ(s->VertexX(j), frames->VertexX(j));
      EXPECT_FLOAT_EQ(s->VertexY(j), frames->VertexY(j));
      EXPECT_FLOAT_EQ(s->VertexZ(j), frames->VertexZ(j));
    }
    EXPECT_FLOAT_EQ(flat->EntityX(1), p == nullptr ? 0.0f : 5.0f);
    EXPECT_FLOAT_EQ(flat->MeshWidth(), 9.0f);
    EXPECT_FLOAT_EQ(flat->MeshDepth(), 0.0f);  // frame 0 lies in z = 0
  }
  // The model read on the way is gone: the list holds the two static meshes and the parent.
  EXPECT_EQ(Entities(), entities + 3);
  EXPECT_EQ(Surfaces(), surfaces + 2);
}

TEST_F(MD2ReaderTest, TruncationsAndByteFlipsGiveAModelOrNothing) {
  const std::string fixture = Grid(3, 12).Bytes();
  const std::string real = ReadAll(kModels + "faerie.md2");
  ASSERT_FALSE(real.empty());
  meshes::LogCapture quiet;
  auto check = [&](const std::string& bytes) {
    const std::int32_t entities = Entities();
    const std::size_t surfaces = Surfaces();
    Ref<TMesh> m;
    // Every section is checked against the stream first: no read runs past its end.
    ASSERT_NO_THROW(m = Read(bytes));
    if (m == nullptr) {
      ASSERT_EQ(Entities(), entities);
      ASSERT_EQ(Surfaces(), surfaces);
      return;
    }
    Ref<TSurface> s = First(m);
    ASSERT_NE(s, nullptr);
    const Surface& e = Engine(s);
    const std::size_t V = static_cast<std::size_t>(*s->no_verts);
    ASSERT_EQ(e.vert_coords.size() % (V * 3 == 0 ? 1 : V * 3), 0u);
    for (std::uint16_t c : e.tris) ASSERT_LT(c, V);
    m->FreeEntity();
  };
  std::mt19937 rng(2026);
  for (const std::string& source : {fixture, real}) {
    const std::size_t step = source.size() / 200 + 1;
    for (std::size_t cut = 0; cut < source.size(); cut += step) {
      check(source.substr(0, cut));
      if (HasFailure()) return;
    }
    for (int i = 0; i < 400; ++i) {
      std::string bytes = source;
      // Flips in the header hit counts and offsets; the rest land anywhere.
      for (int k = 0; k < 3; ++k) {
        const std::size_t at = i % 2 == 0 ? rng() % 68 : rng() % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1u << (rng() % 8)));
      }
      check(bytes);
      if (HasFailure()) return;
    }
  }
}

// LoadMesh under a parent: the static mesh holds the same vertices as
// without one and stands where the parent stands, for MD2 and B3D alike.
TEST_F(MD2ReaderTest, AStaticMeshUnderAParentIsPlacedOnce) {
  const std::string door = "/usr/share/games/minetest/games/minetest_game/mods/doors/models/door_a.b3d";
  const std::string grid = Write(Grid(2, 10).Bytes(), "grid.md2");
  Ref<TMesh> parent = TMesh::CreateMesh(nullptr);
  parent->PositionEntity(5, 0, 0);
  for (const std::string& path : {door, grid}) {
    SCOPED_TRACE(path);
    Ref<TMesh> alone = LoadMesh(path);
    Ref<TMesh> placed = LoadMesh(path, parent);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->CountSurfaces(), alone->CountSurfaces());
    ASSERT_GE(alone->CountSurfaces(), 1);
    for (int i = 1; i <= alone->CountSurfaces(); ++i) {
      Ref<TSurface> a = alone->GetSurface(i), b = placed->GetSurface(i);
      ASSERT_EQ(b->CountVertices(), a->CountVertices());
      for (int v = 0; v < a->CountVertices(); ++v) {
        ASSERT_FLOAT_EQ(b->VertexX(v), a->VertexX(v)) << v;
        ASSERT_FLOAT_EQ(b->VertexY(v), a->VertexY(v)) << v;
        ASSERT_FLOAT_EQ(b->VertexZ(v), a->VertexZ(v)) << v;
      }
    }
    EXPECT_FLOAT_EQ(alone->EntityX(1), 0.0f);
    EXPECT_FLOAT_EQ(placed->EntityX(1), 5.0f);
    EXPECT_EQ(placed->GetParent(), parent);
  }
}

}  // namespace
