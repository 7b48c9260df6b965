// The camera's render list: the order in which a pass draws its meshes, and
// how the list is built.
//
// Drawing order:
//   1. meshes with a positive `order`, greatest first; of equal orders the
//      one added last comes first;
//   2. opaque meshes of order 0 (alpha_order 0 or below), the one added last
//      first;
//   3. transparent meshes of order 0 (alpha_order above 0, the squared
//      distance to the camera), farthest first; of equal distances the one
//      added first comes first;
//   4. meshes with a negative `order`, greatest first; of equal orders the
//      one added first comes first.
//
// The render walk collects the meshes it lists and sorts them once with a key
// that gives exactly this order (BuildRenderList); a single mesh added from
// outside a walk (Camera::RenderListAdd) is inserted at its place.
#pragma once

#include <list>
#include <vector>

class Camera;
class Entity;
class Mesh;

namespace render_list {

// Sorts meshes, given in the order in which they were added, into drawing
// order. Stable: the key reproduces every tie rule above.
void SortForDrawing(std::vector<Mesh*>& meshes);

// Inserts a mesh, newer than every entry, at its place in a list that is in
// drawing order.
void Insert(std::list<Mesh*>& list, Mesh* mesh);

// Adds a mesh that the render walk accepted: collected while a walk of
// BuildRenderList runs, otherwise inserted into Camera::render_list.
void Add(Mesh* mesh);

// Empties Camera::render_list and refills it for the camera: walks the scene
// from the root entity with Camera::UpdateEntityRender (which also turns the
// sprites to the camera), then sorts what was collected. Needs the camera's
// frustum of this pass (Camera::Update).
void BuildRenderList(Camera* camera);

// The render walk draws the terrains it meets once it has walked the tree
// (camera_render.cpp); an entity or camera freed meanwhile is struck from
// what it has still to draw.
void ForgetWalkEntity(Entity* entity);
void ForgetWalkCamera(Camera* camera);
// A mesh freed while the walk gathers the pass's meshes leaves them.
void ForgetWalkMesh(Mesh* mesh);

}  // namespace render_list
