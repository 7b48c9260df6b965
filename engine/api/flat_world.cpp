// Flat commands of the world, cameras and lights.
#include <climits>
#include <cmath>
#include <string>

#include "engine/api/engine_start.h"
#include "engine/api/flag.h"
#include "engine/api/quarvel.h"
#include "engine/core/camera.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/maths.h"
#include "engine/material/texture_deferred.h"
#include "engine/render/draw_state.h"

extern "C" {

// ---- World ----------------------------------------------------------------------

void qvStartEngineGraphics(int width, int height, int /*depth*/, int /*mode*/, int /*rate*/) {
  // Depth, mode and rate are accepted and ignored, so only width and height reach the engine.
  // StartEngine runs before anything else here.
  StartEngine();
  // A program that made its own context may not have loaded the entry points
  // the draws go through; the engine loads them once when nobody has.
  LoadEntryPoints();
  // The start state is set before the size is stored, so it never sees it.
  Global::GraphicsInit();
  Global::width = width;
  Global::height = height;
  // Textures loaded before there was a context get their GL names now.
  UploadDeferredTextures();
}

void qvUpdateWorld(float speed) { Global::UpdateWorld(speed); }

void qvRenderWorld() { Global::RenderWorld(); }

void qvRenderCamera(Camera* camera) {
  if (camera == nullptr) return;
  // The camera becomes camera_in_use before it renders and stays so after the call returns; a null
  // camera changes nothing.
  Global::camera_in_use = camera;
  camera->Render();
}

void qvClearWorld(int entities, int brushes, int textures) {
  Global::ClearWorld(Flag(entities), Flag(brushes), Flag(textures));
}

void qvAmbientLight(float red, float green, float blue) { Global::AmbientLight(red, green, blue); }

void qvAntiAlias(int samples) { Global::AntiAlias(samples); }

// Any non-zero value turns the state on and 0 turns it off; qvWireframe works the same way.
void qvMSAntiAlias(int enable) { draw_state::SetMultisample(enable != 0); }

void qvWireframe(int enable) { draw_state::SetWireframe(enable != 0); }

void qvCollisions(int source_type, int destination_type, int method, int response) {
  Global::Collisions(source_type, destination_type, method, response);
}

void qvClearCollisions() { Global::ClearCollisions(); }

void qvTextureLoader(const char* keyword, int a, int b, int c, int d, int e, int f) {
  // The keyword and six integers go to Global::CubeMapLayout unchanged.
  Global::CubeMapLayout(std::string(keyword), a, b, c, d, e, f);
}

int qvCountRenderedTriangles() { return Camera::CountRenderedTriangles(); }
int qvCountRenderedVertices() { return Camera::CountRenderedVertices(); }
int qvCountRenderedSurfaces() { return Camera::CountRenderedSurfaces(); }

// Yaw is atan2deg(-x, z), and y plays no part. For (0, 0, 1) it is 0; for (1, 0, 0) it is
// atan2deg(-1, 0), which is -90.
float qvVectorYaw(float x, float /*y*/, float z) { return static_cast<float>(atan2deg(-x, z)); }

float qvVectorPitch(float x, float y, float z) {
  // This is the angle between the vector and the +y axis, less 90. For (1, 0, 0), atan2deg(1, 0)
  // is 90, so p is 0. For (0, 1, 0), atan2deg(0, 1) is 0, so p is -90 and 90 is returned.
  const float p = static_cast<float>(atan2deg(std::sqrt(x * x + z * z), y)) - 90.0f;
  // Values within 0.0001 of zero come back as exactly 0, so negating them cannot yield -0 or a
  // tiny leftover.
  if (p >= -0.0001f && p <= 0.0001f) return 0.0f;
  return -p;
}

Surface* qvFindSurface(Mesh* /*mesh*/, Brush* /*brush*/) { return nullptr; }

float qvGetMatElement(Matrix* /*matrix*/, int /*row*/, int /*column*/) { return 0.0f; }

// ---- Cameras ----------------------------------------------------------------------

Camera* qvCreateCamera(Entity* parent) { return Camera::CreateCamera(parent); }

void qvCameraViewport(Camera* camera, int x, int y, int width, int height) {
  camera->CameraViewport(x, y, width, height);
}

void qvCameraClsColor(Camera* camera, float red, float green, float blue) {
  camera->CameraClsColor(red, green, blue);
}

void qvCameraClsMode(Camera* camera, int clear_color, int clear_depth) {
  camera->CameraClsMode(clear_color, clear_depth);
}

void qvCameraRange(Camera* camera, float near_range, float far_range) {
  camera->CameraRange(near_range, far_range);
}

void qvCameraZoom(Camera* camera, float zoom) { camera->CameraZoom(zoom); }

void qvCameraProjMode(Camera* camera, int mode) { camera->CameraProjMode(mode); }

void qvCameraFogMode(Camera* camera, int mode) { camera->CameraFogMode(mode); }

void qvCameraFogColor(Camera* camera, float red, float green, float blue) {
  camera->CameraFogColor(red, green, blue);
}

void qvCameraFogRange(Camera* camera, float near_range, float far_range) {
  camera->CameraFogRange(near_range, far_range);
}

void qvCameraProject(Camera* camera, float x, float y, float z) { camera->CameraProject(x, y, z); }

// These read statics of Camera, so they hold one projection shared by all cameras.
float qvProjectedX() { return Camera::projected_x; }
float qvProjectedY() { return Camera::projected_y; }
float qvProjectedZ() { return Camera::projected_z; }

int qvEntityInView(Entity* entity, Camera* camera) {
  // A distance beyond the int range answers the nearest int; not-a-number 0.
  const float d = camera->EntityInView(entity);
  if (std::isnan(d)) return 0;
  // 2147483648 is 2^31, one past INT_MAX and exactly representable as a float; 3e9 gives INT_MAX.
  // At the low end, -2^31 is INT_MIN itself.
  if (d >= 2147483648.0f) return INT_MAX;
  if (d <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(d);
}

float* qvCameraProjMatrixPtr(Camera* camera) { return camera->CameraProjMatrixPtr(); }

// ---- Lights -----------------------------------------------------------------------

Light* qvCreateLight(int type, Entity* parent) { return Light::CreateLight(type, parent); }

void qvLightColor(Light* light, float red, float green, float blue) {
  light->LightColor(red, green, blue);
}

void qvLightRange(Light* light, float range) { light->LightRange(range); }

void qvLightConeAngles(Light* light, float inner, float outer) {
  light->LightConeAngles(inner, outer);
}

}  // extern "C"
