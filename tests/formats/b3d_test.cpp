// The B3D reader: small files written by the test writer that show each rule
// of the format, damaged files, triangle groups past 16-bit corners, the real
// B3D files of Debian's minetest-data, and truncations and byte flips under
// the sanitizers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/api/binding.h"
#include "engine/api/quarvel.h"
#include "engine/core/brush.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/log.h"
#include "engine/core/quaternion.h"
#include "engine/formats/b3d.h"
#include "engine/formats/model_readers.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "tests/formats/b3d_writer.h"
#include "tests/geometry/geometry_fixtures.h"
#include "tests/support/gl_harness.h"

namespace fs = std::filesystem;

namespace {

using b3dtest::Key;
using b3dtest::Vertex;
using b3dtest::Writer;

// A PNG from the test data folder, the texture that loads in the TEXS records below; the other
// paths name models and a texture from Debian's minetest-data, read where they are installed.
const std::string kRamp = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
const std::string kGames = "/usr/share/games/minetest/games/";
const std::string kCharacter = kGames + "minetest_game/mods/player_api/models/character.b3d";
const std::string kFormspecCharacter =
    kGames + "devtest/mods/testformspec/models/testformspec_character.b3d";
const std::string kCart = kGames + "minetest_game/mods/carts/models/carts_cart.b3d";
const std::string kCartTexture = kGames + "minetest_game/mods/carts/textures/carts_cart.png";
const std::string kDoorA = kGames + "minetest_game/mods/doors/models/door_a.b3d";
const std::string kDoorB = kGames + "minetest_game/mods/doors/models/door_b.b3d";

// What the world holds: a load that fails, or a model that is freed, leaves
// all of it as it was.
struct WorldCounts {
  // One count per global list a load can add to: entities, the root's children, brushes, brushes
  // still alive, all textures, the loaded-texture cache and the placeholders for textures that did
  // not load.
  std::size_t entities, root_children, brushes, live_brushes, textures, loaded, placeholders;

  // Snapshots the engine's global lists at this moment; two snapshots compare equal only if no
  // list grew or shrank between them.
  static WorldCounts Now() {
    return {Entity::entity_list.size(),
            Global::root_ent->child_list.size(),
            Brush::brush_list.size(),
            static_cast<std::size_t>(Brush::LiveCount()),
            Texture::tex_list.size(),
            Texture::tex_list_loaded.size(),
            Texture::tex_list_placeholders.size()};
  }
  // Ties the seven counts together so that equality compares all of them at once.
  auto Tie() const {
    return std::tie(entities, root_children, brushes, live_brushes, textures, loaded, placeholders);
  }
  bool operator==(const WorldCounts& o) const { return Tie() == o.Tie(); }
};

// Lets a failed comparison of two snapshots print the counts by name.
std::ostream& operator<<(std::ostream& os, const WorldCounts& c) {
  return os << "{entities " << c.entities << ", root children " << c.root_children << ", brushes "
            << c.brushes << ", live brushes " << c.live_brushes << ", textures " << c.textures
            << ", loaded " << c.loaded << ", placeholders " << c.placeholders << "}";
}

// Copies the list into a vector, in list order, so a test can index the surfaces as s[0], s[1].
std::vector<Surface*> Surfaces(const std::list<Surface*>& list) {
  return std::vector<Surface*>(list.begin(), list.end());
}

// Counts newline characters, so one error line that ends in a newline counts as 1 and an empty
// string as 0.
int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// A mesh of n vertices along x (vertex i at x = i) and the given triangles.
Writer& MeshOf(Writer& w, int n, const std::vector<std::array<int, 3>>& tris, int brush = -1) {
  // Vertices are default-built with only x set. Vrts(0, 0, 0, v) writes them with no colour flag
  // and no texture sets. The final End closes the MESH chunk only, so the NODE that holds it stays
  // open for whatever the caller writes next.
  std::vector<Vertex> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)].x = static_cast<float>(i);
  return w.MeshChunk().Vrts(0, 0, 0, v).Tris(brush, tris).End();
}

// Textures load through the texture loader, which uploads: the tests run
// with the test window's context current. Each test has a folder of its own
// for the files it writes.
class B3DTest : public geotest::GeometryTest {
 protected:
  // The context must be current before any texture loads, since loading uploads. mkdtemp fills in
  // the XXXXXX of the pattern in place and creates the folder. Textures are cleared before the
  // baseline is taken so that the baseline counts an empty texture state.
  void SetUp() override {
    ASSERT_TRUE(gltest::EnsureContext());
    std::string pattern = ::testing::TempDir() + "b3d_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Texture::ClearTextures();
    baseline_ = WorldCounts::Now();
  }
  // The base fixture tears down first, then the texture lists are emptied, then the folder and
  // every file the test wrote in it are removed.
  void TearDown() override {
    geotest::GeometryTest::TearDown();
    Texture::ClearTextures();
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string Write(const std::vector<unsigned char>& bytes, const std::string& name = "model.b3d") {
    const std::string path = Path(name);
    b3dtest::WriteFile(path, bytes);
    return path;
  }

  // Loads the bytes from a file of the test's folder; what the load printed
  // goes to *out when asked for.
  Mesh* Load(const std::vector<unsigned char>& bytes, std::string* out = nullptr,
             const std::string& name = "model.b3d") {
    // Only the load itself runs under the capture, so *out holds exactly what the load printed;
    // nothing printed means an empty string.
    const std::string path = Write(bytes, name);
    ::testing::internal::CaptureStdout();
    Mesh* m = B3D::LoadAnimB3D(path);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = printed;
    return m;
  }

  // Loads every variant; each gives a model or nothing, and once the model
  // is freed and the textures cleared the world is as before. Answers the
  // number of models.
  int ExpectModelOrNothing(const std::vector<std::vector<unsigned char>>& variants) {
    // Every variant goes to the same file name. On the first variant whose load leaves the world
    // changed, the capture is ended and the loop stops, so later variants are not tried. Every
    // return path ends the capture started here.
    const std::string path = Path("fuzz.b3d");
    int models = 0;
    ::testing::internal::CaptureStdout();
    for (std::size_t i = 0; i < variants.size(); ++i) {
      // A new file each time: rewriting one in place makes some file
      // systems flush it to disk at every close.
      fs::remove(path);
      b3dtest::WriteFile(path, variants[i]);
      Mesh* m = B3D::LoadAnimB3D(path);
      if (m != nullptr) {
        ++models;
        // The model is freed and the textures cleared before counting, because the textures a load
        // makes stay in their lists after the model is gone until they are cleared.
        m->FreeEntity();
        Texture::ClearTextures();
      }
      const WorldCounts now = WorldCounts::Now();
      if (!(now == baseline_)) {
        ::testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "variant " << i << " left " << now << " behind, not " << baseline_;
        return models;
      }
    }
    ::testing::internal::GetCapturedStdout();
    return models;
  }

  std::string dir_;
  WorldCounts baseline_{};
};

// ---- Rules of the format, one small file each ----------------------------------

struct Case {
  // Shown in the trace when a case fails.
  const char* name;
  // Builds the file's bytes; it is given the case's folder so a case can put other files beside
  // the model.
  std::function<std::vector<unsigned char>(const std::string& dir)> file;
  // Runs on the loaded root; the root is freed after it returns.
  std::function<void(Mesh* root)> check;
};

TEST_F(B3DTest, EdgeCasesOfTheFormat) {
  const Case cases[] = {
      {"a node followed by a node or by ANIM is an empty mesh",
       [](const std::string&) {
         // The root sits at (1, 2, 3); holder holds an ANIM and a further node; leaf is the only
         // node with a mesh.
         Writer w;
         w.Node("root", {1, 2, 3});
         w.Node("holder").Anim(5);
         w.Node("leaf");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         EXPECT_EQ(root->class_name, "Mesh");
         EXPECT_EQ(root->name, "root");
         EXPECT_EQ(root->no_surfs, 0);
         EXPECT_FLOAT_EQ(root->pz, 3.0f);
         // pz keeps the 3 of the file while the matrix holds -3: z is negated into the engine's
         // form when the matrix is built.
         EXPECT_FLOAT_EQ(root->mat.grid[3][2], -3.0f);
         ASSERT_EQ(root->CountChildren(), 1);
         Mesh* holder = dynamic_cast<Mesh*>(root->GetChild(1));
         ASSERT_NE(holder, nullptr);
         EXPECT_EQ(holder->name, "holder");
         EXPECT_EQ(holder->class_name, "Mesh");
         EXPECT_EQ(holder->no_surfs, 0);
         EXPECT_EQ(holder->anim, 0);  // ANIM belongs to the mesh of a MESH chunk
         ASSERT_EQ(holder->CountChildren(), 1);
         EXPECT_EQ(dynamic_cast<Mesh*>(holder->GetChild(1))->no_surfs, 1);
         // The leaf is at its parents' origins, so the y of 2 in its world matrix comes from the
         // root's position.
         EXPECT_FLOAT_EQ(holder->GetChild(1)->mat.grid[3][1], 2.0f);
       }},
      {"a node followed by KEYS makes no entity",
       [](const std::string&) {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         // A NODE holding only KEYS; End closes it, so the checks below can see that it adds
         // neither a child nor an entity.
         w.Node("keys only").Keys(1, {Key{0, 1, 2, 3}}).End();
         return w.Finish();
       },
       [](Mesh* root) {
         EXPECT_EQ(root->CountChildren(), 0);
         EXPECT_EQ(Entity::entity_list.size(), 1u);
       }},
      {"a bone, its keys, vertices and triangles before any MESH are read and dropped",
       [](const std::string&) {
         Writer w;
         w.Node("root");  // followed by a NODE: an empty mesh, but no MESH chunk yet
         std::vector<Vertex> v(3);
         // VRTS, TRIS, a BONE and KEYS inside a node that has no MESH yet: the reader must get
         // past all of them and still find the node after.
         w.Node("early").Vrts(0, 0, 0, v).Tris(-1, {{0, 1, 2}}).BoneChunk({{0, 1.0f}});
         w.Keys(1, {Key{0, 1, 2, 3}}).End();
         w.Node("late");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         EXPECT_EQ(root->name, "root");
         EXPECT_EQ(root->no_surfs, 0);
         EXPECT_TRUE(root->bones.empty());
         EXPECT_EQ(Entity::entity_list.size(), 2u);  // root and late: no bone
         ASSERT_EQ(root->CountChildren(), 1);
         Mesh* late = dynamic_cast<Mesh*>(root->GetChild(1));
         ASSERT_NE(late, nullptr);
         EXPECT_EQ(late->name, "late");
         EXPECT_EQ(late->no_surfs, 1);
         EXPECT_TRUE(late->bones.empty());
       }},
      {"TRIS chunks of one brush share a surface; another brush makes another",
       [](const std::string&) {
         Writer w;
         // A brush table with 0 textures per brush and two plain brushes: red has colour (1, 0,
         // 0), green (0, 1, 0).
         w.Begin("BRUS").Int(0);
         w.BrushRecord("red", {}, 1, 0, 0).BrushRecord("green", {}, 0, 1, 0);
         w.End();
         std::vector<Vertex> v(6);
         for (int i = 0; i < 6; ++i) v[static_cast<std::size_t>(i)].x = static_cast<float>(i);
         w.Node("root").MeshChunk().Vrts(0, 0, 0, v);
         // Brush 0 names vertices 0 to 3 in two TRIS chunks; brush 1 names 3 to 5, so vertex 3
         // ends up in both surfaces.
         w.Tris(0, {{0, 1, 2}}).Tris(0, {{1, 2, 3}}).Tris(1, {{3, 4, 5}});
         return w.Finish();
       },
       [](Mesh* root) {
         ASSERT_EQ(root->no_surfs, 2);
         const auto s = Surfaces(root->surf_list);
         EXPECT_EQ(s[0]->no_tris, 2);
         EXPECT_EQ(s[0]->no_verts, 4);
         EXPECT_FLOAT_EQ(s[0]->brush->red, 1.0f);
         EXPECT_FLOAT_EQ(s[0]->brush->green, 0.0f);
         EXPECT_EQ(s[0]->brush->name, "red");
         EXPECT_EQ(s[1]->no_tris, 1);
         EXPECT_EQ(s[1]->no_verts, 3);
         // The second surface is trimmed to its range 3 to 5: its corner 0 is old vertex 3, whose
         // x is 3.
         EXPECT_EQ(s[1]->vmin, 3);
         EXPECT_EQ(s[1]->vmax, 5);
         EXPECT_EQ(s[1]->TriangleVertex(0, 0), 0);
         EXPECT_FLOAT_EQ(s[1]->VertexX(0), 3.0f);
         EXPECT_FLOAT_EQ(s[1]->brush->green, 1.0f);
         // The table's brushes were only lent to the surfaces.
         EXPECT_TRUE(Brush::brush_list.empty());
       }},
      {"a surface using vertices 10 to 19 of 30 keeps 10, its corners from 0",
       [](const std::string&) {
         Writer w;
         w.Node("root");
         // Thirty vertices, but the triangles only name 10 to 19, so the surface is trimmed to
         // those ten and each corner loses 10: 14 becomes 4, 19 becomes 9.
         MeshOf(w, 30, {{10, 14, 19}, {12, 11, 13}});
         return w.Finish();
       },
       [](Mesh* root) {
         ASSERT_EQ(root->no_surfs, 1);
         Surface* s = root->surf_list.front();
         EXPECT_EQ(s->no_verts, 10);
         EXPECT_EQ(s->vert_array_size, 10);
         // Three floats a vertex: ten vertices make 30 coordinates.
         EXPECT_EQ(s->vert_coords.size(), 30u);
         EXPECT_EQ(s->vmin, 10);
         EXPECT_EQ(s->vmax, 19);
         EXPECT_FLOAT_EQ(s->VertexX(0), 10.0f);
         EXPECT_FLOAT_EQ(s->VertexX(9), 19.0f);
         EXPECT_EQ(s->TriangleVertex(0, 0), 0);
         EXPECT_EQ(s->TriangleVertex(0, 1), 4);
         EXPECT_EQ(s->TriangleVertex(0, 2), 9);
         EXPECT_EQ(s->TriangleVertex(1, 0), 2);
         // The trimmed surface still grows.
         EXPECT_EQ(s->AddVertex(5, 5, 5), 10);
         EXPECT_FLOAT_EQ(s->VertexX(10), 5.0f);
       }},
      {"a VRTS without colours takes the last colour read (before any: black, alpha 0)",
       [](const std::string&) {
         Writer w;
         w.Node("first");
         MeshOf(w, 3, {{0, 1, 2}});
         w.End();
         std::vector<Vertex> coloured = b3dtest::Quad();
         // Only the fourth vertex carries a colour; with colour flag 2 every vertex's colour is
         // read, this one last.
         coloured[3].r = 0.2f, coloured[3].g = 0.4f, coloured[3].b = 0.6f, coloured[3].a = 0.5f;
         w.Node("second").MeshChunk().Vrts(2, 0, 0, coloured).Tris(-1, {{0, 1, 2}}).End().End();
         w.Node("third");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         Surface* first = root->surf_list.front();
         // The first node is read before any colour, so its vertices have red 0 and alpha 0.
         EXPECT_FLOAT_EQ(first->VertexRed(0), 0.0f);
         EXPECT_FLOAT_EQ(first->VertexAlpha(0), 0.0f);
         // Later top-level nodes hang under the first.
         Mesh* third = dynamic_cast<Mesh*>(root->FindChild("third"));
         ASSERT_NE(third, nullptr);
         EXPECT_EQ(third->parent, root);
         Surface* s = third->surf_list.front();
         for (int v = 0; v < 3; ++v) {
           // The third node reads no colours and takes the last one read, from the second node's
           // fourth vertex: 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153, while alpha stays
           // 0.5, unscaled.
           EXPECT_NEAR(s->VertexRed(v), 51.0f, 1e-3f);
           EXPECT_NEAR(s->VertexGreen(v), 102.0f, 1e-3f);
           EXPECT_NEAR(s->VertexBlue(v), 153.0f, 1e-3f);
           EXPECT_FLOAT_EQ(s->VertexAlpha(v), 0.5f);
         }
       }},
      {"a short texture set keeps the values read last; sets past two are read and dropped",
       [](const std::string&) {
         Writer w;
         std::vector<Vertex> one_set_of_four = b3dtest::Quad();
         // One texture set of four values a vertex; only u and v are kept.
         for (Vertex& v : one_set_of_four) v.tex = {0.1f, 0.2f, 0.3f, 9.0f};
         w.Node("first").MeshChunk().Vrts(0, 1, 4, one_set_of_four).Tris(-1, {{0, 1, 2}}).End().End();
         std::vector<Vertex> three_sets_of_one = b3dtest::Quad();
         // Three sets of one value each: the first two fill set 0's u and set 1's u, the third
         // (0.7) is read and dropped.
         for (Vertex& v : three_sets_of_one) v.tex = {0.5f, 0.6f, 0.7f};
         w.Node("second").MeshChunk().Vrts(0, 3, 1, three_sets_of_one).Tris(-1, {{0, 1, 2}}).End().End();
         // A billion sets of no floats: nothing to read, nothing to wait for.
         w.Node("third").MeshChunk().Vrts(0, 1 << 30, 0, b3dtest::Quad()).Tris(-1, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         const Surface* first = root->surf_list.front();
         // Vertex 1, set 0: u 0.1, v 0.2 from the one set read; set 1 was not in the file and
         // reads 0.
         EXPECT_FLOAT_EQ(first->VertexU(1, 0), 0.1f);
         EXPECT_FLOAT_EQ(first->VertexV(1, 0), 0.2f);
         EXPECT_FLOAT_EQ(first->VertexU(1, 1), 0.0f);
         const Surface* second = dynamic_cast<Mesh*>(root->FindChild("second"))->surf_list.front();
         // No v is read for the second node, so each set's v stays 0.2, the last v read, from the
         // first node.
         EXPECT_FLOAT_EQ(second->VertexU(1, 0), 0.5f);
         EXPECT_FLOAT_EQ(second->VertexV(1, 0), 0.2f);
         EXPECT_FLOAT_EQ(second->VertexU(1, 1), 0.6f);
         EXPECT_FLOAT_EQ(second->VertexV(1, 1), 0.2f);
         const Surface* third = dynamic_cast<Mesh*>(root->FindChild("third"))->surf_list.front();
         for (int set = 0; set < 2; ++set) {
           // Nothing at all is read for the third node, so both sets hold the last values read: u
           // 0.7 from the dropped third set of the second node, v 0.2.
           EXPECT_FLOAT_EQ(third->VertexU(2, set), 0.7f);
           EXPECT_FLOAT_EQ(third->VertexV(2, set), 0.2f);
         }
       }},
      {"texture flags 65545 load as 9 on the second coordinate set",
       [](const std::string&) {
         Writer w;
         // Arguments after the path: flags, blend, u and v position, u and v scale, angle.
         w.Begin("TEXS").TexRecord(kRamp, 65545, 3, 0.25f, 0.5f, 2.0f, 4.0f, 1.0f).End();
         // One texture per brush; brush b uses texture 0, and MeshChunk(0) gives the mesh's own
         // brush that brush.
         w.Begin("BRUS").Int(1).BrushRecord("b", {0}).End();
         w.Node("root").MeshChunk(0).Vrts(0, 0, 0, b3dtest::Quad()).Tris(-1, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         Texture* t = root->brush.tex[0];
         ASSERT_NE(t, nullptr);
         // 65545 is 65536 + 9: the 65536 part picks coordinate set 1, and 9 is left as the flags.
         EXPECT_EQ(t->flags, 9);
         EXPECT_EQ(t->coords, 1);
         EXPECT_EQ(t->blend, 3);
         EXPECT_FLOAT_EQ(t->u_pos, 0.25f);
         EXPECT_FLOAT_EQ(t->v_scale, 4.0f);
         // An angle of 1 radian is kept in degrees, about 57.2958.
         EXPECT_FLOAT_EQ(t->angle, 57.29577791868205f);
         EXPECT_NE(t->texture, 0u);
         // The brush caches the texture's GL name, which is nonzero once uploaded.
         EXPECT_EQ(root->brush.cache_frame[0], static_cast<int>(t->texture));
       }},
      {"texture flag 2 on a brush of blend 1 adds effect 32",
       [](const std::string&) {
         Writer w;
         w.Begin("TEXS").TexRecord(kRamp, 2).End();
         // The brush's fields here are colour (1, 1, 1), alpha 1, shine 0, blend 1 and effect 4;
         // the texture's flag 2 adds 32 to the effect, giving 36.
         w.Begin("BRUS").Int(1).BrushRecord("alpha", {0}, 1, 1, 1, 1, 0, 1, 4).End();
         w.Node("root").MeshChunk().Vrts(0, 0, 0, b3dtest::Quad()).Tris(0, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) { EXPECT_EQ(root->surf_list.front()->brush->fx, 4 | 32); }},
      {"a texture name that begins with a tag word ends the TEXS list there",
       [](const std::string& dir) {
         // The second record's name is this file, so a file of that name exists for the loader to
         // find.
         fs::copy_file(kRamp, dir + "/NODE_ramp.png");
         Writer w;
         w.Begin("TEXS").TexRecord(kRamp).TexRecord("NODE_ramp.png").End();
         // The record reads as a NODE whose name is "p.png" and whose ten
         // floats take the record's numbers and these twelve bytes.
         const unsigned char pad[12] = {};
         // The second record's flags, blend and five floats make 28 bytes; with these 12 they make
         // the 40 bytes of the ten floats a NODE reads.
         w.Raw(pad, sizeof pad);
         w.Node("real");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         // Only the first texture was loaded; the list stopped at the name that begins with NODE.
         EXPECT_EQ(Texture::tex_list_loaded.size(), 1u);
         // After the tag, the four bytes of the name that follow are taken as the chunk's length,
         // so the node's name starts at p.png.
         EXPECT_EQ(root->name, "p.png");
         ASSERT_EQ(root->CountChildren(), 1);
         EXPECT_EQ(root->GetChild(1)->name, "real");
       }},
      {"a vertex named by five bones keeps the four largest weights, earlier first among equals",
       [](const std::string&) {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         w.Anim(10);
         // Vertex 0 gets weights 0.1 to 0.4 from bones 1 to 5; vertex 2 gets 1.0 from every bone;
         // vertex 1 gets none.
         const float weights[5] = {0.1f, 0.3f, 0.3f, 0.2f, 0.4f};
         for (int i = 0; i < 5; ++i)
           w.Node("b" + std::to_string(i + 1)).BoneChunk({{0, weights[i]}, {2, 1.0f}}).End();
         return w.Finish();
       },
       [](Mesh* root) {
         ASSERT_EQ(root->bones.size(), 5u);
         for (int i = 0; i < 5; ++i) EXPECT_EQ(root->bones[static_cast<std::size_t>(i)]->name, "b" + std::to_string(i + 1));
         ASSERT_EQ(root->anim_surf_list.size(), 1u);
         const Surface* a = root->anim_surf_list.front();
         // Bones are numbered from 1. Vertex 0 keeps 0.4 from bone 5, then 0.3 from bones 2 and 3,
         // then 0.2 from bone 4; bone 1's 0.1 is the one dropped.
         EXPECT_EQ(a->vert_bone1_no[0], 5);
         EXPECT_FLOAT_EQ(a->vert_weight1[0], 0.4f);
         EXPECT_EQ(a->vert_bone2_no[0], 2);
         EXPECT_EQ(a->vert_bone3_no[0], 3);
         EXPECT_FLOAT_EQ(a->vert_weight3[0], 0.3f);
         EXPECT_EQ(a->vert_bone4_no[0], 4);
         EXPECT_FLOAT_EQ(a->vert_weight4[0], 0.2f);
         // A vertex no bone names has bone number 0.
         EXPECT_EQ(a->vert_bone1_no[1], 0);
         // Equal weights: the first bone read stays ahead.
         EXPECT_EQ(a->vert_bone1_no[2], 1);
         // Vertex 2 has five equal weights, so bones 1 to 4 are kept and bone 5 is dropped.
         EXPECT_EQ(a->vert_bone4_no[2], 4);
         EXPECT_EQ(a->vert_bone1_no.size(), 4u);
       }},
      {"PHYS and unknown chunks are skipped",
       [](const std::string&) {
         Writer w;
         // Eight bytes of PHYS and a chunk with an unknown tag, each passed over by its length.
         w.Begin("PHYS").Raw("abcdefgh", 8).End();
         w.Begin("XTRA").Int(7).End();
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       [](Mesh* root) {
         ASSERT_EQ(root->no_surfs, 1);
         EXPECT_EQ(root->surf_list.front()->no_tris, 1);
       }},
      {"key flags add up, keys outside the table are dropped",
       [](const std::string&) {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         w.Anim(5);
         w.Node("bone").BoneChunk({{0, 1.0f}});
         // Flags 1 keys position: frame 3 gets position keys twice, the second time (4, 5, 6);
         // frames 9 and -1 lie outside frames 0 to 5.
         w.Keys(1, {Key{3, 1, 2, 3}}).Keys(1, {Key{3, 4, 5, 6}, Key{9, 7, 7, 7}, Key{-1, 7, 7, 7}});
         // Flags 4 keys rotation; the key's fields are frame, position, scale and then the
         // quaternion w, x, y, z.
         w.Keys(4, {Key{2, 0, 0, 0, 1, 1, 1, 0.5f, 0.1f, 0.2f, 0.3f}});
         return w.Finish();
       },
       [](Mesh* root) {
         ASSERT_EQ(root->bones.size(), 1u);
         const AnimationKeys* k = root->bones[0]->keys;
         ASSERT_NE(k, nullptr);
         EXPECT_EQ(k->frames, 5);
         // Six entries: one for each frame from 0 to 5.
         EXPECT_EQ(k->flags.size(), 6u);
         // The two position keys at frame 3 add their flags: 1 + 1 = 2.
         EXPECT_EQ(k->flags[3], 2);
         // The later position key wins, its z of 6 negated.
         EXPECT_FLOAT_EQ(k->pz[3], -6.0f);
         EXPECT_EQ(k->flags[2], 4);
         // The rotation is stored with w and z negated and x as read: w 0.5 becomes -0.5, z 0.3
         // becomes -0.3.
         EXPECT_FLOAT_EQ(k->qw[2], -0.5f);
         EXPECT_FLOAT_EQ(k->qx[2], 0.1f);
         EXPECT_FLOAT_EQ(k->qz[2], -0.3f);
         EXPECT_EQ(root->anim, 1);
         EXPECT_EQ(root->anim_seqs_last[0], 5);
       }},
  };
  for (const Case& c : cases) {
    // Each case gets a new, empty folder, so files written by one case cannot be seen by the next.
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::vector<unsigned char> bytes = c.file(dir_);
    std::string out;
    Mesh* root = Load(bytes, &out);
    ASSERT_NE(root, nullptr) << out;
    // A model that loads prints nothing at all.
    EXPECT_EQ(out, "");
    c.check(root);
    root->FreeEntity();
    // Freeing the root frees every entity the load made, its bones among them.
    EXPECT_EQ(Entity::entity_list.size(), 0u);
    Texture::ClearTextures();
  }
}

TEST_F(B3DTest, LocalFieldsAgreeWithTheMatricesBuilt) {
  // A turned and scaled root, a child node mesh, a skeleton of two bones.
  const float c = std::sqrt(0.5f);
  Writer w;
  // c is the cosine and the sine of 45 degrees; the root is at (1, 2, 3), scaled by 2 and turned.
  w.Node("root", {1, 2, 3}, {2, 2, 2}, {c, 0, c, 0});
  MeshOf(w, 3, {{0, 1, 2}});
  w.Anim(2);
  // Two bones, lower inside upper; the two End calls after them close lower's node and then
  // upper's.
  w.Node("upper", {0, 3, 1}, {1, 1, 1}, {c, 0, 0, c}).BoneChunk({{0, 1.0f}});
  w.Node("lower", {1, 0, 0}, {1, 1, 1}, {c, 0, c, 0}).BoneChunk({{1, 1.0f}});
  w.End().End();
  // child is a second mesh node inside the root, placed and turned on its own.
  w.Node("child", {0, 1, 4}, {1, 1, 1}, {c, c, 0, 0});
  MeshOf(w, 3, {{0, 1, 2}});
  Mesh* root = Load(w.Finish());
  ASSERT_NE(root, nullptr);

  Entity* child = root->FindChild("child");
  Bone* upper = dynamic_cast<Bone*>(root->FindChild("upper"));
  Bone* lower = dynamic_cast<Bone*>(root->FindChild("lower"));
  ASSERT_TRUE(child && upper && lower);
  EXPECT_FLOAT_EQ(root->mat.grid[3][2], -3.0f);
  EXPECT_FLOAT_EQ(root->pz, 3.0f);
  // Bones: rest pose in the stored form, the matrix chained through the
  // parent bone only, inv_mat its rigid inverse.
  EXPECT_FLOAT_EQ(upper->n_pz, -1.0f);
  EXPECT_FLOAT_EQ(upper->n_qw, c);
  EXPECT_EQ(upper->parent, root);
  EXPECT_EQ(lower->parent, upper);
  // The upper bone's matrix keeps its file y of 3: the root's position and scale are not in it.
  EXPECT_FLOAT_EQ(upper->mat.grid[3][1], 3.0f);  // not moved by the root's matrix
  Matrix expect_lower;
  // Lower's rotation in matrix form with w negated, its x of 1 as the translation, chained onto
  // upper's matrix.
  Quaternion::QuatToMat(-c, 0, c, 0, expect_lower);
  expect_lower.grid[3][0] = 1;
  expect_lower.Multiply2(upper->mat);
  for (Bone* b : {upper, lower}) {
    // inv_mat times mat must give the identity to within 1e-5 for each bone.
    Matrix product = b->inv_mat;
    product.Multiply2(b->mat);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.grid[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(lower->mat.grid[i][j], expect_lower.grid[i][j], 1e-5f);
  // The mesh's bone list is in file order.
  EXPECT_EQ(root->bones, (std::vector<Bone*>{upper, lower}));
  EXPECT_EQ(upper->keys->frames, 2);

  // Recomputing the world matrices from the local fields keeps the meshes' (a
  // bone's matrix is relative to its skeleton's mesh, and changes).
  const Matrix root_mat = root->mat, child_mat = child->mat;
  // MQ_Update rebuilds the world matrices from the local fields; the root's and the child's must
  // come out as the load built them.
  root->MQ_Update();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(root->mat.grid[i][j], root_mat.grid[i][j], 1e-5f);
      EXPECT_NEAR(child->mat.grid[i][j], child_mat.grid[i][j], 1e-5f);
    }
}

// ---- Trimming ------------------------------------------------------------------

TEST(B3DTrim, KeepsTheRangeAndGrowsAfterwards) {
  Surface s;
  for (int i = 0; i < 30; ++i) {
    // Vertex i has x i and z -i; its red is i and its set-1 u is i, so after trimming each value
    // tells where the vertex came from.
    s.AddVertex(static_cast<float>(i), 0, static_cast<float>(-i));
    s.VertexColor(i, static_cast<float>(i), 0, 0, 1);
    s.VertexTexCoords(i, static_cast<float>(i), 1, 0, 1);
  }
  s.AddTriangle(10, 15, 19);
  // The range is set here by hand, as the reader sets it, to the vertices the triangle names.
  s.vmin = 10;
  s.vmax = 19;
  // Trimming works in place and answers the same surface.
  ASSERT_EQ(qvTrimVerts(&s), &s);
  EXPECT_EQ(s.no_verts, 10);
  EXPECT_EQ(s.vert_array_size, 10);
  EXPECT_EQ(s.vmin, 10);
  EXPECT_EQ(s.vmax, 19);
  EXPECT_FLOAT_EQ(s.VertexX(0), 10.0f);
  EXPECT_FLOAT_EQ(s.VertexZ(9), -19.0f);
  // Vertex 3 after the trim was vertex 13: red 13.
  EXPECT_NEAR(s.VertexRed(3), 13.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s.VertexU(9, 1), 19.0f);
  // Corner 15 loses the 10 that was cut: 5.
  EXPECT_EQ(s.TriangleVertex(0, 1), 5);
  // The next vertex added takes index 10, straight after the kept ten.
  EXPECT_EQ(s.AddVertex(1, 2, 3), 10);
  EXPECT_FLOAT_EQ(s.VertexY(10), 2.0f);
}

TEST(B3DTrim, LeavesSurfacesItCannotTrimAlone) {
  // No triangles; a range outside the vertices; a corner outside the range.
  for (int c = 0; c < 3; ++c) {
    // Case 0 has no triangles; case 1's range ends at 8, past the last vertex, 7; case 2's range
    // starts at 3, above the corner 2.
    SCOPED_TRACE(c);
    Surface s;
    for (int i = 0; i < 8; ++i) s.AddVertex(static_cast<float>(i), 0, 0);
    if (c != 0) s.AddTriangle(2, 3, 4);
    s.vmin = c == 2 ? 3 : 2;
    s.vmax = c == 1 ? 8 : 4;
    B3D::TrimVerts(&s);
    EXPECT_EQ(s.no_verts, 8);
    EXPECT_FLOAT_EQ(s.VertexX(7), 7.0f);
  }
  // A null surface comes back as null.
  EXPECT_EQ(B3D::TrimVerts(nullptr), nullptr);
}

TEST(B3DTags, TheTenTagsAndTheirNumbers) {
  // The tags in the order of their numbers, 0 to 9.
  const char* tags[] = {"PHYS", "TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(B3D::IsChunkTag(tags[i]), 1);
    EXPECT_EQ(B3D::ChunkId(tags[i]), i);
  }
  // Lower case, too short, too long and empty strings are no tags, and ChunkId answers 0 for them,
  // the same number as PHYS, so only IsChunkTag tells the two apart.
  for (const char* other : {"BB3D", "node", "NOD", "NODES", ""}) {
    EXPECT_EQ(B3D::IsChunkTag(other), 0) << other;
    EXPECT_EQ(B3D::ChunkId(other), 0) << other;
  }
  // A tag, the string a with its terminator, then b with none.
  const unsigned char bytes[] = {'N', 'O', 'D', 'E', 'a', 0, 'b'};
  ByteCursor cur(bytes, sizeof bytes);
  EXPECT_EQ(B3D::PeekTag(cur), "NODE");
  cur.Skip(4);
  EXPECT_EQ(B3D::ReadString(cur), "a");
  // With fewer than four bytes left, PeekTag answers what there is.
  EXPECT_EQ(B3D::PeekTag(cur), "b");
  EXPECT_EQ(B3D::ReadString(cur), "b");
  EXPECT_TRUE(cur.AtEnd());
  // Reading an unterminated string up to the end does not mark the cursor as short.
  EXPECT_FALSE(cur.Short());
}

// ---- Damaged files -------------------------------------------------------------

struct Damage {
  const char* name;
  std::function<std::vector<unsigned char>()> file;
  // The error line must hold this text.
  const char* fault;  // a piece of the error line
};

std::vector<unsigned char> Truncated(std::vector<unsigned char> bytes, std::size_t n) {
  // Keeps the first n bytes; every caller passes an n no larger than the file.
  bytes.resize(n);
  return bytes;
}

TEST_F(B3DTest, DamagedFilesGiveNothingAndOneLine) {
  const Damage cases[] = {
      {"an empty file", [] { return std::vector<unsigned char>(); }, "header"},
      {"the header alone", [] { return Writer().Finish(); }, "no mesh"},
      {"a text file",
       [] {
         const std::string text = "not a model at all, just words";
         return std::vector<unsigned char>(text.begin(), text.end());
       },
       "no mesh"},
      {"bones without a mesh",
       [] {
         Writer w;
         // ANIM, a bone and keys, but no MESH chunk anywhere.
         w.Anim(3).Node("bone").BoneChunk({{0, 1.0f}}).Keys(1, {Key{1}});
         return w.Finish();
       },
       "no mesh"},
      {"ANIM frames above the cap",
       [] {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Anim(100001).Finish();
       },
       "100001 frames"},
      {"negative ANIM frames",
       [] {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Anim(-1).Finish();
       },
       "-1 frames"},
      {"NODE chunks nested past 100 levels",
       [] {
         Writer w;
         // 101 nodes, each opened inside the one before and none closed.
         for (int i = 0; i < 101; ++i) w.Node("n" + std::to_string(i));
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       "deeper than 100"},
      {"a level-2 node whose parent made no entity",
       [] {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         // a, b, c and d carry only KEYS, so none of them makes an entity a deeper node could hang
         // from.
         w.Node("a").Keys(1, {Key{0}});
         w.Node("b").Keys(1, {Key{0}});
         w.Node("c").Keys(1, {Key{0}}).End();
         w.End();  // b
         w.Node("d").Keys(1, {Key{0}});
         return w.Finish();
       },
       "level 2 has no parent"},
      {"a triangle naming a vertex past the VRTS",
       [] {
         Writer w;
         w.Node("root");
         // Four vertices, numbered 0 to 3: index 4 is one past the last.
         MeshOf(w, 4, {{0, 1, 4}});
         return w.Finish();
       },
       "vertex 4 of 4"},
      {"a triangle naming a negative vertex",
       [] {
         Writer w;
         w.Node("root");
         MeshOf(w, 4, {{0, -1, 2}});
         return w.Finish();
       },
       "vertex -1 of 4"},
      {"VRTS texture coordinates past the end",
       [] {
         Writer w;
         // VRTS with flags 0, 1000 sets of 1000 floats each; unlike the billion sets of no floats
         // read earlier, a million floats a vertex cannot fit in the three floats that follow.
         w.Node("root").MeshChunk().Begin("VRTS").Int(0).Int(1000).Int(1000);
         w.Floats({0, 0, 0});
         return w.Finish();
       },
       "1000 x 1000 texture coordinates"},
      {"BRUS textures past the end",
       [] {
         Writer w;
         // 1 << 28 textures per brush, that is 268435456, and a single record that holds none of
         // them.
         w.Begin("BRUS").Int(1 << 28).BrushRecord("b", {}).End();
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         return w.Finish();
       },
       "268435456 textures per brush"},
      {"a vertex record cut short",
       [] {
         Writer w;
         w.Node("root").MeshChunk().Vrts(1, 1, 2, b3dtest::Quad());
         // The last six bytes are cut, so the final vertex's record ends early.
         return Truncated(w.Finish(), w.bytes().size() - 6);
       },
       "VRTS chunk is cut short"},
      {"a chunk header cut short",
       [] {
         Writer w;
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 2}});
         std::vector<unsigned char> bytes = w.Finish();
         // A KEYS tag followed by two of the four bytes of its length.
         bytes.insert(bytes.end(), {'K', 'E', 'Y', 'S', 1, 0});
         return bytes;
       },
       "header of a KEYS chunk"},
      {"a texture and a brush made before the fault",
       [] {
         Writer w;
         // A new texture, the same again (from the cache), the application's
         // own (flags 1), and one that does not load.
         w.Begin("TEXS").TexRecord(kRamp, 9).TexRecord(kRamp, 9).TexRecord(kRamp, 1);
         w.TexRecord("missing.png").End();
         // Two textures per brush, naming texture 0 and texture 3, the one that does not load; the
         // mesh's triangles use this brush.
         w.Begin("BRUS").Int(2).BrushRecord("b", {0, 3}).End();
         w.Node("root");
         MeshOf(w, 3, {{0, 1, 3}}, 0);
         return w.Finish();
       },
       "vertex 3 of 3"},
  };
  // A texture the application loaded, which the files may name: it stays.
  std::string ramp = kRamp;
  // Loaded before the snapshot, so every damaged load must leave it, and the counts it adds, in
  // place.
  Texture* own = Texture::LoadTexture(ramp, 1);
  ASSERT_NE(own, nullptr);
  const WorldCounts before = WorldCounts::Now();
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    Mesh* m = Load(c.file(), &out);
    EXPECT_EQ(m, nullptr);
    // The texture loader reports the missing texture on its own line.
    std::string lines = out;
    // Lines the texture loader prints for missing.png; each found is removed from its start
    // through its newline, leaving only the reader's own line.
    const std::string missing = "Error: Can't Find Resource File Path";
    const std::string cant_load = "Error: Can't Load File 'missing.png'\n";
    for (const std::string& drop : {missing, cant_load}) {
      const std::size_t at = lines.find(drop);
      if (at != std::string::npos) lines.erase(at, lines.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(CountLines(lines), 1) << out;
    // The line starts with Error:, names the file and holds the case's text.
    EXPECT_EQ(lines.rfind("Error: ", 0), 0u) << out;
    EXPECT_NE(lines.find(Path("model.b3d")), std::string::npos) << out;
    EXPECT_NE(lines.find(c.fault), std::string::npos) << out;
    EXPECT_EQ(WorldCounts::Now(), before);
  }
  // The application's texture is still uploaded and still at the front of the cache.
  EXPECT_NE(own->texture, 0u);
  EXPECT_EQ(Texture::tex_list_loaded.front(), own);
}

TEST_F(B3DTest, MissingFileGivesTheResourceLine) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(B3D::LoadAnimB3D(Path("nothing.b3d")), nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // A file that does not exist gives exactly this one line and adds nothing to the world.
  EXPECT_EQ(out, "Error: Can't Find Resource File: " + Path("nothing.b3d") + "\n");
  EXPECT_EQ(WorldCounts::Now(), baseline_);
}

// The lines a hook on the engine's log received.
std::vector<std::string>& HookedLines() {
  // A static list, because the hook is a lambda with no captures and can only reach storage of
  // this kind.
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(B3DTest, TheFailureLineGoesThroughTheEngineLog) {
  HookedLines().clear();
  // The previous hook is kept so it can be put back.
  const LogHook before = SetLogHook([](const std::string& line) { HookedLines().push_back(line); });
  std::string out;
  Mesh* m = Load(std::vector<unsigned char>{'B', 'B', '3'}, &out);
  // Put back right after the load, before any assertion can end the test early and leave this hook
  // in place.
  SetLogHook(before);
  EXPECT_EQ(m, nullptr);
  // With a hook set, the line goes to the hook and nothing is printed.
  EXPECT_EQ(out, "");
  ASSERT_EQ(HookedLines().size(), 1u);
  // Three bytes are not a whole header.
  EXPECT_EQ(HookedLines()[0],
            "Error: Can't Load B3D File '" + Path("model.b3d") + "': the header is cut short");
  EXPECT_EQ(WorldCounts::Now(), baseline_);
}

// ---- Textures that do not load ----------------------------------------------------

TEST_F(B3DTest, ATextureThatDoesNotLoadKeepsItsSlotUntilTheWorldIsCleared) {
  Writer w;
  // missing.png is loaded with flags 1, blend 3 and u position 0.25; unused.png is listed but
  // named by no brush.
  w.Begin("TEXS").TexRecord("missing.png", 1, 3, 0.25f).TexRecord("unused.png").End();
  w.Begin("BRUS").Int(1).BrushRecord("b", {0}).End();
  w.Node("root");
  MeshOf(w, 3, {{0, 1, 2}}, 0);
  std::string out;
  Mesh* root = Load(w.Finish(), &out);
  ASSERT_NE(root, nullptr) << out;
  EXPECT_NE(out.find("missing.png"), std::string::npos);

  Surface* s = root->surf_list.front();
  Texture* placeholder = s->brush->tex[0];
  ASSERT_NE(placeholder, nullptr);
  // A placeholder: no GL texture, so the brush's cached name is 0 too, but it keeps the record's
  // blend and position.
  EXPECT_EQ(placeholder->texture, 0u);
  EXPECT_EQ(s->brush->cache_frame[0], 0);
  EXPECT_EQ(placeholder->blend, 3);
  EXPECT_FLOAT_EQ(placeholder->u_pos, 0.25f);
  // The unused one is gone already; the named one is no cache entry.
  EXPECT_EQ(Texture::tex_list_placeholders, (std::list<Texture*>{placeholder}));
  EXPECT_TRUE(Texture::tex_list_loaded.empty());

  // Once the file is there it loads, never answered by the placeholder.
  fs::copy_file(kRamp, Path("missing.png"));
  std::string name = Path("missing.png");
  // Once the file exists, the same path loads a real texture, which is not the placeholder.
  Texture* loaded = Texture::LoadTexture(name, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, placeholder);
  EXPECT_NE(loaded->texture, 0u);

  // Clearing the world drops the placeholder and empties the brush slot that held it.
  Global::ClearWorld(0, 0, 1);
  EXPECT_TRUE(Texture::tex_list_placeholders.empty());
  EXPECT_EQ(s->brush->tex[0], nullptr);
}

// ---- Large meshes ------------------------------------------------------------------

TEST_F(B3DTest, TrianglesPastSixteenBitCornersGoOnInFurtherSurfaces) {
  // 300 by 300 is 90,000 vertices, more than a 16-bit index can name.
  constexpr int kSide = 300;  // 90,000 vertices
  std::vector<Vertex> v(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i) {
    // Vertex i sits at x = i mod 300 and y = i div 300, so its number can be read back from its
    // position; vertex 301 is at (1, 1).
    v[static_cast<std::size_t>(i)].x = static_cast<float>(i % kSide);
    v[static_cast<std::size_t>(i)].y = static_cast<float>(i / kSide);
  }
  std::vector<std::array<int, 3>> tris;
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const int a = y * kSide + x;
      // Two triangles per grid cell: 299 x 299 x 2 = 178,802 of them.
      tris.push_back({a, a + kSide, a + 1});
      tris.push_back({a + 1, a + kSide, a + kSide + 1});
    }
  tris.push_back({0, 45000, kSide * kSide - 1});  // one triangle that spans them all
  Writer w;
  w.Node("grid").MeshChunk().Vrts(0, 0, 0, v).Tris(-1, tris).End();
  w.Anim(1);
  // One bone: vertex 0 with weight 1, the last vertex, 89,999, with 0.5.
  w.Node("bone").BoneChunk({{0, 1.0f}, {kSide * kSide - 1, 0.5f}});
  Mesh* m = Load(w.Finish());
  ASSERT_NE(m, nullptr);

  ASSERT_GE(m->no_surfs, 2);
  std::multiset<std::array<int, 3>> got;
  for (Surface* s : m->surf_list) {
    // Every surface stays within the engine's limit on vertices.
    EXPECT_LE(s->no_verts, Surface::kMaxVerts);
    for (int t = 0; t < s->no_tris; ++t) {
      std::array<int, 3> ids;
      for (int c = 0; c < 3; ++c) {
        const int vid = s->TriangleVertex(t, c);
        ids[static_cast<std::size_t>(c)] =
            static_cast<int>(s->VertexY(vid)) * kSide + static_cast<int>(s->VertexX(vid));
      }
      got.insert(ids);
    }
  }
  // As multisets, every triangle comes back exactly as written, corner order and repeats included,
  // whatever surface it landed in.
  EXPECT_EQ(got, (std::multiset<std::array<int, 3>>(tris.begin(), tris.end())));

  // The bone's weights reach every copy of its vertices.
  ASSERT_EQ(m->anim_surf_list.size(), m->surf_list.size());
  int weighted = 0;
  auto rest = m->surf_list.begin();
  for (Surface* a : m->anim_surf_list) {
    const Surface* s = *rest++;
    for (int i = 0; i < s->no_verts; ++i) {
      const int id = static_cast<int>(s->VertexY(i)) * kSide + static_cast<int>(s->VertexX(i));
      const float expect = id == 0 ? 1.0f : id == kSide * kSide - 1 ? 0.5f : 0.0f;
      // Bone 1 is the only bone; a vertex it does not weight has bone number 0 and weight 0.
      EXPECT_EQ(a->vert_bone1_no[static_cast<std::size_t>(i)], expect > 0 ? 1 : 0) << id;
      EXPECT_FLOAT_EQ(a->vert_weight1[static_cast<std::size_t>(i)], expect) << id;
      weighted += expect > 0;
    }
  }
  EXPECT_GE(weighted, 3);  // both vertices, the corner ones more than once
}

// ---- The real models -------------------------------------------------------------------

struct RealModel {
  std::string path;
  // The single surface's triangle and vertex counts.
  int tris, verts;
  // Bone names in file order; empty for a model with no skeleton.
  std::vector<std::string> bones;
  // The ANIM frame count, 0 when there is none.
  int frames;
};

TEST_F(B3DTest, RealModelsLoadWithTheirGeometryBonesAndKeys) {
  const std::vector<std::string> character_bones = {"Body",      "Head",      "Arm_Left",
                                                    "Arm_Right", "Leg_Right", "Leg_Left"};
  const std::vector<std::string> formspec_bones = {"Body",     "Head",      "Leg_Left",
                                                   "Arm_Left", "Leg_Right", "Arm_Right"};
  const RealModel models[] = {
      {kCharacter, 84, 168, character_bones, 220},
      {kFormspecCharacter, 84, 168, formspec_bones, 220},
      {kCart, 28, 56, {"Body"}, 3},
      {kDoorA, 12, 24, {}, 0},
      {kDoorB, 12, 24, {}, 0},
  };
  for (const RealModel& r : models) {
    SCOPED_TRACE(r.path);
    ::testing::internal::CaptureStdout();
    Mesh* m = B3D::LoadAnimB3D(r.path);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(m, nullptr) << out;
    ASSERT_EQ(m->no_surfs, 1);
    const Surface* s = m->surf_list.front();
    EXPECT_EQ(s->no_tris, r.tris);
    EXPECT_EQ(s->no_verts, r.verts);
    // The door models have no bones, so for them the mesh's anim is 0.
    ASSERT_EQ(m->bones.size(), r.bones.size());
    EXPECT_EQ(m->anim, r.bones.empty() ? 0 : 1);
    EXPECT_EQ(m->anim_seqs_last[0], r.frames);
    for (std::size_t i = 0; i < r.bones.size(); ++i) {
      const Bone* b = m->bones[i];
      EXPECT_EQ(b->name, r.bones[i]);
      // The first bone hangs under the mesh, every other bone under the first.
      EXPECT_EQ(b->parent, i == 0 ? static_cast<Entity*>(m) : m->bones[0]);
      ASSERT_NE(b->keys, nullptr);
      EXPECT_EQ(b->keys->frames, r.frames);
      ASSERT_EQ(b->keys->Entries(), static_cast<std::size_t>(r.frames) + 1);
      // Keys of frames 1 to frames + 1: the last has no place in the table.
      EXPECT_EQ(b->keys->flags[0], 0);
      // 7 is position 1, scale 2 and rotation 4 together.
      for (int f = 1; f <= r.frames; ++f) EXPECT_EQ(b->keys->flags[static_cast<std::size_t>(f)], 7) << f;
    }
    if (!r.bones.empty()) {
      // Every vertex follows one bone with its whole weight.
      const Surface* a = m->anim_surf_list.front();
      for (int i = 0; i < a->no_verts; ++i) {
        EXPECT_GE(a->vert_bone1_no[static_cast<std::size_t>(i)], 1);
        EXPECT_FLOAT_EQ(a->vert_weight1[static_cast<std::size_t>(i)], 1.0f);
        EXPECT_EQ(a->vert_bone2_no[static_cast<std::size_t>(i)], 0);
      }
    }
    // Fills min and max of the mesh's bounds, read by the checks below.
    m->GetBounds();
    if (r.path == kCharacter) {
      // The character stands from y 0 to y 17.
      EXPECT_NEAR(m->min_y, 0.0f, 1e-4f);
      EXPECT_NEAR(m->max_y, 17.0f, 1e-4f);
      const AnimationKeys& body = *m->bones[0]->keys;
      EXPECT_NEAR(body.py[1], 6.3f, 1e-5f);
      EXPECT_NEAR(body.pz[1], -4.341129e-07f, 1e-12f);
      EXPECT_FLOAT_EQ(body.qy[1], 1.0f);
    }
    if (r.path == kCart) {
      EXPECT_NEAR(m->max_x - m->min_x, 10.0f, 1e-4f);
      // The cart's texture is not beside it: a placeholder holds its slot.
      EXPECT_NE(out.find("carts_cart.png"), std::string::npos);
      ASSERT_NE(s->brush->tex[0], nullptr);
      EXPECT_EQ(s->brush->tex[0]->texture, 0u);
    }
    if (r.path == kDoorA) {
      // Door A is scaled by 1/16, in its field and in its matrix alike.
      EXPECT_FLOAT_EQ(m->sx, 0.0625f);
      EXPECT_NEAR(m->mat.grid[0][0], 0.0625f, 1e-6f);
    }
    m->FreeEntity();
    Texture::ClearTextures();
    // Each model, once freed and its textures cleared, leaves the world as the test found it.
    EXPECT_EQ(WorldCounts::Now(), baseline_);
  }
}

TEST_F(B3DTest, TheCartLoadsItsTextureFromBesideIt) {
  // The cart and its texture side by side in the test's folder, so the texture is found beside the
  // model.
  fs::copy_file(kCart, Path("cart.b3d"));
  fs::copy_file(kCartTexture, Path("carts_cart.png"));
  ::testing::internal::CaptureStdout();
  Mesh* m = Mesh::LoadAnimMesh(Path("cart.b3d"));
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(m, nullptr) << out;
  EXPECT_EQ(out, "");
  Brush* b = m->surf_list.front()->brush;
  Texture* t = b->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->texture, 0u);
  // The brush caches the texture's GL name.
  EXPECT_EQ(b->cache_frame[0], static_cast<int>(t->texture));
  EXPECT_EQ(Texture::tex_list_loaded.front(), t);

  // A second load takes the cached texture.
  Mesh* again = Mesh::LoadAnimMesh(Path("cart.b3d"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->surf_list.front()->brush->tex[0], t);
  EXPECT_EQ(Texture::tex_list_loaded.size(), 1u);
}

TEST_F(B3DTest, LoadAnimSeqAppendsTheKeysOfASecondFile) {
  ::testing::internal::CaptureStdout();
  Mesh* cart = Mesh::LoadAnimMesh(kCart);
  ASSERT_NE(cart, nullptr);
  // A copy of the keys before the second file is added, to compare against.
  const AnimationKeys first = *cart->bones[0]->keys;
  // Loads the same file again as sequence 1.
  const int seq = cart->LoadAnimSeq(kCart);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(seq, 1);
  // Sequence 1 spans frames 3 to 6: the three frames appended after the first three.
  EXPECT_EQ(cart->anim_seqs_first[1], 3);
  EXPECT_EQ(cart->anim_seqs_last[1], 6);
  const AnimationKeys& k = *cart->bones[0]->keys;
  EXPECT_EQ(k.frames, 6);
  ASSERT_EQ(k.Entries(), 7u);
  for (int f = 1; f <= 3; ++f) {
    // Frames 1 to 3 of the copy reappear at 4 to 6.
    EXPECT_EQ(k.flags[static_cast<std::size_t>(3 + f)], 7);
    EXPECT_FLOAT_EQ(k.qw[static_cast<std::size_t>(3 + f)], first.qw[static_cast<std::size_t>(f)]);
  }
  // The loaded model is gone again.
  EXPECT_EQ(Entity::entity_list.size(), 2u);  // the cart and its bone
}

// ---- Animation ---------------------------------------------------------------------

// Poses the mesh at `frame` through the world update.
void UpdateAt(Mesh* m, float frame) {
  // The time is set directly on the mesh, so the update poses it at exactly that frame.
  m->Animate(1, 1.0f, 0, 0);
  m->anim_time = frame;
  Global::UpdateWorld(1.0f);
}

TEST_F(B3DTest, ASkinnedFixtureMovesUnderTheWorldUpdate) {
  // One bone whose position keys go from (0, 0, 0) at frame 0 to (0, 5, 4)
  // at frame 10; the quad's vertices follow it with their whole weight but
  // vertex 3, which has half.
  Writer w;
  w.Node("root");
  // Quad(1) gives four vertices, two triangles share the edge between vertices 1 and 2.
  w.MeshChunk().Vrts(0, 0, 0, b3dtest::Quad(1)).Tris(-1, {{0, 1, 2}, {1, 3, 2}}).End();
  w.Anim(10);
  w.Node("bone").BoneChunk({{0, 1}, {1, 1}, {2, 1}, {3, 0.5f}});
  // Position keys at frame 0 and frame 10, so frame 5 lies halfway: (0, 2.5, 2).
  w.Keys(1, {Key{0, 0, 0, 0}, Key{10, 0, 5, 4}});
  Mesh* m = Load(w.Finish());
  ASSERT_NE(m, nullptr);
  const Surface* rest = m->surf_list.front();
  const Surface* shown = m->anim_surf_list.front();

  UpdateAt(m, 5);
  EXPECT_EQ(m->anim_render, 1);
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    // Vertex 3 has weight 0.5 and no other bone, so its posed position is the bone's full motion
    // scaled by half.
    const float k = v == 3 ? 0.5f : 1.0f;
    const std::size_t i = static_cast<std::size_t>(v) * 3;
    EXPECT_NEAR(shown->vert_coords[i + 0], rest->vert_coords[i + 0] * k, 1e-5f);
    // y: the halfway key's 2.5 added to the rest y, times the vertex's weight.
    EXPECT_NEAR(shown->vert_coords[i + 1], (rest->vert_coords[i + 1] + 2.5f) * k, 1e-5f);
    // z was negated into the engine's form, so the key's +2 moves it to -2.
    EXPECT_NEAR(shown->vert_coords[i + 2], (rest->vert_coords[i + 2] - 2.0f) * k, 1e-5f);
  }
  // The bone entity follows its pose.
  EXPECT_NEAR(m->bones[0]->EntityY(), 2.5f, 1e-5f);
}

TEST_F(B3DTest, TheRealCharactersMoveUnderTheWorldUpdate) {
  for (const std::string& path : {kCharacter, kFormspecCharacter}) {
    SCOPED_TRACE(path);
    ::testing::internal::CaptureStdout();
    Mesh* m = B3D::LoadAnimB3D(path);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(m, nullptr);
    const Surface* rest = m->surf_list.front();
    const Surface* shown = m->anim_surf_list.front();
    ASSERT_EQ(shown->vert_coords.size(), rest->vert_coords.size());

    // At frame 1 every bone's keys are its rest pose: the skin is at rest.
    UpdateAt(m, 1);
    for (std::size_t i = 0; i < rest->vert_coords.size(); ++i)
      EXPECT_NEAR(shown->vert_coords[i], rest->vert_coords[i], 1e-4f) << i;

    // Half-way through the walk the limbs have swung; the figure stays in
    // one piece about its own place.
    UpdateAt(m, 178);
    float moved = 0;
    for (std::size_t i = 0; i < rest->vert_coords.size(); ++i) {
      ASSERT_TRUE(std::isfinite(shown->vert_coords[i]));
      // The characters are 17 units tall at rest; no coordinate beyond 20 means no vertex was
      // flung away.
      EXPECT_LT(std::fabs(shown->vert_coords[i]), 20.0f) << i;
      moved = std::max(moved, std::fabs(shown->vert_coords[i] - rest->vert_coords[i]));
    }
    EXPECT_GT(moved, 0.5f);
    m->FreeEntity();
  }
}

TEST_F(B3DTest, TheModelReaderEntryIsSet) {
  // The model-reader table points at this reader, so the generic entry below reaches it.
  EXPECT_EQ(ModelReaders::b3d, &B3D::LoadAnimB3D);
  ::testing::internal::CaptureStdout();
  // The engine's generic load call, with a null parent.
  Mesh* m = qvLoadAnimMesh(kDoorA.c_str(), nullptr);
  ::testing::internal::GetCapturedStdout();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->surf_list.front()->no_tris, 12);
}

// ---- Damage at random ------------------------------------------------------------------

// A skinned model with textures (one that loads, one that does not), brushes,
// two meshes, bones and keys.
std::vector<unsigned char> SkinnedFixture() {
  Writer w;
  // Texture 0 loads with flags 65545; texture 1 does not load.
  w.Begin("TEXS").TexRecord(kRamp, 65545).TexRecord("missing.png").End();
  // Brush a uses textures 0 and 1; brush b uses texture 1 and -1, and has red 0.5.
  w.Begin("BRUS").Int(2).BrushRecord("a", {0, 1}).BrushRecord("b", {1, -1}, 0.5f).End();
  w.Node("body");
  std::vector<Vertex> v(8);
  for (int i = 0; i < 8; ++i) {
    v[static_cast<std::size_t>(i)].x = static_cast<float>(i & 1);
    v[static_cast<std::size_t>(i)].y = static_cast<float>(i >> 1);
    // Eight vertices on a 2 by 4 grid, all facing +z, each with two sets of two coordinates.
    v[static_cast<std::size_t>(i)].nz = 1;
    v[static_cast<std::size_t>(i)].tex = {0.5f, 0.25f, 1, 1};
  }
  // Flags 3, two sets of two coordinates; brush 0 covers vertices 0 to 3 and brush 1 vertices 4 to
  // 7, so the mesh gets two surfaces.
  w.MeshChunk(0).Vrts(3, 2, 2, v).Tris(0, {{0, 1, 2}, {1, 3, 2}}).Tris(1, {{4, 5, 6}, {5, 7, 6}}).End();
  w.Anim(8);
  // hip weights vertices 0 and 1 fully and 2 and 3 by half; knee, inside hip, takes the other
  // halves and vertices 4 to 7.
  w.Node("hip", {0, 1, 0}).BoneChunk({{0, 1}, {1, 1}, {2, 0.5f}, {3, 0.5f}});
  // hip has position keys moving y from 1 to 2 over frames 0 to 8, and rotation keys at both ends.
  w.Keys(1, {Key{0, 0, 1, 0}, Key{8, 0, 2, 0}}).Keys(4, {Key{0}, Key{8, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0}});
  w.Node("knee", {0, 1, 0}).BoneChunk({{2, 0.5f}, {3, 0.5f}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
  // knee keys position and rotation together, flags 5, at frames 0 and 4.
  w.Keys(5, {Key{0}, Key{4, 0, 0, 0, 1, 1, 1, 0.7f, 0.7f, 0, 0}});
  // Closes knee's node and then hip's, so hat opens inside the body node.
  w.End().End();
  w.Node("hat", {0, 3, 0});
  MeshOf(w, 3, {{0, 1, 2}});
  return w.Finish();
}

TEST_F(B3DTest, TheSkinnedFixtureLoads) {
  std::string out;
  Mesh* m = Load(SkinnedFixture(), &out);
  ASSERT_NE(m, nullptr) << out;
  EXPECT_EQ(m->no_surfs, 2);
  EXPECT_EQ(m->bones.size(), 2u);
  EXPECT_EQ(m->anim_surf_list.size(), 2u);
  EXPECT_EQ(m->FindChild("hat")->parent, m);
  EXPECT_EQ(m->bones[1]->parent, m->bones[0]);
  // knee's frame-4 key has flags 5: position 1 plus rotation 4.
  EXPECT_EQ(m->bones[1]->keys->flags[4], 5);
}

TEST_F(B3DTest, EveryTruncationGivesAModelOrNothing) {
  std::vector<std::vector<unsigned char>> variants;
  const std::vector<unsigned char> fixture = SkinnedFixture();
  // Every cut of the fixture, from 0 bytes to the whole file.
  for (std::size_t n = 0; n <= fixture.size(); ++n) variants.push_back(Truncated(fixture, n));
  const std::vector<unsigned char> real = b3dtest::ReadFile(kCharacter);
  ASSERT_FALSE(real.empty());
  // The real character is cut at every 61st length.
  for (std::size_t n = 0; n <= real.size(); n += 61) variants.push_back(Truncated(real, n));
  const int models = ExpectModelOrNothing(variants);
  // The cuts that fall between chunks still give models.
  EXPECT_GT(models, 0);
  // Some cuts give models and some do not: the empty file is among them.
  EXPECT_LT(models, static_cast<int>(variants.size()));
}

TEST_F(B3DTest, SeededByteFlipsGiveAModelOrNothing) {
  // A fixed seed, so every run makes the same variants.
  std::mt19937 rng(20261214);
  const std::vector<unsigned char> sources[] = {b3dtest::ReadFile(kCharacter), SkinnedFixture(),
                                                b3dtest::ReadFile(kCart)};
  std::vector<std::vector<unsigned char>> variants;
  for (int i = 0; i < 10000; ++i) {
    // The three sources are taken in turn.
    std::vector<unsigned char> bytes = sources[i % 3];
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = rng() % bytes.size();
      // XOR with a value from 1 to 255 always changes the byte; 0 is never used.
      bytes[at] = static_cast<unsigned char>(bytes[at] ^ (1 + rng() % 255));
    }
    variants.push_back(std::move(bytes));
  }
  // The flips are few enough that some files still load.
  EXPECT_GT(ExpectModelOrNothing(variants), 0);
}

}  // namespace
