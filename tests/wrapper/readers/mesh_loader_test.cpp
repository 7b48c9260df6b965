// The mesh-loader list: the loaders the wrapper module makes and their
// order, the MeshLoader keywords, which loaders answer in which mode, stream
// errors handing the file to the next loader, and the failure lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/wrapper/mesh_world.h"
#include "toolkit/runtime.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;

// A B3D model file read from the system; Copy puts it in the scratch directory under a name of the
// test's choosing, so the extension and its case can be varied.
const std::string kDoor = "/usr/share/games/minetest/games/minetest_game/mods/doors/models/door_a.b3d";

// A loader that fails the way a reader running past the end of its stream does.
class ThrowingLoader : public TMeshLoader {
 public:
  // stream_error (true by default) chooses whether LoadAnimMesh reads past the end of its stream
  // before the logic_error below is thrown.
  explicit ThrowingLoader(bool stream_error = true) : stream_error_(stream_error) {}
  // Counts calls to LoadAnimMesh; LoadMesh forwards to it, so both entry points are counted.
  int asked = 0;
  // The stream position at the moment of the call, or -1 until the loader is first called.
  long long seen_pos = -1;
  // Answering 0 for every extension makes FindMeshLoader pass over this loader, yet loading a file
  // still offers it the stream, as the stream tests below show.
  int CanLoadMesh(const std::string&) override { return 0; }
  Ref<TMesh> LoadMesh(toolkit::Stream& s, const std::string& u, const Ref<TEntity>& p) override {
    return LoadAnimMesh(s, u, p);
  }
  Ref<TMesh> LoadAnimMesh(toolkit::Stream& stream, const std::string&, const Ref<TEntity>&) override {
    ++asked;
    seen_pos = stream.Pos();
    // Seeking to the end makes the ReadInt that follows read past the end, the stream error the
    // loader list treats as "not mine". With stream_error_ false, the logic_error is what leaves
    // the call.
    stream.Seek(stream.Size());
    if (stream_error_) stream.ReadInt();
    throw std::logic_error("not a stream error");
  }

 private:
  bool stream_error_;
};

// Each test starts with the wrapper module, a fresh world, the head of the loader list noted and a
// scratch directory. It ends with the head put back, the keyword globals reset and the directory
// removed.
class MeshLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitWrapperModule();
    meshes::ResetWorld();
    // Make pushes new loaders onto the head, so keeping the old head lets TearDown drop every
    // loader a test added.
    saved_head_ = mesh_loader_head();
    // The process id in the name keeps test processes that run at the same time from sharing a
    // directory.
    dir_ = fs::temp_directory_path() / ("mesh_loader_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Putting the saved head back unlinks any ThrowingLoader. "trw" and "nodebug" set back the
    // mode and trace flags the keyword tests change.
    mesh_loader_head() = saved_head_;
    MeshLoader("trw", 0);
    MeshLoader("nodebug", 0);
    meshes::ResetWorld();
    fs::remove_all(dir_);
  }
  // Copies a model into the scratch directory as name, overwriting any earlier copy, and returns
  // the new path as a string.
  std::string Copy(const std::string& from, const std::string& name) {
    const fs::path to = dir_ / name;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
  }

  std::shared_ptr<TMeshLoader> saved_head_;
  fs::path dir_;
};

TEST_F(MeshLoaderTest, TheWrapperLoaderStandsBeforeTheEngineLoader) {
  const std::shared_ptr<TMeshLoader> head = mesh_loader_head();
  ASSERT_NE(head, nullptr);
  // The list is exactly two long: the Max loader at the head, the Quarvel loader after it, and
  // nothing after that.
  EXPECT_NE(dynamic_cast<TMeshLoaderMax*>(head.get()), nullptr);
  ASSERT_NE(head->_succ, nullptr);
  EXPECT_NE(dynamic_cast<TMeshLoaderQuarvel*>(head->_succ.get()), nullptr);
  EXPECT_EQ(head->_succ->_succ, nullptr);
  // A second start-up makes no further loaders.
  InitWrapperModule();
  EXPECT_EQ(mesh_loader_head(), head);

  // FindMeshLoader accepts b3d, md2 and 3ds in any case. A partial extension such as "b3", an
  // empty one, or one no loader knows gives null.
  for (const char* ext : {"b3d", "MD2", "3Ds"}) EXPECT_EQ(FindMeshLoader(ext), head) << ext;
  for (const char* ext : {"x", "", "b3", "obj"}) EXPECT_EQ(FindMeshLoader(ext), nullptr) << ext;
  // A loader made later goes to the head.
  auto extra = TMeshLoader::Make<ThrowingLoader>();
  EXPECT_EQ(mesh_loader_head(), extra);
  EXPECT_EQ(extra->_succ, head);
  // The new head answers 0 from CanLoadMesh, so the search goes on to the old head.
  EXPECT_EQ(FindMeshLoader("b3d"), head);  // the extra loader can load nothing
}

TEST_F(MeshLoaderTest, KeywordsSetTheLoaderGlobals) {
  struct Case {
    const char* keyword;
    int mode, flags, use_3ds2, trans, log;
  };
  // Starting from mode 1, flags -7, 3ds2 0, trans 0, traces 0 each time.
  const Case cases[] = {
      {"all", 0, -7, 0, 0, 0},          {"ALL", 0, -7, 0, 0, 0},        {"trwassimp", 9, 5, 0, 0, 0},
      {"assimptrw", 9, 5, 0, 0, 0},     {"Stream", 9, 5, 0, 0, 0},      {"streams", 9, 5, 0, 0, 0},
      {"max", 1, -7, 0, 0, 0},          {"tarnwick", 1, -7, 0, 0, 0},   {"vorn", 2, -7, 0, 0, 0},
      {"lib", 2, -7, 0, 0, 0},          {"Library", 2, -7, 0, 0, 0},    {"assimp", 4, 5, 0, 0, 0},
      {"assimpstream", 8, 5, 0, 0, 0},  {"3ds2", 1, -7, 1, 0, 0},       {"trans", 1, -7, 0, 1, 0},
      {"DEBUG", 1, -7, 0, 0, 1},        {"b3d", 1, -7, 0, 0, 0},        {"", 1, -7, 0, 0, 0},
  };
  // The globals are set to the same start before each row, so a row shows only what its own
  // keyword changes. For example, "trwassimp" sets mode 9 and takes the 5 passed as flags, while
  // "max" sets mode 1 and keeps flags at -7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    mesh_loader_mode = 1;
    mesh_loader_flags = -7;
    loader_use_3ds2 = loader_3ds_trans = 0;
    log_3ds = log_b3d = log_md2 = log_spare = 0;
    // Every keyword returns 0, including the empty and unknown ones, which leave all globals as
    // they were.
    EXPECT_EQ(MeshLoader(c.keyword, 5), 0);
    EXPECT_EQ(mesh_loader_mode, c.mode);
    EXPECT_EQ(mesh_loader_flags, c.flags);
    EXPECT_EQ(loader_use_3ds2, c.use_3ds2);
    EXPECT_EQ(loader_3ds_trans, c.trans);
    // "debug" turns on all four trace flags at once, so their sum is 4 or 0.
    EXPECT_EQ(log_3ds + log_b3d + log_md2 + log_spare, 4 * c.log);
  }
  // The off forms.
  loader_use_3ds2 = loader_3ds_trans = 1;
  log_3ds = log_b3d = log_md2 = log_spare = 1;
  // Each off form clears only its own globals: "3DS" the 3ds2 choice, "notrans" the trans flag,
  // and "nodebug" all four traces.
  MeshLoader("3DS", 0);
  MeshLoader("notrans", 0);
  MeshLoader("nodebug", 0);
  EXPECT_EQ(loader_use_3ds2 + loader_3ds_trans + log_3ds + log_b3d + log_md2 + log_spare, 0);
}

TEST_F(MeshLoaderTest, TextureLoaderKeywordsChooseThePipelineAndTheCubeFlip) {
  struct Case {
    const char* keyword;
    int mode, flags, flip;
  };
  // Starting from mode 2, flags 9, flip 1 each time; i1 is 77.
  const Case cases[] = {
      {"qd", 1, 77, 1},        {"TRW", 1, 77, 1},       {"tarnwick", 1, 77, 1}, {"assimp", 1, 77, 1},
      {"assimpstream", 1, 77, 1}, {"trwassimp", 1, 77, 1}, {"assimptrw", 1, 77, 1}, {"stream", 1, 77, 1},
      {"streams", 1, 77, 1},   {"vorn", 2, 9, 1},       {"VornX", 2, 9, 1},     {"lib", 2, 9, 1},
      {"library", 2, 9, 1},    {"noflipcubemap", 2, 9, 0}, {"FlipCubeMap", 2, 9, 1}, {"other", 2, 9, 1},
  };
  // The fixture does not reset the texture globals, so the test saves them and puts them back at
  // the end.
  const int saved_mode = texture_loader_mode, saved_flags = loader_texture_flags, saved_flip = cube_flip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    texture_loader_mode = 2;
    loader_texture_flags = 9;
    cube_flip = 1;
    // Keywords that select mode 1 also take the second argument (77) as the texture flags. The
    // vorn and library forms and unknown words keep mode 2 and flags 9, and only "noflipcubemap"
    // clears the flip.
    EXPECT_EQ(TextureLoader(c.keyword, 77, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(texture_loader_mode, c.mode);
    EXPECT_EQ(loader_texture_flags, c.flags);
    EXPECT_EQ(cube_flip, c.flip);
  }
  // With the flip off first, "flipcubemap" turns it on.
  cube_flip = 0;
  TextureLoader("flipcubemap", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(cube_flip, 1);
  texture_loader_mode = saved_mode;
  loader_texture_flags = saved_flags;
  cube_flip = saved_flip;
}

TEST_F(MeshLoaderTest, AMissingFileGivesOneLineAndNull) {
  meshes::LogCapture log;
  const std::string url = (dir_ / "none.b3d").string();
  // A file that does not exist makes each of the two calls return null and log exactly one line.
  EXPECT_EQ(LoadAnimMesh(url, nullptr), nullptr);
  EXPECT_EQ(LoadMesh(url, nullptr), nullptr);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], " Invalid b3d stream: " + url);
  EXPECT_EQ(log.lines()[1], " Invalid b3d stream: " + url);
}

TEST_F(MeshLoaderTest, TheEngineReadersAnswerOnlyInTheirModes) {
  const std::string upper = Copy(kDoor, "door.B3D");
  // The entity count is noted so the test can show that a failed load leaves no entity behind.
  const std::int32_t entities = qvGlobalListSize(12, 1);
  {
    // Mode 1: the engine loader does not answer, the wrapper loader compares
    // extensions case-sensitively.
    meshes::LogCapture log;
    // In the starting mode 1, "door.B3D" finds no reader and one failure line names the url.
    EXPECT_EQ(LoadAnimMesh(upper, nullptr), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], " LoadAnimMesh failed: " + upper);
    EXPECT_EQ(qvGlobalListSize(12, 1), entities);
  }
  for (const char* mode : {"vorn", "all"}) {
    SCOPED_TRACE(mode);
    MeshLoader(mode, 0);
    Ref<TMesh> m = LoadAnimMesh(upper, nullptr);
    ASSERT_NE(m, nullptr);
    // The surface mirror is filled before the counts are read from it.
    m->CopyList(m->surf_list);
    // An animated load may keep its geometry in child meshes, so triangles and children are
    // counted together.
    EXPECT_GT(m->CountTriangles() + m->CountChildren(), 0);
    EXPECT_TRUE(TEntity::entity_list().Contains(m.get()));
    Ref<TMesh> flat = LoadMesh(upper, nullptr);
    ASSERT_NE(flat, nullptr);
    flat->CopyList(flat->surf_list);
    // LoadMesh gives a single mesh with no children that holds the triangles itself.
    EXPECT_EQ(flat->CountChildren(), 0);
    EXPECT_GT(flat->CountTriangles(), 0);
  }
  // Modes naming loaders this program does not have: nobody answers.
  for (const char* mode : {"assimp", "assimpstream"}) {
    // These modes select no loader that is present here, so the load returns null.
    MeshLoader(mode, 0);
    EXPECT_EQ(LoadAnimMesh(upper, nullptr), nullptr) << mode;
  }
}

TEST_F(MeshLoaderTest, AStreamErrorHandsTheFileToTheNextLoader) {
  const std::string door = Copy(kDoor, "door.b3d");
  // "vorn" lets the engine loader take the file once the thrower at the head has failed with a
  // stream error.
  MeshLoader("vorn", 0);
  auto thrower = TMeshLoader::Make<ThrowingLoader>();
  Ref<TMesh> m = LoadAnimMesh(door, nullptr);
  EXPECT_EQ(thrower->asked, 1);
  EXPECT_NE(m, nullptr);

  // Any other exception reaches the caller.
  mesh_loader_head() = saved_head_;
  auto other = TMeshLoader::Make<ThrowingLoader>(false);
  EXPECT_THROW(LoadMesh(door, nullptr), std::logic_error);
  EXPECT_EQ(other->asked, 1);
}

TEST_F(MeshLoaderTest, AStreamUrlIsOfferedFromItsPositionAndClosed) {
  auto thrower = TMeshLoader::Make<ThrowingLoader>();
  // Sixteen zero bytes, with the read position moved to 4 before the call.
  toolkit::StreamPtr s = toolkit::CreateRamStream(std::vector<std::uint8_t>(16, 0));
  s->Seek(4);
  meshes::LogCapture log;
  EXPECT_EQ(LoadAnimMesh(s, nullptr), nullptr);
  EXPECT_EQ(thrower->asked, 1);
  // The loader receives the stream at the caller's position, not rewound to 0.
  EXPECT_EQ(thrower->seen_pos, 4);
  // The wrapper loader finds no reader for an empty url; the engine loader does not answer.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], " LoadAnimMesh failed: ");
  // A null stream also gives null.
  EXPECT_EQ(LoadMesh(toolkit::StreamPtr(), nullptr), nullptr);
}

}  // namespace
