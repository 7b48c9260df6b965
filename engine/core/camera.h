// Camera: an entity through which the world is rendered. It owns a viewport
// rectangle of the window, how that rectangle is cleared, a near and far
// range, a zoom, a projection mode (perspective or orthographic) and linear
// fog. Its world matrix is the eye; the view matrix is the inverse of it.
//
// The planes, mod_mat and proj_mat are in the stored space of the world
// matrices (z negated), so a public-space point is tested and projected with
// its z negated. Matrices are 16 floats in GL element order (4 x column + row).
//
// The per-pass GL set-up (Update), the render walk (Render and its helpers)
// and culling (EntityInFrustum, EntityInView) live in
// engine/render/camera_render.cpp, the counts over the render list in
// engine/render/render_list.cpp; the rest is in camera.cpp.
#pragma once

#include <list>

#include "engine/core/entity.h"
#include "engine/core/tracked_list.h"

class Mesh;
class Sprite;
class Surface;

class Camera : public Entity {
 public:
  // Members in binding order, numbered in engine/api/members/camera.inc.
  static TrackedList<Camera*> cam_list;  // every camera; reordered by Global::SortCameras
  static std::list<Mesh*> render_list;   // the render list of the last camera pass
  int vx = 0;                            // viewport left edge, window pixels
  int vy = 0;                            // viewport bottom edge, counted from the window bottom
  int vwidth = 0;                        // viewport width (Global::width at creation)
  int vheight = 0;                       // viewport height (Global::height at creation)
  float cls_r = 0.0f;                    // clear colour, 0-1
  float cls_g = 0.0f;
  float cls_b = 0.0f;
  unsigned char cls_color = 1;           // clear the colour buffer
  unsigned char cls_zbuffer = 1;         // clear the depth buffer
  float range_near = 1.0f;               // near plane distance
  float range_far = 1000.0f;             // far plane distance
  float zoom = 1.0f;                     // 1 / tan(half the horizontal field of view)
  int proj_mode = 1;                     // 1 perspective, 2 orthographic, other: none
  int fog_mode = 0;                      // above 0: linear fog
  float fog_r = 0.0f;                    // fog colour, 0-1
  float fog_g = 0.0f;
  float fog_b = 0.0f;
  float fog_range_near = 1.0f;           // fog start distance
  float fog_range_far = 1000.0f;         // fog end distance
  int project_enabled = 0;               // set by CameraProject and camera picking
  float mod_mat[16];                     // view matrix of the last pass (identity before it)
  float proj_mat[16];                    // projection without jitter
  int Viewport[4];                       // GL viewport read back by the last pass
  static float projected_x;              // last projection: pixels from the viewport's left
  static float projected_y;              // pixels from the viewport's top
  static float projected_z;              // depth, 0 near to 1 far
  float frustum[6][4];                   // planes right, left, bottom, top, far, near

  // ---- Creation, copy, release -----------------------------------------
  static Camera* CreateCamera(Entity* parent = nullptr);
  Entity* CopyEntity(Entity* parent) override;  // slot 0
  bool CopiesInSteps() const override;
  void CopyStart(CopyJob& job) override;
  void CopyFinish(CopyJob& job) override;
  void FreeEntity() override;                   // slot 1

  // ---- Render pass (camera_render.cpp) ----------------------------------
  void Update() override;                       // slot 2: per-pass GL set-up
  void Render() override;                       // slot 3: one camera pass
  // The render walk's step for one entity: when it is a mesh to draw, it
  // enters the render list. Works out hiding and world scale by climbing the tree.
  static void UpdateEntityRender(Entity* entity, Camera* camera);
  // Walks the scene below the root entity in descendant order, never below a
  // hidden entity, taking each entity's step with the hiding and world scale
  // handed down the walk.
  static void RenderWalk(Camera* camera);
  // The product of an entity's and its ancestors' scales on each axis.
  struct WorldScale {
    float x = 1.0f, y = 1.0f, z = 1.0f;
  };
  static void RenderStep(Entity* entity, Camera* camera, bool hidden, const WorldScale& scale);
  void RenderListAdd(Mesh* mesh);
  void UpdateSprite(Sprite* sprite);
  void AddTransformedSpriteToSurface(Sprite* sprite, Surface* surface);

  // ---- Settings -----------------------------------------------------------
  // y counts from the top of the window.
  void CameraViewport(int x, int y, int width, int height);
  void CameraClsColor(float red, float green, float blue);
  void CameraClsMode(int color, int zbuffer);
  void CameraRange(float near_range, float far_range);
  void CameraZoom(float new_zoom);
  void CameraProjMode(int mode);
  void CameraFogMode(int mode);
  void CameraFogColor(float red, float green, float blue);
  void CameraFogRange(float near_range, float far_range);

  // ---- Projection and frustum ------------------------------------------
  void UpdateProjMatrix();
  float* CameraProjMatrixPtr();
  // Loads a projection shifted by (pdx, pdy) pixels and (edx, edy) eye
  // units into GL; leaves GL_MODELVIEW current.
  void accFrustum(float left, float right, float bottom, float top, float near_range,
                  float far_range, float pdx, float pdy, float edx, float edy, float focus);
  // fovy in radians.
  void accPerspective(float fovy, float aspect, float near_range, float far_range, float pdx,
                      float pdy, float edx, float edy, float focus);
  void ExtractFrustum();
  // 0 outside, else the distance from the near plane to the far side of the
  // entity's bounding sphere.
  float EntityInFrustum(Entity* entity);
  // The same with the entity's world scale given (a mesh's radius grows with it).
  float FrustumDistance(Entity* entity, const WorldScale& scale);
  float EntityInView(Entity* entity);

  // ---- Projecting points --------------------------------------------------
  void CameraProject(float x, float y, float z);
  static float ProjectedX();
  static float ProjectedY();
  static float ProjectedZ();

  // ---- Counts over the render list of the last pass ----------------------
  static int CountRenderedTriangles();
  static int CountRenderedVertices();
  static int CountRenderedSurfaces();

  // Takes every entry of a mesh out of the render list (called when the mesh
  // is freed, so the list never names a freed mesh).
  static void RenderListRemove(Mesh* mesh);
  // True while a camera pass draws the render list.
  static bool render_list_drawing;

 protected:
  Camera();
  ~Camera() override = default;
};

// GLU-style projection of a point through modelview, projection and
// viewport (single precision). 1 on success; 0 when the clip w is 0, and the
// outputs are untouched.
int ProjectPoint(float x, float y, float z, const float modelview[16], const float projection[16],
                 const int viewport[4], float* wx, float* wy, float* wz);
// The inverse: 1 on success; 0 when the combined matrix is singular or the
// result's w is 0, and the outputs are untouched.
int UnProjectPoint(float wx, float wy, float wz, const float modelview[16],
                   const float projection[16], const int viewport[4], float* x, float* y,
                   float* z);
