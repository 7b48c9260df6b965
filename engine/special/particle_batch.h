// ParticleBatch: a mesh that draws particles as GL point sprites. The camera
// pass hands every visible sprite of render mode 3 to the batch of its
// texture, blend and order as one point (world position and colour); the
// batch draws its points in one call and, with a trail of two or more
// renders, keeps older points, fading and drifting them, for that many
// renders.
//
// The batch's own entity members carry its settings: brush slot 0 texture,
// blend and order are its key; the brush colour holds 2 plus the change of
// colour per render; the local position (px, py, pz) the drift per render.
//
// Members are declared in binding order.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "engine/core/tracked_list.h"
#include "engine/geometry/mesh.h"

class Sprite;
class Texture;

class ParticleBatch : public Mesh {
 public:
  int trail = 1;  // 1 renders a point stays (below 1 counts as 1)
  static TrackedList<ParticleBatch*> particle_batch_list;  // every batch, in creation order

  // ---- Virtual operations (slot 0 is the mesh's: a copy is a plain mesh) --
  void FreeEntity() override;  // 1: leaves the list of batches, then the mesh
  void Render() override;      // 3: draws and ages the points (engine/render/particle_render.cpp)

  // The first batch of the list with this key; made (top level, listed) when
  // none has it. *made, when given, tells whether it was made.
  static ParticleBatch* FindBatch(Texture* texture, int blend, int order, bool* made = nullptr);
  // The batch of a sprite: its brush slot 0 texture, blend and order.
  static ParticleBatch* BatchOf(const Entity* sprite, bool* made = nullptr);

  // Appends one point: the sprite's world position (stored form) and brush colour.
  void AddPoint(const Entity* sprite);
  // Points held (what the draw takes: the count, bounded by the arrays).
  int PointCount() const;
  // The render's work after the draw: with a trail of two or more the points
  // fade and drift; then the oldest points go: count / trail of them, and at
  // least every point that has been through `trail` renders.
  void AgePoints();
  // Removes every point.
  void ClearPoints();

  // Camera passes: points collected for a batch that the pass does not draw
  // (hidden, transparent) are dropped at its end, so they never pile up.
  static void BeginPass();
  static void EndPass();
  // Empties the list of batches (clearing the world frees the batches).
  static void ClearList();

  // The trail as the render uses it (at least 1).
  int TrailLength() const { return trail < 1 ? 1 : trail; }

 protected:
  ParticleBatch() = default;
  ~ParticleBatch() override = default;

 private:
  // Per point, the number of renders the batch had made when it came in.
  std::vector<std::uint32_t> point_birth_;
  std::uint32_t renders_ = 0;
  std::uint32_t drawn_pass_ = 0;
  static std::uint32_t pass_serial_;
  // Marks the batch drawn in the pass running now.
  void MarkDrawn() { drawn_pass_ = pass_serial_; }
};
