// Terrain: a height-map terrain, and the base of the whole terrain family
// (Geosphere, OcTree). A terrain owns a square grid of raw heights and their
// normals; it keeps no mesh. For every camera that renders it, it builds a
// triangle mesh adapted to that camera (UpdateTerrain: finer near the eye,
// nothing outside the view) into the shared vertex stream and draws it.
//
// Grid storage: vertex (x, z), 0 <= x, z <= S with S = (int)size, is entry
// x * S + z of `height` (and x * S + z times three of `normals`): the row
// stride is S, not S + 1, so the entry (x, S) is the same as (x + 1, 0).
// Both arrays hold (S + 1)^2 entries and start at zero. A grid vertex lies at
// terrain-local (x, height * vsize, z) in the stored form the renderer uses
// (engine convention: z negated), that is at public local (x, y, -z).
//
// Level of detail: the grid square is cut along its anti-diagonal into two
// right triangles (the roots), and each triangle splits at the midpoint of
// its hypotenuse into two halves while the per-depth threshold
// level2dzsize[depth] exceeds 3e-9 times the squared distance from that
// midpoint to the eye (depth 20 at most). A midpoint at whole grid
// coordinates reads its grid vertex; one that falls between grid vertices
// (the finest splits, or any split of a grid whose size is not a power of
// two) takes the mean of its hypotenuse's two ends.
//
// Every array read is checked against the array's length; a read outside
// gives 0. Terrains are not entered in the engine's entity list when created
// (only their copies are), but they always stand in terrain_list.
//
// Members are declared in binding order: engine/api/members/terrain.inc holds the
// member numbers through which the flat layer hands the members out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/draw_hold.h"
#include "engine/core/shader_slot.h"
#include "engine/core/entity.h"
#include "engine/core/tracked_list.h"

class Camera;
class ColTree;
class ColTreeInput;
class CollisionSweep;
class Shader;
class TerrainReadLog;

// One corner of a level-of-detail triangle: position in grid space (stored
// form, y scaled by vsize) and the normal that goes with it.
struct TerrainCorner {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
};

class Terrain : public Entity {
 public:
  static TrackedList<Terrain*> terrain_list;  // every terrain-family object alive
  static int triangleindex;                   // triangles of the last mesh or collision build
  static ColTreeInput* col_input;             // collision input under construction
  static std::vector<float> vertices;         // vertex stream of the last mesh build, 8 floats a vertex
  float size = 0.0f;                          // grid size S
  float vsize = 30.0f;                        // vertical scale
  float level2dzsize[21] = {};                // split thresholds by depth
  float* height = nullptr;                    // heights, (S + 1)^2 entries (null without)
  ColTree* col_tree = nullptr;                // collision tree, owned
  Camera* eyepoint = nullptr;                 // camera the next mesh build serves
  ShaderSlot ShaderMat;                       // shader for drawing, or null

  // Working members, not handed out.
  float* normals = nullptr;                   // three floats per grid entry (null without)
  float eye_x = 0.0f, eye_y = 0.0f, eye_z = 0.0f;  // eye of the last build, grid space
  float radius_scale = 0.0f;                  // largest global scale, absolute
  static float sweep_point[3];                // the tested sweep's line during a TreeCheck
  static float sweep_vector[3];
  static float sweep_reach;                   // how far the moving sphere reaches from that line

  // Memoisation of builds (on by default). Tests switch it off to compare.
  static bool memo_enabled;

  // ---- Virtual operations (slots as in entity.h) -------------------------
  Entity* CopyEntity(Entity* parent) override;  // 0
  void FreeEntity() override;                   // 1
  // 2, 3: the entity's empty Update and Render.
  // 4: builds the mesh for eyepoint and draws it (engine/render).
  virtual void UpdateTerrain();
  // 5: rebuilds col_tree for one tested motion: the triangles whose bounding
  // spheres meet the line of the sweep's current step, finer near its start.
  // A step without motion gives an empty tree. The line is taken back from
  // sweep space (y scaled for an ellipsoid) to world space first.
  virtual void TreeCheck(const CollisionSweep* sweep);
  // What the collision update and picking test: the tree rebuilt by
  // TreeCheck around the sweep under test.
  ColTree* CollisionTree(const CollisionSweep& sweep) override;

  // ---- Creation ------------------------------------------------------------
  // A terrain of size x size cells. A size of 0 or less makes no arrays; a
  // size above kMaxMapWidth, whose arrays no machine holds, makes nothing
  // (null, one "Error: " line).
  static Terrain* CreateTerrain(int size, Entity* parent = nullptr);
  // A terrain whose heights are the grey values / 255 of an image, row x of
  // the image becoming grid row x. A missing or unreadable image, or one
  // wider than kMaxMapWidth, gives a flat 128 x 128 terrain. Never null.
  static Terrain* LoadTerrain(const std::string& file, Entity* parent = nullptr);
  static constexpr int kMaxMapWidth = 8192;

  // ---- Heights and normals ---------------------------------------------------
  // Outside 0..S on either axis (or outside the array) nothing is stored and
  // the height read is 0.
  void ModifyTerrain(int x, int z, float new_height);
  float TerrainHeight(int x, int z);
  // The world point in the terrain's space: x, the height of the surface
  // under it (terrain-space y), and public z.
  float TerrainX(float x, float y, float z);
  float TerrainY(float x, float y, float z);
  float TerrainZ(float x, float y, float z);
  // Recomputes the normals from the heights by central differences (not
  // normalised; y = 2 * vsize / size).
  void UpdateNormals();

  // ---- Level of detail --------------------------------------------------------
  // Builds the mesh for eyepoint into `vertices` without drawing. With no
  // eyepoint (or on a geosphere or octree) the build makes 0 triangles.
  void RecreateROAM();
  // The mesh recursion on one triangle (corners x, y, z in grid space; the
  // normals of the corners are read at their grid index).
  void drawsub(int depth, const float* p1, const float* p2, const float* p3);

  // The collision recursion on one triangle; outside a collision build
  // (no col_input) it does nothing.
  void col_tree_sub(int depth, const float* p1, const float* p2, const float* p3);

  // Whether the infinite line through o along e meets the sphere of the
  // given radius around c (never for a zero e).
  static bool LineMeetsSphere(const float* o, const float* e, const float* c, float radius);

  // Number of grid entries the arrays hold (0 without arrays).
  long long GridEntries() const { return grid_entries_; }
  // Reads with the bounds check (0 outside).
  float HeightAt(long long k) const {
    return k >= 0 && k < grid_entries_ ? height[k] : 0.0f;
  }
  void NormalAt(long long k, float* out) const;

  // Takes a camera out of every terrain (its eyepoint and its memos): called
  // when the camera is freed.
  static void ForgetCamera(Camera* camera);

  // A draw that runs an application's functions holds the terrain it draws
  // (engine/core/draw_hold.h): freed meanwhile, the terrain releases
  // everything at once but its record, which goes when the hold ends.
  using DrawHold = DrawHoldOf<Terrain>;
  // Drops the memos of this terrain (for tests and after edits that bypass
  // the memo's checks).
  void ClearMemos();

  struct LodMemo;

 protected:
  Terrain();
  ~Terrain() override;

  // The grid-space point taken through the world matrix, in world public
  // space (z negated back).
  void WorldPublic(float x, float y, float z, float* out) const;

  // A height map's pixels as one 8-bit grey channel, found through the
  // resource path; null when the file is missing (the resource path prints
  // its line), cannot be decoded, or is wider than kMaxMapWidth (one
  // "Error: " line).
  using Pixels = std::unique_ptr<unsigned char, void (*)(void*)>;
  static Pixels LoadHeightMap(const std::string& file, int* width, int* height);

  // Whether a creation size is at most kMaxMapWidth, the widest height map
  // the loaders take; otherwise one "Error: " line naming the kind.
  static bool SizeHeld(int size, const char* kind);

  // Entity defaults, parent link, terrain list, empty collision tree and
  // the ambient shader: what every terrain-family creator does first.
  void InitTerrainBase(Entity* parent);
  // The copy steps shared by the family: the entity part under parent,
  // size, vsize, shader and thresholds, an empty collision tree, the list.
  void CopyTerrainBaseInto(Terrain* copy, Entity* parent);
  // The terrain-family part of freeing: terrain list, collision tree, memos.
  void ReleaseTerrainBase();
  // The end of a terrain kind's FreeEntity: delete, or, while a draw holds
  // the terrain, leave the record for the hold to delete when it ends.
  void DeleteUnlessHeld();
  // What a draw hold does when it ends on a terrain freed meanwhile.
  friend class DrawHoldOf<Terrain>;
  static void FinishHeldFree(Terrain* terrain) { delete terrain; }
  // Allocates zeroed arrays: `entries` heights and, when with_normals,
  // 3 * entries normals.
  void AllocateGrid(long long entries, bool with_normals);
  void FreeGrid();

  // Kind of the terrain family: only a plain terrain runs the grid builds.
  virtual bool IsHeightGrid() const { return true; }

  // Largest global scale factor, absolute.
  float LargestWorldScale();
  // The global position of eyepoint in this terrain's space (stored form).
  void EyeInTerrainSpace(float* x, float* y, float* z);

  // Per-camera memos of the last mesh build, and the memo of the last
  // collision build.
  std::vector<std::unique_ptr<LodMemo>> memos_;
  std::unique_ptr<LodMemo> col_memo_;
  LodMemo* MemoFor(Camera* camera);
  // The log that the running build records its array reads in (null when
  // no memo is being made).
  TerrainReadLog* reads_ = nullptr;

  // Whether a sphere around a grid-space point lies (partly) inside the
  // eyepoint's frustum, with the point taken through the world matrix.
  bool SphereInView(float x, float y, float z, float radius) const;

 private:
  void FillThresholds(int grid_size);
  void DrawRecurse(int depth, const TerrainCorner& p1, const TerrainCorner& p2,
                   const TerrainCorner& p3);
  void ColRecurse(int depth, const TerrainCorner& p1, const TerrainCorner& p2,
                  const TerrainCorner& p3);
  void EmitColTriangle(const TerrainCorner& p1, const TerrainCorner& p2, const TerrainCorner& p3);
  void EmitMeshTriangle(const TerrainCorner& p1, const TerrainCorner& p2, const TerrainCorner& p3);
  // The midpoint of the hypotenuse p1-p3 and its height and normal.
  TerrainCorner Midpoint(const TerrainCorner& p1, const TerrainCorner& p3);
  static float BoundingRadius(const TerrainCorner& m, const TerrainCorner& p1,
                              const TerrainCorner& p2, const TerrainCorner& p3);
  bool SplitsAt(int depth, const TerrainCorner& m) const;
  // Array reads of the builds (bounds-checked, logged for the memo).
  float ReadHeight(long long k);
  void ReadNormal(long long k, float* out);
  // The inputs every grid build depends on, besides its eye or line.
  void MemoKey(std::vector<float>& key);
  // A corner from an outside caller's three floats.
  TerrainCorner CornerFrom(const float* p);
  TerrainCorner GridCorner(int x, int z);

  long long grid_entries_ = 0;
  std::vector<float> height_store_;
  std::vector<float> normal_store_;
};
