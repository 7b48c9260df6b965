// Scripted actions, constraints and rigid bodies at scale. Each benchmark
// should cost time proportional to n: every action, constraint and body
// knows where it stands in its list, and freeing an entity finds the
// records that name it through a table, so no list is searched.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/api/quarvel.h"
#include "engine/collision/action.h"
#include "engine/collision/constraint.h"
#include "engine/collision/rigid_body.h"

namespace {

// n move-by actions on a few pivots: created, updated ten times, ended,
// run to the finished list and freed.
void BM_MoveByActions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Pivot*> pivots;
  for (int i = 0; i < 16; ++i) pivots.push_back(qvCreatePivot(nullptr));
  std::vector<Action*> actions(static_cast<std::size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      actions[static_cast<std::size_t>(i)] =
          qvActionMoveBy(pivots[static_cast<std::size_t>(i % 16)], 1000, 0, 0, 0.001f);
    for (int u = 0; u < 10; ++u) qvUpdateWorld(1.0f);
    for (Action* a : actions) qvEndAction(a);
    qvUpdateWorld(1.0f);  // a last step each; they finish
    qvUpdateWorld(1.0f);  // to the finished list
    for (Action* a : actions) qvFreeAction(a);
    benchmark::DoNotOptimize(qvEntityX(pivots[0], 1));
  }
  for (Pivot* p : pivots) qvFreeEntity(p);
  state.SetComplexityN(n);
}

// n pivots, each named by an action, a constraint and a rigid body; the
// clear of the world is timed, which tells every record about its freed
// entities.
void BM_ClearWorldNamedEntities(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Pivot*> pivots(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) pivots[static_cast<std::size_t>(i)] = qvCreatePivot(nullptr);
    auto at = [&](int i) { return pivots[static_cast<std::size_t>(i % n)]; };
    for (int i = 0; i < n; ++i) {
      qvActionTrackByDistance(at(i), at(i + 1), 1, 0.1f);
      qvCreateConstraint(at(i), at(i + 1), 1);
      qvCreateRigidBody(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4));
    }
    state.ResumeTiming();

    qvClearWorld(1, 0, 0);

    state.PauseTiming();
    qvUpdateWorld(1.0f);  // every action finishes
    while (!Action::finished_list.empty()) qvFreeAction(Action::finished_list.front());
    while (!Constraint::constraint_list.empty())
      qvFreeConstraint(Constraint::constraint_list.front());
    while (!RigidBody::rigid_body_list.empty())
      qvFreeRigidBody(RigidBody::rigid_body_list.front());
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_MoveByActions)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->MinWarmUpTime(0.5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ClearWorldNamedEntities)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->MinWarmUpTime(0.5)
    ->Complexity(benchmark::oN);
