// The camera pass: the per-pass GL set-up of a camera (viewport, clearing,
// fog, projection, view matrix, frustum), the render walk that fills the
// render list, the draw of the listed meshes and of the shared sprite mesh,
// the sprite helpers the walk uses, culling against the frustum, and the
// jittered projection of the accumulation passes.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <typeinfo>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/fetch_ahead.h"
#include "engine/core/kind_of.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/render/draw_state.h"
#include "engine/render/render_list.h"
#include "engine/special/fluid.h"
#include "engine/special/particle_batch.h"
#include "engine/special/terrain.h"

namespace {

// ---- Sprite batches of render mode 2 ------------------------------------------
//
// Every pass gathers the quads of its render-mode-2 sprites, transformed to
// world space, into one surface per (first texture, blend, order). The
// sprites themselves are drawn through the render list like those of mode 1;
// the batch surfaces are what a batched draw would use and are released at
// the end of the pass.
struct SpriteBatch {
  Texture* tex;
  int blend;
  int order;
  Surface* surf;
};

std::vector<SpriteBatch>& PassBatches() {
  static std::vector<SpriteBatch> batches;
  return batches;
}

void AddToSpriteBatch(Camera* camera, Sprite* sprite) {
  Texture* tex = sprite->brush.tex[0];
  const int blend = sprite->brush.blend;
  const int order = sprite->order;
  std::vector<SpriteBatch>& batches = PassBatches();
  Surface* surf = nullptr;
  for (const SpriteBatch& b : batches) {
    if (b.tex == tex && b.blend == blend && b.order == order) {
      surf = b.surf;
      break;
    }
  }
  if (surf == nullptr) {
    surf = new Surface();
    surf->vbo_enabled = 0;
    surf->ShaderMat = Global::ambient_shader;
    batches.push_back(SpriteBatch{tex, blend, order, surf});
  }
  camera->AddTransformedSpriteToSurface(sprite, surf);
}

void FreeSpriteBatches() {
  std::vector<SpriteBatch>& batches = PassBatches();
  for (SpriteBatch& b : batches) delete b.surf;
  batches.clear();
}

// ---- Entity kinds that join later ---------------------------------------------

// Render-mode-3 sprites hand their position and colour to the particle batch
// of their first texture, blend and order, which draws them as points. A
// batch made now is listed at once: the walk has passed the root's children
// already, and its points are drawn in this pass.
void AddToParticleBatch(Camera* camera, Sprite* sprite) {
  bool made = false;
  ParticleBatch* batch = ParticleBatch::BatchOf(sprite, &made);
  batch->AddPoint(sprite);
  if (!made) return;
  batch->alpha_order = batch->Alpha() != 0 ? camera->EntityDistanceSquared(batch) : 0.0f;
  render_list::Add(batch);
}

// Terrains draw themselves for the camera during the walk: a terrain-family
// entity that is neither hidden nor fully transparent takes the camera as its
// eye point and runs its per-camera pass. The walk does not list terrains.
void RenderTerrain(Entity* entity, Camera* camera) {
  Terrain* terrain = KindOf<Terrain>(entity);
  if (terrain == nullptr || camera == nullptr) return;
  if (terrain->Hidden() == 1 || terrain->brush.alpha == 0.0f) return;
  terrain->eyepoint = camera;
  terrain->UpdateTerrain();
}

// A terrain's draw runs its shader's functions, which are the application's
// and may free any entity or camera. The walk therefore only notes the
// terrains it meets and draws them, in that order, once it has walked the
// whole tree (still gathering meshes, which an octree adds): nothing it
// still has to visit can then be freed under it. Entities and cameras freed
// before their turn are struck from the notes by the release news.
std::vector<Entity*> walk_terrains;
// The camera of each walk drawing its terrains (walks nest).
std::vector<Camera*> walk_cameras;

void DrawWalkTerrains(Camera* camera, std::size_t base) {
  walk_cameras.push_back(camera);
  const std::size_t level = walk_cameras.size() - 1;
  // By index: a terrain's function may run a walk of its own, which notes
  // and draws its terrains past these and takes them off again.
  for (std::size_t i = base; i < walk_terrains.size(); ++i) {
    Entity* e = walk_terrains[i];
    if (e != nullptr && walk_cameras[level] != nullptr) RenderTerrain(e, walk_cameras[level]);
  }
  walk_terrains.resize(base);
  walk_cameras.pop_back();
}

// The quad of a sprite: vertex positions (x, y) and texture coordinates
// (u, v), used for a sprite that has no quad surface of its own.
constexpr float kQuadUV[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

// The draw of a mesh reads its record, then the first nodes of its surface
// lists, then the surfaces, each read waiting for the one before. Over a
// crowd of meshes these are asked for a few meshes ahead, one stage per
// mesh: the records three meshes ahead, the list nodes two ahead (whose
// records are in by then), the surfaces one ahead. A draw that frees a mesh
// nulls its entry first, so every record read here is alive.
class DrawAhead {
 public:
  explicit DrawAhead(const std::list<Mesh*>& list) : end_(list.end()) {
    auto it = list.begin();
    for (auto& a : at_) {
      a = it;
      if (it != end_) ++it;
    }
  }

  // Called before each mesh's draw: moves the stages one mesh on.
  void Step() {
    for (int k = 0; k < 2; ++k) at_[k] = at_[k + 1];
    if (at_[2] != end_) ++at_[2];
    if (const Mesh* m = Live(at_[2])) {
      fetch_ahead::Line(m);
      fetch_ahead::Range(&m->mat, &m->mat + 1);
      fetch_ahead::Range(&m->brush, &m->order + 1);
      fetch_ahead::Line(&m->anim);
      fetch_ahead::Range(&m->surf_list, &m->anim_surf_list + 1);
    }
    if (const Mesh* m = Live(at_[1])) {
      if (!m->surf_list.empty()) fetch_ahead::Line(&*m->surf_list.begin());
      if (!m->anim_surf_list.empty()) fetch_ahead::Line(&*m->anim_surf_list.begin());
    }
    if (const Mesh* m = Live(at_[0])) {
      if (!m->surf_list.empty())
        if (const Surface* s = *m->surf_list.begin()) fetch_ahead::Range(s, s + 1);
      if (!m->anim_surf_list.empty())
        if (const Surface* a = *m->anim_surf_list.begin()) fetch_ahead::Range(a, &a->vert_norm);
    }
  }

 private:
  const Mesh* Live(std::list<Mesh*>::const_iterator it) const { return it != end_ ? *it : nullptr; }

  std::list<Mesh*>::const_iterator end_;
  // After Step, at_[k] is the entry k + 1 places after the mesh drawn.
  std::list<Mesh*>::const_iterator at_[3];
};

// One entity's visit in a render walk, by address: where the entity
// starts, where its children were listed (null when none were) and, for a
// mesh, where its surface lists and its bounds lie (null otherwise).
struct WalkVisit {
  const char* record;
  const void* children;
  const void* surfaces;
  const void* bounds;
};

WalkVisit VisitOf(const Entity* e, const std::vector<Entity*>* children) {
  WalkVisit v{reinterpret_cast<const char*>(e), nullptr, nullptr, nullptr};
  if (children != nullptr && !children->empty()) v.children = children->data();
  if (const Mesh* m = KindOf<const Mesh>(e)) {
    v.surfaces = &m->no_surfs;
    v.bounds = &m->reset_bounds;
  }
  return v;
}

// Asks for what the walk reads when it visits an entity as `visit` saw it:
// the entity, its listed children and, for a mesh, what the walk reads to
// list it (its brush, surface lists and bounds). `at` comes from a live
// entity: the visit's own may be gone, and is only asked for.
void FetchVisit(const WalkVisit& visit, const fetch_ahead::EntityReads& at) {
  fetch_ahead::EntityWalked(visit.record, at);
  if (visit.children != nullptr) fetch_ahead::Line(visit.children);
  if (visit.surfaces != nullptr) {
    fetch_ahead::Range(visit.record + at.look, visit.record + at.look_end);
    // The surface count and list; the bounds flag and the six bounds.
    fetch_ahead::Range(visit.surfaces, static_cast<const char*>(visit.surfaces) + sizeof(int) +
                                           sizeof(TrackedList<Surface*>));
    fetch_ahead::Range(visit.bounds, static_cast<const char*>(visit.bounds) + sizeof(int) + 6 * sizeof(float));
  }
}

}  // namespace

// ---- The pass -------------------------------------------------------------------

void Camera::Update() {
  glViewport(vx, vy, vwidth, vheight);
  glScissor(vx, vy, vwidth, vheight);
  glClearColor(cls_r, cls_g, cls_b, 1.0f);
  if (cls_color != 0 && cls_zbuffer != 0) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cls_color != 0) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else if (cls_zbuffer != 0) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  if (fog_mode > 0) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    Global::fog_enabled = 1;
    glFogf(GL_FOG_START, fog_range_near);
    glFogf(GL_FOG_END, fog_range_far);
    const GLfloat color[4] = {fog_r, fog_g, fog_b, 1.0f};
    glFogfv(GL_FOG_COLOR, color);
  } else {
    glDisable(GL_FOG);
    Global::fog_enabled = 0;
  }

  const float a = static_cast<float>(vwidth) / static_cast<float>(vheight);
  const float top = range_near / (zoom * a);
  const float right = a * top;
  float jx = 0.0f, jy = 0.0f;
  if (Global::aa_enabled != 0 && Global::aa_pass >= 0 && Global::aa_pass < 16) {
    jx = Global::aa_jitter[Global::aa_pass][0];
    jy = Global::aa_jitter[Global::aa_pass][1];
  }
  accFrustum(-right, right, -top, top, range_near, range_far, jx, jy, 0.0f, 0.0f, 1.0f);

  // View matrix: the inverse of the world matrix for unit-length axes.
  const auto& w = mat.grid;
  const float tx = w[3][0], ty = w[3][1], tz = w[3][2];
  float v[16] = {w[0][0], w[1][0], w[2][0], 0.0f,
                 w[0][1], w[1][1], w[2][1], 0.0f,
                 w[0][2], w[1][2], w[2][2], 0.0f,
                 -(w[0][0] * tx + w[0][1] * ty + w[0][2] * tz),
                 -(w[1][0] * tx + w[1][1] * ty + w[1][2] * tz),
                 -(w[2][0] * tx + w[2][1] * ty + w[2][2] * tz),
                 1.0f};
  glLoadMatrixf(v);
  for (int i = 0; i < 16; ++i) mod_mat[i] = v[i];

  glGetIntegerv(GL_VIEWPORT, Viewport);
  ExtractFrustum();
}

void Camera::Render() {
  Update();
  // Lit drawing is the engine's state for a pass, set here like the states
  // the draws set themselves: an application that turned lighting off
  // between frames (outside the 2D overlay, which puts it back) would
  // otherwise leave every mesh of the next frame unlit.
  glEnable(GL_LIGHTING);
  for (Light* light : Light::light_list) light->Update();
  // The light update has just switched every GL light on or off by its
  // light's hide flag: exactly the state the full-bright cache calls 0.
  // A full-bright surface of the last pass may have left it at 1.
  draw_state::LightsUpdated();
  // Whatever ran between passes may have set another material.
  draw_state::MaterialChanged();

  ParticleBatch::BeginPass();
  render_list::BuildRenderList(this);
  // A draw may free meshes (a shader or field callback): their entries turn
  // null and are skipped, and are taken out afterwards.
  render_list_drawing = true;
  draw_state::BeginMeshRun();
  DrawAhead ahead(render_list);
  for (Mesh* mesh : render_list) {
    ahead.Step();
    if (mesh == nullptr) continue;
    // A kind with a draw of its own may leave any state behind. Asked
    // before the draw: the draw may free the mesh.
    const bool own_draw = typeid(*mesh) != typeid(Mesh);
    mesh->Render();
    if (own_draw) draw_state::ForgetMeshRun();
  }
  draw_state::EndMeshRun();
  render_list_drawing = false;
  render_list.remove(nullptr);

  if (Global::sprite_mesh == nullptr) {
    Mesh* m = Mesh::NewMesh();
    m->class_name = "Mesh";
    m->reset_bounds = 1;
    m->CreateSurface(nullptr);
    Global::sprite_mesh = m;
  }
  Global::sprite_mesh->Render();

  FreeSpriteBatches();
  ParticleBatch::EndPass();
}

// ---- The render walk ------------------------------------------------------------

void Camera::UpdateEntityRender(Entity* entity, Camera* camera) {
  if (entity == nullptr) return;
  WorldScale scale;
  if (dynamic_cast<Mesh*>(entity) != nullptr)
    scale = {entity->EntityScaleX(1), entity->EntityScaleY(1), entity->EntityScaleZ(1)};
  RenderStep(entity, camera, entity->Hidden() == 1, scale);
}

void Camera::RenderWalk(Camera* camera) {
  Entity* root = Global::root_ent;
  if (root == nullptr) return;
  for (Entity* e = root; e != nullptr; e = e->parent)
    if (e->hide == 1) return;
  // Each entry: an entity, the entity whose child list the walk found it in,
  // and what the walk knows from above: whether an ancestor is hidden and
  // the product of the ancestors' scales. An entity found in the list of its
  // own parent (or, without a parent, in the root entity's) takes them from
  // there; one the flat layer lent into another list is measured up its own
  // chain of parents. So hiding and world scale cost nothing per level, and a
  // deep chain is walked in linear time.
  struct Entry {
    Entity* entity;
    Entity* found_under;
    bool hidden_above;
    WorldScale above;
  };
  // Kept across passes: no allocation once it has grown.
  static std::vector<Entry> stack;
  const std::size_t base = stack.size();
  const std::size_t terrain_base = walk_terrains.size();
  // The order in which the last walk visited the entities. Pass after pass
  // the walk visits the same entities in the same order unless the scene
  // changed, so the entity that stood kAhead visits further on is most
  // likely the one this walk comes to kAhead steps from now: its reads
  // are asked for ahead. A changed scene only makes the guesses wrong:
  // what the last walk saw is only asked for, never read (it may be gone).
  // A walk inside a walk finds the orders taken and guesses nothing.
  constexpr std::size_t kAhead = 10;
  static std::vector<WalkVisit> last_kept, order_kept;
  std::vector<WalkVisit> last, order;
  last.swap(last_kept);
  order.swap(order_kept);
  order.clear();
  auto push_children = [](Entity* e, bool hidden_above, const WorldScale& above) {
    const std::vector<Entity*>& children = e->child_list.Elements();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back({*it, e, hidden_above, above});
    return &children;
  };
  push_children(root, false, WorldScale{});
  while (stack.size() > base) {
    const Entry top = stack.back();
    stack.pop_back();
    Entity* e = top.entity;
    const std::size_t step = order.size();
    if (step + kAhead < last.size()) FetchVisit(last[step + kAhead], fetch_ahead::EntityReads::Of(e));
    const bool own_list = e->parent == top.found_under ||
                          (e->parent == nullptr && top.found_under == root);
    bool hidden;
    WorldScale scale;
    if (own_list) {
      hidden = top.hidden_above || e->hide == 1;
      scale = {top.above.x * e->sx, top.above.y * e->sy, top.above.z * e->sz};
    } else {
      hidden = e->Hidden() == 1;
      scale = {e->EntityScaleX(1), e->EntityScaleY(1), e->EntityScaleZ(1)};
    }
    RenderStep(e, camera, hidden, scale);
    const std::vector<Entity*>* children = nullptr;
    if (e->hide != 1) children = push_children(e, hidden, scale);
    order.push_back(VisitOf(e, children));
  }
  // This walk's order is the next one's guide; the old guide's storage is
  // the next one's to fill.
  last_kept.swap(order);
  order_kept.swap(last);
  DrawWalkTerrains(camera, terrain_base);
}

void Camera::RenderStep(Entity* entity, Camera* camera, bool hidden, const WorldScale& scale) {
  // Where the next collision sweep starts is the collision update's own
  // (MarkSweepStart): drawing leaves it alone, so that what collides does not
  // depend on whether the world was drawn.
  if (Mesh* mesh = KindOf<Mesh>(entity)) {
    if (hidden || mesh->brush.alpha == 0.0f || mesh->no_surfs == 0) return;
    if (camera == nullptr) return;
    // Particle batches and fluids are never culled whole: their points and
    // surfaces are made for this pass (wherever the particles and blobs are
    // now), so bounds from an earlier pass say nothing.
    const bool made_per_pass =
        KindOf<ParticleBatch>(mesh) != nullptr || KindOf<Fluid>(mesh) != nullptr;
    if (!made_per_pass) {
      mesh->GetBounds();
      // Culled only when the bounding sphere lies wholly outside the frustum:
      // any positive distance from the near plane, however small, is drawn.
      if (!(camera->FrustumDistance(mesh, scale) > 0.0f)) return;
    }

    if (Sprite* sprite = KindOf<Sprite>(mesh)) {
      switch (sprite->render_mode) {
        case 1:
          camera->UpdateSprite(sprite);
          break;
        case 2:
          camera->UpdateSprite(sprite);
          AddToSpriteBatch(camera, sprite);
          break;
        case 3:
          AddToParticleBatch(camera, sprite);
          return;
        default:
          break;
      }
    }

    if (mesh->Alpha() != 0) {
      mesh->alpha_order = camera->EntityDistanceSquared(mesh);
    } else {
      mesh->alpha_order = 0.0f;
    }
    render_list::Add(mesh);
    return;
  }

  if (KindOf<Terrain>(entity) != nullptr) walk_terrains.push_back(entity);
}

void render_list::ForgetWalkEntity(Entity* entity) {
  for (Entity*& e : walk_terrains)
    if (e == entity) e = nullptr;
}

void render_list::ForgetWalkCamera(Camera* camera) {
  for (Camera*& c : walk_cameras)
    if (c == camera) c = nullptr;
}

void Camera::RenderListAdd(Mesh* mesh) {
  if (mesh == nullptr) return;
  // During the walk (a terrain kind adding meshes) the mesh joins the ones
  // being gathered; otherwise it takes its place in the list at once.
  render_list::Add(mesh);
}

// ---- Sprites --------------------------------------------------------------------

void Camera::UpdateSprite(Sprite* sprite) {
  if (sprite == nullptr) return;
  float (&m)[4][4] = sprite->mat.grid;
  const float pos[3] = {m[3][0], m[3][1], m[3][2]};

  auto yaw_step = [&m](float yaw) {
    const float c = static_cast<float>(cosdeg(yaw)), s = static_cast<float>(sindeg(yaw));
    for (int k = 0; k < 4; ++k) {
      const float r0 = m[0][k], r2 = m[2][k];
      m[0][k] = c * r0 - s * r2;
      m[2][k] = s * r0 + c * r2;
    }
  };

  const int mode = sprite->view_mode;
  if (mode == 1) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) m[r][k] = mat.grid[r][k];
    m[3][3] = mat.grid[3][3];
  } else if (mode == 3 || mode == 4) {
    const float yaw = EntityYaw(1);
    const float pitch = mode == 3 ? EntityPitch(1) : 0.0f;
    sprite->mat.LoadIdentity();
    yaw_step(yaw);
    if (mode == 3) {
      const float c = static_cast<float>(cosdeg(pitch)), s = static_cast<float>(sindeg(pitch));
      for (int k = 0; k < 4; ++k) {
        const float r1 = m[1][k], r2 = m[2][k];
        m[1][k] = c * r1 + s * r2;
        m[2][k] = c * r2 - s * r1;
      }
    }
  }
  if (mode == 1 || mode == 3 || mode == 4) {
    m[3][0] = pos[0];
    m[3][1] = pos[1];
    m[3][2] = pos[2];
  }

  Matrix& sp = sprite->mat_sp;
  sp = sprite->mat;
  sp.grid[3][0] = pos[0];
  sp.grid[3][1] = pos[1];
  sp.grid[3][2] = pos[2];

  float (&g)[4][4] = sp.grid;
  if (sprite->angle != 0.0f) {
    const float c = static_cast<float>(cosdeg(sprite->angle));
    const float s = static_cast<float>(sindeg(sprite->angle));
    for (int k = 0; k < 4; ++k) {
      const float r0 = g[0][k], r1 = g[1][k];
      g[0][k] = c * r0 + s * r1;
      g[1][k] = c * r1 - s * r0;
    }
  }
  if (sprite->scale_x != 1.0f || sprite->scale_y != 1.0f) {
    for (int k = 0; k < 3; ++k) {
      g[0][k] *= sprite->scale_x;
      g[1][k] *= sprite->scale_y;
    }
  }
  if (sprite->handle_x != 0.0f || sprite->handle_y != 0.0f) {
    for (int k = 0; k < 3; ++k) g[3][k] -= sprite->handle_x * g[0][k] + sprite->handle_y * g[1][k];
  }
}

void Camera::AddTransformedSpriteToSurface(Sprite* sprite, Surface* surface) {
  if (sprite == nullptr || surface == nullptr) return;
  const float (&g)[4][4] = sprite->mat_sp.grid;
  // Corners A, B, C, D of the quad: P - R0 - R1, P - R0 + R1, P + R0 + R1,
  // P + R0 - R1, in the stored space.
  const float corner[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
  int v[4];
  for (int i = 0; i < 4; ++i) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = g[3][k] + corner[i][0] * g[0][k] + corner[i][1] * g[1][k];
    v[i] = surface->AddVertex(p[0], p[1], -p[2]);
  }
  surface->AddTriangle(v[0], v[1], v[2]);
  surface->AddTriangle(v[0], v[2], v[3]);

  // Texture coordinates and vertex colours come from the sprite's quad; a
  // sprite without one gives the quad's standard coordinates and white.
  Surface* quad = sprite->QuadSurface();
  const bool has_quad = quad != nullptr && quad->no_verts >= 4;
  const Brush& b = sprite->brush;
  for (int i = 0; i < 4; ++i) {
    const float u = has_quad ? quad->VertexU(i, 0) : kQuadUV[i][0];
    const float w = has_quad ? quad->VertexV(i, 0) : kQuadUV[i][1];
    surface->VertexTexCoords(v[i], u, w, 0.0f, 0);
    if ((b.fx & 2) != 0) {
      const float r = has_quad ? quad->VertexRed(i) : 255.0f;
      const float gr = has_quad ? quad->VertexGreen(i) : 255.0f;
      const float bl = has_quad ? quad->VertexBlue(i) : 255.0f;
      const float al = (b.fx & 32) != 0 ? (has_quad ? quad->VertexAlpha(i) : 1.0f) : b.alpha;
      surface->VertexColor(v[i], r, gr, bl, al);
    } else {
      surface->VertexColor(v[i], b.red * 255.0f, b.green * 255.0f, b.blue * 255.0f, b.alpha);
    }
  }
}

// ---- Culling ------------------------------------------------------------------

float Camera::EntityInFrustum(Entity* entity) {
  WorldScale scale;
  if (dynamic_cast<Mesh*>(entity) != nullptr)
    scale = {entity->EntityScaleX(1), entity->EntityScaleY(1), entity->EntityScaleZ(1)};
  return FrustumDistance(entity, scale);
}

float Camera::FrustumDistance(Entity* entity, const WorldScale& scale) {
  float x = entity->EntityX(1);
  float y = entity->EntityY(1);
  float z = entity->EntityZ(1);
  float r = std::fabs(entity->cull_radius);
  if (Mesh* mesh = dynamic_cast<Mesh*>(entity)) {
    // The middle of the bounds, taken to world space; the radius grows with
    // the largest world scale. A mirrored axis (negative scale) counts by its
    // size, so a mirrored mesh is culled with its full radius.
    Entity::TFormPoint((mesh->min_x + mesh->max_x) * 0.5f, (mesh->min_y + mesh->max_y) * 0.5f,
                       (mesh->min_z + mesh->max_z) * 0.5f, mesh, nullptr);
    x = Entity::tformed_x;
    y = Entity::tformed_y;
    z = Entity::tformed_z;
    const float sx = std::fabs(scale.x);
    const float sy = std::fabs(scale.y);
    const float sz = std::fabs(scale.z);
    r *= std::max(sx, std::max(sy, sz));
  }
  for (int p = 0; p < 6; ++p) {
    const float s = frustum[p][0] * x + frustum[p][1] * y - frustum[p][2] * z + frustum[p][3];
    if (s <= -r) return 0.0f;
  }
  return frustum[5][0] * x + frustum[5][1] * y - frustum[5][2] * z + frustum[5][3] + r;
}

float Camera::EntityInView(Entity* entity) {
  if (Mesh* mesh = dynamic_cast<Mesh*>(entity)) mesh->GetBounds();
  return EntityInFrustum(entity);
}

// ---- Projection of the accumulation passes -----------------------------------

void Camera::accFrustum(float left, float right, float bottom, float top, float near_range,
                        float far_range, float pdx, float pdy, float edx, float edy, float focus) {
  // Pixel shift: a viewport without width or height gives none. The eye
  // shift is left out when there is none, so a focus of 0 does no harm.
  float dx = 0.0f;
  float dy = 0.0f;
  if (Viewport[2] != 0) dx += (right - left) * pdx / static_cast<float>(Viewport[2]);
  if (Viewport[3] != 0) dy += (top - bottom) * pdy / static_cast<float>(Viewport[3]);
  if (edx != 0.0f) dx += edx * near_range / focus;
  if (edy != 0.0f) dy += edy * near_range / focus;

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (proj_mode == 1) {
    glFrustum(left - dx, right - dx, bottom - dy, top - dy, near_range, far_range);
  } else if (proj_mode == 2) {
    glOrtho(left - dx, right - dx, bottom - dy, top - dy, near_range, far_range);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-edx, -edy, 0.0f);
}

void Camera::accPerspective(float fovy, float aspect, float near_range, float far_range, float pdx,
                            float pdy, float edx, float edy, float focus) {
  const float top = near_range * std::tan(fovy / 2.0f);
  const float bottom = -top;
  const float right = aspect * top;
  const float left = -right;
  accFrustum(left, right, bottom, top, near_range, far_range, pdx, pdy, edx, edy, focus);
}
