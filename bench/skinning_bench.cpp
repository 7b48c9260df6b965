// Skinning and skeletal posing. Both run once per animated mesh and world
// update, allocate nothing and should grow linearly: skinning with the
// vertices (each with four weighted bones), posing with the bones (each
// posed from its key table on a 1,000-frame sequence, then the skin).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>

#include "engine/animation/animation.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/core/entity.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

constexpr int kVertsPerSurface = 50000;

// A mesh of `verts` vertices over surfaces of up to kVertsPerSurface, each
// vertex weighted 0.4 / 0.3 / 0.2 / 0.1 over four bones with distinct
// transforms.
Mesh* SkinnedMesh(int verts) {
  Mesh* m = Mesh::CreateMesh();
  for (int left = verts; left > 0; left -= kVertsPerSurface) {
    Surface* s = m->CreateSurface();
    s->no_verts = std::min(left, kVertsPerSurface);
    s->vert_coords.resize(static_cast<std::size_t>(s->no_verts) * 3);
    for (std::size_t i = 0; i < s->vert_coords.size(); ++i) s->vert_coords[i] = static_cast<float>(i % 97) * 0.1f;
  }
  for (int b = 0; b < 4; ++b) {
    Bone* bone = m->CreateBone(m);
    bone->tform_mat.RotateYaw(10.0f * static_cast<float>(b));
    bone->tform_mat.SetTranslate(static_cast<float>(b), 1.0f, -2.0f);
  }
  for (Surface* a : m->anim_surf_list) {
    const std::size_t n = static_cast<std::size_t>(a->no_verts);
    for (std::size_t i = 0; i < n; ++i) {
      a->vert_bone1_no[i] = 1 + static_cast<int>(i % 4);
      a->vert_bone2_no[i] = 1 + static_cast<int>((i + 1) % 4);
      a->vert_bone3_no[i] = 1 + static_cast<int>((i + 2) % 4);
      a->vert_bone4_no[i] = 1 + static_cast<int>((i + 3) % 4);
      a->vert_weight1[i] = 0.4f;
      a->vert_weight2[i] = 0.3f;
      a->vert_weight3[i] = 0.2f;
      a->vert_weight4[i] = 0.1f;
    }
  }
  return m;
}

void BM_VertexDeform(benchmark::State& state) {
  const int verts = static_cast<int>(state.range(0));
  Mesh* m = SkinnedMesh(verts);
  for (auto _ : state) {
    Animation::VertexDeform(m);
    benchmark::DoNotOptimize(m->anim_surf_list.front()->vert_coords.data());
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(verts);
  state.SetItemsProcessed(state.iterations() * verts);
  m->FreeEntity();
}
BENCHMARK(BM_VertexDeform)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN);

constexpr int kFrames = 1000;
constexpr int kKeyEvery = 10;

// A skinned quad with `bones` bones in a binary tree (parents first), each
// with position and rotation keys every kKeyEvery frames of 0..kFrames.
Mesh* Skeleton(int bones) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  for (int v = 0; v < 4; ++v) s->AddVertex(static_cast<float>(v & 1), static_cast<float>(v >> 1), 0.0f);
  for (int b = 0; b < bones; ++b) {
    Entity* parent = b == 0 ? static_cast<Entity*>(m) : static_cast<Entity*>(m->bones[(b - 1) / 2]);
    Bone* bone = m->CreateBone(parent);
    AnimationKeys& k = *bone->keys;
    k.frames = kFrames;
    k.ResizeAll(kFrames + 1);
    for (int f = 0; f <= kFrames; f += kKeyEvery) {
      k.flags[f] = 1 | 4;
      k.px[f] = static_cast<float>(f % 7);
      k.py[f] = 1.0f;
      k.pz[f] = static_cast<float>(b % 5);
      const float turn = static_cast<float>(f % 3) * 0.3f;
      k.qw[f] = -1.0f + turn * 0.5f;
      k.qx[f] = turn;
      k.qy[f] = 0.2f;
      k.qz[f] = 0.0f;
    }
  }
  for (int v = 0; v < 4; ++v) m->SkinMesh(1, v, 1 + v % bones, 1.0f);
  return m;
}

void BM_AnimateMeshBones(benchmark::State& state) {
  const int bones = static_cast<int>(state.range(0));
  Mesh* m = Skeleton(bones);
  float frame = 0.0f;
  for (auto _ : state) {
    Animation::AnimateMesh(m, frame, 0, kFrames);
    frame += 3.7f;
    if (frame > kFrames) frame -= kFrames;
    benchmark::DoNotOptimize(m->bones.back()->tform_mat.grid[3][0]);
  }
  state.SetComplexityN(bones);
  m->FreeEntity();
}
BENCHMARK(BM_AnimateMeshBones)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

}  // namespace
