// Flat commands of the special entities: batch sprites, particle emitters and
// particle batches, fluids and blobs, voxel sprites.
#include <list>
#include <string>

#include "engine/api/flag.h"
#include "engine/api/quarvel.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"
#include "engine/special/blob.h"
#include "engine/special/fluid.h"
#include "engine/special/particle_batch.h"
#include "engine/special/particle_emitter.h"
#include "engine/special/voxel_sprite.h"

namespace {

// The batch mesh's sprite list by list number (engine/api/members), or null.
const std::list<BatchSprite*>* SpriteList(BatchSpriteMesh* mesh, int list_no) {
  // The cases come from the member catalogue. QV_SpriteList, defined just before expand.inc is
  // included, turns each sprite-list entry into a case that returns the address of that member of
  // the mesh. A number that matches no entry falls to default and gives null.
  switch (list_no) {
#define QV_SpriteList(cls, number, name) case number: return &mesh->name;
#define QV_CATALOGUE "engine/api/members/batch_sprite_mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

// ---- Batch sprites ------------------------------------------------------------------

BatchSpriteMesh* qvCreateBatchMesh(int batch_id) { return BatchSprite::CreateBatchMesh(batch_id); }

BatchSprite* qvCreateBatchSprite(Entity* parent) { return BatchSprite::CreateBatchSprite(parent); }

BatchSpriteMesh* qvLoadBatchTexture(const char* file, int flags, int batch_id) {
  return BatchSprite::LoadBatchTexture(std::string(file), flags, batch_id);
}

void qvBatchSpriteParent(int batch_id, Entity* parent, int global) {
  BatchSprite::BatchSpriteParent(batch_id, parent, Flag(global));
}

BatchSpriteMesh* qvBatchSpriteEntity(BatchSprite* sprite) {
  return BatchSprite::BatchSpriteEntity(sprite);
}

void qvBatchSpriteOrigin(BatchSprite* sprite, float x, float y, float z) {
  sprite->BatchSpriteOrigin(x, y, z);
}

std::int32_t qvBatchSpriteMeshListSize(BatchSpriteMesh* mesh, int list_no) {
  // A null mesh or a list number with no list gives 0, the same as an empty list, so a 0 does not
  // tell those cases apart.
  if (mesh == nullptr) return 0;
  const std::list<BatchSprite*>* sprites = SpriteList(mesh, list_no);
  return sprites != nullptr ? static_cast<std::int32_t>(sprites->size()) : 0;
}

// Copies sprite pointers in list order into the caller's array and returns how many were written.
// For example, a list of 5 with capacity 3 fills out[0..2] and returns 3; a capacity of 0 or below
// writes nothing. qvBatchSpriteMeshListSize gives the capacity that takes the whole list.
std::int32_t qvBatchSpriteMeshListCopy(BatchSpriteMesh* mesh, int list_no, BatchSprite** out,
                                       std::int32_t capacity) {
  if (mesh == nullptr || out == nullptr) return 0;
  const std::list<BatchSprite*>* sprites = SpriteList(mesh, list_no);
  if (sprites == nullptr) return 0;
  std::int32_t n = 0;
  for (BatchSprite* s : *sprites) {
    // The bound is tested before each write, so out is never written at or past index capacity.
    if (n >= capacity) break;
    out[n++] = s;
  }
  return n;
}

// ---- Particle emitters and particle batches ----------------------------------------

ParticleEmitter* qvCreateParticleEmitter(Entity* particle, Entity* parent) {
  return ParticleEmitter::CreateParticleEmitter(particle, parent);
}

void qvEmitterVector(ParticleEmitter* emitter, float x, float y, float z) {
  emitter->EmitterVector(x, y, z);
}

void qvEmitterRate(ParticleEmitter* emitter, float rate) { emitter->EmitterRate(rate); }

// The particle life is given in frames, as an int.
void qvEmitterParticleLife(ParticleEmitter* emitter, int frames) {
  emitter->EmitterParticleLife(frames);
}

void qvEmitterParticleSpeed(ParticleEmitter* emitter, float speed) {
  emitter->EmitterParticleSpeed(speed);
}

void qvEmitterVariance(ParticleEmitter* emitter, float variance) {
  emitter->EmitterVariance(variance);
}

void qvEmitterParticleFunction(ParticleEmitter* emitter, qvParticleCallback callback) {
  emitter->EmitterParticleFunction(callback);
}

void qvParticleColor(Entity* sprite, float red, float green, float blue, float alpha) {
  ParticleBatch* batch = ParticleBatch::BatchOf(sprite);
  // The colour channels are read as 0–255 and scaled by 1/255 in double before narrowing; alpha is
  // taken as given. Each stored value then gets 2.0 added, so red 255 becomes 1.0 + 2.0 = 3.0 and
  // alpha 0.5 becomes 2.5.
  constexpr double k = 1.0 / 255.0;
  batch->brush.red = static_cast<float>(red * k + 2.0);
  batch->brush.green = static_cast<float>(green * k + 2.0);
  batch->brush.blue = static_cast<float>(blue * k + 2.0);
  batch->brush.alpha = alpha + 2.0f;
}

// The trail length is stored as given, with no range check here.
void qvParticleTrail(Entity* sprite, int length) { ParticleBatch::BatchOf(sprite)->trail = length; }

void qvParticleVector(Entity* sprite, float x, float y, float z) {
  // Like the other particle commands, this reaches the batch through ParticleBatch::BatchOf on the
  // sprite and then writes its px, py and pz fields.
  ParticleBatch* batch = ParticleBatch::BatchOf(sprite);
  batch->px = x;
  batch->py = y;
  batch->pz = z;
}

// ---- Fluids and blobs ------------------------------------------------------------------

Fluid* qvCreateFluid() { return Fluid::CreateFluid(); }

// The threshold is written straight into the field; nothing else is recomputed by this call.
void qvFluidThreshold(Fluid* fluid, float threshold) { fluid->threshold = threshold; }

void qvFluidArray(Fluid* fluid, float* grid, int width, int height, int depth) {
  // The caller's grid pointer is passed on together with its width, height and depth.
  fluid->FluidArray(grid, width, height, depth);
}

void qvFluidFunction(Fluid* fluid, qvFieldCallback callback) { fluid->FluidFunction(callback); }

Blob* qvCreateBlob(Fluid* fluid, float charge, Entity* parent) {
  return Blob::CreateBlob(fluid, charge, parent);
}

// ---- Voxel sprites -----------------------------------------------------------------------

VoxelSprite* qvCreateVoxelSprite(int slices, Entity* parent) {
  return VoxelSprite::CreateVoxelSprite(slices, parent);
}

void qvVoxelSpriteMaterial(VoxelSprite* sprite, Texture* material) {
  sprite->VoxelSpriteMaterial(material);
}

}  // extern "C"
