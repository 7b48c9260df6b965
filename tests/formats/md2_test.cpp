// The engine's MD2 reader: small files that show the layout of the mesh it
// builds, the two real models of the test-model package (frames, key frames,
// axes, and the normal numbers against the faces around each vertex), the
// damaged files it refuses, and truncations and byte flips under the
// sanitizers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/formats/md2.h"
#include "engine/formats/md2_normals.h"
#include "engine/formats/model_readers.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/formats/md2_writer.h"
#include "tests/geometry/geometry_fixtures.h"

namespace {

const std::string kModels = "/usr/share/assimp/models/MD2/";

using md2test::Grid;
using md2test::Md2File;

std::vector<std::string>* g_lines = nullptr;
void Collect(const std::string& line) {
  if (g_lines != nullptr) g_lines->push_back(line);
}

class MD2Test : public geotest::GeometryTest {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    old_hook_ = SetLogHook(&Collect);
  }
  void TearDown() override {
    SetLogHook(old_hook_);
    g_lines = nullptr;
    geotest::GeometryTest::TearDown();
  }

  // Writes the bytes to a file of their own and loads it.
  Mesh* Load(const std::string& bytes, const std::string& ext = ".md2") {
    const std::string path = ::testing::TempDir() + "md2_" + std::to_string(getpid()) + "_" +
                             std::to_string(counter_++) + ext;
    std::ofstream(path, std::ios::binary) << bytes;
    Mesh* m = MD2::LoadMD2(path);
    std::remove(path.c_str());
    return m;
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> lines_;
  LogHook old_hook_ = nullptr;
  int counter_ = 0;
};

Surface* First(Mesh* m) { return m->surf_list.empty() ? nullptr : m->surf_list.front(); }
Surface* Anim(Mesh* m) { return m->anim_surf_list.empty() ? nullptr : m->anim_surf_list.front(); }

TEST_F(MD2Test, ThreeFramesOfTenVertices) {
  Mesh* m = Load(Grid(3, 10).Bytes());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->name, "");
  EXPECT_EQ(m->CountSurfaces(), -1);
  ASSERT_EQ(m->surf_list.size(), 1u);
  ASSERT_EQ(m->anim_surf_list.size(), 1u);
  Surface* s = First(m);
  EXPECT_EQ(s->no_verts, 10);
  EXPECT_EQ(s->no_tris, 8);
  ASSERT_EQ(s->vert_coords.size(), 90u);
  ASSERT_EQ(s->vert_norm.size(), 90u);
  EXPECT_EQ(s->vert_col.size(), 120u);
  EXPECT_EQ(s->vert_tex_coords1.size(), 60u);
  EXPECT_EQ(s->vert_tex_coords0.size(), 20u);
  // Frame f, vertex j at float (f * 10 + j) * 3, stored z negated.
  for (int f = 0; f < 3; ++f)
    for (int j = 0; j < 10; ++j) {
      const size_t i = static_cast<size_t>(f * 10 + j) * 3;
      EXPECT_EQ(s->vert_coords[i], static_cast<float>(j));
      EXPECT_EQ(s->vert_coords[i + 1], static_cast<float>(f));
      EXPECT_EQ(s->vert_coords[i + 2], -2.0f);
      EXPECT_EQ(s->vert_norm[i + 2], -kMD2Normals[j][2]);
    }
  for (float c : s->vert_col) EXPECT_EQ(c, 1.0f);
  Surface* a = Anim(m);
  EXPECT_EQ(a->no_verts, 10);
  EXPECT_EQ(a->vert_coords, std::vector<float>(30, 0.0f));
  EXPECT_EQ(a->vert_weight4, (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(m->anim, 2);
  EXPECT_EQ(m->anim_seqs_first[0], 0);
  EXPECT_EQ(m->anim_seqs_last[0], 2);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(MD2Test, OneFrameIsNotAnimated) {
  Mesh* m = Load(Grid(1, 4).Bytes());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->anim, 0);
  EXPECT_EQ(m->anim_seqs_last[0], 0);
  EXPECT_EQ(Anim(m)->vert_weight4, std::vector<float>{0.0f});
}

TEST_F(MD2Test, PositionsNormalsCornersAndTextureCoordinates) {
  Md2File f = Grid(1, 4);
  // Vertex 0 decodes to (1, 2, 3): bytes (2, 4, 6) x 0.5.
  f.frames[0].scale[0] = f.frames[0].scale[1] = f.frames[0].scale[2] = 0.5f;
  f.frames[0].verts[0] = {2, 4, 6, 5};
  // A later triangle gives vertex 1 texture pair 3.
  f.tris.push_back({1, 3, 0, 3, 3, 0});
  Mesh* m = Load(f.Bytes());
  ASSERT_NE(m, nullptr);
  Surface* s = First(m);
  EXPECT_FLOAT_EQ(s->VertexX(0), 1.0f);
  EXPECT_FLOAT_EQ(s->VertexY(0), 2.0f);
  EXPECT_FLOAT_EQ(s->VertexZ(0), 3.0f);
  EXPECT_FLOAT_EQ(s->VertexNX(0), 0.0f);
  EXPECT_FLOAT_EQ(s->VertexNZ(0), 1.0f);  // normal number 5
  EXPECT_FLOAT_EQ(s->VertexNX(1), kMD2Normals[1][0]);
  EXPECT_FLOAT_EQ(s->VertexNZ(1), kMD2Normals[1][2]);
  // Triangle (0, 1, 2) is given as (2, 1, 0).
  EXPECT_EQ(s->TriangleVertex(0, 0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 1), 1);
  EXPECT_EQ(s->TriangleVertex(0, 2), 0);
  // u = s / 64, v = t / 32; vertex 1 keeps the pair of the last triangle.
  EXPECT_FLOAT_EQ(s->VertexU(2), 4.0f / 64.0f);
  EXPECT_FLOAT_EQ(s->VertexV(2), 2.0f / 32.0f);
  EXPECT_FLOAT_EQ(s->VertexU(1), 6.0f / 64.0f);
  EXPECT_FLOAT_EQ(s->VertexV(1), 3.0f / 32.0f);
}

TEST_F(MD2Test, OtherIdentsAndVersionsGiveNothingQuietly) {
  Md2File v7 = Grid(2, 3);
  v7.version = 7;
  Md2File wrong = Grid(2, 3);
  wrong.ident = 0x32504448;
  for (const Md2File& f : {v7, wrong}) EXPECT_EQ(Load(f.Bytes()), nullptr);
  EXPECT_EQ(Load("ID"), nullptr);
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(MD2Test, DamagedFilesGiveNothingAndOneLine) {
  const struct {
    const char* what;
    std::function<void(Md2File&)> damage;
    size_t cut;  // bytes taken off the end
  } cases[] = {
      {"negative vertex count", [](Md2File& f) { f.forced[6] = -1; }, 0},
      {"negative frame count", [](Md2File& f) { f.forced[10] = -3; }, 0},
      {"negative triangle count", [](Md2File& f) { f.forced[8] = -1; }, 0},
      {"last frame one byte short", [](Md2File&) {}, 1},
      {"frames past the end", [](Md2File& f) { f.forced[10] = 4; }, 0},
      {"frame count times frame size wraps 32 bits", [](Md2File& f) { f.forced[10] = 0x40000000; }, 0},
      {"texture pairs past the end", [](Md2File& f) { f.forced[12] = 0x7ffffff0; }, 0},
      {"negative triangle offset", [](Md2File& f) { f.forced[13] = -12; }, 0},
      {"skin width 0", [](Md2File& f) { f.skinwidth = 0; }, 0},
      {"skin height below 0", [](Md2File& f) { f.skinheight = -4; }, 0},
      {"more than 65,536 vertices", [](Md2File& f) { f.forced[6] = 65537; }, 0},
      {"no frame", [](Md2File& f) { f.forced[10] = 0; }, 0},
      {"triangle vertex past V", [](Md2File& f) { f.tris[1][2] = 6; }, 0},
      {"texture number past num_st", [](Md2File& f) { f.tris[0][4] = 6; }, 0},
      {"normal number 162", [](Md2File& f) { f.frames[1].verts[3].n = 162; }, 0},
      {"normal number 200", [](Md2File& f) { f.frames[0].verts[0].n = 200; }, 0},
      {"header cut short", [](Md2File& f) { f.frames.clear(), f.tris.clear(), f.st.clear(); }, 20},
  };
  for (const auto& c : cases) {
    Md2File f = Grid(2, 6);
    c.damage(f);
    std::string bytes = f.Bytes();
    bytes.resize(bytes.size() - c.cut);
    lines_.clear();
    EXPECT_EQ(Load(bytes), nullptr) << c.what;
    ASSERT_EQ(lines_.size(), 1u) << c.what;
    EXPECT_EQ(lines_[0].rfind("Error: Can't Load MD2 File '", 0), 0u) << lines_[0];
    EXPECT_TRUE(Entity::entity_list.empty()) << c.what;
  }
}

TEST_F(MD2Test, MissingFileGivesNothing) {
  EXPECT_EQ(MD2::LoadMD2("no/such/model.md2"), nullptr);
  EXPECT_LE(lines_.size(), 1u);
  EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(MD2Test, VertexAnimationBlendsNeighbouringFrames) {
  Mesh* m = Load(Grid(3, 4).Bytes());
  ASSERT_NE(m, nullptr);
  Animation::AnimateMesh(m, 1.5f, 0, 2);
  Surface* a = Anim(m);
  // Vertex j of frame f is (j, f, 2): halfway between frames 1 and 2.
  for (int j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(a->vert_coords[static_cast<size_t>(j) * 3], static_cast<float>(j));
    EXPECT_FLOAT_EQ(a->vert_coords[static_cast<size_t>(j) * 3 + 1], 1.5f);
    EXPECT_FLOAT_EQ(a->vert_coords[static_cast<size_t>(j) * 3 + 2], -2.0f);
  }
}

// The model's bounds hold nothing (its surface is not counted): it is culled
// around their middle, its origin, by a radius that reaches every frame,
// and that takes in a key added later (SetAnimKey).
TEST_F(MD2Test, CullRadiusReachesEveryFrameAndLaterKeys) {
  Mesh* m = Load(Grid(3, 4).Bytes());
  ASSERT_NE(m, nullptr);
  // The farthest position any frame stores from the origin.
  const auto farthest = [](const Mesh* mesh) {
    const std::vector<float>& p = mesh->surf_list.front()->vert_coords;
    float r = 0.0f;
    for (std::size_t i = 0; i + 2 < p.size(); i += 3) r = std::max(r, std::hypot(p[i], p[i + 1], p[i + 2]));
    return r;
  };
  EXPECT_LT(m->MeshWidth(), -1.9e9f);
  // Vertex j of frame f is (j, f, 2): frame 2's vertex 3 lies farthest.
  EXPECT_NEAR(m->cull_radius, std::sqrt(17.0f), 1e-4f);
  EXPECT_NEAR(farthest(m), std::sqrt(17.0f), 1e-4f);

  // A key at frame 1.5: frame 0 moved 100 along x.
  m->PositionEntity(100.0f, 0.0f, 0.0f);
  m->SetAnimKey(1.5f, 1, 0, 0);
  ASSERT_EQ(Anim(m)->vert_weight4.size(), 4u);
  m->GetBounds();
  EXPECT_LT(m->MeshWidth(), -1.9e9f);
  EXPECT_GE(m->cull_radius, farthest(m));
  EXPECT_GT(farthest(m), 103.0f);
  EXPECT_LT(m->cull_radius, farthest(m) + 1.0f);
}

TEST_F(MD2Test, ModelLoadingChoosesTheReaderAndStaticLoadsKeepFrameZero) {
  Md2File f = Grid(3, 5);
  const std::string path = ::testing::TempDir() + "md2_entry_" + std::to_string(getpid()) + ".md2";
  std::ofstream(path, std::ios::binary) << f.Bytes();
  Mesh* anim = Mesh::LoadAnimMesh(path);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->anim, 2);
  EXPECT_EQ(anim->CountSurfaces(), -1);

  Mesh* flat = Mesh::LoadMesh(path);
  std::remove(path.c_str());
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(flat->CountSurfaces(), 1);
  Surface* s = flat->GetSurface(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->no_verts, 5);
  EXPECT_EQ(s->no_tris, 3);
  for (int j = 0; j < 5; ++j) {
    EXPECT_FLOAT_EQ(s->VertexX(j), static_cast<float>(j));
    EXPECT_FLOAT_EQ(s->VertexY(j), 0.0f);  // frame 0
    EXPECT_FLOAT_EQ(s->VertexZ(j), 2.0f);
  }
  EXPECT_EQ(flat->anim, 0);
}

// The real models: their counts, frames and key frames, the file's axes (z
// up, so the figure is tallest along z), and every normal number used
// pointing out of the faces around its vertex.
TEST_F(MD2Test, RealModels) {
  const struct {
    const char* file;
    int verts, tris, frames;
  } cases[] = {{"sydney.md2", 342, 679, 198}, {"faerie.md2", 366, 654, 198}};
  for (const auto& c : cases) {
    Mesh* m = MD2::LoadMD2(kModels + c.file);
    ASSERT_NE(m, nullptr) << c.file;
    Surface* s = First(m);
    ASSERT_EQ(s->no_verts, c.verts) << c.file;
    EXPECT_EQ(s->no_tris, c.tris) << c.file;
    ASSERT_EQ(s->vert_coords.size(), static_cast<size_t>(c.frames * c.verts * 3));
    EXPECT_EQ(m->anim, 2);
    EXPECT_EQ(m->anim_seqs_last[0], c.frames - 1);
    ASSERT_EQ(Anim(m)->vert_weight4.size(), static_cast<size_t>(c.frames));
    EXPECT_EQ(Anim(m)->vert_weight4.back(), static_cast<float>(c.frames - 1));

    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int j = 0; j < c.verts; ++j) {
      const float p[3] = {s->VertexX(j), s->VertexY(j), s->VertexZ(j)};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    EXPECT_GT(hi[2] - lo[2], 1.5f * (hi[0] - lo[0])) << c.file;
    EXPECT_GT(hi[2] - lo[2], 1.5f * (hi[1] - lo[1])) << c.file;

    // Per normal number: the mean cosine between its table entry and the
    // summed (area-weighted) normals of the triangles at its vertices, over
    // every frame. The file's triangles wind clockwise seen from outside,
    // which the reversed corners turn round.
    std::vector<double> sum(kMD2NormalCount, 0.0);
    std::vector<int> uses(kMD2NormalCount, 0);
    const size_t V = static_cast<size_t>(c.verts);
    for (size_t f = 0; f < static_cast<size_t>(c.frames); ++f) {
      std::vector<double> acc(V * 3, 0.0);
      const float* P = &s->vert_coords[f * V * 3];
      for (int t = 0; t < s->no_tris; ++t) {
        const int k0 = s->TriangleVertex(t, 0), k1 = s->TriangleVertex(t, 1), k2 = s->TriangleVertex(t, 2);
        double e1[3], e2[3];
        for (int d = 0; d < 3; ++d) {
          const double sign = d == 2 ? -1.0 : 1.0;  // stored z negated
          e1[d] = sign * (P[k1 * 3 + d] - P[k0 * 3 + d]);
          e2[d] = sign * (P[k2 * 3 + d] - P[k0 * 3 + d]);
        }
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        for (int k : {k0, k1, k2})
          for (int d = 0; d < 3; ++d) acc[static_cast<size_t>(k) * 3 + d] += n[d];
      }
      for (size_t j = 0; j < V; ++j) {
        const double* a = &acc[j * 3];
        const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (len == 0.0) continue;
        const float* n = &s->vert_norm[(f * V + j) * 3];
        const double cosine = (a[0] * n[0] + a[1] * n[1] - a[2] * n[2]) / len;
        // The entry this vertex uses, found back from the stored normal.
        for (int e = 0; e < kMD2NormalCount; ++e) {
          if (kMD2Normals[e][0] == n[0] && kMD2Normals[e][1] == n[1] && kMD2Normals[e][2] == -n[2]) {
            sum[static_cast<size_t>(e)] += cosine;
            ++uses[static_cast<size_t>(e)];
            break;
          }
        }
      }
    }
    int used = 0;
    for (int e = 0; e < kMD2NormalCount; ++e) {
      if (uses[static_cast<size_t>(e)] < 20) continue;
      ++used;
      EXPECT_GT(sum[static_cast<size_t>(e)] / uses[static_cast<size_t>(e)], 0.6) << c.file << " entry " << e;
    }
    EXPECT_GT(used, 150) << c.file;
    m->FreeEntity();
  }
  EXPECT_TRUE(lines_.empty());
}

TEST_F(MD2Test, TruncationsAndByteFlipsNeverCrash) {
  const std::string real = ReadAll(kModels + "faerie.md2");
  ASSERT_FALSE(real.empty());
  const std::string fixture = Grid(3, 12).Bytes();
  std::mt19937 rng(2024);
  for (const std::string& source : {fixture, real}) {
    const size_t step = source.size() / 150 + 1;
    for (size_t cut = 0; cut < source.size(); cut += step) {
      if (Mesh* m = Load(source.substr(0, cut))) m->FreeEntity();
    }
    for (int i = 0; i < 300; ++i) {
      std::string damaged = source;
      // Flips in the header and sections hit counts and offsets often.
      for (int k = 0; k < 3; ++k) {
        const size_t at = (i % 2 == 0 ? rng() % 68 : rng() % damaged.size());
        damaged[at] = static_cast<char>(rng() & 0xff);
      }
      if (Mesh* m = Load(damaged)) {
        Surface* s = First(m);
        for (int t = 0; t < s->no_tris; ++t)
          for (int c = 0; c < 3; ++c) ASSERT_LT(s->TriangleVertex(t, c), s->no_verts);
        m->FreeEntity();
      }
    }
  }
  EXPECT_TRUE(Entity::entity_list.empty());
}

}  // namespace
