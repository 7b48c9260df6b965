// TTerrain: the wrapper of the engine's terrain family (height-map terrains,
// and through TGeosphere and TOcTree the spherical and octree kinds).
// Besides the entity's members it binds the grid size, the vertical scale,
// the split thresholds and the first height, holds the camera the next mesh
// build serves (eyepoint) and the shader it draws with (ShaderMat), and, as
// type-level data, mirrors the engine's terrain list in terrain_list and
// points at the triangle count and the vertex stream of the last build.
//
// Terrains that an application creates stand in no entity list (only their
// copies do), but every terrain-family object stands in the terrain list.
//
// Ownership: a terrain wrapper is held by entity_map, terrain_list, its
// parent's (or the root's) child_list and the application; it holds the
// wrappers of its eyepoint and shader. Freeing it, or a subtree holding it,
// takes it out of terrain_list.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0 or Null.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "wrapper/scene/entity.h"

namespace quarvel {

class TCamera;
class TMesh;
class TShader;

class TTerrain : public TEntity {
 public:
  // ---- Fields after TEntity's, in declaration order ---------------------------
  float* size = nullptr;
  float* vsize = nullptr;
  float* level2dzsize = nullptr;  // the first of the 21 thresholds
  float* height = nullptr;        // the height array's first element (Null without heights)
  Ref<TCamera> eyepoint;          // the existing wrapper of the engine's eyepoint
  Ref<TShader> ShaderMat;         // the existing wrapper of the engine's shader

  // ---- Globals ------------------------------------------------------------------
  // Mirror of the engine's terrain list (cursor: terrain_list().cursor).
  static MirrorOf<TTerrain>& terrain_list();
  // The triangle count of the last mesh or collision build (bound by InitGlobals).
  static inline std::int32_t* triangleindex = nullptr;
  // The vertex stream of the last mesh build, eight floats a vertex: its
  // storage moves as it grows, so UpdateTerrain fetches it after every build.
  static inline float* vertices = nullptr;

  // The engine terrain; null once freed and for an entity of another kind.
  Terrain* terrain() const { return dynamic_cast<Terrain*>(entity()); }

  // ---- Methods ----------------------------------------------------------------------
  TTerrain();
  ~TTerrain() override;
  // Always a new terrain wrapper for the address (Null for 0).
  static Ref<TTerrain> CreateObject(Entity* address);
  static void InitGlobals();
  void InitFields() override;
  // A copy (a geosphere's or an octree's too) wrapped as a terrain.
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  void Update() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // TEntity's single append, then terrain_list's.
  static void AddList_(WrapperList& list);
  // terrain_list's full copy; other lists as TEntity copies them.
  static void CopyList_(WrapperList& list);
  // Only while exists is 1: leaves terrain_list, then TEntity's free.
  void FreeEntity() override;

  static void DebugGlobals(int debug_subs, int debug_level);
  static Ref<TTerrain> CreateTerrain(int grid_size, const Ref<TEntity>& parent);
  static Ref<TTerrain> LoadTerrain(const std::string& file, const Ref<TEntity>& parent);
  void ModifyTerrain(int x, int z, float new_height);
  float TerrainHeight(int x, int z);
  float TerrainX(float x, float y, float z);
  float TerrainY(float x, float y, float z);
  float TerrainZ(float x, float y, float z);
  // The engine's build and draw for the eyepoint; `vertices` is fetched anew.
  void UpdateTerrain();
  void RecreateROAM();
  // The mesh recursion on one triangle of three grid-space points.
  void drawsub(int level, std::array<float, 3>& p1, std::array<float, 3>& p2,
               std::array<float, 3>& p3);
  void UpdateNormals();
  // The collision recursion on one triangle (adds nothing outside a collision build).
  void col_tree_sub(int level, std::array<float, 3>& p1, std::array<float, 3>& p2,
                    std::array<float, 3>& p3);

  // Also takes the wrapper out of terrain_list (a subtree free reaches it here).
  void FreeEntityList() override;

 protected:
  void ReleaseFields() override;
};

class TGeosphere : public TTerrain {
 public:
  Geosphere* geosphere() const { return dynamic_cast<Geosphere*>(entity()); }

  TGeosphere();
  ~TGeosphere() override;
  static Ref<TGeosphere> CreateObject(Entity* address);
  void InitFields() override;

  static Ref<TGeosphere> CreateGeosphere(int grid_size, const Ref<TEntity>& parent);
  static Ref<TGeosphere> LoadGeosphere(const std::string& file, const Ref<TEntity>& parent);
  void ModifyGeosphere(int x, int z, float new_height);
  void GeosphereHeight(float new_height);
};

class TOcTree : public TTerrain {
 public:
  OcTree* octree() const { return dynamic_cast<OcTree*>(entity()); }

  TOcTree();
  ~TOcTree() override;
  static Ref<TOcTree> CreateObject(Entity* address);
  void InitFields() override;

  static Ref<TOcTree> CreateOcTree(float width, float height_value, float depth,
                                   const Ref<TEntity>& parent);
  void OctreeBlock(const Ref<TMesh>& mesh, int level, float x, float y, float z, float near_dist,
                   float far_dist);
  void OctreeMesh(const Ref<TMesh>& mesh, int level, float x, float y, float z, float near_dist,
                  float far_dist);
};

}  // namespace quarvel
