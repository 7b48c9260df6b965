// Geosphere: a planet-sized terrain, a height map wrapped around a sphere.
//
// The sphere is an octahedron whose eight faces are unfolded into one square
// grid (an octahedral map): the north pole in the middle, the equator's four
// corners in the middle of the sides, the south pole at the corners. Grid
// entry (u, v), 0 <= u, v <= S, is entry u * S + v of `height` and of
// `vertex_info` (five floats: normal x, y, z, texture u, v), row stride S as
// for every terrain. S = `size` is the sphere's base radius; R = `centre` =
// S / 2 is the map's middle.
//
// Level of detail: each face triangle splits into four while the squared
// distance from the eye to one of its edge midpoints is below the depth's
// threshold; a midpoint that near is lifted onto the sphere displaced by the
// height there, one farther away stays on the chord, so finer triangles meet
// coarser neighbours without gaps.
#pragma once

#include <string>
#include <vector>

#include "engine/special/terrain.h"

// A point of the octahedral recursion: position and map coordinates.
struct GeoPoint {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float u = 0.0f, v = 0.0f;
};

class Geosphere : public Terrain {
 public:
  float sphere_scale = 0.0f;      // largest global scale, absolute, of the last build
  float* vertex_info = nullptr;   // five floats per grid entry (null without)
  float view_x = 0.0f, view_y = 0.0f, view_z = 0.0f;  // eye of the last build, stored form
  float centre = 0.0f;            // R, the map's middle

  static float sweep_point[3];    // the tested sweep's line during a TreeCheck
  static float sweep_vector[3];
  // Squared split distances by depth, per unit of creation size.
  static const float lod_table[20];

  Entity* CopyEntity(Entity* parent) override;  // 0
  void FreeEntity() override;                   // 1
  void UpdateTerrain() override;                // 4 (engine/render)
  void TreeCheck(const CollisionSweep* sweep) override;  // 5

  // A geosphere of creation size n: S = n / 2, R = n / 4. Below 4 (R = 0)
  // no arrays are made; above kMaxMapWidth nothing is (null, one "Error: "
  // line).
  static Geosphere* CreateGeosphere(int n, Entity* parent = nullptr);
  // Heights resampled from a longitude-latitude grey image whose width sets
  // the size; a missing, unreadable or too wide image gives the flat
  // geosphere of size 256. Never null.
  static Geosphere* LoadGeosphere(const std::string& file, Entity* parent = nullptr);
  // Stores a height given in image coordinates (x along longitude over
  // 0..4R - 1, y along latitude over 0..2R); outside that nothing is stored.
  void ModifyGeosphere(int x, int y, float new_height);

  void BuildOctahedron();
  void BuildGrid(int level, const GeoPoint& a, const GeoPoint& b, const GeoPoint& c);
  // The mesh build for eyepoint (0 triangles without one).
  void BuildLOD();
  void drawface(int depth, const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3);
  void colface(int depth, const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3);

  long long InfoEntries() const { return info_entries_; }

 protected:
  Geosphere() = default;
  ~Geosphere() override = default;
  bool IsHeightGrid() const override { return false; }

 private:
  // The nine corners of the octahedron lifted onto the displaced sphere,
  // in the order north, +x, +z, -x, -z, south at (S, S), (0, S), (0, 1), (S, 1).
  void RootPoints(GeoPoint* p);
  // Calls f(a, b, c) for the eight faces in order.
  template <class F>
  void ForFaces(const GeoPoint* p, F&& f);
  // Moves a point onto the sphere displaced by the height at its map position.
  void Lift(GeoPoint& p);
  void EmitMeshTriangle(const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3);
  void EmitColTriangle(const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3);
  float ReadGeoHeight(long long k);
  // The grid index t(t(S) * t(u) + v) of map coordinates; -1 when not finite.
  long long MapIndex(float u, float v) const;
  void MemoKey(std::vector<float>& key);
  void AllocateInfo(long long entries);
  // Turns the image-space normals onto the sphere (loading).
  void NormalsOntoSphere();

  std::vector<float> info_store_;
  long long info_entries_ = 0;
};

template <class F>
void Geosphere::ForFaces(const GeoPoint* p, F&& f) {
  const GeoPoint &north = p[0], &px = p[1], &pz = p[2], &nx = p[3], &nz = p[4];
  f(north, px, pz);
  f(north, pz, nx);
  f(north, nx, nz);
  f(north, nz, px);
  f(pz, px, p[5]);
  f(nx, pz, p[6]);
  f(nz, nx, p[7]);
  f(px, nz, p[8]);
}
