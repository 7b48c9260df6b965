// The commands with logic of their own: addresses as text, pixel-rectangle
// copies, engine strings by field, the negated pitch, the culling radius a
// user sets, wire-frame mode, dispatch through the receiver's own kind, and
// integer arguments that size or place something, at the ends of their range.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "tests/support/gl_harness.h"
#include "tests/wrapper/scene_world.h"
#include "toolkit/runtime.h"
#include "wrapper/commands.h"
#include "wrapper/material/pixmap_loader.h"

namespace {

using namespace quarvel;

// Calls Reset both before and after each test, so surfaces, brushes and the world left by one test
// never reach the next.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Frees each brush from a snapshot of the list. It then empties the list itself and sets its
  // cursor back to 0. The world is reset before the brush family is cleared.
  static void Reset() {
    TSurface::Family().Clear();
    for (const Ref<TBrush>& b : TBrush::brush_list().Snapshot()) b->FreeBrush();
    TBrush::brush_list().Clear();
    TBrush::brush_list().cursor = 0;
    scene::ResetWorld();
    TBrush::Family().Clear();
  }
};

// Expects the whole pointer width as signed decimal. 0x80000000 stays 2147483648 because nothing
// is cut to 32 bits, while 0xFFFFFFFFFFFFFF00 is 2^64 - 256 and reads as -256.
TEST(StringPtrTest, WritesTheWholeAddressAsSignedDecimal) {
  const struct {
    std::uintptr_t address;
    const char* text;
  } cases[] = {
      {0, "0"},
      {0x7FFFFFFFu, "2147483647"},
      {0x80000000u, "2147483648"},  // past 2^31 the address stays positive
      {0x7FFF12345678ull, "140733498807928"},
      {0xFFFFFFFFFFFFFF00ull, "-256"},
  };
  // Streams the expected text with each failure, so the message names the case that broke.
  for (const auto& c : cases) {
    EXPECT_EQ(StringPtr(reinterpret_cast<const void*>(c.address)), c.text) << c.text;
  }
}

// Worked cases: pitch is minus the elevation, so (0, -2, 2) gives -atan2(-2, 2) = 45. Yaw is
// atan2(-x, z), so (1, 0, 1) gives -45. Length does not matter: (0, -2, 2) and (0, -1, 1) give the
// same angles.
TEST(VectorAnglesTest, PitchIsUpNegativeAndYawFollowsAtan2OfMinusX) {
  const struct {
    float x, y, z, pitch, yaw;
  } cases[] = {
      {0, 1, 0, -90, 0},  {0, 0, 1, 0, 0},     {1, 0, 0, 0, -90},  {-1, 0, 0, 0, 90},
      {0, -1, 0, 90, 0},  {0, 1, 1, -45, 0},   {1, 0, 1, 0, -45},  {0, -2, 2, 45, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    EXPECT_NEAR(VectorPitch(c.x, c.y, c.z), c.pitch, 1e-3);
    EXPECT_NEAR(VectorYaw(c.x, c.y, c.z), c.yaw, 1e-3);
  }
}

// A 4 x 3 source of one byte per pixel: pixel (x, y) holds 10 * y + x.
std::vector<std::uint8_t> Source4x3() {
  // Row-major with width 4, so byte 4 * y + x holds 10 * y + x. For example, byte 9 is (1, 2) and
  // holds 21.
  std::vector<std::uint8_t> s;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) s.push_back(static_cast<std::uint8_t>(10 * y + x));
  return s;
}

// Arguments are the rectangle origin, the source size 4 x 3, the rectangle size, the buffers, the
// bytes per pixel and the flip flag. A flip reverses row order. In "past the bottom, flipped",
// rows 2 and 3 are asked for. Row 3 lies outside, so target row 0 keeps kUntouched and target row
// 1 gets 20, 21.
TEST(CopyPixelRectTest, CopiesRowsInOrderOrFlippedAndNeverReadsOutsideTheSource) {
  // The target is prefilled with this byte, so any byte the copy does not write shows up as 0xEE.
  constexpr std::uint8_t kUntouched = 0xEE;
  const struct {
    const char* what;
    int x, y, width, height, flip;
    std::vector<std::uint8_t> want;
  } cases[] = {
      {"inner block", 1, 0, 2, 2, 0, {1, 2, 11, 12}},
      {"inner block flipped", 1, 0, 2, 2, 1, {11, 12, 1, 2}},
      {"one row", 0, 2, 4, 1, 0, {20, 21, 22, 23}},
      {"one row flipped", 0, 2, 4, 1, 1, {20, 21, 22, 23}},
      {"whole source flipped", 0, 0, 4, 3, 1, {20, 21, 22, 23, 10, 11, 12, 13, 0, 1, 2, 3}},
      {"past the right and bottom edges", 3, 2, 2, 2, 0,
       {23, kUntouched, kUntouched, kUntouched}},
      {"past the bottom, flipped", 0, 2, 2, 2, 1, {kUntouched, kUntouched, 20, 21}},
      {"left of the source", -1, 1, 2, 1, 0, {kUntouched, 10}},
      {"wholly outside", 9, 9, 2, 1, 0, {kUntouched, kUntouched}},
  };
  const std::vector<std::uint8_t> source = Source4x3();
  for (const auto& c : cases) {
    // A fresh target per case, exactly the size of the expected bytes, so a write past it would
    // fall outside the vector.
    std::vector<std::uint8_t> target(c.want.size(), kUntouched);
    // The answer is 0 in every case, including a rectangle wholly outside the source.
    EXPECT_EQ(CopyPixelRect(c.x, c.y, 4, 3, c.width, c.height, source.data(), target.data(), 1,
                            c.flip),
              0);
    EXPECT_EQ(target, c.want) << c.what;
  }
}

TEST(CopyPixelRectTest, CopiesWholePixelsOfSeveralBytes) {
  // 2 x 2 pixels of three bytes; the right column, bottom row first.
  const std::uint8_t source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::uint8_t target[6] = {};
  // With three bytes per pixel, pixel (1, 1) starts at byte (1 * 2 + 1) * 3 = 9, so the flipped
  // copy writes 10, 11, 12 first.
  CopyPixelRect(1, 0, 2, 2, 1, 2, source, target, 3, 1);
  const std::uint8_t want[6] = {10, 11, 12, 4, 5, 6};
  EXPECT_EQ(std::vector<std::uint8_t>(target, target + 6), std::vector<std::uint8_t>(want, want + 6));
}

// A field pointer selects the string only when it belongs to the receiver's own kind. A field of
// another kind, a non-string field, a null object or a null field all read as "". SetEngineString
// answers "" here after a successful set.
TEST_F(CommandsTest, EngineStringsAreFoundByTheFieldOfTheObjectsOwnKind) {
  Ref<TBrush> brush = CreateBrush(10, 20, 30);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(SetEngineString(brush, brush->name, "stone"), "");
  Ref<TPivot> pivot = CreatePivot();
  NameEntity(pivot, "door");
  const struct {
    const char* what;
    Ref<Wrapper> object;
    const char* field;
    std::string want;
  } cases[] = {
      {"brush name", brush, brush->name, "stone"},
      {"entity name", pivot, pivot->name, "door"},
      {"entity class name", pivot, pivot->class_name, "Pivot"},
      {"brush with an entity field", brush, pivot->name, ""},
      {"entity with a brush field", pivot, brush->name, ""},
      {"entity with a number field", pivot, reinterpret_cast<const char*>(pivot->px), ""},
      {"Null object", nullptr, pivot->name, ""},
      {"Null field", pivot, nullptr, ""},
  };
  // The case name is streamed with each failure.
  for (const auto& c : cases) EXPECT_EQ(GetEngineString(c.object, c.field), c.want) << c.what;

  // Setting goes through the same dispatch; a foreign field changes nothing.
  EXPECT_EQ(SetEngineString(pivot, pivot->class_name, "Gate"), "");
  // The class name set through the field pointer is what EntityClass reads back.
  EXPECT_EQ(EntityClass(pivot), "Gate");
  // A brush field on a pivot still answers "" and changes nothing: the pivot's name stays "door"
  // and the brush's name stays "stone".
  EXPECT_EQ(SetEngineString(pivot, brush->name, "x"), "");
  EXPECT_EQ(EntityName(pivot), "door");
  EXPECT_EQ(GetEngineString(brush, brush->name), "stone");
}

// MeshCullRadius answers 0 and stores the negated argument, 7.5 becoming -7.5. The value sits
// behind a pointer that must be non-null after the call.
TEST_F(CommandsTest, MeshCullRadiusIsStoredNegatedAsARadiusTheUserSet) {
  Ref<TPivot> pivot = CreatePivot();
  EXPECT_EQ(MeshCullRadius(pivot, 7.5f), 0);
  ASSERT_NE(pivot->cull_radius, nullptr);
  EXPECT_EQ(*pivot->cull_radius, -7.5f);
}

// A pivot that counts the calls that reach its own overrides.
class TCountingPivot : public TPivot {
 public:
  // Counts FreeEntity calls that reach this override.
  int frees = 0;
  // Counts CopyEntity calls that reach this override.
  int copies = 0;
  // Counts the call first, then delegates, so the pivot is still really freed.
  void FreeEntity() override {
    ++frees;
    TPivot::FreeEntity();
  }
  // Counts the call, then returns the base pivot's copy unchanged.
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override {
    ++copies;
    return TPivot::CopyEntity(new_parent);
  }
};

// The calls go through a Ref<TEntity>, yet the counters move. This shows that commands dispatch on
// the wrapper's dynamic type.
TEST_F(CommandsTest, CommandsRunTheOverridesOfTheReceiversOwnKind) {
  // Wraps the pivot made by qvCreatePivot in the counting subclass, so the wrapper's dynamic type
  // is TCountingPivot.
  auto counting = NewWrapper<TCountingPivot>(qvCreatePivot(nullptr));
  ASSERT_NE(counting, nullptr);
  Ref<TEntity> as_entity = counting;
  Ref<TEntity> copy = CopyEntity(as_entity);
  EXPECT_EQ(counting->copies, 1);
  EXPECT_NE(std::dynamic_pointer_cast<TPivot>(copy), nullptr);
  // After the override delegates, the wrapper's engine entity is null.
  EXPECT_EQ(FreeEntity(as_entity), 0);
  EXPECT_EQ(counting->frees, 1);
  EXPECT_EQ(counting->entity(), nullptr);

  // Copies answer the receiver's own kind.
  Ref<TCamera> camera = CreateCamera();
  Ref<TLight> light = CreateLight(2);
  EXPECT_NE(std::dynamic_pointer_cast<TCamera>(CopyEntity(camera)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TLight>(CopyEntity(light)), nullptr);
  FreeEntity(copy);
}

// Freeing a mesh through an entity reference also detaches its surfaces. The surface wrapper's
// engine pointer becomes null, and CountVertices then answers 0.
TEST_F(CommandsTest, MeshesAndSpritesAreFreedAndCopiedAsTheirOwnKind) {
  Ref<TMesh> mesh = CreateMesh();
  Ref<TSurface> surface = CreateSurface(mesh);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(AddVertex(surface, 0, 0, 0), 0);
  // Through an entity reference the mesh's own FreeEntity runs: its
  // surfaces go with it.
  EXPECT_EQ(FreeEntity(Ref<TEntity>(mesh)), 0);
  EXPECT_EQ(mesh->entity(), nullptr);
  EXPECT_EQ(surface->surface(), nullptr);
  EXPECT_EQ(CountVertices(surface), 0);

  Ref<TSprite> sprite = CreateSprite();
  // The copy is a distinct TSprite that carries the scale x of 2.
  ScaleSprite(sprite, 2, 3);
  Ref<TEntity> copy = CopyEntity(Ref<TEntity>(sprite));
  auto sprite_copy = std::dynamic_pointer_cast<TSprite>(copy);
  ASSERT_NE(sprite_copy, nullptr);
  EXPECT_NE(sprite_copy, sprite);
  EXPECT_EQ(*sprite_copy->scale_x, 2.0f);
  FreeEntity(copy);
  FreeEntity(sprite);
}

// Omitted trailing arguments act as 0 or null. With global 0, the child's local x is 1 and its
// global x is 10 + 1 = 11. A pivot made with no parent hangs under the root entity.
TEST_F(CommandsTest, TrailingArgumentsLeftOutAreZeroOrNull) {
  Ref<TPivot> parent = CreatePivot();
  PositionEntity(parent, 10, 0, 0);
  Ref<TPivot> child = CreatePivot(parent);
  // global 0: the position is taken in the parent's space.
  PositionEntity(child, 1, 2, 3);
  EXPECT_FLOAT_EQ(EntityX(child), 1.0f);
  EXPECT_FLOAT_EQ(EntityX(child, 1), 11.0f);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetParent(CreatePivot()), TGlobal::root_ent());  // top level: under the root
}

// Resets the world, initialises the texture globals and registers the pixmap loader after the GL
// harness's own SetUp, before any texture is loaded.
class GLCommandsTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    scene::ResetWorld();
    TTexture::InitGlobals();
    InitPixmapLoaderModule();
  }
};

// Both file and file_abs contain the file name, while a non-string field reads "". After
// FreeTexture the same wrapper answers "" and a width of 0.
TEST_F(GLCommandsTest, TextureFileNamesAreFoundByTheirFields) {
  const std::string path = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
  Ref<TTexture> texture = LoadTexture(path, 1);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(GetEngineString(texture, texture->file), TextureName(texture));
  EXPECT_NE(GetEngineString(texture, texture->file).find("ramp16.png"), std::string::npos);
  EXPECT_NE(GetEngineString(texture, texture->file_abs).find("ramp16.png"), std::string::npos);
  EXPECT_EQ(GetEngineString(texture, reinterpret_cast<const char*>(texture->flags)), "");
  EXPECT_EQ(TextureWidth(texture), 16);
  FreeTexture(texture);
  EXPECT_EQ(GetEngineString(texture, texture->file), "");
  EXPECT_EQ(TextureWidth(texture), 0);
}

// The previous anisotropy and the harness window size are put back at the end, so later GL tests
// start from the defaults.
TEST_F(GLCommandsTest, GlobalSettingsAreWrittenWhereTheEngineReadsThem) {
  SetGlobalSize(123, 45);
  EXPECT_EQ(*TGlobal::width, 123);
  EXPECT_EQ(GlobalHeight(), 45);
  const float anisotropy = *TTexture::anisotropy;
  GlobalAnIsotropic(8);
  EXPECT_EQ(*qvGlobalFloatPtr(52, 23), 8.0f);
  GlobalAnIsotropic(anisotropy);
  SetGlobalSize(gltest::kWidth, gltest::kHeight);
}

// modes[0] holds the front-face mode: GL_LINE while wireframe is on, GL_FILL after Wireframe(0).
TEST_F(GLCommandsTest, FrontFacesAreDrawnAsLinesWhileWireframeIsOn) {
  GLint modes[2] = {0, 0};
  EXPECT_EQ(Wireframe(1), 0);
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  Wireframe(0);
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
}

}  // namespace

namespace {

// What a command printed: the engine's lines (standard output) and the
// wrapper's (the debug log), one entry per line.
class AllLines {
 public:
  // Installs the log sink before starting stdout capture. Debug lines are appended as they arrive,
  // but stdout lines are appended only in Take. Printed lines therefore always follow the debug
  // lines, whatever their real order.
  AllLines() {
    toolkit::SetDebugLogSink([this](const std::string& line) { lines_.push_back(line); });
    ::testing::internal::CaptureStdout();
  }
  // Ends the stdout capture if Take never did, so stdout is not left redirected, and removes the
  // sink.
  ~AllLines() {
    if (capturing_) ::testing::internal::GetCapturedStdout();
    toolkit::SetDebugLogSink(nullptr);
  }
  // Splits the captured text on newlines, once only. "a\nb" gives "a", "b", and a trailing newline
  // adds no empty entry. Later calls return the stored lines plus any debug lines logged since.
  std::vector<std::string> Take() {
    if (capturing_) {
      const std::string out = ::testing::internal::GetCapturedStdout();
      capturing_ = false;
      std::size_t at = 0;
      while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        // With no newline left, the rest of the text becomes the last line.
        lines_.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? out.size() : end + 1;
      }
    }
    return lines_;
  }

 private:
  std::vector<std::string> lines_;
  // Cleared once the captured stdout has been read, so it is read at most once.
  bool capturing_ = true;
};

// Every command below runs at each of these; under the sanitizers an
// overflow or an out-of-range read is a failure, and a size that cannot be
// held must be refused rather than allocated (or looped over) for minutes.
constexpr int kEnds[] = {INT_MIN, -1, 0, INT_MAX};

struct IntRow {
  const char* name;
  // Runs the command with the value and checks what it answered; the
  // lines it printed are checked by the caller against `lines`.
  std::function<void(int v)> run;
  // The lines the value prints: 1 where it is refused with a line, else 0
  // (-1: whatever the loader reports on its own).
  std::function<int(int v)> lines;
};

// The row prints no line at any value.
int Never(int) { return 0; }
// The row prints one refusal line only at INT_MAX.
int AtIntMax(int v) { return v == INT_MAX ? 1 : 0; }

// Each row runs at INT_MIN, -1, 0 and INT_MAX against the objects below. Those objects are shared
// across rows and values, so a row must leave them usable.
TEST_F(GLCommandsTest, IntegerArgumentsThatSizeOrPlaceSomethingAreHeldAtTheEndsOfTheirRange) {
  const Ref<TCamera> camera = CreateCamera();
  const Ref<TMesh> boned = CreateCube();
  CreateBone(boned);
  CreateBone(boned);
  const Ref<TMesh> cube = CreateCube();
  const Ref<TSurface> surface = GetSurface(cube, 1);
  const Ref<TTexture> texture = CreateTexture(4, 4);
  const Ref<TBrush> brush = CreateBrush();
  // Reads the type from the engine Light behind the wrapper.
  const auto light_type = [](const Ref<TLight>& l) { return static_cast<Light*>(l->entity())->light_type; };
  const std::vector<IntRow> rows = {
      {"CreateLight",
       [&](int v) {
         const Ref<TLight> l = CreateLight(v);
         ASSERT_NE(l, nullptr);
         // A type of 0 or less makes a light of the negated type's low byte
         // that casts no shadow.
         const unsigned char want =
             v > 0 ? static_cast<unsigned char>(v) : static_cast<unsigned char>(0u - static_cast<unsigned>(v));
         EXPECT_EQ(light_type(l), want);
         FreeEntity(l);
       },
       Never},
      {"CameraViewport",
       [&](int v) {
         Camera* c = static_cast<Camera*>(camera->entity());
         // The bottom edge counts from the window's bottom, within the int range.
         CameraViewport(camera, 0, v, 10, 10);
         // Computed in long long so that height - 10 - INT_MIN cannot overflow. That case clamps
         // to INT_MAX.
         const long long bottom = static_cast<long long>(*TGlobal::height) - 10 - v;
         EXPECT_EQ(c->vy, bottom > INT_MAX ? INT_MAX : bottom < INT_MIN ? INT_MIN : bottom);
         // Negative x and width are stored as given.
         CameraViewport(camera, v, 0, v, v);
         EXPECT_EQ(c->vx, v);
         EXPECT_EQ(c->vwidth, v);
         // Only has to run without failing under the sanitizers. The next line restores the
         // full-window viewport.
         CameraViewport(camera, v, v, v, v);
         CameraViewport(camera, 0, 0, gltest::kWidth, gltest::kHeight);
       },
       Never},
      {"AddAnimSeq of a boned mesh",
       [&](int v) {
         const Ref<TMesh> m = CreateCube();
         CreateBone(m);
         CreateBone(m);
         const int seq = AddAnimSeq(m, v);
         if (v == INT_MAX) {
           // Two key tables of 2^31 entries each: refused, nothing changed.
           EXPECT_EQ(seq, 0);
           EXPECT_EQ(*m->no_seqs, 0);
           EXPECT_EQ(m->anim_seqs_last[0], 0);
         } else {
           // Any value other than INT_MAX is accepted, including negative ones: the mesh's first
           // sequence is 1, and its last frame is v.
           EXPECT_EQ(seq, 1);
           EXPECT_EQ(m->anim_seqs_last[0], v);
         }
         FreeEntity(m);
       },
       AtIntMax},
      {"AddAnimSeq of a static mesh, then again",
       [&](int v) {
         const Ref<TMesh> m = CreateCube();
         // On a mesh without bones the first sequence answers 0 and the second 1, whatever v is.
         EXPECT_EQ(AddAnimSeq(m, v), 0);
         EXPECT_EQ(AddAnimSeq(m, v), 1);
         FreeEntity(m);
       },
       Never},
      {"ExtractAnimSeq, SetAnimTime, Animate, SetAnimKey",
       [&](int v) {
         const Ref<TMesh> m = CreateCube();
         AddAnimSeq(m, 10);
         // Only sequence 0 is there to extract from.
         EXPECT_EQ(ExtractAnimSeq(m, v, v, v), v == 0 ? 1 : 0);
         const int seqs = *m->no_seqs;
         // With the last argument left out, the extract answers the next sequence number for every
         // v.
         EXPECT_EQ(ExtractAnimSeq(m, v, v), seqs + 1);
         SetAnimTime(m, static_cast<float>(v), v);
         Animate(m, v, 1.0f, v, v);
         SetAnimKey(m, static_cast<float>(v), 1, 1, 1);
         SetAnimKey(boned, static_cast<float>(v), 1, 1, 1);
         // Runs the animation at the values just set, on this mesh and on the shared boned one.
         UpdateWorld(1);
         FreeEntity(m);
       },
       Never},
      {"CreatePlane",
       [&](int v) {
         // A plane is refused at every end value, with one printed line only at INT_MAX.
         const Ref<TMesh> m = CreatePlane(v);
         EXPECT_EQ(m, nullptr);
       },
       AtIntMax},
      {"CreateSphere, CreateCylinder, CreateCone",
       [&](int v) {
         // Every value except 0 is refused. At 0 a mesh may or may not be made, and any that is
         // made is freed.
         for (const Ref<TMesh>& m : {CreateSphere(v), CreateCylinder(v, 1), CreateCone(v, 1)}) {
           if (v != 0) {
             EXPECT_EQ(m, nullptr);
           }
           if (m != nullptr) FreeEntity(m);
         }
       },
       Never},
      {"CreateTerrain",
       [&](int v) {
         // Only INT_MAX must be refused; at the other values a terrain may be made and is then
         // freed.
         const Ref<TTerrain> t = CreateTerrain(v);
         if (v == INT_MAX) {
           EXPECT_EQ(t, nullptr);
         }
         if (t != nullptr) FreeEntity(t);
       },
       AtIntMax},
      {"CreateGeosphere",
       [&](int v) {
         const Ref<TGeosphere> g = CreateGeosphere(v);
         if (v == INT_MAX) {
           EXPECT_EQ(g, nullptr);
         }
         if (g != nullptr) FreeEntity(g);
       },
       AtIntMax},
      {"terrain heights by grid place",
       [&](int v) {
         // Edits at out-of-range grid places must not touch place (v, 1), which stays 0. At v = 0
         // the edits land on (0, 0) and (1, 0).
         const Ref<TTerrain> t = CreateTerrain(8);
         ASSERT_NE(t, nullptr);
         ModifyTerrain(t, v, v, 0.5f);
         ModifyTerrain(t, 1, v, 0.5f);
         EXPECT_EQ(TerrainHeight(t, v, 1), 0.0f);
         FreeEntity(t);
       },
       Never},
      {"LoadAnimTexture frames",
       [&](int v) {
         const std::string ramp = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
         for (const Ref<TTexture>& t : {LoadAnimTexture(ramp, 1, v, v, v, v), LoadAnimTexture(ramp, 1, 4, 4, v, v),
                                        LoadAnimTexture(ramp, 1, 4, 4, 0, v)})
           if (t != nullptr) FreeTexture(t);
       },
       [](int) { return -1; }},
      {"AntiAlias",
       [&](int v) {
         // Resets to 0 after rendering, so later rows draw without it.
         AntiAlias(v);
         RenderWorld();
         AntiAlias(0);
       },
       Never},
      {"CreateVoxelSprite",
       [&](int v) {
         const Ref<TVoxelSprite> s = CreateVoxelSprite(v);
         if (s != nullptr) FreeEntity(s);
       },
       Never},
      {"CreatePostFX",
       [&](int v) { EXPECT_EQ(CreatePostFX(camera, v), nullptr); },
       Never},
      {"CreateTexture",
       [&](int v) {
         const Ref<TTexture> t = CreateTexture(v, v, 0, v);
         if (t != nullptr) {
           // Checked only when a texture is made; then its width is v.
           EXPECT_EQ(TextureWidth(t), v);
           FreeTexture(t);
         }
       },
       Never},
      {"children, surfaces, vertices, triangles, collisions by number",
       [&](int v) {
         EXPECT_EQ(GetChild(cube, v), nullptr);
         EXPECT_EQ(GetSurface(cube, v), nullptr);
         VertexCoords(surface, v, 1, 2, 3);
         VertexTexCoords(surface, 0, 1, 1, 0, v);
         // Vertex 0 exists, so the reads that must answer 0 are checked only away from 0.
         if (v != 0) {
           EXPECT_EQ(VertexX(surface, v), 0.0f);
           EXPECT_EQ(TriangleVertex(surface, v, v), 0);
           EXPECT_EQ(TriangleVertex(surface, 0, v), 0);
         }
         EXPECT_EQ(CollisionX(cube, v), 0.0f);
         EXPECT_EQ(CollisionEntity(cube, v), nullptr);
         SkinMesh(boned, v, v, v, 1.0f, v, 1.0f);
         SkinMesh(boned, 1, v, 1, 1.0f);
       },
       Never},
      {"texture layers and frames",
       [&](int v) {
         BrushTexture(brush, texture, v, v);
         if (v != 0) {
           // Index 0 is skipped: the brush may really hold the texture there.
           EXPECT_EQ(GetBrushTexture(brush, v), nullptr);
         }
         EntityTexture(cube, texture, v, v);
         TextureCoords(texture, v);
         SetCubeFace(texture, v);
         SetCubeMode(texture, v);
         TextureBlend(texture, v);
         // Renders with whatever layer, frame, cube and blend settings were just accepted.
         RenderWorld();
       },
       Never},
  };
  // A fresh AllLines per run keeps one run's lines out of the next.
  for (const IntRow& row : rows) {
    for (const int v : kEnds) {
      SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(v));
      AllLines lines;
      row.run(v);
      // Take ends the capture before the count is checked. All printed lines join into the failure
      // message.
      const std::vector<std::string> printed = lines.Take();
      std::string all;
      for (const std::string& l : printed) all += l + "\n";
      if (row.lines(v) >= 0) {
        EXPECT_EQ(static_cast<int>(printed.size()), row.lines(v)) << all;
      }
    }
  }
  // Frees the shared texture made for the rows.
  FreeTexture(texture);
}

}  // namespace
