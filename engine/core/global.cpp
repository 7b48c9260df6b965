// The world: the statics, the GL start state, anti-aliasing, the camera sort,
// the per-frame world update and render, clearing the world, collision pairs
// and the cube-map layout.
#include "engine/core/global.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/light.h"
#include "engine/core/physics_entries.h"
#include "engine/core/pivot.h"
#include "engine/formats/animation_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/material/post_fx.h"
#include "engine/material/shadow_object.h"
#include "engine/material/texture.h"

int Global::width = 640;
int Global::height = 480;
int Global::Mode = 0;
int Global::depth = 0;
int Global::rate = 0;
float Global::ambient_red = 0.5f;
float Global::ambient_green = 0.5f;
float Global::ambient_blue = 0.5f;
Shader* Global::ambient_shader = nullptr;
int Global::vbo_enabled = 1;
int Global::vbo_min_tris = 0;
int Global::Shadows_enabled = 0;
float Global::anim_speed = 1.0f;
int Global::fog_enabled = 0;
Entity* Global::root_ent = Pivot::CreateRootEntity();
Camera* Global::camera_in_use = nullptr;
int Global::alpha_enable = -1;
int Global::blend_mode = -1;
int Global::fx1 = -1;
int Global::fx2 = -1;

int Global::aa_enabled = 0;
int Global::aa_samples = 0;
int Global::aa_pass = 0;
float Global::aa_jitter[16][2] = {};
int Global::cube_frame_order[6] = {};
int Global::cube_face_target[6] = {};
int Global::flip_cube_map = 1;
Mesh* Global::sprite_mesh = nullptr;

namespace {

// Sub-pixel offsets of the accumulation passes, in pass order, for each
// supported sample count.
struct JitterTable {
  int samples;
  const float (*offsets)[2];
};

constexpr float kJitter2[2][2] = {{0.25f, 0.75f}, {0.75f, 0.25f}};
constexpr float kJitter3[3][2] = {
    {0.5033923f, 0.8317967f}, {0.7806016f, 0.2504381f}, {0.2261829f, 0.41315535f}};
constexpr float kJitter4[4][2] = {
    {0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
constexpr float kJitter5[5][2] = {
    {0.5f, 0.5f}, {0.3f, 0.1f}, {0.7f, 0.9f}, {0.9f, 0.3f}, {0.1f, 0.7f}};
constexpr float kJitter6[6][2] = {{0.46464646f, 0.46464646f}, {0.13131313f, 0.7979798f},
                                  {0.53535354f, 0.86868685f}, {0.86868685f, 0.53535354f},
                                  {0.7979798f, 0.13131313f},  {0.2020202f, 0.2020202f}};
constexpr float kJitter8[8][2] = {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f},
                                  {0.6875f, 0.8125f}, {0.8125f, 0.1875f}, {0.9375f, 0.5625f},
                                  {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};
constexpr float kJitter9[9][2] = {{0.5f, 0.5f},         {0.16666667f, 0.9444444f},
                                  {0.5f, 0.16666667f},  {0.5f, 0.8333333f},
                                  {0.16666667f, 0.2777778f}, {0.8333333f, 0.3888889f},
                                  {0.16666667f, 0.6111111f}, {0.8333333f, 0.7222222f},
                                  {0.8333333f, 0.055555556f}};
constexpr float kJitter12[12][2] = {
    {0.41666666f, 0.625f}, {0.9166667f, 0.875f},   {0.25f, 0.375f},        {0.41666666f, 0.125f},
    {0.75f, 0.125f},       {0.083333336f, 0.125f}, {0.75f, 0.625f},        {0.25f, 0.875f},
    {0.5833333f, 0.375f},  {0.9166667f, 0.375f},   {0.083333336f, 0.625f}, {0.5833333f, 0.875f}};
constexpr float kJitter16[16][2] = {
    {0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
    {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
    {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
    {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}};

constexpr JitterTable kJitterTables[] = {
    {2, kJitter2}, {3, kJitter3}, {4, kJitter4},   {5, kJitter5},   {6, kJitter6},
    {8, kJitter8}, {9, kJitter9}, {12, kJitter12}, {16, kJitter16}};

const JitterTable* FindJitterTable(int samples) {
  for (const JitterTable& t : kJitterTables)
    if (t.samples == samples) return &t;
  return nullptr;
}

// Runs every post-processing chain once, in list order.
void RunPostFX() {
  // By copy: a chain's callback may add or free chains.
  const std::vector<PostFX*> chains(PostFX::postfx_list.begin(), PostFX::postfx_list.end());
  for (PostFX* fx : chains)
    if (std::find(PostFX::postfx_list.begin(), PostFX::postfx_list.end(), fx) !=
        PostFX::postfx_list.end())
      fx->Render();
}

// The camera passes of one frame (or of one anti-aliasing pass): sort, every
// visible camera, then the shadow pass.
void RenderCameras() {
  Global::SortCameras();
  for (Camera* cam : Camera::cam_list) {
    Global::camera_in_use = cam;
    if (cam->Hidden() != 1) cam->Render();
  }
  if (Global::Shadows_enabled == 1) {
    for (Camera* cam : Camera::cam_list) {
      Global::camera_in_use = cam;
      if (cam->Hidden() != 1) ShadowObject::Update(cam);
    }
  }
}

// The posing calls of the animation step, through the entries of the
// animation code (a pose at a frame, the transition blend, and the pose from
// the bones' matrices for mode 4).
void PoseAtFrame(Mesh* mesh, float frame, int first, int last) {
  AnimationEntries::AnimateMesh(mesh, frame, first, last);
}
void PoseTransition(Mesh* mesh, float weight, int first, int last) {
  AnimationEntries::AnimateMesh2(mesh, weight, first, last);
}
void PoseFromBones(Mesh* mesh) { AnimationEntries::AnimateMesh3(mesh); }

// One animation step of a mesh that is animated and being updated.
void AnimationStep(Mesh* m) {
  if (m->anim == 0 || m->anim_update != 1) return;
  // A sequence number outside the mesh's table names no frames: no step.
  if (m->anim_seq < 0 || static_cast<std::size_t>(m->anim_seq) >= m->anim_seqs_first.size() ||
      static_cast<std::size_t>(m->anim_seq) >= m->anim_seqs_last.size())
    return;
  const int first = m->anim_seqs_first[m->anim_seq];
  const int last = m->anim_seqs_last[m->anim_seq];

  if (m->anim_trans > 0) {
    m->anim_trans -= 1;
    if (m->anim_trans > 0) {
      m->anim_time += (1.0f - m->anim_time) / static_cast<float>(m->anim_trans);
      PoseTransition(m, m->anim_time, first, last);
      if (m->anim_trans == 1) m->anim_time = static_cast<float>(first);
      return;
    }
  }
  if (m->anim_mode == 4) {
    PoseFromBones(m);
    return;
  }
  PoseAtFrame(m, m->anim_time, first, last);
  const float s = m->anim_speed * Global::anim_speed;
  const float ffirst = static_cast<float>(first);
  const float flast = static_cast<float>(last);
  switch (m->anim_mode) {
    case 0:
      m->anim_update = 0;
      break;
    case 1: {
      float t = m->anim_time + s;
      if (t > flast) t = t - flast + ffirst;
      m->anim_time = t;
      break;
    }
    case 2:
      if (m->anim_dir == 1) {
        float t = m->anim_time + s;
        if (t > flast) {
          m->anim_dir = -1;
          t = m->anim_time - s;
          if (t < ffirst) {
            m->anim_dir = 1;
          } else {
            m->anim_time = t;
          }
        } else {
          m->anim_time = t;
        }
      } else if (m->anim_dir == -1) {
        const float t = m->anim_time - s;
        if (t < ffirst) {
          m->anim_dir = 1;
        } else {
          m->anim_time = t;
        }
      }
      break;
    case 3: {
      const float t = m->anim_time + s;
      if (t > flast) {
        m->anim_time = flast;
        m->anim_mode = 0;
      } else {
        m->anim_time = t;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

double Global::ParseGLVersion(const char* version) {
  if (version == nullptr) return 0.0;
  const char* p = version;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+') ++p;
  // from_chars reads the C locale's decimal point whatever the process locale.
  double value = 0.0;
  const auto res = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (res.ec != std::errc()) return 0.0;
  return value;
}

void Global::GraphicsInit() {
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);

  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);

  const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

  Texture::TextureFilter("", 9);

  const double version = ParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  if (version < 1.5) vbo_enabled = 0;

  // The states above (lighting, the colour array, blending) are what the
  // draw caches mirror: after a second start the caches no longer match GL,
  // so they go back to "unknown" and the next draw sets every state afresh.
  alpha_enable = -1;
  blend_mode = -1;
  fx1 = -1;
  fx2 = -1;
}

void Global::AmbientLight(float red, float green, float blue) {
  constexpr float k = 0.00392156862745098f;
  ambient_red = red * k;
  ambient_green = green * k;
  ambient_blue = blue * k;
}

void Global::AntiAlias(int samples) {
  if (samples == 0) {
    aa_enabled = 0;
    return;
  }
  const JitterTable* table = FindJitterTable(samples == 1 ? 2 : samples);
  if (table == nullptr) {
    aa_enabled = 0;
    aa_samples = 0;
    return;
  }
  aa_enabled = 1;
  aa_samples = table->samples;
  for (int i = 0; i < table->samples; ++i) {
    aa_jitter[i][0] = table->offsets[i][0];
    aa_jitter[i][1] = table->offsets[i][1];
  }
}

void Global::Collisions(int source_type, int destination_type, int method, int response) {
  CollisionPair::SetPair(source_type, destination_type, method, response);
}

void Global::ClearCollisions() { CollisionPair::ClearPairs(); }

void Global::FreeCollisionPivots() {
  if (CollisionPivots::exist == 0) return;
  for (Entity*& p : CollisionPivots::pivot) {
    if (p != nullptr) p->FreeEntity();
    p = nullptr;
  }
  CollisionPivots::exist = 0;
}

void Global::ClearWorld(int entities, int brushes, int textures) {
  if (entities != 0) {
    FreeCollisionPivots();
    // Free from a copy of the entity list, so that an entity that stays
    // listed after its FreeEntity cannot keep the loop going. An entity goes
    // with its parent's subtree; the set keeps it from being freed twice.
    const std::vector<Entity*> snapshot(Entity::entity_list.begin(), Entity::entity_list.end());
    std::unordered_set<Entity*> pending(snapshot.begin(), snapshot.end());
    for (Entity* e : snapshot) {
      if (pending.count(e) == 0) continue;
      e->ForSelfAndDescendants([&pending](Entity* d) { pending.erase(d); });
      e->FreeEntity();
    }
    // The list of particle batches joins here when the special entities
    // land: the batches were freed with the entities, so it is emptied too.
    root_ent->child_list.clear();
    Entity::entity_list.clear();
    Entity::animate_list.clear();
    Camera::cam_list.clear();
    Camera::render_list.clear();
    Pick::pick_list.clear();
    CollisionTypes::ClearAll();
    ClearCollisions();
    camera_in_use = nullptr;
  }
  if (brushes != 0) {
    // The same for brushes: each distinct listed brush is freed once.
    const std::vector<Brush*> snapshot(Brush::brush_list.begin(), Brush::brush_list.end());
    std::unordered_set<Brush*> done;
    for (Brush* b : snapshot)
      if (done.insert(b).second) b->FreeBrush();
    Brush::brush_list.clear();
  }
  if (textures != 0) Texture::ClearTextures();
}

void Global::UpdateWorld(float speed) {
  anim_speed = speed;
  // Particle emitters join here when they land (each emitter's Update, in
  // list order).
  PhysicsEntries::update_actions();
  for (Entity* e : Entity::animate_list)
    if (Mesh* mesh = dynamic_cast<Mesh*>(e)) AnimationStep(mesh);
  PhysicsEntries::update_constraints();
  PhysicsEntries::update_rigid_bodies();
  // The entity collision step joins here, last, when it lands (UpdateCollisions).
}

void Global::UpdateEntityAnim(Mesh* mesh) { AnimationStep(mesh); }

void Global::RenderWorld() {
  if (aa_enabled != 0) {
    RenderWorldAntiAlias();
    return;
  }
  RenderCameras();
  RunPostFX();
}

void Global::RenderWorldAntiAlias() {
  glClear(GL_ACCUM_BUFFER_BIT);
  aa_pass = 0;
  const float weight = aa_samples > 0 ? 1.0f / static_cast<float>(aa_samples) : 0.0f;
  while (aa_pass < aa_samples) {
    RenderCameras();
    glAccum(GL_ACCUM, weight);
    aa_pass += 1;
  }
  aa_pass = 0;
  glAccum(GL_RETURN, 1.0f);
  glFlush();
  RunPostFX();
}

bool Global::CompareCameraOrder(Camera* a, Camera* b) { return a->order > b->order; }

void Global::SortCameras() { Camera::cam_list.sort(CompareCameraOrder); }

void Global::CubeMapLayout(const std::string& keyword, int a, int b, int c, int d, int e, int f) {
  if (keyword == "frames") {
    // A frame number outside the six faces is ignored: the entry keeps its value.
    const int v[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i)
      if (v[i] >= 0 && v[i] < 6) cube_frame_order[i] = v[i];
  } else if (keyword == "faces") {
    const int faces[6] = {a, b, c, d, e, f};
    const int targets[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                            GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                            GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
    // A face number outside 0-5 names no entry and is ignored.
    for (int i = 0; i < 6; ++i)
      if (faces[i] >= 0 && faces[i] < 6) cube_face_target[faces[i]] = targets[i];
  } else if (keyword == "noflipcubemap") {
    flip_cube_map = 0;
  } else if (keyword == "flipcubemap") {
    flip_cube_map = 1;
  }
}
