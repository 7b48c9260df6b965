// Flat commands of the terrain family: height-map terrains, geospheres and
// octrees.
#include <string>

#include "engine/api/quarvel.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"

extern "C" {

// ---- Terrains ----------------------------------------------------------------------------

Terrain* qvCreateTerrain(int size, Entity* parent) { return Terrain::CreateTerrain(size, parent); }

Terrain* qvLoadTerrain(const char* file, Entity* parent) {
  // The file name is copied into a std::string for Terrain::LoadTerrain, and parent is passed on
  // as given.
  return Terrain::LoadTerrain(std::string(file), parent);
}

void qvModifyTerrain(Terrain* terrain, int x, int z, float height) {
  // Changes the height of one grid point, addressed by integer x and z.
  terrain->ModifyTerrain(x, z, height);
}

// Reads the height at grid point x, z; qvTerrainX, qvTerrainY and qvTerrainZ instead take a point
// as three floats.
float qvTerrainHeight(Terrain* terrain, int x, int z) { return terrain->TerrainHeight(x, z); }

// Each of the three takes the same point and returns one coordinate, so a full answer needs three
// calls with the same x, y and z.
float qvTerrainX(Terrain* terrain, float x, float y, float z) { return terrain->TerrainX(x, y, z); }
float qvTerrainY(Terrain* terrain, float x, float y, float z) { return terrain->TerrainY(x, y, z); }
float qvTerrainZ(Terrain* terrain, float x, float y, float z) { return terrain->TerrainZ(x, y, z); }

// ---- Geospheres ----------------------------------------------------------------------------

Geosphere* qvCreateGeosphere(int size, Entity* parent) {
  return Geosphere::CreateGeosphere(size, parent);
}

Geosphere* qvLoadGeosphere(const char* file, Entity* parent) {
  return Geosphere::LoadGeosphere(std::string(file), parent);
}

void qvModifyGeosphere(Geosphere* geosphere, int x, int z, float height) {
  geosphere->ModifyGeosphere(x, z, height);
}

// Writes the geosphere's vsize field directly; no other geosphere state is touched by this call.
void qvGeosphereHeight(Geosphere* geosphere, float height) { geosphere->vsize = height; }

// ---- Octrees -------------------------------------------------------------------------------

OcTree* qvCreateOcTree(float width, float height, float depth, Entity* parent) {
  return OcTree::CreateOcTree(width, height, depth, parent);
}

void qvOctreeMesh(OcTree* octree, Mesh* mesh, int level, float x, float y, float z,
                  float near_dist, float far_dist) {
  // qvOctreeMesh and qvOctreeBlock take the same arguments and differ only in the OcTree method
  // they call; near_dist and far_dist are passed on as given.
  octree->OctreeMesh(mesh, level, x, y, z, near_dist, far_dist);
}

void qvOctreeBlock(OcTree* octree, Mesh* mesh, int level, float x, float y, float z,
                   float near_dist, float far_dist) {
  octree->OctreeBlock(mesh, level, x, y, z, near_dist, far_dist);
}

}  // extern "C"
