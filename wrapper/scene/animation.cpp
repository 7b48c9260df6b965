/*
 * Passes each call to the engine's matching function when the wrapper holds an engine entity or
 * mesh; otherwise nothing happens, and 0 is returned either way.
 */
#include "wrapper/scene/animation.h"

#include "wrapper/scene/mesh.h"

namespace quarvel {

int TAnimation::AnimateMesh3(const Ref<TEntity>& entity) {
  if (Entity* e = InstanceAs<Entity>(entity)) qvAnimateMesh3(e);
  return 0;
}

int TAnimation::AnimateMesh(const Ref<TEntity>& entity, float frame, int first_frame,
                            int last_frame) {
  if (Entity* e = InstanceAs<Entity>(entity)) qvAnimateMesh(e, frame, first_frame, last_frame);
  return 0;
}

int TAnimation::AnimateMesh2(const Ref<TEntity>& entity, float frame, int first_frame,
                             int last_frame) {
  if (Entity* e = InstanceAs<Entity>(entity)) qvAnimateMesh2(e, frame, first_frame, last_frame);
  return 0;
}

// The wrapper is checked for null before mesh() is read, and a wrapper without an engine mesh is
// skipped as well.
int TAnimation::VertexDeform(const Ref<TMesh>& mesh) {
  if (mesh != nullptr)
    if (Mesh* m = mesh->mesh()) qvVertexDeform(m);
  return 0;
}

}  // namespace quarvel
