// Collision: building a collision tree and querying it with swept spheres at
// 1,000 / 10,000 / 100,000 triangles (compared with handing every triangle
// to the triangle test, which is what a tree saves); and the world update of
// 100 / 1,000 / 10,000 spheres moving among themselves and into the walls of
// a room (compared with testing every destination at every step), and the
// same with eight cubes moving across the floor, pushing spheres into the
// walls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/collision/collision_update.h"
#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/geometry/transform.h"

namespace {

// A rolling height field of about `tris` triangles, two per cell.
ColTreeInput* HeightField(int tris) {
  const int side = std::max(2, static_cast<int>(std::sqrt(tris / 2.0)) + 1);
  ColTreeInput* in = colCreateColTreeInput();
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      colAddVertex(in, static_cast<float>(i), std::sin(i * 0.3f) * std::cos(j * 0.2f), static_cast<float>(j));
  int n = 0;
  for (int i = 0; i + 1 < side && n < tris; ++i)
    for (int j = 0; j + 1 < side && n < tris; ++j) {
      const int a = i * side + j, b = a + 1, c = a + side, d = c + 1;
      colAddTriangle(in, n++, a, b, d, 1);
      if (n < tris) colAddTriangle(in, n++, a, d, c, 1);
    }
  return in;
}

float Side(int tris) { return static_cast<float>(std::max(2, static_cast<int>(std::sqrt(tris / 2.0)) + 1) - 1); }

// 10,000 steps of a sphere of radius 0.5 falling onto random points of the field.
std::vector<Line> Steps(int tris) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(0, Side(tris));
  std::vector<Line> steps(10000);
  for (Line& l : steps) l = {{at(rng), 3, at(rng)}, {0.3f, -6, 0.2f}};
  return steps;
}

void BM_TreeBuild(benchmark::State& state) {
  ColTreeInput* in = HeightField(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ColTree* tree = colCreateColTree(in);
    benchmark::DoNotOptimize(tree->root.get());
    colDeleteColTree(tree);
  }
  colDeleteColTreeInput(in);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TreeBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_TreeQueries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ColTreeInput* in = HeightField(n);
  ColTree* tree = colCreateColTree(in);
  colDeleteColTreeInput(in);
  const std::vector<Line> steps = Steps(n);
  const Transform frame;
  int hits = 0;
  for (auto _ : state) {
    for (const Line& l : steps) {
      Collision c;
      hits += tree->Collide(l, 0.5f, frame, c);
    }
  }
  benchmark::DoNotOptimize(hits);
  colDeleteColTree(tree);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps.size()));
}
BENCHMARK(BM_TreeQueries)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The same 10,000 steps against every triangle in turn.
void BM_EveryTriangleQueries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ColTreeInput* in = HeightField(n);
  const std::vector<Line> steps = Steps(n);
  int hits = 0;
  for (auto _ : state) {
    for (const Line& l : steps) {
      Collision c;
      for (const ColTriangle& t : in->triangles) {
        const float* a = &in->vertices[static_cast<size_t>(t.v[0]) * 3];
        const float* b = &in->vertices[static_cast<size_t>(t.v[1]) * 3];
        const float* d = &in->vertices[static_cast<size_t>(t.v[2]) * 3];
        hits += c.TriangleCollide(l, 0.5f, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {d[0], d[1], d[2]});
      }
    }
  }
  benchmark::DoNotOptimize(hits);
  colDeleteColTreeInput(in);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps.size()));
}
BENCHMARK(BM_EveryTriangleQueries)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// ---- The world collision update ---------------------------------------------

namespace {

// A room (floor and four walls, one mesh) holding n spheres of type 1, which
// collide with each other (method 1) and with the room (method 2). The room
// grows with n so that the crowd stays as dense.
struct Room {
  Mesh* room = nullptr;
  float half = 0.0f;
  std::vector<Pivot*> balls;
  std::vector<Vector> velocity;
  std::vector<Mesh*> movers;
  int frame = 0;

  // movers: cubes of type -3 (colliding with the spheres, method 2) that
  // swing across the floor from wall to wall.
  explicit Room(int n, int mover_count = 0) {
    const float extent = 2.0f * std::cbrt(static_cast<float>(n));
    room = Mesh::CreateMesh();
    Surface* s = room->CreateSurface();
    const auto quad = [s](Vector a, Vector b, Vector c, Vector d) {
      const int v0 = s->AddVertex(a.x, a.y, a.z), v1 = s->AddVertex(b.x, b.y, b.z);
      const int v2 = s->AddVertex(c.x, c.y, c.z), v3 = s->AddVertex(d.x, d.y, d.z);
      s->AddTriangle(v0, v1, v2);
      s->AddTriangle(v0, v2, v3);
    };
    const float h = extent;
    quad({-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h});  // floor, facing up
    quad({-h, h, h}, {h, h, h}, {h, -h, h}, {-h, -h, h});      // wall at z = h, facing -z
    quad({h, h, -h}, {-h, h, -h}, {-h, -h, -h}, {h, -h, -h});  // wall at z = -h, facing +z
    quad({h, h, h}, {h, h, -h}, {h, -h, -h}, {h, -h, h});      // wall at x = h, facing -x
    quad({-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-h, -h, -h});  // wall at x = -h, facing +x
    room->EntityType(2);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(-h + 1, h - 1), v(-0.3f, 0.3f);
    for (int i = 0; i < n; ++i) {
      Pivot* b = Pivot::CreatePivot();
      b->PositionEntity(at(rng), at(rng), at(rng));
      b->EntityRadius(0.5f);
      b->EntityType(1);
      balls.push_back(b);
      velocity.push_back({v(rng), v(rng) - 0.1f, v(rng)});
    }
    Global::Collisions(1, 1, 1, 2);
    Global::Collisions(1, 2, 2, 2);
    for (int i = 0; i < mover_count; ++i) {
      Mesh* cube = Mesh::CreateCube();
      cube->ScaleEntity(1.5f, 1.5f, 1.5f);
      cube->EntityType(-3);
      movers.push_back(cube);
    }
    if (mover_count > 0) Global::Collisions(1, 3, 2, 2);
    half = h;
  }
  ~Room() { Global::ClearWorld(1, 0, 0); }

  // One frame: what the render records, the motion, the world update.
  void Frame() {
    ++frame;
    for (size_t i = 0; i < movers.size(); ++i) {
      const float lane = -half + 2.0f + (2.0f * half - 4.0f) * static_cast<float>(i) /
                                            static_cast<float>(std::max<size_t>(1, movers.size() - 1));
      const float swing = (half - 1.6f) * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(i));
      movers[i]->PositionEntity(i % 2 == 0 ? swing : lane, -half + 1.5f, i % 2 == 0 ? lane : swing);
    }
    for (size_t i = 0; i < balls.size(); ++i) {
      Camera::UpdateEntityRender(balls[i], nullptr);
      balls[i]->TranslateEntity(velocity[i].x, velocity[i].y, velocity[i].z);
    }
    Global::UpdateWorld(1.0f);
  }
};

void RunRoom(benchmark::State& state, CollisionCandidates mode, int movers = 0) {
  SetCollisionCandidates(mode);
  Room room(static_cast<int>(state.range(0)), movers);
  room.Frame();  // settle in
  int records = 0;
  for (auto _ : state) {
    room.Frame();
    for (Pivot* b : room.balls) records += b->no_collisions;
  }
  state.counters["records/frame"] = static_cast<double>(records) / static_cast<double>(state.iterations());
  state.SetComplexityN(state.range(0));
  SetCollisionCandidates(CollisionCandidates::kNearby);
}

void BM_UpdateWorldSpheres(benchmark::State& state) { RunRoom(state, CollisionCandidates::kNearby); }
BENCHMARK(BM_UpdateWorldSpheres)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The same frames testing every destination at every step.
void BM_UpdateWorldSpheresEveryDestination(benchmark::State& state) {
  RunRoom(state, CollisionCandidates::kEvery);
}
BENCHMARK(BM_UpdateWorldSpheresEveryDestination)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// With eight moving cubes: every sphere is swept against each of them in
// its frame, and each push is swept against the room.
void BM_UpdateWorldSpheresMovingCubes(benchmark::State& state) {
  RunRoom(state, CollisionCandidates::kNearby, 8);
}
BENCHMARK(BM_UpdateWorldSpheresMovingCubes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
