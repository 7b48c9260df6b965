// The extended commands of terrains, geospheres, octrees, fluids, particles
// and voxel sprites.
#include <string>

#include "wrapper/commands.h"
#include "wrapper/commands/dispatch.h"

namespace quarvel {

using dispatch::Ask;
using dispatch::Do;
using dispatch::DoFlat;

namespace {

// Turns a wrapper fluid into the engine's Fluid handle for the flat qv calls. A null Ref gives
// nullptr, so the Ref is never dereferenced when it is null.
Fluid* FluidOf(const Ref<TFluid>& fluid) { return fluid != nullptr ? fluid->fluid() : nullptr; }

// Does the same for geospheres: a null Ref gives nullptr, and any other Ref gives the engine
// Geosphere that the wrapper object holds.
Geosphere* GeosphereOf(const Ref<TGeosphere>& g) {
  return g != nullptr ? g->geosphere() : nullptr;
}

}  // namespace

// ---- Terrains ---------------------------------------------------------------------

Ref<TTerrain> CreateTerrain(int size, const Ref<TEntity>& parent) {
  // Creation goes straight to the static factory on the wrapper type, and parent is passed through
  // unchanged; the other Create and Load commands below follow this pattern.
  return TTerrain::CreateTerrain(size, parent);
}
Ref<TTerrain> LoadTerrain(const std::string& file, const Ref<TEntity>& parent) {
  return TTerrain::LoadTerrain(file, parent);
}
int ModifyTerrain(const Ref<TTerrain>& terrain, int x, int z, float height) {
  // Calls the wrapper member TTerrain::ModifyTerrain through dispatch::Do, which is given the Ref,
  // the member pointer and the grid point with its new height.
  return Do(terrain, &TTerrain::ModifyTerrain, x, z, height);
}
float TerrainHeight(const Ref<TTerrain>& terrain, int x, int z) {
  // The getters use Ask rather than Do, so they return the member's float result. TerrainX,
  // TerrainY and TerrainZ below also take a point given as x, y and z.
  return Ask(terrain, &TTerrain::TerrainHeight, x, z);
}
float TerrainX(const Ref<TTerrain>& terrain, float x, float y, float z) {
  return Ask(terrain, &TTerrain::TerrainX, x, y, z);
}
float TerrainY(const Ref<TTerrain>& terrain, float x, float y, float z) {
  return Ask(terrain, &TTerrain::TerrainY, x, y, z);
}
float TerrainZ(const Ref<TTerrain>& terrain, float x, float y, float z) {
  return Ask(terrain, &TTerrain::TerrainZ, x, y, z);
}

// ---- Metaballs and fluids ------------------------------------------------------------

Ref<TBlob> CreateBlob(const Ref<TFluid>& fluid, float radius, const Ref<TEntity>& parent) {
  // The blob is made against an existing fluid, which is passed in as a Ref.
  return TBlob::CreateBlob(fluid, radius, parent);
}
Ref<TFluid> CreateFluid() { return TFluid::CreateFluid(); }
int FluidArray(const Ref<TFluid>& fluid, float* data, int width, int height, int depth) {
  return Do(fluid, &TFluid::FluidArray, data, width, height, depth);
}
// The callback has TFluid's own FieldFunction type and is handed to the member unchanged.
int FluidFunction(const Ref<TFluid>& fluid, TFluid::FieldFunction function) {
  return Do(fluid, &TFluid::FluidFunction, function);
}
int FluidThreshold(const Ref<TFluid>& fluid, float threshold) {
  // Unlike FluidArray and FluidFunction, the threshold skips the wrapper member. It goes to the
  // engine's flat qvFluidThreshold on the Fluid that FluidOf finds.
  return DoFlat(FluidOf(fluid), qvFluidThreshold, threshold);
}

// ---- Geospheres and octrees ------------------------------------------------------------

Ref<TGeosphere> CreateGeosphere(int size, const Ref<TEntity>& parent) {
  return TGeosphere::CreateGeosphere(size, parent);
}
int GeosphereHeight(const Ref<TGeosphere>& geosphere, float height) {
  // The height goes to qvGeosphereHeight on the engine geosphere, while ModifyGeosphere below goes
  // through the wrapper member instead.
  return DoFlat(GeosphereOf(geosphere), qvGeosphereHeight, height);
}
Ref<TGeosphere> LoadGeosphere(const std::string& file, const Ref<TEntity>& parent) {
  return TGeosphere::LoadGeosphere(file, parent);
}
int ModifyGeosphere(const Ref<TGeosphere>& geosphere, int x, int z, float height) {
  return Do(geosphere, &TGeosphere::ModifyGeosphere, x, z, height);
}
Ref<TOcTree> CreateOcTree(float width, float height, float depth, const Ref<TEntity>& parent) {
  return TOcTree::CreateOcTree(width, height, depth, parent);
}
int OctreeBlock(const Ref<TOcTree>& octree, const Ref<TMesh>& mesh, int level, float x, float y,
                float z, float near_dist, float far_dist) {
  // OctreeBlock and OctreeMesh take the same arguments (mesh, level, position, and near and far
  // distances). Each passes them to its own TOcTree member.
  return Do(octree, &TOcTree::OctreeBlock, mesh, level, x, y, z, near_dist, far_dist);
}
int OctreeMesh(const Ref<TOcTree>& octree, const Ref<TMesh>& mesh, int level, float x, float y,
               float z, float near_dist, float far_dist) {
  return Do(octree, &TOcTree::OctreeMesh, mesh, level, x, y, z, near_dist, far_dist);
}

// ---- Particles -----------------------------------------------------------------------

Ref<TParticleEmitter> CreateParticleEmitter(const Ref<TEntity>& particle,
                                            const Ref<TEntity>& parent) {
  return TParticleEmitter::CreateParticleEmitter(particle, parent);
}
int EmitterVector(const Ref<TParticleEmitter>& emitter, float x, float y, float z) {
  return Do(emitter, &TParticleEmitter::EmitterVector, x, y, z);
}
int EmitterRate(const Ref<TParticleEmitter>& emitter, float rate) {
  return Do(emitter, &TParticleEmitter::EmitterRate, rate);
}
int EmitterParticleLife(const Ref<TParticleEmitter>& emitter, int life) {
  return Do(emitter, &TParticleEmitter::EmitterParticleLife, life);
}
int EmitterParticleFunction(const Ref<TParticleEmitter>& emitter,
                            TParticleEmitter::ParticleFunction function) {
  return Do(emitter, &TParticleEmitter::EmitterParticleFunction, function);
}
int EmitterParticleSpeed(const Ref<TParticleEmitter>& emitter, float speed) {
  return Do(emitter, &TParticleEmitter::EmitterParticleSpeed, speed);
}
int EmitterVariance(const Ref<TParticleEmitter>& emitter, float variance) {
  return Do(emitter, &TParticleEmitter::EmitterVariance, variance);
}
int ParticleColor(const Ref<TEntity>& sprite, float red, float green, float blue, float alpha) {
  // The particle commands take a plain entity. TEntity::GetInstance supplies the engine instance
  // passed to qvParticleColor, and ParticleVector and ParticleTrail get their instance the same
  // way.
  return DoFlat(TEntity::GetInstance(sprite), qvParticleColor, red, green, blue, alpha);
}
int ParticleVector(const Ref<TEntity>& sprite, float x, float y, float z) {
  return DoFlat(TEntity::GetInstance(sprite), qvParticleVector, x, y, z);
}
int ParticleTrail(const Ref<TEntity>& sprite, int length) {
  return DoFlat(TEntity::GetInstance(sprite), qvParticleTrail, length);
}

// ---- Voxel sprites -----------------------------------------------------------------------

Ref<TVoxelSprite> CreateVoxelSprite(int slices, const Ref<TEntity>& parent) {
  // The slice count is passed to the factory unchanged.
  return TVoxelSprite::CreateVoxelSprite(slices, parent);
}
int VoxelSpriteMaterial(const Ref<TVoxelSprite>& voxel_sprite, const Ref<TMaterial>& material) {
  // The material is passed as a Ref to the TVoxelSprite member.
  return Do(voxel_sprite, &TVoxelSprite::VoxelSpriteMaterial, material);
}

}  // namespace quarvel
