// The wrapper's B3D reader: the real models of minetest-data read equal to
// the engine's reader, the header and version checks, the url's directory
// and the working directory, the format's edge cases on written fixtures,
// damaged files, and truncations and byte flips under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/formats/b3d_writer.h"
#include "tests/wrapper/mesh_world.h"
#include "tests/wrapper/readers/reader_fixture.h"
#include "toolkit/paths.h"
#include "wrapper/readers/b3d_reader.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/bone.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;
using b3dtest::Writer;

// Root of the installed game data that the real models are read from; the tests that use
// kRealModels need these files present on the machine.
const std::string kGames = "/usr/share/games/minetest/games/";
// kRealModels[0] is the character model, which later tests read again for animation and for byte
// flips.
const std::vector<std::string> kRealModels = {
    kGames + "minetest_game/mods/player_api/models/character.b3d",
    kGames + "devtest/mods/testformspec/models/testformspec_character.b3d",
    kGames + "minetest_game/mods/carts/models/carts_cart.b3d",
    kGames + "minetest_game/mods/doors/models/door_a.b3d",
    kGames + "minetest_game/mods/doors/models/door_b.b3d",
};

// What a loaded tree holds, in walk order, for comparing two readers.
struct Summary {
  // One line per mesh or bone, in depth-first order. Comparing two vectors therefore checks both
  // the contents and the shape of the tree.
  std::vector<std::string> lines;
  // Bones are also counted apart from the lines, so a tree that holds the same lines but different
  // bone classes still differs.
  int bones = 0;
};

void Walk(const Ref<TEntity>& e, Summary& out) {
  // Bones are told by their class name: the engine reader's tree is wrapped
  // by walking it, which need not wrap them as bones.
  if (e->GetString(e->class_name) == "Bone") {
    ++out.bones;
    std::string line = "bone " + e->GetString(e->name);
    // The key object may be absent or have no frame count; then the line carries only the name and
    // the matrix.
    Ref<TAnimationKeys> keys = WrapperFor<TAnimationKeys>(qvBoneKeysObj(static_cast<Bone*>(e->entity()), 14));
    if (keys != nullptr && keys->frames != nullptr) {
      const int frames = *keys->frames;
      long long flags = 0;
      double sum = 0;
      // The loop runs to frames inclusive, so frames + 1 entries are read. Flags are weighted by f
      // + 1, so keys moved to another frame change the total; for example, flag 5 at frame 5 adds
      // 30.
      for (int f = 0; f <= frames; ++f) {
        flags += static_cast<long long>(keys->flags[f]) * (f + 1);
        sum += keys->px[f] + keys->qw[f] * 3 + keys->pz[f] * 7;
      }
      // Sums are rounded to hundredths, so float noise below that cannot split two reads that
      // agree.
      line += " frames=" + std::to_string(frames) + " flags=" + std::to_string(flags) +
              " sum=" + std::to_string(std::lround(sum * 100));
    }
    // The sixteen matrix cells are kept to thousandths, which catches any difference in placement,
    // rotation or scale at that precision.
    for (int i = 0; i < 16; ++i) line += " " + std::to_string(std::lround(e->mat->grid[i] * 1000));
    out.lines.push_back(line);
  } else if (auto m = std::dynamic_pointer_cast<TMesh>(e)) {
    std::string line = "mesh " + e->GetString(e->name);
    m->CopyList(m->surf_list);
    m->CopyList(m->anim_surf_list);
    for (const Ref<TSurface>& s : m->surf_list.Snapshot()) {
      double sum = 0;
      for (int v = 0; v < s->CountVertices(); ++v)
        sum += s->VertexX(v) + 2 * s->VertexY(v) + 3 * s->VertexZ(v) + s->VertexU(v) + s->VertexNX(v);
      long long corners = 0;
      // Only the first corner of each triangle is summed, weighted by t % 7 + 1, so reordered
      // triangles change the total.
      for (int t = 0; t < s->CountTriangles(); ++t) corners += s->TriangleVertex(t, 0) * (t % 7 + 1);
      line += " [" + std::to_string(s->CountVertices()) + "/" + std::to_string(s->CountTriangles()) + " " +
              std::to_string(std::llround(sum * 100)) + " " + std::to_string(corners) + "]";
    }
    line += " anim_surfs=" + std::to_string(m->anim_surf_list.Snapshot().size());
    // The bone weights of the animated copies, pair by pair.
    for (const Ref<TSurface>& a : m->anim_surf_list.Snapshot()) {
      Surface* e = a->surface();
      // When slot 9 of the surface gives no pointer, n stays 0 and the weight loops read nothing.
      const int n = qvSurfaceIntPtr(e, 9) != nullptr ? *qvSurfaceIntPtr(e, 1) : 0;
      double weights = 0;
      for (int k = 0; k < 4; ++k) {
        const std::int32_t* bone = qvSurfaceIntPtr(e, 9 + k);
        const float* weight = qvSurfaceFloatPtr(e, 13 + k);
        // Slot 9 + k is paired with slot 13 + k for each of the four weights. The factors k + 1
        // and v % 5 + 1 make a bone placed in the wrong slot or on the wrong vertex alter the
        // total.
        for (int v = 0; v < n; ++v) weights += bone[v] * weight[v] * (k + 1) * (v % 5 + 1);
      }
      line += " w=" + std::to_string(std::llround(weights * 100));
    }
    for (int i = 0; i < 16; ++i) line += " " + std::to_string(std::lround(m->mat->grid[i] * 1000));
    out.lines.push_back(line);
  }
  // Children are numbered from 1 up to CountChildren.
  for (int i = 1; i <= e->CountChildren(); ++i) Walk(e->GetChild(i), out);
}

class B3DReaderTest : public meshes::ReaderTest {
 protected:
  B3DReaderTest() : ReaderTest("b3d_reader_test_") {}
  // Writes the bytes into the fixture's scratch directory under the given name and returns the
  // full path, for tests that load through a file name.
  std::string Write(const std::vector<unsigned char>& bytes, const std::string& name = "model.b3d") {
    const std::string path = (dir_ / name).string();
    b3dtest::WriteFile(path, bytes);
    return path;
  }
  // Reads the bytes through TB3D; a stream error counts as Null.
  Ref<TMesh> Read(const std::vector<unsigned char>& bytes, const std::string& url = "m.b3d") {
    // The url is passed only as the name used for the directory and the log lines; the bytes come
    // from memory. Only StreamError is caught, so any other exception still fails the test.
    toolkit::StreamPtr s = toolkit::CreateRamStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    try {
      return TB3D::LoadAnimB3DFromStream(*s, url, nullptr);
    } catch (const toolkit::StreamError&) {
      return nullptr;
    }
  }
};

// A skinned model: a mesh with two brush groups, an ANIM and two bones with keys.
std::vector<unsigned char> Skinned() {
  // A BRUS chunk with no textures holds two brushes: red (1, 0, 0) and blue (0, 0, 1).
  Writer w;
  w.Begin("BRUS").Int(0).BrushRecord("red", {}, 1, 0, 0).BrushRecord("blue", {}, 0, 0, 1).End();
  w.Node("body", {1, 2, 3});
  w.MeshChunk(-1);
  std::vector<b3dtest::Vertex> v(8);
  for (int i = 0; i < 8; ++i) {
    v[static_cast<std::size_t>(i)].x = static_cast<float>(i);
    v[static_cast<std::size_t>(i)].y = static_cast<float>(i % 3);
    v[static_cast<std::size_t>(i)].tex = {0.5f * static_cast<float>(i), 0.25f};
  }
  // Vertex i has x = i, y = i % 3 and u = 0.5 * i. SkinnedFixture checks these values after the
  // split.
  w.Vrts(1, 1, 2, v);
  // Brush 0 uses vertices 0 to 3 and brush 1 uses 4 to 7, so each surface keeps exactly four
  // vertices.
  w.Tris(0, {{0, 1, 2}, {1, 2, 3}});
  w.Tris(1, {{4, 5, 6}, {5, 6, 7}});
  w.End();  // MESH
  w.Anim(10);
  // The hip's rotation is written after its position and scale.
  w.Node("hip", {0, 1, 0}, {1, 1, 1}, {0.7071f, 0.7071f, 0, 0});
  // Pairs are (vertex, weight). Vertex 1 gets 0.5 from both hip and knee, which tests the order
  // kept on ties.
  w.BoneChunk({{0, 1.0f}, {1, 0.5f}, {5, 0.75f}});
  b3dtest::Key k0, k5;
  k5.frame = 5;
  k5.px = 2;
  k5.pz = 4;
  // k0 is a default key at frame 0, and k5 moves to (2, 0, 4) at frame 5. SkinnedFixture expects
  // the stored pz to be -4.
  w.Keys(5, {k0, k5});
  w.Node("knee", {0, -1, 0});
  w.BoneChunk({{1, 0.5f}, {2, 1.0f}});
  w.Keys(4, {k0});
  // The first End closes knee and the second closes hip, so knee is read as hip's child.
  w.End().End();
  return w.Finish();
}

// A bone whose KEYS chunks name frame 1 three times, twice with flags
// 0x80000000: the added flags pass the int range and wrap round to 1.
std::vector<unsigned char> WrappingKeyFlags() {
  Writer w;
  w.Node("body").MeshChunk(-1).Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(-1, {{0, 1, 2}}).End();
  w.Anim(4);
  w.Node("hip").BoneChunk({{0, 1.0f}});
  b3dtest::Key k1, k2;
  k1.frame = 1;
  k2.frame = 2;
  k1.px = 3;
  // The cast gives the int with only the top bit set. Frame 1 gets it twice and 1 once from the
  // next chunk: 0x80000000 + 0x80000000 + 1 overflows 32 bits and leaves 1.
  w.Keys(static_cast<int>(0x80000000u), {k1, k1, k2});
  w.Keys(1, {k1});
  w.End().End();
  return w.Finish();
}

// A file read by the wrapper's reader and by the engine's, with what each read holds.
struct BothReads {
  Ref<TMesh> ours, engine;
  Summary a, b;
};
BothReads ReadBoth(const std::string& path) {
  BothReads r;
  // The MeshLoader call before each LoadAnimMesh decides which reader that load goes through, so
  // the order of these four calls matters.
  MeshLoader("trw", 0);
  r.ours = LoadAnimMesh(path, nullptr);
  MeshLoader("vorn", 0);
  r.engine = LoadAnimMesh(path, nullptr);
  // A tree is walked only when its read succeeded; the tests assert both pointers before they
  // compare the summaries.
  if (r.ours != nullptr) Walk(r.ours, r.a);
  if (r.engine != nullptr) Walk(r.engine, r.b);
  return r;
}

TEST_F(B3DReaderTest, RealModelsReadAsTheEngineReadsThem) {
  for (const std::string& path : kRealModels) {
    SCOPED_TRACE(path);
    const BothReads r = ReadBoth(path);
    const Ref<TMesh>& ours = r.ours;
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(r.engine, nullptr);
    EXPECT_EQ(r.a.lines, r.b.lines);
    EXPECT_EQ(r.a.bones, r.b.bones);
    // Only the two character files are checked for their six bones and for animated surface
    // copies.
    if (path.find("character") != std::string::npos) {
      EXPECT_EQ(r.a.bones, 6);
      EXPECT_FALSE(ours->anim_surf_list.Snapshot().empty());
    }
    // Every mesh and bone made is in the wrapper's entity list.
    EXPECT_TRUE(TEntity::entity_list().Contains(ours.get()));
    // Entities made by this reader have no Euler angles.
    EXPECT_EQ(*ours->rx + *ours->ry + *ours->rz, 0.0f);
  }
}

// Both readers are expected to give the same wrapped flag values, not a clamped or rejected file.
TEST_F(B3DReaderTest, KeyFlagsThatPassTheIntRangeWrapAsInTheEngineReader) {
  const BothReads r = ReadBoth(Write(WrappingKeyFlags(), "keys.b3d"));
  ASSERT_NE(r.ours, nullptr);
  ASSERT_NE(r.engine, nullptr);
  EXPECT_EQ(r.a.lines, r.b.lines);
  ASSERT_EQ(r.a.bones, 1);
  // Frame 1: 0x80000000 twice and 1 once; frame 2: 0x80000000 once.
  Ref<TBone> hip = r.ours->bones.Snapshot().at(0);
  Ref<TAnimationKeys> keys = WrapperFor<TAnimationKeys>(qvBoneKeysObj(static_cast<Bone*>(hip->entity()), 14));
  ASSERT_NE(keys, nullptr);
  ASSERT_NE(keys->flags, nullptr);
  // 0x80000000 * 2 + 1 wraps to 1, and frame 2, which received the flag once, keeps 0x80000000
  // unchanged.
  EXPECT_EQ(keys->flags[1], 1);
  EXPECT_EQ(keys->flags[2], static_cast<std::int32_t>(0x80000000u));
  // The px of frame 1 comes from k1, not from the later single-key chunk.
  EXPECT_FLOAT_EQ(keys->px[1], 3.0f);
}

TEST_F(B3DReaderTest, TheCharacterMovesUnderTheWorldUpdate) {
  Ref<TMesh> m = LoadAnimMesh(kRealModels[0], nullptr);
  ASSERT_NE(m, nullptr);
  Ref<TSurface> s = m->GetSurface(1);
  // Geometry may sit on a child mesh, so the children are searched for the first one that is a
  // mesh but not a bone.
  if (s == nullptr) {
    // The character's geometry hangs below its root node.
    for (int i = 1; i <= m->CountChildren() && s == nullptr; ++i)
      if (auto c = std::dynamic_pointer_cast<TMesh>(m->GetChild(i)); c && !std::dynamic_pointer_cast<TBone>(c))
        s = c->GetSurface(1);
  }
  ASSERT_NE(s, nullptr);
  m->Animate(1, 1.0f, 0, 0);
  std::vector<float> before;
  for (const Ref<TSurface>& a : m->anim_surf_list.Snapshot())
    for (int v = 0; v < a->CountVertices(); ++v) before.push_back(qvSurfaceFloatPtr(a->surface(), 3)[3 * v + 1]);
  // Five world updates of step 1.0 are meant to move the bones far enough that at least one
  // recorded value changes.
  for (int i = 0; i < 5; ++i) qvUpdateWorld(1.0f);
  std::vector<float> after;
  for (const Ref<TSurface>& a : m->anim_surf_list.Snapshot()) {
    for (int v = 0; v < a->CountVertices(); ++v) after.push_back(qvSurfaceFloatPtr(a->surface(), 3)[3 * v + 1]);
  }
  // Equal sizes rule out a change caused only by copies being added or dropped.
  ASSERT_EQ(before.size(), after.size());
  ASSERT_FALSE(before.empty());
  EXPECT_NE(before, after);
}

TEST_F(B3DReaderTest, HeaderAndVersionChecks) {
  struct Case {
    std::int32_t version;
    bool loads;
  };
  // The cases show a signed bound: 99 and -5 load, while 100 and 250 are refused with one log
  // line.
  for (const Case& c : {Case{99, true}, Case{100, false}, Case{-5, true}, Case{250, false}}) {
    SCOPED_TRACE(c.version);
    std::vector<unsigned char> bytes = Skinned();
    // The version is written little-endian into bytes 8 to 11 of the fixture, one byte per shift
    // of 8 bits.
    for (int i = 0; i < 4; ++i) bytes[8 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(static_cast<std::uint32_t>(c.version) >> (8 * i));
    meshes::LogCapture log;
    Ref<TMesh> m = Read(bytes, "models/car.b3d");
    EXPECT_EQ(m != nullptr, c.loads);
    if (!c.loads) {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0], " Invalid B3D version: " + std::to_string(c.version));
    }
  }
  struct UrlCase {
    const char* url;
    const char* dir;
  };
  // The directory is everything before the last '/' or '\'. A url with no separator is returned
  // whole, as "car.b3d" shows, and a prefix such as "incbin::" stays part of it.
  for (const UrlCase& c : {UrlCase{"models\\car.b3d", "models"}, UrlCase{"car.b3d", "car.b3d"},
                           UrlCase{"a/b\\c/car.b3d", "a/b\\c"}, UrlCase{"incbin::models/car.b3d", "incbin::models"}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(B3DUrlDirectory(c.url), c.dir);
    std::vector<unsigned char> bytes = Skinned();
    // Changing the first byte breaks the header tag, so the read fails before any version check.
    // The log names the directory, not the file.
    bytes[0] = 'X';
    meshes::LogCapture log;
    EXPECT_EQ(Read(bytes, c.url), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], std::string(" Invalid B3D file: ") + c.dir);
  }
  meshes::LogCapture log;
  // A path that cannot be opened logs " Invalid B3D stream: " with the full path instead of the
  // directory.
  EXPECT_EQ(TB3D::LoadAnimB3D((dir_ / "none.b3d").string(), nullptr), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], " Invalid B3D stream: " + (dir_ / "none.b3d").string());
}

TEST_F(B3DReaderTest, TheWorkingDirectoryIsTheModelsForTheLoadAndRestoredAfter) {
  const std::string good = Write(Skinned(), "good.b3d");
  std::vector<unsigned char> bad = Skinned();
  bad[0] = 'X';
  const std::string wrong = Write(bad, "bad.b3d");
  std::vector<unsigned char> cut = Skinned();
  // Dropping the last three bytes leaves a header that passes, so the read runs out of data
  // partway and throws.
  cut.resize(cut.size() - 3);
  const std::string short_file = Write(cut, "cut.b3d");

  EXPECT_NE(TB3D::LoadAnimB3D(good, nullptr), nullptr);
  EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
  EXPECT_EQ(TB3D::LoadAnimB3D(wrong, nullptr), nullptr);
  EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
  // The working directory must be restored even when the load leaves by an exception.
  EXPECT_THROW(TB3D::LoadAnimB3D(short_file, nullptr), toolkit::StreamError);
  EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
  // Through the loader list a stream error is a failed load.
  EXPECT_EQ(LoadAnimMesh(short_file, nullptr), nullptr);
  EXPECT_EQ(toolkit::CurrentDir(), start_dir_);
}

TEST_F(B3DReaderTest, SkinnedFixture) {
  Ref<TMesh> m = Read(Skinned());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetString(m->name), "body");
  EXPECT_EQ(m->GetString(m->class_name), "Mesh");
  // Two brush groups, each trimmed to the four vertices its triangles use.
  ASSERT_EQ(m->CountSurfaces(), 2);
  for (int i = 1; i <= 2; ++i) {
    Ref<TSurface> s = m->GetSurface(i);
    EXPECT_EQ(s->CountVertices(), 4);
    EXPECT_EQ(s->CountTriangles(), 2);
    // vmin and vmax hold the range of file vertex indices the surface was cut from: 0..3 for the
    // first surface and 4..7 for the second.
    EXPECT_EQ(*s->vmin, 4 * (i - 1));
    EXPECT_EQ(*s->vmax, 4 * (i - 1) + 3);
    // Vertex 0 of each surface is file vertex 4 * (i - 1), whose x equals its index.
    EXPECT_FLOAT_EQ(s->VertexX(0), static_cast<float>(4 * (i - 1)));
    EXPECT_FLOAT_EQ(s->VertexU(1), 0.5f * static_cast<float>(4 * (i - 1) + 1));
    // The first triangle is rebased from file indices 0, 1, 2 or 4, 5, 6 to 0, 1, 2, which sum to
    // 3.
    EXPECT_EQ(s->TriangleVertex(0, 0) + s->TriangleVertex(0, 1) + s->TriangleVertex(0, 2), 3);
  }
  EXPECT_FLOAT_EQ(*m->GetSurface(2)->GetSurfaceBrush()->blue, 1.0f);
  // Bones: numbered in file order, weights in the anim copies, keys in frames 0..10.
  const std::vector<Ref<TSurface>> anim = m->anim_surf_list.Snapshot();
  ASSERT_EQ(anim.size(), 2u);
  anim[0]->InitFields();
  // Bones are numbered from 1 in file order, so hip is 1 and knee is 2.
  EXPECT_EQ(anim[0]->vert_bone1_no[0], 1);
  EXPECT_FLOAT_EQ(anim[0]->vert_weight1[0], 1.0f);
  EXPECT_EQ(anim[0]->vert_bone1_no[2], 2);
  // Vertex 1: two equal weights, the bone read first stays ahead.
  EXPECT_EQ(anim[0]->vert_bone1_no[1], 1);
  EXPECT_EQ(anim[0]->vert_bone2_no[1], 2);
  anim[1]->InitFields();
  // Surface 2 starts at file vertex 4, so its index 1 is file vertex 5, which has only the hip's
  // 0.75.
  EXPECT_EQ(anim[1]->vert_bone1_no[1], 1);  // vertex 5
  EXPECT_FLOAT_EQ(anim[1]->vert_weight1[1], 0.75f);
  const std::vector<Ref<TBone>> bones = m->bones.Snapshot();
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones[0]->GetString(bones[0]->name), "hip");
  EXPECT_EQ(bones[1]->GetParent(), bones[0]);
  ASSERT_NE(bones[0]->keys, nullptr);
  EXPECT_EQ(*bones[0]->keys->frames, 10);
  // The flags written with Keys(5, ...) land on the frame the key names.
  EXPECT_EQ(bones[0]->keys->flags[5], 5);
  EXPECT_FLOAT_EQ(bones[0]->keys->px[5], 2.0f);
  // The file's pz of 4 is stored negated, in the same way as the root's z below.
  EXPECT_FLOAT_EQ(bones[0]->keys->pz[5], -4.0f);
  EXPECT_FLOAT_EQ(bones[0]->keys->qw[5], -1.0f);
  // The knee's only key is at frame 0 and takes that chunk's flags of 4.
  EXPECT_EQ(bones[1]->keys->flags[0], 4);
  EXPECT_EQ(*bones[0]->n_rx + *bones[0]->rx, 0.0f);
  // The knee's matrix is relative to the hip's: its translation is (0, -1, 0) turned by the hip.
  EXPECT_NEAR(bones[1]->mat->grid[12], bones[0]->mat->grid[12], 1e-4f);
  // Placement: the root's matrix has (x, y, -z); its local pz keeps z.
  EXPECT_FLOAT_EQ(m->mat->grid[14], -3.0f);
  // The root was written at (1, 2, 3). Its matrix holds z = -3, but the local position keeps the
  // written 3.
  EXPECT_FLOAT_EQ(*m->pz, 3.0f);
  // A skinned fixture animates.
  m->Animate(1, 1.0f, 0, 0);
  for (int i = 0; i < 5; ++i) qvUpdateWorld(1.0f);
  // After five updates at frame rate 1.0 the hip has moved off the origin.
  EXPECT_NE(*bones[0]->px + *bones[0]->pz, 0.0f);
}

TEST_F(B3DReaderTest, EdgeCasesOfTheFormat) {
  // 30 vertices; the triangles use 10..19: the surface keeps 10, indices from 0.
  std::vector<b3dtest::Vertex> thirty(30);
  for (int i = 0; i < 30; ++i) thirty[static_cast<std::size_t>(i)].x = static_cast<float>(i);
  {
    Writer w;
    // The two triangle lists use file vertices 10 to 19. The surface keeps only those and
    // subtracts 10, so (10, 11, 19) becomes (0, 1, 9).
    w.Node("n").MeshChunk().Vrts(0, 0, 0, thirty).Tris(-1, {{10, 11, 19}}).Tris(-1, {{12, 13, 14}});
    Ref<TMesh> m = Read(w.Finish());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->CountSurfaces(), 1);
    EXPECT_EQ(m->GetSurface(1)->CountVertices(), 10);
    EXPECT_EQ(m->GetSurface(1)->CountTriangles(), 2);
    EXPECT_FLOAT_EQ(m->GetSurface(1)->VertexX(0), 10.0f);
    EXPECT_EQ(m->GetSurface(1)->TriangleVertex(0, 0) + m->GetSurface(1)->TriangleVertex(0, 1) +
                  m->GetSurface(1)->TriangleVertex(0, 2),
              0 + 1 + 9);
  }
  // Colours carry over from an earlier VRTS with colours; before any they are 0, alpha 0.
  {
    std::vector<b3dtest::Vertex> coloured(3);
    for (auto& v : coloured) {
      v.r = 0.5f;
      v.g = 0.25f;
      v.b = 1;
      v.a = 0.5f;
    }
    Writer w;
    w.Node("root");
    w.Node("plain").MeshChunk().Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(-1, {{0, 1, 2}}).End().End();
    // The first Vrts argument 2 here, against 0 elsewhere, is the only difference that gives this
    // node colours.
    w.Node("coloured").MeshChunk().Vrts(2, 0, 0, coloured).Tris(-1, {{0, 1, 2}}).End().End();
    w.Node("after").MeshChunk().Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(-1, {{0, 1, 2}}).End().End();
    Ref<TMesh> m = Read(w.Finish());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetString(m->name), "root");  // a NODE followed by NODE is an empty mesh
    EXPECT_EQ(m->CountSurfaces(), 0);
    ASSERT_EQ(m->CountChildren(), 3);
    auto first = [&](int child) { return std::dynamic_pointer_cast<TMesh>(m->GetChild(child))->GetSurface(1); };
    EXPECT_FLOAT_EQ(first(1)->VertexRed(0), 0.0f);
    EXPECT_FLOAT_EQ(first(1)->VertexAlpha(0), 0.0f);
    // Colour channels are stored scaled by 255, so green 0.25 reads back as 63.75, while alpha
    // stays 0.5 unscaled.
    EXPECT_NEAR(first(2)->VertexGreen(0), 63.75f, 0.01f);
    // "after" writes no colours, yet its vertices keep the colours of the "coloured" chunk read
    // before it.
    EXPECT_NEAR(first(3)->VertexGreen(2), 63.75f, 0.01f);
    EXPECT_FLOAT_EQ(first(3)->VertexAlpha(2), 0.5f);
  }
  // A KEYS-only node makes nothing; PHYS and unknown chunks between chunks are
  // skipped byte by byte (inside a record list they would be read as records).
  {
    Writer w;
    w.Begin("PHYS").Int(12345).Int(67).End();
    w.Begin("JUNK").Raw("xyz", 3).End();
    w.Node("root").MeshChunk().Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(-1, {{0, 1, 2}}).End();
    w.Node("keysonly").Keys(1, {b3dtest::Key{}}).End();
    const std::int32_t before = Entities();
    Ref<TMesh> m = Read(w.Finish());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CountChildren(), 0);
    EXPECT_EQ(m->CountTriangles(), 1);
    // Exactly one entity, the root mesh, is made: the PHYS and JUNK chunks and the keys-only node
    // add none.
    EXPECT_EQ(Entities(), before + 1);
  }
  // Five weights on one vertex: the four largest, in decreasing order.
  {
    Writer w;
    w.Node("root").MeshChunk().Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(-1, {{0, 1, 2}}).End().Anim(1);
    const float weights[5] = {0.1f, 0.4f, 0.2f, 0.4f, 0.3f};
    for (int i = 0; i < 5; ++i) w.Node("b" + std::to_string(i)).BoneChunk({{0, weights[i]}}).End();
    Ref<TMesh> m = Read(w.Finish());
    ASSERT_NE(m, nullptr);
    Ref<TSurface> a = m->anim_surf_list.Snapshot().at(0);
    a->InitFields();
    // Bones b0 to b4 are numbered 1 to 5. Sorting by weight gives b1 (0.4), then b3 (0.4, later in
    // the file), then b4 (0.3), then b2 (0.2); b0 at 0.1 is dropped.
    EXPECT_EQ(a->vert_bone1_no[0], 2);
    EXPECT_EQ(a->vert_bone2_no[0], 4);
    EXPECT_EQ(a->vert_bone3_no[0], 5);
    EXPECT_EQ(a->vert_bone4_no[0], 3);
    EXPECT_FLOAT_EQ(a->vert_weight4[0], 0.2f);
  }
  // A texture name beginning with a tag word ends the TEXS list at that record.
  {
    Writer w;
    // The second record's name starts with the tag NODE, so reading stops there, and only the
    // empty-named record is logged.
    w.Begin("TEXS").TexRecord("").TexRecord("NODEpaint.png").End();
    w.Node("root").MeshChunk().Vrts(0, 0, 0, std::vector<b3dtest::Vertex>(3)).Tris(-1, {{0, 1, 2}});
    meshes::LogCapture log;
    // log_b3d turns on the per-record log lines for this one read, and is set back so later reads
    // stay quiet.
    log_b3d = 1;
    Ref<TMesh> m = Read(w.Finish());
    log_b3d = 0;
    EXPECT_NE(m, nullptr);
    int texs = 0;
    for (const std::string& l : log.lines()) texs += l.find("TEXS file=") != std::string::npos ? 1 : 0;
    EXPECT_EQ(texs, 1);
  }
}

TEST_F(B3DReaderTest, TrianglesPastSixteenBitCornersGoOnInFurtherSurfaces) {
  // 70000 vertices give 23333 triangles over vertices 0 to 69998. A single surface would need
  // corner indices past 65535.
  const int n = 70000;
  std::vector<b3dtest::Vertex> verts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) verts[static_cast<std::size_t>(i)].x = static_cast<float>(i);
  std::vector<std::array<int, 3>> tris;
  for (int i = 0; i + 2 < n; i += 3) tris.push_back({i, i + 1, i + 2});
  Writer w;
  w.Node("big").MeshChunk().Vrts(0, 0, 0, verts).Tris(-1, tris);
  Ref<TMesh> m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  EXPECT_EQ(m->CountTriangles(), static_cast<int>(tris.size()));
  Ref<TSurface> second = m->GetSurface(2);
  // The second surface starts at the file vertex right after the last one the first surface kept.
  EXPECT_EQ(*second->vmin, *m->GetSurface(1)->vmax + 1);
  // Vertex x equals the file index, so the first rebased triangle of the second surface sums to
  // vmin + (vmin + 1) + (vmin + 2).
  EXPECT_FLOAT_EQ(second->VertexX(second->TriangleVertex(0, 0)) +
                      second->VertexX(second->TriangleVertex(0, 1)) + second->VertexX(second->TriangleVertex(0, 2)),
                  static_cast<float>(3 * *second->vmin + 3));
}

TEST_F(B3DReaderTest, DamagedFilesGiveNullOneLineAndLeaveNothing) {
  std::vector<b3dtest::Vertex> three(3);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  // Frame counts of 100001, or below zero, are refused.
  cases.push_back({"anim frames past the cap", Writer().Node("n").Anim(100001).Finish()});
  cases.push_back({"negative anim frames", Writer().Node("n").Anim(-1).Finish()});
  cases.push_back({"triangle id past the vertices",
                   Writer().Node("n").MeshChunk().Vrts(0, 0, 0, three).Tris(-1, {{0, 1, 3}}).Finish()});
  cases.push_back({"negative triangle id",
                   Writer().Node("n").MeshChunk().Vrts(0, 0, 0, three).Tris(-1, {{0, -1, 2}}).Finish()});
  cases.push_back({"texture sets past the end",
                   Writer().Node("n").MeshChunk().Begin("VRTS").Int(0).Int(1000).Int(1000).Finish()});
  cases.push_back({"texture sets and values both near the int range",
                   Writer().Node("n").MeshChunk().Begin("VRTS").Int(0).Int(0x7fffffff).Int(0x7fffffff)
                       .Floats({0, 0, 0}).Finish()});
  cases.push_back({"brush texture count past the end", Writer().Begin("BRUS").Int(100000).Finish()});
  cases.push_back({"a bone as the root", Writer().Node("b").BoneChunk({{0, 1.0f}}).Finish()});
  cases.push_back({"the header alone", Writer().Finish()});
  cases.push_back({"textures and brushes without a mesh",
                   Writer().Begin("TEXS").TexRecord("").End().Begin("BRUS").Int(1).BrushRecord("b", {0}).Finish()});
  {
    Writer w;
    // Each node is opened and never closed, so 101 levels nest inside each other.
    for (int i = 0; i < 101; ++i) w.Node("n" + std::to_string(i)).MeshChunk().Vrts(0, 0, 0, three).End();
    cases.push_back({"nesting past the table", w.Finish()});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t entities = Entities();
    const std::size_t brushes = Brushes();
    meshes::LogCapture log;
    // Every case must fail with one line naming "dir", the part of the url before the last
    // separator.
    EXPECT_EQ(Read(c.bytes, "dir/m.b3d"), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], " Invalid B3D file: dir");
    // A failed read must free all the entities and brushes it made before the fault.
    EXPECT_EQ(Entities(), entities);
    EXPECT_EQ(Brushes(), brushes);
  }
}

// A VRTS chunk may give any number of texture coordinate sets of no values
// each: its records hold positions alone, and both readers read them as the
// engine's does, at once, however many sets it names.
TEST_F(B3DReaderTest, TextureSetsOfNoValuesReadAsTheEngineReadsThem) {
  for (const int sets : {3, 0x7fffffff}) {
    SCOPED_TRACE(sets);
    Writer w;
    // Each vertex record then holds only the three position floats written below, whether 3 or
    // 0x7fffffff sets are named.
    w.Node("flat").MeshChunk().Begin("VRTS").Int(0).Int(sets).Int(0);
    for (int i = 0; i < 4; ++i) w.Floats({static_cast<float>(i), static_cast<float>(i % 2), 1});
    w.End().Tris(-1, {{0, 1, 2}, {1, 2, 3}});
    const BothReads r = ReadBoth(Write(w.Finish(), "sets.b3d"));
    ASSERT_NE(r.ours, nullptr);
    ASSERT_NE(r.engine, nullptr);
    EXPECT_EQ(r.a.lines, r.b.lines);
    EXPECT_EQ(r.ours->CountVertices(), 4);
    EXPECT_EQ(r.ours->CountTriangles(), 2);
    // Both models are freed so that the second iteration starts from the same entity list.
    r.ours->FreeEntity();
    r.engine->FreeEntity();
  }
}

TEST_F(B3DReaderTest, TruncationsAndByteFlipsGiveAModelOrNothing) {
  std::vector<std::vector<unsigned char>> sources = {Skinned(), b3dtest::ReadFile(kRealModels[0]),
                                                     WrappingKeyFlags()};
  // A failed read must leave the entity count unchanged. A model that loads is freed so the next
  // check starts from the same count.
  auto check = [&](const std::vector<unsigned char>& bytes) {
    const std::int32_t entities = Entities();
    Ref<TMesh> m = Read(bytes);
    if (m == nullptr) {
      EXPECT_EQ(Entities(), entities);
    } else {
      m->FreeEntity();
    }
  };
  // Catches the log lines of the many failing reads so they stay out of the test output.
  meshes::LogCapture quiet;
  const std::vector<unsigned char>& skinned = sources[0];
  // Every prefix is read, from the empty file up to one byte short of the whole.
  for (std::size_t n = 0; n < skinned.size(); ++n)
    check(std::vector<unsigned char>(skinned.begin(), skinned.begin() + static_cast<std::ptrdiff_t>(n)));
  const std::vector<unsigned char>& real = sources[1];
  // The real model is larger, so only every 997th prefix is read.
  for (std::size_t n = 0; n < real.size(); n += 997)
    check(std::vector<unsigned char>(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(n)));
  const std::vector<unsigned char>& keys = sources[2];
  for (std::size_t n = 0; n < keys.size(); ++n)
    check(std::vector<unsigned char>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n)));
  // A fixed seed makes the same flips happen on every run.
  std::mt19937 rng(31);
  for (int i = 0; i < 3000; ++i) {
    std::vector<unsigned char> bytes = sources[static_cast<std::size_t>(i % 3)];
    // Three single-bit flips per copy, and the source rotates through all three files with i % 3.
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
    check(bytes);
    // Stops at the first failure rather than reporting up to 3000 of them.
    if (HasFailure()) break;
  }
}

TEST_F(B3DReaderTest, TheLoaderListReadsB3DThroughTheWrapperReader) {
  const std::string path = Write(Skinned(), "skinned.b3d");
  Ref<TEntity> parent = TMesh::CreateMesh(nullptr);
  // The parent's offset makes a wrong parent or a lost parent link visible.
  parent->PositionEntity(5, 0, 0);
  Ref<TMesh> anim = LoadAnimMesh(path, nullptr);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->bones.Snapshot().size(), 2u);
  // LoadMesh: one static mesh holding every surface, under the parent, in the entity list.
  const std::int32_t entities = Entities();
  Ref<TMesh> flat = LoadMesh(path, parent);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->CountChildren(), 0);
  // Both brush groups of Skinned hold two triangles each, so the flat mesh holds 4 triangles with
  // no bone children.
  EXPECT_EQ(flat->CountTriangles(), 4);
  EXPECT_EQ(flat->GetString(flat->name), "body");
  EXPECT_EQ(flat->GetParent(), parent);
  // LoadMesh adds exactly one entity: the flat mesh, with no bone entities left behind.
  EXPECT_EQ(Entities(), entities + 1);
  EXPECT_TRUE(TEntity::entity_list().Contains(flat.get()));
}

}  // namespace
