// The scene: the first-person rig, the lights with their sprites, and the
// level merged from cubes and cylinders over the 11 x 11 grid.
#include <cstdio>
#include <vector>

#include "demo/demo.h"

namespace demo {

using namespace quarvel;

// The camera hangs under two pivots, so moving or turning playerRoot carries the whole rig. The
// start is (5, -0.25, 4) times levelscale: with levelscale 2, that is (10, -0.5, 8).
int CreatePlayer() {
  playerRoot = CreatePivot();
  playerBody = CreatePivot(playerRoot);
  camera = CreateCamera(playerBody);
  PositionEntity(playerRoot, 5.0f * levelscale, -0.25f * levelscale, 4.0f * levelscale, 0);
  CameraZoom(camera, FovToZoom(FOV));
  RotateEntity(playerRoot, 0.0f, -90.0f, 0.0f, 0);
  return 0;
}

int CreateLights() {
  // The torch is a child of the camera at its origin, so it follows the view.
  torch = CreateLight(3, camera);
  PositionEntity(torch, 0.0f, 0.0f, 0.0f, 0);

  lightPivot = CreatePivot();
  // The three coloured lights below are children of this pivot, so their positions are offsets
  // from it.
  PositionEntity(lightPivot, -2.0f * levelscale, -0.8f * levelscale, 6.0f * levelscale, 0);

  // The light sprite: additive, full-bright, drawn in the alpha pass; only
  // its copies show.
  auto sprite_template = CreateSprite();
  ScaleSprite(sprite_template, 0.05f * levelscale, 0.05f * levelscale);
  auto light_texture = LoadTexture("data/textures/fx/light.tga", 3);
  EntityTexture(sprite_template, light_texture, 0, 0);
  TextureBlend(light_texture, 3);
  EntityFX(sprite_template, 33);
  EntityBlend(sprite_template, 3);
  HideEntity(sprite_template);

  struct PointLight {
    int r, g, b;
    float z;
    float range;
  };
  // Each light sits 0.25 * levelscale above the pivot, offset along z; its range is the value of
  // redRange, greenRange or blueRange at this call.
  const PointLight lights[3] = {
      {255, 0, 0, 0.5f * levelscale, redRange},
      {0, 255, 0, -1.0f * levelscale, greenRange},
      {0, 0, 255, 2.75f * levelscale, blueRange},
  };
  for (const PointLight& p : lights) {
    auto light = CreateLight(2, lightPivot);
    auto sprite = CopyEntity(sprite_template, light);
    EntityColor(sprite, static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b));
    PositionEntity(light, 0.0f, 0.25f * levelscale, p.z, 0);
    LightColor(light, static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b));
    LightRange(light, p.range);
  }

  movingLight = CreateLight(3);
  PositionEntity(movingLight, 0.0f, 0.0f, 6.0f * levelscale, 0);
  LightColor(movingLight, 240.0f, 120.0f, 60.0f);
  LightRange(movingLight, movingLightRange);
  // The moving light's sprite is made directly as its child rather than copied, and at 0.125 it is
  // larger than the others' 0.05.
  auto moving_sprite = CreateSprite(movingLight);
  EntityColor(moving_sprite, 240.0f, 120.0f, 60.0f);
  ScaleSprite(moving_sprite, 0.125f * levelscale, 0.125f * levelscale);
  EntityTexture(moving_sprite, light_texture, 0, 0);
  EntityFX(moving_sprite, 33);
  return 0;
}

// Appends surface 1 of source to the last surface of target. TFormPoint takes positions from
// source's space to target's, so the source's current placement and scale are baked in; normals
// and the first UV set are copied as they are. Each triangle gets three new, unshared vertices.
int AddMeshToSurface(const Ref<TMesh>& source, const Ref<TMesh>& target, int r, int g, int b,
                     float alpha) {
  auto from = GetSurface(source, 1);
  auto to = GetSurface(target, CountSurfaces(target));
  if (from == nullptr || to == nullptr) return 0;
  // Past 32000 vertices a fresh surface is added, and later calls fill it since they take the last
  // one: 31990 held plus 24 incoming gives 32014, so a new surface.
  if (CountVertices(to) + CountVertices(from) > 32000) {
    to = CreateSurface(target);
    std::printf("new surf\n");
  }
  const int triangles = CountTriangles(from);
  for (int t = 0; t < triangles; ++t) {
    int corners[3];
    for (int c = 0; c < 3; ++c) {
      const int v = TriangleVertex(from, t, c);
      TFormPoint(VertexX(from, v), VertexY(from, v), VertexZ(from, v), source, target);
      const int n = AddVertex(to, TFormedX(), TFormedY(), TFormedZ(), VertexU(from, v, 0),
                              VertexV(from, v, 0), 0.0f);
      VertexNormal(to, n, VertexNX(from, v), VertexNY(from, v), VertexNZ(from, v));
      VertexColor(to, n, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                  alpha);
      corners[c] = n;
    }
    AddTriangle(to, corners[0], corners[1], corners[2]);
  }
  return 0;
}

int CreateLevel() {
  sphere = CreateSphere(32);
  ScaleEntity(sphere, 0.5f * levelscale, 0.5f * levelscale, 0.5f * levelscale, 0);
  PositionEntity(sphere, -2.0f * levelscale, 0.5f * levelscale, 6.0f * levelscale, 0);
  EntityFX(sphere, 32);

  auto cube = CreateCube();
  ScaleEntity(cube, levelscale, levelscale, levelscale, 0);

  floorMesh = CreateMesh();
  CreateSurface(floorMesh);
  ceiling = CreateMesh();
  CreateSurface(ceiling);
  walls = CreateMesh();
  CreateSurface(walls);

  auto pillar = CreateCylinder(8, 1);
  ScaleEntity(pillar, 0.2f * levelscale, levelscale, 0.2f * levelscale, 0);
  pillars = CreateMesh();
  CreateSurface(pillars);

  levelReadPos = 0;
  // x and z run -10, -8, ..., 10, 11 values each, so 121 cells are read from levelReadPos 0 with z
  // outer and x inner.
  for (int z = -10; z <= 10; z += 2) {
    for (int x = -10; x <= 10; x += 2) {
      const int cell = ReadLevelCell();
      PositionEntity(cube, static_cast<float>(x) * levelscale, 0.0f,
                     static_cast<float>(z) * levelscale, 0);
      AddMeshToSurface(cube, ceiling, 255, 255, 255, 1.0f);
      AddMeshToSurface(cube, floorMesh, 255, 255, 255, 1.0f);
      if (cell != 0) AddMeshToSurface(cube, walls, 255, 255, 255, 1.0f);
      // Pillars stand at the corners between cells, from (-9, -9) to (9, 9): 100 of them.
      if (x < 10 && z < 10) {
        PositionEntity(pillar, static_cast<float>(x + 1) * levelscale, 0.0f,
                       static_cast<float>(z + 1) * levelscale, 0);
        AddMeshToSurface(pillar, pillars, 255, 255, 255, 1.0f);
      }
    }
  }

  // A y scale of 0 flattens the stacked cubes into one plane, which is then moved to y =
  // levelscale for the ceiling and -levelscale for the floor.
  ScaleEntity(ceiling, 1.0f, 0.0f, 1.0f, 0);
  PositionEntity(ceiling, 0.0f, levelscale, 0.0f, 0);
  ScaleEntity(floorMesh, 1.0f, 0.0f, 1.0f, 0);
  PositionEntity(floorMesh, 0.0f, -levelscale, 0.0f, 0);

  FreeEntity(cube);
  if (pillar != nullptr) FreeEntity(pillar);
  return 0;
}

Ref<TMesh> CreateGridMesh(int n) {
  // Builds an n by n grid of quads from (n + 1) squared vertices; the 129 by 129 index table is
  // why n is capped at 128.
  if (n < 1 || n > 128) return nullptr;
  auto mesh = CreateMesh();
  auto surface = CreateSurface(mesh);
  std::vector<int> index(129 * 129);
  auto at = [&index](int x, int z) -> int& { return index[static_cast<size_t>(x * 129 + z)]; };
  const float fn = static_cast<float>(n);
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      // Integer n / 2 centres the grid: n = 3 gives x from -1 to 2. UVs run 0 to 1 in x and 0 to
      // -1 in z.
      const int v = AddVertex(surface, static_cast<float>(x - n / 2), 0.0f,
                              static_cast<float>(z - n / 2), static_cast<float>(x) / fn,
                              -static_cast<float>(z) / fn, 0.0f);
      VertexNormal(surface, v, 0.0f, 1.0f, 0.0f);
      at(x, z) = v;
    }
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      const int a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
      AddTriangle(surface, a, c, b);
      AddTriangle(surface, a, d, c);
    }
  }
  // Fitted into the box from -0.5 to 0.5 in x and z with zero height.
  FitMesh(mesh, -0.5f, 0.0f, -0.5f, 1.0f, 0.0f, 1.0f, 1);
  return mesh;
}

}  // namespace demo
