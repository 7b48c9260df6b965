// The address table behind the family maps and the registry, checked
// against std::unordered_map over long random runs of inserts, removals and
// look-ups (removal shifts later entries of a probe run back, across the end
// of the slot array too), and the registry's per-address chains.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/address_table.h"
#include "wrapper/binding/object.h"

namespace quarvel {
namespace {

// The table's entries, sorted, for comparison.
std::map<std::uintptr_t, int> Entries(const AddressTable<int>& table) {
  std::map<std::uintptr_t, int> out;
  table.ForEach([&out](std::uintptr_t k, int v) { out[k] = v; });
  return out;
}

TEST(AddressTableTest, RandomRunsAgreeWithAHashMap) {
  // Key pools: aligned heap-like addresses, addresses that differ only in
  // high bits (they share low bits, as objects of one size class do), and
  // a pool small enough that the table keeps filling and emptying.
  struct Pool {
    const char* name;
    std::vector<std::uintptr_t> keys;
  };
  std::vector<Pool> pools(3);
  pools[0].name = "aligned";
  pools[1].name = "high bits";
  pools[2].name = "small";
  for (std::uintptr_t i = 0; i < 600; ++i) pools[0].keys.push_back(0x7f0000001000u + i * 48);
  for (std::uintptr_t i = 0; i < 600; ++i) pools[1].keys.push_back((i << 40) | 0x10u);
  for (std::uintptr_t i = 0; i < 12; ++i) pools[2].keys.push_back(i * 16);  // 0 among them
  std::mt19937 rng(43);
  for (const Pool& pool : pools) {
    SCOPED_TRACE(pool.name);
    AddressTable<int> table;
    std::unordered_map<std::uintptr_t, int> oracle;
    std::uniform_int_distribution<std::size_t> pick(0, pool.keys.size() - 1);
    std::uniform_int_distribution<int> op(0, 9);
    for (int step = 0; step < 40000; ++step) {
      const std::uintptr_t key = pool.keys[pick(rng)];
      const int o = op(rng);
      if (o < 5) {
        table[key] = step;
        oracle[key] = step;
      } else if (o < 8) {
        auto it = oracle.find(key);
        const int expected = it != oracle.end() ? it->second : 0;
        ASSERT_EQ(table.Take(key), expected) << "step " << step;
        if (it != oracle.end()) oracle.erase(it);
      } else {
        const int* found = table.Find(key);
        auto it = oracle.find(key);
        ASSERT_EQ(found != nullptr, it != oracle.end()) << "step " << step;
        if (found != nullptr) {
          ASSERT_EQ(*found, it->second);
        }
      }
      ASSERT_EQ(table.size(), oracle.size());
      if (step % 997 == 0) {
        const std::map<std::uintptr_t, int> sorted(oracle.begin(), oracle.end());
        ASSERT_EQ(Entries(table), sorted) << "step " << step;
      }
    }
    // Every entry still found after the run, then none after Clear.
    for (const auto& [k, v] : oracle) {
      const int* found = table.Find(k);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, v);
    }
    table.Clear();
    EXPECT_TRUE(table.empty());
    for (std::uintptr_t k : pool.keys) EXPECT_EQ(table.Find(k), nullptr);
  }
}

TEST(AddressTableTest, RegistryKeepsTheOrderOfMakingThroughRemovalsAnywhere) {
  int engine_object = 0;
  const void* address = &engine_object;
  auto make = [address] {
    auto w = std::make_shared<Wrapper>();
    w->instance = const_cast<void*>(address);
    AddressRegistry::Get().Register(*w);
    return w;
  };
  std::vector<std::shared_ptr<Wrapper>> made;
  for (int i = 0; i < 5; ++i) made.push_back(make());
  auto at = [address] {
    std::vector<Wrapper*> out;
    for (const Ref<Wrapper>& w : AddressRegistry::Get().WrappersAt(address)) out.push_back(w.get());
    return out;
  };
  const std::vector<Wrapper*> all = {made[0].get(), made[1].get(), made[2].get(), made[3].get(),
                                     made[4].get()};
  EXPECT_EQ(at(), all);
  // The middle one, the first and the last die in turn.
  made[2].reset();
  EXPECT_EQ(at(), (std::vector<Wrapper*>{all[0], all[1], all[3], all[4]}));
  made[0].reset();
  made[4].reset();
  EXPECT_EQ(at(), (std::vector<Wrapper*>{all[1], all[3]}));
  // A wrapper made now joins at the end.
  made.push_back(make());
  EXPECT_EQ(at(), (std::vector<Wrapper*>{all[1], all[3], made.back().get()}));
  // Take answers them in order and empties the address.
  std::vector<Ref<Wrapper>> taken = AddressRegistry::Get().Take(address);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].get(), all[1]);
  EXPECT_EQ(taken[2].get(), made.back().get());
  EXPECT_TRUE(at().empty());
  // Registered again after the take, one is listed alone.
  AddressRegistry::Get().Register(*made[1]);
  EXPECT_EQ(at(), std::vector<Wrapper*>{all[1]});
  taken.clear();
  made.clear();
  EXPECT_TRUE(at().empty());
}

}  // namespace
}  // namespace quarvel
