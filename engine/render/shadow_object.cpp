// Stencil shadow volumes: the caster's triangle records and their edge links,
// the volume built per light, and the depth-fail stencil passes with the
// shadow quad.
#include "engine/render/shadow_object.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "engine/core/camera.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/live_registry.h"
#include "engine/core/maths.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/draw_state.h"
#include "engine/render/screen_quad.h"
#include "engine/material/texture.h"

TrackedList<ShadowObject*> ShadowObject::shadow_list;
float ShadowObject::VolumeLength = 1000.0f;
unsigned char ShadowObject::top_caps = 1;
int ShadowObject::parallel = 0;
float ShadowObject::light_x = 0.0f;
float ShadowObject::light_y = 0.0f;
float ShadowObject::light_z = 0.0f;
int ShadowObject::midStencilVal = 0;
float ShadowObject::ShadowRed = 0.0f;
float ShadowObject::ShadowGreen = 0.0f;
float ShadowObject::ShadowBlue = 0.0f;
float ShadowObject::ShadowAlpha = 0.5f;
int ShadowObject::stencil_init_pending = 0;

namespace {


// Every shadow object alive, listed or not, by the meshes it names (its
// volume mesh and its caster), so that a freed mesh is forgotten by the
// shadows that name it (RemoveShadowfromMesh may have taken them out of the
// list) without a walk over every shadow. Under each mesh the shadows are
// keyed themselves, with how often they name it (a shadow may name one mesh
// twice): a mesh that casts thousands of shadows lets go of any one of them
// in constant time.
using ShadowCounts = std::unordered_map<ShadowObject*, int>;
std::unordered_map<Mesh*, ShadowCounts>& ShadowsByMesh() {
  static std::unordered_map<Mesh*, ShadowCounts> by_mesh;
  return by_mesh;
}

void IndexShadow(Mesh* mesh, ShadowObject* s) {
  if (mesh != nullptr) ++ShadowsByMesh()[mesh][s];
}

void UnindexShadow(Mesh* mesh, ShadowObject* s) {
  if (mesh == nullptr) return;
  auto m = ShadowsByMesh().find(mesh);
  if (m == ShadowsByMesh().end()) return;
  auto it = m->second.find(s);
  if (it == m->second.end()) return;
  if (--it->second <= 0) m->second.erase(it);
  if (m->second.empty()) ShadowsByMesh().erase(m);
}

// A directed edge between two exact positions. -0 and +0 compare equal, so
// both are keyed as +0; an edge with a NaN coordinate equals nothing and is
// never keyed.
struct EdgeKey {
  float c[6];
  bool operator==(const EdgeKey& o) const {
    for (int i = 0; i < 6; ++i)
      if (c[i] != o.c[i]) return false;
    return true;
  }
};

struct EdgeKeyHash {
  std::size_t operator()(const EdgeKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (float f : k.c) {
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      h ^= bits;
      h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Edge e of a record runs from corner e to corner (e + 1) mod 3.
bool MakeKey(const ShadowTriangle& t, int edge, bool reversed, EdgeKey* key) {
  const int a = reversed ? (edge + 1) % 3 : edge;
  const int b = reversed ? edge : (edge + 1) % 3;
  for (int k = 0; k < 3; ++k) {
    const float pa = t.local_pos[a][k], pb = t.local_pos[b][k];
    if (std::isnan(pa) || std::isnan(pb)) return false;
    key->c[k] = pa + 0.0f;  // -0 becomes +0
    key->c[3 + k] = pb + 0.0f;
  }
  return true;
}

// True when i's edge ei joins the same positions as j's edge ej in the
// opposite direction (i's P to Q against j's Q to P).
bool Opposite(const ShadowTriangle& i, int ei, const ShadowTriangle& j, int ej) {
  const float* p = i.local_pos[ei];
  const float* q = i.local_pos[(ei + 1) % 3];
  const float* jq = j.local_pos[ej];
  const float* jp = j.local_pos[(ej + 1) % 3];
  return p[0] == jp[0] && p[1] == jp[1] && p[2] == jp[2] && q[0] == jq[0] && q[1] == jq[1] &&
         q[2] == jq[2];
}

// World position of a public-form point through a stored world matrix.
void ToWorld(const Matrix& m, const float in[3], float out[3]) {
  const auto& g = m.grid;
  const float x = in[0], y = in[1], z = in[2];
  const float w = g[0][3] + g[1][3] + g[2][3] + g[3][3];
  const float s = w != 0.0f ? 1.0f / w : 1.0f;
  out[0] = s * (x * g[0][0] + y * g[1][0] - z * g[2][0] + g[3][0]);
  out[1] = s * (x * g[0][1] + y * g[1][1] - z * g[2][1] + g[3][1]);
  out[2] = -s * (x * g[0][2] + y * g[1][2] - z * g[2][2] + g[3][2]);
}

int AddVertex(Surface* s, const float p[3]) { return s->AddVertex(p[0], p[1], p[2], 0.0f, 0.0f); }

// The caster's bounding radius, which sizes the volume's extrusion: its own,
// or, when its bounds walk none of its surfaces (a vertex-animated model's
// surface count reads -1, its box stays empty and its radius comes out near
// 2e9, which would shrink the volume to nothing), the radius of the box
// around the shadow's corners, worked out as the mesh works out its own.
float CasterRadius(Mesh& caster, const std::vector<ShadowTriangle*>& tris) {
  caster.GetBounds();
  if (caster.min_x <= caster.max_x) return std::fabs(caster.cull_radius);
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (const ShadowTriangle* t : tris)
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], t->local_pos[k][c]);
        hi[c] = std::max(hi[c], t->local_pos[k][c]);
      }
  const float d = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  if (!(d >= 0.0f) || !std::isfinite(d)) return std::fabs(caster.cull_radius);
  const float half = d / 2.0f;
  return std::sqrt(3.0f * (half * half));
}

}  // namespace

// ---- Creation and records --------------------------------------------------------

ShadowObject* ShadowObject::CreateShadow(Mesh* caster, int static_flag) {
  if (caster == nullptr) return nullptr;
  ShadowObject* s = new ShadowObject();
  // A mesh in the entity list but out of the scene tree: the render walk
  // never draws the volume. It never enters the root's child list, whose
  // readers would otherwise see it change twice for every shadow.
  Mesh* m = Mesh::NewMesh();
  m->class_name = "Mesh";
  m->AddToEntityList();
  m->UpdateMat(true);
  m->EntityBlend(0);
  m->EntityAlpha(0.2f);
  m->EntityColor(255.0f, 0.0f, 0.0f, 0);
  m->EntityFX(17);
  s->ShadowMesh = m;
  s->ShadowVolume = m->CreateSurface(nullptr);
  s->VCreated = 0;
  s->Parent = caster;
  s->Static = static_flag != 0 ? 1 : 0;
  IndexShadow(s->ShadowMesh, s);
  IndexShadow(s->Parent, s);
  shadow_list.push_back(s);
  s->Init();
  return s;
}

ShadowObject::~ShadowObject() {
  FreeRecords();
  UnindexShadow(ShadowMesh, this);
  UnindexShadow(Parent, this);
}

void ShadowObject::FreeRecords() {
  for (ShadowTriangle* t : shadow_tris) delete t;
  shadow_tris.clear();
  cnt_tris = -1;
}

void ShadowObject::Init() {
  FreeRecords();
  if (Parent != nullptr) {
    // Every surface the caster holds and draws, also when its surface count
    // reads -1 (as a vertex-animated model's does).
    for (Surface* surf : Parent->surf_list) {
      if (surf == nullptr) continue;
      const int tris = std::min<long>(surf->no_tris, static_cast<long>(surf->tris.size() / 3));
      for (int t = 0; t < tris; ++t) {
        ShadowTriangle* rec = new ShadowTriangle();
        rec->tri = t;
        for (int k = 0; k < 3; ++k) {
          const int v = surf->TriangleVertex(t, k);
          rec->local_pos[k][0] = surf->VertexX(v);
          rec->local_pos[k][1] = surf->VertexY(v);
          rec->local_pos[k][2] = surf->VertexZ(v);
        }
        shadow_tris.push_back(rec);
      }
    }
  }
  cnt_tris = static_cast<int>(shadow_tris.size()) - 1;
  LinkEdges(shadow_tris);
  InitShadow();
}

void ShadowObject::LinkEdges(std::vector<ShadowTriangle*>& tris) {
  const int n = static_cast<int>(tris.size());
  for (ShadowTriangle* t : tris)
    for (int e = 0; e < 3; ++e) t->nb[e] = -1;

  // Each directed edge lists the (record, edge) slots that run along it, in
  // record order; `head` skips the records already paired with all others.
  struct Slots {
    std::vector<std::uint32_t> items;  // record * 3 + edge
    std::size_t head = 0;
  };
  std::unordered_map<EdgeKey, Slots, EdgeKeyHash> by_edge;
  by_edge.reserve(static_cast<std::size_t>(n) * 3);
  for (int r = 0; r < n; ++r)
    for (int e = 0; e < 3; ++e) {
      EdgeKey key;
      if (MakeKey(*tris[r], e, false, &key))
        by_edge[key].items.push_back(static_cast<std::uint32_t>(r * 3 + e));
    }

  // Record i meets every later record j in turn. Only a j with a free slot
  // along one of i's free edges, reversed, can take a link from the pair, so
  // those are the pairs visited, in the order of j.
  std::vector<int> partners;
  for (int i = 0; i < n; ++i) {
    ShadowTriangle& ti = *tris[i];
    partners.clear();
    for (int ei = 0; ei < 3; ++ei) {
      if (ti.nb[ei] != -1) continue;
      EdgeKey key;
      if (!MakeKey(ti, ei, true, &key)) continue;
      auto it = by_edge.find(key);
      if (it == by_edge.end()) continue;
      Slots& slots = it->second;
      while (slots.head < slots.items.size() &&
             static_cast<int>(slots.items[slots.head] / 3) <= i)
        ++slots.head;
      for (std::size_t k = slots.head; k < slots.items.size(); ++k) {
        const int j = static_cast<int>(slots.items[k] / 3);
        const int ej = static_cast<int>(slots.items[k] % 3);
        if (tris[j]->nb[ej] == -1) partners.push_back(j);
      }
    }
    if (partners.empty()) continue;
    std::sort(partners.begin(), partners.end());
    partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
    for (int j : partners) {
      ShadowTriangle& tj = *tris[j];
      for (int ej = 0; ej < 3; ++ej) {
        if (tj.nb[ej] != -1) continue;
        for (int ei = 0; ei < 3; ++ei) {
          if (ti.nb[ei] == -1 && Opposite(ti, ei, tj, ej)) {
            ti.nb[ei] = j;
            tj.nb[ej] = i;
            break;
          }
        }
      }
    }
  }
}

void ShadowObject::InitShadow() {
  if (Global::Shadows_enabled == 0) {
    Global::Shadows_enabled = 1;
    if (ContextCurrent()) {
      ShadowInit();
    } else {
      stencil_init_pending = 1;
    }
  }
  const int n = static_cast<int>(shadow_tris.size());
  for (ShadowTriangle* t : shadow_tris)
    for (int e = 0; e < 3; ++e)
      t->nb_link[e] = (t->nb[e] >= 0 && t->nb[e] < n) ? shadow_tris[t->nb[e]] : nullptr;
}

void ShadowObject::UpdateAnim() {
  if (Parent == nullptr) return;
  // The surfaces in the order Init made their records, each paired with its
  // animated copy as the mesh's draw pairs them; the corners take the
  // positions the draw shows: the copy's while the mesh draws its pose, the
  // surface's own before the animation has posed it.
  auto rec = shadow_tris.begin();
  auto anim_it = Parent->anim_surf_list.begin();
  for (Surface* surf : Parent->surf_list) {
    Surface* anim = anim_it != Parent->anim_surf_list.end() ? *anim_it : nullptr;
    if (anim_it != Parent->anim_surf_list.end()) ++anim_it;
    if (surf == nullptr) continue;
    const Surface* from = Parent->PosedCopy(surf, anim);
    if (from == nullptr) from = surf;
    const int tris = std::min<long>(surf->no_tris, static_cast<long>(surf->tris.size() / 3));
    for (int t = 0; t < tris && rec != shadow_tris.end(); ++t, ++rec) {
      ShadowTriangle& r = **rec;
      for (int k = 0; k < 3; ++k) {
        const int v = surf->TriangleVertex(r.tri, k);
        r.local_pos[k][0] = from->VertexX(v);
        r.local_pos[k][1] = from->VertexY(v);
        r.local_pos[k][2] = from->VertexZ(v);
      }
    }
  }
}

// ---- The volume --------------------------------------------------------------------

void ShadowObject::UpdateCaster() {
  if (Static != 0 && VCreated != 0) return;
  if (Parent == nullptr || ShadowVolume == nullptr || ShadowMesh == nullptr) return;
  VCreated = 1;
  // The volume fills the volume mesh's surfaces in list order from
  // ShadowVolume on: a quad or cap whose vertices 16-bit corners could no
  // longer address goes on in the next surface, made when first needed and
  // kept for later rebuilds. The arrays keep their capacity, so rebuilding
  // allocates nothing once warm.
  const TrackedList<Surface*>& volume_surfs = ShadowMesh->surf_list;
  auto slot = std::find(volume_surfs.begin(), volume_surfs.end(), ShadowVolume);
  ShadowVolume->ClearSurface(1, 1);
  for (auto it = slot; it != volume_surfs.end(); ++it)
    if (*it != ShadowVolume) (*it)->ClearSurface(1, 1);
  if (Parent->anim != 0) UpdateAnim();
  if (shadow_tris.empty()) return;

  const float L[3] = {light_x, light_y, light_z};
  const Matrix& m = Parent->mat;
  for (ShadowTriangle* t : shadow_tris) {
    for (int k = 0; k < 3; ++k) ToWorld(m, t->local_pos[k], t->world_pos[k]);
    const float* w0 = t->world_pos[0];
    const float* w1 = t->world_pos[1];
    const float* w2 = t->world_pos[2];
    const float a[3] = {w2[0] - w1[0], w2[1] - w1[1], w2[2] - w1[2]};
    const float b[3] = {w1[0] - w0[0], w1[1] - w0[1], w1[2] - w0[2]};
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    const float d = n[0] * (w0[0] - L[0]) + n[1] * (w0[1] - L[1]) + n[2] * (w0[2] - L[2]);
    t->side = d > 0.0f ? 1 : 0;
  }

  Surface* s = ShadowVolume;
  auto room_for = [&](int verts) {
    if (s->no_verts + verts <= Surface::kMaxVerts) return;
    if (slot != volume_surfs.end()) ++slot;
    if (slot == volume_surfs.end()) {
      s = ShadowMesh->CreateSurface(nullptr);
      slot = std::prev(volume_surfs.end());
    } else {
      s = *slot;
    }
  };
  const float len = VolumeLength;
  for (ShadowTriangle* t : shadow_tris) {
    if (t->side != 0) continue;
    float e[3][3];
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) e[k][c] = t->world_pos[k][c] + len * (t->world_pos[k][c] - L[c]);
    const float(&w)[3][3] = t->world_pos;
    auto open = [t](int edge) { return t->nb_link[edge] == nullptr || t->nb_link[edge]->side == 1; };
    if (open(0)) {
      room_for(4);
      const int a = AddVertex(s, w[0]), b = AddVertex(s, w[1]);
      const int c = AddVertex(s, e[0]), d = AddVertex(s, e[1]);
      s->AddTriangle(a, c, d);
      s->AddTriangle(a, d, b);
    }
    if (open(1)) {
      room_for(4);
      const int a = AddVertex(s, w[1]), b = AddVertex(s, w[2]);
      const int c = AddVertex(s, e[1]), d = AddVertex(s, e[2]);
      s->AddTriangle(a, c, d);
      s->AddTriangle(a, d, b);
    }
    if (open(2)) {
      room_for(4);
      const int a = AddVertex(s, w[0]), b = AddVertex(s, w[2]);
      const int c = AddVertex(s, e[0]), d = AddVertex(s, e[2]);
      s->AddTriangle(a, d, c);
      s->AddTriangle(a, b, d);
    }
    if (top_caps != 0) {
      room_for(3);
      const int a = AddVertex(s, w[0]), b = AddVertex(s, w[1]), c = AddVertex(s, w[2]);
      s->AddTriangle(a, b, c);
    }
    if (parallel == 0) {
      room_for(3);
      const int a = AddVertex(s, e[0]), b = AddVertex(s, e[1]), c = AddVertex(s, e[2]);
      s->AddTriangle(a, c, b);
    }
  }
}

// ---- The pass ----------------------------------------------------------------------

void ShadowObject::Update(Camera* camera) {
  if (camera == nullptr) return;
  if (stencil_init_pending != 0) {
    stencil_init_pending = 0;
    ShadowInit();
  }
  // The camera is set up again without clearing for every light; its own
  // clear flags come back afterwards.
  const unsigned char own_color = camera->cls_color;
  const unsigned char own_zbuffer = camera->cls_zbuffer;
  for (Light* light : Light::light_list) {
    if (light == nullptr || light->hide == 1 || light->cast_shadow == 0) continue;
    const float f = static_cast<float>(parallel + 1);
    light_x = light->EntityX(1) * f;
    light_y = light->EntityY(1) * f;
    light_z = light->EntityZ(1) * f;

    camera->cls_color = 0;
    camera->cls_zbuffer = 0;
    camera->Update();

    const float range = light->Range != 0.0f ? 1.0f / light->Range : INFINITY;
    for (ShadowObject* sh : shadow_list) {
      Mesh* caster = sh->Parent;
      if (caster == nullptr || sh->ShadowMesh == nullptr || caster->hide != 0) {
        sh->Render = 0;
        continue;
      }
      const float to_light = caster->EntityDistance(light);
      if (!(to_light < range)) {
        sh->Render = 0;
        continue;
      }
      sh->ShadowMesh->reset_bounds = 1;
      sh->ShadowMesh->GetBounds();
      VolumeLength = (camera->range_far - caster->EntityDistance(camera)) /
                     (to_light + CasterRadius(*caster, sh->shadow_tris));
      sh->UpdateCaster();
      sh->Render = 1;
    }
    camera->cls_color = 0;
    camera->cls_zbuffer = 0;
    ShadowRenderWorldZFail();
  }
  camera->cls_color = own_color;
  camera->cls_zbuffer = own_zbuffer;
}

namespace {

void DrawVolumes() {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0.0f, 4.0f);
  for (ShadowObject* sh : ShadowObject::shadow_list)
    if (sh->Render == 1 && sh->ShadowMesh != nullptr) sh->ShadowMesh->UpdateShadow();
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace

void ShadowObject::ShadowRenderWorldZFail() {
  glEnable(GL_STENCIL_TEST);
  glClearStencil(midStencilVal);
  glClear(GL_STENCIL_BUFFER_BIT);
  glDepthMask(GL_FALSE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_CULL_FACE);
  glStencilFunc(GL_ALWAYS, midStencilVal, ~0u);

  glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP);
  glCullFace(GL_BACK);
  DrawVolumes();

  glStencilOp(GL_KEEP, GL_DECR_WRAP, GL_KEEP);
  glCullFace(GL_FRONT);
  DrawVolumes();

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glEnable(GL_DEPTH_TEST);
  glCullFace(GL_BACK);
  glStencilFunc(GL_NOTEQUAL, midStencilVal, 0xFFFFFF);

  screen_quad::Begin();
  const GLfloat ambient[4] = {ShadowRed, ShadowGreen, ShadowBlue, 1.0f};
  const GLfloat diffuse[4] = {0.0f, 0.0f, 0.0f, ShadowAlpha};
  const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
  draw_state::MaterialChanged();
  screen_quad::AlphaBlend();
  glDisable(GL_DEPTH_TEST);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  screen_quad::FullBright();
  screen_quad::PointArrays(false);
  screen_quad::Draw();

  glEnable(GL_DEPTH_TEST);
  screen_quad::End();
  glCullFace(GL_BACK);
  glDisable(GL_STENCIL_TEST);
}

void ShadowObject::RenderVolume() { DrawVolumes(); }

void ShadowObject::ShadowInit() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  midStencilVal = (bits - 1) ^ 2;
  glClearStencil(midStencilVal);
}

void ShadowObject::ShadowColor(int red, int green, int blue, int alpha) {
  ShadowRed = static_cast<float>(red) * kColorScale;
  ShadowGreen = static_cast<float>(green) * kColorScale;
  ShadowBlue = static_cast<float>(blue) * kColorScale;
  ShadowAlpha = static_cast<float>(alpha) * kColorScale;
}

// ---- Release -----------------------------------------------------------------------

void ShadowObject::FreeShadow() {
  shadow_list.remove(this);
  if (ShadowMesh != nullptr) {
    Mesh* m = ShadowMesh;
    UnindexShadow(m, this);
    ShadowMesh = nullptr;
    ShadowVolume = nullptr;
    m->FreeEntity();
  }
  FreeRecords();
  if (shadow_list.empty()) Global::Shadows_enabled = 0;
  delete this;
}

void ShadowObject::RemoveShadowfromMesh(Mesh* mesh) {
  shadow_list.remove_if([mesh](ShadowObject* s) { return s->Parent == mesh; });
}

void ShadowObject::ForgetMesh(Mesh* mesh) {
  if (mesh == nullptr) return;
  bool left_list = false;
  // The shadows that name the mesh, each once (one may name it twice).
  std::vector<ShadowObject*> naming;
  auto m = ShadowsByMesh().find(mesh);
  if (m == ShadowsByMesh().end()) return;
  naming.reserve(m->second.size());
  for (const auto& [s, count] : m->second) naming.push_back(s);
  ShadowsByMesh().erase(m);
  for (ShadowObject* s : naming) {
    if (s->ShadowMesh == mesh) {
      s->ShadowMesh = nullptr;
      s->ShadowVolume = nullptr;
      s->Render = 0;
    }
    if (s->Parent == mesh) {
      s->Parent = nullptr;
      s->Render = 0;
      if (shadow_list.count(s) != 0) {
        shadow_list.remove(s);
        left_list = true;
      }
    }
  }
  if (left_list && shadow_list.empty()) Global::Shadows_enabled = 0;
}
