/*
 * Wraps engine cameras on top of the entity wrapper. A member table binds the viewport, clear,
 * range, zoom, projection, fog and matrix members, and camera_list mirrors the engine's global
 * camera list and is registered in the entity mirror group. CreateCamera wraps a new engine camera
 * and makes it the world's camera in use. FreeEntityList takes the camera's wrappers out of
 * camera_list, clears camera_in_use when it names this camera, and then passes on to the entity
 * release. The other methods forward to the engine only while camera() is non-null.
 */
#include "wrapper/scene/camera.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/world_state.h"

namespace quarvel {

namespace {

// Each item is converted through Entity*, so the void* the mirror receives is the entity base
// address, the same one the entity mirrors use.
const EngineCollection kCameras = {
    [](void*) { return qvGlobalListSize(qv::Camera::kClass, qv::Camera::cam_list); },
    [](void*, std::int32_t* c) -> void* {
      return static_cast<Entity*>(
          qvGlobalCameraListItem(qv::Camera::kClass, qv::Camera::cam_list, c));
    },
    [](void*) { return qvGlobalListChanges(qv::Camera::kClass, qv::Camera::cam_list); }};

const MemberTable<TCamera, Camera>& CameraMembers() {
  // These members are bound after TEntity's in InitFields.
  static const MemberTable<TCamera, Camera> table(qvCameraMemberPlace, {
      {&TCamera::vx, qvCameraIntPtr, qv::Camera::vx},
      {&TCamera::vy, qvCameraIntPtr, qv::Camera::vy},
      {&TCamera::vwidth, qvCameraIntPtr, qv::Camera::vwidth},
      {&TCamera::vheight, qvCameraIntPtr, qv::Camera::vheight},
      {&TCamera::cls_r, qvCameraFloatPtr, qv::Camera::cls_r},
      {&TCamera::cls_g, qvCameraFloatPtr, qv::Camera::cls_g},
      {&TCamera::cls_b, qvCameraFloatPtr, qv::Camera::cls_b},
      {&TCamera::cls_color, qvCameraBytePtr, qv::Camera::cls_color},
      {&TCamera::cls_zbuffer, qvCameraBytePtr, qv::Camera::cls_zbuffer},
      {&TCamera::range_near, qvCameraFloatPtr, qv::Camera::range_near},
      {&TCamera::range_far, qvCameraFloatPtr, qv::Camera::range_far},
      {&TCamera::zoom, qvCameraFloatPtr, qv::Camera::zoom},
      {&TCamera::proj_mode, qvCameraIntPtr, qv::Camera::proj_mode},
      {&TCamera::fog_mode, qvCameraIntPtr, qv::Camera::fog_mode},
      {&TCamera::fog_r, qvCameraFloatPtr, qv::Camera::fog_r},
      {&TCamera::fog_g, qvCameraFloatPtr, qv::Camera::fog_g},
      {&TCamera::fog_b, qvCameraFloatPtr, qv::Camera::fog_b},
      {&TCamera::fog_range_near, qvCameraFloatPtr, qv::Camera::fog_range_near},
      {&TCamera::fog_range_far, qvCameraFloatPtr, qv::Camera::fog_range_far},
      {&TCamera::project_enabled, qvCameraIntPtr, qv::Camera::project_enabled},
      {&TCamera::mod_mat, qvCameraFloatPtr, qv::Camera::mod_mat},
      {&TCamera::proj_mat, qvCameraFloatPtr, qv::Camera::proj_mat},
      {&TCamera::Viewport, qvCameraIntPtr, qv::Camera::Viewport},
      {&TCamera::frustum, qvCameraFloatPtr, qv::Camera::frustum},
  });
  return table;
}

// The engine entity of a wrapper, or null for Null.
Entity* Inst(const Ref<TEntity>& w) { return InstanceAs<Entity>(w); }

}  // namespace

TCamera::TCamera() { LogNew("TCamera"); }

TCamera::~TCamera() { LogDel("TCamera"); }

MirrorOf<TCamera>& TCamera::camera_list() {
  // Registered in the entity group and never deleted.
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TCamera>(kCameras), MirrorGroup::kEntities);
  return *m;
}

// Binds the three projected-coordinate pointers to engine class globals; they stay null until this
// runs.
void TCamera::InitGlobals() {
  projected_x = qvGlobalFloatPtr(qv::Camera::kClass, qv::Camera::projected_x);
  projected_y = qvGlobalFloatPtr(qv::Camera::kClass, qv::Camera::projected_y);
  projected_z = qvGlobalFloatPtr(qv::Camera::kClass, qv::Camera::projected_z);
}

void TCamera::InitFields() {
  // Unlike TBone, the camera check comes before the entity binding, so a wrapper whose entity is
  // no camera binds nothing at all.
  if (camera() == nullptr) return;
  TEntity::InitFields();
  CameraMembers().Bind(*this, camera());
  // camera_list is refreshed only after the members are bound.
  CopyList_(camera_list());
}

void TCamera::ReleaseFields() {
  // The camera members are cleared first and TEntity's after, the reverse of InitFields.
  CameraMembers().Clear(*this);
  TEntity::ReleaseFields();
}

void TCamera::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Camera instance: ", *this);
  dump.Byte("cls_color", cls_color);
  dump.Byte("cls_zbuffer", cls_zbuffer);
  dump.Int("vx", vx);
  dump.Int("vy", vy);
  dump.Int("vwidth", vwidth);
  dump.Int("vheight", vheight);
  dump.Int("proj_mode", proj_mode);
  dump.Int("fog_mode", fog_mode);
  dump.Int("project_enabled", project_enabled);
  dump.Address("Viewport", Viewport);
  dump.IndexedLines("Viewport", Viewport, 4);
  dump.Float("cls_r", cls_r);
  dump.Float("cls_g", cls_g);
  dump.Float("cls_b", cls_b);
  dump.Float("range_near", range_near);
  dump.Float("range_far", range_far);
  dump.Float("zoom", zoom);
  dump.Float("fog_r", fog_r);
  dump.Float("fog_g", fog_g);
  dump.Float("fog_b", fog_b);
  dump.Float("fog_range_near", fog_range_near);
  dump.Float("fog_range_far", fog_range_far);
  dump.Address("mod_mat", mod_mat);
  dump.Address("proj_mat", proj_mat);
  dump.Address("frustum", frustum);
  dump.End();
  // The base fields follow only when the writer allows it, at the writer's current depth and
  // level.
  if (dump.ContinueToBase()) TEntity::DebugFields(dump.subs(), dump.level());
}

void TCamera::AddList_(WrapperList& list) {
  // The entity lists are served first, then camera_list takes its single append.
  TEntity::AddList_(list);
  if (&list == &camera_list()) camera_list().AddNext();
}

void TCamera::CopyList_(WrapperList& list) {
  // Unlike TBrush, a list other than camera_list goes to TEntity instead of being emptied.
  if (&list == &camera_list())
    camera_list().CopyAll();
  else
    TEntity::CopyList_(list);
}

void TCamera::FreeEntity() { TEntity::FreeEntity(); }

void TCamera::FreeEntityList() {
  // This reference holds the object while its wrappers leave the lists.
  const Ref<TEntity> keep = RefTo(this);
  MirrorOf<TCamera>& cameras = camera_list();
  // The cursor is lowered by the number of wrappers taken out; a cursor of 5 with two wrappers of
  // this camera removed becomes 3.
  cameras.cursor -= TakeOutWrappersOf(cameras, instance);
  const Ref<TCamera>& in_use = TWorldState::camera_in_use();
  // Compares engine instances rather than wrappers, so camera_in_use is cleared even when it holds
  // another wrapper of the same camera.
  if (in_use != nullptr && in_use->instance == instance) TWorldState::camera_in_use().reset();
  // The entity release runs last, after the camera-specific lists are cleared.
  TEntity::FreeEntityList();
}

Ref<TEntity> TCamera::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // The engine lists the copies of pickable entities (the receiver and
  // its descendants) as pickable too: one single append for each.
  const std::int32_t pickable_before = TPick::EngineSize();
  Ref<TCamera> copy = CreateObject(qvCopyEntity(e, Inst(new_parent)));
  // With 4 pickable entries before the copy and 6 after, two appends follow.
  TPick::AddListSince(pickable_before);
  return copy;
}

void TCamera::Update() {
  if (Camera* c = camera()) qvCameraUpdate(c);
}

Ref<TCamera> TCamera::CreateObject(Entity* address) { return NewWrapper<TCamera>(address); }

void TCamera::CameraListAdd(WrapperList& list) {
  Camera* c = camera();
  // Only camera_list is accepted; the engine list gets the camera first and the mirror append
  // follows.
  if (c == nullptr || &list != &camera_list()) return;
  qvGlobalCameraListAdd(qv::Camera::cam_list, c);
  AddList_(list);
}

void TCamera::CameraListRemove(WrapperList& list) {
  Camera* c = camera();
  if (c == nullptr || &list != &camera_list()) return;
  // The mirror entry is removed together with the engine removal, which RemoveWith runs.
  camera_list().RemoveWith(this, [&] { qvGlobalCameraListRemove(qv::Camera::cam_list, c); });
}

void TCamera::UpdateFog() {
  if (camera() == nullptr) return;
  // Fog is set only when the world flag is bound and reads exactly 1; an unbound flag or any other
  // value disables fog.
  if (TWorldState::fog_enabled != nullptr && *TWorldState::fog_enabled == 1) {
    // The camera's bound fog fields are read directly, so this relies on the null check of
    // camera() above.
    gl_seam::SetLinearFog(*fog_range_near, *fog_range_far, *fog_r, *fog_g, *fog_b);
  } else {
    gl_seam::DisableFog();
  }
}

Ref<TCamera> TCamera::CreateCamera(const Ref<TEntity>& parent) {
  Ref<TCamera> cam = CreateObject(qvCreateCamera(Inst(parent)));
  // A Null result leaves the previous camera in use unchanged.
  if (cam != nullptr) TWorldState::camera_in_use() = cam;
  return cam;
}

void TCamera::CameraViewport(int x, int y, int width, int height) {
  if (Camera* c = camera()) qvCameraViewport(c, x, y, width, height);
}

void TCamera::CameraClsColor(float red, float green, float blue) {
  if (Camera* c = camera()) qvCameraClsColor(c, red, green, blue);
}

void TCamera::CameraClsMode(int clear_color, int clear_depth) {
  if (Camera* c = camera()) qvCameraClsMode(c, clear_color, clear_depth);
}

void TCamera::CameraRange(float near_range, float far_range) {
  if (Camera* c = camera()) qvCameraRange(c, near_range, far_range);
}

void TCamera::CameraZoom(float zoom_value) {
  if (Camera* c = camera()) qvCameraZoom(c, zoom_value);
}

void TCamera::CameraProjMode(int mode) {
  if (Camera* c = camera()) qvCameraProjMode(c, mode);
}

Ref<TEntity> TCamera::CameraPick(float x, float y) {
  if (camera() == nullptr) return nullptr;
  return TPick::CameraPick(RefTo(this), x, y);
}

void TCamera::CameraFogMode(int mode) {
  if (Camera* c = camera()) qvCameraFogMode(c, mode);
}

void TCamera::CameraFogColor(float red, float green, float blue) {
  if (Camera* c = camera()) qvCameraFogColor(c, red, green, blue);
}

void TCamera::CameraFogRange(float near_range, float far_range) {
  if (Camera* c = camera()) qvCameraFogRange(c, near_range, far_range);
}

void TCamera::CameraProject(float x, float y, float z) {
  if (Camera* c = camera()) qvCameraProject(c, x, y, z);
}

// These read the engine's projection globals without needing a bound camera.
float TCamera::ProjectedX() { return qvProjectedX(); }

float TCamera::ProjectedY() { return qvProjectedY(); }

float TCamera::ProjectedZ() { return qvProjectedZ(); }

int TCamera::EntityInView(const Ref<TEntity>& ent) {
  Camera* c = camera();
  Entity* e = Inst(ent);
  // Answers 0 when either the camera or the entity is missing.
  return c != nullptr && e != nullptr ? qvEntityInView(e, c) : 0;
}

void TCamera::Render() {
  if (Camera* c = camera()) qvCameraRender(c);
}

void TCamera::UpdateSprite(const Ref<TEntity>& sprite) {
  // An entity that is no sprite reaches the engine as a null sprite.
  if (Camera* c = camera()) qvCameraUpdateSprite(c, dynamic_cast<Sprite*>(Inst(sprite)));
}

void TCamera::AddTransformedSpriteToSurface(const Ref<TEntity>& sprite,
                                            const Ref<Wrapper>& surface) {
  Camera* c = camera();
  if (c == nullptr) return;
  // A surface is accepted only when its family is surf_map; any other wrapper passes as a null
  // surface.
  Surface* s = surface != nullptr && surface->family() == &FamilyMap::Of("surf_map")
                   ? static_cast<Surface*>(surface->Live())
                   : nullptr;
  qvCameraAddTransformedSpriteToSurface(c, dynamic_cast<Sprite*>(Inst(sprite)), s);
}

void TCamera::RenderListAdd(const Ref<TEntity>& mesh) {
  if (Camera* c = camera()) qvCameraRenderListAdd(c, dynamic_cast<Mesh*>(Inst(mesh)));
}

void TCamera::ExtractFrustum() {
  if (Camera* c = camera()) qvCameraExtractFrustum(c);
}

float TCamera::EntityInFrustum(const Ref<TEntity>& ent) {
  Camera* c = camera();
  Entity* e = Inst(ent);
  // Answers 0.0 when either side is missing.
  return c != nullptr && e != nullptr ? qvCameraEntityInFrustum(c, e) : 0.0f;
}

void TCamera::accPerspective(float fovy, float aspect, float near_range, float far_range,
                             float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
  if (Camera* c = camera())
    qvCameraAccPerspective(c, fovy, aspect, near_range, far_range, pixdx, pixdy, eyedx, eyedy,
                           focus);
}

void TCamera::accFrustum(float left, float right, float bottom, float top, float near_range,
                         float far_range, float pixdx, float pixdy, float eyedx, float eyedy,
                         float focus) {
  if (Camera* c = camera())
    qvCameraAccFrustum(c, left, right, bottom, top, near_range, far_range, pixdx, pixdy, eyedx,
                       eyedy, focus);
}

void TCamera::UpdateProjMatrix() {
  if (Camera* c = camera()) qvCameraUpdateProjMatrix(c);
}

void TCamera::UpdateEntityRender(const Ref<TEntity>& ent, const Ref<TCamera>& cam) {
  // Needs no bound receiver; a Null camera reaches the engine as a null pointer.
  qvCameraUpdateEntityRender(Inst(ent), cam != nullptr ? cam->camera() : nullptr);
}

}  // namespace quarvel
