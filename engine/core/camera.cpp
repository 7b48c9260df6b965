// Camera: creation, copy and release, the settings, the projection matrix
// kept for culling and projecting, the frustum planes and the tests against
// them, and projecting points. What a camera sends to GL (the per-pass
// set-up, the jittered projection) is in engine/render/camera_render.cpp.
#include "engine/core/camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/global.h"
#include "engine/core/maths.h"
#include "engine/core/release_entries.h"

TrackedList<Camera*> Camera::cam_list;
std::list<Mesh*> Camera::render_list;
// Read by RenderListRemove: while it is set, a freed mesh's entries are nulled instead of erased.
bool Camera::render_list_drawing = false;
// These are shared by every camera, so each CameraProject call overwrites what the previous one
// left, whichever camera made it.
float Camera::projected_x = 0.0f;
float Camera::projected_y = 0.0f;
float Camera::projected_z = 0.0f;

namespace {

void LoadIdentity16(float m[16]) {
  // Indices 0, 5, 10 and 15 satisfy i % 5 == 0; they are the diagonal of a 4x4 matrix stored as 16
  // floats.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace

Camera::Camera() {
  // A new camera's viewport covers the whole window: vx and vy stay 0 and the size is the window's
  // at this moment.
  vwidth = Global::width;
  vheight = Global::height;
  LoadIdentity16(mod_mat);
  std::fill(std::begin(proj_mat), std::end(proj_mat), 0.0f);
  // Until the first pass reads GL's viewport back, the camera's own
  // rectangle stands in for it (the jittered projection divides by it).
  Viewport[0] = vx;
  Viewport[1] = vy;
  Viewport[2] = vwidth;
  Viewport[3] = vheight;
  for (auto& plane : frustum) std::fill(std::begin(plane), std::end(plane), 0.0f);
}

// ---- Creation, copy, release ----------------------------------------------

Camera* Camera::CreateCamera(Entity* parent) {
  Camera* cam = new Camera();
  cam->class_name = "Camera";
  // The camera joins the scene before it enters cam_list, and proj_mat is built last so that it
  // reflects the default range, zoom and viewport.
  cam->EnterScene(parent);
  cam_list.push_back(cam);
  cam->UpdateProjMatrix();
  return cam;
}

Entity* Camera::CopyEntity(Entity* new_parent) { return CopyTree(new_parent, false); }

bool Camera::CopiesInSteps() const { return true; }

void Camera::CopyStart(CopyJob& job) {
  // Only a bare camera is made here and the copy is not deep; CopyFinish fills in the settings
  // once the entity part of the job is done.
  job.copy = new Camera();
  job.deep = false;
}

void Camera::CopyFinish(CopyJob& job) {
  Camera* cam = static_cast<Camera*>(job.copy);
  CopyBaseFinish(cam, job.parent);

  cam_list.push_back(cam);
  cam->vx = vx;
  cam->vy = vy;
  cam->vwidth = vwidth;
  cam->vheight = vheight;
  cam->cls_r = cls_r;
  cam->cls_g = cls_g;
  cam->cls_b = cls_b;
  cam->cls_color = cls_color;
  cam->cls_zbuffer = cls_zbuffer;
  cam->range_near = range_near;
  cam->range_far = range_far;
  cam->zoom = zoom;
  cam->proj_mode = proj_mode;
  cam->fog_mode = fog_mode;
  cam->fog_r = fog_r;
  cam->fog_g = fog_g;
  cam->fog_b = fog_b;
  cam->fog_range_near = fog_range_near;
  cam->fog_range_far = fog_range_far;
  // The copy's Viewport is reset to its own rectangle, as in the constructor, rather than taken
  // from the source's last read-back. Its mod_mat and frustum keep their constructor values until
  // its first pass.
  cam->Viewport[0] = vx;
  cam->Viewport[1] = vy;
  cam->Viewport[2] = vwidth;
  cam->Viewport[3] = vheight;
  cam->UpdateProjMatrix();
}

void Camera::FreeEntity() {
  // The base entity is torn down first, then every global reference to the camera is dropped;
  // nothing may touch this object after the delete.
  Entity::FreeEntity();
  cam_list.remove(this);
  if (Global::camera_in_use == this) Global::camera_in_use = nullptr;
  CameraReleased(this);
  delete this;
}

// ---- Settings -----------------------------------------------------------------

void Camera::CameraViewport(int x, int y, int width, int height) {
  vx = x;
  // From the top of the window to the bottom of the frame, held in the int
  // range whatever the arguments.
  const long long bottom = static_cast<long long>(Global::height) - height - y;
  // For example, a window 600 high with y 50 and height 200 gives vy 350: the frame's bottom edge
  // sits 350 pixels above the window bottom. The subtraction is done in long long so it cannot
  // overflow int.
  vy = static_cast<int>(std::clamp<long long>(bottom, INT_MIN, INT_MAX));
  vwidth = width;
  vheight = height;
  UpdateProjMatrix();
}

void Camera::CameraClsColor(float red, float green, float blue) {
  cls_r = red * kColorScale;
  cls_g = green * kColorScale;
  cls_b = blue * kColorScale;
}

void Camera::CameraClsMode(int color, int zbuffer) {
  // Any nonzero argument becomes 1.
  cls_color = color != 0 ? 1 : 0;
  cls_zbuffer = zbuffer != 0 ? 1 : 0;
}

void Camera::CameraRange(float near_range, float far_range) {
  range_near = near_range;
  range_far = far_range;
  UpdateProjMatrix();
}

void Camera::CameraZoom(float new_zoom) {
  zoom = new_zoom;
  UpdateProjMatrix();
}

void Camera::CameraProjMode(int mode) { proj_mode = mode; }

void Camera::CameraFogMode(int mode) { fog_mode = mode; }

void Camera::CameraFogColor(float red, float green, float blue) {
  fog_r = red * kColorScale;
  fog_g = green * kColorScale;
  fog_b = blue * kColorScale;
}

void Camera::CameraFogRange(float near_range, float far_range) {
  fog_range_near = near_range;
  fog_range_far = far_range;
}

// ---- Projection and frustum ---------------------------------------------------

void Camera::UpdateProjMatrix() {
  // The zoom fixes the horizontal half-width at the near plane (right = n / zoom), and top follows
  // from the aspect ratio. With 800x600, n 1 and zoom 1: a = 1.333, top = 0.75, right = 1, so the
  // perspective matrix gets proj_mat[0] = 1 and proj_mat[5] = 1.333.
  const float a = static_cast<float>(vwidth) / static_cast<float>(vheight);
  const float n = range_near;
  const float f = range_far;
  const float top = n / (zoom * a);
  const float right = a * top;
  if (proj_mode == 1) {
    std::fill(std::begin(proj_mat), std::end(proj_mat), 0.0f);
    proj_mat[0] = n / right;
    proj_mat[5] = n / top;
    // With n 1 and f 1000, proj_mat[10] = 1001 / -999, about -1.002, and proj_mat[14] = -2000 /
    // 999, about -2.002. Depth then maps n to -1 and f to 1.
    proj_mat[10] = (n + f) / (n - f);
    proj_mat[11] = -1.0f;
    proj_mat[14] = -2.0f * n * f / (f - n);
  } else if (proj_mode == 2) {
    std::fill(std::begin(proj_mat), std::end(proj_mat), 0.0f);
    proj_mat[0] = 1.0f / right;
    proj_mat[5] = 1.0f / top;
    proj_mat[10] = -2.0f / (f - n);
    proj_mat[14] = (n + f) / (n - f);
    proj_mat[15] = 1.0f;
  }
}

float* Camera::CameraProjMatrixPtr() { return proj_mat; }

void Camera::ExtractFrustum() {
  // C = proj_mat x mod_mat in GL element order (4 x column + row).
  float c[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      // Both inputs are in column-major order, so c holds proj_mat x mod_mat in the same layout.
      for (int k = 0; k < 4; ++k) s += proj_mat[k * 4 + row] * mod_mat[col * 4 + k];
      c[col * 4 + row] = s;
    }
  auto r = [&c](int row, int col) { return c[col * 4 + row]; };
  // right, left, bottom, top, far, near: row 3 minus or plus rows 0, 1, 2.
  const int src_row[6] = {0, 0, 1, 1, 2, 2};
  // Each plane is row 3 of c plus sign times the row named in src_row. For example, right = row3 -
  // row0 and near = row3 + row2.
  const float sign[6] = {-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
  for (int p = 0; p < 6; ++p) {
    for (int k = 0; k < 4; ++k) frustum[p][k] = r(3, k) + sign[p] * r(src_row[p], k);
    const float len = std::sqrt(frustum[p][0] * frustum[p][0] + frustum[p][1] * frustum[p][1] +
                                frustum[p][2] * frustum[p][2]);
    // Normalising makes a . p + d a signed distance in world units. A plane whose normal has zero
    // length is left unscaled.
    if (len > 0.0f) {
      const float inv = 1.0f / len;
      for (float& v : frustum[p]) v *= inv;
    }
  }
}

// ---- Projecting points ----------------------------------------------------------

void Camera::CameraProject(float x, float y, float z) {
  project_enabled = 1;
  float wx = 0.0f, wy = 0.0f, wz = 0.0f;
  // The point's z is negated into the stored space that mod_mat and proj_mat use. If ProjectPoint
  // fails, wx, wy and wz stay 0.
  ProjectPoint(x, y, -z, mod_mat, proj_mat, Viewport, &wx, &wy, &wz);
  projected_x = wx - static_cast<float>(vx);
  // GL window y grows upward from the window bottom; this turns it into pixels down from the
  // viewport's top. With vy 0, vheight 600 and wy 450, the result is 150.
  projected_y = static_cast<float>(vy + vheight) - wy;
  projected_z = wz;
}

float Camera::ProjectedX() { return projected_x; }
float Camera::ProjectedY() { return projected_y; }
float Camera::ProjectedZ() { return projected_z; }

int ProjectPoint(float x, float y, float z, const float modelview[16], const float projection[16],
                 const int viewport[4], float* wx, float* wy, float* wz) {
  const float in[4] = {x, y, z, 1.0f};
  float v[4], c[4];
  for (int row = 0; row < 4; ++row) {
    v[row] = 0.0f;
    for (int k = 0; k < 4; ++k) v[row] += modelview[k * 4 + row] * in[k];
  }
  for (int row = 0; row < 4; ++row) {
    c[row] = 0.0f;
    for (int k = 0; k < 4; ++k) c[row] += projection[k * 4 + row] * v[k];
  }
  // A clip w of 0 means the point lies in the eye plane under perspective, so there is no window
  // position for it.
  if (c[3] == 0.0f) return 0;
  *wx = static_cast<float>(viewport[0]) +
        static_cast<float>(viewport[2]) * (c[0] / c[3] + 1.0f) / 2.0f;
  *wy = static_cast<float>(viewport[1]) +
        static_cast<float>(viewport[3]) * (c[1] / c[3] + 1.0f) / 2.0f;
  *wz = (c[2] / c[3] + 1.0f) / 2.0f;
  return 1;
}

namespace {

// Inverts a 4x4 matrix (a[row][col]) by Gauss-Jordan elimination with partial
// pivoting. False when a pivot is exactly 0.
bool InvertMatrix4(float a[4][4], float inv[4][4]) {
  // inv starts as the identity and receives every row operation applied to a. When a has been
  // reduced to the identity, inv holds the inverse.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) inv[i][j] = (i == j) ? 1.0f : 0.0f;
  for (int col = 0; col < 4; ++col) {
    // The row with the largest magnitude in this column is chosen as the pivot, which limits
    // rounding error.
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    if (a[pivot][col] == 0.0f) return false;
    if (pivot != col) {
      std::swap(a[pivot], a[col]);
      std::swap(inv[pivot], inv[col]);
    }
    const float d = a[col][col];
    for (int j = 0; j < 4; ++j) {
      a[col][j] /= d;
      inv[col][j] /= d;
    }
    // The pivot column is cleared in every other row, above as well as below, so no
    // back-substitution is needed.
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      const float m = a[row][col];
      if (m == 0.0f) continue;
      for (int j = 0; j < 4; ++j) {
        a[row][j] -= m * a[col][j];
        inv[row][j] -= m * inv[col][j];
      }
    }
  }
  return true;
}

}  // namespace

int UnProjectPoint(float wx, float wy, float wz, const float modelview[16],
                   const float projection[16], const int viewport[4], float* x, float* y,
                   float* z) {
  // This reverses ProjectPoint's viewport and depth mappings, bringing the window point back to
  // normalised coordinates with w 1.
  const float p[4] = {
      2.0f * (wx - static_cast<float>(viewport[0])) / static_cast<float>(viewport[2]) - 1.0f,
      2.0f * (wy - static_cast<float>(viewport[1])) / static_cast<float>(viewport[3]) - 1.0f,
      2.0f * wz - 1.0f, 1.0f};
  // A = projection x modelview, as a[row][col].
  float a[4][4];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += projection[k * 4 + row] * modelview[col * 4 + k];
      a[row][col] = s;
    }
  float inv[4][4];
  if (!InvertMatrix4(a, inv)) return 0;
  float o[4];
  for (int row = 0; row < 4; ++row) {
    o[row] = 0.0f;
    for (int k = 0; k < 4; ++k) o[row] += inv[row][k] * p[k];
  }
  // The result is brought back from homogeneous coordinates by dividing by its w.
  if (o[3] == 0.0f) return 0;
  *x = o[0] / o[3];
  *y = o[1] / o[3];
  *z = o[2] / o[3];
  return 1;
}

void Camera::RenderListRemove(Mesh* mesh) {
  // While a pass draws the list, entries are only emptied (the pass is
  // walking the list); the pass takes the empty entries out when it is done.
  if (render_list_drawing) {
    // Replacing the entries with null keeps every list node in place, so the drawing pass's
    // iterators stay valid.
    std::replace(render_list.begin(), render_list.end(), mesh, static_cast<Mesh*>(nullptr));
  } else {
    // remove takes out every entry equal to the mesh, duplicates included.
    render_list.remove(mesh);
  }
}
