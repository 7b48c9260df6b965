// TAnimation: the engine's mesh animation and vertex deformation as
// functions of the wrapper (no data). Every function answers 0.
#pragma once

#include "wrapper/scene/entity.h"

namespace quarvel {

class TMesh;

class TAnimation {
 public:
  TAnimation() = delete;

  // The entity posed by its own animation state.
  static int AnimateMesh3(const Ref<TEntity>& entity);
  // The entity posed at a frame of the key range first-last.
  static int AnimateMesh(const Ref<TEntity>& entity, float frame, int first_frame, int last_frame);
  // The same with the transition between sequences.
  static int AnimateMesh2(const Ref<TEntity>& entity, float frame, int first_frame, int last_frame);
  // The mesh's vertices deformed by its bones.
  static int VertexDeform(const Ref<TMesh>& mesh);
};

}  // namespace quarvel
