// The world's frame entry points: the GL start state (GraphicsInit), the
// per-frame update and render, clearing the world and the collision pairs.
// They reach into every subsystem, so they live at the top of the engine;
// the world's state and settings are in engine/core/global.cpp.
#include "engine/core/global.h"

#include <GL/glew.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/collision/action.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/collision_update.h"
#include "engine/collision/constraint.h"
#include "engine/collision/pick.h"
#include "engine/collision/rigid_body.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/gl_seam.h"
#include "engine/core/kind_of.h"
#include "engine/geometry/animation_entries.h"
#include "engine/geometry/mesh.h"
#include "engine/material/texture.h"
#include "engine/render/draw_state.h"
#include "engine/render/post_fx.h"
#include "engine/render/shadow_object.h"
#include "engine/render/world_clear.h"
#include "engine/special/particle_batch.h"
#include "engine/special/particle_emitter.h"

namespace {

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
  // By copy: an application's shader function, run by a pass, may free
  // cameras (or clear the world). A camera freed meanwhile has left the list
  // and is skipped.
  static std::vector<Camera*> kept;
  std::vector<Camera*> cams;
  cams.swap(kept);
  cams.assign(Camera::cam_list.begin(), Camera::cam_list.end());
  for (Camera* cam : cams) {
    if (Camera::cam_list.count(cam) == 0) continue;
    Global::camera_in_use = cam;
    if (cam->Hidden() != 1) cam->Render();
  }
  if (Global::Shadows_enabled == 1) {
    cams.assign(Camera::cam_list.begin(), Camera::cam_list.end());
    for (Camera* cam : cams) {
      if (Camera::cam_list.count(cam) == 0) continue;
      Global::camera_in_use = cam;
      if (cam->Hidden() != 1) ShadowObject::Update(cam);
    }
  }
  cams.clear();
  kept.swap(cams);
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

// One animation step of every mesh in the animated-entity list, in list
// order. A crowd of copies keeps each copy's bones, key tables and surfaces
// in separate places that the last frame left cold: while one mesh is
// posed, what the next few will read is asked for, stage by stage.
void StepAnimatedMeshes() {
  // The list's meshes, in storage kept from one frame to the next (a step
  // that ran another world update would find it taken and use its own).
  static std::vector<Mesh*> kept;
  std::vector<Mesh*> meshes;
  meshes.swap(kept);
  meshes.clear();
  for (Entity* e : Entity::animate_list.Elements())
    if (Mesh* mesh = e != nullptr ? KindOf<Mesh>(e) : nullptr) meshes.push_back(mesh);
  const std::size_t count = meshes.size();
  for (std::size_t i = 0; i < count; ++i) {
    for (int stage = 1; stage <= Animation::kFetchStages; ++stage)
      if (i + stage < count) Animation::FetchPoseAhead(*meshes[i + stage], stage);
    AnimationStep(meshes[i]);
  }
  kept.swap(meshes);
}

}  // namespace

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
  // What was read from or left in an earlier context goes too.
  draw_state::Forget();
  ResetContextState();
}

void Global::Collisions(int source_type, int destination_type, int method, int response) {
  CollisionPair::SetPair(source_type, destination_type, method, response);
}

void Global::ClearCollisions() { CollisionPair::ClearPairs(); }

void Global::FreeCollisionPivots() {
  if (CollisionPivots::exist == 0) return;
  CollisionPivots::Free();
}

void Global::ClearWorld(int entities, int brushes, int textures) {
  if (entities != 0) {
    FreeCollisionPivots();
    // Free from a copy of the entity list, so that an entity that stays
    // listed after its FreeEntity cannot keep the loop going. An entity goes
    // with its parent's subtree, an emitter's particles with the emitter:
    // whatever is freed leaves the set, so nothing is freed twice.
    const std::vector<Entity*> snapshot(Entity::entity_list.begin(), Entity::entity_list.end());
    std::unordered_set<Entity*> pending(snapshot.begin(), snapshot.end());
    world_clear::unfreed = &pending;
    for (Entity* e : snapshot)
      if (pending.count(e) != 0) e->FreeEntity();
    world_clear::unfreed = nullptr;
    // The particle batches were freed with the entities.
    ParticleBatch::ClearList();
    root_ent->child_list.clear();
    Entity::entity_list.clear();
    Entity::animate_list.clear();
    Camera::cam_list.clear();
    // A pass that is drawing the list (the world cleared by a shader
    // function) finds its entries emptied and takes them out itself.
    if (Camera::render_list_drawing) {
      std::fill(Camera::render_list.begin(), Camera::render_list.end(), nullptr);
    } else {
      Camera::render_list.clear();
    }
    Pick::pick_list.clear();
    CollisionTypes::ClearAll();
    ClearCollisions();
    camera_in_use = nullptr;
    // Constraints and rigid bodies that named the freed entities can do
    // nothing any more, and nothing else would ever free them.
    Constraint::FreeIdle(nullptr);
    RigidBody::FreeIdle(nullptr);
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
  ParticleEmitter::UpdateEmitters();
  Action::UpdateActions();
  StepAnimatedMeshes();
  Constraint::UpdateConstraints();
  RigidBody::UpdateRigidBodies();
  UpdateCollisions();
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

