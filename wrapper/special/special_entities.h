// Wrappers of the special entity kinds: metaball fluids (TFluid) and their
// blobs (TBlob), voxel sprites (TVoxelSprite), particle emitters
// (TParticleEmitter) and the particle batches the engine makes for
// render-mode-3 sprites (TParticleBatch). They bind no members of their own:
// each is its base kind's wrapper (TMesh or TEntity) with a CreateObject of
// its own type and forwarders to its engine class.
//
// Callbacks go to the engine unchanged: a fluid's field function gets public
// world coordinates, an emitter's particle function the engine particle and
// its remaining life; both run on the main thread inside the engine's render
// and update calls.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0 or Null.
#pragma once

#include <cstdint>

#include "wrapper/material/texture.h"
#include "wrapper/scene/mesh.h"

namespace quarvel {

class TFluid : public TMesh {
 public:
  // The field sampled at a point (public world coordinates).
  using FieldFunction = qvFieldCallback;

  Fluid* fluid() const { return dynamic_cast<Fluid*>(mesh()); }

  TFluid();
  ~TFluid() override;
  static Ref<TFluid> CreateObject(Entity* address);
  void InitFields() override;

  static Ref<TFluid> CreateFluid();
  // The grid is referenced, not copied: it must outlive the fluid's renders
  // and hold width x height x depth floats.
  void FluidArray(float* data, int width, int height, int depth);
  // Null restores the blob field.
  void FluidFunction(FieldFunction function);
  void FluidThreshold(float threshold);
};

class TBlob : public TEntity {
 public:
  Blob* blob() const { return dynamic_cast<Blob*>(entity()); }

  TBlob();
  ~TBlob() override;
  static Ref<TBlob> CreateObject(Entity* address);
  void InitFields() override;
  // A blob of the same fluid and charge, wrapped as a blob.
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  void Update() override;

  // A blob of the fluid (Null: of none) with that charge.
  static Ref<TBlob> CreateBlob(const Ref<TFluid>& fluid, float radius, const Ref<TEntity>& parent);
};

class TVoxelSprite : public TMesh {
 public:
  VoxelSprite* voxel_sprite() const { return dynamic_cast<VoxelSprite*>(mesh()); }

  TVoxelSprite();
  ~TVoxelSprite() override;
  static Ref<TVoxelSprite> CreateObject(Entity* address);
  void InitFields() override;

  static Ref<TVoxelSprite> CreateVoxelSprite(int slices, const Ref<TEntity>& parent);
  // The 3D texture goes into the next of eight material slots.
  void VoxelSpriteMaterial(const Ref<TMaterial>& material);
};

class TParticleBatch : public TMesh {
 public:
  TParticleBatch();
  ~TParticleBatch() override;
  static Ref<TParticleBatch> CreateObject(Entity* address);
  void InitFields() override;
};

class TParticleEmitter : public TEntity {
 public:
  // Called per live particle and world update with the engine particle and
  // its remaining life.
  using ParticleFunction = qvParticleCallback;

  ParticleEmitter* emitter() const { return dynamic_cast<ParticleEmitter*>(entity()); }

  TParticleEmitter();
  ~TParticleEmitter() override;
  static Ref<TParticleEmitter> CreateObject(Entity* address);
  void InitFields() override;
  // An emitter with the same settings and template, wrapped as an emitter.
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  void Update() override;

  // Copies of the particle entity are emitted (a Null one emits nothing).
  static Ref<TParticleEmitter> CreateParticleEmitter(const Ref<TEntity>& particle,
                                                     const Ref<TEntity>& parent);
  void EmitterVector(float x, float y, float z);
  void EmitterRate(float rate);
  void EmitterParticleLife(int life);
  void EmitterParticleFunction(ParticleFunction function);
  void EmitterParticleSpeed(float speed);
  void EmitterVariance(float variance);
};

}  // namespace quarvel
