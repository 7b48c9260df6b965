/*
 * Gives each special entity kind its wrapper: create calls ask the engine and wrap its answer
 * through the kind's own CreateObject, and setters forward to the engine object only while the
 * wrapper finds one. Blob and emitter copies go through CopyAs, which keeps the pick mirror in
 * step with what the engine listed during the copy. A file-scope initializer registers
 * WrapSpecialKind during static start-up, so code that wraps meshes by engine kind also knows
 * fluids, voxel sprites, particle batches and batch-sprite kinds.
 */
#include "wrapper/special/special_entities.h"

#include "wrapper/scene/pick.h"
#include "wrapper/special/batch_sprite.h"

namespace quarvel {

namespace {

Entity* Inst(const Ref<TEntity>& e) { return InstanceAs<Entity>(e); }

// A copy the engine makes of an entity kind, wrapped by the kind's
// CreateObject; the engine lists copies of pickable entities as pickable
// too: one single append to pick_list for each.
template <class W>
Ref<TEntity> CopyAs(Entity* e, const Ref<TEntity>& new_parent) {
  // A freed or unbound receiver has no engine entity: no copy is made and the pick mirror is left
  // as it was.
  if (e == nullptr) return nullptr;
  // The pickable count is read before the copy so AddListSince appends just what the engine added
  // during it; 4 before and 6 after means two appends.
  const std::int32_t pickable_before = TPick::EngineSize();
  Ref<W> copy = W::CreateObject(qvCopyEntity(e, Inst(new_parent)));
  TPick::AddListSince(pickable_before);
  return copy;
}

// The special kinds' part of WrapMeshByKind (scene/mesh.h).
Ref<TMesh> WrapSpecialKind(Entity* address) {
  // The first matching cast decides, so an address that passes more than one of these tests gets
  // the kind tested earlier.
  if (dynamic_cast<Fluid*>(address) != nullptr) return TFluid::CreateObject(address);
  if (dynamic_cast<VoxelSprite*>(address) != nullptr) return TVoxelSprite::CreateObject(address);
  if (dynamic_cast<ParticleBatch*>(address) != nullptr) return TParticleBatch::CreateObject(address);
  if (dynamic_cast<BatchSpriteMesh*>(address) != nullptr) return TBatchSpriteMesh::CreateObject(address);
  if (dynamic_cast<BatchSprite*>(address) != nullptr) return TBatchSprite::CreateObject(address);
  // Null tells the caller the address is none of these special kinds, leaving the choice of
  // wrapper to it.
  return nullptr;
}

}  // namespace

// Every program that links the wrapper links this file through this name
// (CMakeLists.txt asks the linker for it), so copies are wrapped by their
// special kind even where the program names no special wrapper itself.
extern "C" {
extern const bool quarvel_special_kind_wrap_set;
// The comma expression runs SetSpecialKindWrap during static initialization and then stores true;
// the constant's value is never read in this file.
const bool quarvel_special_kind_wrap_set = (SetSpecialKindWrap(&WrapSpecialKind), true);
}

// ---- TFluid ------------------------------------------------------------------------

TFluid::TFluid() { LogNew("TFluid"); }

TFluid::~TFluid() { LogDel("TFluid"); }

Ref<TFluid> TFluid::CreateObject(Entity* address) { return NewWrapper<TFluid>(address); }

// No members of its own are bound; the mesh base does all the binding.
void TFluid::InitFields() { TMesh::InitFields(); }

Ref<TFluid> TFluid::CreateFluid() { return CreateObject(qvCreateFluid()); }

void TFluid::FluidArray(float* data, int width, int height, int depth) {
  if (Fluid* f = fluid()) qvFluidArray(f, data, width, height, depth);
}

void TFluid::FluidFunction(FieldFunction function) {
  if (Fluid* f = fluid()) qvFluidFunction(f, function);
}

void TFluid::FluidThreshold(float threshold) {
  if (Fluid* f = fluid()) qvFluidThreshold(f, threshold);
}

// ---- TBlob -------------------------------------------------------------------------

TBlob::TBlob() { LogNew("TBlob"); }

TBlob::~TBlob() { LogDel("TBlob"); }

Ref<TBlob> TBlob::CreateObject(Entity* address) { return NewWrapper<TBlob>(address); }

void TBlob::InitFields() { TEntity::InitFields(); }

// The copy is wrapped as TBlob, so blob() still finds its engine blob.
Ref<TEntity> TBlob::CopyEntity(const Ref<TEntity>& new_parent) {
  return CopyAs<TBlob>(entity(), new_parent);
}

void TBlob::Update() {}

Ref<TBlob> TBlob::CreateBlob(const Ref<TFluid>& fluid, float radius, const Ref<TEntity>& parent) {
  // A Null fluid, or one whose mesh is not a Fluid underneath, gives 0 as owner; dynamic_cast in
  // fluid() decides.
  Fluid* owner = fluid != nullptr ? fluid->fluid() : nullptr;
  return CreateObject(qvCreateBlob(owner, radius, Inst(parent)));
}

// ---- TVoxelSprite ------------------------------------------------------------------

TVoxelSprite::TVoxelSprite() { LogNew("TVoxelSprite"); }

TVoxelSprite::~TVoxelSprite() { LogDel("TVoxelSprite"); }

Ref<TVoxelSprite> TVoxelSprite::CreateObject(Entity* address) {
  return NewWrapper<TVoxelSprite>(address);
}

void TVoxelSprite::InitFields() { TMesh::InitFields(); }

Ref<TVoxelSprite> TVoxelSprite::CreateVoxelSprite(int slices, const Ref<TEntity>& parent) {
  return CreateObject(qvCreateVoxelSprite(slices, Inst(parent)));
}

void TVoxelSprite::VoxelSpriteMaterial(const Ref<TMaterial>& material) {
  // A Null material passes 0 through InstanceAs; a voxel sprite that is freed or not a VoxelSprite
  // underneath makes no engine call.
  if (VoxelSprite* v = voxel_sprite()) qvVoxelSpriteMaterial(v, InstanceAs<Texture>(material));
}

// ---- TParticleBatch ----------------------------------------------------------------

TParticleBatch::TParticleBatch() { LogNew("TParticleBatch"); }

TParticleBatch::~TParticleBatch() { LogDel("TParticleBatch"); }

Ref<TParticleBatch> TParticleBatch::CreateObject(Entity* address) {
  return NewWrapper<TParticleBatch>(address);
}

// This file has no create call for particle batches: their addresses get this wrapper through
// WrapSpecialKind.
void TParticleBatch::InitFields() { TMesh::InitFields(); }

// ---- TParticleEmitter --------------------------------------------------------------

TParticleEmitter::TParticleEmitter() { LogNew("TParticleEmitter"); }

TParticleEmitter::~TParticleEmitter() { LogDel("TParticleEmitter"); }

Ref<TParticleEmitter> TParticleEmitter::CreateObject(Entity* address) {
  return NewWrapper<TParticleEmitter>(address);
}

void TParticleEmitter::InitFields() { TEntity::InitFields(); }

Ref<TEntity> TParticleEmitter::CopyEntity(const Ref<TEntity>& new_parent) {
  // As with blobs, the copy keeps its own wrapper type, so emitter() works on it.
  return CopyAs<TParticleEmitter>(entity(), new_parent);
}

void TParticleEmitter::Update() {}

Ref<TParticleEmitter> TParticleEmitter::CreateParticleEmitter(const Ref<TEntity>& particle,
                                                              const Ref<TEntity>& parent) {
  // Both arguments go through Inst, so a Null particle or parent reaches the engine as 0.
  return CreateObject(qvCreateParticleEmitter(Inst(particle), Inst(parent)));
}

void TParticleEmitter::EmitterVector(float x, float y, float z) {
  // Each Emitter setter forwards only while emitter() finds a ParticleEmitter; on a freed wrapper
  // or another kind it does nothing.
  if (ParticleEmitter* e = emitter()) qvEmitterVector(e, x, y, z);
}

void TParticleEmitter::EmitterRate(float rate) {
  if (ParticleEmitter* e = emitter()) qvEmitterRate(e, rate);
}

void TParticleEmitter::EmitterParticleLife(int life) {
  if (ParticleEmitter* e = emitter()) qvEmitterParticleLife(e, life);
}

void TParticleEmitter::EmitterParticleFunction(ParticleFunction function) {
  if (ParticleEmitter* e = emitter()) qvEmitterParticleFunction(e, function);
}

void TParticleEmitter::EmitterParticleSpeed(float speed) {
  if (ParticleEmitter* e = emitter()) qvEmitterParticleSpeed(e, speed);
}

void TParticleEmitter::EmitterVariance(float variance) {
  if (ParticleEmitter* e = emitter()) qvEmitterVariance(e, variance);
}

}  // namespace quarvel
