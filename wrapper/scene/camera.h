// TCamera: the wrapper of an engine Camera. Besides the entity's members it
// binds the viewport, clearing, range, zoom, projection and fog settings and
// the matrices and frustum of the last pass, mirrors the engine's camera
// list in camera_list, and sets the GL fog from the camera (UpdateFog).
#pragma once

#include <cstdint>

#include "wrapper/scene/entity.h"

namespace quarvel {

class TCamera : public TEntity {
 public:
  std::int32_t* vx = nullptr;
  std::int32_t* vy = nullptr;
  std::int32_t* vwidth = nullptr;
  std::int32_t* vheight = nullptr;
  float* cls_r = nullptr;
  float* cls_g = nullptr;
  float* cls_b = nullptr;
  std::uint8_t* cls_color = nullptr;
  std::uint8_t* cls_zbuffer = nullptr;
  float* range_near = nullptr;
  float* range_far = nullptr;
  float* zoom = nullptr;
  std::int32_t* proj_mode = nullptr;
  std::int32_t* fog_mode = nullptr;
  float* fog_r = nullptr;
  float* fog_g = nullptr;
  float* fog_b = nullptr;
  float* fog_range_near = nullptr;
  float* fog_range_far = nullptr;
  std::int32_t* project_enabled = nullptr;
  float* mod_mat = nullptr;   // the first of 16 floats
  float* proj_mat = nullptr;  // the first of 16 floats
  std::int32_t* Viewport = nullptr;  // the first of four ints
  float* frustum = nullptr;   // the first of six planes of four floats

  // Mirror of the engine's camera list (cursor camera_list().cursor).
  static MirrorOf<TCamera>& camera_list();
  // The engine statics that CameraProject fills (bound by InitGlobals).
  static inline float* projected_x = nullptr;
  static inline float* projected_y = nullptr;
  static inline float* projected_z = nullptr;

  Camera* camera() const { return static_cast<Camera*>(entity()); }

  TCamera();
  ~TCamera() override;
  static void InitGlobals();
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // TEntity's single append, then camera_list's.
  static void AddList_(WrapperList& list);
  // camera_list's full copy; other lists as TEntity copies them.
  static void CopyList_(WrapperList& list);
  void FreeEntity() override;
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  void Update() override;

  // Methods after those of TEntity.
  static Ref<TCamera> CreateObject(Entity* address);
  // Paired changes of the engine camera list and camera_list.
  void CameraListAdd(WrapperList& list);
  void CameraListRemove(WrapperList& list);
  // Sets the GL fog from this camera when the world's fog is on, else turns
  // GL fog off.
  void UpdateFog();
  // A new engine camera, wrapped; it becomes TWorldState's camera_in_use.
  static Ref<TCamera> CreateCamera(const Ref<TEntity>& parent);
  void CameraViewport(int x, int y, int width, int height);
  void CameraClsColor(float red, float green, float blue);
  void CameraClsMode(int clear_color, int clear_depth);
  void CameraRange(float near_range, float far_range);
  void CameraZoom(float zoom_value);
  void CameraProjMode(int mode);
  Ref<TEntity> CameraPick(float x, float y);
  void CameraFogMode(int mode);
  void CameraFogColor(float red, float green, float blue);
  void CameraFogRange(float near_range, float far_range);
  void CameraProject(float x, float y, float z);
  static float ProjectedX();
  static float ProjectedY();
  static float ProjectedZ();
  int EntityInView(const Ref<TEntity>& ent);
  void Render();
  // sprite: a sprite wrapper; surface: a surface wrapper.
  void UpdateSprite(const Ref<TEntity>& sprite);
  void AddTransformedSpriteToSurface(const Ref<TEntity>& sprite, const Ref<Wrapper>& surface);
  void RenderListAdd(const Ref<TEntity>& mesh);
  void ExtractFrustum();
  float EntityInFrustum(const Ref<TEntity>& ent);
  void accPerspective(float fovy, float aspect, float near_range, float far_range, float pixdx,
                      float pixdy, float eyedx, float eyedy, float focus);
  void accFrustum(float left, float right, float bottom, float top, float near_range,
                  float far_range, float pixdx, float pixdy, float eyedx, float eyedy,
                  float focus);
  void UpdateProjMatrix();
  static void UpdateEntityRender(const Ref<TEntity>& ent, const Ref<TCamera>& cam);

  // Also takes the wrapper out of its kind's global mirror.
  void FreeEntityList() override;

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
