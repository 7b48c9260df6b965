// The engine's matrix and quaternion arithmetic beside glm doing the same
// work, so one run shows the ratio. Each benchmark cycles through a small set
// of prepared inputs so that nothing folds into a constant.
#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/matrix.h"

namespace {

// A power of two, so (i + 1) & (kInputs - 1) wraps round: 63 + 1 = 64, and 64 & 63 = 0.
constexpr int kInputs = 64;

// Degrees. The glm side converts with glm::radians.
struct Angles {
  float pitch, yaw, roll;
};

// Built once, on first call. Pitch runs from -80 in steps of 2.5 to 77.5 at i = 63, yaw from -170
// to 176.5, and roll from -300 to 393.
const std::array<Angles, kInputs>& AngleSet() {
  static const std::array<Angles, kInputs> set = [] {
    std::array<Angles, kInputs> a{};
    for (int i = 0; i < kInputs; ++i)
      a[i] = {-80.0f + 2.5f * i, 5.5f * i - 170.0f, 11.0f * i - 300.0f};
    return a;
  }();
  return set;
}

// Rigid engine matrices: rotation plus translation.
const std::array<Matrix, kInputs>& MatrixSet() {
  // Each entry is a fresh matrix, rotated and then given translation (0.5i, -0.25i, 3). For
  // example, i = 4 gives (2, -1, 3).
  static const std::array<Matrix, kInputs> set = [] {
    std::array<Matrix, kInputs> m{};
    for (int i = 0; i < kInputs; ++i) {
      const Angles& a = AngleSet()[i];
      m[i].Rotate(a.pitch, a.yaw, a.roll);
      m[i].SetTranslate(0.5f * i, -0.25f * i, 3.0f);
    }
    return m;
  }();
  return set;
}

// The same matrices for glm (column-major; glm's column c is our row c).
const std::array<glm::mat4, kInputs>& GlmSet() {
  static const std::array<glm::mat4, kInputs> set = [] {
    std::array<glm::mat4, kInputs> g{};
    // Copies the 16 floats of grid in order, so each engine row lands in the glm column of the
    // same index. This needs grid to be 16 contiguous floats.
    for (int i = 0; i < kInputs; ++i) std::memcpy(&g[i][0][0], MatrixSet()[i].grid, sizeof(float) * 16);
    return g;
  }();
  return set;
}

struct Quat {
  float x, y, z, w;
};

const std::array<Quat, kInputs>& QuatSet() {
  static const std::array<Quat, kInputs> set = [] {
    std::array<Quat, kInputs> q{};
    // The quaternions come from the matrices, so both libraries convert the same rotations.
    for (int i = 0; i < kInputs; ++i) MatrixSet()[i].ToQuat(q[i].x, q[i].y, q[i].z, q[i].w);
    return q;
  }();
  return set;
}

void BM_Engine_Multiply(benchmark::State& state) {
  const auto& in = MatrixSet();
  Matrix acc;
  int i = 0;
  for (auto _ : state) {
    acc = in[i];
    // Pairs each matrix with the next one, and entry 63 with entry 0.
    acc.Multiply2(in[(i + 1) & (kInputs - 1)]);
    benchmark::DoNotOptimize(acc);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Engine_Multiply);

void BM_Glm_Multiply(benchmark::State& state) {
  const auto& in = GlmSet();
  glm::mat4 acc(1.0f);
  int i = 0;
  for (auto _ : state) {
    // Our a x b (a first) is glm's B * A.
    acc = in[(i + 1) & (kInputs - 1)] * in[i];
    benchmark::DoNotOptimize(acc);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_Multiply);

void BM_Engine_RigidInverse(benchmark::State& state) {
  const auto& in = MatrixSet();
  Matrix out;
  int i = 0;
  for (auto _ : state) {
    // Checked against both glm's affine inverse and its general 4x4 inverse below.
    in[i].GetInverse(out);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Engine_RigidInverse);

void BM_Glm_AffineInverse(benchmark::State& state) {
  const auto& in = GlmSet();
  glm::mat4 out(1.0f);
  int i = 0;
  for (auto _ : state) {
    // affineInverse inverts only the upper 3x3 and the translation. That fits these inputs, whose
    // last row carries no projection.
    out = glm::affineInverse(in[i]);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_AffineInverse);

void BM_Glm_FullInverse(benchmark::State& state) {
  const auto& in = GlmSet();
  glm::mat4 out(1.0f);
  int i = 0;
  for (auto _ : state) {
    // The general 4x4 inverse, which does not use the rigid shape.
    out = glm::inverse(in[i]);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_FullInverse);

void BM_Engine_Inverse3x3(benchmark::State& state) {
  const auto& in = MatrixSet();
  Matrix out;
  int i = 0;
  for (auto _ : state) {
    // Paired with glm's inverse of the upper-left 3x3 below.
    in[i].GetInverse2(out);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Engine_Inverse3x3);

void BM_Glm_Inverse3x3(benchmark::State& state) {
  const auto& in = GlmSet();
  glm::mat3 out(1.0f);
  int i = 0;
  for (auto _ : state) {
    // glm::mat3 of a mat4 takes its upper-left 3x3.
    out = glm::inverse(glm::mat3(in[i]));
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_Inverse3x3);

void BM_Engine_QuaternionToMatrix(benchmark::State& state) {
  const auto& in = QuatSet();
  Matrix out;
  int i = 0;
  for (auto _ : state) {
    const Quat& q = in[i];
    out.FromQuaternion(q.x, q.y, q.z, q.w);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Engine_QuaternionToMatrix);

void BM_Glm_QuaternionToMatrix(benchmark::State& state) {
  const auto& in = QuatSet();
  glm::mat4 out(1.0f);
  int i = 0;
  for (auto _ : state) {
    const Quat& q = in[i];
    // glm::quat takes w first, unlike the engine's (x, y, z, w) order.
    out = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_QuaternionToMatrix);

void BM_Engine_MatrixToQuaternion(benchmark::State& state) {
  const auto& in = MatrixSet();
  Quat q{};
  int i = 0;
  for (auto _ : state) {
    in[i].ToQuat(q.x, q.y, q.z, q.w);
    benchmark::DoNotOptimize(q);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Engine_MatrixToQuaternion);

void BM_Glm_MatrixToQuaternion(benchmark::State& state) {
  const auto& in = GlmSet();
  // Starts as the identity quaternion (w = 1).
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  int i = 0;
  for (auto _ : state) {
    q = glm::quat_cast(in[i]);
    benchmark::DoNotOptimize(q);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_MatrixToQuaternion);

void BM_Engine_EulerToMatrix(benchmark::State& state) {
  const auto& in = AngleSet();
  Matrix out;
  int i = 0;
  for (auto _ : state) {
    const Angles& a = in[i];
    // Reset each iteration so every Rotate starts from a fresh matrix, as in MatrixSet.
    out.LoadIdentity();
    out.Rotate(a.pitch, a.yaw, a.roll);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Engine_EulerToMatrix);

void BM_Glm_EulerToMatrix(benchmark::State& state) {
  const auto& in = AngleSet();
  glm::mat4 out(1.0f);
  int i = 0;
  for (auto _ : state) {
    const Angles& a = in[i];
    // Yaw about y, pitch about x, roll about z, from degrees.
    out = glm::eulerAngleYXZ(glm::radians(a.yaw), glm::radians(a.pitch), glm::radians(a.roll));
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_Glm_EulerToMatrix);

}  // namespace
