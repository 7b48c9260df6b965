// Fluid: a mesh whose one surface is rebuilt at every render as the
// iso-surface, at the level `threshold`, of a scalar field: the sum of its
// blobs' charges over squared distance, a FieldArray's grid, or an
// application function.
//
// The surface is polygonised by marching cubes over an adaptive octree of
// cubic cells centred on the camera: cells outside the view are dropped, and
// a cell is split while it is large compared with its distance from the
// camera. Where a split cell borders an unsplit neighbour, the values on the
// shared face or edge are interpolated from its own corners so that cells of
// different sizes meet without cracks. Values shared between neighbouring
// cells of one size are computed once and handed on through per-level caches.
//
// After a render the surface holds three vertices per triangle (positions and
// normals in world space, stored form) and no triangle indices.
//
// Members are declared in binding order.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "engine/core/tracked_list.h"
#include "engine/geometry/mesh.h"

class Blob;
class Camera;
class FieldArray;

class Fluid : public Mesh {
 public:
  using FieldFunction = float (*)(float x, float y, float z);

  static constexpr int kLevels = 20;     // subdivision levels with caches (0-19)
  static constexpr int kCacheSize = 62;  // rows and columns of a level's cache

  int cache_offset[kLevels];                            // 1 per-level cache index offset (31)
  std::unique_ptr<float[][kCacheSize][kCacheSize]> cache_y;  // 2 +y face values by x, z index
  std::unique_ptr<float[][kCacheSize][kCacheSize]> cache_z;  // 3 +z face values by x, y index
  std::unique_ptr<float[][kCacheSize][kCacheSize]> cache_x;  // 4 +x face values by y, z index
  FieldFunction field_function = nullptr;  // 5 the field sampled (public coordinates)
  TrackedList<Blob*> blob_list;            // 6 the fluid's blobs, in creation order
  int field_mode = 0;                      // 7 0 blobs, 2 field array
  FieldArray* field_array = nullptr;       // 8 owned; made by FluidArray
  float threshold = 0.5f;                  // 9 iso level

  // Read by the built-in fields while a fluid renders.
  static TrackedList<Blob*> render_blobs;
  static FieldArray* current_field_array;
  static int level;
  static float cam_x, cam_y, cam_z;

  // ---- Virtual operations (slot 0 is the mesh's: a copy is a plain mesh) --
  void FreeEntity() override;  // 1: the blobs stay, without a fluid
  void Render() override;      // 3: rebuilds and draws (engine/render/fluid_render.cpp)

  static Fluid* CreateFluid();
  // A null function restores the blob field.
  void FluidFunction(FieldFunction fn);
  // A new field array over the caller's grid becomes the field (the old one
  // is freed); the field mode becomes 2 for good.
  void FluidArray(const float* grid, int width, int height, int depth);

  // The built-in fields.
  static float BlobField(float x, float y, float z);
  static float ArrayField(float x, float y, float z);

  // Before each draw: the surface rebuilt for the camera.
  // False when a field function freed the fluid meanwhile: it is gone then.
  bool BuildSurface(Camera* camera);

  // The face-centre value that agrees with where the iso-line crosses the
  // edges of a face with corners a (low, low), b (high, low), c (low, high),
  // d (high, high).
  float FaceCentreValue(float a, float b, float c, float d) const;

  // Appends the triangles of one cell (corner values by index: bit 0 x1, bit 1
  // y1, bit 2 z1) to the surface.
  void PolygoniseCell(float x0, float y0, float z0, float x1, float y1, float z1,
                      const float val[8]);

 protected:
  Fluid() = default;
  ~Fluid() override = default;

 private:
  // One cell: centre, half size, corner values (bit 0 +x, bit 1 +y, bit 2 +z).
  void Subdivide(float x, float y, float z, float h, const float val[8]);
  // The vertex normal of a point (public coordinates, answer in public form).
  void GradientAt(float x, float y, float z, float n[3]);
  // Releases the surface, the caches and the field array.
  void ReleaseFluid();

  // The view planes of the camera of the render running now, copied: a
  // field function may free the camera while the surface is built for it.
  float frustum_[6][4] = {};
  FieldFunction field_ = nullptr;  // the field of the render running now
  bool memo_normals_ = false;      // the field is built in: normals memoised
  bool rendering_ = false;
  bool freed_while_rendering_ = false;
};
