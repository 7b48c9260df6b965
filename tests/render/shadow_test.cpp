// Stencil shadows: edge links against the plain pairwise search, closed
// volumes from closed casters, static volumes, the shadow a cube casts on a
// floor read back from the frame, the pass's settings and caches, and
// shadows that outlive their caster or volume mesh.
#include "engine/render/shadow_object.h"

#include <GL/glew.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "engine/material/texture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/shadow_pairwise.h"

namespace {

using shadow_reference::PairwiseLinks;

using Links = std::vector<std::array<int, 3>>;
Links LinksOf(const std::vector<ShadowTriangle*>& t) {
  Links out;
  for (const ShadowTriangle* r : t) out.push_back({r->nb[0], r->nb[1], r->nb[2]});
  return out;
}

// Both searches over copies of the same records.
void ExpectSameLinks(const std::vector<ShadowTriangle*>& records) {
  std::vector<ShadowTriangle> a, b;
  for (const ShadowTriangle* r : records) {
    a.push_back(*r);
    b.push_back(*r);
  }
  std::vector<ShadowTriangle*> pa, pb;
  for (auto& r : a) pa.push_back(&r);
  for (auto& r : b) pb.push_back(&r);
  PairwiseLinks(pa);
  ShadowObject::LinkEdges(pb);
  EXPECT_EQ(LinksOf(pb), LinksOf(pa));
}

// Triangles whose corners come from a handful of points, so that edges are
// met many times in both directions; -0 and +0 appear as distinct bits of
// one position, and some corners are NaN.
std::vector<ShadowTriangle> Soup(unsigned seed, int count) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pts[][3] = {{0, 0, 0}, {-0.0f, 0, -0.0f}, {1, 0, 0}, {0, 1, 0},
                          {1, 1, 0}, {0, 0, 1},          {2, 1, 1}, {nan, 0, 0}};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 7);
  std::uniform_int_distribution<int> rare(0, 40);
  std::vector<ShadowTriangle> out(static_cast<size_t>(count));
  for (ShadowTriangle& t : out)
    for (int k = 0; k < 3; ++k) {
      int p = pick(rng);
      if (p == 7 && rare(rng) != 0) p = 0;  // NaN corners only now and then
      for (int c = 0; c < 3; ++c) t.local_pos[k][c] = pts[p][c];
    }
  return out;
}

TEST(ShadowEdgeLinks, MapSearchMatchesPairwiseSearch) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::vector<ShadowTriangle> soup = Soup(seed, 150);
    std::vector<ShadowTriangle*> ptrs;
    for (auto& t : soup) ptrs.push_back(&t);
    ExpectSameLinks(ptrs);
  }
}

// ---- Shadows without drawing ------------------------------------------------------

class ShadowRecordTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (ShadowObject* s : shadows_) s->FreeShadow();
    Global::ClearWorld(1, 0, 0);
    ShadowObject::parallel = 0;
    ShadowObject::top_caps = 1;
  }
  ShadowObject* Shadow(Mesh* caster, int is_static = 0) {
    ShadowObject* s = ShadowObject::CreateShadow(caster, is_static);
    shadows_.push_back(s);
    return s;
  }
  void Light(float x, float y, float z) {
    ShadowObject::light_x = x;
    ShadowObject::light_y = y;
    ShadowObject::light_z = z;
    ShadowObject::VolumeLength = 20.0f;
  }
  std::vector<ShadowObject*> shadows_;
};

// Real meshes: the links the map search makes are those of the pairwise
// search, and a closed cube links every edge.
TEST_F(ShadowRecordTest, MeshLinksMatchPairwiseSearch) {
  Mesh* meshes[] = {Mesh::CreateCube(), Mesh::CreateSphere(10), Mesh::CreateCylinder(7, 1),
                    Mesh::CreateCone(5, 0)};
  for (Mesh* m : meshes) {
    ShadowObject* s = Shadow(m);
    ASSERT_EQ(s->cnt_tris + 1, static_cast<int>(s->shadow_tris.size()));
    ASSERT_GT(s->cnt_tris, 0);
    ExpectSameLinks(s->shadow_tris);
    for (ShadowTriangle* t : s->shadow_tris)
      for (int e = 0; e < 3; ++e) EXPECT_EQ(t->nb_link[e], t->nb[e] < 0 ? nullptr : s->shadow_tris[t->nb[e]]);
  }
  for (ShadowTriangle* t : shadows_[0]->shadow_tris)
    for (int e = 0; e < 3; ++e) EXPECT_GE(t->nb[e], 0);
  EXPECT_EQ(Global::Shadows_enabled, 1);
}

// The directed edges of the volume's triangles, as exact positions.
using Edge = std::tuple<float, float, float, float, float, float>;
std::map<Edge, int> VolumeEdges(Surface* s) {
  std::map<Edge, int> edges;
  for (int t = 0; t < s->CountTriangles(); ++t) {
    float p[3][3];
    for (int k = 0; k < 3; ++k) {
      const int v = s->TriangleVertex(t, k);
      p[k][0] = s->VertexX(v);
      p[k][1] = s->VertexY(v);
      p[k][2] = s->VertexZ(v);
    }
    for (int k = 0; k < 3; ++k) {
      const float* a = p[k];
      const float* b = p[(k + 1) % 3];
      ++edges[Edge{a[0], a[1], a[2], b[0], b[1], b[2]}];
    }
  }
  return edges;
}
// True when every directed edge is matched by as many running the other way.
bool Closed(const std::map<Edge, int>& edges) {
  for (const auto& [e, n] : edges) {
    const auto& [a0, a1, a2, b0, b1, b2] = e;
    auto it = edges.find(Edge{b0, b1, b2, a0, a1, a2});
    if (it == edges.end() || it->second != n) return false;
  }
  return true;
}

// Every directed edge of all the volume's surfaces together.
std::map<Edge, int> VolumeEdges(Mesh* volume) {
  std::map<Edge, int> edges;
  for (int n = 1; n <= volume->CountSurfaces(); ++n)
    for (const auto& [e, count] : VolumeEdges(volume->GetSurface(n))) edges[e] += count;
  return edges;
}

// A flat grid of cells x cells squares (two triangles each) at height y,
// spanning -half to half in x and z, built row by row from -z to +z with
// shared vertices and facing down.
Mesh* Grid(int cells, float half, float y) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  const float step = 2.0f * half / static_cast<float>(cells);
  for (int r = 0; r <= cells; ++r)
    for (int c = 0; c <= cells; ++c)
      s->AddVertex(-half + step * static_cast<float>(c), y, -half + step * static_cast<float>(r));
  auto at = [cells](int r, int c) { return r * (cells + 1) + c; };
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      s->AddTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1));
      s->AddTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c));
    }
  return m;
}

// A volume of more vertices than 16-bit corners address goes on in further
// surfaces of the volume mesh and loses no triangle: with the grid facing
// away from the light every triangle adds both caps and every border edge a
// quad, and all of it fits edge to edge. A rebuild reuses the surfaces it
// made, and a rebuild with nothing to extrude leaves none of the old volume.
TEST_F(ShadowRecordTest, LargeVolumeGoesOnInFurtherSurfaces) {
  const int cells = 80;
  ShadowObject* s = Shadow(Grid(cells, 2.0f, 1.0f));
  const int tris = 2 * cells * cells;
  ASSERT_EQ(s->cnt_tris + 1, tris);
  Light(-4, 6, 0);
  s->UpdateCaster();
  int away = 0, border = 0;
  for (ShadowTriangle* t : s->shadow_tris) {
    away += t->side == 0 ? 1 : 0;
    for (int e = 0; e < 3; ++e) border += t->nb_link[e] == nullptr ? 1 : 0;
  }
  ASSERT_EQ(away, tris);
  ASSERT_EQ(border, 4 * cells);
  const int want_verts = 6 * tris + 4 * border;
  ASSERT_GT(want_verts, Surface::kMaxVerts);

  Mesh* volume = s->ShadowMesh;
  ASSERT_GE(volume->CountSurfaces(), 2);
  EXPECT_EQ(volume->GetSurface(1), s->ShadowVolume);
  int verts = 0, volume_tris = 0;
  for (int n = 1; n <= volume->CountSurfaces(); ++n) {
    Surface* surf = volume->GetSurface(n);
    EXPECT_LE(surf->CountVertices(), Surface::kMaxVerts);
    verts += surf->CountVertices();
    volume_tris += surf->CountTriangles();
  }
  EXPECT_GT(s->ShadowVolume->CountVertices(), Surface::kMaxVerts - 4);
  EXPECT_EQ(verts, want_verts);
  EXPECT_EQ(volume_tris, 2 * tris + 2 * border);
  EXPECT_TRUE(Closed(VolumeEdges(volume)));

  const int surfaces = volume->CountSurfaces();
  Surface* last = volume->GetSurface(surfaces);
  const float* storage = last->vert_coords.data();
  s->UpdateCaster();
  EXPECT_EQ(volume->CountSurfaces(), surfaces);
  EXPECT_EQ(last->vert_coords.data(), storage);
  EXPECT_GT(last->CountTriangles(), 0);

  Light(0, -6, 0);  // below the grid: every triangle faces the light
  s->UpdateCaster();
  EXPECT_EQ(volume->CountSurfaces(), surfaces);
  for (int n = 1; n <= surfaces; ++n) {
    EXPECT_EQ(volume->GetSurface(n)->CountTriangles(), 0);
    EXPECT_EQ(volume->GetSurface(n)->CountVertices(), 0);
  }
}

// A closed, turned and moved cube gives a closed volume: silhouette quads,
// near caps and far caps fit edge to edge. Without the far cap (parallel) it
// is open; every triangle facing away from the light adds its caps.
TEST_F(ShadowRecordTest, ClosedCasterGivesClosedVolume) {
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(1, 2, 3);
  cube->RotateEntity(20, 35, 10);
  ShadowObject* s = Shadow(cube);
  struct Case {
    float lx, ly, lz;
    int parallel;
    bool closed;
  };
  for (const Case& c : {Case{-6, 4, 1, 0, true}, Case{5, 9, -4, 0, true}, Case{-6, 4, 1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.lx << "," << c.ly << "," << c.lz << " parallel " << c.parallel);
    ShadowObject::parallel = c.parallel;
    Light(c.lx, c.ly, c.lz);
    s->UpdateCaster();
    int away = 0, silhouette = 0;
    for (ShadowTriangle* t : s->shadow_tris) {
      if (t->side != 0) continue;
      ++away;
      for (int e = 0; e < 3; ++e) silhouette += t->nb_link[e]->side == 1 ? 1 : 0;
    }
    EXPECT_GT(away, 0);
    EXPECT_LT(away, 12);
    EXPECT_GT(silhouette, 0);
    const int caps = c.parallel == 0 ? 2 : 1;
    EXPECT_EQ(s->ShadowVolume->CountTriangles(), 2 * silhouette + caps * away);
    EXPECT_EQ(s->ShadowVolume->CountVertices(), 4 * silhouette + 3 * caps * away);
    EXPECT_EQ(Closed(VolumeEdges(s->ShadowVolume)), c.closed);
  }
}

// A static shadow keeps its first volume when the caster moves; a dynamic
// one follows it. Rebuilding keeps the volume's storage.
TEST_F(ShadowRecordTest, StaticVolumeIsBuiltOnce) {
  Mesh* a = Mesh::CreateCube();
  Mesh* b = Mesh::CreateCube();
  ShadowObject* fixed = Shadow(a, 1);
  ShadowObject* moving = Shadow(b, 0);
  Light(-5, 5, 0);
  fixed->UpdateCaster();
  moving->UpdateCaster();
  const std::vector<float> fixed_before = fixed->ShadowVolume->vert_coords;
  const std::vector<float> moving_before = moving->ShadowVolume->vert_coords;
  const float* storage = moving->ShadowVolume->vert_coords.data();
  a->TranslateEntity(0, 3, 0);
  b->TranslateEntity(0, 3, 0);
  fixed->UpdateCaster();
  moving->UpdateCaster();
  EXPECT_EQ(fixed->ShadowVolume->vert_coords, fixed_before);
  EXPECT_NE(moving->ShadowVolume->vert_coords, moving_before);
  EXPECT_EQ(moving->ShadowVolume->vert_coords.data(), storage);
}

// An animated caster's corners are read at every rebuild, by the vertex
// numbers of its own triangles, from what its draw shows: its animation
// surfaces once they hold its pose, its own surfaces before.
TEST_F(ShadowRecordTest, AnimatedCasterReadsItsAnimationSurfaces) {
  Mesh* cube = Mesh::CreateCube();
  Surface* surf = cube->GetSurface(1);
  Surface* posed = surf->Copy();
  cube->AttachAnimSurface(posed);
  for (int v = 0; v < posed->CountVertices(); ++v)
    posed->VertexCoords(v, surf->VertexX(v) * 2, surf->VertexY(v) * 2, surf->VertexZ(v) * 2);
  ShadowObject* s = Shadow(cube);
  const ShadowTriangle& first = *s->shadow_tris[0];
  const int v0 = surf->TriangleVertex(first.tri, 0);
  EXPECT_FLOAT_EQ(first.local_pos[0][0], surf->VertexX(v0));  // made from the mesh itself
  cube->anim = 1;
  Light(-5, 5, 0);
  s->UpdateCaster();
  EXPECT_FLOAT_EQ(first.local_pos[0][0], surf->VertexX(v0));  // not posed yet: drawn as it is
  cube->anim_render = 1;
  s->UpdateCaster();
  for (const ShadowTriangle* t : s->shadow_tris)
    for (int k = 0; k < 3; ++k) {
      const int v = surf->TriangleVertex(t->tri, k);
      EXPECT_FLOAT_EQ(t->local_pos[k][0], posed->VertexX(v));
      EXPECT_FLOAT_EQ(t->local_pos[k][1], posed->VertexY(v));
      EXPECT_FLOAT_EQ(t->local_pos[k][2], posed->VertexZ(v));
      EXPECT_FLOAT_EQ(t->world_pos[k][0], posed->VertexX(v));  // the mesh stands at the origin
    }
  cube->anim = 0;
  cube->anim_render = 0;
}

TEST_F(ShadowRecordTest, ShadowColourIsStoredAsFractions) {
  ShadowObject::ShadowColor(255, 51, 0, 128);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowRed, 1.0f);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowGreen, 0.2f);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowBlue, 0.0f);
  EXPECT_NEAR(ShadowObject::ShadowAlpha, 0.5019608f, 1e-6f);
  ShadowObject::ShadowColor(0, 0, 0, 128);
}

// Freeing a caster, a volume mesh or the whole world leaves no shadow
// pointing at freed memory; the shadow object itself stays until freed.
TEST_F(ShadowRecordTest, FreedMeshesAreForgotten) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* other = Mesh::CreateCube();
  ShadowObject* cast = Shadow(cube);
  ShadowObject* kept = Shadow(other);
  cube->FreeEntity();
  EXPECT_EQ(cast->Parent, nullptr);
  EXPECT_EQ(std::count(ShadowObject::shadow_list.begin(), ShadowObject::shadow_list.end(), cast), 0);
  EXPECT_EQ(Global::Shadows_enabled, 1);  // another shadow remains
  Light(-5, 5, 0);
  cast->UpdateCaster();  // nothing to build, nothing touched

  Global::ClearWorld(1, 0, 0);
  EXPECT_EQ(kept->Parent, nullptr);
  EXPECT_EQ(kept->ShadowMesh, nullptr);
  EXPECT_EQ(kept->ShadowVolume, nullptr);
  EXPECT_EQ(cast->ShadowMesh, nullptr);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(Global::Shadows_enabled, 0);
}

// RemoveShadowfromMesh takes every shadow of the mesh out of the list;
// freeing the last shadow switches shadows off.
TEST_F(ShadowRecordTest, RemovingAndFreeingShadows) {
  Mesh* cube = Mesh::CreateCube();
  Mesh* other = Mesh::CreateCube();
  ShadowObject* a = Shadow(cube);
  ShadowObject* b = Shadow(other);
  ShadowObject* c = Shadow(cube);
  ShadowObject::RemoveShadowfromMesh(cube);
  ASSERT_EQ(ShadowObject::shadow_list.size(), 1u);
  EXPECT_EQ(ShadowObject::shadow_list.front(), b);
  EXPECT_EQ(a->Parent, cube);
  EXPECT_EQ(c->Parent, cube);

  shadows_ = {a, c};
  Mesh* volume = b->ShadowMesh;
  auto listed = [](const Entity* e) {
    return std::count(Entity::entity_list.begin(), Entity::entity_list.end(), e);
  };
  EXPECT_EQ(listed(volume), 1);
  b->FreeShadow();
  EXPECT_EQ(listed(volume), 0);
  EXPECT_EQ(Global::Shadows_enabled, 0);
}

// ---- The shadow pass, read back from the frame ---------------------------------

class ShadowRenderTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    if (HasFatalFailure()) return;
    // Looking straight down on a grey floor (top at y 0) with a green cube
    // standing on it, lit from the upper left.
    cam->PositionEntity(0, 12, 0);
    cam->RotateEntity(-90, 0, 0);
    cam->CameraClsColor(0, 0, 0);
    floor = Mesh::CreateCube();
    floor->ScaleEntity(20, 0.1f, 20);
    floor->PositionEntity(0, -0.1f, 0);
    floor->EntityColor(200, 200, 200, 0);
    floor->EntityFX(1);
    cube = Mesh::CreateCube();
    cube->PositionEntity(0, 1, 0);
    cube->EntityColor(0, 255, 0, 0);
    cube->EntityFX(1);
    light = Light::CreateLight(2);
    light->PositionEntity(-4, 6, 0);
  }
  void TearDown() override {
    for (ShadowObject* s : shadows_) s->FreeShadow();
    shadows_.clear();
    rendertest::RenderTest::TearDown();
    Global::Shadows_enabled = 0;
  }
  ShadowObject* Shadow(Mesh* caster) {
    ShadowObject* s = ShadowObject::CreateShadow(caster, 0);
    shadows_.push_back(s);
    return s;
  }
  gltest::Rgba Floor(float x, float z) { return PixelAt(Project(x, 0, z)); }

  Mesh* floor = nullptr;
  Mesh* cube = nullptr;
  Light* light = nullptr;
  std::vector<ShadowObject*> shadows_;
};

// From (-4, 6, 0) the cube's top edge at x 1 lands at x 3.5 on the floor:
// the floor between the cube and x 3.5 is darkened by the shadow alpha 0.5,
// the rest of the floor and the cube's top are not.
TEST_F(ShadowRenderTest, CubeShadowDarkensTheFloorBehindIt) {
  Shadow(cube);
  RenderFrame();
  struct Spot {
    float x, z;
    int grey;
  };
  const Spot spots[] = {{2.0f, 0.0f, 100}, {3.0f, 0.5f, 100}, {1.5f, -0.8f, 100},
                        {4.5f, 0.0f, 200}, {-3.0f, 0.0f, 200}, {2.0f, 3.0f, 200},
                        {0.0f, 4.0f, 200}, {2.0f, -3.0f, 200}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(testing::Message() << "floor at " << s.x << ", " << s.z);
    EXPECT_PIXEL_NEAR(Floor(s.x, s.z), s.grey, s.grey, s.grey, 3);
  }
  EXPECT_PIXEL_NEAR(PixelAt(Project(0, 2, 0)), 0, 255, 0, 3);

  // The pass left the caches true to GL: blending on with the alpha
  // function, lights off, no vertex colours; stencil test off.
  EXPECT_EQ(Global::alpha_enable, 1);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  EXPECT_TRUE(Global::blend_mode == 0 || Global::blend_mode == 1);
  EXPECT_EQ(Global::fx1, 1);
  EXPECT_EQ(glIsEnabled(GL_LIGHT0), GL_FALSE);
  EXPECT_EQ(Global::fx2, 0);
  EXPECT_EQ(glIsEnabled(GL_COLOR_ARRAY), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

  // Without the light's shadow, no darkening.
  light->cast_shadow = 0;
  RenderFrame();
  EXPECT_PIXEL_NEAR(Floor(2.0f, 0.0f), 200, 200, 200, 3);
}

// The pass works in the camera's space whatever the clear flags were, and
// gives each camera its own flags back.
TEST_F(ShadowRenderTest, CameraKeepsItsClearFlags) {
  Shadow(cube);
  for (auto [color, depth] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    cam->CameraClsMode(color, depth);
    ShadowObject::Update(cam);
    EXPECT_EQ(cam->cls_color, color);
    EXPECT_EQ(cam->cls_zbuffer, depth);
  }
}

// A caster beyond the light's range casts nothing; a hidden caster neither.
// With parallel 1 the light position is doubled and the far cap left out.
TEST_F(ShadowRenderTest, RangeHiddenAndParallel) {
  ShadowObject* s = Shadow(cube);
  light->LightRange(5.0f);  // the cube is about 6.4 away
  RenderFrame();
  EXPECT_EQ(s->Render, 0);
  EXPECT_PIXEL_NEAR(Floor(2.0f, 0.0f), 200, 200, 200, 3);

  light->LightRange(100.0f);
  cube->HideEntity();
  RenderFrame();
  EXPECT_EQ(s->Render, 0);
  cube->ShowEntity();

  ShadowObject::parallel = 1;
  RenderFrame();
  ShadowObject::parallel = 0;
  EXPECT_EQ(s->Render, 1);
  EXPECT_FLOAT_EQ(ShadowObject::light_x, -8.0f);
  EXPECT_FLOAT_EQ(ShadowObject::light_y, 12.0f);
  EXPECT_EQ(Closed(VolumeEdges(s->ShadowVolume)), false);
}

// A volume spread over several surfaces is drawn whole: the shadow of a
// large grid hanging over the floor (its last rows' volume lies in the
// volume mesh's second surface) darkens the floor at both ends.
TEST_F(ShadowRenderTest, LargeVolumeShadowsTheFloorWhole) {
  cube->HideEntity();
  ShadowObject* s = Shadow(Grid(80, 2.0f, 1.0f));
  RenderFrame();
  ASSERT_EQ(s->Render, 1);
  ASSERT_GE(s->ShadowMesh->CountSurfaces(), 2);
  // From (-4, 6, 0) a grid point (x, 1, z) lands on the floor at
  // (1.2 x + 0.8, 0, 1.2 z): the shadow spans x -1.6 to 3.2, z -2.4 to 2.4.
  struct Spot {
    float x, z;
    int grey;
  };
  const Spot spots[] = {{2.6f, -2.0f, 100}, {2.6f, 0.0f, 100}, {2.6f, 2.0f, 100},
                        {-1.0f, 2.2f, 100}, {3.6f, 2.0f, 200}, {2.6f, 2.8f, 200},
                        {2.6f, -2.8f, 200}};
  for (const Spot& p : spots) {
    SCOPED_TRACE(testing::Message() << "floor at " << p.x << ", " << p.z);
    EXPECT_PIXEL_NEAR(Floor(p.x, p.z), p.grey, p.grey, p.grey, 3);
  }
}

// A camera rendered into a texture gets its shadows drawn there too.
TEST_F(ShadowRenderTest, ShadowsInRenderToTexture) {
  Shadow(cube);
  RenderFrame();  // sets up the camera's matrices for projecting
  const auto shadowed = Project(2.0f, 0.0f, 0.0f);
  const auto lit = Project(4.5f, 0.0f, 0.0f);
  Texture* t = Texture::CreateTexture(gltest::kWidth, gltest::kHeight, 1, 1);
  textures.push_back(t);
  t->CameraToTex(cam);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  std::vector<unsigned char> px(gltest::kWidth * gltest::kHeight * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  auto at = [&](rendertest::RenderTest::ScreenPoint p) {
    const int row = gltest::kHeight - 1 - p.y;  // texture rows count from the bottom
    const unsigned char* q = &px[(static_cast<size_t>(row) * gltest::kWidth + p.x) * 4];
    return gltest::Rgba{q[0], q[1], q[2], q[3]};
  };
  EXPECT_PIXEL_NEAR(at(shadowed), 100, 100, 100, 3);
  EXPECT_PIXEL_NEAR(at(lit), 200, 200, 200, 3);
}

}  // namespace
