// TrackedList's position index against a plain std::list: random runs of
// every changing operation over two lists that trade elements, with
// duplicate values; after each step both lists hold what the plain lists
// hold, count() answers each value's occurrences and remove() takes out
// exactly those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <random>
#include <string>

#include "engine/core/tracked_list.h"

namespace {

using Plain = std::list<int*>;
using Tracked = TrackedList<int*>;

int g_values[8];

int* Value(std::mt19937& rng) { return &g_values[rng() % 8]; }

std::size_t Roll(std::mt19937& rng, std::size_t n) { return n == 0 ? 0 : rng() % n; }

// The position k of each list (k at most the size: end).
template <class L>
typename L::const_iterator At(const L& l, std::size_t k) {
  return std::next(l.begin(), static_cast<std::ptrdiff_t>(k));
}

void ExpectSame(const Tracked& t, const Plain& p, const std::string& step) {
  ASSERT_EQ(Plain(t.begin(), t.end()), p) << step;
  for (int& v : g_values)
    ASSERT_EQ(t.count(&v), static_cast<std::size_t>(std::count(p.begin(), p.end(), &v))) << step;
}

// One random change, made to both pairs of lists alike.
std::string Step(std::mt19937& rng, Tracked* t, Plain* p) {
  const int a = static_cast<int>(rng() % 2);
  const int b = 1 - a;
  Tracked& ta = t[a];
  Plain& pa = p[a];
  const std::size_t size = pa.size();
  switch (rng() % 14) {
    case 0:
    case 1:
    case 2: {
      int* v = Value(rng);
      ta.push_back(v);
      pa.push_back(v);
      return "push_back";
    }
    case 3: {
      int* v = Value(rng);
      const std::size_t k = Roll(rng, size + 1);
      ta.insert(At(ta, k), v);
      pa.insert(At(pa, k), v);
      return "insert";
    }
    case 4: {
      if (size == 0) return "-";
      const std::size_t k = Roll(rng, size);
      ta.erase(At(ta, k));
      pa.erase(At(pa, k));
      return "erase";
    }
    case 5: {
      const std::size_t k = Roll(rng, size + 1);
      const std::size_t e = k + Roll(rng, size - k + 1);
      ta.erase(At(ta, k), At(ta, e));
      pa.erase(At(pa, k), At(pa, e));
      return "erase range";
    }
    case 6:
    case 7: {
      int* v = Value(rng);
      const std::size_t expected = static_cast<std::size_t>(std::count(pa.begin(), pa.end(), v));
      EXPECT_EQ(ta.remove(v), expected);
      pa.remove(v);
      return "remove";
    }
    case 8: {
      int* v = Value(rng);
      const auto pred = [v](int* x) { return x == v || x == &g_values[0]; };
      ta.remove_if(pred);
      pa.remove_if(pred);
      return "remove_if";
    }
    case 9: {
      // One element, a range or the whole other list moves over.
      Tracked& tb = t[b];
      Plain& pb = p[b];
      const std::size_t k = Roll(rng, size + 1);
      const std::size_t from = Roll(rng, pb.size() + 1);
      switch (rng() % 3) {
        case 0:
          if (from == pb.size()) return "-";
          ta.splice(At(ta, k), tb, At(tb, from));
          pa.splice(At(pa, k), pb, At(pb, from));
          return "splice one";
        case 1: {
          const std::size_t e = from + Roll(rng, pb.size() - from + 1);
          ta.splice(At(ta, k), tb, At(tb, from), At(tb, e));
          pa.splice(At(pa, k), pb, At(pb, from), At(pb, e));
          return "splice range";
        }
        default:
          ta.splice(At(ta, k), tb);
          pa.splice(At(pa, k), pb);
          return "splice all";
      }
    }
    case 10: {
      // Two blocks of equal length, the first before the second.
      if (size < 2) return "-";
      const std::size_t count = 1 + Roll(rng, size / 2);
      const std::size_t first = Roll(rng, size - 2 * count + 1);
      const std::size_t second = first + count + Roll(rng, size - first - 2 * count + 1);
      ta.swap_blocks(At(ta, first), At(ta, second), count);
      auto x = std::next(pa.begin(), static_cast<std::ptrdiff_t>(first));
      auto y = std::next(pa.begin(), static_cast<std::ptrdiff_t>(second));
      for (std::size_t i = 0; i < count; ++i, ++x, ++y) std::iter_swap(x, y);
      return "swap blocks";
    }
    case 11:
      ta.sort();
      pa.sort();
      ta.unique();
      pa.unique();
      return "sort, unique";
    case 12:
      t[0].swap(t[1]);
      p[0].swap(p[1]);
      return "swap";
    default:
      if (rng() % 4 != 0) return "-";
      ta.clear();
      pa.clear();
      return "clear";
  }
}

TEST(TrackedListTest, TheIndexFollowsEveryChange) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    Tracked t[2];
    Plain p[2];
    for (int i = 0; i < 400; ++i) {
      const std::string step = "seed " + std::to_string(seed) + " step " + std::to_string(i) + ": ";
      const std::string what = Step(rng, t, p);
      ExpectSame(t[0], p[0], step + what);
      ExpectSame(t[1], p[1], step + what);
      if (testing::Test::HasFatalFailure()) return;
    }
    // Copies carry an index of their own.
    Tracked copy = t[0];
    t[0].clear();
    ExpectSame(copy, p[0], "copy");
    copy = t[1];
    ExpectSame(copy, p[1], "assigned copy");
  }
}

TEST(TrackedListTest, RemovingMovesTheChangeCountOnlyWhenSomethingLeft) {
  Tracked t;
  t.push_back(&g_values[0]);
  const std::uint64_t changes = t.changes();
  EXPECT_EQ(t.remove(&g_values[1]), 0u);
  EXPECT_EQ(t.changes(), changes);
  t.push_back(&g_values[0]);
  EXPECT_EQ(t.changes(), changes);  // appends keep it
  EXPECT_EQ(t.remove(&g_values[0]), 2u);
  EXPECT_NE(t.changes(), changes);
  EXPECT_TRUE(t.empty());
}

}  // namespace
