// The debug view (TDebug) on the toolkit's hidden canvas: the text it draws
// (recorded by the toolkit) against whole-page tables, number-pad keys fed
// through the toolkit's input hooks, the "X" and "O" markers, and the red
// sphere and surface copy read back after RenderWorld.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/command_program.h"
#include "tests/support/gl_harness.h"
#include "toolkit/input.h"
#include "toolkit/testing.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"

namespace {

using namespace quarvel;
namespace hooks = toolkit::testhooks;

using Line = std::tuple<int, int, std::string>;
using Page = std::vector<Line>;

Page Recorded() {
  Page page;
  for (const hooks::DrawnText& t : hooks::RecordedText()) page.emplace_back(t.x, t.y, t.text);
  return page;
}

// The recorded lines whose text is exactly `text`.
Page LinesWith(const Page& page, const std::string& text) {
  Page found;
  for (const Line& line : page)
    if (std::get<2>(line) == text) found.push_back(line);
  return found;
}

void Press(int key) {
  hooks::InjectKey(key, true);
  hooks::InjectKey(key, false);
}

class DebugViewTest : public gltest::CommandProgramTest {
 protected:
  void SetUp() override {
    gltest::CommandProgramTest::SetUp();
    Start();
    if (HasFatalFailure()) return;
    TDebug::debug_child = 0;
    TDebug::debug_surface = 0;
    TDebug::debug_page = 1;
    TDebug::debug_show = 1;
    hooks::ResetInput();
    hooks::RecordText(true);
    hooks::ClearRecordedText();
  }
  void TearDown() override {
    hooks::RecordText(false);
    hooks::ClearRecordedText();
    hooks::ResetInput();
    gltest::CommandProgramTest::TearDown();
  }

  // One frame of the debug view after the keys were hit: the text it drew.
  static Page Frame(const Ref<TEntity>& entity, const Ref<TCamera>& camera,
                    std::initializer_list<int> keys = {}) {
    hooks::ClearRecordedText();
    for (int key : keys) Press(key);
    TDebug::DebugEntity(entity, camera);
    return Recorded();
  }

  // The header line alone.
  static std::string Header(const Page& page) {
    for (const Line& line : page)
      if (std::get<0>(line) == 0 && std::get<1>(line) == 0) return std::get<2>(line);
    return "";
  }
};

// A mesh with one surface per vertex count, each a fan of (count - 2) triangles.
Ref<TMesh> FanMesh(const Ref<TEntity>& parent, std::initializer_list<int> vertex_counts) {
  Ref<TMesh> mesh = CreateMesh(parent);
  for (int count : vertex_counts) {
    Ref<TSurface> s = CreateSurface(mesh);
    for (int v = 0; v < count; ++v)
      AddVertex(s, std::cos(v * 0.7f), std::sin(v * 0.7f), 0.0f);
    for (int v = 1; v + 1 < count; ++v) AddTriangle(s, 0, v, v + 1);
  }
  return mesh;
}

// ---- Text pages -------------------------------------------------------------------

TEST_F(DebugViewTest, WorldCountsEachKindAndCountsTheDebugViewsOwnEntitiesOnceMade) {
  Ref<TCamera> camera = CreateCamera();
  CreateLight(1);
  Ref<TPivot> pivot = CreatePivot();
  Ref<TMesh> cube = CreateCube(pivot);
  CreateSprite();
  CreateBone(cube);

  hooks::ClearRecordedText();
  EXPECT_EQ(TDebug::DebugWorld(), 0);
  const Page before = {{0, 120, "Entities: 6"}, {0, 140, "Cameras: 1"}, {0, 160, "Lights: 1"},
                       {0, 180, "Pivots: 1"},   {0, 200, "Meshes: 2"},  {0, 220, "Sprites: 1"},
                       {0, 240, "Bones: 1"}};
  EXPECT_EQ(Recorded(), before);

  // The sphere and the surface-copy mesh are ordinary meshes of the scene.
  TDebug::DebugEntity(pivot, camera);
  hooks::ClearRecordedText();
  TDebug::DebugWorld();
  const Page after = {{0, 120, "Entities: 8"}, {0, 140, "Cameras: 1"}, {0, 160, "Lights: 1"},
                      {0, 180, "Pivots: 1"},   {0, 200, "Meshes: 4"},  {0, 220, "Sprites: 1"},
                      {0, 240, "Bones: 1"}};
  EXPECT_EQ(Recorded(), after);

  // A freed entity leaves the counts.
  FreeEntity(cube);  // with its bone
  hooks::ClearRecordedText();
  TDebug::DebugWorld();
  EXPECT_EQ(std::get<2>(Recorded().front()), "Entities: 6");
  EXPECT_EQ(std::get<2>(Recorded()[4]), "Meshes: 3");
}

TEST_F(DebugViewTest, PagesOfAMeshWithThreeSurfaces) {
  Ref<TPivot> parent = CreatePivot();
  PositionEntity(parent, 10, 0, 0);
  Ref<TMesh> mesh = FanMesh(parent, {3, 4, 5});
  NameEntity(mesh, "Trio");
  // A tiny y prints as 0, locally and globally, and in the matrix.
  PositionEntity(mesh, 1, 0.00005f, 3);
  ScaleEntity(mesh, 2, 3, 4);

  // The second surface painted with a named, textured brush; the entity's
  // own brush coloured and textured in slots 0 and 3. (The default texture
  // filter adds flags 1 and 8 to every load.)
  const std::string ramp = std::string(LB_TEST_DATA_DIR) + "/images/ramp16.png";
  const std::string grid = std::string(LB_TEST_DATA_DIR) + "/images/grid48x32.png";
  Ref<TTexture> ramp_tex = LoadTexture(ramp, 1);
  Ref<TTexture> grid_tex = LoadTexture(grid, 2);
  ASSERT_NE(ramp_tex, nullptr);
  ASSERT_NE(grid_tex, nullptr);
  TextureBlend(grid_tex, 3);
  Ref<TBrush> paint = CreateBrush(255, 0, 0);
  SetEngineString(paint, paint->name, "Red paint");
  BrushAlpha(paint, 0.5f);
  BrushBlend(paint, 3);
  BrushFX(paint, 16);
  BrushTexture(paint, ramp_tex, 0, 1);
  PaintSurface(GetSurface(mesh, 2), paint);
  EntityColor(mesh, 0, 0, 255);
  EntityTexture(mesh, grid_tex, 0, 0);
  EntityTexture(mesh, ramp_tex, 0, 3);

  Frame(parent, nullptr, {toolkit::VK_ADD});  // the mesh, its surface 1
  Frame(parent, nullptr, {toolkit::VK_MULTIPLY});  // surface 2
  ASSERT_EQ(TDebug::debug_child, 1);
  ASSERT_EQ(TDebug::debug_surface, 2);
  const Line header{0, 0, "Entity: 1/1. Name: Trio. Class: Mesh"};

  const Page page1 = {header,
                      {0, 40, "1. Entity Position Info"},
                      {0, 80, "Global:"},
                      {0, 100, "X: 11.0000000"},
                      {0, 120, "Y: 0.00000000"},
                      {0, 140, "Z: 3.00000000"},
                      {0, 160, "Pitch: 0.00000000"},
                      {0, 180, "Yaw: 0.00000000"},
                      {0, 200, "Roll: 0.00000000"},
                      {0, 240, "Local:"},
                      {0, 260, "X: 1.00000000"},
                      {0, 280, "Y: 0.00000000"},
                      {0, 300, "Z: 3.00000000"},
                      {0, 320, "Pitch: 0.00000000"},
                      {0, 340, "Yaw: 0.00000000"},
                      {0, 360, "Roll: 0.00000000"},
                      // The world matrix by columns: x, y, z axes, then the translation.
                      {0, 400, "2.00000000"},
                      {100, 400, "0.00000000"},
                      {200, 400, "0.00000000"},
                      {300, 400, "11.0000000"},
                      {0, 420, "0.00000000"},
                      {100, 420, "3.00000000"},
                      {200, 420, "0.00000000"},
                      {300, 420, "0.00000000"},
                      {0, 440, "0.00000000"},
                      {100, 440, "0.00000000"},
                      {200, 440, "4.00000000"},
                      {300, 440, "-3.00000000"},
                      {0, 460, "0.00000000"},
                      {100, 460, "0.00000000"},
                      {200, 460, "0.00000000"},
                      {300, 460, "1.00000000"}};
  EXPECT_EQ(Frame(parent, nullptr, {toolkit::VK_NUMPAD0 + 1}), page1);

  const Page page2 = {header,
                      {0, 40, "2. Surface Info"},
                      {0, 80, "Surface 2/3"},
                      {0, 100, "Vertices: 4/12"},
                      {0, 120, "Triangles: 2/6"},
                      {0, 160, "Alpha Enabled: 0"},
                      {0, 200, "Surf Vmin: 1000000"},
                      {0, 220, "Surf Vmax: 0"}};
  EXPECT_EQ(Frame(parent, nullptr, {toolkit::VK_NUMPAD0 + 2}), page2);

  const Page page3 = {header,
                      {0, 40, "3. Brush Info"},
                      {0, 80, "Surface 2/3 Brush:"},
                      {0, 100, "Name: Red paint"},
                      {0, 120, "Red: 1.00000000"},
                      {0, 140, "Green: 0.00000000"},
                      {0, 160, "Blue: 0.00000000"},
                      {0, 180, "Alpha: 0.500000000"},
                      {0, 200, "Blend: 3"},
                      {0, 220, "FX: 16"},
                      {0, 300, "Tex1 Name: " + ramp},
                      {0, 320, "Tex1 Flags: 9"},
                      {0, 340, "Tex1 Blend: 2"},
                      {200, 80, "Entity Brush:"},
                      {200, 100, "Name: "},
                      {200, 120, "Red: 0.00000000"},
                      {200, 140, "Green: 0.00000000"},
                      {200, 160, "Blue: 1.00000000"},
                      {200, 180, "Alpha: 1.00000000"},
                      {200, 200, "Blend: 0"},
                      {200, 220, "FX: 0"},
                      {200, 240, "Tex0 Name: " + grid},
                      {200, 260, "Tex0 Flags: 11"},
                      {200, 280, "Tex0 Blend: 3"},
                      {200, 420, "Tex3 Name: " + ramp},
                      {200, 440, "Tex3 Flags: 9"},
                      {200, 460, "Tex3 Blend: 2"}};
  EXPECT_EQ(Frame(parent, nullptr, {toolkit::VK_NUMPAD0 + 3}), page3);

  const Page page4 = {header, {0, 40, "3. Camera Info"}, {0, 80, "Camera entity not specified!"}};
  EXPECT_EQ(Frame(parent, nullptr, {toolkit::VK_NUMPAD0 + 4}), page4);
  // Page 5 shows what page 4 shows, and a page stays until another key.
  EXPECT_EQ(Frame(parent, nullptr, {toolkit::VK_NUMPAD0 + 5}), page4);
  EXPECT_EQ(TDebug::debug_page, 5);
  EXPECT_EQ(Frame(parent, nullptr), page4);

  // A surface without a brush of its own, and no surface at all.
  Frame(parent, nullptr, {toolkit::VK_DIVIDE, toolkit::VK_NUMPAD0 + 3});
  const Page surface1 = Frame(parent, nullptr);
  ASSERT_GE(surface1.size(), 4u);
  EXPECT_EQ(surface1[2], Line(0, 80, "Surface 1/3 Brush:"));
  EXPECT_EQ(surface1[3], Line(0, 100, "Name: "));
}

TEST_F(DebugViewTest, AMeshWithoutSurfacesAndAPivot) {
  Ref<TPivot> pivot = CreatePivot();
  NameEntity(pivot, "Hub");
  Ref<TMesh> empty = CreateMesh(pivot);
  NameEntity(empty, "Bare");

  // The pivot itself: no surface number, not a mesh on page 2.
  const Page pivot2 = {{0, 0, "Entity: 0/1. Name: Hub. Class: Pivot"},
                       {0, 80, "Entity is not a mesh!"}};
  EXPECT_EQ(Frame(pivot, nullptr, {toolkit::VK_NUMPAD0 + 2}), pivot2);
  EXPECT_EQ(TDebug::debug_surface, 0);
  const Page pivot3 = {{0, 0, "Entity: 0/1. Name: Hub. Class: Pivot"},
                       {0, 40, "3. Brush Info"},
                       {0, 100, "No surface"},
                       {200, 80, "Entity Brush:"},
                       {200, 100, "Name: "},
                       {200, 120, "Red: 1.00000000"},
                       {200, 140, "Green: 1.00000000"},
                       {200, 160, "Blue: 1.00000000"},
                       {200, 180, "Alpha: 1.00000000"},
                       {200, 200, "Blend: 0"},
                       {200, 220, "FX: 0"}};
  EXPECT_EQ(Frame(pivot, nullptr, {toolkit::VK_NUMPAD0 + 3}), pivot3);

  // The mesh without surfaces: surface 0, "No surface" on page 2.
  const Page bare2 = {{0, 0, "Entity: 1/1. Name: Bare. Class: Mesh"},
                      {0, 40, "2. Surface Info"},
                      {0, 80, "No surface"}};
  EXPECT_EQ(Frame(pivot, nullptr, {toolkit::VK_ADD, toolkit::VK_NUMPAD0 + 2}), bare2);
  EXPECT_EQ(TDebug::debug_surface, 0);
}

TEST_F(DebugViewTest, ANullEntityReturnsNullAndDrawsNothing) {
  Ref<TPivot> pivot = CreatePivot();
  EXPECT_EQ(Frame(nullptr, nullptr, {toolkit::VK_ADD}), Page{});
  EXPECT_EQ(TDebug::DebugEntity(nullptr, nullptr), nullptr);
  FreeEntity(pivot);
  EXPECT_EQ(TDebug::DebugEntity(pivot, nullptr), nullptr);
  EXPECT_EQ(Recorded(), Page{});
  EXPECT_EQ(TDebug::debug_child, 0);
}

// ---- Keys ----------------------------------------------------------------------------

TEST_F(DebugViewTest, PlusAndMinusWalkTheDescendantsDepthFirstWithinTheirCount) {
  // A -> (B -> (D), C)
  Ref<TPivot> a = CreatePivot();
  Ref<TPivot> b = CreatePivot(a);
  Ref<TPivot> d = CreatePivot(b);
  Ref<TPivot> c = CreatePivot(a);
  NameEntity(a, "A");
  NameEntity(b, "B");
  NameEntity(c, "C");
  NameEntity(d, "D");

  const struct {
    std::vector<int> keys;
    std::string header;
    const Ref<TPivot>* selected;
  } steps[] = {
      {{}, "Entity: 0/3. Name: A. Class: Pivot", &a},
      {{toolkit::VK_SUBTRACT}, "Entity: 0/3. Name: A. Class: Pivot", &a},  // stays at 0
      {{toolkit::VK_ADD}, "Entity: 1/3. Name: B. Class: Pivot", &b},
      {{toolkit::VK_ADD}, "Entity: 2/3. Name: D. Class: Pivot", &d},
      {{toolkit::VK_ADD}, "Entity: 3/3. Name: C. Class: Pivot", &c},
      {{toolkit::VK_ADD}, "Entity: 3/3. Name: C. Class: Pivot", &c},  // stays at the count
      {{toolkit::VK_SUBTRACT}, "Entity: 2/3. Name: D. Class: Pivot", &d},
      {{toolkit::VK_ADD, toolkit::VK_SUBTRACT}, "Entity: 2/3. Name: D. Class: Pivot", &d},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.header);
    hooks::ClearRecordedText();
    for (int key : step.keys) Press(key);
    EXPECT_EQ(TDebug::DebugEntity(a, nullptr), *step.selected);
    EXPECT_EQ(Header(Recorded()), step.header);
  }

  // A smaller subtree brings the number back within its count.
  EXPECT_EQ(Header(Frame(b, nullptr)), "Entity: 1/1. Name: D. Class: Pivot");
  EXPECT_EQ(TDebug::debug_child, 1);
}

TEST_F(DebugViewTest, StarAndSlashStepThroughTheSurfacesWithinTheirCount) {
  Ref<TMesh> mesh = FanMesh(nullptr, {3, 4, 5});
  const struct {
    int key;
    int want;
  } steps[] = {{0, 1},  // the first frame on a mesh selects surface 1
               {toolkit::VK_MULTIPLY, 2},
               {toolkit::VK_MULTIPLY, 3},
               {toolkit::VK_MULTIPLY, 3},
               {toolkit::VK_DIVIDE, 2},
               {toolkit::VK_DIVIDE, 1},
               {toolkit::VK_DIVIDE, 1}};
  for (const auto& step : steps) {
    if (step.key != 0) Press(step.key);
    TDebug::DebugEntity(mesh, nullptr);
    EXPECT_EQ(TDebug::debug_surface, step.want) << step.key;
  }
  // The copy holds the selected surface: the first, one triangle.
  EXPECT_EQ(CountTriangles(TDebug::debug_surf()), 1);
}

TEST_F(DebugViewTest, NumberPadZeroHidesAndShowsTheSphereAndTheCopy) {
  Ref<TMesh> cube = CreateCube();
  TDebug::DebugEntity(cube, nullptr);
  ASSERT_NE(TDebug::debug_sphere(), nullptr);
  ASSERT_NE(TDebug::debug_surf_mesh(), nullptr);
  EXPECT_EQ(TDebug::debug_sphere()->Hidden(), 0);
  EXPECT_EQ(TDebug::debug_surf_mesh()->Hidden(), 0);
  const Ref<TMesh> sphere = TDebug::debug_sphere();

  Frame(cube, nullptr, {toolkit::VK_NUMPAD0});
  EXPECT_EQ(TDebug::debug_show, 0);
  EXPECT_EQ(TDebug::debug_sphere()->Hidden(), 1);
  EXPECT_EQ(TDebug::debug_surf_mesh()->Hidden(), 1);
  EXPECT_EQ(CountTriangles(TDebug::debug_surf()), 0);

  Frame(cube, nullptr, {toolkit::VK_NUMPAD0});
  EXPECT_EQ(TDebug::debug_show, 1);
  EXPECT_EQ(TDebug::debug_sphere()->Hidden(), 0);
  EXPECT_EQ(TDebug::debug_surf_mesh()->Hidden(), 0);
  EXPECT_EQ(CountTriangles(TDebug::debug_surf()), 12);
  // Made once and kept.
  EXPECT_EQ(TDebug::debug_sphere(), sphere);

  // A pivot has no box: the sphere and the copy hide while it is selected.
  Ref<TPivot> pivot = CreatePivot();
  TDebug::DebugEntity(pivot, nullptr);
  EXPECT_EQ(TDebug::debug_sphere()->Hidden(), 1);
  EXPECT_EQ(TDebug::debug_surf_mesh()->Hidden(), 1);
}

// ---- Sphere, copy and markers in world space ------------------------------------------

// A cube 2 x 1 x 1 units with its box centred at (1, 0.5, 0) in its own space,
// under a pivot that is moved, turned and scaled.
struct Rig {
  Ref<TPivot> parent;
  Ref<TMesh> box;
};

Rig MovedTurnedScaledBox() {
  Rig rig;
  rig.parent = CreatePivot();
  PositionEntity(rig.parent, 0.5f, -0.25f, 9.0f);
  RotateEntity(rig.parent, 10.0f, 35.0f, 20.0f);
  ScaleEntity(rig.parent, 1.5f, 1.25f, 0.75f);
  rig.box = CreateCube(rig.parent);
  FitMesh(rig.box, 0, 0, -0.5f, 2, 1, 1);
  PositionEntity(rig.box, 0.75f, 0.5f, 1.0f);
  TurnEntity(rig.box, 0, -25.0f, 0);
  return rig;
}

// The corners of the mesh's vertices taken to world space, and the centre
// of their bounds: the world image of the box centre.
struct Bounds {
  float min[3] = {1e30f, 1e30f, 1e30f};
  float max[3] = {-1e30f, -1e30f, -1e30f};
  float Centre(int axis) const { return (min[axis] + max[axis]) / 2.0f; }
  void Add(float x, float y, float z) {
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      min[i] = std::fmin(min[i], p[i]);
      max[i] = std::fmax(max[i], p[i]);
    }
  }
};

Bounds WorldBounds(const Ref<TMesh>& mesh) {
  Bounds b;
  for (int n = 1; n <= CountSurfaces(mesh); ++n) {
    Ref<TSurface> s = GetSurface(mesh, n);
    for (int v = 0; v < CountVertices(s); ++v) {
      TFormPoint(VertexX(s, v), VertexY(s, v), VertexZ(s, v), mesh, nullptr);
      b.Add(TFormedX(), TFormedY(), TFormedZ());
    }
  }
  return b;
}

Line Projected(const Ref<TCamera>& camera, float x, float y, float z, const std::string& text) {
  CameraProject(camera, x, y, z);
  return {static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY()), text};
}

TEST_F(DebugViewTest, MarkersSitAtTheProjectedBoxCentreAndGlobalPosition) {
  Ref<TCamera> camera = CreateCamera();
  const Rig rig = MovedTurnedScaledBox();
  RenderWorld();

  const Page page = Frame(rig.box, camera, {toolkit::VK_NUMPAD0 + 4});
  const Bounds world = WorldBounds(rig.box);
  const Line x_marker =
      Projected(camera, world.Centre(0), world.Centre(1), world.Centre(2), "X");
  const float gx = EntityX(rig.box, 1), gy = EntityY(rig.box, 1), gz = EntityZ(rig.box, 1);
  const Line o_marker = Projected(camera, gx, gy, gz, "O");
  EXPECT_EQ(LinesWith(page, "X"), Page{x_marker});
  EXPECT_EQ(LinesWith(page, "O"), Page{o_marker});
  // Both on screen, and apart: the box centre is not the entity's origin.
  for (const Line& m : {x_marker, o_marker}) {
    EXPECT_GT(std::get<0>(m), 0);
    EXPECT_LT(std::get<0>(m), gltest::kWidth);
    EXPECT_GT(std::get<1>(m), 0);
    EXPECT_LT(std::get<1>(m), gltest::kHeight);
  }
  EXPECT_NE(x_marker, Line(std::get<0>(o_marker), std::get<1>(o_marker), "X"));
  // Transforming the global position once more would land elsewhere.
  TFormPoint(gx, gy, gz, rig.box, nullptr);
  const Line twice = Projected(camera, TFormedX(), TFormedY(), TFormedZ(), "O");
  EXPECT_NE(twice, o_marker);

  // Page 4 with a camera: whether the entity is in view.
  EXPECT_EQ(LinesWith(page, "EntityInView: 1").size(), 1u);
  TurnEntity(camera, 0, 180, 0);
  RenderWorld();
  EXPECT_EQ(LinesWith(Frame(rig.box, camera), "EntityInView: 0").size(), 1u);

  // A pivot has an "O" but no "X".
  TurnEntity(camera, 0, 180, 0);
  RenderWorld();
  const Page pivot_page = Frame(rig.parent, camera);
  EXPECT_TRUE(LinesWith(pivot_page, "X").empty());
  EXPECT_EQ(LinesWith(pivot_page, "O"),
            Page{Projected(camera, 0.5f, -0.25f, 9.0f, "O")});
  // No camera, no markers.
  const Page no_camera = Frame(rig.box, nullptr);
  EXPECT_TRUE(LinesWith(no_camera, "X").empty());
  EXPECT_TRUE(LinesWith(no_camera, "O").empty());
}

TEST_F(DebugViewTest, SphereEnclosesTheBoxAndTheCopyLiesOnTheSurfaceInWorldSpace) {
  const Rig rig = MovedTurnedScaledBox();
  TDebug::DebugEntity(rig.box, nullptr);
  const Bounds world = WorldBounds(rig.box);

  // The sphere: centred on the box, every world-space corner inside it.
  const Ref<TMesh> sphere = TDebug::debug_sphere();
  EXPECT_NEAR(EntityX(sphere, 1), world.Centre(0), 1e-4f);
  EXPECT_NEAR(EntityY(sphere, 1), world.Centre(1), 1e-4f);
  EXPECT_NEAR(EntityZ(sphere, 1), world.Centre(2), 1e-4f);
  const float radius = EntityScaleX(sphere, 1);
  EXPECT_FLOAT_EQ(EntityScaleY(sphere, 1), radius);
  Ref<TSurface> source = GetSurface(rig.box, 1);
  for (int v = 0; v < CountVertices(source); ++v) {
    TFormPoint(VertexX(source, v), VertexY(source, v), VertexZ(source, v), rig.box, nullptr);
    const float d = std::hypot(TFormedX() - world.Centre(0), TFormedY() - world.Centre(1),
                               TFormedZ() - world.Centre(2));
    EXPECT_LE(d, radius * 1.0001f) << v;
  }
  // The box is 2 x 1 x 1 times scales up to 1.5: not a sphere the size of
  // the whole scene either.
  EXPECT_LT(radius, 4.0f);

  // The copy: three new corners per source triangle, in world space.
  const Ref<TSurface> copy = TDebug::debug_surf();
  ASSERT_EQ(CountTriangles(copy), CountTriangles(source));
  ASSERT_EQ(CountVertices(copy), 3 * CountTriangles(source));
  for (int t = 0; t < CountTriangles(source); ++t) {
    for (int c = 0; c < 3; ++c) {
      const int v = TriangleVertex(source, t, c);
      TFormPoint(VertexX(source, v), VertexY(source, v), VertexZ(source, v), rig.box, nullptr);
      const int w = TriangleVertex(copy, t, c);
      EXPECT_NEAR(VertexX(copy, w), TFormedX(), 1e-4f);
      EXPECT_NEAR(VertexY(copy, w), TFormedY(), 1e-4f);
      EXPECT_NEAR(VertexZ(copy, w), TFormedZ(), 1e-4f);
      EXPECT_EQ(VertexU(copy, w), 0.0f);
    }
  }
  // The copy mesh itself stands at the origin, untransformed.
  EXPECT_EQ(EntityX(TDebug::debug_surf_mesh(), 1), 0.0f);
  EXPECT_EQ(EntityScaleX(TDebug::debug_surf_mesh(), 1), 1.0f);
}

TEST_F(DebugViewTest, AMirroredEntityGetsASphereAsLargeAsItsLongestAxis) {
  Ref<TMesh> cube = CreateCube();
  ScaleEntity(cube, -3, 1, 1);
  TDebug::DebugEntity(cube, nullptr);
  // The cube's corners lie sqrt(3) from its centre; x stretches them to
  // sqrt(9 + 1 + 1).
  EXPECT_GE(EntityScaleX(TDebug::debug_sphere(), 1), std::sqrt(11.0f) - 1e-4f);
}

TEST_F(DebugViewTest, AThirtyThousandTriangleSurfaceIsCopiedWholeInTwoSurfaces) {
  // A grid of 150 x 100 quads: 30,000 triangles over 15,251 vertices.
  constexpr int kColumns = 150, kRows = 100;
  Ref<TMesh> grid = CreateMesh();
  Ref<TSurface> s = CreateSurface(grid);
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) AddVertex(s, c * 0.1f, r * 0.1f, 0.0f);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int v = r * (kColumns + 1) + c;
      AddTriangle(s, v, v + kColumns + 1, v + 1);
      AddTriangle(s, v + 1, v + kColumns + 1, v + kColumns + 2);
    }
  ASSERT_EQ(CountTriangles(s), 30000);
  PositionEntity(grid, -5, 2, 7);

  TDebug::DebugEntity(grid, nullptr);
  const Ref<TMesh> copy = TDebug::debug_surf_mesh();
  ASSERT_EQ(CountSurfaces(copy), 2);
  const Ref<TSurface> first = GetSurface(copy, 1);
  const Ref<TSurface> second = GetSurface(copy, 2);
  EXPECT_EQ(first, TDebug::debug_surf());
  EXPECT_EQ(CountTriangles(first), TDebug::kCopyTrianglesPerSurface);
  EXPECT_EQ(CountTriangles(first) + CountTriangles(second), 30000);
  EXPECT_EQ(CountVertices(first) + CountVertices(second), 90000);
  // The last triangle, in the second surface, is the source's last, moved.
  const int last = CountTriangles(second) - 1;
  for (int c = 0; c < 3; ++c) {
    const int v = TriangleVertex(s, 29999, c);
    const int w = TriangleVertex(second, last, c);
    EXPECT_NEAR(VertexX(second, w), VertexX(s, v) - 5, 1e-4f);
    EXPECT_NEAR(VertexY(second, w), VertexY(s, v) + 2, 1e-4f);
    EXPECT_NEAR(VertexZ(second, w), 7.0f, 1e-4f);
  }
  // The whole grid: 15 x 10 units.
  EXPECT_NEAR(MeshWidth(copy), 15.0f, 1e-3f);
  EXPECT_NEAR(MeshHeight(copy), 10.0f, 1e-3f);

  // Next frame on a small surface: both copy surfaces emptied first.
  Ref<TMesh> cube = CreateCube();
  TDebug::DebugEntity(cube, nullptr);
  EXPECT_EQ(CountTriangles(first), 12);
  EXPECT_EQ(CountTriangles(second), 0);
  EXPECT_EQ(CountVertices(second), 0);
  // And back: the second surface is used again, none is added.
  TDebug::DebugEntity(grid, nullptr);
  EXPECT_EQ(CountSurfaces(copy), 2);
  EXPECT_EQ(CountTriangles(first) + CountTriangles(second), 30000);
}

TEST_F(DebugViewTest, FreedDebugViewEntitiesAreMadeAgain) {
  Ref<TMesh> cube = CreateCube();
  TDebug::DebugEntity(cube, nullptr);
  ClearWorld(1, 0, 0);
  cube = CreateCube();
  TDebug::DebugEntity(cube, nullptr);
  ASSERT_NE(TDebug::debug_sphere(), nullptr);
  EXPECT_EQ(TDebug::debug_sphere()->exists, 1);
  EXPECT_EQ(TDebug::debug_surf_mesh()->exists, 1);
  EXPECT_EQ(CountTriangles(TDebug::debug_surf()), 12);
}

// ---- Read back after RenderWorld ----------------------------------------------------

class DebugViewPictureTest : public DebugViewTest {
 protected:
  void SetUp() override {
    DebugViewTest::SetUp();
    camera_ = CreateCamera();
    CameraClsColor(camera_, 0, 0, 0);
    AmbientLight(255, 255, 255);
  }
  gltest::Rgba At(float x, float y, float z) {
    CameraProject(camera_, x, y, z);
    return gltest::ReadPixelTop(static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY()));
  }
  Ref<TCamera> camera_;
};

TEST_F(DebugViewPictureTest, TheSphereTintsTheSelectionRedAndTheCopyOnlyTheSelectedSurface) {
  // Two full-bright green quads side by side at z 8: surface 1 left, 2 right.
  Ref<TMesh> mesh = CreateMesh();
  for (float left : {-2.0f, 0.5f}) {
    Ref<TSurface> s = CreateSurface(mesh);
    AddVertex(s, left, -0.75f, 0);
    AddVertex(s, left + 1.5f, -0.75f, 0);
    AddVertex(s, left + 1.5f, 0.75f, 0);
    AddVertex(s, left, 0.75f, 0);
    AddTriangle(s, 0, 2, 1);
    AddTriangle(s, 0, 3, 2);
  }
  PositionEntity(mesh, 0, 0, 8);
  EntityColor(mesh, 0, 255, 0);
  EntityFX(mesh, 1 + 16);

  RenderWorld();
  const gltest::Rgba plain_left = At(-1.25f, 0, 8), plain_right = At(1.25f, 0, 8);
  const gltest::Rgba plain_gap = At(0, 0, 8);
  EXPECT_PIXEL_NEAR(plain_left, 0, 255, 0, 8);
  EXPECT_PIXEL_NEAR(plain_right, 0, 255, 0, 8);
  EXPECT_PIXEL_NEAR(plain_gap, 0, 0, 0, 8);

  TDebug::DebugEntity(mesh, camera_);
  Press(toolkit::VK_MULTIPLY);  // surface 2
  TDebug::DebugEntity(mesh, camera_);
  ASSERT_EQ(TDebug::debug_surface, 2);
  RenderWorld();
  const gltest::Rgba left = At(-1.25f, 0, 8), right = At(1.25f, 0, 8), gap = At(0, 0, 8);
  const gltest::Rgba outside = gltest::ReadPixelTop(2, 2);
  // The sphere: red over the whole selection, gap included; nothing beyond it.
  EXPECT_GT(left.r, plain_left.r + 20) << gltest::ToString(left);
  EXPECT_LT(left.g, plain_left.g - 20) << gltest::ToString(left);
  EXPECT_GT(gap.r, 20) << gltest::ToString(gap);
  EXPECT_PIXEL_NEAR(outside, 0, 0, 0, 4);
  // The copy: red again over the selected surface only.
  EXPECT_GT(right.r, left.r + 40) << gltest::ToString(right) << " " << gltest::ToString(left);
  EXPECT_LT(right.g, left.g - 40) << gltest::ToString(right) << " " << gltest::ToString(left);
  EXPECT_LT(gap.r, right.r - 40) << gltest::ToString(gap);

  // Hidden again with number pad 0: the plain picture returns.
  Press(toolkit::VK_NUMPAD0);
  TDebug::DebugEntity(mesh, camera_);
  RenderWorld();
  EXPECT_PIXEL_NEAR(At(-1.25f, 0, 8), plain_left.r, plain_left.g, plain_left.b, 2);
  EXPECT_PIXEL_NEAR(At(1.25f, 0, 8), plain_right.r, plain_right.g, plain_right.b, 2);
  EXPECT_PIXEL_NEAR(At(0, 0, 8), 0, 0, 0, 2);
}

TEST_F(DebugViewPictureTest, TheApplicationsColourSurvivesTenFramesOfTheDebugView) {
  Ref<TPivot> holder = CreatePivot();
  Ref<TMesh> cube = CreateCube(holder);
  PositionEntity(cube, 0, 0, 6);
  EntityColor(cube, 0, 0, 255);
  EntityFX(cube, 1);
  Press(toolkit::VK_ADD);  // select the cube, a descendant
  for (int frame = 0; frame < 10; ++frame) {
    RenderWorld();
    Begin2D(1);
    ASSERT_EQ(TDebug::DebugEntity(holder, camera_), cube);
    End2D(1);
  }
  EXPECT_FLOAT_EQ(*cube->brush->red, 0.0f);
  EXPECT_FLOAT_EQ(*cube->brush->green, 0.0f);
  EXPECT_FLOAT_EQ(*cube->brush->blue, 1.0f);
  Press(toolkit::VK_NUMPAD0);  // the sphere and the copy out of the way
  TDebug::DebugEntity(holder, camera_);
  RenderWorld();
  EXPECT_PIXEL_NEAR(At(0, 0, 6), 0, 0, 255, 4);
}

TEST(DebugViewNumbers, TinyValuesPrintAsZeroAndOthersAsTheRuntimeWritesFloats) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0.00000000"},         {-0.0f, "0.00000000"},
               {0.00005f, "0.00000000"},     {-0.0000999f, "0.00000000"},
               {0.00025f, "0.000250000012"}, {-2.5f, "-2.50000000"},
               {115.0f, "115.000000"},       {1.0e10f, "1.00000000e+10"}};
  for (const auto& c : cases) EXPECT_EQ(TDebug::Number(c.value), c.text) << c.value;
}

TEST(DebugViewStartUp, TheEngineModuleRegistersTheDebugView) {
  InitEngineModule();
  EXPECT_TRUE(TDebug::registered());
}

}  // namespace
