// Engine operations that are not commands, handed on unchanged, and the
// virtual operations of the entity kinds.
#include <cmath>
#include <list>
#include <vector>

#include "engine/api/binding.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/animation/animation.h"
#include "engine/geometry/animation_entries.h"
#include "engine/formats/b3d.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"
#include "engine/special/terrain.h"

extern "C" {

// ---- Animation ---------------------------------------------------------------

void qvAnimateMesh(Entity* e, float frame, std::int32_t first, std::int32_t last) {
  // AnimateMesh and AnimateMesh2 take the same frame and first-to-last range but go to different
  // AnimationEntries routines; AnimateMesh3 takes only the entity.
  AnimationEntries::AnimateMesh(e, frame, first, last);
}

void qvAnimateMesh2(Entity* e, float frame, std::int32_t first, std::int32_t last) {
  AnimationEntries::AnimateMesh2(e, frame, first, last);
}

void qvAnimateMesh3(Entity* e) { AnimationEntries::AnimateMesh3(e); }

void qvVertexDeform(Mesh* mesh) { Animation::VertexDeform(mesh); }

void qvUpdateEntityAnim(Mesh* mesh) { Global::UpdateEntityAnim(mesh); }

// ---- Brush -------------------------------------------------------------------

Brush* qvBrushCopy(Brush* b) { return b->Copy(); }

// The comparison result from Brush::CompareBrushes is returned as given, as a 32-bit int.
std::int32_t qvCompareBrushes(Brush* a, Brush* b) { return Brush::CompareBrushes(a, b); }

// ---- Camera ------------------------------------------------------------------

void qvCameraExtractFrustum(Camera* c) { c->ExtractFrustum(); }

// Gives back the float from EntityInFrustum as it is, without turning it into a yes or no.
float qvCameraEntityInFrustum(Camera* c, Entity* e) { return c->EntityInFrustum(e); }

void qvCameraUpdateSprite(Camera* c, Sprite* s) { c->UpdateSprite(s); }

void qvCameraAddTransformedSpriteToSurface(Camera* c, Sprite* s, Surface* surf) {
  c->AddTransformedSpriteToSurface(s, surf);
}

void qvCameraRenderListAdd(Camera* c, Mesh* m) { c->RenderListAdd(m); }

void qvCameraAccPerspective(Camera* c, float fovy, float aspect, float near_range, float far_range,
                            float pdx, float pdy, float edx, float edy, float focus) {
  c->accPerspective(fovy, aspect, near_range, far_range, pdx, pdy, edx, edy, focus);
}

void qvCameraAccFrustum(Camera* c, float left, float right, float bottom, float top,
                        float near_range, float far_range, float pdx, float pdy, float edx,
                        float edy, float focus) {
  c->accFrustum(left, right, bottom, top, near_range, far_range, pdx, pdy, edx, edy, focus);
}

void qvCameraUpdateProjMatrix(Camera* c) { c->UpdateProjMatrix(); }

void qvCameraUpdateEntityRender(Entity* e, Camera* c) { Camera::UpdateEntityRender(e, c); }

// ---- World -------------------------------------------------------------------

void qvFreeCollisionPivots() { Global::FreeCollisionPivots(); }

void qvClearCollisionTypes() { CollisionTypes::ClearAll(); }

// ---- Entity ------------------------------------------------------------------

std::int32_t qvCountAllChildren(Entity* e, std::int32_t count) { return e->CountAllChildren(count); }

Entity* qvGetChildFromAll(Entity* e, std::int32_t n, std::int32_t* counter, Entity* start) {
  // The caller's counter pointer and start entity are handed on unchanged to GetChildFromAll.
  return e->GetChildFromAll(n, counter, start);
}

std::int32_t qvEntityHidden(Entity* e) { return e->Hidden(); }

void qvAlignToVector(Entity* e, float x, float y, float z, std::int32_t axis, float rate) {
  e->AlignToVector(x, y, z, axis, rate);
}

// Only the low byte of flag decides: 1 or 255 pass true, while 256 has a zero low byte and passes
// false.
void qvEntityUpdateMat(Entity* e, std::int32_t flag) { e->UpdateMat((flag & 0xFF) != 0); }

void qvEntityAddParent(Entity* e, Entity* parent) { e->AddParent(parent); }

void qvEntityUpdateChildren(Entity* e) { Entity::UpdateChildren(e); }

// The distance stays squared; the real distance needs a square root on the caller's side.
float qvEntityDistanceSquared(Entity* a, Entity* b) { return a->EntityDistanceSquared(b); }

void qvEntityMQ_Update(Entity* e) { e->MQ_Update(); }

void qvEntityMQ_GetInvMatrix(Entity* e, Matrix* out) { e->MQ_GetInvMatrix(out); }

void qvEntityMQ_GetMatrix(Entity* e, Matrix* out) { e->MQ_GetMatrix(out); }

void qvEntityMQ_GetScaleXYZ(Entity* e, float* x, float* y, float* z) { e->MQ_GetScaleXYZ(x, y, z); }

void qvEntityMQ_Turn(Entity* e, float angle, float x, float y, float z, std::int32_t global) {
  e->MQ_Turn(angle, x, y, z, global);
}

// The overwrite is done by SetMatrix with m.
void qvEntityMQ_Overwrite(Entity* e, Matrix* m) { e->SetMatrix(m); }

// ---- Quaternions and matrix interpolation -------------------------------------

void qvQuaternion_FromAngleAxis(float angle, float ax, float ay, float az, float* x, float* y,
                                float* z, float* w) {
  // The four outputs are dereferenced and written through references, so each pointer must point
  // at a float.
  Matrix::Quaternion_FromAngleAxis(angle, ax, ay, az, *x, *y, *z, *w);
}

void qvQuaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2,
                               float z2, float w2, float* x, float* y, float* z, float* w) {
  Matrix::Quaternion_MultiplyQuat(x1, y1, z1, w1, x2, y2, z2, w2, *x, *y, *z, *w);
}

// Both matrix pointers are dereferenced; out is written from m and t.
void qvInterpolateMatrix(Matrix* out, Matrix* m, float t) { Matrix::InterpolateMatrix(*out, *m, t); }

// The quaternion comes in w, x, y, z order, unlike the outputs of qvQuaternion_FromAngleAxis,
// which are x, y, z, w.
void qvQuatToMat(float w, float x, float y, float z, Matrix* m) {
  Quaternion::QuatToMat(w, x, y, z, *m);
}

void qvQuatToEuler(float w, float x, float y, float z, float* pitch, float* yaw, float* roll) {
  Quaternion::QuatToEuler(w, x, y, z, *pitch, *yaw, *roll);
}

void qvQuaternionSlerp(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                       float b4, float* c1, float* c2, float* c3, float* c4, float t) {
  // The a values are the first quaternion and the b values the second; the c outputs are written
  // through their pointers, and t comes last.
  Quaternion::Slerp(a1, a2, a3, a4, b1, b2, b3, b4, *c1, *c2, *c3, *c4, t);
}

// ---- Mesh --------------------------------------------------------------------

void qvMeshColor(Mesh* m, float r, float g, float b, float a) { m->MeshColor(r, g, b, a); }
void qvMeshRed(Mesh* m, float r) { m->MeshRed(r); }
void qvMeshGreen(Mesh* m, float g) { m->MeshGreen(g); }
void qvMeshBlue(Mesh* m, float b) { m->MeshBlue(b); }
void qvMeshAlpha(Mesh* m, float a) { m->MeshAlpha(a); }

void qvCopyBonesList(Entity* e, void* bones_array) {
  // bones_array must be the address of a std::vector<Bone*>; the void* is cast back to that type,
  // and the vector is passed on by reference.
  Mesh::CopyBonesList(e, *static_cast<std::vector<Bone*>*>(bones_array));
}

Mesh* qvCollapseAnimMesh(Mesh* m, Mesh* target) { return m->CollapseAnimMesh(target); }

// The first Mesh argument is ignored; the collapse works on e and m.
Mesh* qvCollapseChildren(Mesh*, Entity* e, Mesh* m) { return Mesh::CollapseChildren(e, m); }

// TrimVerts comes from the B3D format code and returns a Surface.
Surface* qvTrimVerts(Surface* s) { return B3D::TrimVerts(s); }

void qvTransformMesh(Mesh* m, Matrix* matrix) { m->TransformMesh(*matrix); }

void qvMeshGetBounds(Mesh* m) { m->GetBounds(); }

void qvMeshKeepFrameBox(Mesh* m) { m->KeepFrameBox(); }

// The answer from Alpha is returned as a 32-bit int.
std::int32_t qvMeshCheckAlpha(Mesh* m) { return m->Alpha(); }

void qvMeshTreeCheck(Mesh* m) { m->TreeCheck(); }

void qvMeshUpdateShadow(Mesh* m) { m->UpdateShadow(); }

// ---- Picking -----------------------------------------------------------------

Entity* qvPick(float ax, float ay, float az, float bx, float by, float bz, float radius) {
  // The pick runs along the segment from a to b with the given radius, and the entity found is
  // returned.
  return Pick::PickSegment(ax, ay, az, bx, by, bz, radius);
}

// ---- Stencil shadows -----------------------------------------------------------

void qvShadowColor(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
  ShadowObject::ShadowColor(r, g, b, a);
}
void qvShadowInit() { ShadowObject::ShadowInit(); }
// The ShadowObject argument is ignored; only the mesh reaches RemoveShadowfromMesh.
void qvRemoveShadowfromMesh(ShadowObject*, Mesh* mesh) { ShadowObject::RemoveShadowfromMesh(mesh); }
void qvShadowObjectUpdate(Camera* camera) { ShadowObject::Update(camera); }
void qvShadowObjectRenderVolume() { ShadowObject::RenderVolume(); }
void qvShadowObjectUpdateAnim(ShadowObject* s) { s->UpdateAnim(); }
void qvShadowObjectInit(ShadowObject* s) { s->Init(); }
void qvInitShadow(ShadowObject* s) { s->InitShadow(); }
void qvShadowObjectUpdateCaster(ShadowObject* s) { s->UpdateCaster(); }
void qvShadowRenderWorldZFail() { ShadowObject::ShadowRenderWorldZFail(); }

// ---- Sprite ------------------------------------------------------------------

void qvSpriteTexCoords(Sprite* s, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t tex_width, std::int32_t tex_height,
                       std::int32_t coord_set) {
  s->SpriteTexCoords(x, y, width, height, tex_width, tex_height, coord_set);
}

void qvSpriteVertexColor(Sprite* s, std::int32_t vertex, float r, float g, float b) {
  s->SpriteVertexColor(vertex, r, g, b);
}

// ---- Surface -----------------------------------------------------------------

Surface* qvSurfaceCopy(Surface* s) { return s->Copy(); }
void qvSurfaceColor(Surface* s, float r, float g, float b, float a) { s->SurfaceColor(r, g, b, a); }
void qvSurfaceRed(Surface* s, float r) { s->SurfaceRed(r); }
void qvSurfaceGreen(Surface* s, float g) { s->SurfaceGreen(g); }
void qvSurfaceBlue(Surface* s, float b) { s->SurfaceBlue(b); }
void qvSurfaceAlpha(Surface* s, float a) { s->SurfaceAlpha(a); }
void qvSurfaceUpdateNormals(Surface* s) { s->UpdateNormals(); }
float qvTriangleNX(Surface* s, std::int32_t tri) { return s->TriangleNX(tri); }
float qvTriangleNY(Surface* s, std::int32_t tri) { return s->TriangleNY(tri); }
float qvTriangleNZ(Surface* s, std::int32_t tri) { return s->TriangleNZ(tri); }
void qvSurfaceUpdateVBO(Surface* s) { s->UpdateVBO(); }
void qvSurfaceFreeVBO(Surface* s) { s->FreeVBO(); }
void qvSurfaceRemoveTri(Surface* s, std::int32_t tri) { s->RemoveTri(tri); }

// ---- Texture -----------------------------------------------------------------

Texture* qvTextureCopy(Texture* t, std::int32_t flags) { return t->Copy(flags); }

Texture* qvTexInList(Texture* t, void* texture_list) {
  // texture_list must point at a TrackedList<Texture*>; it is read through a const reference.
  return t->TexInList(*static_cast<const TrackedList<Texture*>*>(texture_list));
}

void qvTextureFilterFlags(Texture* t) { t->FilterFlags(); }

void qvTextureForgetImage(Texture* t) {
  // A null texture is ignored.
  if (t != nullptr) t->ForgetImage();
}

// Counts the mip levels of a full chain from the larger side down to 1, which is that side's bit
// length. For 256 × 64 the larger side 256 gives 9 levels (256, 128, ..., 1). For 300 × 10 it also
// gives 9, since 300 lies between 256 and 511.
std::int32_t qvCountMipmaps(Texture* t) {
  if (t == nullptr) return 0;
  const int m = t->width > t->height ? t->width : t->height;
  // A texture whose size was never set has no levels at all.
  if (m <= 0) return 0;
  int levels = 0;
  // The value is shifted as unsigned, halving at each step until it reaches 0, so the loop runs
  // once per bit.
  for (unsigned int v = static_cast<unsigned int>(m); v != 0; v >>= 1) ++levels;
  return levels;
}

void qvUploadMipmappedRGBA(std::uint32_t target, std::int32_t width, std::int32_t height,
                           const std::uint8_t* rgba) {
  UploadMipmappedRGBA(target, width, height, rgba);
}

// ---- Terrain -----------------------------------------------------------------

void qvTerrainRecreateROAM(Terrain* t) { t->RecreateROAM(); }

void qvTerrainDrawSub(Terrain* t, std::int32_t depth, float* p1, float* p2, float* p3) {
  // The three point arrays pass through as raw float pointers.
  t->drawsub(depth, p1, p2, p3);
}

void qvTerrainUpdateNormals(Terrain* t) { t->UpdateNormals(); }

void qvTerrainColTreeSub(Terrain* t, std::int32_t depth, float* p1, float* p2, float* p3) {
  t->col_tree_sub(depth, p1, p2, p3);
}

// ---- Virtual operations --------------------------------------------------------

void qvCameraUpdate(Camera* c) { c->Update(); }
void qvLightUpdate(Light* l) { l->Update(); }
// Despite the camera name, this takes any Entity and calls its Render.
void qvCameraRender(Entity* e) { e->Render(); }
void qvMeshRender(Mesh* m) { m->Render(); }
void qvUpdateTerrain(Terrain* t) { t->UpdateTerrain(); }

}  // extern "C"
