#include "wrapper/world/world.h"

#include <string>

#include "toolkit/runtime.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/effects/shadow.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/material/shader.h"
#include "wrapper/material/texture.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/scene/bone.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/special/batch_sprite.h"
#include "wrapper/special/physics.h"
#include "wrapper/special/terrain.h"

namespace quarvel {

namespace {

// The engine's collision statics: the flag that says the six pivots exist,
// and the pivots themselves.
constexpr int kPivotMembers[] = {qv::CollisionPivots::pivot_0, qv::CollisionPivots::pivot_1,
                                 qv::CollisionPivots::pivot_2, qv::CollisionPivots::pivot_3,
                                 qv::CollisionPivots::pivot_4, qv::CollisionPivots::pivot_5};
constexpr int kCollisionPivots = 6;

bool EnginePivotsMade() {
  const std::int32_t* made =
      qvGlobalIntPtr(qv::CollisionPivots::kClass, qv::CollisionPivots::exist);
  return made != nullptr && *made != 0;
}

Entity* EnginePivot(int i) {
  return qvGlobalEntityObj(qv::CollisionPivots::kClass, kPivotMembers[i]);
}

// ---- Types whose globals and lists join as they are built -----------------------
// The shadow, terrain and batch-sprite wrappers bind their globals here, in
// this order, after the pick wrapper's and before the texture wrapper's.
void InitShadowGlobals() { TShadowObject::InitGlobals(); }
void InitTerrainGlobals() { TTerrain::InitGlobals(); }
void InitBatchSpriteGlobals() { TBatchSprite::InitGlobals(); }
template <class T>
void Empty(MirrorOf<T>& mirror) {
  mirror.Clear();
  mirror.cursor = 0;
}

}  // namespace

Ref<TPivot>* collision_pivots() {
  static auto* pivots = new Ref<TPivot>[kCollisionPivots]();
  return pivots;
}

toolkit::GraphicsPtr& gfx_context() {
  static auto* context = new toolkit::GraphicsPtr();
  return *context;
}

int CopyGlobalList(WrapperList& list) {
  TGlobal::CopyList(list);
  return 0;
}

int MeshSurfaceListAdd(const Ref<TMesh>& mesh, const Ref<TSurface>& surf, int anim) {
  if (mesh == nullptr) return 0;
  mesh->MeshListAdd(anim == 0 ? mesh->surf_list : mesh->anim_surf_list, surf);
  return 0;
}

// ---- Binding ----------------------------------------------------------------------

void TGlobal::InitGlobals() {
  BindStatics();

  TCamera::InitGlobals();
  TEntity::InitGlobals();
  TLight::InitGlobals();
  TPick::InitGlobals();
  InitShadowGlobals();
  InitTerrainGlobals();
  InitBatchSpriteGlobals();
  TTexture::InitGlobals();

  // The MD2 reader's axis matrix. Engine matrices made for the wrapper are
  // never freed, so the one made at the first start is kept and set back to
  // the identity at every later start.
  if (loader_matrix() == nullptr || loader_matrix()->Live() == nullptr)
    loader_matrix() = TMatrix::NewMatrix();
  loader_matrix()->LoadIdentity();

  SetLoaderMatrix("3ds", 1, 0, 0, 0, 1, 0, 0, 0, -1);
  SetLoaderMatrix("b3d", 1, 0, 0, 0, 1, 0, 0, 0, 1);
  SetLoaderMatrix("md2", 1, 0, 0, 0, 0, 1, 0, -1, 0);
  TextureLoader("faces", 0, 1, 2, 3, 4, 5);
  TextureLoader("frames", 0, 1, 2, 3, 4, 5);
}

void TGlobal::DebugGlobals(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Line(" Global: ");
  dump.Int("width", width);
  dump.Int("height", height);
  dump.Int("Mode", Mode);
  dump.Int("depth", depth);
  dump.Int("rate", rate);
  dump.Int("vbo_enabled", vbo_enabled);
  dump.Int("vbo_min_tris", vbo_min_tris);
  dump.Int("Shadows_enabled", Shadows_enabled);
  dump.Int("fog_enabled", fog_enabled);
  dump.Int("alpha_enable", alpha_enable);
  dump.Int("blend_mode", blend_mode);
  dump.Int("fx1", fx1);
  dump.Int("fx2", fx2);
  dump.Float("ambient_red", ambient_red);
  dump.Float("ambient_green", ambient_green);
  dump.Float("ambient_blue", ambient_blue);
  dump.Float("anim_speed", anim_speed);
  dump.Object("root_ent", root_ent().get());
  dump.Object("camera_in_use", camera_in_use().get());
  dump.Line(" ambient_shader: " + AddressText(InstanceOf(ambient_shader())));
  dump.End();
}

void TGlobal::CopyList(WrapperList& list) { CopyRegisteredMirror(list); }

void TGlobal::CheckFramebufferStatus(unsigned target) {
  const unsigned status = gl_seam::FramebufferStatus(target);
  const char* text = nullptr;
  switch (status) {
    case 0x8CD5: text = " FBO created"; break;
    case 0x8CD6: text = " Incomplete attachment"; break;
    case 0x8CD7: text = " Missing attachment"; break;
    case 0x8CD9: text = " Incomplete dimensions"; break;
    case 0x8CDA: text = " Incomplete formats"; break;
    case 0x8CDB: text = " Incomplete draw buffer"; break;
    case 0x8CDC: text = " Incomplete read buffer"; break;
    case 0x8CDD: text = " Type is not supported"; break;
    default: break;
  }
  toolkit::DebugLog(text != nullptr ? std::string(text)
                                    : " FBO failed: " + toolkit::IntToString(status));
}

// ---- GL state ------------------------------------------------------------------------

void TGlobal::GraphicsInit() {
  gl_seam::PushStateStacks();
  // The engine's graphics start, which follows, sets the rest of the start
  // state; the texture filter joins the engine's list here.
  gl_seam::SetStartStateExtras();
  // Every texture loaded from now on gets colour and mip-maps (flags 1 + 8).
  constexpr int kColourMipmapped = 1 | 8;
  qvTextureFilter("", kColourMipmapped);
}

// ---- World commands ------------------------------------------------------------------

void TGlobal::Wireframe(int enable) { qvWireframe(enable); }

void TGlobal::AmbientLight(float red, float green, float blue) { qvAmbientLight(red, green, blue); }

void TGlobal::ClearCollisions() { qvClearCollisions(); }

void TGlobal::Collisions(int source_type, int destination_type, int method, int response) {
  qvCollisions(source_type, destination_type, method, response);
}

void TGlobal::RenderWorld() { qvRenderWorld(); }

void TGlobal::AntiAlias(int samples) { qvAntiAlias(samples); }

void TGlobal::MSAntiAlias(int enable) { qvMSAntiAlias(enable); }

void TGlobal::RenderCamera(const Ref<TCamera>& camera) {
  qvRenderCamera(static_cast<Camera*>(InstanceAs<Entity>(camera)));
}

void TGlobal::UpdateEntityAnim(const Ref<TMesh>& mesh) {
  qvUpdateEntityAnim(static_cast<Mesh*>(InstanceAs<Entity>(mesh)));
}

void TGlobal::UpdateWorld(float anim_speed_value) {
  qvUpdateWorld(anim_speed_value);
  // The engine makes its collision pivots during a world update; they are
  // wrapped once it says they exist.
  if (collision_pivots_wrapped != 0 || !EnginePivotsMade()) return;
  collision_pivots_wrapped = 1;
  for (int i = 0; i < kCollisionPivots; ++i)
    collision_pivots()[i] = TPivot::CreateObject(EnginePivot(i));
}

void TGlobal::FreeCollisionPivots() {
  if (collision_pivots_wrapped != 1) return;
  collision_pivots_wrapped = 0;
  for (int i = 0; i < kCollisionPivots; ++i) {
    const Ref<TPivot> w = collision_pivots()[i];
    if (w == nullptr || w->exists == 0) continue;
    w->exists = 0;
    w->FreeEntityList();
  }
  // Every wrapper of a pivot the engine is about to free (and of its
  // matrices and brush) answers as freed from now on.
  if (EnginePivotsMade()) {
    for (int i = 0; i < kCollisionPivots; ++i) {
      Entity* e = EnginePivot(i);
      if (e == nullptr) continue;
      MarkFreed(qvEntityMatrixObj(e, qv::Entity::mat));
      MarkFreed(qvEntityMatrixObj(e, qv::Entity::rotmat));
      MarkFreed(qvEntityBrushObj(e, qv::Entity::brush));
      MarkFreed(e);
    }
  }
  qvFreeCollisionPivots();
}

void TGlobal::FreeAllEntities(int& count) {
  const Ref<TPivot> root = root_ent();
  const void* root_address = qvGlobalEntityObj(qv::Global::kClass, qv::Global::root_ent);
  const auto is_root = [&](const TEntity* w) {
    return w != nullptr &&
           (w == root.get() || (root_address != nullptr && w->instance == root_address));
  };
  for (;;) {
    int freed = 0;
    // A copy: each free takes entities out of the list being walked.
    for (const Ref<TEntity>& w : TEntity::entity_list().Snapshot()) {
      if (w->exists == 0 || is_root(w.get())) continue;
      const Ref<TEntity> p = w->parent.lock();
      if (p != nullptr && !is_root(p.get())) continue;
      w->FreeEntity();
      ++freed;
    }
    --count;
    // A pass that freed nothing leaves nothing for a later one to find.
    if (count < 0 || freed == 0) break;
  }
}

namespace {

// The first listed engine bone that stands at the top level, or null.
Entity* ListedLooseBone() {
  const std::int32_t n = qvGlobalListSize(qv::Entity::kClass, qv::Entity::entity_list);
  std::int32_t cursor = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    Entity* e = qvGlobalEntityListItem(qv::Entity::kClass, qv::Entity::entity_list, &cursor);
    if (e != nullptr && dynamic_cast<Bone*>(e) != nullptr && qvGetParent(e) == nullptr) return e;
  }
  return nullptr;
}

}  // namespace

void TGlobal::FreeLooseBones() {
  // A bone's own FreeEntity releases its wrappers and leaves the engine bone
  // to the free of its parent; a bone made without a parent has none, and
  // once its wrappers are gone no mirror reaches it. Each is wrapped anew
  // and freed as any entity is, with its subtree.
  while (Entity* e = ListedLooseBone()) {
    const Ref<TBone> w = TBone::CreateObject(static_cast<Bone*>(e));
    if (w == nullptr || w->entity() == nullptr) break;
    w->TEntity::FreeEntity();
  }
}

void TGlobal::ClearWorld(int entities, int brushes, int textures) {
  if (entities != 0) {
    FreeCollisionPivots();
    int n = static_cast<int>(TEntity::entity_list().size());
    FreeAllEntities(n);
    FreeLooseBones();
    Empty(TEntity::entity_list());
    if (root_ent() != nullptr) Empty(root_ent()->child_list);
    Empty(TEntity::animate_list());
    Empty(TCamera::camera_list());
    Empty(TPick::pick_list());
    Empty(TLight::light_list());
    ClearCollisions();
    // A terrain directly under the root is not in the entity list, so it
    // outlives the clear (out of the scene); left in its collision type's
    // list it would still stop what the next scene moves there.
    qvClearCollisionTypes();
    FreeIdlePhysics();
  }
  if (brushes != 0) {
    for (const Ref<TBrush>& b : TBrush::brush_list().Snapshot())
      if (b->exists != 0) b->FreeBrush();
    Empty(TBrush::brush_list());
  }
  if (textures != 0) {
    for (const Ref<TTexture>& t : TTexture::tex_list_loaded().Snapshot())
      if (t->exists != 0) t->FreeTexture();
    // What the engine still holds goes too: the placeholders its model
    // readers made for texture files that did not load (in no list the
    // wrapper mirrors), and whatever the cache kept that the mirror never
    // read. Their wrappers (brush slots wrap them) answer as freed.
    qvClearTextures([](const void* address) { MarkFreed(address); });
    Empty(TTexture::tex_list_loaded());
    Empty(TTexture::tex_list());
  }
}

}  // namespace quarvel
