// Command operations on one of many objects: each row makes n objects, then
// times one operation on each of them in turn (the counter is the time per
// operation). Every operation finds what it changes through a place kept
// per object or a cursor that steps on, not by a walk over all n, so the
// time per operation stays about the same from 1,000 to 100,000 objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/wrapper_world.h"
#include "wrapper/commands.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/startup.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/special/special_entities.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

using benchwrap::CountPerItem;
using benchwrap::ResetWorld;

int N(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Runs make() untimed, then times op() on an empty world that make() filled.
template <class Make, class Op>
void Timed(benchmark::State& state, const char* counter, Make make, Op op) {
  const int n = N(state);
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    make(n);
    state.ResumeTiming();
    op(n);
    state.PauseTiming();
    ResetWorld();
    state.ResumeTiming();
  }
  CountPerItem(state, n, counter);
}

#define GROWTH(fn) BENCHMARK(fn)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)
// The same at 1k, 4k and 16k, for what takes longer to set up.
#define SMALL_GROWTH(fn) BENCHMARK(fn)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1)

// n top-level pivots, each parented to one pivot and back to the world.
void BM_EntityParentAndBack(benchmark::State& state) {
  std::vector<Ref<TPivot>> pivots;
  Ref<TPivot> parent;
  Timed(
      state, "per_entity",
      [&](int n) {
        pivots.clear();
        parent = CreatePivot();
        for (int i = 0; i < n; ++i) pivots.push_back(CreatePivot());
      },
      [&](int) {
        for (const Ref<TPivot>& p : pivots) {
          EntityParent(p, parent);
          EntityParent(p, nullptr);
        }
      });
  pivots.clear();
  parent.reset();
}
GROWTH(BM_EntityParentAndBack);

// n objects made by make(), then free() on each, first made first.
template <class Made, class Make, class Free>
void FreeEach(benchmark::State& state, Make make, Free free) {
  std::vector<Made> made;
  Timed(
      state, "per_free",
      [&](int n) {
        made.clear();
        for (int i = 0; i < n; ++i) made.push_back(make());
      },
      [&](int) {
        for (const Made& m : made) free(m);
      });
  made.clear();
}

// n meshes freed one by one while n brushes stand in the brush list.
void BM_FreeMeshWithBrushes(benchmark::State& state) {
  FreeEach<Ref<TMesh>>(
      state,
      [] {
        CreateBrush(1, 1, 1);
        return CreateCube();
      },
      [](const Ref<TMesh>& m) { FreeEntity(m); });
}
GROWTH(BM_FreeMeshWithBrushes);

// n meshes of one surface each; each surface freed.
void BM_FreeSurfaceOfManyMeshes(benchmark::State& state) {
  FreeEach<Ref<TSurface>>(
      state, [] { return CreateSurface(CreateMesh()); }, [](const Ref<TSurface>& s) { FreeSurface(s); });
}
GROWTH(BM_FreeSurfaceOfManyMeshes);

// n surfaces made in one mesh.
void BM_CreateSurfacesInOneMesh(benchmark::State& state) {
  Ref<TMesh> mesh;
  Timed(
      state, "per_create", [&](int) { mesh = CreateMesh(); },
      [&](int n) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(CreateSurface(mesh).get());
      });
  mesh.reset();
}
GROWTH(BM_CreateSurfacesInOneMesh);

// One mesh's n surfaces freed, first made first.
void BM_FreeSurfacesOfOneMesh(benchmark::State& state) {
  Ref<TMesh> mesh;
  FreeEach<Ref<TSurface>>(
      state,
      [&] {
        if (mesh == nullptr || mesh->exists == 0) mesh = CreateMesh();
        return CreateSurface(mesh);
      },
      [](const Ref<TSurface>& s) { FreeSurface(s); });
  mesh.reset();
}
GROWTH(BM_FreeSurfacesOfOneMesh);

// n brushes, each freed, first made first.
void BM_FreeBrush(benchmark::State& state) {
  FreeEach<Ref<TBrush>>(
      state, [] { return CreateBrush(1, 1, 1); }, [](const Ref<TBrush>& b) { FreeBrush(b); });
}
GROWTH(BM_FreeBrush);

// ClearWorld(0, 1, 0) with n brushes.
void BM_ClearWorldBrushes(benchmark::State& state) {
  Timed(
      state, "per_brush",
      [&](int n) {
        for (int i = 0; i < n; ++i) CreateBrush(1, 1, 1);
      },
      [&](int) { ClearWorld(0, 1, 0); });
}
GROWTH(BM_ClearWorldBrushes);

// n entities of one kind, each freed, first made first.
template <class Make>
void FreeEachEntity(benchmark::State& state, Make make) {
  FreeEach<Ref<TEntity>>(state, make, [](const Ref<TEntity>& e) { FreeEntity(e); });
}

void BM_FreeCamera(benchmark::State& state) {
  FreeEachEntity(state, [] { return CreateCamera(); });
}
GROWTH(BM_FreeCamera);

void BM_FreeTerrain(benchmark::State& state) {
  FreeEachEntity(state, [] { return CreateTerrain(2); });
}
GROWTH(BM_FreeTerrain);

void BM_FreeEmitter(benchmark::State& state) {
  Ref<TPivot> particle;
  FreeEachEntity(state, [&] {
    if (particle == nullptr || particle->exists == 0) particle = CreatePivot();
    return CreateParticleEmitter(particle);
  });
  particle.reset();
}
GROWTH(BM_FreeEmitter);

void BM_FreeBlob(benchmark::State& state) {
  Ref<TFluid> fluid;
  FreeEachEntity(state, [&] {
    if (fluid == nullptr || fluid->exists == 0) fluid = CreateFluid();
    return CreateBlob(fluid, 1.0f);
  });
  fluid.reset();
}
GROWTH(BM_FreeBlob);

// n cubes with a shadow each; each shadow freed.
void BM_FreeShadow(benchmark::State& state) {
  FreeEach<Ref<TShadowObject>>(
      state, [] { return CreateShadow(CreateCube()); }, [](const Ref<TShadowObject>& s) { FreeShadow(s); });
}
GROWTH(BM_FreeShadow);

// n shadows of one cube; each freed, first made first. The cube names all
// of them, and each free lets go of one without a walk over the others.
void BM_FreeShadowsOfOneMesh(benchmark::State& state) {
  Ref<TMesh> cube;
  FreeEach<Ref<TShadowObject>>(
      state,
      [&] {
        if (cube == nullptr || cube->exists == 0) cube = CreateCube();
        return CreateShadow(cube);
      },
      [](const Ref<TShadowObject>& s) { FreeShadow(s); });
  cube.reset();
}
BENCHMARK(BM_FreeShadowsOfOneMesh)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n cubes, each given a shadow (its volume mesh stays out of the root's
// child list, whose mirror is not copied again per shadow).
void BM_CreateShadow(benchmark::State& state) {
  std::vector<Ref<TMesh>> cubes;
  Timed(
      state, "per_create",
      [&](int n) {
        cubes.clear();
        for (int i = 0; i < n; ++i) cubes.push_back(CreateCube());
      },
      [&](int) {
        for (const Ref<TMesh>& c : cubes) benchmark::DoNotOptimize(CreateShadow(c).get());
      });
  cubes.clear();
}
GROWTH(BM_CreateShadow);

// GetChild(p, i) for every i of a pivot with n children.
void BM_GetChildEach(benchmark::State& state) {
  Ref<TPivot> parent;
  Timed(
      state, "per_child",
      [&](int n) {
        parent = CreatePivot();
        for (int i = 0; i < n; ++i) CreatePivot(parent);
      },
      [&](int n) {
        for (int i = 1; i <= n; ++i) benchmark::DoNotOptimize(GetChild(parent, i).get());
      });
  parent.reset();
}
GROWTH(BM_GetChildEach);

// A chain of n actions, each appended to the one before.
void BM_AppendActionChain(benchmark::State& state) {
  std::vector<Ref<TAction>> actions;
  Timed(
      state, "per_append",
      [&](int n) {
        actions.clear();
        const Ref<TPivot> p = CreatePivot();
        for (int i = 0; i < n; ++i) actions.push_back(ActionMoveBy(p, 1, 0, 0, 0.1f));
      },
      [&](int n) {
        for (int i = 1; i < n; ++i)
          AppendAction(actions[static_cast<std::size_t>(i - 1)], actions[static_cast<std::size_t>(i)]);
      });
  actions.clear();
}
GROWTH(BM_AppendActionChain);

// Frees of one thing among n others that could name it: each free finds
// what names it through an index, so the time per free stays about the same
// from 1,000 to 16,000.

// n balls resting on a floor, each with a contact from the last update;
// then n unrelated pivots, each freed. No contact names them.
void BM_FreePivotBesideContacts(benchmark::State& state) {
  std::vector<Ref<TPivot>> pivots;
  Timed(
      state, "per_free",
      [&](int n) {
        pivots.clear();
        const Ref<TMesh> floor = CreateCube();
        ScaleEntity(floor, 1000, 1, 1000);
        PositionEntity(floor, 0, -1, 0);
        EntityType(floor, 2);
        Collisions(1, 2, 2, 2);
        Ref<TPivot> ball;
        for (int i = 0; i < n; ++i) {
          ball = CreatePivot();
          const float x = static_cast<float>(i % 128) * 4.0f - 256.0f;
          const float z = static_cast<float>(i / 128) * 4.0f - 256.0f;
          PositionEntity(ball, x, 1, z);
          EntityRadius(ball, 0.5f);
          EntityType(ball, 1);
          PositionEntity(ball, x, 0, z);
        }
        UpdateWorld();
        if (CountCollisions(ball) == 0) state.SkipWithError("the balls do not rest on the floor");
        for (int i = 0; i < n; ++i) pivots.push_back(CreatePivot());
      },
      [&](int) {
        for (const Ref<TPivot>& p : pivots) FreeEntity(p);
      });
  pivots.clear();
  ClearCollisions();
}
SMALL_GROWTH(BM_FreePivotBesideContacts);

// One stencil of n meshes (each under a pivot of its own); the meshes are
// freed, first added first.
void BM_FreeStencilMeshes(benchmark::State& state) {
  std::vector<Ref<TMesh>> meshes;
  Ref<TStencil> stencil;
  Timed(
      state, "per_free",
      [&](int n) {
        meshes.clear();
        stencil = CreateStencil();
        for (int i = 0; i < n; ++i) {
          meshes.push_back(CreateMesh(CreatePivot()));
          StencilMesh(stencil, meshes.back(), 1);
        }
      },
      [&](int) {
        for (const Ref<TMesh>& m : meshes) FreeEntity(m);
      });
  FreeStencil(stencil);
  stencil.reset();
  meshes.clear();
}
SMALL_GROWTH(BM_FreeStencilMeshes);

// n emitters, each of its own template pivot; the templates are freed,
// first made first.
void BM_FreeEmitterTemplates(benchmark::State& state) {
  std::vector<Ref<TPivot>> templates;
  Timed(
      state, "per_free",
      [&](int n) {
        templates.clear();
        for (int i = 0; i < n; ++i) {
          templates.push_back(CreatePivot());
          CreateParticleEmitter(templates.back());
        }
      },
      [&](int) {
        for (const Ref<TPivot>& t : templates) FreeEntity(t);
      });
  templates.clear();
}
SMALL_GROWTH(BM_FreeEmitterTemplates);

// ---- Bone wrappers ----------------------------------------------------------------

// 100 bones made at the top level of a mesh while n pivots stand in the
// world: neither the entity list nor the root's children are read again.
void BM_CreateBoneAmongPivots(benchmark::State& state) {
  constexpr int kBones = 100;
  Ref<TMesh> mesh;
  Timed(
      state, "per_bone",
      [&](int n) {
        for (int i = 0; i < n; ++i) CreatePivot();
        mesh = CreateMesh();
      },
      [&](int) {
        for (int i = 0; i < kBones; ++i) benchmark::DoNotOptimize(CreateBone(mesh).get());
      });
  CountPerItem(state, kBones, "per_bone");  // the bones made, not the pivots
  mesh.reset();
}
SMALL_GROWTH(BM_CreateBoneAmongPivots);

// n bones made on one mesh, each a child of the mesh: the mesh's bones and
// children are not read again per bone.
void BM_CreateBonesOnOneMesh(benchmark::State& state) {
  Ref<TMesh> mesh;
  Timed(
      state, "per_bone", [&](int) { mesh = CreateMesh(); },
      [&](int n) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(CreateBone(mesh, mesh).get());
      });
  mesh.reset();
}
SMALL_GROWTH(BM_CreateBonesOnOneMesh);

// n copies of a skinned character, each wrapped with its bones.
const char kCharacter[] = "/usr/share/games/minetest/games/minetest_game/mods/player_api/models/character.b3d";

void BM_CopySkinnedCharacter(benchmark::State& state) {
  static const int loaders = InitWrapperModule();
  benchmark::DoNotOptimize(loaders);
  Ref<TMesh> model;
  Timed(
      state, "per_copy", [&](int) { model = LoadAnimMesh(kCharacter); },
      [&](int n) {
        if (model == nullptr) return;
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(CopyEntity(model).get());
      });
  if (model == nullptr) state.SkipWithError("character.b3d not read");
  model.reset();
}
SMALL_GROWTH(BM_CopySkinnedCharacter);

// n copies of the skinned character, freed one by one: each bone that goes
// visits only the meshes that name it, not every entity in the world.
void BM_FreeSkinnedCopies(benchmark::State& state) {
  static const int loaders = InitWrapperModule();
  benchmark::DoNotOptimize(loaders);
  std::vector<Ref<TMesh>> copies;
  Timed(
      state, "per_free",
      [&](int n) {
        copies.clear();
        const Ref<TMesh> model = LoadAnimMesh(kCharacter);
        if (model == nullptr) return;
        for (int i = 0; i < n; ++i) copies.push_back(std::static_pointer_cast<TMesh>(CopyEntity(model)));
      },
      [&](int) {
        for (const Ref<TMesh>& c : copies) FreeEntity(c);
      });
  if (copies.empty()) state.SkipWithError("character.b3d not read");
  copies.clear();
}
SMALL_GROWTH(BM_FreeSkinnedCopies);

// 100 things made by make(i) while n cubes stand in the world, then
// free() on each, first made first.
template <class Made, class Make, class Free>
void FreeAmongCubes(benchmark::State& state, Make make, Free free) {
  constexpr int kFreed = 100;
  std::vector<Made> made;
  Timed(
      state, "per_free",
      [&](int n) {
        made.clear();
        for (int i = 0; i < n; ++i) CreateCube();
        for (int i = 0; i < kFreed; ++i) made.push_back(make(i));
      },
      [&](int) {
        for (const Made& m : made) free(m);
      });
  CountPerItem(state, kFreed, "per_free");  // the things freed, not the cubes
  made.clear();
}

// Meshes with five bones made at the top level each: whether another mesh
// names a bone is answered by the index, not by a walk over the cubes.
void BM_FreeMeshWithLooseBones(benchmark::State& state) {
  FreeAmongCubes<Ref<TMesh>>(
      state,
      [](int) {
        Ref<TMesh> mesh = CreateMesh();
        for (int b = 0; b < 5; ++b) CreateBone(mesh);
        return mesh;
      },
      [](const Ref<TMesh>& m) { FreeEntity(m); });
}
SMALL_GROWTH(BM_FreeMeshWithLooseBones);

// Shaders, every other one drawing a cube of its own, the others nothing:
// what names a shader is found through the index, not by a walk over the
// cubes.
void BM_FreeShaderAmongMeshes(benchmark::State& state) {
  FreeAmongCubes<Ref<TShader>>(
      state,
      [](int i) {
        Ref<TShader> shader = CreateShaderMaterial();
        if (i % 2 == 0) ShadeEntity(CreateCube(), shader);
        return shader;
      },
      [](const Ref<TShader>& s) { FreeShader(s); });
}
SMALL_GROWTH(BM_FreeShaderAmongMeshes);

}  // namespace
